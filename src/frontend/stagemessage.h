// The message the menus open with when the game came back from a stage that could not be loaded:
// what went wrong, over the menus' background, and the way back to the main menu. It is the
// engine's question box with a single answer; Return or Escape puts it away.
#pragma once

#include "host/win32/windef.h"

// On the main thread, as the menus are set up: raises the message when the game left one.
void StageMessage_Begin();
BOOL StageMessage_IsUp();
// On the front-end tick, while the message is up, in place of the menus' input.
void StageMessage_Tick(int menuFlags);
void StageMessage_Draw();
