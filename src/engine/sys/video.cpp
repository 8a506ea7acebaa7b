/*
 * Plays movie files in the main window, by MCI commands or through a DirectShow filter graph. On
 * the MCI path a player opens the driver, then the movie, sets its rectangle, starts it, and waits
 * for MM_MCINOTIFY or a key before closing movie and driver in that order. QvUpdateMovie() spreads
 * these steps over repeated calls instead of looping until the end. One device id and a few flags
 * hold the state of the single open movie. The DirectShow player uses none of that state and
 * blocks until its graph has finished.
 */
#include "engine/sys/video.h"

#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/file.h"
#include "engine/sys/main.h"
#include "host/com/dshow.h"
#include "host/win32/keyboard.h"
#include "host/win32/window.h"
#include "host/winmm/mci.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* kSource = "qv_video";
constexpr int kPathSize = 260;

BOOL gboMovieOpen = FALSE;
BOOL gboMoviePlaying = FALSE;
MCIDEVICEID guMovieDevice = 0;
BOOL gboMovieStarted = FALSE;
bool gSpaceWasDown = false;
bool gEndKeyWasDown = false;

// No separator is added between directory and name, so one of them must supply it. With cdOnly,
// QV_MOVIE_HARD_DRIVE falls through to the name as given; a null file or directory counts as
// empty.
std::string MoviePath(const char* file, int pathKind, bool cdOnly)
{
    const char* name = file != nullptr ? file : "";
    if (pathKind == QV_MOVIE_CD) {
        const char* cd = QvGetCDPath();
        return std::string(cd != nullptr ? cd : "") + name;
    }
    if (pathKind == QV_MOVIE_HARD_DRIVE && !cdOnly) {
        const char* hd = QvGetHardDrivePath();
        return std::string(hd != nullptr ? hd : "") + name;
    }
    return name;
}

void FlipToGdi()
{
    // Page flipping can leave a surface on show that GDI doesn't draw to; this brings GDI's own
    // surface to the front, so that the movie window can be seen.
    if (d2d != nullptr && d2d->lpDD != nullptr)
        d2d->lpDD->FlipToGDISurface();
}

bool KeyDown(int key)
{
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

// A key that ends a movie counts when it goes down while the movie plays: the press that started
// the movie does not end it.
bool EndKeyPressed(int first, int second)
{
    // Both keys share one flag: while one is held, pressing the other doesn't count as a new
    // press.
    const bool down = KeyDown(first) || KeyDown(second);
    const bool pressed = down && !gEndKeyWasDown;
    gEndKeyWasDown = down;
    return pressed;
}

// Space pauses on the press and resumes on the next one: a held key does not flicker.
void PauseOnSpace()
{
    const bool down = KeyDown(VK_SPACE);
    if (down && !gSpaceWasDown)
        ToggleMoviePause();
    gSpaceWasDown = down;
}

void WaitWhileInactive()
{
    // The thread sleeps until a message arrives, then handles just that one, so that the caller
    // looks at gfIsActive again after each.
    WaitMessage();
    MSG message;
    if (GetMessage(&message, nullptr, 0, 0) > 0)
        DispatchMessage(&message);
}

// The loop of the blocking players: until the movie's end message or a key that ends it.
void RunMovieLoop(bool pauses, bool dispatchActivation)
{
    gSpaceWasDown = KeyDown(VK_SPACE);
    // Taken as held whatever the keys' real state, so both keys have to be seen up once before a
    // press can end the movie.
    gEndKeyWasDown = true;
    for (;;) {
        MSG message;
        if (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == MM_MCINOTIFY)
                return;
            if (message.message == WM_QUIT) {
                // PeekMessage() has removed the quit message, so it is posted again for whichever
                // message loop runs next.
                PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
            if (dispatchActivation || message.message != WM_ACTIVATEAPP)
                DispatchMessage(&message);
        }
        if (!gfIsActive) {
            WaitWhileInactive();
            continue;
        }
        if (pauses) {
            PauseOnSpace();
            if (EndKeyPressed(VK_RETURN, VK_ESCAPE))
                return;
        } else if (EndKeyPressed(VK_SPACE, VK_ESCAPE)) {
            return;
        }
    }
}

}  // namespace

BOOL InitAVIDriver()
{
    MCI_ANIM_OPEN_PARMS open{};
    open.lpstrDeviceType = "avivideo";
    if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, reinterpret_cast<DWORD_PTR>(&open)) != 0)
        QvTryBoolFailed("InitAVIDriver() failed", __LINE__, kSource);
    QvLog("avi driver initialised");
    return TRUE;
}

