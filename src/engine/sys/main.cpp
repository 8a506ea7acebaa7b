#include "engine/sys/main.h"

#include "engine/sys/checkmem.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display.h"
#include "engine/sys/display2d.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/pal.h"
#include "engine/sys/play.h"
#include "engine/sys/qtime.h"
#include "host/win32/output.h"
#include "host/win32/process.h"

namespace {

constexpr const char* kSource = "Lowlevel/Pc/Main";
constexpr const char* kWindowName = "Quorvel Rally";
constexpr DWORD kTempHeapSize = 0x300000;
constexpr DWORD kMainHeapSize = 0xE80000;
// A run that could not create its window has failed, though it shut down in order.
constexpr int kNoWindowExitCode = 1;

int gfBlackOnPaint = 0;
std::atomic<bool> gStateHandlerSuspended{false};
BYTE gStartupPalette[kVgaPaletteBytes];
void (*gParseCommandLine)(const char*) = nullptr;
int (*gRunFrame)() = nullptr;
void (*gSaveAtQuit)() = nullptr;

void PaintWindow(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (gfBlackOnPaint) {
        int width = d2d ? static_cast<int>(d2d->Width) : 0;
        int height = d2d ? static_cast<int>(d2d->Height) : 0;
        HGDIOBJ brush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
        PatBlt(dc, 0, 0, width, height, PATCOPY);
        DeleteObject(brush);
    }
    EndPaint(window, &paint);
}

// Returns false when the game window could not be created.
bool StartUp(HINSTANCE instance, LPSTR commandLine)
{
    QvResetFileLayer();
    QvOpenLog("c:\\error.txt");
    QvLog("LOWLEVEL DEBUG INFORMATION");
    QvLog("**************************");
    InitMemChecker();
    ghInstance = instance;
    QvGetCpuClockSpeed();
    QvInitialiseTempHeap(kTempHeapSize);
    QvInitialiseHeap(kMainHeapSize);
    QuickTime_Init();
    ReadVgaPalette(gStartupPalette);
    if (gParseCommandLine)
        gParseCommandLine(commandLine);
    QvTryBoolFailed("TRYBOOLS SHOULD NOW BE DISABLED !!!!!!!", __LINE__, kSource);
    const bool windowCreated = InitGameWindow(instance, &ghMainWindow, kWindowName, QvWindowProc);
    if (!windowCreated) {
        QvTryBoolFailed("Abort ! Abort ! InitGameWindow failed to initialise....!", __LINE__, kSource);
        gfQuitProgram = 1;
    }
    if (!gfQuitProgram)
        SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    ShowCursor(FALSE);
    return windowCreated;
}

// One pass of the loop. Returns false when a quit message ends the loop.
bool RunLoopPass(MSG* message)
{
    if (PeekMessage(message, nullptr, 0, 0, PM_NOREMOVE)) {
        if (!GetMessage(message, nullptr, 0, 0))
            return false;
        if (message->message != WM_ACTIVATEAPP || gfDispatchActivateApp)
            DispatchMessage(message);
    }
    if (QvRunsNow()) {
        const HostActivity before = HostActivitySoFar();
        if (gRunFrame)
            gRunFrame();
        // A pass that presented nothing waits for the next tick or message: until one comes,
        // every further pass would find nothing new to do.
        HostWaitForActivity(before);
        return true;
    }
    WaitMessage();
    // A quit taken while inactive ends the loop too: it is how the host asks for the normal
    // shut-down, and dispatching it would lose it.
    if (!GetMessage(message, nullptr, 0, 0))
        return false;
    DispatchMessage(message);
    return true;
}

// A run ended by a quit message of code 0 (the window's close button, Ctrl+C, SIGTERM) keeps
// the settings as the quit item does; the timer is stopped by then, so nothing changes them.
void ShutDown(bool quitAsked)
{
    QvReleaseDirectDrawOnReset();
    QvCallAllDestructors();
    if (quitAsked && gSaveAtQuit)
        gSaveAtQuit();
    QvDumpTrace();
    QvLog("*****************************");
    QvLog("* Program finished normally *");
    QvLog("*****************************");
    QvCloseLog();
}

}  // namespace

std::atomic<int> gfQuitProgram{0};
std::atomic<int> gfIsActive{0};
int gfDispatchActivateApp = 1;
std::atomic<int> gboDeactivatePause{0};
int gboStageInitialised = 0;
HINSTANCE ghInstance = nullptr;
HWND ghMainWindow = nullptr;

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    if (FindWindow(kWindowName, kWindowName)) {
        HostWarn("Game: Quorvel Rally is already running");
        return 0;
    }
    const bool windowCreated = StartUp(instance, commandLine);
    MSG message{};
    while (!gfQuitProgram && RunLoopPass(&message)) {
    }
    const bool quitAsked = message.message == WM_QUIT && message.wParam == 0;
    // A quit message carries the exit code; a loop ended by the quit flag (the quit menu) ends
    // well, whatever message it handled last, unless a quit message waits behind the flag: a
    // failure that raised both still ends the run as a failure.
    if (message.message != WM_QUIT)
        PeekMessage(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE);
    ShutDown(quitAsked);
    if (!windowCreated)
        return kNoWindowExitCode;
    return message.message == WM_QUIT ? static_cast<int>(message.wParam) : 0;
}

LRESULT QvWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
    case WM_CLOSE:
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
        return 0;
    case WM_PAINT:
        if (ghMainWindow)
            PaintWindow(window);
        return 0;
    case WM_SETCURSOR:
        if (gboFullScreen)
            SetCursor(nullptr);
        return 0;
    case WM_ACTIVATEAPP:
        gfIsActive = static_cast<int>(wParam);
        if (gfIsActive)
            QvRestoreSurfaces();
        else if (gboStageInitialised)
            gboDeactivatePause = 1;
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_MOUSEMENU:
        case SC_KEYMENU:
        case SC_SCREENSAVE:
        case SC_MONITORPOWER:
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
        }
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

void QvQuit()
{
    gfQuitProgram = 1;
}

bool QvRunsNow()
{
    return gfIsActive || IsSessionOpen();
}

void QvPumpMessages()
{
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        if (!GetMessage(&message, nullptr, 0, 0)) {
            SendMessage(ghMainWindow, WM_QUIT, message.wParam, message.lParam);
            // Put back for the main loop, which ends the program on it.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        DispatchMessage(&message);
    }
}

void QvSuspendStateHandler()
{
    if (gStateHandlerSuspended.exchange(true))
        QvTryBoolFailed("QvSuspendStateHandler() : Already suspended", __LINE__, kSource);
}

void QvResumeStateHandler()
{
    if (!gStateHandlerSuspended.exchange(false))
        QvTryBoolFailed("QvResumeStateHandler() : Not suspended previously", __LINE__, kSource);
}

int QvSetActivateDispatch(int value)
{
    gfDispatchActivateApp = value;
    return value;
}

void QvSetBlackOnPaint(int value)
{
    gfBlackOnPaint = value;
}

void QvSetFrontendHooks(void (*parseCommandLine)(const char* commandLine), int (*frame)(), void (*saveAtQuit)())
{
    gParseCommandLine = parseCommandLine;
    gRunFrame = frame;
    gSaveAtQuit = saveAtQuit;
}
