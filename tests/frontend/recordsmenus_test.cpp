/*
 * Checks the record pages: the time format, the codes beside the rows, the number of stage rows
 * and the way back to the list of tables. The code tests write packed records into the game
 * record, have the page refresh the shared RecordCodeStrings, and compare the strings there. That
 * array is filled again for each page, so it must be read before the next refresh. The drawing
 * test counts pixels on the back surface instead.
 */
#include "frontend/recordsmenus.h"

#include "engine/sys/surf.h"
#include "frontend/optionsmenus.h"
#include "frontend_fixture.h"
#include "game/hud/catseyes.h"
#include "game/hud/endstage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using frontend_fixture::FrontendTest;

TEST(RecordTime, MinutesSecondsAndHundredths)
{
    const struct {
        DWORD hundredths;
        // A minute is 6000 hundredths: 65535 is 10 * 6000 + 5535, shown as 10:55.35. The minutes
        // do not roll over into hours, so 64 minutes stay 64.
        const char* text;
    } kCases[] = {{5217, "0:52.17"}, {65535, "10:55.35"}, {0, "0:00.00"}, {64 * 6000 + 123, "64:01.23"}};
    for (const auto& c : kCases)
        EXPECT_STREQ(FormatRecordTime(c.hundredths), c.text) << c.hundredths;
}

// The tables a fresh record starts with were earned by nobody: no row has a code.
TEST_F(FrontendTest, TheDefaultTablesShowNoCodes)
{
    StartFrontend();
    for (QV_MENU* page : {&StageRecordsMenu, &RallyRecordsMenu, &ChampionshipRecordsMenu}) {
        RefreshRecordCodes(page);
        for (const auto& table : RecordCodeStrings) {
            for (const char* code : table)
                EXPECT_STREQ(code, "") << page->pTitleText;
        }
    }
}

// A row a player earned shows the code the end of its stage gave for the same result, whatever
// rows were earned before it in the table.
TEST_F(FrontendTest, AnEarnedRowShowsTheCodeItsStageEndGave)
{
    StartFrontend();
    constexpr int kCar = 5;
    constexpr int kRandom = 37;
    constexpr int kCountry = 2;
    constexpr int kRow = 3;
    constexpr int kWins = 4;
    constexpr int kSkill = 1;
    RECORD_TABLES& records = pGameInfo->Records;
    // The earlier row has another car and random number (9 and 50 against 5 and 37), so a code
    // taken from the wrong row would not match by chance. The first rows of the other two tables
    // are marked as earned for the same purpose.
    const auto earlierStage = static_cast<WORD>(STAGE_PLAYER_ENTRY | 9 | (50 << 6));
    records.aStage[0][0].uPacked = earlierStage;
    records.aStage[kCountry][kRow] = {};
    records.aStage[kCountry][kRow].uTime = 5217;
    records.aStage[kCountry][kRow].uPacked = static_cast<WORD>(kCar | STAGE_PLAYER_ENTRY | 0x20 | (kRandom << 6));
    records.aRally[0][0].uPacked |= RALLY_PLAYER_ENTRY;
    // The value takes the low 19 bits, which hold up to 524287, so 384123 does not reach the car
    // at bit 19. The random number starts at bit 25, above the single bit at 24.
    records.aRally[kCountry][kRow].uPacked =
        384123 | (kCar << 19) | RALLY_PLAYER_ENTRY | (1u << 24) | (static_cast<DWORD>(kRandom) << 25);
    records.aChampionship[0][0].uPoints |= CHAMPIONSHIP_PLAYER_ENTRY;
    records.aChampionship[kSkill][kRow].uPoints = CHAMPIONSHIP_PLAYER_ENTRY | 61;
    records.aChampionship[kSkill][kRow].uCarTieBreak = static_cast<BYTE>(kCar << 4 | kWins);
    records.aChampionship[kSkill][kRow].uGearboxCode = static_cast<BYTE>(1 | kRandom << 1);

    GAME_DATA& data = *gpGame_Data;
    data.uMode = 0;
    // Country in the low four bits and stage in the high four: 2 | 3 << 4 is 0x32. From here on
    // the live game data is given the same result as the packed rows, because the stage end builds
    // its code from that data.
    data.uRallyStage = static_cast<BYTE>(kCountry | kRow << 4);
    data.aPlayers[0].uCarType = static_cast<BYTE>(kCar | PLAYER_GEARBOX_BIT);
    data.Options.uLanguageSkill = static_cast<BYTE>(kSkill << OPTIONS_SKILL_SHIFT);
    gnPlayerDriverRow[0] = 0;
    data.aEntrants[0].nTieBreak = kWins;
    nRandom = kRandom;

    const struct {
        QV_MENU* page;
        int kind;
        std::int32_t value;
        int table;
    } kCases[] = {
        {&StageRecordsMenu, HISCORE_STAGE, 5217, kCountry},
        {&RallyRecordsMenu, HISCORE_RALLY, 384123, kCountry},
        {&ChampionshipRecordsMenu, HISCORE_CHAMPIONSHIP, 61, kSkill},
    };
    for (const auto& c : kCases) {
        // The expected code comes from the live data and the shown one from the packed record, so
        // a field packed or unpacked differently on either side makes them differ.
        char expected[kHiScoreCodeSize];
        GenerateHiScoreString(c.kind, 0, c.value, expected, 0);
        RefreshRecordCodes(c.page);
        EXPECT_STREQ(RecordCodeStrings[c.table][kRow], expected) << c.page->pTitleText;
        EXPECT_NE(RecordCodeStrings[0][0][0], '\0') << c.page->pTitleText;
    }
}

