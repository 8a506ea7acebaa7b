#include "frontend/controlsmenus.h"

#include "common/standin.h"
#include "frontend/standinmenu.h"

QV_STAND_IN void ControlsMenu_Initialise(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void ControlsMenu_Draw(QV_MENU* menu)
{
    DrawStandInMenu(menu);
}
QV_STAND_IN void ControlsMenu_Exit(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void ControlsMenu_SelectCalibrate(QV_MENU* menu, QV_MENU_ITEM* item) {}
QV_STAND_IN void ControlsMenu_SelectController(QV_MENU* menu, QV_MENU_ITEM* item) {}
QV_STAND_IN void ControllerSetupMenu_Initialise(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void ControllerSetupMenu_Draw(QV_MENU* menu)
{
    DrawStandInMenu(menu);
}
QV_STAND_IN void ControllerSetupMenu_Exit(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void RedefineKeysMenu_Initialise(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void RedefineKeysMenu_Draw(QV_MENU* menu)
{
    DrawStandInMenu(menu);
}
QV_STAND_IN void RedefineKeysMenu_Exit(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void RedefineKeysMenu_SelectKey(QV_MENU* menu, QV_MENU_ITEM* item) {}
QV_STAND_IN void RedefineKeysMenu_SelectDone(QV_MENU* menu, QV_MENU_ITEM* item) {}
QV_STAND_IN void ControlPage_Handler(QV_MENU* menu) {}
QV_STAND_IN void ControlPage_Close(QV_MENU* menu) {}
