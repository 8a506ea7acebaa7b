/*
 * Runs the SDL window: it opens it, turns its events into key and window messages, and draws the
 * frame shown last. SdlShowFrame uploads a frame into one streaming texture and Redraw paints that
 * texture, so a resize or an exposed window can be repainted without a new frame. SdlPump empties
 * the event queue, fits a newly framed window to the desktop once, and then publishes the
 * joysticks. Window, renderer, texture and their sizes are file-level state that SdlCloseWindow
 * resets, so that a later SdlOpenWindow starts afresh.
 */
#include "host/backend/sdl.h"

#include "host/backend/backend.h"
#include "host/backend/sdljoystick.h"

#include "host/win32/keyboard.h"
#include "host/win32/output.h"
#include "host/win32/window.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr HostSize kInitialSize{960, 720};
// The screen the game believes it has: the pictures it presents first.
constexpr HostSize kGameScreen{640, 480};
// The hit-test code that WM_SETCURSOR carries in the low word of its lParam: the pointer is over
// the client area.
constexpr LPARAM kHitClientArea = 1;

struct KeyPair {
    SDL_Scancode scancode;
    int virtualKey;
};

// Keys whose codes follow no common order. Both Enter keys give VK_RETURN, so the table cannot be
// turned round to find a scancode.
constexpr KeyPair kNamedKeys[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN},       {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, VK_BACK},      {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_SPACE, VK_SPACE},         {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},     {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},  {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1},     {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
    {SDL_SCANCODE_GRAVE, VK_OEM_3},         {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},   {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},   {SDL_SCANCODE_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_INSERT, VK_INSERT},       {SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR},        {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_END, VK_END},             {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},         {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_DOWN, VK_DOWN},           {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK}, {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY}, {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, VK_ADD},         {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0},        {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
    {SDL_SCANCODE_LCTRL, VK_LCONTROL},      {SDL_SCANCODE_LSHIFT, VK_LSHIFT},
    {SDL_SCANCODE_LALT, VK_LMENU},          {SDL_SCANCODE_RCTRL, VK_RCONTROL},
    {SDL_SCANCODE_RSHIFT, VK_RSHIFT},       {SDL_SCANCODE_RALT, VK_RMENU},
};

// Letters, digits, function keys and the keypad's digits run in order in both code sets.
constexpr std::array<int, SDL_NUM_SCANCODES> BuildKeyTable()
{
    // Zeroed first: a scancode that nothing below fills stays 0, which HandleKey takes as no key.
    std::array<int, SDL_NUM_SCANCODES> table{};
    for (int i = 0; i < 26; ++i)
        table[SDL_SCANCODE_A + i] = 'A' + i;
    for (int i = 0; i < 9; ++i)
        table[SDL_SCANCODE_1 + i] = '1' + i;
    // SDL places 0 after 9, on the main row and on the keypad, so neither zero fits the loops; the
    // keypad's is in kNamedKeys.
    table[SDL_SCANCODE_0] = '0';
    for (int i = 0; i < 12; ++i)
        table[SDL_SCANCODE_F1 + i] = VK_F1 + i;
    // Keypad 1 becomes VK_NUMPAD0 + 1, and the last step, i = 8, gives VK_NUMPAD0 + 9.
    for (int i = 0; i < 9; ++i)
        table[SDL_SCANCODE_KP_1 + i] = VK_NUMPAD0 + 1 + i;
    for (const KeyPair& pair : kNamedKeys)
        table[pair.scancode] = pair.virtualKey;
    return table;
}

// Built at compile time, so an index outside the table would stop the build.
constexpr std::array<int, SDL_NUM_SCANCODES> kKeyTable = BuildKeyTable();

SDL_Window* gWindow = nullptr;
SDL_Renderer* gRenderer = nullptr;
SDL_Texture* gTexture = nullptr;
// Whether FitFramedWindow has finished with this window; afterwards the player's own moves and
// sizes are left alone.
bool gFitted = false;
// The size gTexture was made with: SdlShowFrame compares it with each new frame, and Redraw passes
// it to HostLetterbox.
int gTextureWidth = 0;
int gTextureHeight = 0;

void Warn(const char* what)
{
    // SDL keeps only its latest error, so this has to be called before another SDL call can
    // replace it.
    HostWarn(std::string(what) + ": " + SDL_GetError());
}

bool Set(const char* variable)
{
    const char* value = std::getenv(variable);
    // A variable set to nothing counts as not set.
    return value && *value;
}

// A desktop names its display; a console's graphics device is there to be found. Without either
// SDL only gets as far as a driver that shows nothing, after its Wayland probe has complained on
// stderr. A video driver asked for by name is always tried.
bool DisplayExpected()
{
    return Set("SDL_VIDEODRIVER") || Set("DISPLAY") || Set("WAYLAND_DISPLAY") || ::access("/dev/dri", F_OK) == 0;
}

bool ShowsNothing(const char* driver)
{
    // SDL names no driver while video is not running; that null is not taken for a blind driver. A
    // blind driver the user asked for through SDL_VIDEODRIVER is accepted.
    const bool blind = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    return blind && !Set("SDL_VIDEODRIVER");
}

// A display named in the environment that SDL could not open is the player's to mend (a desktop
// that has gone, a mistyped number); SDL only says which driver it fell back to.
std::string WhyNothingShows(const char* driver)
{
    // With both variables set, only the Wayland display is named. The driver must not be null
    // here, which ShowsNothing has already made sure of.
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        if (Set(variable))
            return std::string("cannot open the display ") + std::getenv(variable) + " named by " + variable;
    }
    return std::string("SDL found only its ") + driver + " driver";
}

