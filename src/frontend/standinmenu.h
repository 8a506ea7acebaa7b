// A plain list drawing for the menus whose own drawing is not built yet: the title and every
// shown item in a column at the menu's place on the canvas, values beside their items. It serves
// only the least bodies of those menus' Draw callbacks; once the last of them is built it goes.
#pragma once

#include "engine/sys/menu.h"

void DrawStandInMenu(QV_MENU* menu);
