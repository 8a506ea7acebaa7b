// The network menus: the choice of a link, the session list, the host's staging menu, the
// waiting lobby and the chat, and the network players of the game record.
#pragma once

#include "engine/sys/menu.h"

// The link the network menus chose (0 until they are first used) and whether they left it open.
extern int gnNetLinkDevice;
extern int gnNetLinkState;

// With flag set the network game and host flags are cleared as well.
void ResetNetworkPlayers(int flag);

void NetConnectionMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void NetConnectionMenu_Handler(QV_MENU* menu);
void NetConnectionMenu_Draw(QV_MENU* menu);
void NetConnectionMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void NetConnectionMenu_Close(QV_MENU* menu);
void NetConnectionMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void NetConnectionMenu_DrawCountItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);

void NetSessionMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void NetSessionMenu_Handler(QV_MENU* menu);
void NetSessionMenu_Draw(QV_MENU* menu);
void NetSessionMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void NetSessionMenu_Close(QV_MENU* menu);
void NetSessionMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);

void NetStagingMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void NetStagingMenu_Handler(QV_MENU* menu);
void NetStagingMenu_Draw(QV_MENU* menu);
void NetStagingMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void NetStagingMenu_Close(QV_MENU* menu);
void NetStagingMenu_DrawGoItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void NetStagingMenu_DrawCountryItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void NetStagingMenu_DrawStageItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);

void NetLobbyMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void NetLobbyMenu_Handler(QV_MENU* menu);
void NetLobbyMenu_Draw(QV_MENU* menu);
void NetLobbyMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void NetLobbyMenu_Close(QV_MENU* menu);
