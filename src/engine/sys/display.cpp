#include "engine/sys/display.h"

#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display2d.h"
#include "host/ddraw/ddraw.h"

namespace {

constexpr const char* kSource = "Lowlevel/Pc/display";

HWND* gpWindowHandle = nullptr;
int gboReleaseDirectDraw = 0;

void RestoreIfLost(QV_SURFACE& surface)
{
    if (surface.lpSurface && surface.lpSurface->IsLost() == DDERR_SURFACELOST)
        surface.lpSurface->Restore();
}

}  // namespace

int gboFullScreen = 1;

BOOL InitGameWindow(HINSTANCE instance, HWND* windowOut, const char* name, WNDPROC procedure)
{
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    windowClass.lpszClassName = name;
    DWORD style;
    if (gboFullScreen) {
        windowClass.style = CS_VREDRAW | CS_HREDRAW;
        style = WS_POPUP | WS_SYSMENU;
    } else {
        windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW;
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    }
    if (!RegisterClass(&windowClass))
        return FALSE;

    HWND window = CreateWindowEx(WS_EX_TOPMOST, name, name, style, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                 GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance, nullptr);
    if (!window) {
        QvTryBoolFailed("Horror, window create failed!", __LINE__, kSource);
        return FALSE;
    }
    ShowWindow(window, gboFullScreen ? SW_SHOWMAXIMIZED : SW_HIDE);
    UpdateWindow(window);
    SetFocus(window);
    *windowOut = window;
    gpWindowHandle = windowOut;
    QvAddDestructor(WindowDestructor, "WindowDestructor");
    return TRUE;
}

int WindowDestructor()
{
    if (!gpWindowHandle)
        return FALSE;
    BOOL destroyed = DestroyWindow(*gpWindowHandle);
    *gpWindowHandle = nullptr;
    return destroyed;
}

void QvSetWindowed()
{
    gboFullScreen = 0;
}

void QvSetFullScreen()
{
    gboFullScreen = 1;
}

void QvReleaseDirectDrawOnReset()
{
    gboReleaseDirectDraw = 1;
}

// Contents are not redrawn: the next frame paints them again.
void QvRestoreSurfaces()
{
    if (!d2d)
        return;
    RestoreIfLost(d2d->PrimarySurface);
    RestoreIfLost(d2d->BackSurface);
    RestoreIfLost(d2d->ZBuffer);
    for (QV_SURFACE* surface : d2d->SurfaceList) {
        if (surface)
            RestoreIfLost(*surface);
    }
}
