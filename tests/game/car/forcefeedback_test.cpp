// The car's force feedback on the recording device of a force-feedback joystick: the six
// effects of a stage, what the car's state makes of them, and the jolts and impacts.
#include "game/car/forcefeedback.h"

#include "common/gamedata.h"
#include "engine/sys/ffeed.h"
#include "engine/sys/main.h"
#include "game/car/carrecords.h"
#include "game/car/damage.h"
#include "game/car/gamebits.h"
#include "game/car/surfaces.h"
#include "game/flow/carload.h"
#include "game/testscreen.h"
#include "host/dinput/ffdevice.h"
#include "host/winmm/joystick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
// A made-up handle value rather than a window created here. SetUp puts it in ghMainWindow and
// TearDown clears it again.
const HWND kWindow = reinterpret_cast<HWND>(std::uintptr_t{0x1000});

class ForceFeedbackTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Joysticks belong to the whole process, so one left by another test must go before this
        // fixture plugs its own and keeps its index.
        HostUnplugAllJoysticks();
        ghMainWindow = kWindow;
        m_joystick = HostPlugVirtualJoystick(4, true);
        m_screen.Enter();
        // The joystick, the window handle and the screen are all in place before the start-up
        // call. A fatal failure here also keeps the test body from running.
        ASSERT_TRUE(QvInitForceFeedback());
        std::memset(&m_gameData, 0, sizeof(m_gameData));
        m_saved = gpGame_Data;
        gpGame_Data = &m_gameData;
        m_gameData.aPlayers[0].Controls.uOptionFlags = PLAYER_CONTROLS_FORCE_FEEDBACK;
        // The car, damage and feedback records are globals that outlive a fixture, so a level or a
        // gain from an earlier test would otherwise change what the next one measures.
        ClearAllCarRecords();
        std::memset(gaDamage, 0, sizeof(gaDamage));
        for (CAR_FORCE_FEEDBACK& feedback : gaCarForceFeedback)
            feedback = {};
        gnNumViewports = 1;
        gboFiftyHertz = 0;
        // Not an earlier test's rally school, where the players never take turns.
        gboInRallySchool = FALSE;
        // Cleared records hold a zero matrix, which is no orientation at all. Both cars get the
        // identity, written the same way into mCar and avRow, with level ground below.
        for (int slot = 0; slot < 2; ++slot) {
            CAR_DYNAMICS& car = gaCarDynamics[slot];
            car.nSlot = static_cast<std::int8_t>(slot);
            car.mCar.m[0][0] = car.mCar.m[1][1] = car.mCar.m[2][2] = kOne;
            car.avRow[0] = {kOne, 0, 0};
            car.avRow[1] = {0, kOne, 0};
            car.avRow[2] = {0, 0, kOne};
            car.vGroundNormal = {0, kOne, 0};
        }
    }
    void TearDown() override
    {
        m_screen.Leave();
        ghMainWindow = nullptr;
        HostUnplugAllJoysticks();
        gpGame_Data = m_saved;
    }

    // Gives a copy of the effect as it stands now, so a test must ask again after each update. An
    // index past the list yields a default effect instead of an out-of-range read.
    HOST_FF_EFFECT Effect(int index) const
    {
        const HOST_FF_DEVICE device = HostGetFFDevice(m_joystick);
        return index < static_cast<int>(device.aEffects.size()) ? device.aEffects[index] : HOST_FF_EFFECT{};
    }

    void StartStage()
    {
        // The effects must exist before they can be started. A test that wants a second stage
        // stops the first one before it calls this again.
        InitStageForceFeedback();
        StartForceFeedback();
    }

    // Car 0 upright with both front wheels on the surface, at a speed along x.
    static void OnSurface(std::int16_t surface, std::int32_t speed)
    {
        CAR_DYNAMICS& car = gaCarDynamics[0];
        CAR_MECHANICS& mech = gaCarMechanics[0];
        mech.boUpright = 1;
        // The loop covers all the wheels, so the rear ones get the same surface and level normal
        // as the front pair.
        for (int w = 0; w < kCarWheels; ++w) {
            car.aboWheelOnGround[w] = 1;
            mech.anSurface[w] = surface;
            car.avCornerNormal[w] = {0, kOne, 0};
        }
        car.vVelocity = {speed, 0, 0};
        car.nSpeed = speed;
    }

    int m_joystick = -1;
    GAME_DATA m_gameData;
    GAME_DATA* m_saved = nullptr;
    TestScreen m_screen;
};

