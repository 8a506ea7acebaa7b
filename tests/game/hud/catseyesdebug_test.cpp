// The track markers' developer read-outs: the per-tick progress line under the debug switch, where
// the display draws it, and the frame-rate table's log writer.
#include "game/hud/catseyesdebug.h"

#include "../flow/stagefixture.h"

#include "engine/sys/debug.h"
#include "engine/sys/display_fixture.h"
#include "engine/sys/timer.h"
#include "game/flow/gmhndlr.h"
#include "game/hud/catseyes.h"
#include "game/hud/osd.h"
#include "mkdata/stage.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One unit in 16.16 fixed point: positions and directions are whole multiples of it, so 15 * kOne
// is fifteen units.
constexpr std::int32_t kOne = 65536;

// Places the markers along z ten units apart, starting at 0 and all pointing up the axis, so a
// car's z alone settles its progress. With 17 markers the last stands at 160.
std::vector<CATS_EYE> Straight(int count)
{
    std::vector<CATS_EYE> markers(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        markers[static_cast<std::size_t>(i)].nZ = i * 10 * kOne;
        markers[static_cast<std::size_t>(i)].nDirZ = kOne;
    }
    return markers;
}

struct Line {
    std::string text;
    bool lapped;
};

// Starts the flag at true, so a false in the result can only have been written by
// CatsEyeDebugLine. The buffer is not initialised either: the call has to terminate it even for a
// player that has no line.
Line LineOf(int player)
{
    char text[kCatsEyeDebugLineSize];
    bool lapped = true;
    CatsEyeDebugLine(player, text, sizeof text, &lapped);
    return {text, lapped};
}

// The marker code is switched by a toggle, so the present state is compared first and asking for
// the state it already has changes nothing.
void SwitchDebug(bool on)
{
    if ((gboCatsEyeDebug != FALSE) != on)
        ToggleCatsEyeDebug();
}

class DebugLines : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        SwitchDebug(false);
        char stage[] = "d:\\game\\AU\\1\\au1";
        Osd_SetTrackName(stage);
        Write("st0.cat", mkdata::MakeCatsEyeFile(Straight(17)));
        // Stays in scope to the end of SetUp, so it covers both the load and the player reset.
        ReportCapture noTargetFiles;
        LoadCatsEyes(Path());
        CatsEyes_ResetPlayers();
    }
    void TearDown() override
    {
        // The switch is a global that outlives the fixture; left on, it would carry over into the
        // next test.
        SwitchDebug(false);
        StageFixture::TearDown();
    }

    // Each call is one tick of progress: it sets the position outright and advances the car's
    // marker once.
    static void DriveTo(int car, std::int32_t z)
    {
        gaCarDynamics[car].vPosition = {0, 0, z};
        CatsEyes_Advance(car);
    }
};

TEST_F(DebugLines, TheSwitchStartsOffAndTheMarkerCodeWritesNothingUntilItIsToggled)
{
    DriveTo(0, 15 * kOne);
    DriveTo(1, kOne);
    // Taken as it stands, whatever it holds: the check below is that toggling leaves the line
    // alone, not that it is empty.
    const Line before = LineOf(0);
    ToggleCatsEyeDebug();
    EXPECT_EQ(gboCatsEyeDebug, TRUE);
    EXPECT_EQ(LineOf(0).text, before.text) << "toggling writes no line by itself";
    DriveTo(0, 25 * kOne);
    DriveTo(1, kOne);
    EXPECT_EQ(LineOf(0).text, "0 AU1 2/17");
    EXPECT_FALSE(LineOf(0).lapped);
    EXPECT_EQ(LineOf(1).text, "1 AU1 1/17");
    ToggleCatsEyeDebug();
    // The car moves on past the marker at 30, yet the line keeps the count written while the
    // switch was on.
    DriveTo(0, 35 * kOne);
    EXPECT_EQ(LineOf(0).text, "0 AU1 2/17") << "with the switch off again the line stays as it was";
}

TEST_F(DebugLines, LappedStagesWriteTheShortLineThatIsDrawnAtTheTop)
{
    SwitchDebug(true);
    // Set by hand because DriveTo runs the advance for stages without laps.
    gaCarDynamics[0].vPosition = {0, 0, 5 * kOne};
    CatsEyes_AdvanceLapped(0);
    const Line line = LineOf(0);
    EXPECT_EQ(line.text, "AU1 1/17");
    EXPECT_TRUE(line.lapped);
    EXPECT_EQ(LineOf(7).text, "") << "only players 0 and 1 have a line";
}

