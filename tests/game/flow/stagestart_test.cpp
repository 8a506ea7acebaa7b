/*
 * Runs a stage's start from InitStage through DispInitStage and checks the order of the loaders,
 * the path they share and what happens when one of them fails. InitStage prepares the state and
 * the table of loaders; DispInitStage then does the loading, so a test that replaces a loader does
 * it between the two calls. A failed load must end in the front end with a report and a message
 * for the menus, without ending the program. The remaining tests cover the helpers for file
 * extensions, viewport rectangles and the loading bar.
 */
#include "game/flow/stagestart.h"

#include "engine/sys/cmd_line.h"
#include "engine/sys/file.h"
#include "frontend/frontend.h"
#include "game/flow/gamedisp.h"
#include "game/flow/gamestates.h"
#include "game/flow/race.h"
#include "game/flow/loading.h"
#include "game/flow/trackcams.h"

#include "flow_fixture.h"
#include "host/win32/path.h"
#include "mkdata/qvpr.h"
#include "support/report_capture.h"

#include <cstring>
#include <span>
#include <string>
#include <vector>

using namespace flow_fixture;

namespace {

using Calls = std::vector<std::string>;

// The order in which the recorded loader calls must appear. Most entries are the extension of the
// file asked for; "link" marks a step that is recorded by name.
const Calls kForwardOrder = {".c3d", ".dat", ".obj", ".moj", ".sht", ".ars", ".hzn",
                             ".tsc", ".csp", ".cat", "link", ".anm"};

struct ORDER_CASE {
    const char* name;
    bool reversedOption;
    int stageIndex;
    bool reversed;
};

class LoadingOrder : public FlowTest, public testing::WithParamInterface<ORDER_CASE> {
protected:
    // The reversed stages' bonus is the player's for the whole program: it goes with the test.
    void TearDown() override
    {
        // The bonus bytes are numbered from 35, so byte 37 is element 2 of the array, and bit 3 is
        // the mask 0x08. Left set, it would reverse the stages of later tests.
        gGameInfo.auBonus[37 - 35] &= static_cast<BYTE>(~(1 << 3));
        FlowTest::TearDown();
    }
};

TEST_P(LoadingOrder, FilesLoadByExtensionInTheirFixedOrder)
{
    const ORDER_CASE& c = GetParam();
    StartChampionship();
    // Country 0 with the stage index in the high bits: index 6 gives 0x60, whose track is
    // NZ/7/NZ7.c3d, the file written next.
    gpGame_Data->uRallyStage = static_cast<BYTE>(c.stageIndex << 4);
    mHome.Write("d/game/NZ/" + std::to_string(c.stageIndex + 1) + "/NZ" + std::to_string(c.stageIndex + 1) + ".c3d",
                "track");
    if (c.reversedOption)
        gGameInfo.auBonus[37 - 35] |= 1 << 3;
    InitStage();
    DispInitStage();
    Calls expected = kForwardOrder;
    // Position 10 lies after ".cat" and before "link", so the track is reversed once those files
    // are loaded and before the link step.
    if (c.reversed)
        expected.insert(expected.begin() + 10, "reverse");
    EXPECT_EQ(gLoaderCalls, expected);
    EXPECT_TRUE(IsStageDataLoaded());
    EXPECT_FALSE(IsCommandLineStage());
}

INSTANTIATE_TEST_SUITE_P(Stages, LoadingOrder,
                         testing::Values(ORDER_CASE{"Forward", false, 0, false},
                                         ORDER_CASE{"Reversed", true, 0, true},
                                         ORDER_CASE{"SuperSpecialNeverReversed", true, 6, false}),
                         [](const testing::TestParamInfo<ORDER_CASE>& info) { return info.param.name; });

// The loaders share one path buffer whose ending is rewritten for each file. After loading it
// therefore still holds the last name formed, and the test reads the folder and base name from
// there.
TEST_F(FlowTest, EveryFileOfTheStageSharesTheStageFolderAndBaseName)
{
    StartTimeTrial();
    InitStage();
    DispInitStage();
    const std::string path = gszStageBasePath;
    ASSERT_GE(path.size(), 4u);
    EXPECT_EQ(path.substr(path.size() - 4), ".fuz") << "the ghost's name is the last one formed";
    EXPECT_NE(path.find("NZ\\1\\NZ1."), std::string::npos) << path;
    EXPECT_EQ(LoadingStep(), 0) << "no loading picture: the bar does not move";
}

// The named file replaces the chosen stage's folder and base name, so the other files are looked
// for next to it: hill.c3d leads to hill.fuz in the same folder.
TEST_F(FlowTest, ACommandLineStageLoadsBesideTheNamedFile)
{
    ParseCommandLine("d:\\mine\\hill.c3d");
    mHome.Write("d/mine/hill.c3d", "track");
    StartTimeTrial();
    InitStage();
    DispInitStage();
    EXPECT_TRUE(IsCommandLineStage());
    EXPECT_EQ(std::string(gszStageBasePath), "d:\\mine\\hill.fuz");
    EXPECT_EQ(gLoaderCalls.front(), ".c3d");
    EXPECT_TRUE(IsStageDataLoaded());
}

// The stage leaves the game with a report instead of waiting for ever, tells the player on
// stderr what could not be loaded, and leaves the words the menus show when they come back; the
// program goes on.
struct FAILURE_CASE {
    const char* name;
    bool trackMissing;
    bool carsFail;
    bool startPositions;
    const char* report;
    const char* line;
    const char* screen;
    // Puts the stage's loaders in the case's place once the stage's state is reset.
    void (*damage)() = nullptr;
};

// A compressed file whose data ends before the size its header gives.
void WriteCutShortFile(const char* name)
{
    // Only the first 50 bytes of the packed file are written, while its header still describes the
    // full 200 bytes of data.
    const std::vector<std::uint8_t> data(200, 7);
    const std::vector<std::uint8_t> whole = mkdata::MakeQvpr(data);
    ASSERT_TRUE(mkdata::WriteBytes(HostMapPath(name), std::span(whole).first(50)));
}

class StageLoadFailure : public FlowTest, public testing::WithParamInterface<FAILURE_CASE> {};

// Follows one failure all the way out: a report for the log, a line for the player, the message
// for the menus, then the states that lead back to the front end. Each case fails in its own way
// but must leave by the same route.
TEST_P(StageLoadFailure, GoesBackToTheFrontEnd)
{
    const FAILURE_CASE& c = GetParam();
    StartTimeTrial();
    // Stage index 1 asks for NZ\2\NZ2.c3d, which this test does not write.
    if (c.trackMissing)
        gpGame_Data->uRallyStage = 1 << 4;
    gLoadCarsFails = c.carsFail;
    // Static so that the lambda below can use it without a capture, which a plain function pointer
    // could not carry, and so that gpCarStartSet does not point at a dead local after the test.
    static const CAR_START_SET kStarts{};
    ReportCapture report;
    InitStage();
    // The unary plus turns each lambda into a function pointer, so both arms of the choice have
    // the same type. This must follow InitStage, which sets up the stage's state.
    gStageLoaders.pLoadCarStartPositions = c.startPositions ? +[](char*) { gpCarStartSet = &kStarts; }
                                                            : +[](char*) { gpCarStartSet = nullptr; };
    if (c.damage != nullptr)
        c.damage();
    DispInitStage();
    EXPECT_TRUE(report.Has(c.report)) << report.Text();
    EXPECT_TRUE(report.Has(c.line)) << report.Text();
    EXPECT_EQ(std::string(StageNotLoadedMessage()), std::string("THE STAGE COULD NOT BE LOADED^") + c.screen);
    // PM_REMOVE also takes a stray quit message out of the queue, so that one failing case does
    // not upset the next.
    MSG quit{};
    EXPECT_FALSE(PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the program goes on";
    EXPECT_FALSE(IsStageDataLoaded());
    EXPECT_EQ(RaceState(), GAME_STATE_LEAVE);
    // The state does not advance by itself: it stays at leave until DispLeaveGame has run, and
    // only then does the next call hand over to the front end.
    EXPECT_EQ(LeaveGameState(), GAME_STATE_LEAVE) << "the game leaves once the stage's display is reset";
    DispLeaveGame();
    EXPECT_EQ(LeaveGameState(), GAME_STATE_BACK_TO_FRONTEND);
    EXPECT_TRUE(gboInFrontend);
}

// Reports are matched up to the opening bracket, so the detail after it is free to vary. In
// NoStartPositions the cars fail as well, yet the missing start positions are the cause the player
// is told. The damaged file cases name the file itself, whichever loader met it.
INSTANTIATE_TEST_SUITE_P(Causes, StageLoadFailure,
                         testing::Values(FAILURE_CASE{"TrackMissing", true, false, true, "Stage track could not be loaded",
                                                      "Game: the stage's track d:\\game\\NZ\\2\\NZ2.c3d (",
                                                      "ITS TRACK NZ2.C3D IS MISSING OR EMPTY"},
                                         FAILURE_CASE{"NoStartPositions", false, true, false, "it has no start positions",
                                                      "Game: the stage's start positions d:\\game\\NZ\\1\\NZ1.csp (",
                                                      "ITS START POSITIONS NZ1.CSP ARE MISSING"},
                                         FAILURE_CASE{"CarsFail", false, true, true, "cars could not be loaded",
                                                      "Game: the cars of stage d:\\game\\NZ\\1\\NZ1 could not be loaded",
                                                      "ITS CARS COULD NOT BE LOADED"},
                                         FAILURE_CASE{"DamagedFile", false, false, true,
                                                      "Stage file cannot be read whole: d:\\game\\NZ\\1\\NZ1.anm",
                                                      "Game: the stage's file d:\\game\\NZ\\1\\NZ1.anm (",
                                                      "ITS FILE NZ1.ANM IS DAMAGED",
                                                      [] { gStageLoaders.pLoadAnimationFile = +[](char* path) { RefuseDamagedStageFile(path); }; }},
                                         FAILURE_CASE{"FileCutShort", false, false, true,
                                                      "Stage file cannot be read whole: d:\\game\\NZ\\1\\NZ1.moj",
                                                      "Game: the stage's file d:\\game\\NZ\\1\\NZ1.moj (",
                                                      "ITS FILE NZ1.MOJ IS DAMAGED",
                                                      [] {
                                                          WriteCutShortFile("d:\\game\\NZ\\1\\NZ1.moj");
                                                          // Here the refusal has to come from the file loading
                                                          // itself: the loader merely reads the shortened
                                                          // file, where the DamagedFile case calls
                                                          // RefuseDamagedStageFile directly.
                                                          gStageLoaders.pMovingScenery_Load = +[](char* path) {
                                                              QvMallocLoadFile(path, QV_PATH_FULL);
                                                          };
                                                      }},
                                         FAILURE_CASE{"DamagedCar", false, false, true,
                                                      "Stage file cannot be read whole: d:\\game\\objects\\cars\\kestra.c3d",
                                                      "Game: the stage's file d:\\game\\objects\\cars\\kestra.c3d (",
                                                      "ITS FILE KESTRA.C3D IS DAMAGED",
                                                      [] {
                                                          // The cars' loader is the one that meets the damage,
                                                          // but the player must see the file's name and not
                                                          // the general words of the CarsFail case.
                                                          gStageLoaders.pLoadCars = +[](int) {
                                                              RefuseDamagedStageFile("d:\\game\\objects\\cars\\kestra.c3d");
                                                              return 1;
                                                          };
                                                      }}),
                         [](const testing::TestParamInfo<FAILURE_CASE>& info) { return info.param.name; });

// A stage named on the command line that could not be loaded is not tried again: the next stage
// the menus start is their own.
TEST_F(FlowTest, ACommandLineStageThatFailedIsNotTriedAgain)
{
    ParseCommandLine("d:\\mine\\gone.c3d");
    StartTimeTrial();
    {
        ReportCapture report;
        InitStage();
        DispInitStage();
        EXPECT_TRUE(report.Has("Game: the stage's track d:\\mine\\gone.c3d (")) << report.Text();
    }
    EXPECT_FALSE(IsStageDataLoaded());
    char folder[kStageFolderSize] = "";
    // A result of 0 shows that the command line stage has been dropped, and the folder comes from
    // the game data again.
    EXPECT_EQ(GetStageFolderName(folder, sizeof folder), 0);
    EXPECT_STREQ(folder, "NZ\\1\\NZ1") << "the chosen stage";
}

TEST(StageExtension, IsWrittenOnlyInsideThePath)
{
    char path[16] = "abc.BFP";
    EXPECT_TRUE(SetStageExtension(path, 3, ".c3d"));
    EXPECT_STREQ(path, "abc.c3d");
    ReportCapture report;
    // At index 4 a four-character ending would reach 8 characters, one more than the path's 7, and
    // -1 lies before its start. Both are refused with one report each, and the path stays as it
    // was.
    EXPECT_FALSE(SetStageExtension(path, 4, ".dat"));
    EXPECT_FALSE(SetStageExtension(path, -1, ".dat"));
    EXPECT_STREQ(path, "abc.c3d");
    EXPECT_EQ(report.Count(), 2);
    // The path is now one character longer than the new result, so the old "n" would remain if the
    // ending were copied without its terminator.
    std::strcpy(path, "abc.catn");
    EXPECT_TRUE(SetStageExtension(path, 3, ".anm"));
    EXPECT_STREQ(path, "abc.anm") << "the extension ends the path whatever a loader left after it";
}

TEST(ViewportRects, SplitTheScreenInHalves)
{
    FillViewportRects(641, 481);
    // The order is whole screen, top, bottom, left, right. Odd sizes round down: 481 / 2 = 240, so
    // the halves cover rows 0 to 479 and the last row belongs to neither; 641 / 2 = 320 leaves out
    // the last column likewise.
    const QV_RECT expected[kViewportRects] = {
        {0, 0, 641, 481}, {0, 0, 641, 240}, {0, 240, 641, 240}, {0, 0, 320, 481}, {320, 0, 320, 481},
    };
    for (int i = 0; i < kViewportRects; ++i) {
        EXPECT_EQ(gaViewportRects[i].x, expected[i].x) << i;
        EXPECT_EQ(gaViewportRects[i].y, expected[i].y) << i;
        EXPECT_EQ(gaViewportRects[i].width, expected[i].width) << i;
        EXPECT_EQ(gaViewportRects[i].height, expected[i].height) << i;
    }
}

// The full bar is a third of the screen's width, rounded down: 640 / 3 gives 213 at step 26, and
// half the steps give 106.
TEST(LoadingBar, ReachesItsFullLengthAtStepTwentySix)
{
    EXPECT_EQ(LoadingBarWidth(640, 26), 213);
    EXPECT_EQ(LoadingBarWidth(640, 13), 106);
    EXPECT_EQ(LoadingBarWidth(320, 26), 106);
    EXPECT_EQ(LoadingBarWidth(800, 0), 0);
}

}  // namespace
