// The network connection menu: the DirectPlay providers of the machine to choose from, and for
// a host the car-state rate; leaving it forward opens the link on the chosen provider and
// either creates a session (the host) or searches for sessions to join.
#pragma once

#include "engine/sys/menu.h"

constexpr int kNetProviderItems = 7;
constexpr int kNetRateItem = 7;
constexpr int kNetProviderNameSize = 30;

extern char gaszNetProviderNames[kNetProviderItems][kNetProviderNameSize];

void NetConnectionMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void NetConnectionMenu_Handler(QV_MENU* menu);
void NetConnectionMenu_Draw(QV_MENU* menu);
void NetConnectionMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void NetConnectionMenu_Close(QV_MENU* menu);
void NetConnectionMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void NetConnectionMenu_DrawCountItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
// Opens the link on the provider under the menu's cursor, as the game record's play-mode says.
void OpenNetworkLink(QV_MENU* menu);
