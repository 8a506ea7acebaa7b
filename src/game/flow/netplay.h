// The network race as the stage flow drives it.
#pragma once

#include "host/win32/windef.h"

struct QV_ACTOR;

extern std::int32_t gnNetPlayers;
extern std::int32_t gnNetSendInterval;
extern BOOL gboNetRaceStarted;
extern BOOL gboNetHost;

int NetPlay_CountPlayers(int flag);
void NetPlay_ActivateJoined();
void NetPlay_InitStage();
void NetPlay_SendCarState(int paused);
void NetPlay_Update();
void NetPlay_LoadRemoteCars();
// The model alpha of every model in the actor's tree.
void NetPlay_SetNodeFade(QV_ACTOR* actor, int level);
