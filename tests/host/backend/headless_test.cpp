/*
 * Checks the headless backend: the parser of its script lines, the script's run against a virtual
 * clock, and the frame it keeps for dumps. Script tests hand over commands stamped with absolute
 * clock times, move the clock by hand or let GetMessage move it, and then look at the message
 * queue, the key state or the dumped file. Due commands are carried out while the queue is being
 * peeked or waited on, so advancing the clock has no visible effect until the next PeekMessage or
 * GetMessage. The frame tests present surfaces and read back the picture as 0xRRGGBB values. Keys,
 * frames and the clock are shared by the whole process, which is why the fixture resets keys and
 * window around its tests.
 */
#include "host/backend/headless.h"

#include "host/backend/backend.h"
#include "host/backend/present.h"

#include "host/win32/keyboard.h"
#include "host/win32/window.h"
#include "host/winmm/timer.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace {

struct LineCase {
    const char* text;
    ScriptLine kind;
    std::int64_t milliseconds;
    ScriptAction action;
    int key;
    const char* file;
};

class ScriptParsing : public testing::TestWithParam<LineCase> {};

TEST_P(ScriptParsing, ReadsOneCommandALine)
{
    const LineCase& c = GetParam();
    // The fields start at values a good line must overwrite: a line such as "2000 dump shot.bmp"
    // has to set the key to 0, so a parser that left it alone would be caught by the -1.
    ScriptCommand command{-1, ScriptAction::Quit, -1, ""};
    ASSERT_EQ(HeadlessParseScriptLine(c.text, &command), c.kind) << c.text;
    // Blank and bad lines end here, so the time, action, key and file in their table rows are
    // fillers that are not compared.
    if (c.kind != ScriptLine::Command)
        return;
    EXPECT_EQ(command.milliseconds, c.milliseconds);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.virtualKey, c.key);
    EXPECT_EQ(command.file, c.file);
}

constexpr auto kCommand = ScriptLine::Command;
constexpr auto kBad = ScriptLine::Bad;
constexpr auto kBlank = ScriptLine::Blank;
constexpr auto kQuit = ScriptAction::Quit;

// The bad rows mark the parser's limits: key codes are decimal and stop below 256, the word after
// the key must be down or up, a missing argument or a surplus word spoils the line, and a time may
// be neither negative nor too big for 64 bits, as the twenty-digit one is. Extra spaces and a
// trailing # comment do no harm.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptParsing,
    testing::Values(LineCase{"500 key 13 down", kCommand, 500, ScriptAction::KeyDown, 13, ""},
                    LineCase{"  520   key 13 up   # release", kCommand, 520, ScriptAction::KeyUp, 13, ""},
                    LineCase{"2000 dump shot.bmp", kCommand, 2000, ScriptAction::Dump, 0, "shot.bmp"},
                    LineCase{"0 quit", kCommand, 0, kQuit, 0, ""},
                    LineCase{"3000 wait joined.flag", kCommand, 3000, ScriptAction::Wait, 0, "joined.flag"},
                    LineCase{"3000 wait", kBad, 0, kQuit, 0, ""},
                    LineCase{"4000 focus out", kCommand, 4000, ScriptAction::FocusOut, 0, ""},
                    LineCase{"4500 focus in", kCommand, 4500, ScriptAction::FocusIn, 0, ""},
                    LineCase{"4500 focus", kBad, 0, kQuit, 0, ""},
                    LineCase{"4500 focus away", kBad, 0, kQuit, 0, ""},
                    LineCase{"# only a comment", kBlank, 0, kQuit, 0, ""},
                    LineCase{"", kBlank, 0, kQuit, 0, ""},
                    LineCase{"-5 quit", kBad, 0, kQuit, 0, ""},
                    LineCase{"10 key 256 down", kBad, 0, kQuit, 0, ""},
                    LineCase{"10 key 0x1B down", kBad, 0, kQuit, 0, ""},
                    LineCase{"10 key 27 pressed", kBad, 0, kQuit, 0, ""},
                    LineCase{"10 key 27", kBad, 0, kQuit, 0, ""},
                    LineCase{"10 dump", kBad, 0, kQuit, 0, ""},
                    LineCase{"10 quit now", kBad, 0, kQuit, 0, ""},
                    LineCase{"10 jump", kBad, 0, kQuit, 0, ""},
                    LineCase{"99999999999999999999 quit", kBad, 0, kQuit, 0, ""}));