TEST_F(ForceFeedbackTest, TheStageMakesSixEffectsAndStartsThemForAPlayerWhoWantsThem)
{
    StartStage();
    const HOST_FF_DEVICE device = HostGetFFDevice(m_joystick);
    ASSERT_EQ(device.aEffects.size(), 6u);
    for (int e = 0; e < 6; ++e)
        EXPECT_EQ(Effect(e).nStarts, 1) << e;
    // Started but silent: the effect already runs at gain 0, and later updates only have to raise
    // its gain.
    EXPECT_EQ(Effect(0).parameters.dwGain, 0u);
    // DirectInput counts periods in microseconds, so 100000 is a tenth of a second.
    EXPECT_EQ(Effect(5).parameters.dwSamplePeriod, 100000u);
    DICONDITION spring[2] = {};
    // The device keeps the type-specific part as raw bytes. Copying no more than either side holds
    // leaves the rest of the zeroed conditions at 0 if the device has fewer bytes.
    std::memcpy(spring, Effect(2).parameters.aTypeSpecific.data(),
                std::min(sizeof spring, Effect(2).parameters.aTypeSpecific.size()));
    EXPECT_EQ(spring[0].lPositiveCoefficient, 0) << "the viewport's player counts as one-axis";

    m_gameData.aPlayers[0].Controls.uOptionFlags = 0;
    StopForceFeedback();
    StartStage();
    // The count is 0 rather than 1 because the second stage made new effects, which do not carry
    // over the starts of the first.
    EXPECT_EQ(Effect(0).nStarts, 0) << "nobody asked for force feedback";
}

// An update sends only what changed, each change in the one call that covers it.
TEST_F(ForceFeedbackTest, OnlyChangedValuesReachTheDevice)
{
    StartStage();
    OnSurface(DRY_GREY_GRAVEL_ROAD, kOne);
    UpdateForceFeedback(0);
    // The counts are taken after the first update, which has to send the gravel's values. The
    // second update sees the same car, so any further change would be a needless send.
    const int rumbleChanges = Effect(5).nChanges;
    const int weightChanges = Effect(3).nChanges;
    EXPECT_GT(Effect(5).parameters.dwGain, 0u) << "gravel rumbles";
    EXPECT_GT(rumbleChanges, 0);
    UpdateForceFeedback(0);
    EXPECT_EQ(Effect(5).nChanges, rumbleChanges);
    EXPECT_EQ(Effect(3).nChanges, weightChanges);

    // The jolt raises a level in the car's record, and the next update carries it to effect 0.
    // Strength 1.0 is the full DirectInput gain of 10000.
    ForceFeedbackJolt(0, kOne, kOne / 2);
    UpdateForceFeedback(0);
    EXPECT_EQ(Effect(0).parameters.dwGain, 10000u);
    UpdateForceFeedback(0);
    EXPECT_LT(Effect(0).parameters.dwGain, 10000u) << "the jolt dies away";

    m_gameData.aPlayers[0].Controls.uOptionFlags = 0;
    const int changes = Effect(0).nChanges;
    UpdateForceFeedback(0);
    EXPECT_EQ(Effect(0).nChanges, changes) << "no updates for a player without force feedback";

    // The player's option is still off here, so the reset has to silence the effects without
    // regard to it.
    ResetForceFeedback();
    EXPECT_EQ(Effect(0).parameters.dwGain, 0u) << "the pause silences the wheel";
    EXPECT_EQ(Effect(5).parameters.dwGain, 0u);
}

