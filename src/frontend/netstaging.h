// The staging menu where the machines of a session gather: the host chooses the country and,
// in a time trial, the stage; every machine sees the players and their cars and can chat; the
// host's "go" leads everyone into the waiting lobby. A joining machine learns the host's state
// by asking until it is answered.
#pragma once

#include "engine/sys/menu.h"

#include <atomic>

constexpr int kNetGoItem = 0;
constexpr int kNetCountryItem = 1;
constexpr int kNetStageItem = 2;
constexpr int kNetStagingPlayers = 8;
constexpr int kNetStagingNameSize = 50;

// The joining side: the host has answered, and the answer said it races already.
extern BOOL gboNetHostAnswered;
extern std::atomic<BOOL> gboNetHostInGame;

void NetStagingMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void NetStagingMenu_Handler(QV_MENU* menu);
void NetStagingMenu_Draw(QV_MENU* menu);
void NetStagingMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void NetStagingMenu_Close(QV_MENU* menu);
void NetStagingMenu_DrawGoItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void NetStagingMenu_DrawCountryItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void NetStagingMenu_DrawStageItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
// The joining side's line of the host's stage as the menu shows it; empty for a rally.
void GetNetStagingStageLine(char* line, int size);
// The car of a DirectPlay player's long name (its first byte), or -1 for none of the 14.
int NetPlayerCar(const char* longName);
