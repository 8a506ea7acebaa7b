#include "host/backend/sdl.h"

#include "host/win32/keyboard.h"

#include <SDL.h>

#include <gtest/gtest.h>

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

}  // namespace
