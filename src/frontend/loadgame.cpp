#include "frontend/loadgame.h"

#include "common/standin.h"
#include "frontend/standinmenu.h"

QV_STAND_IN void LoadGameSlotSelect_Initialise(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void LoadGameSlotSelect_Handler(QV_MENU* menu) {}
QV_STAND_IN void LoadGameSlotSelect_Draw(QV_MENU* menu)
{
    DrawStandInMenu(menu);
}
QV_STAND_IN void LoadGameSlotSelect_Exit(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void LoadGameSlotSelect_Close(QV_MENU* menu) {}
QV_STAND_IN void LoadGameSlotSelect_DrawSlot(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current) {}
QV_STAND_IN void LoadGameSlotSelect_SelectSlot(QV_MENU* menu, QV_MENU_ITEM* item) {}
