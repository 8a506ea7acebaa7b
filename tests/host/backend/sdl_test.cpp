#include "host/backend/sdl.h"

#include "host/backend/backend.h"
#include "host/win32/keyboard.h"
#include "host/win32/window.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct KeyCase {
    SDL_Scancode scancode;
    int virtualKey;
};

// The runs that are filled by counting, their ends, and a few named keys on either side of them.
TEST(SdlKeys, ScancodesBecomeVirtualKeys)
{
    const KeyCase cases[] = {
        {SDL_SCANCODE_A, 'A'},          {SDL_SCANCODE_Z, 'Z'},          {SDL_SCANCODE_1, '1'},
        {SDL_SCANCODE_9, '9'},          {SDL_SCANCODE_0, '0'},          {SDL_SCANCODE_F1, VK_F1},
        {SDL_SCANCODE_F12, VK_F12},     {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1}, {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9},
        {SDL_SCANCODE_KP_0, VK_NUMPAD0}, {SDL_SCANCODE_RETURN, VK_RETURN}, {SDL_SCANCODE_KP_ENTER, VK_RETURN},
        {SDL_SCANCODE_ESCAPE, VK_ESCAPE}, {SDL_SCANCODE_UP, VK_UP},     {SDL_SCANCODE_RALT, VK_RMENU},
        {SDL_SCANCODE_LSHIFT, VK_LSHIFT}, {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
        {SDL_SCANCODE_APPLICATION, 0},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(SdlScancodeToVirtualKey(c.scancode), c.virtualKey) << SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(SdlScancodeToVirtualKey(-1), 0);
    EXPECT_EQ(SdlScancodeToVirtualKey(SDL_NUM_SCANCODES), 0);
}

SDL_Event WindowEvent(Uint8 kind)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    return event;
}

SDL_Event KeyEvent(SDL_Scancode scancode, Uint16 modifiers)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = modifiers;
    return event;
}

// The window's close button, the end of SDL's last window and the desktop's close shortcut each
// ask for the normal shut-down, as SIGTERM does: the next pump posts the quit message. F4 alone
// is an ordinary key.
TEST(SdlWindow, CloseRequestsEndTheProgram)
{
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(SdlOpenWindow("close test"));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    const struct {
        SDL_Event event;
        bool quits;
    } cases[] = {
        {WindowEvent(SDL_WINDOWEVENT_CLOSE), true},
        {quit, true},
        {KeyEvent(SDL_SCANCODE_F4, KMOD_LALT), true},
        {KeyEvent(SDL_SCANCODE_F4, KMOD_NONE), false},
    };
    for (const auto& c : cases) {
        SDL_Event event = c.event;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        SdlPump();
        HostBackendPump();
        MSG message;
        EXPECT_EQ(PeekMessage(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0, c.quits) << event.type;
        HostSetKeyState(VK_F4, false);
    }
    SdlCloseWindow();
}

}  // namespace
