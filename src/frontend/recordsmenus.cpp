#include "frontend/recordsmenus.h"

#include "common/standin.h"
#include "frontend/standinmenu.h"

QV_STAND_IN void RecordsMenu_Initialise(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void RecordsMenu_Handler(QV_MENU* menu) {}
QV_STAND_IN void RecordsMenu_Draw(QV_MENU* menu)
{
    DrawStandInMenu(menu);
}
QV_STAND_IN void RecordsMenu_Exit(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void RecordsMenu_Close(QV_MENU* menu) {}
QV_STAND_IN void RecordsMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current) {}
QV_STAND_IN void RecordsTableMenu_Initialise(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void RecordsTableMenu_SelectItem(QV_MENU* menu, QV_MENU_ITEM* item) {}
