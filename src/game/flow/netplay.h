// The network race as the stage flow drives it: the other players' slots and the cars this
// machine shows for them, the car states sent and received each tick with the remote cars
// dead-reckoned between them, the ready-and-start handshake with the host, the splits and
// stage ends of the other players, and the host's session kept open to joiners while the rules
// allow.
#pragma once

#include "common/player.h"
#include "engine/3d/ff.h"
#include "game/flow/netmsg.h"
#include "host/win32/windef.h"

#include <cstddef>
#include <cstdint>

struct QV_ACTOR;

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
    // The player has asked the host whether it may start (kept by the host).
    BOOL boReady;
    // Its stage-end message has arrived this stage.
    BOOL boStatsReceived;
    // The last car state was a paused one: the car is held where it stands.
    BOOL boPaused;
    BOOL boReceivedThisTick;
    DWORD uStageTime;
    // Summed over the stages of a rally.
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
// The number of active network players, taken at the stage start and after every update.
extern std::int32_t gnNetPlayers;
// The car state goes every interval + 1 ticks.
extern std::int32_t gnNetSendInterval;
// This machine hosts the session; the front end sets it, and a host migration.
extern BOOL gboNetHost;
// This host lets others join its session (as the last AllowOthersToJoinSession asked).
extern BOOL gboSessionJoinable;
// The host a guest knows: the sender of the set-up that started the race, or the new host that
// has announced itself since. Only its messages of a host are taken.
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

// The remote cars' fade-in and name tags, in ticks.
extern std::int32_t gnNetNameTagDelay;
extern BOOL gboNetFadeIn;
extern std::int32_t gnNetFadeCountdown;

// The session's name: 'T' for a time trial, else 'R', eight '0', the host's name and '#'.
void FormatSessionName(char* buffer, int size, int mode, const char* playerName);
// Tells a machine in the staging menu that this one is racing.
void SendNetInGameReply();
// The slot (0 to 6) that holds the DirectPlay player, active or joining; -1 for none.
int NetPlay_SlotOf(DWORD player);
// Active slots, or with all set active and joining ones.
int NetPlay_CountPlayers(int all);
// Every active network player has sent its stage-end message.
int NetPlay_AllSentStats();
void NetPlay_ActivateJoined();
void NetPlay_InitStage();
void NetPlay_SetRates();
void NetPlay_SetJoinable();
void NetPlay_UpdateJoinable();
void NetPlay_SendCarState(int paused);
void NetPlay_Update();
// Each active slot's car moves on: the history shifts, the car is dead-reckoned along its last
// motion and turn, and a car state that arrived this tick pulls it halfway there.
void NetPlay_AdvanceRemoteCars();
void NetPlay_HandleMessage(DWORD from, const NET_MESSAGE& message);
void NetPlay_HandleSystemMessage(const NET_INCOMING& message);
// The car physics' rotation step of the local car: roll and yaw as the low and high halves of
// the first word, pitch in the second.
void NetPlay_SetControls(std::int32_t first, std::int32_t second);
// The slot's place in the display's ranking of the race, 1 first; 0 when it holds none.
int NetPlay_RacePosition(int slot);
void NetPlay_SnapToReceived(int slot);
int NetPlay_NothingReceived(int slot);

// The remote cars: loaded with the stage, faded in after the start, labelled with the players'
// names, and chosen in turn by F10 for the end-of-stage replay.
void NetPlay_LoadRemoteCars();
void NetPlay_DrawNameTags();
void NetPlay_DrawDebug();
void NetPlay_DrawLines();
void NetPlay_DrawReplayDebug();
// The model alpha of every model in the actor's tree.
void NetPlay_SetNodeFade(QV_ACTOR* actor, int level);
// In a network race F10 steps the car the end-of-stage replay follows through the players.
void NetPlay_ReplayCarSelect();