// Where DrawCatsEyeDebugText puts each line on a 640x480 back surface.
class DebugTextPlace : public DisplayTest {
protected:
    void TearDown() override
    {
        SwitchDebug(false);
        DisplayTest::TearDown();
    }

    // The rows that hold ink, after clearing the back surface and drawing the line.
    std::vector<int> InkedRows(int line)
    {
        // The zeroed structure makes the fill colour 0, which is the value the scan below takes as
        // no ink. DirectDraw needs dwSize filled in, and the null rectangles make the fill cover
        // the whole surface.
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        EXPECT_EQ(d2d->BackSurface.lpSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
        DrawCatsEyeDebugText(line);
        std::vector<int> rows;
        // Only the top left 200 by 160 pixels are searched, enough for the lowest expected band,
        // rows 110 to 121.
        const auto pixels = Pixels(&d2d->BackSurface, 0, 0, 200, 160);
        for (int y = 0; y < 160; ++y) {
            if (std::any_of(pixels[y].begin(), pixels[y].end(), [](DWORD p) { return p != 0; }))
                rows.push_back(y);
        }
        return rows;
    }
};

TEST_F(DebugTextPlace, EachPlayersLineHasItsRowAndALappedLineTheTop)
{
    Open(16);
    // The name and the marker count are set directly instead of by loading a stage. The count is
    // global too and goes back to 0 at the end.
    std::snprintf(gszOsdTrackName, sizeof gszOsdTrackName, "AU1");
    gnNumCatsEyes = 17;
    SwitchDebug(true);
    {
        QvNoInterruptScope tick;
        CatsEyeDebug_FormatLine(0);
        CatsEyeDebug_FormatLine(1);
    }
    struct Case {
        int line;
        bool lapped;
        int top;
    };
    // The order matters: the lapped case rewrites player 0's line, so the plain one has to be
    // drawn before it.
    for (const Case& c : {Case{0, false, 100}, Case{1, false, 110}, Case{0, true, 30}}) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << (c.lapped ? " lapped" : ""));
        if (c.lapped) {
            QvNoInterruptScope tick;
            CatsEyeDebug_FormatLappedLine(c.line);
        }
        const std::vector<int> rows = InkedRows(c.line);
        // Stops the test here when nothing was drawn, since front and back are undefined on an
        // empty vector.
        ASSERT_FALSE(rows.empty());
        EXPECT_GE(rows.front(), c.top);
        EXPECT_LT(rows.back(), c.top + 12) << "the debug font is 12 rows high";
    }
    SwitchDebug(false);
    EXPECT_TRUE(InkedRows(0).empty()) << "nothing is drawn while the switch is off";
    gnNumCatsEyes = 0;
}

class FpsInfo : public testing::Test {
protected:
    void SetUp() override
    {
        // Set before the log is opened, and removed in TearDown because the environment outlives
        // the test.
        setenv("QV_LOG", "1", 1);
        QvOpenLog("c:\\error.txt");
    }
    void TearDown() override
    {
        QvCloseLog();
        unsetenv("QV_LOG");
        gnNumCatsEyes = 0;
        std::fill(std::begin(ganCatsEyeFps), std::end(ganCatsEyeFps), 0);
    }

    // Closes the log before reading, so that everything written has reached the file. TearDown
    // then closes it a second time.
    std::string Log()
    {
        QvCloseLog();
        return m_home.Read("c/error.txt");
    }

    TempHome m_home;
};

TEST_F(FpsInfo, TheWriterLogsTheAverageOfEachTenMarkersOfTheStage)
{
    gnNumCatsEyes = 23;
    // The first ten entries are 20 to 29, sum 245, and their average 24.5 is logged as 24. The
    // last group is 31, 32 and 34, sum 97 over three markers, logged as 32. Entries from 23 up
    // hold 60, so a group running past the stage's markers would come out higher.
    for (int i = 0; i < kCatsEyeFpsEntries; ++i)
        ganCatsEyeFps[i] = i < 10 ? 20 + i : 60;
    ganCatsEyeFps[20] = 31;
    ganCatsEyeFps[21] = 32;
    ganCatsEyeFps[22] = 34;
    LogCatsEyeFpsInfo();
    const std::string log = Log();
    const std::string expected = "FPS INFO\r\n"
                                 "========\r\n"
                                 "Average FPS for cats eyes [0 to 9] is 24\r\n"
                                 "Average FPS for cats eyes [10 to 19] is 60\r\n"
                                 "Average FPS for cats eyes [20 to 22] is 32\r\n";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    EXPECT_EQ(log.find("[23 to"), std::string::npos) << "markers the stage lacks are not averaged";
}

}  // namespace
