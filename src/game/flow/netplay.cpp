#include "game/flow/netplay.h"

#include "common/standin.h"
#include "engine/3d/actor.h"
#include "engine/3d/model.h"

QV_STAND_IN NET_REMOTE_CAR gaNetRemoteCar[kNetPlayers] = {};
QV_STAND_IN std::int32_t gnNetPlayers = 0;
QV_STAND_IN std::int32_t gnNetSendInterval = 0;
QV_STAND_IN BOOL gboNetHost = FALSE;
QV_STAND_IN DWORD gnNetHostPlayerId = 0;
QV_STAND_IN BOOL gboNetRaceStarted = FALSE;
QV_STAND_IN BOOL gboNetAwaitingReadyAnswer = FALSE;
QV_STAND_IN BOOL gboNetOwnReady = FALSE;
QV_STAND_IN BOOL gboNetHostMigrated = FALSE;
QV_STAND_IN BOOL gboNetNameTagsDue = FALSE;
QV_STAND_IN BOOL gboNetJoiningClosed = FALSE;

QV_STAND_IN int NetPlay_CountPlayers(int all)
{
    return 0;
}

QV_STAND_IN int NetPlay_AllSentStats()
{
    return 1;
}

QV_STAND_IN void NetPlay_ActivateJoined() {}

QV_STAND_IN void NetPlay_InitStage() {}

QV_STAND_IN void NetPlay_SendCarState(int paused) {}

QV_STAND_IN void NetPlay_Update() {}

QV_STAND_IN void NetPlay_LoadRemoteCars() {}

QV_STAND_IN void NetPlay_DrawNameTags() {}

QV_STAND_IN void NetPlay_DrawDebug() {}

QV_STAND_IN void NetPlay_DrawLines() {}

void NetPlay_SetNodeFade(QV_ACTOR* actor, int level)
{
    if (actor == nullptr)
        return;
    if (actor->nType == QV_ACTOR_MODEL && actor->pModel != nullptr)
        QvSetModelAlpha(static_cast<QV_MODEL*>(actor->pModel), level);
    for (QV_ACTOR* child = actor->pChild; child != nullptr; child = child->pNext)
        NetPlay_SetNodeFade(child, level);
}

QV_STAND_IN void NetPlay_ReplayCarSelect() {}

QV_STAND_IN void NetEndMenu_Init() {}

QV_STAND_IN std::int32_t NetEndMenu_Update(std::int32_t kind)
{
    return kind;
}
