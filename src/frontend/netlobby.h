// The waiting lobby where the machines of a session meet just before a race: each announces
// its player record, each joining machine reports ready once it holds every other record, and
// the host then sends its game set-up and every machine starts the race.
#pragma once

#include "engine/sys/menu.h"

constexpr int kNetReadyList = 7;

void NetLobbyMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void NetLobbyMenu_Handler(QV_MENU* menu);
void NetLobbyMenu_Draw(QV_MENU* menu);
void NetLobbyMenu_Exit(QV_MENU* menu, BYTE leftByBack);
