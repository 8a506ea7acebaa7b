// The controls menus: each player's controller, its set-up switches and the redefinition of the
// keyboard keys.
#pragma once

#include "engine/sys/menu.h"

void ControlsMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void ControlsMenu_Draw(QV_MENU* menu);
void ControlsMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void ControlsMenu_SelectCalibrate(QV_MENU* menu, QV_MENU_ITEM* item);
void ControlsMenu_SelectController(QV_MENU* menu, QV_MENU_ITEM* item);
void ControllerSetupMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void ControllerSetupMenu_Draw(QV_MENU* menu);
void ControllerSetupMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void RedefineKeysMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void RedefineKeysMenu_Draw(QV_MENU* menu);
void RedefineKeysMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void RedefineKeysMenu_SelectKey(QV_MENU* menu, QV_MENU_ITEM* item);
void RedefineKeysMenu_SelectDone(QV_MENU* menu, QV_MENU_ITEM* item);

// Shared by the three control pages.
void ControlPage_Handler(QV_MENU* menu);
void ControlPage_Close(QV_MENU* menu);
