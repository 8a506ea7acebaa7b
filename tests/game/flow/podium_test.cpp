// The podium stage: its three runs found beside the stage's files, when the runs are over, who
// stands in each place, and the winner held still on the podium until the finale ends.
#include "game/flow/podium.h"

#include "engine/3d/actor.h"
#include "game/car/carrecords.h"
#include "game/car/playercontrols.h"
#include "game/flow/carload.h"
#include "game/flow/gamestates.h"
#include "game/flow/mechanics.h"
#include "game/flow/race.h"
#include "game/flow/replay.h"
#include "game/flow/stagecond.h"
#include "game/hud/catseyes.h"
#include "game/hud/credits.h"
#include "game/hud/endstage.h"
#include "game/hud/rivals.h"
#include "game/hud/standings.h"
#include "host/win32/keyboard.h"

#include "flow_fixture.h"

#include <cstring>
#include <string>

using namespace flow_fixture;

namespace {

class PodiumTest : public FlowTest {
protected:
    void TearDown() override
    {
        for (REPLAY_HEADER*& run : gapreplPodium)
            run = nullptr;
        for (CAR_SLOT& slot : gaCarSlots)
            slot = {};
        gaboFinaleReplayStarted[0] = gaboFinaleReplayStarted[1] = gaboFinaleReplayStarted[2] = FALSE;
        // The runs bind car slot 0 to the podium cars' actor sets: each car draws its own again.
        for (int k = 0; k < kMaxCars; ++k)
            ganCarActorSet[k] = k;
        gStageResults = STAGE_RESULTS{};
        gboStageDataLoaded = FALSE;
        boThisIsPodiumStage = FALSE;
        ResetCredits();
        FlowTest::TearDown();
    }

    // A championship's finale whose runs cannot play, with the cars' models in place.
    void StartFinale()
    {
        gpGame_Data->uMode = GAME_MODE_CHAMPIONSHIP;
        gboStageDataLoaded = TRUE;
        ResetRaceStageState();
        InitPodiumData();
        for (int k = 0; k < kPodiumRuns; ++k) {
            gapreplPodium[k] = &mRuns[k];
            gaCarSlots[k].pModel = QvCreateActor(nullptr);
        }
        ClearAllCarRecords();
    }

