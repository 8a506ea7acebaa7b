/*
 * Passes each window, input and waiting request to either the headless backend or SDL, a choice
 * made once per run. Quit requests take a detour: they only set a flag, which the next
 * HostBackendPump on the main thread turns into WM_QUIT.
 */
#include "host/backend/backend.h"

#include "host/backend/headless.h"
#include "host/backend/present.h"
#include "host/backend/sdl.h"
#include "host/win32/window.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::int64_t kNanosPerMilli = 1000000;
// The longest a wait goes without looking for a message that another thread posted or a quit
// that a signal asked for.
constexpr std::int64_t kLongestWaitMilliseconds = 10;

// Atomic because a signal can arrive on any thread and at any moment.
std::atomic<bool> gQuitRequested{false};

extern "C" void QuitOnSignal(int)
{
    HostRequestQuit();
}

// SIGINT and SIGTERM end the program through its normal shut-down: the pump turns them into a
// WM_QUIT on the main thread.
void InstallQuitSignals()
{
    // The static initialiser runs once, so opening another window does not install the handlers
    // again.
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = QuitOnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
        return true;
    }();
    (void)installed;
}

}  // namespace

void HostRequestQuit()
{
    gQuitRequested = true;
}

bool HostIsHeadless()
{
    static const bool headless = [] {
        const char* value = std::getenv("QV_HEADLESS");
        // Only the exact value "1" counts, and later changes to the environment have no effect.
        return value && std::strcmp(value, "1") == 0;
    }();
    return headless;
}

bool HostCheckDisplay()
{
    return HostIsHeadless() || SdlCheckDisplay();
}

bool HostBackendOpenWindow(const char* title)
{
    InstallQuitSignals();
    return HostIsHeadless() ? HeadlessOpenWindow() : SdlOpenWindow(title);
}

void HostBackendCloseWindow()
{
    HostForgetGameFrame();
    if (HostIsHeadless())
        HeadlessCloseWindow();
    else
        SdlCloseWindow();
}

void HostBackendShowWindow(bool visible)
{
    if (!HostIsHeadless())
        SdlShowWindow(visible);
}

void HostBackendSetCursorVisible(bool visible)
{
    if (!HostIsHeadless())
        SdlSetCursorVisible(visible);
}

void HostBackendSizeWindow(int width, int height)
{
    if (HostIsHeadless())
        HeadlessSizeWindow(width, height);
    else
        SdlSizeWindow(width, height);
}

void HostBackendPump()
{
    // Reading and clearing in one step loses no request; several made before one pump become a
    // single WM_QUIT.
    if (gQuitRequested.exchange(false))
        PostQuitMessage(0);
    if (HostIsHeadless())
        HeadlessPump();
    else
        SdlPump();
}

void HostBackendIdle()
{
    if (HostIsHeadless())
        HeadlessIdle();
}

void HostBackendWait(std::int64_t atMostNanoseconds)
{
    if (HostIsHeadless()) {
        HeadlessIdle();
        return;
    }
    std::int64_t milliseconds = kLongestWaitMilliseconds;
    // Rounds up to whole milliseconds, then clamps: 2.5 ms waits 3, 50 ms waits 10, and 0 waits 1,
    // so the loop never spins without a pause.
    if (atMostNanoseconds != kHostWaitForInput)
        milliseconds = std::clamp<std::int64_t>((atMostNanoseconds + kNanosPerMilli - 1) / kNanosPerMilli, 1,
                                                kLongestWaitMilliseconds);
    SdlWait(static_cast<int>(milliseconds));
}
