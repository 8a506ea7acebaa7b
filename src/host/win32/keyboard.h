// Virtual-key codes and the keyboard table. The event pump (main thread) writes the table; the
// game reads it through GetAsyncKeyState from the main thread or the timer thread.
#pragma once

#include "host/win32/windef.h"

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_NUMPAD7 = 0x67;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F4 = 0x73;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F12 = 0x7B;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
constexpr int VK_OEM_1 = 0xBA;
constexpr int VK_OEM_PLUS = 0xBB;
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_MINUS = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2 = 0xBF;
constexpr int VK_OEM_3 = 0xC0;
constexpr int VK_OEM_4 = 0xDB;
constexpr int VK_OEM_5 = 0xDC;
constexpr int VK_OEM_6 = 0xDD;
constexpr int VK_OEM_7 = 0xDE;

// High bit: the key is down now. Low bit: it went down since the previous call for that key.
// Codes outside 0..255 read as up.
SHORT GetAsyncKeyState(int virtualKey);
// High bit: the key is down. Low bit: the key is toggled on (NumLock and the like).
SHORT GetKeyState(int virtualKey);
// The 256 key bytes: bit 7 down, bit 0 toggled. Setting writes only the toggles; the keys held
// stay as the keyboard has them.
BOOL GetKeyboardState(BYTE* keys);
BOOL SetKeyboardState(const BYTE* keys);

// The key that types the character on the keyboard: the virtual-key code in the low byte, the
// shift state in the high byte (1 Shift); -1 for a character no key types.
SHORT VkKeyScanA(char character);

// Records a key going down or up. A left or right Shift, Control or Alt also moves the
// combined key, which is down while either side is.
void HostSetKeyState(int virtualKey, bool down);
// A key the window system reports going down or up. The polls (GetAsyncKeyState and its twins)
// read its changes in order, each once a poll has read the key as it was and 15 ms more, or once
// the key has read as it was for 250 ms unread: the game polls the keyboard once a tick, and a tap
// between two polls, a press and its release taken from the window system in one pump of a slow
// frame, or the short release of a doubled letter typed fast would otherwise never be read.
void HostKeyEvent(int virtualKey, bool down);
void HostReleaseAllKeys();
// Whether the key is held now, without touching its pressed-since-last-call bit.
bool HostIsKeyDown(int virtualKey);
// The code a key message carries: the combined code for a left or right Shift, Control or Alt.
int HostMessageKey(int virtualKey);
