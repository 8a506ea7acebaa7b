/*
 * Plays a small generated movie through the decoder, the MCI device, the blocking player and the
 * filter graph player, and checks how long each takes and what it shows. The fixture writes the
 * files under the temporary home's c folder, which the players open as drive c:, and creates the
 * main window they rely on. Durations come from the host clock, pictures from the last frame of
 * the headless screen or from the hosts' counters. Window, key state and message queue are shared
 * by the whole process, so each test has to hand them back clean.
 */
#include "engine/sys/video.h"

#include "engine/sys/main.h"
#include "host/backend/headless.h"
#include "host/backend/present.h"
#include "host/com/dshow.h"
#include "host/win32/clock.h"
#include "host/win32/keyboard.h"
#include "host/win32/window.h"
#include "host/winmm/avimovie.h"
#include "host/winmm/mci.h"
#include "mkdata/avi.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int kFrames = 12;
// Each picture lasts 40 ms, so twelve of them make 480 ms.
constexpr std::int64_t kLengthMs = kFrames * 40;
// Given as x, y, width and height: the right edge is at 80 + 320 = 400 and the bottom at 32 + 208
// = 240.
constexpr QV_MOVIE_RECT kRect = {80, 32, 320, 208};

LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

std::int64_t NowMs()
{
    return HostClockNanoseconds() / 1000000;
}

class Movies : public testing::Test {
protected:
    // As a member it is built before SetUp and destroyed after TearDown, so the movie files exist
    // for the whole test.
    TempHome home;

    void SetUp() override
    {
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = Proc;
        windowClass.lpszClassName = "Quorvel Rally";
        ASSERT_NE(RegisterClass(&windowClass), 0);
        // The players are given no window, so the global one and the active flag have to be set
        // before a test calls them.
        ghMainWindow = CreateWindowEx(0, "Quorvel Rally", "Quorvel Rally", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                      nullptr, nullptr);
        ASSERT_NE(ghMainWindow, nullptr);
        gfIsActive = 1;
        mkdata::AviSpec spec;
        spec.frames = kFrames;
        ASSERT_TRUE(mkdata::WriteAviFile(home.Make("c/movie.avi"), spec));
        home.Write("c/broken.avi", "RIFF\x10\0\0\0AVI LIST and then nothing a movie needs");
        // A folder where a movie belongs, as a badly copied disc leaves one.
        home.Write("c/folder.avi/inside");
    }

    void TearDown() override
    {
        // Some tests leave Escape held down; releasing it here keeps the key from reaching into
        // the next test.
        HostPostKey(VK_ESCAPE, false);
        DestroyWindow(ghMainWindow);
        ghMainWindow = nullptr;
        UnregisterClass("Quorvel Rally", nullptr);
        MSG message;
        // Empties the queue, so that a leftover notification is not counted by a later test.
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    std::vector<std::uint8_t> Bytes(const char* name)
    {
        // A file that cannot be opened gives an empty vector, not an error.
        std::ifstream in(home.Make(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(Movies, TheDecoderFindsEveryPictureAndTheSoundAndRefusesWhatIsNotAMovie)
{
    std::vector<std::uint8_t> bytes = Bytes("c/movie.avi");
    HostMoviePtr movie = HostOpenMovie(bytes.data(), bytes.size());
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(HostMovieFrameCount(*movie), kFrames);
    EXPECT_NEAR(static_cast<double>(HostMovieLengthMs(*movie)), kLengthMs, 30);
    // Two bytes make a sample: 22050 a second for 480 ms is 10584 samples, and the tolerance of
    // 1100 allows about 50 ms of difference.
    EXPECT_NEAR(static_cast<double>(HostMovieSound(*movie).size() / 2), 22050.0 * kLengthMs / 1000, 1100);
    HostFrame first, last;
    ASSERT_TRUE(HostMoviePictureAt(*movie, 0, &first));
    // False means that nothing new is due: the first picture has been handed out already and lasts
    // until 40 ms. Asking for the end afterwards skips straight to the last picture.
    EXPECT_FALSE(HostMoviePictureAt(*movie, 10, &last)) << "no second picture is due yet";
    ASSERT_TRUE(HostMoviePictureAt(*movie, kLengthMs, &last));
    EXPECT_EQ(first.width, 64);
    EXPECT_EQ(first.height, 48);
    EXPECT_NE(first.pixels, last.pixels) << "the bar crosses the picture";

    const std::vector<std::uint8_t> broken = Bytes("c/broken.avi");
    EXPECT_EQ(HostOpenMovie(broken.data(), broken.size()), nullptr);
    // The first 200 bytes of a good movie have a proper beginning but are cut short, and must be
    // refused like the broken file.
    const std::vector<std::uint8_t> half(bytes.begin(), bytes.begin() + 200);
    EXPECT_EQ(HostOpenMovie(half.data(), half.size()), nullptr);
    EXPECT_EQ(HostOpenMovie(nullptr, 0), nullptr);
}

TEST_F(Movies, TheDevicePutsEveryPictureOnTheScreenAndSendsItsEndOnce)
{
    MCI_ANIM_OPEN_PARMS open{};
    open.lpstrElementName = "c:\\movie.avi";
    ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)), 0u);
    MCI_PLAY_PARMS play{};
    // The notification's target is passed as the low 16 bits of the window handle.
    play.dwCallback = reinterpret_cast<std::uintptr_t>(ghMainWindow) & 0xFFFF;
    const std::int64_t start = NowMs();
    ASSERT_EQ(mciSendCommand(open.wDeviceID, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play)), 0u);
    MSG message{};
    int ends = 0;
    std::int64_t endedAt = 0;
    // Watches for twice the movie's length, so that a second end notification would be caught as
    // well.
    while (NowMs() - start < 2 * kLengthMs) {
        if (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE) && message.message == MM_MCINOTIFY) {
            ++ends;
            endedAt = NowMs();
            EXPECT_EQ(message.wParam, MCI_NOTIFY_SUCCESSFUL);
            EXPECT_EQ(static_cast<MCIDEVICEID>(message.lParam), open.wDeviceID);
        }
    }
    EXPECT_EQ(ends, 1);
    EXPECT_NEAR(static_cast<double>(endedAt - start), kLengthMs, 30);
    EXPECT_EQ(HostMciPicturesShown(open.wDeviceID), kFrames);
    EXPECT_EQ(mciSendCommand(open.wDeviceID, MCI_CLOSE, 0, 0), 0u);
    // Closing makes the device number invalid, so a later command gets an error instead of
    // reaching a closed movie.
    EXPECT_EQ(mciSendCommand(open.wDeviceID, MCI_PLAY, 0, 0), MCIERR_INVALID_DEVICE_ID);
}

