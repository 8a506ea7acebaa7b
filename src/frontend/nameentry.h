// The name entry of a championship, a rally and a time trial: the player types a name (and an
// entrant code or a bonus name) before the game starts.
#pragma once

#include "engine/sys/menu.h"

void ChampionshipNameEntryMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void RallyNameEntryMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void TimeTrialNameEntryMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void NameEntryMenu_Handler(QV_MENU* menu);
void NameEntryMenu_Draw(QV_MENU* menu);
void NameEntryMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void NameEntryMenu_Close(QV_MENU* menu);
