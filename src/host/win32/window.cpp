/*
 * Provides windows, messages, cursor and key posting on top of the host backend. Posted messages
 * and keys go into one queue, which PeekMessage and GetMessage empty after pumping the backend,
 * and DispatchMessage hands them to the window's procedure; SendMessage calls that procedure
 * directly. Windows live in gWindows, and most calls check a handle against that list before using
 * it. The window created last is the main one, and it alone drives the backend's window and
 * receives keys. Lock files in the home folder let one running copy find another.
 */
#include "host/win32/window.h"

#include "host/backend/backend.h"
#include "host/backend/present.h"
#include "host/win32/keyboard.h"
#include "host/win32/path.h"
#include "host/winmm/timer.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <memory>
#include <mutex>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// A handle is the address of this object, which gWindows owns; erasing the entry there ends the
// handle.
struct HWND__ {
    std::string className;
    std::string title;
    WNDPROC procedure;
    bool visible = false;
    int width;
    int height;
    int lockFd = -1;  // held while the window exists, so that other copies can find it
    LONG exStyle = 0;
};

struct HDC__ {};
struct HCURSOR__ {};

namespace {

void (*gPumpHook)() = nullptr;
RECT gWorkArea = {0, 0, 640, 480};

// The hook runs after the backend's own pump, on every pass of the message loops.
void Pump()
{
    HostBackendPump();
    if (gPumpHook != nullptr)
        gPumpHook();
}

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

struct RegisteredClass {
    std::string name;
    WNDPROC procedure;
};

std::vector<RegisteredClass> gClasses;
std::vector<std::unique_ptr<HWND__>> gWindows;
HWND gFocus = nullptr;
// Stands for a window in another process. It is not in gWindows, so Live rejects it and a message
// sent to it returns 0.
HWND__ gWindowOfOtherCopy;
HDC__ gPaintDc;
HCURSOR__ gArrowCursor;
HCURSOR gCursor = &gArrowCursor;
int gCursorCount = 0;
int gBlackBrush;
int gNullBrush;

// Guards gQueue alone; the window and class lists are reached without it.
std::mutex gQueueMutex;
std::deque<MSG> gQueue;

bool SameName(const std::string& a, LPCSTR b)
{
    return b && ::strcasecmp(a.c_str(), b) == 0;
}

// The pointer goes into the vector and is good only until a class is added or removed.
RegisteredClass* FindClass(LPCSTR name)
{
    auto found = std::find_if(gClasses.begin(), gClasses.end(),
                              [name](const RegisteredClass& c) { return SameName(c.name, name); });
    return found == gClasses.end() ? nullptr : &*found;
}

// Compares addresses without following the handle, so null or a destroyed window simply gives
// nullptr.
HWND__* Live(HWND window)
{
    auto found = std::find_if(gWindows.begin(), gWindows.end(),
                              [window](const std::unique_ptr<HWND__>& w) { return w.get() == window; });
    return found == gWindows.end() ? nullptr : found->get();
}

// Characters other than letters and digits become '_', which keeps slashes out of the file name.
// The class "Rally" and title "My Game" give ".window-Rally-My_Game-lock". Both arguments must be
// non-null.
std::string LockFilePath(LPCSTR className, LPCSTR title)
{
    std::string name = ".window-";
    for (const char* part : {className, title}) {
        for (const char* p = part; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        name += '-';
    }
    return HostHomePath() + "/" + name + "lock";
}

bool OtherCopyHolds(LPCSTR className, LPCSTR title)
{
    int fd = ::open(LockFilePath(className, title).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The lock belongs to the open file, not to the process, so this test through a fresh
    // descriptor also fails against a lock held by this copy. If the test gets the lock, the close
    // gives it back.
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// The program looks for a running copy of itself seconds before its window exists (the start-up
// measures the processor's clock in between). A look made before this copy has had a window
// takes the window's lock at once, so that a copy started in between finds this one; the window
// made later keeps that lock.
struct LockClaim {
    std::string path;
    int fd = -1;
};
LockClaim gClaim;
// Set with the first window and never cleared; from then on FindWindow only tests the lock and no
// longer claims it.
bool gboHadWindow = false;

// False when another copy holds the lock.
bool Claim(const std::string& path)
{
    // A repeated look must stop here: a second open of the same file would clash with the lock
    // already held and report this copy as another one.
    if (gClaim.fd >= 0 && gClaim.path == path)
        return true;
    // A file that cannot be opened counts as no other copy: the function returns true with no
    // descriptor kept.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // Only one claim is held at a time, so claiming another path lets the former go.
    if (gClaim.fd >= 0)
        ::close(gClaim.fd);
    gClaim = {path, fd};
    return true;
}

int TakeWindowLock(LPCSTR className, LPCSTR title)
{
    const std::string path = LockFilePath(className, title);
    gboHadWindow = true;
    // The claimed descriptor passes to the window without being closed, so the lock never lapses
    // in between. Emptying gClaim leaves the window as its only owner.
    if (gClaim.fd >= 0 && gClaim.path == path)
        return std::exchange(gClaim, LockClaim{}).fd;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

// A null window accepts messages of all windows, and a range of 0 to 0 accepts all numbers;
// otherwise both ends of the range are included.
bool Matches(const MSG& message, HWND window, UINT filterMin, UINT filterMax)
{
    if (window && message.hwnd != window)
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return message.message >= filterMin && message.message <= filterMax;
}

bool TakeMessage(MSG* out, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    std::lock_guard lock(gQueueMutex);
    // The oldest match is taken, and messages before it that do not match keep their place.
    auto found = std::find_if(gQueue.begin(), gQueue.end(),
                              [&](const MSG& m) { return Matches(m, window, filterMin, filterMax); });
    if (found == gQueue.end())
        return false;
    if (out)
        *out = *found;
    if (remove)
        gQueue.erase(found);
    return true;
}

bool QueueEmpty()
{
    std::lock_guard lock(gQueueMutex);
    return gQueue.empty();
}

void Enqueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard lock(gQueueMutex);
    gQueue.push_back({window, message, wParam, lParam, timeGetTime(), {0, 0}});
}

void DropMessagesOf(HWND window)
{
    std::lock_guard lock(gQueueMutex);
    std::erase_if(gQueue, [window](const MSG& m) { return m.hwnd == window; });
}

void UpdateCursorVisibility()
{
    HostBackendSetCursorVisible(gCursorCount >= 0 && gCursor != nullptr);
}

}  // namespace

ATOM RegisterClass(const WNDCLASS* windowClass)
{
    // A name that differs from a registered one only in case is a duplicate and gives 0, as
    // missing fields do.
    if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName ||
        !*windowClass->lpszClassName || FindClass(windowClass->lpszClassName))
        return 0;
    gClasses.push_back({windowClass->lpszClassName, windowClass->lpfnWndProc});
    return static_cast<ATOM>(gClasses.size());
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE)
{
    RegisteredClass* found = FindClass(className);
    if (!found)
        return FALSE;
    bool inUse = std::any_of(gWindows.begin(), gWindows.end(),
                             [className](const std::unique_ptr<HWND__>& w) { return SameName(w->className, className); });
    if (inUse)
        return FALSE;
    gClasses.erase(gClasses.begin() + (found - gClasses.data()));
    return TRUE;
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD, int, int, int width, int height, HWND,
                    HMENU, HINSTANCE, LPVOID)
{
    RegisteredClass* windowClass = FindClass(className);
    if (!windowClass)
        return nullptr;
    const char* title = windowName ? windowName : "";
    // The backend opens before anything is recorded, so a failure leaves nothing to undo.
    if (!HostBackendOpenWindow(title))
        return nullptr;
    auto window = std::make_unique<HWND__>();
    window->className = windowClass->name;
    window->title = title;
    window->procedure = windowClass->procedure;
    window->exStyle = static_cast<LONG>(exStyle);
    window->width = width > 0 ? width : kScreenWidth;
    window->height = height > 0 ? height : kScreenHeight;
    window->lockFd = TakeWindowLock(className, title);
    HWND handle = window.get();
    // The window must be in the list before WM_CREATE, because SendMessage delivers only to
    // windows that Live finds.
    gWindows.push_back(std::move(window));
    SendMessage(handle, WM_CREATE, 0, 0);
    // The program is the active application from the moment its window exists.
    SendMessage(handle, WM_ACTIVATEAPP, TRUE, 0);
    return handle;
}

BOOL DestroyWindow(HWND window)
{
    HWND__* live = Live(window);
    if (!live)
        return FALSE;
    // WM_DESTROY goes out while the window is still listed, or its procedure would not be called.
    // The queue is cleared afterwards, which also removes what the procedure posted to this
    // window; WM_QUIT carries no window and stays.
    SendMessage(window, WM_DESTROY, 0, 0);
    DropMessagesOf(window);
    // Closing the descriptor releases the lock, so other copies no longer find this window.
    if (live->lockFd >= 0)
        ::close(live->lockFd);
    if (gFocus == window)
        gFocus = nullptr;
    std::erase_if(gWindows, [window](const std::unique_ptr<HWND__>& w) { return w.get() == window; });
    if (gWindows.empty())
        HostBackendCloseWindow();
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    return Live(window) != nullptr;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName)
{
    for (const auto& window : gWindows) {
        if ((!className || SameName(window->className, className)) &&
            (!windowName || window->title == windowName))
            return window.get();
    }
    // The lock file is named after both class and title, so other copies can be looked for only
    // when both are given.
    if (!className || !windowName)
        return nullptr;
    // Before the first window the look also claims the lock; later it only tests it. The result
    // can be compared with null but is no live window here.
    const bool other = gboHadWindow ? OtherCopyHolds(className, windowName)
                                    : !Claim(LockFilePath(className, windowName));
    return other ? &gWindowOfOtherCopy : nullptr;
}

BOOL ShowWindow(HWND window, int command)
{
    HWND__* live = Live(window);
    if (!live)
        return FALSE;
    // The result is the earlier visibility, not success: showing a hidden window returns FALSE.
    bool was = live->visible;
    live->visible = command != SW_HIDE;
    if (window == HostMainWindow())
        HostBackendShowWindow(live->visible);
    return was;
}

BOOL UpdateWindow(HWND window)
{
    if (!Live(window))
        return FALSE;
    SendMessage(window, WM_PAINT, 0, 0);
    return TRUE;
}

HWND SetFocus(HWND window)
{
    HWND previous = gFocus;
    // An unknown or null window leaves the focus where it was, and no focus messages are sent.
    if (Live(window))
        gFocus = window;
    return previous;
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN: return kScreenWidth;
    case SM_CYSCREEN: return kScreenHeight;
    default: return 0;
    }
}

BOOL SetWindowPos(HWND window, HWND, int, int, int width, int height, UINT flags)
{
    HWND__* live = Live(window);
    if (!live)
        return FALSE;
    // Position and order are ignored, and a size that is not positive in both directions changes
    // nothing, though the call still returns TRUE.
    if ((flags & SWP_NOSIZE) == 0 && width > 0 && height > 0) {
        live->width = width;
        live->height = height;
        if (window == HostMainWindow())
            HostBackendSizeWindow(width, height);
    }
    return TRUE;
}

BOOL PeekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    Pump();
    if (TakeMessage(message, window, filterMin, filterMax, removeFlags & PM_REMOVE))
        return TRUE;
    // Nothing waiting: on the virtual clock the program's time moves on by its smallest step.
    HostBackendIdle();
    return FALSE;
}

