#include "host/win32/output.h"

#include "host/win32/window.h"
#include "host/winmm/timer.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr UINT kButtonMask = 0x000F;
constexpr UINT kDefaultMask = 0x0F00;
constexpr int kDefaultShift = 8;

struct ButtonSet {
    std::array<int, 3> buttons;
    int count;
};

constexpr std::array<ButtonSet, 6> kButtonSets{{
    {{IDOK, 0, 0}, 1},
    {{IDOK, IDCANCEL, 0}, 2},
    {{IDABORT, IDRETRY, IDIGNORE}, 3},
    {{IDYES, IDNO, IDCANCEL}, 3},
    {{IDYES, IDNO, 0}, 2},
    {{IDRETRY, IDCANCEL, 0}, 2},
}};

// A message box runs its own loop while it is up, which dispatches what reaches the thread's
// windows meanwhile; the quit message stays queued for the caller's loop. Only the main thread
// has windows.
void DispatchWhileShown()
{
    if (HostIsTimerThread())
        return;
    MSG message;
    while (PeekMessage(&message, nullptr, 1, WM_QUIT - 1, PM_REMOVE) ||
           PeekMessage(&message, nullptr, WM_QUIT + 1, ~0u, PM_REMOVE))
        DispatchMessage(&message);
}

// A real box stays up until it is answered, and this one is answered at once; so a caller that
// shows the same box on every pass of a wait (the insert-disc prompt) would repeat it endlessly.
// A box like the one shown last is taken as still up, and not written again.
std::string gLastBox;
std::mutex gLastBoxMutex;

bool DebugOutputWanted()
{
    static const bool wanted = [] {
        const char* value = std::getenv("QV_DEBUG_OUTPUT");
        return value && std::strcmp(value, "1") == 0;
    }();
    return wanted;
}

}  // namespace

void OutputDebugString(LPCSTR text)
{
    if (text && DebugOutputWanted())
        std::fputs(text, stderr);
}

void HostWarn(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
}

int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    const std::string box = std::string("[") + (caption ? caption : "Error") + "] " + (text ? text : "");
    {
        std::lock_guard lock(gLastBoxMutex);
        if (box != gLastBox)
            HostWarn(box);
        gLastBox = box;
    }
    DispatchWhileShown();
    UINT kind = type & kButtonMask;
    const ButtonSet& set = kButtonSets[kind < kButtonSets.size() ? kind : 0];
    int wanted = static_cast<int>((type & kDefaultMask) >> kDefaultShift);
    return set.buttons[wanted < set.count ? wanted : 0];
}

void HostCloseMessageBox()
{
    std::lock_guard lock(gLastBoxMutex);
    gLastBox.clear();
}