// Each stage makes its effects afresh, silent and slack. The next stage's first tick gives them
// what the car asks for there, and nothing of the last stage: not the stiffness its wheel ended
// with, nor a knock its replay raised after the wheel had stopped.
TEST_F(ForceFeedbackTest, ANewStageStartsFromTheEffectsItMadeNotFromTheLastStage)
{
    StartStage();
    OnSurface(DRY_TARMAC, 0);
    UpdateForceFeedback(0);
    StopForceFeedback();
    // Raised after the stop, this level stays in the car's record, and the next StartStage has to
    // drop it.
    ForceFeedbackJolt(0, kOne, kOne / 2);

    StartStage();
    // The car still stands on tarmac and asks for the same stiffness as before. Compared with the
    // last stage's value it would look unchanged and never reach the new, slack effect.
    UpdateForceFeedback(0);
    DICONDITION damper{};
    // Binding the reference to a member of the returned copy keeps that whole copy alive to the
    // end of the test.
    const std::vector<BYTE>& condition = Effect(3).parameters.aTypeSpecific;
    std::memcpy(&damper, condition.data(), std::min(sizeof damper, condition.size()));
    EXPECT_EQ(damper.lPositiveCoefficient, 10000) << "standing on tarmac, the wheel is stiff from the start";
    EXPECT_EQ(Effect(0).parameters.dwGain, 0u) << "no knock of the last stage";
}

// Taking turns, the car of the one screen is driven by the player whose turn it is: that
// player's choice starts the wheel and drives it, not the other player's.
TEST_F(ForceFeedbackTest, TakingTurnsTheWheelFollowsThePlayerWhoseTurnItIs)
{
    // turn goes into gnCarLoadPlayer, and wants names the one player whose option is set. The
    // wheel is felt just where the two agree.
    struct Case {
        const char* what;
        int turn;
        int wants;
        bool felt;
    };
    const Case cases[] = {
        {"player one's turn, player one asked", 0, 0, true},
        {"player one's turn, player two asked", 0, 1, false},
        {"player two's turn, player one asked", 1, 0, false},
        {"player two's turn, player two asked", 1, 1, true},
    };
    // Arrangement 2 is the mode for taking turns. It counts here because SetUp has cleared the
    // rally school flag.
    m_gameData.uMode = 2 << MODE_ARRANGEMENT_SHIFT;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gnCarLoadPlayer = c.turn;
        m_gameData.aPlayers[0].Controls.uOptionFlags = c.wants == 0 ? PLAYER_CONTROLS_FORCE_FEEDBACK : 0;
        m_gameData.aPlayers[1].Controls.uOptionFlags = c.wants == 1 ? PLAYER_CONTROLS_FORCE_FEEDBACK : 0;
        StartStage();
        // Gravel at speed gives a gain above 0 when the wheel is driven, so a gain of 0 can only
        // come from the player's choice. The car is slot 0 in each case, whoever drives.
        OnSurface(DRY_GREY_GRAVEL_ROAD, kOne);
        UpdateForceFeedback(0);
        EXPECT_EQ(Effect(5).nStarts, c.felt ? 1 : 0);
        EXPECT_EQ(Effect(5).parameters.dwGain > 0, c.felt) << "the gravel's rumble";
        StopForceFeedback();
    }
    // SetUp does not reset this global, so the test puts it back itself.
    gnCarLoadPlayer = 0;
}

TEST_F(ForceFeedbackTest, JoltsBelowATenthAreIgnoredAndAWeakerOneNeverLowersAStrongerOne)
{
    struct Step {
        std::int32_t strength;
        std::int32_t level;
    };
    // The steps build on one another, with no update between them to let the level fall. 6553 is
    // just under a tenth of 65536 and is ignored; a half gives 5000; a quarter would give 2500 and
    // leaves 5000; 2.0 is capped at 10000.
    const Step steps[] = {{6553, 0}, {kOne / 2, 5000}, {kOne / 4, 5000}, {2 * kOne, 10000}};
    for (const Step& step : steps) {
        ForceFeedbackJolt(0, step.strength, kOne);
        EXPECT_EQ(gaCarForceFeedback[0].nJoltLevel, step.level) << step.strength;
    }
    EXPECT_EQ(gaCarForceFeedback[0].nJoltDecay, 2000) << "full strength at factor 1.0 falls in five ticks";
}