BOOL GetMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax)
{
    if (window && !Live(window))
        return -1;
    for (;;) {
        Pump();
        // Taken into a local first, so WM_QUIT is recognised even when the caller passes no
        // message to fill.
        MSG taken;
        if (TakeMessage(&taken, window, filterMin, filterMax, true)) {
            if (message)
                *message = taken;
            return taken.message == WM_QUIT ? FALSE : TRUE;
        }
        HostBackendWait(kHostWaitForInput);
    }
}

BOOL WaitMessage()
{
    for (;;) {
        Pump();
        if (!QueueEmpty())
            return TRUE;
        HostBackendWait(kHostWaitForInput);
    }
}

HostActivity HostActivitySoFar()
{
    return {HostTimerCallbacksRun(), HostFramesPresented()};
}

// Takes a snapshot from HostActivitySoFar and waits until a timer callback has run since then or a
// message is queued. It returns at once when headless or when a frame has been presented since the
// snapshot. The pump hook is not run here.
void HostWaitForActivity(const HostActivity& since)
{
    if (HostIsHeadless() || HostFramesPresented() != since.framesPresented)
        return;
    for (;;) {
        HostBackendPump();
        const std::int64_t untilTick = HostNanosecondsToNextTimerEvent();
        // A negative time means there is no timer event to wait for, so waiting on would have no
        // end in sight.
        if (!QueueEmpty() || untilTick < 0 || HostTimerCallbacksRun() != since.timerCallbacks)
            return;
        HostBackendWait(untilTick);
    }
}

