#include "frontend/loadgame.h"

#include "engine/sys/language.h"
#include "frontend/menusound.h"
#include "frontend_fixture.h"
#include "mkdata/language.h"
#include "mkdata/saveslot.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using frontend_fixture::FrontendTest;

constexpr int kEmptyText = 101;
constexpr int kDamagedText = 77;

class LoadGameTest : public FrontendTest {
protected:
    void TearDown() override
    {
        for (int slot = 0; slot < LOAD_GAME_SLOTS; ++slot) {
            std::error_code ignored;
            std::filesystem::remove(SlotPath(slot), ignored);
        }
        FrontendTest::TearDown();
    }

    std::string SlotPath(int slot) const
    {
        return Home() + "/c/qvrally/save/SAVESLOT" + std::to_string(slot) + ".qvs";
    }

    void WriteSlot(int slot, const std::vector<std::uint8_t>& bytes) const
    {
        ASSERT_TRUE(mkdata::WriteSaveSlot(Home(), slot, bytes));
    }

    static void Open()
    {
        QV_MENU& menu = LoadGameSlotSelect;
        menu.pInitialise(&menu, 0);
        menu.pHandler(&menu);
        QvDrawMenu(&menu);
    }

    static void Close() { LoadGameSlotSelect.pClose(&LoadGameSlotSelect); }
};

// A slot whose file the game cannot resume is listed as damaged, never as empty, and cannot be
// chosen: a file of another size, a wrong magic, length or check word, a country, stage, skill or
// car outside the tables, or a championship past its last stage. A slot without a file is empty.
TEST_F(LoadGameTest, TheListingShowsOnlySlotsTheGameCanResume)
{
    StartOnMainMenu();
    const SaveSlotRecord good = mkdata::SavedChampionship(1, 2, 1, 6, "GOOD");
    const struct {
        const char* fault;
        std::function<void(SaveSlotRecord&)> spoil;
        std::size_t size;
    } kCases[] = {
        {"none", [](SaveSlotRecord&) {}, sizeof good},
        {"a byte short", [](SaveSlotRecord&) {}, sizeof good - 1},
        {"magic", [](SaveSlotRecord& r) { r.uMagic ^= 1; }, sizeof good},
        {"length", [](SaveSlotRecord& r) { r.uLength += 4; }, sizeof good},
        {"check word", [](SaveSlotRecord& r) { r.uCheckComplement ^= 0x100; }, sizeof good},
        {"country", [](SaveSlotRecord& r) { r.Game.uRallyStage = 0x09; }, sizeof good},
        {"stage", [](SaveSlotRecord& r) { r.Game.uRallyStage = 0x71; }, sizeof good},
        {"skill", [](SaveSlotRecord& r) { r.uSkill = 3; }, sizeof good},
        {"car", [](SaveSlotRecord& r) { r.Game.aPlayers[0].uCarType = 14; }, sizeof good},
        {"second car", [](SaveSlotRecord& r) { r.Game.aPlayers[1].uCarType = 15; }, sizeof good},
        {"the championship's last stage", [](SaveSlotRecord& r) { r.Game.uRallyStage = 0x67; }, sizeof good},
    };
    for (int slot = 0; slot < static_cast<int>(std::size(kCases)); ++slot) {
        SaveSlotRecord record = good;
        kCases[slot].spoil(record);
        std::vector<std::uint8_t> bytes = mkdata::SaveSlotBytes(record);
        bytes.resize(kCases[slot].size);
        WriteSlot(slot, bytes);
    }
    Open();
    EXPECT_EQ(LoadGameValidSlots(), 1);
    EXPECT_EQ(std::string(LoadGameSlotLine(0)).rfind("GOOD : ", 0), 0u) << LoadGameSlotLine(0);
    for (int slot = 1; slot < LOAD_GAME_SLOTS; ++slot) {
        const bool written = slot < static_cast<int>(std::size(kCases));
        const char* fault = written ? kCases[slot].fault : "no file";
        EXPECT_STREQ(LoadGameSlotLine(slot), QvGetText(written ? kDamagedText : kEmptyText)) << fault;
        EXPECT_FALSE(LoadGameSlotSelect.aItems[slot].boEnabled) << fault;
    }
    EXPECT_EQ(StandardSoundSet.pCursorMoved, &PlayMenuUpDownSound);
    Close();
}

// A damaged slot is listed with the language files' own text, in each language they hold.
TEST_F(LoadGameTest, ADamagedSlotIsListedInTheChosenLanguage)
{
    StartOnMainMenu();
    std::vector<std::uint8_t> bytes = mkdata::SaveSlotBytes(mkdata::SavedChampionship(1, 2, 1, 6, "GOOD"));
    bytes.pop_back();
    WriteSlot(0, bytes);
    Open();
    for (int language = 0; language < 5; ++language) {
        SetFrontendLanguage(language);
        const std::string line = LoadGameSlotLine(0);
        EXPECT_EQ(line, QvGetText(kDamagedText)) << language;
        // The front end's fifth language takes the English file again.
        const int file = language == 4 ? 0 : language;
        EXPECT_EQ(line, mkdata::FrontendTexts(file)[kDamagedText]) << "the demo's words in the language";
    }
    SetFrontendLanguage(0);
    Close();
}

