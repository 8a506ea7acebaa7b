#include "game/hud/standings.h"

#include "common/gamedata.h"
#include "common/gameinfo.h"
#include "game/car/collide.h"
#include "game/car/gamebits.h"
#include "game/flow/replay.h"
#include "game/flow/stageclock.h"
#include "game/hud/catseyes.h"
#include "game/hud/rivals.h"
#include "engine/sys/rand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kNone = kNoStartTime;
constexpr std::uint32_t kOut = kOutTime;

// A championship stage of sixteen drivers, player 1 in slot 9.
class StandingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&gGameInfo, 0, sizeof gGameInfo);
        gpGame_Data = &gGameInfo.GameData;
        SetStage(GAME_MODE_CHAMPIONSHIP, 1, 0, 0);
        gpGame_Data->StageSet.uStageCount = 6;
        for (int slot = 0; slot < kResultRows; ++slot)
            gauRivalFinishTime[slot] = 10000 + 100 * static_cast<std::uint32_t>(slot);
        gnPlayerDriverRow[0] = 9;
        gnPlayerDriverRow[1] = 4;
        gnStoredStageTime[0] = 9950;
        gnResultPlayers = 1;
        gnNumViewports = 1;
        gboSuperSpecialOpponentHit = FALSE;
        gpreplSuperCPU = nullptr;
    }

    void TearDown() override
    {
        std::fill(std::begin(gauRivalFinishTime), std::end(gauRivalFinishTime), kNone);
        gnPlayerDriverRow[0] = gnPlayerDriverRow[1] = 0;
        gnResultPlayers = 1;
    }

    static void SetStage(int mode, int skill, int country, int stage)
    {
        gpGame_Data->uMode = static_cast<BYTE>(mode);
        gpGame_Data->Options.uLanguageSkill = static_cast<BYTE>(skill << OPTIONS_SKILL_SHIFT);
        gpGame_Data->uRallyStage = static_cast<BYTE>(stage << 4 | country);
    }

    static std::vector<int> StageOrder()
    {
        std::vector<int> who;
        for (int row = 0; row < gStageResults.nStageRows; ++row)
            who.push_back(gStageResults.aStage[row].uWho);
        return who;
    }
};

// Smaller times first, the lower slot first on equal times; a driver who did not start is not
// placed, and one who is out comes last.
TEST_F(StandingsTest, TheStageOrderPlacesTheFieldAndThePlayer)
{
    gauRivalFinishTime[3] = 9950;
    gauRivalFinishTime[12] = kNone;
    gauRivalFinishTime[0] = kOut;
    ComputeStageResults();
    const std::vector<int> order = StageOrder();
    ASSERT_EQ(order.size(), 15u) << "slot 12 did not start";
    EXPECT_EQ(order[0], 3) << "slot 3 ties with the player and is the lower slot";
    EXPECT_EQ(order[1], kResultPlayerRow) << "the player's row says so";
    EXPECT_EQ(order.back(), 0) << "the driver who is out comes last";
    EXPECT_EQ(gStageResults.nStagePosition[0], 2);
    EXPECT_EQ(gStageResults.aStage[1].uTime, 9950u);
}

// A time that is no time puts the driver out of the rally for good instead of wrapping the total
// round to a better one.
TEST_F(StandingsTest, ADriverWithoutATimeIsOutOfTheRally)
{
    gpGame_Data->aEntrants[5].uTotal = 50000;
    gpGame_Data->aEntrants[6].uTotal = kOut;
    gauRivalFinishTime[5] = kNone;
    ComputeStageResults();
    EXPECT_EQ(gpGame_Data->aEntrants[5].uTotal, kOut);
    EXPECT_EQ(gpGame_Data->aEntrants[6].uTotal, kOut) << "out stays out, whatever the new time";
    EXPECT_EQ(gpGame_Data->aEntrants[9].uTotal, 9950u);
    EXPECT_EQ(gStageResults.aRally[kResultRows - 1].uTime, kOut);
    EXPECT_EQ(gStageResults.nRallyPosition[0], 1);
}