LRESULT DispatchMessage(const MSG* message)
{
    if (!message)
        return 0;
    HWND__* live = Live(message->hwnd);
    // Messages for a window destroyed since they were posted, or for none, end here with 0.
    return live ? live->procedure(message->hwnd, message->message, message->wParam, message->lParam) : 0;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND__* live = Live(window);
    return live ? live->procedure(window, message, wParam, lParam) : 0;
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The handle is not checked on posting; DispatchMessage drops messages whose window is not
    // live.
    Enqueue(window, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    Enqueue(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

// Each default step is sent as a message of its own, so the program's procedure can step in
// anywhere. Alt+F4 arrives as WM_SYSKEYDOWN, becomes WM_SYSCOMMAND with SC_CLOSE, then WM_CLOSE,
// and only then is the window destroyed.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are masked off before comparing, so 0xF063 counts as 0xF060.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessage(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4)
            SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSKEYUP:
        if (wParam == VK_MENU || wParam == VK_F10)
            SendMessage(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    default:
        return 0;
    }
}

int ShowCursor(BOOL show)
{
    // Calls add up: two hides take the count from 0 to -2, and one show brings it to -1, which
    // still hides the cursor.
    gCursorCount += show ? 1 : -1;
    UpdateCursorVisibility();
    return gCursorCount;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous = gCursor;
    gCursor = cursor;
    UpdateCursorVisibility();
    return previous;
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR name)
{
    // Compares the pointer itself, not the text it might point to.
    return name == IDC_ARROW ? &gArrowCursor : nullptr;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    HWND__* live = Live(window);
    if (!live || !paint)
        return nullptr;
    *paint = {};
    paint->hdc = &gPaintDc;
    // The whole window is always reported as needing paint, since no smaller region is recorded.
    paint->rcPaint = {0, 0, live->width, live->height};
    return &gPaintDc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    return Live(window) && paint ? TRUE : FALSE;
}

HGDIOBJ GetStockObject(int object)
{
    switch (object) {
    // The address serves only as a distinct non-null token; the int behind it is not used.
    case BLACK_BRUSH: return &gBlackBrush;
    case NULL_BRUSH: return &gNullBrush;
    default: return nullptr;
    }
}

// The screen belongs to the presented frames; painting over it has nothing to draw on.
BOOL PatBlt(HDC dc, int, int, int, int, DWORD)
{
    return dc ? TRUE : FALSE;
}

HWND HostMainWindow()
{
    // When the newest window is destroyed, the one created before it takes over.
    return gWindows.empty() ? nullptr : gWindows.back().get();
}

void HostPostKey(int virtualKey, bool down)
{
    // The key state is updated first, because the test for a held Alt below reads it. It is
    // recorded even when there is no window to post to.
    HostKeyEvent(virtualKey, down);
    int key = HostMessageKey(virtualKey);
    // While Alt is down, other keys are posted as system keys too, which is how F4 reaches
    // DefWindowProc as WM_SYSKEYDOWN.
    bool system = key == VK_MENU || key == VK_F10 || HostIsKeyDown(VK_MENU);
    UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    if (HWND window = HostMainWindow())
        PostMessage(window, message, static_cast<WPARAM>(key), 0);
}

LONG GetWindowLong(HWND window, int index)
{
    return window != nullptr && Live(window) && index == GWL_EXSTYLE ? window->exStyle : 0;
}

LONG SetWindowLong(HWND window, int index, LONG value)
{
    if (window == nullptr || !Live(window) || index != GWL_EXSTYLE)
        return 0;
    const LONG old = window->exStyle;
    window->exStyle = value;
    // A return of 0 can mean either a refused call or a former style of 0.
    return old;
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL)
{
    // Only tells whether the window is live; no WM_PAINT is queued.
    return window != nullptr && Live(window);
}

BOOL SystemParametersInfo(UINT action, UINT, LPVOID parameter, UINT)
{
    if (parameter == nullptr)
        return FALSE;
    if (action == SPI_GETWORKAREA) {
        *static_cast<RECT*>(parameter) = gWorkArea;
        return TRUE;
    }
    if (action == SPI_SETWORKAREA) {
        gWorkArea = *static_cast<const RECT*>(parameter);
        return TRUE;
    }
    return FALSE;
}

int MultiByteToWideChar(UINT, DWORD, LPCSTR text, int length, WCHAR* out, int outLength)
{
    if (text == nullptr)
        return 0;
    // A negative length means text up to and including its terminator: "Hi" counts 3. With
    // outLength 0 that count is returned, and with outLength 2 the call returns 0 and writes
    // nothing.
    const int count = length < 0 ? static_cast<int>(std::strlen(text)) + 1 : length;
    if (outLength == 0)
        return count;
    if (out == nullptr || outLength < count)
        return 0;
    // Each byte becomes one unit of the same value, whatever the code page. The unsigned cast
    // keeps 0xE9 as 0x00E9, where a signed char would give 0xFFE9.
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    return count;
}

void HostSetPumpHook(void (*hook)())
{
    gPumpHook = hook;
}