// The stage table has a row per stage of the country, never more than seven whatever the record
// says.
TEST_F(FrontendTest, TheStageTableHasARowPerStageOfTheCountry)
{
    StartFrontend();
    // Counts the pixels that are not colour 0 in a band 16 lines high at the seventh row. The
    // row's place is a 16.16 fraction of the screen height: 4784 * 480 >> 16 makes the rows about
    // 35 lines apart, so the band stays within one row.
    auto seventhRowInk = [](int stages) {
        pGameInfo->aStageSets[0].uStageCount = static_cast<BYTE>(stages);
        QvClearSurface(&d2d->BackSurface);
        DrawStageRecordsTable(0, OPTION_PANEL_Y, 0);
        constexpr int kBand = 16;
        const int top = (OPTION_PANEL_Y + 12451 + 6 * 4784) * 480 >> 16;
        return 640 * kBand - PixelsOf(d2d->BackSurface, 0, top, 639, top + kBand - 1, 0);
    };
    EXPECT_EQ(seventhRowInk(6), 0);
    EXPECT_GT(seventhRowInk(7), 0);
    EXPECT_EQ(seventhRowInk(15), seventhRowInk(7));
}

// Selecting the chooser, or going back, returns to the list of tables; the country wraps.
TEST_F(FrontendTest, TheChooserWrapsAndLeadsBack)
{
    StartFrontend();
    auto open = [] {
        QvActivateMenu(&StageRecordsMenu, 0);
        // Passes without a key let the page finish opening until it accepts a selection; the limit
        // of 20 keeps a page that never does from hanging the test.
        for (int pass = 0; pass < 20 && !StageRecordsMenu.boSelectEnabled; ++pass)
            QvProcessMenuInput(&StageRecordsMenu, 0);
    };
    open();
    QV_MENU_ITEM* country = QvGetMenuItem(&StageRecordsMenu, RECORDS_COUNTRY_ITEM);
    ASSERT_NE(country, nullptr);
    country->nValue = kRecordRallies - 1;
    EXPECT_EQ(QvProcessMenuInput(&StageRecordsMenu, QV_MENU_RIGHT), nullptr);
    EXPECT_EQ(country->nValue, 0);
    EXPECT_EQ(QvProcessMenuInput(&StageRecordsMenu, QV_MENU_SELECT), &RecordsMenu);
    open();
    EXPECT_EQ(QvProcessMenuInput(&StageRecordsMenu, QV_MENU_BACK), &RecordsMenu);
}

}  // namespace
