// The network race as the stage flow drives it: the stage set-up of the remote players, the car
// states sent and received each tick, the ready-and-start handshake with the host, and the name
// tags and debug overlays the display draws.
#pragma once

#include "common/player.h"
#include "engine/3d/ff.h"
#include "host/win32/windef.h"

#include <cstddef>
#include <cstdint>

struct QV_ACTOR;

// The game's message types that the stage flow sends itself.
constexpr std::uint32_t NET_MSG_READY_QUERY = 12;

// The messages that carry only their type (the rest is not set and is sent as zeros).
struct NetStateMsg {
    std::uint32_t uType;
    BYTE auUnset[12];
};
static_assert(sizeof(NetStateMsg) == 16);
static_assert(offsetof(NetStateMsg, auUnset) == 4);

// One network player's car as this machine sees it: nothing of it is simulated here; it is
// dead-reckoned from the last car state received and pulled toward each new one.
struct NET_REMOTE_CAR {
    QV_VECTOR vPosition;
    QV_VECTOR vPositionPrev;
    QV_VECTOR vPositionOlder;
    QV_VECTOR vReceivedPosition;
    std::int16_t anActorAngles[3];
    QV_VECTOR avRow[3];
    QV_VECTOR avRowPrev[3];
    QV_VECTOR avRowOlder[3];
    QV_VECTOR avReceivedRow[3];
    BOOL boReady;
    BOOL boStatsReceived;
    // The last car state was a paused one: the car is held where it stands.
    BOOL boPaused;
    BOOL boReceivedThisTick;
    DWORD uStageTime;
    DWORD uTotalTime;
    std::int32_t nReceivedCount;
    std::int32_t nMissedTicks;
    std::int32_t nMostMissed;
    QV_VECTOR vReceivedMotion;
    std::int16_t anReceivedRotationStep[3];
    std::int16_t nSpare;
    // The marker index its car state last reported and the stage time, in hundredths, at which
    // it reached it: the display ranks the players by them.
    std::int32_t nReportedMarker;
    DWORD uReportedMarkerTime;
};

extern NET_REMOTE_CAR gaNetRemoteCar[kNetPlayers];
extern std::int32_t gnNetPlayers;
// The car state goes every interval + 1 ticks.
extern std::int32_t gnNetSendInterval;
extern BOOL gboNetHost;
extern DWORD gnNetHostPlayerId;
// Set by the host's start message: every machine's start wait ends.
extern BOOL gboNetRaceStarted;
// A client's ready query has not been answered yet; set at the stage start.
extern BOOL gboNetAwaitingReadyAnswer;
// The host's own start wait has run out.
extern BOOL gboNetOwnReady;
// This machine became the host before the race started.
extern BOOL gboNetHostMigrated;
// The start sign has ended: the remote cars and their name tags are due.
extern BOOL gboNetNameTagsDue;
// The host's end-of-stage menu closes the session to joiners until the next stage starts.
extern BOOL gboNetJoiningClosed;

int NetPlay_CountPlayers(int all);
// Every active network player has sent its stage-end message.
int NetPlay_AllSentStats();
void NetPlay_ActivateJoined();
void NetPlay_InitStage();
void NetPlay_SendCarState(int paused);
void NetPlay_Update();
void NetPlay_LoadRemoteCars();
void NetPlay_DrawNameTags();
void NetPlay_DrawDebug();
void NetPlay_DrawLines();
// The model alpha of every model in the actor's tree.
void NetPlay_SetNodeFade(QV_ACTOR* actor, int level);
// In a network race F10 steps the car the end-of-stage replay follows through the players.
void NetPlay_ReplayCarSelect();
// The network end-of-stage menu: set up with the pages, then one tick on its page kind, which
// it returns until it leaves the end of the stage.
void NetEndMenu_Init();
std::int32_t NetEndMenu_Update(std::int32_t kind);