// When the rally is done the standings award 10, 6, 4, 3, 2 and 1 points to the first six; at
// the lowest skill that is after the third stage, and the first eight drivers never start.
TEST_F(StandingsTest, AFinishedRallyAwardsItsPoints)
{
    struct Case {
        const char* name;
        int skill;
        int stage;
        std::array<int, 7> slotsByPlace;
        std::array<int, 7> points;
    };
    const Case kCases[] = {
        {"clubman, last of six stages", 1, 5, {9, 0, 1, 2, 3, 4, 5}, {10, 6, 4, 3, 2, 1, 0}},
        {"clubman, before the last stage", 1, 4, {9, 0, 1, 2, 3, 4, 5}, {0, 0, 0, 0, 0, 0, 0}},
        {"novice, third stage", 0, 2, {9, 8, 10, 11, 12, 13, 14}, {10, 6, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : kCases) {
        SetUp();
        SetStage(GAME_MODE_CHAMPIONSHIP, c.skill, 3, c.stage);
        ComputeStageResults();
        for (int place = 0; place < 7; ++place) {
            const int slot = c.slotsByPlace[place];
            EXPECT_EQ(gpGame_Data->aEntrants[slot].auPoints[3], c.points[place]) << c.name << ", place " << place + 1;
        }
        if (c.skill == 0) {
            EXPECT_EQ(gpGame_Data->aEntrants[7].uTotal, kOut) << c.name;
        }
    }
}

// Points over the rallies so far, then wins; a driver out of the championship is placed only with
// points; the queries agree with the table.
TEST_F(StandingsTest, TheChampionshipOrdersByPointsThenWins)
{
    SetStage(GAME_MODE_CHAMPIONSHIP, 1, 2, 0);
    auto points = [](int slot, std::array<BYTE, 3> perRally) {
        std::copy(perRally.begin(), perRally.end(), gpGame_Data->aEntrants[slot].auPoints);
    };
    points(2, {10, 6, 0});
    points(7, {6, 10, 0});
    points(9, {4, 4, 10});
    points(11, {0, 16, 0});
    points(4, {20, 0, 0});
    gpGame_Data->aEntrants[4].auPoints[5] = 50;
    gpGame_Data->aEntrants[13].nTieBreak = -1;
    gpGame_Data->aEntrants[6].nTieBreak = -1;
    points(6, {1, 0, 0});
    ComputeStageResults();
    std::vector<int> order;
    for (int row = 0; row < gStageResults.nChampionshipRows; ++row)
        order.push_back(gStageResults.aChampionship[row].uWho | (gStageResults.aChampionship[row].uPlayerPoints & 1) << 5);
    ASSERT_EQ(order.size(), 15u) << "slot 13 is out without points";
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 6), (std::vector<int>{4, kResultPlayerRow, 2, 7, 11, 6}));
    EXPECT_EQ(gStageResults.nChampionshipPosition, 2);
    EXPECT_EQ(gStageResults.aChampionship[1].uPlayerPoints, 18 << 1 | 1);
    EXPECT_EQ(gpGame_Data->aEntrants[9].nTieBreak, 1) << "one win so far";
    EXPECT_EQ(gpGame_Data->aEntrants[6].nTieBreak, -1) << "a driver out of the championship stays so";
    for (int place = 1; place <= 15; ++place) {
        const int slot = DriverAtChampionshipPosition(place);
        EXPECT_EQ(ChampionshipPosition(slot), place);
    }
    EXPECT_EQ(ChampionshipPosition(13), 0);
    EXPECT_EQ(DriverAtChampionshipPosition(16), -1);
}

// The field the stage loaded, then the results of the rally's last stage, as a championship at the
// skill given begins: at the lowest skill the game marks the drivers of the first half out of the
// championship.
class FieldStandingsTest : public StandingsTest {
protected:
    void SetUp() override
    {
        StandingsTest::SetUp();
        gSplitTargets = {};
        gSplitTargets.uFastest = 6000;
        gSplitTargets.uMiddle = 8000;
        gSplitTargets.uSlowest = 12000;
        gboNetworkGame = FALSE;
    }

    static void StartChampionship(int skill, int car0, int car1 = 0)
    {
        SetStage(GAME_MODE_CHAMPIONSHIP, skill, 0, skill == 0 ? 2 : 5);
        gpGame_Data->aPlayers[0].uCarType = static_cast<BYTE>(car0);
        gpGame_Data->aPlayers[1].uCarType = static_cast<BYTE>(car1);
        for (int slot = 0; slot < kResultRows; ++slot) {
            gpGame_Data->aEntrants[slot] = CHAMPIONSHIP_ENTRANT{};
            gpGame_Data->aEntrants[slot].uIndexFlags = static_cast<BYTE>(slot);
            const int car = gaDriverRoster[slot].uCarIndex;
            if (skill == 0 && (car == 0 || car == 6 || car == 9 || car == 10))
                gpGame_Data->aEntrants[slot].nTieBreak = -1;
        }
    }

