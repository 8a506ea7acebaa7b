#include "frontend/carselect.h"

#include "engine/3d/actor.h"
#include "frontend/palettebank.h"
#include "frontend/setupmenus.h"
#include "frontend_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using frontend_fixture::FrontendTest;

// The lowest skill drives the four kit cars; the middle one the four works cars, the kit cars
// once its championship is won, and the bonus cars only against the clock; the highest all.
TEST(CarAvailability, ByTheSkillTheModeAndTheChampionshipWon)
{
    const std::set<int> kit = {1, 2, 7, 11};
    const std::set<int> works = {0, 6, 9, 10};
    const std::set<int> bonus = {3, 4, 5, 8, 12, 13};
    const auto join = [](std::initializer_list<std::set<int>> sets) {
        std::set<int> all;
        for (const std::set<int>& s : sets)
            all.insert(s.begin(), s.end());
        return all;
    };
    const struct {
        int skill, mode;
        bool won;
        std::set<int> available;
    } kCases[] = {
        {0, GAME_MODE_CHAMPIONSHIP, true, kit},
        {0, GAME_MODE_TIME_TRIAL, true, kit},
        {1, GAME_MODE_CHAMPIONSHIP, false, works},
        {1, GAME_MODE_SINGLE_RALLY, true, join({works, kit})},
        {1, GAME_MODE_TIME_TRIAL, false, join({works, bonus})},
        {1, GAME_MODE_TIME_TRIAL, true, join({works, kit, bonus})},
        {2, GAME_MODE_CHAMPIONSHIP, false, join({works, kit, bonus})},
    };
    for (const auto& c : kCases) {
        *pGameInfo = GAME_INFO{};
        pGameInfo->Options.uLanguageSkill = static_cast<BYTE>(c.skill << OPTIONS_SKILL_SHIFT);
        pGameInfo->uMode = static_cast<BYTE>(c.mode);
        pGameInfo->auBonus[0] = c.won ? 1 : 0;
        std::set<int> available;
        for (int car = -1; car <= FRONTEND_CARS; ++car) {
            if (IsCarAvailable(car))
                available.insert(car);
        }
        EXPECT_EQ(available, c.available) << "skill " << c.skill << " mode " << c.mode << " won " << c.won;
    }
}

// Holding F9 tilts the car down to the first step at or past -910, holding F10 up to the first
// step at or past -113.
TEST_F(FrontendTest, TheTiltStopsAtItsLimits)
{
    StartOnMainMenu();
    HostSetKeyState(VK_F9, true);
    for (int draw = 0; draw < 200; ++draw)
        DrawTurningCar(0, true, false, true);
    HostSetKeyState(VK_F9, false);
    EXPECT_LE(GetCarTilt(), -910);
    EXPECT_GT(GetCarTilt(), -910 - 11);
    HostSetKeyState(VK_F10, true);
    for (int draw = 0; draw < 200; ++draw)
        DrawTurningCar(0, true, false, true);
    HostSetKeyState(VK_F10, false);
    EXPECT_GE(GetCarTilt(), -113);
    EXPECT_LT(GetCarTilt(), -113 + 11);
}

// The model shows only once its box has stood still for a draw wholly on the screen, and a new
// car brings its palette.
TEST_F(FrontendTest, TheTurningCarShowsOnceItsBoxStandsStillOnTheScreen)
{
    StartOnMainMenu();
    QV_ACTOR* model = gapCarModels[6];
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->pChild, nullptr) << "the model was built from its file";
    const struct {
        std::int32_t boxX, boxY;
        BYTE mask;
    } kSteps[] = {
        {0x0000, 0x0000, 0},    {0x0000, 0x0000, 0xFF}, {0x0000, 0x0000, 0xFF}, {0x0100, 0x0000, 0},
        {0x0100, 0x0000, 0xFF}, {0xE000, 0x0000, 0},    {0xE000, 0x0000, 0},
    };
    gnInfoBoxX = -0x8000;
    DrawTurningCar(6, true, false, true);
    for (const auto& step : kSteps) {
        gnInfoBoxX = step.boxX;
        gnInfoBoxY = step.boxY;
        model->uDrawMask = 0;
        DrawTurningCar(6, true, false, true);
        EXPECT_EQ(model->uDrawMask, step.mask) << step.boxX;
    }
    EXPECT_EQ(GetShownCar(), 6);
    EXPECT_EQ(GetShownFlag(), NO_FLAG_SHOWN);
}

}  // namespace