// Does nothing with a message, so the tests judge messages by what they take from the queue
// themselves.
LRESULT IgnoreAll(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

class HeadlessScript : public testing::Test {
protected:
    TempHome home;
    HWND window = nullptr;
    void SetUp() override
    {
        // Frames other tests presented without a window of their own are dropped with the
        // backend's window, as at start-up.
        HostBackendCloseWindow();
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = IgnoreAll;
        windowClass.lpszClassName = "Script";
        RegisterClass(&windowClass);
        window = CreateWindowEx(0, "Script", "Script", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(window);
        // The class goes after its window, and has to go at all because the next test's SetUp
        // registers the same name again.
        UnregisterClass("Script", nullptr);
        // The script's keys are the keyboard's, which outlives the window: leave it untouched.
        HostReleaseAllKeys();
        // Reading the key also clears its "pressed since the last call" bit, which would otherwise
        // tell a later test of an Escape press that was not its own.
        GetAsyncKeyState(VK_ESCAPE);
    }
};

TEST_F(HeadlessScript, CommandsRunWhenTheVirtualClockReachesThem)
{
    // The clock runs on from test to test, so script times are offsets from its present value.
    DWORD start = timeGetTime();
    // The release is listed before the press on purpose: commands run by their times, not in the
    // order given.
    HeadlessSetScript({{start + 20, ScriptAction::KeyUp, VK_ESCAPE, ""},
                       {start + 10, ScriptAction::KeyDown, VK_ESCAPE, ""},
                       {start + 30, ScriptAction::Quit, 0, ""}});
    MSG message;
    EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
    HostAdvanceVirtualClock(10);
    // Taking the press off the queue leaves it empty, so the GetMessage below has to wait for the
    // command at start + 20.
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    EXPECT_EQ(message.wParam, WPARAM{VK_ESCAPE});
    EXPECT_TRUE(HostIsKeyDown(VK_ESCAPE));
    EXPECT_EQ(GetMessage(&message, nullptr, 0, 0), TRUE) << "waiting moves the clock on to the key's release";
    EXPECT_EQ(message.message, WM_KEYUP);
    EXPECT_EQ(timeGetTime(), start + 20);
    EXPECT_FALSE(HostIsKeyDown(VK_ESCAPE));
    // The quit command makes GetMessage return FALSE, again after moving the clock, this time from
    // start + 20 to start + 30.
    EXPECT_EQ(GetMessage(&message, nullptr, 0, 0), FALSE);
    EXPECT_EQ(timeGetTime(), start + 30);
}

TEST_F(HeadlessScript, DumpWritesTheFramePresentedLast)
{
    std::string path = (std::filesystem::temp_directory_path() / "qv_headless_dump.bmp").string();
    std::remove(path.c_str());
    DWORD start = timeGetTime();
    // The first dump is due at once, before there is a frame, and the second comes after one has
    // been kept. Both use one path, so the missing file after the first shows that a failed dump
    // creates nothing.
    HeadlessSetScript({{start, ScriptAction::Dump, 0, path}, {start + 5, ScriptAction::Dump, 0, path}});
    testing::internal::CaptureStderr();
    MSG message;
    PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no frame has been presented yet"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));

    const std::uint16_t pixels[4 * 3] = {0xF800};
    HostFrame frame;
    // The pitch is in bytes: 4 pixels of 2 bytes make 8.
    ASSERT_TRUE(HostConvertFrame(pixels, 8, 4, 3, 16, nullptr, &frame));
    HeadlessKeepFrame(std::move(frame));
    EXPECT_EQ(HeadlessLastFrame().width, 4);
    // Full red in 5 bits, 31, widens to a full 0xFF rather than 0xF8.
    EXPECT_EQ(HeadlessLastFrame().pixels[0], 0xFF0000u);
    HostAdvanceVirtualClock(5);
    PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
    // A BMP has 14 + 40 bytes of headers; a row of 4 pixels at 3 bytes is 12, already a multiple
    // of four and so unpadded. Three rows give 90 bytes in all.
    EXPECT_EQ(std::filesystem::file_size(path), 54u + 3 * 12);
    std::remove(path.c_str());
}

// The last frame is the game's surface as it stood when presented, though its picture is made
// only when asked for: the game draws on into the surface, and may change its palette, at once.
TEST(HeadlessFrames, TheLastFrameIsTheSurfaceAsPresented)
{
    std::array<PALETTEENTRY, 256> palette{};
    palette[1] = {0x12, 0x34, 0x56, 0};
    palette[2] = {0xFF, 0x00, 0x80, 0};
    BYTE pixels[] = {1, 2, 9, 2, 1, 9};  // two rows of 2 with a pitch of 3
    // The 9s are padding between rows. Their palette entry is black, so a reader that ignored the
    // pitch would show a black pixel.
    HostPresentFrame(pixels, 3, 2, 2, 8, palette.data());
    pixels[0] = 2;
    palette[1] = {};
    EXPECT_EQ(HeadlessLastFrame().pixels, (std::vector<std::uint32_t>{0x123456, 0xFF0080, 0xFF0080, 0x123456}));

    // A kept frame replaces the last frame but not the game's own picture, which is still the one
    // 2 pixels wide.
    HostFrame movie{1, 1, {0x00FF00}};
    HeadlessKeepFrame(std::move(movie));
    EXPECT_EQ(HeadlessLastFrame().pixels, (std::vector<std::uint32_t>{0x00FF00}));
    EXPECT_EQ(HostGameFramePicture().width, 2);

    const std::uint16_t wide[3] = {0xF800, 0x07E0, 0x001F};
    HostPresentFrame(wide, 6, 3, 1, 16, nullptr);
    // Presenting null pixels leaves the earlier surface in place.
    HostPresentFrame(nullptr, 6, 3, 1, 16, nullptr);
    EXPECT_EQ(HeadlessLastFrame().pixels, (std::vector<std::uint32_t>{0xFF0000, 0x00FF00, 0x0000FF}));

    // The game's frame and the backend's kept frame are separate stores, so both are emptied
    // before the checks.
    HostForgetGameFrame();
    HeadlessCloseWindow();
    EXPECT_EQ(HeadlessLastFrame().width, 0);
    EXPECT_TRUE(HostGameFramePicture().pixels.empty());
}

// A wait holds the later commands until its file appears; they then run as long after that as
// they were written after the wait.
TEST_F(HeadlessScript, AWaitHoldsTheLaterCommandsUntilItsFileAppears)
{
    const std::string flag = (std::filesystem::temp_directory_path() / "qv_headless_wait.flag").string();
    std::remove(flag.c_str());
    const DWORD start = timeGetTime();
    // The key is written 20 ms after the wait, and that gap is what counts once the file exists.
    HeadlessSetScript({{start + 10, ScriptAction::Wait, 0, flag}, {start + 30, ScriptAction::KeyDown, VK_ESCAPE, ""}});
    MSG message;
    // This passes the times of both commands, so the file alone can be what holds the key back.
    HostAdvanceVirtualClock(100);
    EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_FALSE(HostIsKeyDown(VK_ESCAPE)) << "held by the wait";
    std::FILE* file = std::fopen(flag.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // This peek notices the file and ends the wait; the 20 ms run from here. The key is therefore
    // not yet due after 10 more, but is after 30.
    PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
    const DWORD appeared = timeGetTime();
    HostAdvanceVirtualClock(10);
    EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
    HostAdvanceVirtualClock(20);
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    EXPECT_GE(timeGetTime(), appeared + 20);
    std::remove(flag.c_str());
}

}  // namespace