void CloseAVIDriver()
{
    mciSendCommand(mciGetDeviceID("avivideo"), MCI_CLOSE, 0, 0);
}

BOOL OpenMovie(HWND window, const char* path)
{
    if (gboMovieOpen) {
        QvTryBoolFailed("Movie open", __LINE__, kSource);
        // guMovieDevice holds one id, so the earlier movie is closed before the new open
        // overwrites it.
        CloseMovie(window);
    }
    MCI_ANIM_OPEN_PARMS open{};
    open.lpstrElementName = path;
    open.dwStyle = 0;
    open.hWndParent = window;
    if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_ANIM_OPEN_WS | MCI_ANIM_OPEN_PARENT,
                       reinterpret_cast<DWORD_PTR>(&open)) != 0) {
        QvTryBoolFailed(QvFormatString("Cannot open Movie - '%s'", path), __LINE__, kSource);
        gboMovieOpen = FALSE;
        return FALSE;
    }
    guMovieDevice = open.wDeviceID;
    gboMovieOpen = TRUE;
    MCI_ANIM_WINDOW_PARMS show{};
    show.hWnd = window;
    show.nCmdShow = SW_SHOW;
    mciSendCommand(guMovieDevice, MCI_WINDOW, MCI_ANIM_WINDOW_HWND | MCI_ANIM_WINDOW_STATE,
                   reinterpret_cast<DWORD_PTR>(&show));
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    return TRUE;
}

void SetMovieRect(int x, int y, int width, int height)
{
    if (!gboMovieOpen)
        return;
    MCI_ANIM_RECT_PARMS put{};
    // MCI_PUT reads the last two RECT members as width and height, not as right and bottom edges.
    put.rc = {x, y, width, height};
    mciSendCommand(guMovieDevice, MCI_PUT, MCI_ANIM_RECT | MCI_ANIM_PUT_DESTINATION, reinterpret_cast<DWORD_PTR>(&put));
}

void PlayMovie(HWND window)
{
    if (gboMoviePlaying || !gboMovieOpen) {
        QvTryBoolFailed("failed to send play command to device", __LINE__, kSource);
        return;
    }
    gboMoviePlaying = TRUE;
    MCI_PLAY_PARMS play{};
    // MCI takes the window handle in the low word of dwCallback and posts MM_MCINOTIFY there when
    // the play ends; RunMovieLoop() and QvUpdateMovie() watch for it.
    play.dwCallback = reinterpret_cast<std::uintptr_t>(window) & 0xFFFF;
    mciSendCommand(guMovieDevice, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play));
}

void ToggleMoviePause()
{
    if (gboMoviePlaying) {
        gboMoviePlaying = FALSE;
        mciSendCommand(guMovieDevice, MCI_PAUSE, 0, 0);
    } else {
        gboMoviePlaying = TRUE;
        mciSendCommand(guMovieDevice, MCI_PLAY, 0, 0);
    }
}

void CloseMovie(HWND window)
{
    if (!gboMovieOpen)
        return;
    mciSendCommand(guMovieDevice, MCI_CLOSE, 0, 0);
    gboMoviePlaying = FALSE;
    gboMovieOpen = FALSE;
    // Erases the background too, so that the last frame doesn't stay on the window.
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
}

void RewindMovie()
{
    if (!gboMovieOpen)
        return;
    // Cleared so that a following PlayMovie() is accepted; with the flag still up it would only
    // report a failure.
    gboMoviePlaying = FALSE;
    mciSendCommand(guMovieDevice, MCI_SEEK, MCI_SEEK_TO_START, 0);
}

BOOL QvIsMoviePlaying()
{
    return gboMoviePlaying;
}

void QvStopMovie()
{
    // The movie is closed before the driver that plays it. Clearing gboMovieStarted below makes
    // the next QvUpdateMovie() open its file afresh.
    CloseMovie(ghMainWindow);
    CloseAVIDriver();
    gboMovieStarted = FALSE;
    gboMovieOpen = FALSE;
}

void QvPlayMovie(const char* file, const QV_MOVIE_RECT* rect, int pathKind)
{
    const std::string path = MoviePath(file, pathKind, false);
    FlipToGdi();
    InitAVIDriver();
    if (!OpenMovie(ghMainWindow, path.c_str()))
        return;
    if (rect != nullptr)
        SetMovieRect(rect->x, rect->y, rect->width, rect->height);
    PlayMovie(ghMainWindow);
    // Space pauses here, and Return or Escape ends the movie; the other two callers pass false for
    // pauses, so Space ends theirs.
    RunMovieLoop(true, false);
    QvStopMovie();
}