    // The stage loads its field and the players finish at the times given.
    static void DriveStage(unsigned seed, std::int32_t player0, std::int32_t player1 = 0)
    {
        QvSrand(seed);
        SetUpRivalField(9, false);
        gnStoredStageTime[0] = player0;
        gnStoredStageTime[1] = player1;
        ComputeStageResults();
    }
};

// Whatever the car, a player who is fastest wins the stage and the rally and leads the
// championship with the winner's points; at the lowest skill exactly eight drivers start, the
// player among them, and every row of the eight-row pages holds one of them.
TEST_F(FieldStandingsTest, AFastestPlayerWinsWithEveryCarAtEverySkill)
{
    for (int skill : {0, 1}) {
        for (int car = 0; car < 16; ++car) {
            SCOPED_TRACE(testing::Message() << "skill " << skill << ", car " << car);
            StartChampionship(skill, car);
            DriveStage(static_cast<unsigned>(car + 1), 100);
            const int slot = gnPlayerDriverRow[0];
            const int starters = skill == 0 ? 8 : 16;
            if (skill == 0) {
                EXPECT_GE(slot, 8) << "the player drives in the half of the field that starts";
            }
            EXPECT_EQ(gStageResults.nStageRows, starters);
            EXPECT_EQ(gStageResults.nStagePosition[0], 1);
            EXPECT_EQ(gStageResults.aStage[0].uWho, kResultPlayerRow);
            EXPECT_EQ(gStageResults.nRallyPosition[0], 1);
            for (int row = 0; row < starters; ++row)
                EXPECT_LT(gStageResults.aRally[row].uTime, kOutTime) << "rally row " << row << " holds a driver who drove";
            EXPECT_EQ(gpGame_Data->aEntrants[slot].auPoints[0], 10);
            EXPECT_EQ(gStageResults.nChampionshipRows, starters);
            EXPECT_EQ(gStageResults.nChampionshipPosition, 1);
            EXPECT_EQ(gStageResults.aChampionship[0].uPlayerPoints, 10 << 1 | 1);
        }
    }
}

// Two players at the lowest skill both drive in the half that starts, six rivals beside them,
// and each has a place on the stage's page.
TEST_F(FieldStandingsTest, TwoPlayersAtTheLowestSkillAreBothInTheField)
{
    gnNumViewports = 2;
    gnResultPlayers = 2;
    gpGame_Data->uMode = GAME_MODE_CHAMPIONSHIP | 1 << MODE_ARRANGEMENT_SHIFT;
    const int pairs[][2] = {{0, 0}, {0, 2}, {6, 9}, {1, 10}};
    for (const auto& cars : pairs) {
        SCOPED_TRACE(testing::Message() << "cars " << cars[0] << " and " << cars[1]);
        StartChampionship(0, cars[0], cars[1]);
        gpGame_Data->uMode = GAME_MODE_CHAMPIONSHIP | 1 << MODE_ARRANGEMENT_SHIFT;
        DriveStage(5, 100, 200);
        EXPECT_GE(gnPlayerDriverRow[0], 8);
        EXPECT_GE(gnPlayerDriverRow[1], 8);
        EXPECT_NE(gnPlayerDriverRow[0], gnPlayerDriverRow[1]);
        EXPECT_EQ(gStageResults.nStageRows, 8);
        EXPECT_EQ(gStageResults.nStagePosition[0], 1);
        EXPECT_EQ(gStageResults.nStagePosition[1], 2);
        EXPECT_EQ(gStageResults.nRallyPosition[1], 2);
        EXPECT_EQ(gpGame_Data->aEntrants[gnPlayerDriverRow[1]].auPoints[0], 6);
    }
    gnNumViewports = 1;
}