TEST_F(Movies, TheBlockingPlayerShowsTheMovieInItsRectangleUntilItEnds)
{
    const std::int64_t start = NowMs();
    QvPlayMovie("c:\\movie.avi", &kRect, 0);
    EXPECT_NEAR(static_cast<double>(NowMs() - start), kLengthMs, 40);
    const HostFrame& shown = HeadlessLastFrame();
    // Makes sure that a row is at least 400 pixels wide, so the column read below belongs to the
    // row it is meant for.
    ASSERT_GE(shown.width, kRect.x + kRect.width);
    // Samples the point ten pixels in from the rectangle's corner, at (90, 42). The one checked
    // after it, (10, 10), lies left of and above the rectangle.
    const std::uint32_t inside = shown.pixels[static_cast<std::size_t>(kRect.y + 10) * shown.width + kRect.x + 10];
    EXPECT_NE(inside, 0u) << "the movie's picture fills its rectangle";
    EXPECT_EQ(shown.pixels[static_cast<std::size_t>(10) * shown.width + 10], 0u) << "nothing outside it";
    EXPECT_EQ(mciGetDeviceID("avivideo"), 0u) << "the driver is closed after the movie";
}

// The picture a closed window showed goes with it: a movie in the next window is not shown over it.
TEST_F(Movies, AMovieInANewWindowIsShownOverNothingOfTheWindowBefore)
{
    const std::vector<WORD> white(320 * 240, 0xFFFF);
    // Fills the old window with a white 16-bit picture, 320 * 2 bytes to a row. If it outlived its
    // window, the point at (10, 10) would be white below.
    HostPresentFrame(white.data(), 320 * 2, 320, 240, 16, nullptr);
    DestroyWindow(ghMainWindow);
    ghMainWindow = CreateWindowEx(0, "Quorvel Rally", "Quorvel Rally", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(ghMainWindow, nullptr);
    QvPlayMovie("c:\\movie.avi", &kRect, 0);
    const HostFrame& shown = HeadlessLastFrame();
    ASSERT_EQ(shown.width, kRect.x + kRect.width);
    EXPECT_EQ(shown.pixels[static_cast<std::size_t>(10) * shown.width + 10], 0u);
}

// The press that started a movie does not end it; one made while it plays ends it at once.
TEST_F(Movies, EscapePressedDuringTheMovieEndsItAtOnce)
{
    // The key goes down before the movie starts and stays down, so the movie must run its full 480
    // ms.
    HostPostKey(VK_ESCAPE, true);
    std::int64_t start = NowMs();
    QvPlayMovie("c:\\movie.avi", &kRect, 0);
    EXPECT_NEAR(static_cast<double>(NowMs() - start), kLengthMs, 40) << "Escape held from before the movie";
    // Escape has to come up first, or the scripted press would not count as a new one.
    HostPostKey(VK_ESCAPE, false);
    HeadlessSetScript({{NowMs() + 100, ScriptAction::KeyDown, VK_ESCAPE, ""}});
    start = NowMs();
    QvPlayMovie("c:\\movie.avi", &kRect, 0);
    // The press comes 100 ms in, so the player returns then and not at 480.
    EXPECT_NEAR(static_cast<double>(NowMs() - start), 100, 10);
}

TEST_F(Movies, AMissingOrBrokenMovieIsReportedAndNotPlayed)
{
    for (const char* name : {"c:\\nothing.avi", "c:\\broken.avi", "c:\\folder.avi"}) {
        // Made anew for each name, so a report about one file cannot satisfy the check for the
        // next.
        ReportCapture reports;
        const std::int64_t start = NowMs();
        QvPlayMovie(name, &kRect, 0);
        // The player waits out a movie it can play, so returning within 10 ms shows that nothing
        // was played.
        EXPECT_LT(NowMs() - start, 10) << name;
        EXPECT_TRUE(reports.Has(std::string("Cannot open Movie - '") + name + "'")) << name;
    }
}

TEST_F(Movies, TheFilterGraphPlayerRunsAMovieToItsEndAndRefusesAMissingOne)
{
    const std::int64_t start = NowMs();
    EXPECT_TRUE(QvPlayMovieDirectShow("c:\\movie.avi", 0, 1));
    EXPECT_NEAR(static_cast<double>(NowMs() - start), kLengthMs, 40);
    // The count equals the number of frames, so no picture was dropped on the way to the end.
    EXPECT_EQ(HostGraphPicturesShown(), kFrames);
    for (const char* name : {"c:\\nothing.avi", "c:\\folder.avi"})
        EXPECT_FALSE(QvPlayMovieDirectShow(name, 0, 0)) << name;
}

}  // namespace