    REPLAY_HEADER mRuns[kPodiumRuns] = {};
};

// A data path with a dot in it still gives the runs the stage's own base name followed by their
// number; without the winner's run the podium picture shows at once.
TEST_F(PodiumTest, TheRunsAreFoundBesideTheStageUnderItsBaseName)
{
    WriteReplayFile("d/rally.v2/UK/8/UK82.REP");
    WriteReplayFile("d/rally.v2/UK/8/UK83.REP");
    InitReplays();
    char base[] = "d:\\rally.v2\\UK\\8\\UK8.BFP";
    LoadPodiumReplays(base, static_cast<int>(std::strlen(base)) - 4);
    EXPECT_EQ(gapreplPodium[0], nullptr);
    EXPECT_NE(gapreplPodium[1], nullptr);
    EXPECT_NE(gapreplPodium[2], nullptr);
    EXPECT_EQ(IsPodiumReplayOver(), 1) << "no winner's run: the picture shows at once";
    EXPECT_STREQ(base, "d:\\rally.v2\\UK\\8\\UK8.BFP") << "the stage's own path is left as it was";

    LoadPodiumReplays(base, static_cast<int>(std::strlen(base)) + 1);
    for (REPLAY_HEADER* run : gapreplPodium)
        EXPECT_EQ(run, nullptr) << "an extension position past the path gives no names";
}

TEST_F(PodiumTest, TheRunsAreOverWhenTheWinnersRunHasPlayedAndStopped)
{
    REPLAY_HEADER winner{};
    gapreplPodium[0] = &winner;
    struct Case {
        BOOL playing;
        BOOL started;
        int over;
    };
    const Case kCases[] = {{FALSE, FALSE, 0}, {TRUE, TRUE, 0}, {FALSE, TRUE, 1}};
    for (const Case& c : kCases) {
        winner.boPlaying = c.playing;
        gaboFinaleReplayStarted[0] = c.started;
        EXPECT_EQ(IsPodiumReplayOver(), c.over) << c.playing << " " << c.started;
    }
}

// After the last rally the places are the championship's, after any other the rally's; a place
// is a local player's or a rival's.
TEST_F(PodiumTest, ThePlacesComeFromTheChampionshipAfterTheLastRally)
{
    std::strcpy(gpGame_Data->aPlayers[0].szName, "LOCAL");
    gpGame_Data->aPlayers[0].uCarType = 5;
    gStageResults.nRallyRows = 2;
    gStageResults.aRally[0].uWho = kResultPlayerRow | 0;
    gStageResults.aRally[1].uWho = 3;
    gStageResults.nChampionshipRows = 2;
    gStageResults.aChampionship[0].uWho = 4;
    gStageResults.aChampionship[1].uPlayerPoints = 1;
    gStageResults.aChampionship[1].uWho = 0;
    struct Case {
        int country;
        int place;
        bool player;
        int carType;
    };
    const Case kCases[] = {{3, 0, true, 5},
                           {3, 1, false, gaDriverRoster[3].uCarIndex},
                           {7, 0, false, gaDriverRoster[4].uCarIndex},
                           {7, 1, true, 5}};
    for (const Case& c : kCases) {
        gpGame_Data->uRallyStage = static_cast<BYTE>(c.country);
        const char* name = nullptr;
        int car = -1;
        bool player = false;
        ASSERT_TRUE(PodiumDriver(c.place, &name, &car, &player)) << c.country << " " << c.place;
        EXPECT_EQ(player, c.player) << c.country << " " << c.place;
        EXPECT_EQ(car, c.carType) << c.country << " " << c.place;
        EXPECT_STREQ(name, c.player ? "LOCAL" : gaDriverRoster[c.country == 7 ? 4 : 3].pszName);
    }
    const char* name = nullptr;
    int car = 0;
    bool player = false;
    EXPECT_FALSE(PodiumDriver(2, &name, &car, &player)) << "nobody in third place";
}

// The players' places in the total-time order, the slowest totals last; a player's row that is not
// placed is out of the top three and behind the other player.
TEST_F(PodiumTest, ThePlayersPlacesAnswerThePodiumQuestions)
{
    const std::int32_t savedRows[2] = {gnPlayerDriverRow[0], gnPlayerDriverRow[1]};
    for (int slot = 0; slot < kResultRows; ++slot)
        gpGame_Data->aEntrants[slot].uTotal = 1000 + 10 * (kResultRows - slot);
    struct Case {
        int place1, place2;  // 0 for a row not placed
        int both, ahead, out;
    };
    const Case kCases[] = {
        {1, 3, 1, 1, 0}, {3, 1, 1, 0, 0}, {2, 4, 0, 1, 0}, {4, 2, 0, 0, 1},
        {16, 1, 0, 0, 1}, {0, 1, 0, 0, 1}, {1, 0, 0, 1, 0}, {0, 0, 0, 0, 1},
    };
    for (const Case& c : kCases) {
        gnPlayerDriverRow[0] = c.place1 == 0 ? -1 : kResultRows - c.place1;
        gnPlayerDriverRow[1] = c.place2 == 0 ? kResultRows : kResultRows - c.place2;
        EXPECT_EQ(PodiumBothInTopThree(), c.both) << c.place1 << " " << c.place2;
        EXPECT_EQ(PodiumPlayer1AheadOfPlayer2(), c.ahead) << c.place1 << " " << c.place2;
        EXPECT_EQ(PodiumPlayer1OutOfTopThree(), c.out) << c.place1 << " " << c.place2;
    }
    gnPlayerDriverRow[0] = savedRows[0];
    gnPlayerDriverRow[1] = savedRows[1];
}

// Once the last run is over the winner's car stands: nothing drives it or turns its wheels, the
// display blends nothing, and after 250 ticks the finale ends; a skip ends it at once.
TEST_F(PodiumTest, TheWinnerIsHeldStillOnThePodiumForTwoHundredAndFiftyTicks)
{
    StartFinale();
    // The runs cannot play, so the winner's is over on the tick it starts: the first of the wait.
    for (int tick = 0; tick < kPodiumRuns; ++tick)
        ASSERT_EQ(ChampionshipFinaleState(), GAME_STATE_FINALE);
    ASSERT_EQ(IsPodiumReplayOver(), 1);

    CAR_DYNAMICS& car = gaCarDynamics[0];
    car.nSpeed = 5 << 16;
    car.nEngineTorque = 3 << 16;
    car.anWheelTorque[2] = 1 << 16;
    gaCarMechanics[0].anSpin[1] = 2 << 16;
    gaCarMechanics[0].nAccelIn = 65470;
    gaBodyPose[0][kPoseCurrent] = PoseAt(1 << 16, 0, 0);
    ASSERT_EQ(ChampionshipFinaleState(), GAME_STATE_FINALE);
    EXPECT_EQ(car.nSpeed, 0);
    EXPECT_EQ(car.nEngineTorque, 0);
    EXPECT_EQ(car.anWheelTorque[2], 0);
    EXPECT_EQ(gaCarMechanics[0].anSpin[1], 0);
    EXPECT_EQ(gaCarMechanics[0].nAccelIn, 0);
    EXPECT_EQ(std::memcmp(&gaBodyPose[0][kPosePrevious], &gaBodyPose[0][kPoseCurrent], sizeof(QV_MATRIX)), 0)
        << "the display holds the car where it stands";

    int ticks = 2;
    GAME_STATE state = GAME_STATE_FINALE;
    while (state == GAME_STATE_FINALE && ticks < 400) {
        state = ChampionshipFinaleState();
        ++ticks;
    }
    EXPECT_EQ(state, GAME_STATE_END_STAGE);
    EXPECT_EQ(ticks, 250);

    ResetRaceStageState();
    InitPodiumData();
    gnPodiumWaitTicks = 0;
    for (int tick = 0; tick < kPodiumRuns; ++tick)
        ChampionshipFinaleState();
    gboPodiumSkipRequested = TRUE;
    EXPECT_EQ(ChampionshipFinaleState(), GAME_STATE_END_STAGE) << "the skip ends the wait at once";
}

// The finale is over only through the end-of-stage state, which clears it as due; every other
// way out must clear it too, or the next stage is the podium again. A key held from before the
// finale hides a second key from the finale's skip, but the credits still leave on it.
TEST_F(PodiumTest, EveryWayOutOfTheFinaleLeavesNoPodiumForTheNextStage)
{
    const struct {
        const char* name;
        void (*leave)();
    } kWays[] = {
        {"the credits left with a key held",
         [] {
             HostSetKeyState(VK_RETURN, true);
             ChampionshipFinaleState();
             StartCredits();
             HostSetKeyState(VK_UP, true);
         }},
        {"a podium run missing", [] { gapreplPodium[2] = nullptr; }},
        {"the podium stage not loaded",
         [] {
             gboStageDataLoaded = FALSE;
             gboStageLoadFailed = TRUE;
         }},
    };
    for (const auto& way : kWays) {
        gboFinaleDue = TRUE;
        StartFinale();
        way.leave();
        GAME_STATE state = GAME_STATE_FINALE;
        for (int tick = 0; tick < 10 && state == GAME_STATE_FINALE; ++tick)
            state = ChampionshipFinaleState();
        HostReleaseAllKeys();
        gboStageDataLoaded = FALSE;
        gboStageLoadFailed = FALSE;
        ResetCredits();
        EXPECT_EQ(state, GAME_STATE_LEAVE) << way.name;
        EXPECT_FALSE(gboFinaleDue) << way.name;
    }

    StartTimeTrial();
    InitStage();
    EXPECT_FALSE(boThisIsPodiumStage) << "the next game's first stage";
}

// A stage starts in its own conditions: the podium in its fixed ones, even before the welcome
// screen's display has drawn a frame, and the first stage of the next game in the stage's own,
// with no welcome screen to say the podium is over.
TEST_F(PodiumTest, EveryStageStartsInItsOwnConditions)
{
    struct Case {
        const char* name;
        BYTE mode;
        BOOL finaleDue;
        BOOL podiumBefore;
        int weather;
        int severity;
        int timeOfDay;
    };
    const Case kCases[] = {
        {"the podium after the last rally", GAME_MODE_CHAMPIONSHIP, TRUE, FALSE, 2, 1, 4},
        {"a time trial after the podium", GAME_MODE_TIME_TRIAL, FALSE, TRUE, 2, 1, 8},
    };
    for (const Case& c : kCases) {
        gpGame_Data->uMode = c.mode;
        gpGame_Data->uRallyStage = static_cast<BYTE>(2 | (3 << 4));  // a night stage
        gboFinaleDue = c.finaleDue;
        boThisIsPodiumStage = c.podiumBefore;
        InitStage();
        EXPECT_EQ(GetStageWeather(), c.weather) << c.name;
        EXPECT_EQ(GetStageWeatherSeverity(), c.severity) << c.name;
        EXPECT_EQ(GetStageTimeOfDay(), c.timeOfDay) << c.name;
    }
    gboFinaleDue = FALSE;
}

}  // namespace
