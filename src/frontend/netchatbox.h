// The network chat's box on the staging menu: the last line said while the chat is closed, all
// of them and the line being typed while it is open, with the hint of how to open or close it.
#pragma once

#include "engine/sys/menu.h"

// Drawn at the menus' x position, in the menu's fonts.
void DrawNetChat(QV_MENU* menu);
