// The network race as the stage flow drives it.
#pragma once

#include "host/win32/windef.h"

extern std::int32_t gnNetPlayers;
extern std::int32_t gnNetSendInterval;
extern BOOL gboNetRaceStarted;
extern BOOL gboNetworkGame;
extern BOOL gboNetHost;

int NetPlay_CountPlayers(int flag);
void NetPlay_ActivateJoined();
void NetPlay_InitStage();
void NetPlay_SendCarState(int paused);
void NetPlay_Update();
void NetPlay_LoadRemoteCars();