BOOL QvPlayMovieFullScreen(const char* file, const QV_MOVIE_POSITION* position, int pathKind)
{
    const std::string path = MoviePath(file, pathKind, false);
    RECT workArea{};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &workArea, 0);
    InitAVIDriver();
    OpenMovie(ghMainWindow, path.c_str());
    SetMovieRect(position != nullptr ? position->x : 0, position != nullptr ? position->y : 0, 1024, 768);
    PlayMovie(ghMainWindow);
    RunMovieLoop(false, true);
    QvStopMovie();
    return SystemParametersInfo(SPI_SETWORKAREA, 0, &workArea, 0);
}

BOOL QvPlayMovieSmall(const char* file, int pathKind)
{
    const std::string path = MoviePath(file, pathKind, true);
    FlipToGdi();
    InitAVIDriver();
    if (!OpenMovie(ghMainWindow, path.c_str()))
        return TRUE;
    SetMovieRect(0, 0, 320, 240);
    PlayMovie(ghMainWindow);
    RunMovieLoop(false, true);
    QvStopMovie();
    return TRUE;
}

BOOL QvUpdateMovie(const char* file, const QV_MOVIE_RECT* rect, int pathKind)
{
    // Only the call that starts the movie uses file, rect and pathKind; later calls ignore them
    // until QvStopMovie() drops the flag.
    if (!gboMovieStarted) {
        const std::string path = MoviePath(file, pathKind, true);
        FlipToGdi();
        InitAVIDriver();
        OpenMovie(ghMainWindow, path.c_str());
        if (rect != nullptr)
            SetMovieRect(rect->x, rect->y, rect->width, rect->height);
        PlayMovie(ghMainWindow);
        gboMovieStarted = TRUE;
    }
    MSG message;
    if (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == MM_MCINOTIFY) {
            QvStopMovie();
            return FALSE;
        }
        DispatchMessage(&message);
    }
    if (gfIsActive)
        return TRUE;
    QvLog("gfIsActive is FALSE");
    WaitWhileInactive();
    return TRUE;
}

BOOL QvPlayMovieDirectShow(const char* file, int pathKind, int flags)
{
    const std::string path = MoviePath(file, pathKind, false);
    if (d2d != nullptr)
        FlipToGdi();
    WCHAR wide[kPathSize] = {};
    // Zero means failure, which includes a path that needs more than 260 wide characters with its
    // terminator.
    if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, path.c_str(), -1, wide, kPathSize) == 0)
        return FALSE;
    if (CoInitialize(nullptr) != S_OK)
        return FALSE;
    IMediaControl* control = nullptr;
    IVideoWindow* window = nullptr;
    IGraphBuilder* builder = nullptr;
    IMediaEvent* events = nullptr;
    // The first failure stays in result: each later step runs only on S_OK, so control skips down
    // to the releases, where faces never obtained are still null.
    HRESULT result = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaControl,
                                      reinterpret_cast<void**>(&control));
    if (result == S_OK)
        result = control->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window));
    if (result == S_OK)
        result = control->QueryInterface(IID_IGraphBuilder, reinterpret_cast<void**>(&builder));
    if (result == S_OK)
        result = control->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    // Hidden and without auto-show before the file is rendered, so that no window appears until
    // the graph has been paused, ready to run.
    if (result == S_OK)
        result = window->put_Visible(0);
    if (result == S_OK)
        result = window->put_AutoShow(0);
    if (result == S_OK)
        result = builder->RenderFile(wide, nullptr);
    if (result == S_OK && (flags & 1))
        result = window->put_FullScreenMode(1);
    if (result == S_OK)
        SetWindowLong(ghMainWindow, GWL_EXSTYLE, GetWindowLong(ghMainWindow, GWL_EXSTYLE) | WS_EX_TOPMOST);
    if (result == S_OK)
        result = control->Pause();
    if (result == S_OK)
        result = window->put_Visible(1);
    if (result == S_OK)
        result = control->Run();
    long code = 0;
    // Blocks for the whole movie with no time limit; no key is polled here, so the keys of
    // RunMovieLoop() don't apply.
    if (result == S_OK)
        result = events->WaitForCompletion(static_cast<long>(INFINITE), &code);
    // The faces must be released before CoUninitialize(), which may unload the code behind them.
    for (IGraphFace* face : {static_cast<IGraphFace*>(events), static_cast<IGraphFace*>(builder),
                             static_cast<IGraphFace*>(window), static_cast<IGraphFace*>(control)}) {
        if (face != nullptr)
            face->Release();
    }
    CoUninitialize();
    return result == S_OK;
}
