/*
 * Drives the host's Win32 window calls and watches what reaches a window procedure. RecordingProc
 * appends each message to gSeen, which the fixture empties before it creates its window, so a test
 * body starts with just the messages of creation. Tests that care about later traffic clear gSeen
 * again, post messages or keys, pump the queue and look through the record. Two tests at the end
 * do without the fixture: one plays a second program through a file lock, the other follows the
 * cursor's show count.
 */
#include "host/win32/window.h"

#include "host/backend/headless.h"
#include "host/win32/keyboard.h"
#include "host/win32/path.h"
#include "support/temp_home.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Seen {
    UINT message;
    WPARAM wParam;
};
std::vector<Seen> gSeen;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    gSeen.push_back({message, wParam});
    // DefWindowProc would answer WM_CLOSE by destroying the window. Stopping it here lets a test
    // see the message arrive and still find the window alive.
    if (message == WM_CLOSE)
        return 0;
    return DefWindowProc(window, message, wParam, lParam);
}

class Windows : public testing::Test {
protected:
    // The window's lock file lives in this folder. As a member it is set up before SetUp and goes
    // only after TearDown has destroyed the window.
    TempHome home;
    HWND window = nullptr;

    void SetUp() override
    {
        // This must come before CreateWindowEx, which itself sends the messages that the creation
        // test counts.
        gSeen.clear();
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.lpszClassName = "Quorvel Rally";
        ASSERT_NE(RegisterClass(&windowClass), 0);
        window = CreateWindowEx(0, "Quorvel Rally", "Quorvel Rally", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override
    {
        // Some tests destroy the window themselves. The window goes before its class, since Win32
        // refuses to unregister a class that still has windows.
        if (IsWindow(window))
            DestroyWindow(window);
        UnregisterClass("Quorvel Rally", nullptr);
        MSG message;
        // The queue outlives a test, so whatever is left in it, a quit message included, is taken
        // out before the next one runs.
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    bool Saw(UINT message, WPARAM wParam) const
    {
        for (const Seen& seen : gSeen) {
            if (seen.message == message && seen.wParam == wParam)
                return true;
        }
        return false;
    }
};

TEST_F(Windows, CreationActivatesTheProgramAtOnce)
{
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[0].message, WM_CREATE);
    EXPECT_EQ(gSeen[1].message, WM_ACTIVATEAPP);
    EXPECT_EQ(gSeen[1].wParam, WPARAM{TRUE});
    EXPECT_EQ(HostMainWindow(), window);
}

TEST_F(Windows, MessagesComeOutInOrderAndQuitEndsGetMessage)
{
    PostMessage(window, WM_USER + 1, 1, 0);
    PostMessage(window, WM_USER + 2, 2, 0);
    PostQuitMessage(7);
    MSG message;
    // PM_NOREMOVE leaves the message queued, which is why GetMessage returns the same one next.
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_USER + 1u);
    EXPECT_EQ(GetMessage(&message, nullptr, 0, 0), TRUE);
    EXPECT_EQ(message.message, WM_USER + 1u);
    // The filter's range is this one message number, so the peek passes over anything else that is
    // waiting.
    ASSERT_TRUE(PeekMessage(&message, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(message.wParam, 2u);
    // WM_QUIT comes out after the posted messages and makes GetMessage return FALSE, with the exit
    // code 7 in wParam. It is delivered once: the peek below finds nothing.
    EXPECT_EQ(GetMessage(&message, nullptr, 0, 0), FALSE);
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(Windows, DispatchReachesTheWindowProcedure)
{
    PostMessage(window, WM_PAINT, 0, 0);
    MSG message;
    ASSERT_EQ(GetMessage(&message, nullptr, 0, 0), TRUE);
    // Cleared after GetMessage, so that the count of one covers the dispatch alone.
    gSeen.clear();
    DispatchMessage(&message);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].message, WM_PAINT);
}

TEST_F(Windows, SystemKeysBecomeSystemCommands)
{
    gSeen.clear();
    // Alt and F4 pressed together pass through several steps: F4 arrives as WM_SYSKEYDOWN,
    // DefWindowProc turns it into SC_CLOSE, and that into WM_CLOSE. The left Alt key is reported
    // as plain VK_MENU. The loop must dispatch until the queue is empty, as each step can add
    // further messages.
    HostPostKey(VK_LMENU, true);
    HostPostKey(VK_F4, true);
    HostPostKey(VK_F4, false);
    HostPostKey(VK_LMENU, false);
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&message);
    EXPECT_TRUE(Saw(WM_SYSKEYDOWN, VK_MENU));
    EXPECT_TRUE(Saw(WM_SYSKEYDOWN, VK_F4));
    EXPECT_TRUE(Saw(WM_SYSCOMMAND, SC_CLOSE));
    EXPECT_TRUE(Saw(WM_CLOSE, 0));
    EXPECT_TRUE(Saw(WM_SYSCOMMAND, SC_KEYMENU));
    EXPECT_TRUE(IsWindow(window)) << "the procedure swallowed WM_CLOSE";
}

TEST_F(Windows, PlainKeysArriveAsKeyMessages)
{
    gSeen.clear();
    HostPostKey('A', true);
    HostPostKey(VK_RSHIFT, true);
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&message);
    EXPECT_TRUE(Saw(WM_KEYDOWN, 'A'));
    EXPECT_TRUE(Saw(WM_KEYDOWN, VK_SHIFT));
    // Both keys were pressed and not let go; without this they would still count as held in later
    // tests.
    HostReleaseAllKeys();
}