void TellNoDisplay(const std::string& why)
{
    HostWarn("Game: no display (" + why + "); run it on a desktop, or with QV_HEADLESS=1 for no window");
}

bool IntegerScaling()
{
    const char* value = std::getenv("QV_SCALE");
    return value && std::strcmp(value, "int") == 0;
}

// In the order in which SDL_GetWindowBordersSize fills them in. The zero defaults stand for a
// window that has no frame yet.
struct Borders {
    int top = 0, left = 0, bottom = 0, right = 0;
};

// The room a display's desktop leaves a window's client area, inside its panels and the window's
// own frame.
bool ClientRoom(int display, const Borders& borders, SDL_Rect* room)
{
    if (display < 0 || SDL_GetDisplayUsableBounds(display, room) != 0)
        return false;
    // A desktop of 1280 x 680 at (0, 40) with borders of 30 on top and 5 on the other sides leaves
    // 1270 x 645 at (5, 70).
    room->x += borders.left;
    room->y += borders.top;
    room->w -= borders.left + borders.right;
    room->h -= borders.top + borders.bottom;
    return true;
}

HostSize InitialSize()
{
    SDL_Rect room;
    // There is no window yet to ask for its display or borders, so the first display is measured
    // without a frame; FitFramedWindow corrects the size later.
    if (!ClientRoom(0, {}, &room))
        return kInitialSize;
    return HostFitWindow(kInitialSize, {room.w, room.h}, kGameScreen, IntegerScaling());
}

