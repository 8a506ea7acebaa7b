#include "engine/sys/debug.h"

#include "engine/sys/display_fixture.h"
#include "support/report_capture.h"
#include "host/d3d/d3derror.h"
#include "host/ddraw/dderror.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(Debug, FormatStringUsesOneBufferPerThread)
{
    char* first = QvFormatString("%d-%s", 42, "x");
    EXPECT_STREQ(first, "42-x");
    // The second call writes over the first text, so a result has to be used or copied before the
    // thread formats again.
    char* second = QvFormatString("%08X", 0xBEEFu);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(second, "0000BEEF");
}

TEST(Debug, ReportReachesDebuggerOutputWithAndWithoutMessage)
{
    ReportCapture reports;
    EXPECT_EQ(QvTryBoolFailed("disc missing", 12, "Lowlevel/Pc/qv_file"), 0);
    EXPECT_EQ(QvTryBoolFailed(nullptr, 13, "Lowlevel/Pc/qv_file"), 0);
    EXPECT_TRUE(reports.Has("ASSERT() failed!\nLine 12, in Lowlevel/Pc/qv_file\nTRYBOOL failed on line 12, in file Lowlevel/Pc/qv_file\n\ndisc missing\n"));
    // A null message leaves its place empty; the frame around it stays the same.
    EXPECT_TRUE(reports.Has("ASSERT() failed!\nLine 13, in Lowlevel/Pc/qv_file\nTRYBOOL failed on line 13, in file Lowlevel/Pc/qv_file\n\n\nClick ABORT"));
}

TEST(ResultTexts, PublishedValues)
{
    // In the values that start with 0x8876 the low 16 bits are the plain code: 0x01C2 is 450,
    // 0x021C is 540, 0x02BC is 700 and 0x02FB is 763. The two that start with 0x8007 and 0x8000
    // are the general COM results for a bad argument and an unspecified failure.
    EXPECT_EQ(DDERR_SURFACELOST, static_cast<HRESULT>(0x887601C2u));
    EXPECT_EQ(DDERR_WASSTILLDRAWING, static_cast<HRESULT>(0x8876021Cu));
    EXPECT_EQ(DDERR_GENERIC, static_cast<HRESULT>(0x80004005u));
    EXPECT_EQ(DDERR_INVALIDPARAMS, static_cast<HRESULT>(0x80070057u));
    EXPECT_EQ(D3DERR_BADMAJORVERSION, static_cast<HRESULT>(0x887602BCu));
    EXPECT_EQ(D3DERR_SCENE_END_FAILED, static_cast<HRESULT>(0x887602FBu));
}

struct TextCase {
    HRESULT result;
    const char* text;
};

TEST(ResultTexts, Direct3D)
{
    // A DirectDraw code gets the fallback text here even though it is built the same way as the
    // Direct3D ones. Code 705 lies between the known 700 and 763 but has no text either, so a
    // range check would not do.
    const TextCase kCases[] = {
        {D3D_OK, "No error."},
        {D3DERR_EXECUTE_LOCK_FAILED, "Execute Lock failed."},
        {D3DERR_TEXTURE_GETSURF_FAILED, "Texture Get Surface Failed."},
        {D3DERR_MATRIX_CREATE_FAILED, "Matrix Create Failed."},
        {D3DERR_SETVIEWPORTDATA_FAILED, "Set ViewPort Data Failed."},
        {D3DERR_SCENE_END_FAILED, "Scene End Failed."},
        {DDERR_SURFACELOST, "Unrecognized Direct 3D error value."},
        {MAKE_DDHRESULT(705), "Unrecognized Direct 3D error value."},
        {-1, "Unrecognized Direct 3D error value."},
    };
    for (const TextCase& c : kCases)
        EXPECT_STREQ(QvD3DErrorText(c.result), c.text) << std::hex << c.result;
}