// The slot's date is listed without the line break the date text ends with: the line prints
// whole, every frame, and the slot's file is left as it was written.
TEST_F(LoadGameTest, TheSlotsDateIsListedWithoutItsLineBreak)
{
    StartOnMainMenu();
    const std::vector<std::uint8_t> bytes = mkdata::SaveSlotBytes(mkdata::SavedChampionship(1, 2, 1, 6, "GOOD"));
    WriteSlot(0, bytes);
    ReportCapture output;
    Open();
    QvDrawMenu(&LoadGameSlotSelect);
    const std::string line = LoadGameSlotLine(0);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line.back()))) << "ends with the year: " << line;
    EXPECT_FALSE(output.Has("Error printing string")) << output.Text();
    Close();
    const std::string file = frontend_fixture::ReadWhole(SlotPath(0));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.begin(), file.end(),
                           [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
}

// With no slot to choose the cursor moves silently, and leaving brings its sound back.
TEST_F(LoadGameTest, WithoutASavedGameTheCursorMovesSilently)
{
    StartOnMainMenu();
    Open();
    EXPECT_EQ(LoadGameValidSlots(), 0);
    EXPECT_EQ(StandardSoundSet.pCursorMoved, nullptr);
    EXPECT_EQ(QvProcessMenuInput(&LoadGameSlotSelect, QV_MENU_SELECT), &MainMenu) << "only the back item is left";
    EXPECT_EQ(StandardSoundSet.pCursorMoved, &PlayMenuUpDownSound);
    Close();
}

// Choosing a slot puts its players (but for player 1's controls), its country's stages, the mode,
// the stage counter and the special-country bits into the game record, its standings and skill
// into the game's data, marks the game loaded and starts it.
TEST_F(LoadGameTest, ChoosingASlotStartsTheSavedChampionship)
{
    StartOnMainMenu();
    SaveSlotRecord record = mkdata::SavedChampionship(5, 3, 2, 11, "RESUMED");
    record.Game.uMode = static_cast<BYTE>(GAME_MODE_CHAMPIONSHIP | (2 << MODE_ARRANGEMENT_SHIFT) | 0x20);
    record.Game.StageSet = {0x2D, 0x07};
    record.Game.aEntrants[3].auPoints[2] = 42;
    record.Game.aPlayers[0].Controls.uControllerNumber = 9;
    WriteSlot(7, mkdata::SaveSlotBytes(record));
    pGameInfo->aPlayers[0].Controls.uControllerNumber = 1;
    pGameInfo->Options.uLanguageSkill = static_cast<BYTE>(1 << OPTIONS_SKILL_SHIFT);
    Open();
    QvSetMenuCurrentItem(&LoadGameSlotSelect, 7);
    ASSERT_EQ(QvProcessMenuInput(&LoadGameSlotSelect, QV_MENU_SELECT), &StartGameMenu);

    const GAME_INFO& info = *pGameInfo;
    EXPECT_STREQ(info.aPlayers[0].szName, "RESUMED");
    EXPECT_EQ(info.aPlayers[0].uCarType & PLAYER_CAR_TYPE_MASK, 11);
    EXPECT_EQ(info.aPlayers[0].Controls.uControllerNumber, 1) << "the controls set now are kept";
    EXPECT_EQ(info.aStageSets[5].uStageMask, 0x2D);
    EXPECT_EQ(info.uMode, GAME_MODE_CHAMPIONSHIP | (4 << 2));
    EXPECT_EQ(info.uRallyStage, 0x35);
    EXPECT_EQ(info.uArrangement & 0x1F, 2 | ARRANGEMENT_SUPER_SPECIAL_EVENT);
    EXPECT_EQ((info.Options.uLanguageSkill & OPTIONS_SKILL_MASK) >> OPTIONS_SKILL_SHIFT, 1) << "the options keep theirs";

    const GAME_DATA& data = *gpGame_Data;
    EXPECT_STREQ(data.aPlayers[0].szName, "RESUMED");
    EXPECT_EQ(data.aEntrants[3].auPoints[2], 42);
    EXPECT_EQ(data.uMode & (MODE_CONTINUED | MODE_GAME_MASK), MODE_CONTINUED | GAME_MODE_CHAMPIONSHIP);
    EXPECT_EQ(data.uStageCounter & STAGE_COUNTER_MASK, 4);
    EXPECT_EQ(data.uRallyStage, 0x35);
    EXPECT_EQ(data.StageSet.uStageMask, 0x2D);
    EXPECT_EQ((data.Options.uLanguageSkill & OPTIONS_SKILL_MASK) >> OPTIONS_SKILL_SHIFT, 2) << "the game runs at the save's";
    Close();
}

}  // namespace