// A championship saved while the lowest skill's player drove in the first half (slot 1, out of
// the field, no points) is loaded: the player's record goes with the player to slot 9, the rival
// who drove there keeps nothing, and the championship still holds eight drivers.
TEST_F(FieldStandingsTest, AGameSavedWithThePlayerInTheFirstHalfGoesOnInTheField)
{
    StartChampionship(0, 0);
    SetStage(GAME_MODE_CHAMPIONSHIP, 0, 1, 0);
    CHAMPIONSHIP_ENTRANT* rows = gpGame_Data->aEntrants;
    rows[1].uIndexFlags = 0x10;
    rows[9].auPoints[0] = 6;
    rows[9].nTieBreak = 0;
    rows[8].auPoints[0] = 10;
    DriveStage(3, 100);
    ASSERT_EQ(gnPlayerDriverRow[0], 9);
    EXPECT_EQ(rows[9].auPoints[0], 0) << "the rival's points are not the player's";
    EXPECT_EQ(rows[1].uTotal, kOut);
    EXPECT_EQ(gStageResults.nChampionshipRows, 8);
    EXPECT_EQ(gStageResults.nRallyPosition[0], 1);
    EXPECT_EQ(gStageResults.nChampionshipPosition, 2) << "the rival in slot 8 won the first rally";
}

TEST_F(StandingsTest, PositionsByTotalMatchTheRallyStandings)
{
    ComputeStageResults();
    for (int place = 1; place <= kResultRows; ++place) {
        const int slot = DriverAtTotalPosition(place);
        ASSERT_GE(slot, 0);
        EXPECT_EQ(DriverPositionByTotal(slot), place);
        const BYTE who = gStageResults.aRally[place - 1].uWho;
        EXPECT_EQ(who == kResultPlayerRow ? 9 : who, slot);
    }
    EXPECT_EQ(DriverPositionByTotal(16), 0);
}

TEST_F(StandingsTest, TheTimeTrialTablePutsThePlayerBesideTheStageRecord)
{
    SetStage(GAME_MODE_TIME_TRIAL, 1, 1, 2);
    STAGE_RECORD& record = gGameInfo.Records.aStage[1][2];
    std::strcpy(record.szName, "ASHA");
    for (int split = 0; split < 7; ++split) {
        record.auSplits[split] = static_cast<WORD>(1000 * (split + 1));
        gSplitTimeTable[0][split + 1] = 1100 * (split + 1);
    }
    record.uTime = 8500;
    ComputeStageResults();
    const TIME_TRIAL_TABLE& table = gStageResults.TimeTrial;
    EXPECT_STREQ(table.szRecordName, "ASHA");
    EXPECT_EQ(table.auRecord[6], 7000u);
    EXPECT_EQ(table.auRecord[7], 8500u);
    EXPECT_EQ(table.auPlayer[0][6], 7700u);
    EXPECT_EQ(table.auPlayer[0][7], 9950u);
    EXPECT_EQ(gpGame_Data->aEntrants[9].uTotal, 0u) << "a time trial has no rally totals";
}

TEST_F(StandingsTest, ASuperSpecialOpponentWithoutAReplayHasNoTime)
{
    OverrideSuperSpecialTime(5);
    EXPECT_EQ(gStageResults.auStageTime[5], 0u) << "no replay";
}

// A single rally of the super-special stages drives one stage in each of four countries, every one
// of them its country's seventh: it is done after the last country's, not after the first.
TEST_F(StandingsTest, TheSuperSpecialRallyIsDoneAfterItsFourthStage)
{
    const struct {
        int mode, skill, country, stage, stageCount;
        bool done;
    } kCases[] = {
        {GAME_MODE_SINGLE_RALLY | MODE_SUPER_SPECIAL_EVENT, 1, 1, 6, 4, false},
        {GAME_MODE_SINGLE_RALLY | MODE_SUPER_SPECIAL_EVENT, 2, 5, 6, 4, false},
        {GAME_MODE_SINGLE_RALLY | MODE_SUPER_SPECIAL_EVENT, 0, 3, 6, 4, false},
        {GAME_MODE_SINGLE_RALLY | MODE_SUPER_SPECIAL_EVENT, 1, 7, 6, 4, true},
        {GAME_MODE_SINGLE_RALLY | MODE_SUPER_SPECIAL_EVENT, 0, 7, 6, 4, true},
        {GAME_MODE_SINGLE_RALLY, 1, 1, 5, 7, false},
        {GAME_MODE_SINGLE_RALLY, 1, 1, 6, 7, true},
        {GAME_MODE_SINGLE_RALLY, 0, 2, 2, 6, true},
    };
    for (const auto& c : kCases) {
        SetStage(c.mode, c.skill, c.country, c.stage);
        gpGame_Data->StageSet.uStageCount = static_cast<BYTE>(c.stageCount);
        EXPECT_EQ(RallyIsDone(), c.done) << "mode " << c.mode << ", skill " << c.skill << ", country " << c.country;
    }
}

}  // namespace