TEST(ResultTexts, DirectDraw)
{
    // The two out-of-memory codes are different values that share one text. The value 1 is not a
    // failure code, but it is not DD_OK either, so it gets the fallback.
    const TextCase kCases[] = {
        {DD_OK, "No error."},
        {DDERR_NO3D, "There is no 3D present."},
        {DDERR_SURFACELOST, "Access to this surface is being refused because the surface memory is gone. The DirectDrawSurface object representing this surface should have Restore called on it."},
        {DDERR_GENERIC, "Generic failure."},
        {DDERR_UNSUPPORTED, "Action not supported."},
        {DDERR_INVALIDPARAMS, "One or more of the parameters passed to the function are incorrect."},
        {DDERR_OUTOFMEMORY, "DirectDraw does not have enough memory to perform the operation."},
        {DDERR_OUTOFVIDEOMEMORY, "DirectDraw does not have enough memory to perform the operation."},
        {D3DERR_SCENE_END_FAILED, "Unrecognized Direct Draw error value."},
        {1, "Unrecognized Direct Draw error value."},
    };
    for (const TextCase& c : kCases)
        EXPECT_STREQ(QvDDErrorText(c.result), c.text) << std::hex << c.result;
}

TEST(ResultTexts, ReportFramesCarryTheResultText)
{
    ReportCapture reports;
    EXPECT_EQ(QvTryDDFailed(DDERR_UNSUPPORTED, 7, "Lowlevel/Pc/Qv_surf"), 0);
    EXPECT_EQ(QvTryD3DFailed(12345, 8, "Lowlevel/Pc/qv_d3d"), 0);
    // The texts are compared to the letter: the DirectDraw frame has a space after "process," and
    // the Direct3D frame has none.
    EXPECT_TRUE(reports.Has("TRYDD failed on line 7, in file Lowlevel/Pc/Qv_surf\n\nDirectDraw error : Action not supported.\n\nClick ABORT to terminate this process, any other button to continue program execution\n"));
    EXPECT_TRUE(reports.Has("TRYD3D failed on line 8, in file Lowlevel/Pc/qv_d3d\n\nDirect3D error : Unrecognized Direct 3D error value.\n\nClick ABORT to terminate this process,any other button to continue program execution\n"));
}