TEST_F(Windows, SettingTheWindowsSizeReachesTheBackendUnlessTheSizeIsKept)
{
    // Starting from 0 by 0 proves that a later width of 800 came from SetWindowPos. The first call
    // carries SWP_NOSIZE, so its 800 by 600 must be ignored.
    HeadlessSizeWindow(0, 0);
    EXPECT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 800, 600, SWP_NOSIZE));
    EXPECT_EQ(HeadlessWindowSize().width, 0);
    EXPECT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 800, 600, 0));
    EXPECT_EQ(HeadlessWindowSize().width, 800);
    EXPECT_EQ(HeadlessWindowSize().height, 600);
    DestroyWindow(window);
    // A destroyed window refuses the call, and the backend keeps 800 instead of taking 320.
    EXPECT_FALSE(SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 320, 240, 0));
    EXPECT_EQ(HeadlessWindowSize().width, 800);
}

TEST_F(Windows, DestroyedWindowIsForgotten)
{
    // Left pending on purpose: destroying the window must also drop the messages queued for it.
    PostMessage(window, WM_USER, 0, 0);
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(DestroyWindow(window));
    MSG message;
    EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(SendMessage(window, WM_USER, 0, 0), 0);
    EXPECT_EQ(FindWindow("Quorvel Rally", "Quorvel Rally"), nullptr);
}

TEST_F(Windows, FindWindowMatchesThisProgramsWindow)
{
    // The class name matches whatever its case.
    EXPECT_EQ(FindWindow("quorvel rally", "Quorvel Rally"), window);
    EXPECT_EQ(FindWindow("Quorvel Rally", "Other"), nullptr);
}

// Another copy of the program holds the window's lock file; this copy has no window of that
// name but must still see it.
TEST(WindowOfOtherCopy, IsFoundThroughItsLock)
{
    TempHome home;
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.lpszClassName = "Probe";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    HWND probe = CreateWindowEx(0, "Probe", "Probe", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(probe, nullptr);
    // The lock file is named after the window's class and then its title.
    std::string lockPath = home.path() + "/.window-Probe-Probe-lock";
    DestroyWindow(probe);
    EXPECT_EQ(FindWindow("Probe", "Probe"), nullptr) << "the lock is given back with the window";

    // Opened without O_CREAT, so the file itself must outlast the window. An flock belongs to the
    // open file description, so a lock taken through this separate descriptor conflicts just as
    // one held by another process would.
    int other = ::open(lockPath.c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    HWND found = FindWindow("Probe", "Probe");
    EXPECT_NE(found, nullptr);
    // The handle only says that such a window exists somewhere; it is no window of this program.
    // Closing the descriptor drops the lock, and the search finds nothing again.
    EXPECT_FALSE(IsWindow(found));
    ::close(other);
    EXPECT_EQ(FindWindow("Probe", "Probe"), nullptr);
    UnregisterClass("Probe", nullptr);
}

TEST(Cursor, CountAndCursorBothDecide)
{
    // ShowCursor returns the new count, so hiding takes it from 0 to -1 and showing brings it back
    // to 0.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    EXPECT_NE(arrow, nullptr);
    // SetCursor returns the cursor it replaces, which shows that the arrow was already set before
    // any call here.
    EXPECT_EQ(SetCursor(nullptr), arrow);
    EXPECT_EQ(SetCursor(arrow), nullptr);
}

}  // namespace