// The window's frame is known only once the desktop has framed the shown window: a window that
// then reaches past the desktop's room (under a panel, its title bar off the screen) is fitted
// inside it and centred there, once. A whole-multiple picture larger than the room keeps its title
// bar on the screen.
void FitFramedWindow()
{
    Borders borders;
    // Full screen has no frame to fit, and a desktop that cannot report borders will not do so
    // later, so the attempt ends here for good.
    if (SDL_GetWindowFlags(gWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP ||
        SDL_GetWindowBordersSize(gWindow, &borders.top, &borders.left, &borders.bottom, &borders.right) != 0) {
        gFitted = true;
        return;
    }
    // No borders yet: gFitted stays false and the next pump asks again.
    if (borders.top == 0 && borders.left == 0 && borders.bottom == 0 && borders.right == 0)
        return;
    gFitted = true;
    SDL_Rect room;
    if (!ClientRoom(SDL_GetWindowDisplayIndex(gWindow), borders, &room))
        return;
    SDL_Rect window;
    SDL_GetWindowPosition(gWindow, &window.x, &window.y);
    SDL_GetWindowSize(gWindow, &window.w, &window.h);
    SDL_Rect inside;
    // The window lies wholly inside the room exactly when cutting it to the room changes nothing;
    // then it stays where it is.
    if (SDL_IntersectRect(&window, &room, &inside) && SDL_RectEquals(&inside, &window))
        return;
    const HostSize size = HostFitWindow({window.w, window.h}, {room.w, room.h}, kGameScreen, IntegerScaling());
    SDL_SetWindowSize(gWindow, size.width, size.height);
    // Where the size exceeds the room the centring offset would be negative: 1280 in a room of
    // 1270 gives -5. Zero keeps the top left corner at the room's edge, and so the title bar in
    // view.
    SDL_SetWindowPosition(gWindow, room.x + std::max(0, (room.w - size.width) / 2),
                          room.y + std::max(0, (room.h - size.height) / 2));
}

void Redraw()
{
    if (!gRenderer)
        return;
    // The clear paints the bars round the picture, and the whole window while there is no texture.
    SDL_SetRenderDrawColor(gRenderer, 0, 0, 0, 255);
    SDL_RenderClear(gRenderer);
    if (gTexture) {
        int width = 0;
        int height = 0;
        // The renderer's output is measured in pixels; on a high-density display that is more than
        // the window size SDL_GetWindowSize reports.
        SDL_GetRendererOutputSize(gRenderer, &width, &height);
        HostViewRect view = HostLetterbox(width, height, gTextureWidth, gTextureHeight, IntegerScaling());
        SDL_Rect target{view.x, view.y, view.width, view.height};
        SDL_RenderCopy(gRenderer, gTexture, nullptr, &target);
    }
    SDL_RenderPresent(gRenderer);
}

void ToggleFullScreen()
{
    bool full = SDL_GetWindowFlags(gWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_SetWindowFullscreen(gWindow, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        Warn("SDL_SetWindowFullscreen");
    // The output size has changed, so the last frame is placed anew without waiting for the next.
    Redraw();
}

void HandleKey(const SDL_KeyboardEvent& key)
{
    int virtualKey = SdlScancodeToVirtualKey(key.keysym.scancode);
    bool down = key.type == SDL_KEYDOWN;
    if (down && virtualKey == VK_RETURN && (key.keysym.mod & KMOD_ALT)) {
        // Repeats are swallowed too, or holding the keys would switch back and forth.
        if (!key.repeat)
            ToggleFullScreen();
        return;
    }
    // The desktop's close shortcut, when no window manager took it on its way.
    if (down && virtualKey == VK_F4 && (key.keysym.mod & KMOD_ALT)) {
        HostRequestQuit();
        return;
    }
    // Keys without a code are dropped. Key repeats are passed on as further key-downs.
    if (virtualKey)
        HostPostKey(virtualKey, down);
}

void HandleWindowEvent(const SDL_WindowEvent& event)
{
    HWND window = HostMainWindow();
    switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        PostMessage(window, WM_ACTIVATEAPP, TRUE, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Keys let go while another window has the keyboard send no event here, so they are
        // released before the game hears of the change.
        HostReleaseAllKeys();
        PostMessage(window, WM_ACTIVATEAPP, FALSE, 0);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        HostRequestQuit();
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Shows the old frame at the new size at once; the posted WM_PAINT tells the game as well.
        Redraw();
        PostMessage(window, WM_PAINT, 0, 0);
        break;
    default:
        break;
    }
}

}  // namespace

bool SdlCheckDisplay()
{
    if (DisplayExpected())
        return true;
    TellNoDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
    return false;
}

int SdlScancodeToVirtualKey(int scancode)
{
    // Any int may be passed: one outside the table gives 0.
    return scancode >= 0 && scancode < SDL_NUM_SCANCODES ? kKeyTable[scancode] : 0;
}

bool SdlOpenWindow(const char* title)
{
    if (gWindow)
        return true;
    // Must come before SDL starts, which would otherwise install its own handlers for SIGINT and
    // SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        TellNoDisplay(SDL_GetError());
        return false;
    }
    // Starting SDL's video can succeed with a driver that shows nothing, so success alone does not
    // prove there is a display.
    if (ShowsNothing(SDL_GetCurrentVideoDriver())) {
        TellNoDisplay(WhyNothingShows(SDL_GetCurrentVideoDriver()));
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    const HostSize size = InitialSize();
    // Created hidden; SdlShowWindow brings it up, and only then can FitFramedWindow learn its
    // borders.
    gWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!gWindow) {
        Warn("SDL_CreateWindow");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // Software drawing is the fallback. Without any renderer the window still opens and takes
    // input, while Redraw and SdlShowFrame return at once.
    gRenderer = SDL_CreateRenderer(gWindow, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!gRenderer)
        gRenderer = SDL_CreateRenderer(gWindow, -1, SDL_RENDERER_SOFTWARE);
    if (!gRenderer)
        Warn("SDL_CreateRenderer");
    SdlOpenJoysticks();
    return true;
}

void SdlCloseWindow()
{
    SdlCloseJoysticks();
    // The order matters: destroying the renderer frees its textures, and the renderer in turn
    // needs its window.
    if (gTexture)
        SDL_DestroyTexture(gTexture);
    if (gRenderer)
        SDL_DestroyRenderer(gRenderer);
    // Video is shut down only if a window was open, which pairs it with the one start in
    // SdlOpenWindow; the failing paths there undo their own.
    if (gWindow) {
        SDL_DestroyWindow(gWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    gTexture = nullptr;
    gRenderer = nullptr;
    gWindow = nullptr;
    gFitted = false;
    gTextureWidth = gTextureHeight = 0;
}

void SdlShowWindow(bool visible)
{
    if (!gWindow)
        return;
    if (visible) {
        SDL_ShowWindow(gWindow);
        SDL_RaiseWindow(gWindow);
    } else {
        SDL_HideWindow(gWindow);
    }
}

void SdlSetCursorVisible(bool visible)
{
    if (gWindow)
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlSizeWindow(int width, int height)
{
    if (!gWindow || width <= 0 || height <= 0)
        return;
    SDL_SetWindowSize(gWindow, width, height);
    // Redrawn at once, so the last frame is placed in the new size before the next one arrives.
    Redraw();
}

void SdlPump()
{
    if (!gWindow)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            HandleKey(event.key);
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(event.window);
            break;
        case SDL_QUIT:
            HostRequestQuit();
            break;
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
            SdlJoystickDeviceEvent(event);
            break;
        case SDL_MOUSEMOTION:
            // Each movement asks the game's window to set its cursor; before that window exists
            // the movement is dropped.
            if (HWND window = HostMainWindow())
                SendMessage(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), kHitClientArea);
            break;
        default:
            break;
        }
    }
    // Tried after the queue is empty, and only while the window is shown, as a hidden one has no
    // frame to measure.
    if (!gFitted && (SDL_GetWindowFlags(gWindow) & SDL_WINDOW_SHOWN))
        FitFramedWindow();
    SdlPublishJoysticks();
}

void SdlWait(int milliseconds)
{
    // With a null event SDL leaves the event in the queue, so the next SdlPump still receives it.
    // Without a window there is nothing to wait for and the time is slept through.
    if (gWindow)
        SDL_WaitEventTimeout(nullptr, milliseconds);
    else
        SDL_Delay(static_cast<Uint32>(milliseconds));
}

void SdlShowFrame(const HostFrame& frame)
{
    if (!gRenderer)
        return;
    // The texture is kept while the frame size stays the same. If making a new one fails, gTexture
    // is null and the next frame tries again.
    if (!gTexture || gTextureWidth != frame.width || gTextureHeight != frame.height) {
        if (gTexture)
            SDL_DestroyTexture(gTexture);
        gTexture = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                     frame.height);
        if (!gTexture) {
            Warn("SDL_CreateTexture");
            return;
        }
        gTextureWidth = frame.width;
        gTextureHeight = frame.height;
    }
    // Four bytes a pixel with no padding: a frame 640 wide has rows of 2560 bytes. The texture's
    // format matches HostFrame's 0x00RRGGBB, so nothing is converted here.
    SDL_UpdateTexture(gTexture, nullptr, frame.pixels.data(), frame.width * 4);
    Redraw();
}