// A scratch home with its log, and the developer's log switch as each test wants it.
class LogFile : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "qvlogXXXXXX";
        // mkdtemp writes the chosen name over the X characters, so it needs a writable array that
        // ends in a zero, not the string's own constant text.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        mHome = name.data();
        setenv("QV_HOME", mHome.c_str(), 1);
        mkdir((mHome + "/c").c_str(), 0755);
        mPath = mHome + "/c/error.txt";
    }
    void TearDown() override
    {
        // The log is closed before its folder is removed, and both variables are unset so that
        // they do not reach later tests.
        QvCloseLog();
        unsetenv("QV_LOG");
        unsetenv("QV_HOME");
        std::string command = "rm -rf '" + mHome + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    // Sets or clears the switch before QvOpenLog runs. Opening again starts the log empty, which
    // the trace test relies on.
    void Open(bool developerSwitch)
    {
        if (developerSwitch)
            setenv("QV_LOG", "1", 1);
        else
            unsetenv("QV_LOG");
        ASSERT_EQ(QvOpenLog("c:\\error.txt"), 1);
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string Contents() { return Read(mPath); }
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        std::string all = Contents();
        // Only text that ends in \r\n counts as a line, so an unfinished tail is dropped, and a
        // bare \n stays inside its line.
        for (std::size_t at = 0, end; (end = all.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(all.substr(at, end - at));
        return lines;
    }

    std::string mHome;
    std::string mPath;
};

TEST_F(LogFile, StaysEmptyWhileSwitchedOffButReportsStillReachTheDebugger)
{
    Open(false);
    ReportCapture reports;
    // With the switch off the call still returns 1, although nothing is written; 0 is what it
    // returns once the log is closed.
    EXPECT_EQ(QvLog("nothing"), 1);
    QvTryBoolFailed("still seen", 3, "x");
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(Contents(), "");
}

TEST_F(LogFile, DeveloperSwitchWritesLinesAndTheReportBlock)
{
    Open(true);
    // With the developer's switch on, this call does not stop the lines that follow from being
    // written.
    QvDisableLog();
    EXPECT_EQ(QvLog("LOWLEVEL DEBUG INFORMATION"), 1);
    {
        ReportCapture reports;
        QvTryBoolFailed("disc missing", 12, "Lowlevel/Pc/qv_file");
    }
    std::string bang(48, '!');
    // The frame's own lines end in \r\n, but the newlines inside the report's text are written as
    // they are, as a bare \n.
    EXPECT_EQ(Contents(), "LOWLEVEL DEBUG INFORMATION\r\n\r\n" + bang + "\r\nASSERT() failed!\r\nLine 12, in Lowlevel/Pc/qv_file\r\n"
                          "TRYBOOL failed on line 12, in file Lowlevel/Pc/qv_file\n\ndisc missing\n\n\nClick ABORT to terminate this process,any other button to continue program execution\r\n" +
                              bang + "\r\n\r\n");
    QvCloseLog();
    EXPECT_EQ(QvLog("after closing"), 0);
}

TEST_F(LogFile, AppendedBlocksFollowEachOtherFromTheStart)
{
    Open(false);
    // An empty or null block is refused with 0. The others are written even with the switch off,
    // and with no line ends added, so "abc" and "de" join up as "abcde".
    EXPECT_EQ(QvLogAppendBlock("abc", 0), 0);
    EXPECT_EQ(QvLogAppendBlock(nullptr, 3), 0);
    EXPECT_EQ(QvLogAppendBlock("abc", 3), 1);
    EXPECT_EQ(QvLogAppendBlock("de", 2), 1);
    EXPECT_EQ(Contents(), "abcde");
}

TEST_F(LogFile, TraceDumpsEveryEventButTheFirstAndDropsTheOverflow)
{
    Open(true);
    QvDumpTrace();
    EXPECT_EQ(Contents(), "");

    QvTraceEvent("Frame", "start");
    QvTraceEvent("Load", "stage");
    QvTraceEvent("Frame", "again");
    QvTraceEvent("Frame", "and again");
    QvDumpTrace();
    std::vector<std::string> lines = Lines();
    // Four events give three lines, because the first one is not listed.
    ASSERT_EQ(lines.size(), 3u);
    // The groups are the ID, the text, the time, the time since the event before and the time
    // since the last event with the same ID.
    std::regex shape(R"(^ +(\w+): +([\w ]+) at +(\d+) \( *(-?\d+) from last\)\*\( *(-?\d+) from last ID\)$)");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(lines[0], parts, shape)) << lines[0];
    EXPECT_EQ(parts[1], "Load");
    // The ID is padded on the left so that its colon falls in column 15, counted from 0.
    EXPECT_EQ(lines[0].find(':'), 15u);
    // "Load" has not occurred before, so there is no earlier time to subtract and the difference
    // is 0.
    EXPECT_EQ(parts[5], "0");
    ASSERT_TRUE(std::regex_match(lines[2], parts, shape)) << lines[2];
    EXPECT_EQ(parts[2], "and again");
    // The event before this one is also a "Frame", so both differences are measured from the same
    // moment.
    EXPECT_EQ(parts[4], parts[5]);

    for (int i = 0; i < MAX_TRACE_EVENTS; ++i)
        QvTraceEvent("Frame", "tick");
    // Empties the log, so the three lines of the first dump are not counted with the new ones.
    Open(true);
    QvDumpTrace();
    EXPECT_EQ(Lines().size(), static_cast<std::size_t>(MAX_TRACE_EVENTS - 1));
}

TEST_F(LogFile, FreeDiskSpaceOfTheMappedDrive)
{
    Open(true);
    QvLogFreeDiskSpace("c");
    ReportCapture reports;
    // The scratch home has no folder for q, so its space cannot be read. The first call, with a
    // bare "c", shows that the colon and backslash are added where they are not given.
    QvLogFreeDiskSpace("q:\\");
    ASSERT_FALSE(Lines().empty());
    EXPECT_TRUE(std::regex_match(Lines()[0], std::regex(R"(=== Free space on c:\\ drive at \d+:\d+:\d+ : \d+ bytes ===)")))
        << Lines()[0];
    EXPECT_TRUE(reports.Has("=== Error! Cannot determine available space on q:\\ drive ==="));
}

TEST_F(LogFile, CopiesTheLogToTheFirstFreeNumber)
{
    // With error01.txt already there, 2 is the first free number; once the copy has taken it, 3 is
    // next.
    ASSERT_EQ(std::system(("mkdir -p '" + mHome + "/n/rally/logs' && touch '" + mHome + "/n/rally/logs/error01.txt'").c_str()), 0);
    std::ofstream(mHome + "/c/setuplog.txt") << "Version=1.00\nName=Ada Lovelace\n";
    Open(true);
    QvLog("before the copy");
    EXPECT_EQ(QvFindFreeLogCopyNumber(), 2);
    EXPECT_STREQ(QvGetUserName(), "Ada Lovelace");
    QvCopyLogFile();
    std::string copy = Read(mHome + "/n/rally/logs/error02.txt");
    EXPECT_NE(copy.find("before the copy\r\n"), std::string::npos);
    // The user and the target path stand in the copy itself, so they have to be logged before the
    // file is copied.
    EXPECT_NE(copy.find("User: Ada Lovelace\r\n"), std::string::npos);
    EXPECT_NE(copy.find("This file is copied in n:\\rally\\logs\\error02.txt\r\n"), std::string::npos);
    EXPECT_EQ(QvFindFreeLogCopyNumber(), 3);
}

TEST_F(LogFile, ACopyThatCannotBeMadeIsLogged)
{
    Open(true);
    // There is no folder for drive n, so the copy fails with number 1 still free, and without
    // setuplog.txt the user is given as unknown.
    QvCopyLogFile();
    std::string log = Contents();
    EXPECT_NE(log.find("User: unknown\r\n"), std::string::npos);
    EXPECT_NE(log.find("******** Error - could not copy this file!\r\n(c:\\error.txt -> n:\\rally\\logs\\error01.txt)\r\n"),
              std::string::npos)
        << log;
}

TEST_F(LogFile, TheCopyQuestionAnsweredWithItsDefaultNoCopiesNothing)
{
    // The target folder exists, so a missing error01.txt can only come from the answer No and not
    // from a failed copy.
    ASSERT_EQ(std::system(("mkdir -p '" + mHome + "/n/rally/logs'").c_str()), 0);
    Open(true);
    ReportCapture output;
    QvAskCopyLogFile();
    EXPECT_TRUE(output.Has("[Copy c:\\error.txt?]")) << output.Text();
    struct stat info;
    EXPECT_NE(stat((mHome + "/n/rally/logs/error01.txt").c_str(), &info), 0);
    EXPECT_EQ(Contents(), "");
}

TEST(LogCopy, PathsAreNumberedOneToNinetyNine)
{
    struct Case {
        int number;
        const char* path;
    };
    // Numbers below 10 are padded to two digits, so 7 gives error07.txt. Outside 1 to 99 the path
    // is null and the number is reported.
    constexpr Case kCases[] = {
        {7, "n:\\rally\\logs\\error07.txt"},
        {1, "n:\\rally\\logs\\error01.txt"},
        {99, "n:\\rally\\logs\\error99.txt"},
        {0, nullptr},
        {100, nullptr},
        {-3, nullptr},
    };
    for (const Case& c : kCases) {
        ReportCapture reports;
        const char* path = GetMessageFileCopyPath(c.number);
        if (c.path) {
            EXPECT_STREQ(path, c.path);
        } else {
            EXPECT_EQ(path, nullptr) << c.number;
            EXPECT_TRUE(reports.Has("GetMessageFileCopyPath got a bad number")) << c.number;
        }
    }
}

TEST(Stopwatch, ShowsSecondsAndSixDigitsOfMicroseconds)
{
    QvStartStopwatch();
    char text[32];
    QvStopwatchText(text);
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(0\.\d{6}s)"))) << text;
}

// Debug text on the display's back surface. The letter I of the built-in alphabet has its stem
// in the middle of five columns, and the debug font's 12 rows draw it one pixel a dot two rows
// down; the large font on a 640-pixel display is 24 rows, three bold pixels a dot.
class DebugText : public DisplayTest {
protected:
    // Differs from every ink value the tests expect, so a drawn pixel cannot pass for background.
    static constexpr DWORD kBackground = 0x21;

    void Clear()
    {
        DDBLTFX fx{};
        // DirectDraw checks the size field, so it must be set before the call. The fill value goes
        // to the surface as a raw pixel, which lets InkedColumns compare against it directly.
        fx.dwSize = sizeof(fx);
        fx.dwFillColor = kBackground;
        ASSERT_EQ(d2d->BackSurface.lpSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    }

    // The results are columns of the surface, not offsets from the start of the range that is
    // read.
    std::vector<int> InkedColumns(int y, int from, int width)
    {
        std::vector<int> columns;
        const std::vector<DWORD> row = Pixels(&d2d->BackSurface, from, y, width, 1)[0];
        for (int x = 0; x < width; ++x) {
            if (row[x] != kBackground)
                columns.push_back(from + x);
        }
        return columns;
    }
};

TEST_F(DebugText, DrawsTheColourWordWhereAskedInBothDepths)
{
    struct Case {
        DWORD depth;
        DWORD colour;
        DWORD expected;
    };
    // Red in the lowest byte, blue in the next, green in the third.
    constexpr Case kCases[] = {
        {16, 0xFFFFFF, 0xFFFF}, {16, 0x0000FF, 0xF800}, {16, 0x00FF00, 0x001F},
        {16, 0xFF0000, 0x07E0}, {8, 0xFFFFFF, 0xFF},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.depth << " bits, colour " << std::hex << c.colour);
        Open(c.depth);
        Clear();
        ReportCapture reports;
        QvDebugText("I", 10, 20, c.colour);
        EXPECT_EQ(reports.Count(), 0);
        // The stem is in the third of five columns, so it falls at 10 + 2 = 12. The letter starts
        // at row 20 + 2 = 22 and is 7 rows high, which puts row 25 inside it and row 21 just
        // above.
        EXPECT_EQ(InkedColumns(25, 0, 40), std::vector<int>{12});
        EXPECT_EQ(Pixels(&d2d->BackSurface, 12, 22, 1, 7), std::vector<std::vector<DWORD>>(7, {c.expected}));
        EXPECT_EQ(InkedColumns(21, 0, 40), std::vector<int>{});
        // Ends this depth's display so that the next pass can open another; the test framework
        // calls TearDown once more at the end.
        TearDown();
        device_.reset();
    }
}

TEST_F(DebugText, TheLargeFontIsBoldAndSizedByTheDisplay)
{
    Open(16);
    Clear();
    QvDebugTextLarge("I", 10, 5, 0xFFFFFF);
    // The third dot column starts at 10 + 2 x 3 = 16 and is three pixels wide, and bold adds one
    // more, which gives 16 to 19. Seven dot rows of three pixels end at row 25, so row 26 is
    // blank.
    EXPECT_EQ(InkedColumns(5 + 3 * 3, 0, 40), (std::vector<int>{16, 17, 18, 19}));
    EXPECT_EQ(InkedColumns(5 + 3 * 7, 0, 40), std::vector<int>{});
}

TEST_F(DebugText, NothingIsDrawnWhileTheBackSurfaceIsBusyOrMissing)
{
    // No display is open yet, so this call has no back surface to draw on and must simply return.
    QvDebugText("I", 0, 0, 0xFFFFFF);
    Open(16);
    Clear();
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    // Holding the lock makes the surface busy for the two calls below. It is released before the
    // last call, so there the null text alone is what stops the drawing.
    ASSERT_EQ(d2d->BackSurface.lpSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    ReportCapture reports;
    QvDebugText("I", 10, 20, 0xFFFFFF);
    QvDebugText(nullptr, 10, 20, 0xFFFFFF);
    ASSERT_EQ(d2d->BackSurface.lpSurface->Unlock(nullptr), DD_OK);
    QvDebugText(nullptr, 10, 20, 0xFFFFFF);
    EXPECT_EQ(reports.Count(), 0);
    EXPECT_EQ(InkedColumns(25, 0, 40), std::vector<int>{});
}

}  // namespace