// A one-axis wheel only pushes left or right, and impacts on it are doubled; a full wheel takes
// the direction whole.
TEST_F(ForceFeedbackTest, ImpactsTakeTheirLevelAndDirectionByTheDevice)
{
    struct Case {
        int oneAxis;
        std::int32_t strength;
        QV_VECTOR direction;
        std::int32_t level;
        std::int32_t heading;
    };
    // Strength 0.3 is 19660, and 19660 * 10000 / 65536 is cut to 2999, doubled to 5998 on one
    // axis. Strength 0.6 gives 5999, which doubled passes the cap of 10000. Headings are in
    // hundredths of a degree, so 9000 is 90 degrees.
    const Case cases[] = {
        {1, kOne * 3 / 10, {0, 0, kOne}, 5998, 9000},
        {1, kOne * 6 / 10, {0, 0, -kOne}, 10000, 27000},
        {1, kOne * 6 / 10, {kOne, 0, 0}, 10000, 0},
        {0, kOne * 6 / 10, {kOne, 0, 0}, 5999, 18000},
        {0, kOne * 6 / 10, {0, 0, kOne}, 5999, 9000},
    };
    for (const Case& c : cases) {
        // A fresh record for each case keeps the level of the one before from hiding a weaker
        // impact. The axis count is set by hand, so no stage is needed.
        gaCarForceFeedback[0] = {};
        gaCarForceFeedback[0].boOneAxis = c.oneAxis;
        ForceFeedbackImpact(0, &c.direction, c.strength, kOne, 0);
        EXPECT_EQ(gaCarForceFeedback[0].nImpactLevel, c.level) << c.oneAxis << " " << c.strength;
        EXPECT_EQ(gaCarForceFeedback[0].nImpactDirection, c.heading) << c.direction.x << " " << c.direction.z;
    }
    gaCarForceFeedback[0] = {};
    gaCarForceFeedback[0].boOneAxis = 1;
    const QV_VECTOR back{-kOne, 0, 0};
    // At this strength the level would reach the cap; the last argument of 1 is what makes a
    // one-axis wheel ignore the impact.
    ForceFeedbackImpact(0, &back, kOne, kOne, 1);
    EXPECT_EQ(gaCarForceFeedback[0].nImpactLevel, 0) << "meant only for wheels that push both ways";
}

TEST_F(ForceFeedbackTest, TheSteeringWeightFollowsTheSurfaceAndTheSpeed)
{
    struct Case {
        const char* what;
        std::int16_t surface;
        std::int32_t speed;
        std::int32_t weight;
    };
    // Two front wheels of 12000 sum to 24000, half of which is 12000, capped at 10000. Once the
    // car moves, the 10000 a wheel is gone and 2000 is left. Ice takes the weight below zero.
    const Case cases[] = {
        {"standing on tarmac: 2000 + 10000 a wheel, halved and capped", DRY_TARMAC, 0, 10000},
        {"driving on tarmac", DRY_TARMAC, kOne, 2000},
        {"driving on ice", ICE, kOne, -1000},
    };
    StartStage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnSurface(c.surface, c.speed);
        UpdateForceFeedback(0);
        EXPECT_EQ(gaCarForceFeedback[0].nSteeringWeight, c.weight);
    }
}

TEST_F(ForceFeedbackTest, WithNothingToRumbleOnTheRumbleIsSilentAtItsShortestPeriod)
{
    StartStage();
    // The cleared car has no wheel on the ground, so there is no surface to take a rumble from.
    UpdateForceFeedback(0);
    EXPECT_EQ(gaCarForceFeedback[0].nGain5, 0);
    EXPECT_EQ(gaCarForceFeedback[0].nPeriod5, 1000);

    // On gravel at speed 0 the gain is 0 as well, but the period goes to the other end of its
    // range, so a silent gain alone does not tell the two states apart.
    OnSurface(DRY_GREY_GRAVEL_ROAD, 0);
    UpdateForceFeedback(0);
    EXPECT_EQ(gaCarForceFeedback[0].nGain5, 0) << "standing still";
    EXPECT_EQ(gaCarForceFeedback[0].nPeriod5, 100000) << "the slowest shake";
}

}  // namespace
