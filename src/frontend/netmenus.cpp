#include "frontend/netmenus.h"

#include "common/standin.h"
#include "frontend/standinmenu.h"
#include "game/car/gamebits.h"

int gnNetLinkDevice = 0;
int gnNetLinkState = 0;

QV_STAND_IN void ResetNetworkPlayers(int flag)
{
    if (flag)
        gboNetworkGame = 0;
}

QV_STAND_IN void NetConnectionMenu_Initialise(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void NetConnectionMenu_Handler(QV_MENU* menu) {}
QV_STAND_IN void NetConnectionMenu_Draw(QV_MENU* menu)
{
    DrawStandInMenu(menu);
}
QV_STAND_IN void NetConnectionMenu_Exit(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void NetConnectionMenu_Close(QV_MENU* menu) {}
QV_STAND_IN void NetConnectionMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current) {}
QV_STAND_IN void NetConnectionMenu_DrawCountItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current) {}

QV_STAND_IN void NetSessionMenu_Initialise(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void NetSessionMenu_Handler(QV_MENU* menu) {}
QV_STAND_IN void NetSessionMenu_Draw(QV_MENU* menu)
{
    DrawStandInMenu(menu);
}
QV_STAND_IN void NetSessionMenu_Exit(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void NetSessionMenu_Close(QV_MENU* menu) {}
QV_STAND_IN void NetSessionMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current) {}

QV_STAND_IN void NetStagingMenu_Initialise(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void NetStagingMenu_Handler(QV_MENU* menu) {}
QV_STAND_IN void NetStagingMenu_Draw(QV_MENU* menu)
{
    DrawStandInMenu(menu);
}
QV_STAND_IN void NetStagingMenu_Exit(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void NetStagingMenu_Close(QV_MENU* menu) {}
QV_STAND_IN void NetStagingMenu_DrawGoItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current) {}
QV_STAND_IN void NetStagingMenu_DrawCountryItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current) {}
QV_STAND_IN void NetStagingMenu_DrawStageItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current) {}

QV_STAND_IN void NetLobbyMenu_Initialise(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void NetLobbyMenu_Handler(QV_MENU* menu) {}
QV_STAND_IN void NetLobbyMenu_Draw(QV_MENU* menu)
{
    DrawStandInMenu(menu);
}
QV_STAND_IN void NetLobbyMenu_Exit(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void NetLobbyMenu_Close(QV_MENU* menu) {}
