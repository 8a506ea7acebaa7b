#include "game/hud/endstage.h"

#include "common/records.h"
#include "engine/sys/menu.h"
#include "engine/sys/questionbox.h"
#include "game/flow/stageclock.h"
#include "game/hud/standings.h"

#include "results_fixture.h"

#include <algorithm>
#include <string>

using namespace results_fixture;

namespace {

// How a stage ends decides the pages: each case presses Return on every page until the machine
// stops on one that wants more than Return (the menu, the save prompt) or leaves. The player has
// won every rally before this one, and every stage record stands at 90 seconds.
TEST_F(ResultsTest, ThePagesFollowTheEndOfTheStage)
{
    struct Case {
        const char* name;
        int mode;
        int skill;
        int country;
        int stage;
        bool stageRecord;
        int entrant;
        int playerPlace;
        std::vector<int> pages;
    };
    const Case kCases[] = {
        {"time trial, slower than the record", GAME_MODE_TIME_TRIAL, 1, 0, 0, false, 0, 1, {1, 4}},
        {"time trial, new record", GAME_MODE_TIME_TRIAL, 1, 0, 0, true, 0, 1, {1, 12, 4}},
        {"time trial, entrant 3000", GAME_MODE_TIME_TRIAL, 1, 0, 0, true, 3000, 1, {1, 15, 12, 4}},
        {"time trial, entrant 3001", GAME_MODE_TIME_TRIAL, 1, 0, 0, false, 3001, 1, {1, 4}},
        {"championship, no save after the first stage", GAME_MODE_CHAMPIONSHIP, 1, 0, 0, false, 0, 1, {1, 2, 4}},
        {"championship, save after the second stage", GAME_MODE_CHAMPIONSHIP, 1, 0, 1, false, 0, 1, {1, 2, 5}},
        {"championship, rally done", GAME_MODE_CHAMPIONSHIP, 1, 0, 5, false, 0, 1, {1, 2, 13, 3, 5}},
        {"championship, rally done in seventh", GAME_MODE_CHAMPIONSHIP, 1, 0, 5, false, 0, 7, {1, 2, 13, 8, 4}},
        {"championship, novice's last rally", GAME_MODE_CHAMPIONSHIP, 0, 5, 2, false, 0, 1, {1, 2, 3, 14, 20, 4}},
        {"championship, entrant 6001 at the end", GAME_MODE_CHAMPIONSHIP, 1, 7, 5, false, 6001, 1, {1, 2, 3, 17, 14, 4}},
        {"rally, rally done", GAME_MODE_SINGLE_RALLY, 1, 2, 5, false, 3001, 1, {1, 2, 16, 13, 4}},
    };
    for (const Case& c : kCases) {
        SetUp();
        SetStage(c.mode, c.skill, c.country, c.stage);
        gpGame_Data->uEntrantCode = static_cast<WORD>(c.entrant);
        for (int rally = 0; rally < c.country; ++rally)
            gpGame_Data->aEntrants[kPlayerSlot].auPoints[rally] = 10;
        if (c.stageRecord)
            GetStageRecord(c.country, c.stage)->uTime = 60000;
        if (c.playerPlace > 1)
            gnStoredStageTime[0] = 10000 + 100 * (c.playerPlace - 1) + 50;
        EXPECT_EQ(Walk(8), c.pages) << c.name;
        TearDown();
        mPages.clear();
    }
}

// A network game's pages: the stage's results, in a rally the standings, after a rally's last
// stage the winner, then this machine's menu. The special countries' event is one stage in each
// of its four countries, the last in the seventh.
TEST_F(ResultsTest, ANetworkRallysWinnerIsShownAfterItsLastStageOnly)
{
    struct Case {
        const char* name;
        int mode;
        BYTE event;
        int country;
        int stage;
        std::vector<int> pages;
    };
    const Case kCases[] = {
        {"time trial", GAME_MODE_TIME_TRIAL, 0, 2, 5, {22, 27}},
        {"rally, a stage before the last", GAME_MODE_SINGLE_RALLY, 0, 3, 5, {22, 23, 27}},
        {"rally, the last of six", GAME_MODE_SINGLE_RALLY, 0, 2, 5, {22, 23, 24, 27}},
        {"rally, the last of seven", GAME_MODE_SINGLE_RALLY, 0, 3, 6, {22, 23, 24, 27}},
        {"special event, its third country", GAME_MODE_SINGLE_RALLY, MODE_SUPER_SPECIAL_EVENT, 5, 6, {22, 23, 27}},
        {"special event, its last country", GAME_MODE_SINGLE_RALLY, MODE_SUPER_SPECIAL_EVENT, 7, 6,
         {22, 23, 24, 27}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        gboNetworkGame = TRUE;
        SetStage(c.mode | c.event, 1, c.country, c.stage);
        EXPECT_EQ(Walk(4), c.pages);
        gboNetworkGame = FALSE;
        TearDown();
        mPages.clear();
    }
}

TEST_F(ResultsTest, NoRecordOrCodeWhileACheatIsOn)
{
    gpGame_Data->uEntrantCode = 100;
    GetStageRecord(0, 0)->uTime = 60000;
    gpGame_Data->auBonus[1] |= 0x40;
    EXPECT_EQ(Walk(3), (std::vector<int>{1, 4}));
    EXPECT_EQ(GetStageRecord(0, 0)->uTime, 60000);
}

TEST_F(ResultsTest, TouchingTheOpponentEndsTheEventForAllButARestart)
{
    SetStage(GAME_MODE_CHAMPIONSHIP, 1, 1, 2);
    gboSuperSpecialOpponentHit = TRUE;
    EXPECT_EQ(Walk(1), (std::vector<int>{8, 4}));
    EXPECT_FALSE(gboAdvanceToNextStage) << "continue now ends the game";
    EXPECT_EQ(EndMenuCount(gEndStage.Menu), 2);
    EXPECT_EQ(gEndStage.Menu.auAction[EndMenuSelected(gEndStage.Menu)], ENDMENU_CONTINUE);
}

// After the first player's turn its time is shown and the car handed over; after the second's,
// both turns are results of one stage, each player with its own time and splits.
TEST_F(ResultsTest, AlternatePlayShowsEachTurnAndThenBothAsOneStage)
{
    gpGame_Data->uMode = GAME_MODE_TIME_TRIAL | 2 << MODE_ARRANGEMENT_SHIFT;
    gSplitTimeTable[0][1] = 3000;
    EXPECT_EQ(Walk(2), (std::vector<int>{19, 25, 11}));
    EXPECT_FALSE(EndStageActive());
    EXPECT_TRUE(gboAdvanceToNextStage) << "the second player's turn follows";

    // The switch to the second player moved the first one's time and splits to the second slot.
    guCurrentPlayer = 1;
    gnStoredStageTime[0] = 9000;
    gnStoredStageTime[1] = kPlayerTime;
    gSplitTimeTable[1][1] = 3000;
    gSplitTimeTable[0][1] = 2900;
    mPages.clear();
    mLeft = false;
    EXPECT_EQ(Walk(1), (std::vector<int>{19, 1}));
    EXPECT_EQ(gEndStage.anTurnTime[0], kPlayerTime);
    EXPECT_EQ(gEndStage.anTurnTime[1], 9000);
    const TIME_TRIAL_TABLE& table = gStageResults.TimeTrial;
    EXPECT_EQ(table.auPlayer[0][7], static_cast<std::uint32_t>(kPlayerTime));
    EXPECT_EQ(table.auPlayer[1][7], 9000u);
    EXPECT_EQ(table.auPlayer[0][0], 3000u);
    EXPECT_EQ(table.auPlayer[1][0], 2900u);
}

TEST_F(ResultsTest, TheMenuMovesAndConfirmsRestartAndQuit)
{
    Walk(1);
    ASSERT_EQ(gnEndStagePageState, ENDPAGE_MENU);
    EXPECT_EQ(EndMenuSelected(gEndStage.Menu), 1) << "the menu opens on continue";
    Press(VK_LEFT);
    EXPECT_EQ(EndMenuSelected(gEndStage.Menu), 0);
    Press(VK_LEFT);
    EXPECT_EQ(EndMenuSelected(gEndStage.Menu), 0) << "the first item is the end";
    Press(VK_RETURN);
    ASSERT_EQ(gnEndStagePageState, ENDPAGE_RESTART_CONFIRM);
    EXPECT_STREQ(QuestionBoxMenu.pTitleText, "T227") << "the time trial's restart question";
    EXPECT_FALSE(QvIsQuestionBoxOnFirst()) << "the question opens on no";
    Press(VK_RETURN);
    EXPECT_EQ(gnEndStagePageState, ENDPAGE_MENU) << "no goes back to the menu";
    Press(VK_RIGHT);
    Press(VK_RIGHT);
    Press(VK_RIGHT);
    EXPECT_EQ(EndMenuSelected(gEndStage.Menu), 2);
    Press(VK_RETURN);
    ASSERT_EQ(gnEndStagePageState, ENDPAGE_QUIT_CONFIRM);
    Press(VK_UP);
    Press(VK_RETURN);
    EXPECT_EQ(gnEndStagePageState, ENDPAGE_LEAVE);
    EXPECT_FALSE(EndStageActive());
    EXPECT_FALSE(gboAdvanceToNextStage) << "quit ends the game";
    EXPECT_FALSE(gboRestartRequested);
}

TEST_F(ResultsTest, ARallyRestartDropsThePodium)
{
    SetStage(GAME_MODE_SINGLE_RALLY, 1, 2, 1);
    Walk(2);
    ASSERT_EQ(gnEndStagePageState, ENDPAGE_MENU);
    gboFinaleDue = TRUE;
    Press(VK_LEFT);
    Press(VK_RETURN);
    EXPECT_STREQ(QuestionBoxMenu.pTitleText, "T225");
    Press(VK_UP);
    Press(VK_RETURN);
    EXPECT_TRUE(gboRestartRequested);
    EXPECT_FALSE(gboFinaleDue);
    EXPECT_FALSE(EndStageActive());
}

// A key pressed while a new page waits its five ticks does nothing.
TEST_F(ResultsTest, AKeyDuringThePageChangeWaitIsIgnored)
{
    Tick();
    Press(VK_RETURN, 2);
    ASSERT_EQ(gnEndStagePageState, ENDPAGE_MENU);
    Press(VK_RIGHT, 8);
    EXPECT_EQ(EndMenuSelected(gEndStage.Menu), 1);
    Press(VK_RIGHT, 8);
    EXPECT_EQ(EndMenuSelected(gEndStage.Menu), 2);
}

TEST(EndStageTables, TheSavePromptFollowsTheStagesOfEachCountrysMask)
{
    GAME_DATA data{};
    GAME_DATA* const kept = gpGame_Data;
    gpGame_Data = &data;
    struct Case {
        int mode, skill, country;
        const char* dueStages;  // stage indexes 0 to 6
    };
    const Case kCases[] = {
        {GAME_MODE_CHAMPIONSHIP, 1, 0, "0101010"}, {GAME_MODE_CHAMPIONSHIP, 2, 1, "0100111"},
        {GAME_MODE_CHAMPIONSHIP, 1, 3, "0101011"}, {GAME_MODE_CHAMPIONSHIP, 1, 7, "0101010"},
        {GAME_MODE_CHAMPIONSHIP, 0, 4, "1111111"}, {GAME_MODE_CHAMPIONSHIP, 0, 5, "1100000"},
        {GAME_MODE_SINGLE_RALLY, 1, 0, "0000000"}, {GAME_MODE_TIME_TRIAL, 0, 0, "0000000"},
    };
    for (const Case& c : kCases) {
        std::string due;
        for (int stage = 0; stage < 7; ++stage) {
            data.uMode = static_cast<BYTE>(c.mode);
            data.Options.uLanguageSkill = static_cast<BYTE>(c.skill << OPTIONS_SKILL_SHIFT);
            data.uRallyStage = static_cast<BYTE>(stage << 4 | c.country);
            due += SavePromptDue() ? '1' : '0';
        }
        EXPECT_EQ(due, c.dueStages) << "mode " << c.mode << " skill " << c.skill << " country " << c.country;
    }
    gpGame_Data = kept;
}

TEST(EndStageTables, TheFinalStageOfEachRally)
{
    GAME_DATA data{};
    GAME_DATA* const kept = gpGame_Data;
    gpGame_Data = &data;
    struct Case {
        BYTE mode;
        int country;
        int finalStage;
    };
    const Case kCases[] = {{0, 0, 5}, {0, 1, 6}, {0, 6, 5}, {0, 7, 6}, {0, 9, 3}};
    for (const Case& c : kCases) {
        data.uMode = c.mode;
        for (int stage = 0; stage < 8; ++stage) {
            data.uRallyStage = static_cast<BYTE>(stage << 4 | c.country);
            EXPECT_EQ(IsFinalStageOfRally(), stage == c.finalStage ? 1 : 0) << c.country << "/" << stage;
        }
    }
    data.uMode = MODE_SUPER_SPECIAL_EVENT;
    data.uRallyStage = 6 << 4 | 7;
    EXPECT_EQ(IsFinalStageOfRally(), 1) << "the special countries' event ends in the seventh";
    gpGame_Data = kept;
}

// The table scrolls a row at a time while Down is held, by a step a tick, and stops exactly on
// the row; it opens with the player's row sixth from the top where it can.
TEST_F(ResultsTest, TheResultsTableScrollsToThePlayerAndWithTheKeys)
{
    InitEndStage();
    ScrollResultsToRow(12);
    EXPECT_EQ(gEndStage.nTopRow, 7);
    ScrollResultsToRow(14);
    EXPECT_EQ(gEndStage.nTopRow, 8) << "no further than the last page";
    ScrollResultsToRow(1);
    EXPECT_EQ(gEndStage.nTopRow, 0);
    gEndStage.boDownHeld = TRUE;
    std::vector<int> offsets;
    for (int tick = 0; tick < 9; ++tick) {
        ScrollResultsTable(8);
        offsets.push_back(gEndStage.nOffset);
        gEndStage.boDownHeld = FALSE;
    }
    EXPECT_EQ(offsets, (std::vector<int>{-5, -10, -15, -20, -25, -30, -35, -37, -37}));
    EXPECT_EQ(gEndStage.nTopRow, 1);
}

// Taking turns on a super-special stage, a player who touches the recorded opponent is out of the
// stage whichever turn it was, and only that player: the other's time stands. The clock stopped
// at the touch, so a time kept for the touching player would be short and win the stage.
TEST_F(ResultsTest, TouchingTheOpponentInATurnPutsOnlyThatTurnsPlayerOut)
{
    constexpr int kSecondPlayerSlot = 11;
    constexpr std::int32_t kTouchTime = 1500;
    constexpr std::int32_t kCleanTime = 9950;
    for (int touching = 0; touching < 2; ++touching) {
        SetUp();
        gpGame_Data->uMode = GAME_MODE_SINGLE_RALLY | 2 << MODE_ARRANGEMENT_SHIFT;
        SetStage(gpGame_Data->uMode, 1, 1, 6);
        gpGame_Data->StageSet.uStageCount = 7;
        gnPlayerDriverRow[1] = kSecondPlayerSlot;
        for (CHAMPIONSHIP_ENTRANT& row : gpGame_Data->aEntrants)
            row.uTotal = 0;

        // The first turn: the turn's end shows its own page and hands the car over.
        gnStoredStageTime[0] = touching == 0 ? kTouchTime : kCleanTime;
        gboSuperSpecialOpponentHit = touching == 0 ? TRUE : FALSE;
        Walk(2);
        if (EndStageActive())
            Press(VK_RETURN);
        ASSERT_FALSE(EndStageActive()) << "turn " << touching;

        // The hand-over sets up the stage again for the second player, which clears the touch.
        guCurrentPlayer = 1;
        gboSuperSpecialOpponentHit = touching == 1 ? TRUE : FALSE;
        std::swap(gnStoredStageTime[0], gnStoredStageTime[1]);
        gnStoredStageTime[0] = touching == 1 ? kTouchTime : kCleanTime;
        mPages.clear();
        mLeft = false;
        Tick();

        const int out = touching == 0 ? kPlayerSlot : kSecondPlayerSlot;
        const int clean = touching == 0 ? kSecondPlayerSlot : kPlayerSlot;
        EXPECT_EQ(gStageResults.auStageTime[out], kOutTime) << "player " << touching + 1 << " touched";
        EXPECT_EQ(gStageResults.auStageTime[clean], static_cast<std::uint32_t>(kCleanTime))
            << "player " << 2 - touching << " drove clean";
        EXPECT_NE(gStageResults.nStagePosition[touching], 1) << "player " << touching + 1 << " touched";
        gnPlayerDriverRow[1] = 0;
        TearDown();
        mPages.clear();
    }
}

// A championship's finished rally opens the next country at its skill and never closes one that
// another skill's championships opened: the low four bits count the countries open at the lowest
// skill, the high four those open at every skill.
TEST_F(ResultsTest, AFinishedRallyOpensCountriesAndClosesNone)
{
    struct Case {
        const char* name;
        int skill;
        int country;
        BYTE before;
        BYTE after;
    };
    const Case kCases[] = {
        {"the lowest skill opens its next country", 0, 1, 0x11, 0x13},
        {"the lowest skill behind another's progress", 0, 1, 0x34, 0x34},
        {"a higher skill opens both counts", 1, 2, 0x33, 0x44},
        {"a higher skill keeps the lowest skill's countries", 1, 0, 0x16, 0x26},
        {"a higher skill behind its own progress", 2, 1, 0x56, 0x56},
    };
    for (const Case& c : kCases) {
        SetUp();
        SetStage(GAME_MODE_CHAMPIONSHIP, c.skill, c.country, c.skill == 0 ? 2 : 5);
        gpGame_Data->uProgress = c.before;
        Walk(8);
        EXPECT_EQ(gnEndStagePageState, ENDPAGE_SAVE_PROMPT) << c.name;
        EXPECT_EQ(gpGame_Data->uProgress, c.after) << c.name;
        TearDown();
        mPages.clear();
    }
}

// After the championship's last stage the game is over, or the finale follows: the pages never
// offer to save a championship that has no stage left to resume.
TEST_F(ResultsTest, TheChampionshipsLastStageOffersNoSave)
{
    struct Case {
        int skill;
        int country;
        int stage;
        int stageCount;
    };
    const Case kCases[] = {{0, 5, 2, 6}, {1, 7, 6, 7}, {2, 7, 6, 7}};
    for (const Case& c : kCases) {
        SetUp();
        SetStage(GAME_MODE_CHAMPIONSHIP, c.skill, c.country, c.stage);
        gpGame_Data->StageSet.uStageCount = static_cast<BYTE>(c.stageCount);
        const std::vector<int> pages = Walk(12);
        EXPECT_EQ(std::count(pages.begin(), pages.end(), ENDPAGE_SAVE_PROMPT), 0) << "skill " << c.skill;
        EXPECT_TRUE(gnEndStagePageState == ENDPAGE_MENU || !EndStageActive()) << "skill " << c.skill;
        TearDown();
        mPages.clear();
    }
}

}  // namespace
