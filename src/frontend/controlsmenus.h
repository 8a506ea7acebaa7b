// The controls menus: each local player's controller (their keyboard or a joystick) and its kind,
// the analogue and force-feedback switches of an analogue controller, and the key or button of
// each driving action. The result is the player's control block in the game record, a copy of
// it kept for the controller, and the bindings of the player's keyboard record.
#pragma once

#include "engine/sys/menu.h"

// The driving actions the redefinition edits, and the one more the block keeps.
constexpr int CONTROL_ACTIONS = 8;

// The page the controls menus are on: 1 controls, 2 controller set-up, 3 key redefinition,
// 4 waiting for a key or button.
constexpr int CONTROL_PAGE_CONTROLS = 1;
constexpr int CONTROL_PAGE_SETUP = 2;
constexpr int CONTROL_PAGE_KEYS = 3;
constexpr int CONTROL_PAGE_CAPTURE = 4;

void SettingsMenu_SelectPlayerControls(QV_MENU* menu, QV_MENU_ITEM* item);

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

// Puts back the controls the player had when a choice of controller was begun on the controls
// page and not yet confirmed, so that the settings kept at a quit are those the player confirmed.
void ForgetUnconfirmedControls();

// The first function bit from bit 2 that no action's mask uses (bits 2 and 3, the stick's up and
// down, skipped on a pad of six buttons or more). Bits 2 to 7 come first, then the higher ones a
// keyboard can also bind: two actions given one bit would share one key, the one bound last.
// There are more bits than actions; 0 when none is free.
int NextFreeButton();

// What the redefinition holds while it is open, for the drawing and for tests.
int GetControlPageState();
int GetWorkingKey(int action);
int GetWorkingMask(int action);
