// The messages of a network game: every message one machine sends the others, from the lobby's
// player records to the car states of the race, each led by its 32-bit type and of one fixed
// size. Nothing received is read before it has been taken as NetMsg_Read takes it: a message that
// is not exactly its type's size, of no type the game sends, or carrying a value outside its
// range, is dropped.
#pragma once

#include "common/gamedata.h"
#include "common/gameinfo.h"
#include "common/player.h"
#include "engine/3d/ff.h"
#include "host/win32/windef.h"

#include <cstddef>
#include <cstdint>

enum NET_MESSAGE_TYPE : std::uint32_t {
    NET_MSG_PLAYER_INFO = 1,
    NET_MSG_GAME_SETUP = 2,
    // A joining machine in the lobby holds every other player's record.
    NET_MSG_LOBBY_READY = 4,
    // The host has left its staging menu for the lobby.
    NET_MSG_HOST_GOES = 5,
    NET_MSG_CHAT = 6,
    NET_MSG_CAR_STATE = 7,
    NET_MSG_CAR_STATE_PAUSED = 8,
    NET_MSG_CAR_STATE_SPLIT = 9,
    NET_MSG_NEW_HOST_RACING = 10,
    NET_MSG_NEW_HOST_WAITING = 11,
    NET_MSG_READY_QUERY = 12,
    NET_MSG_READY_ANSWER = 13,
    NET_MSG_START = 14,
    NET_MSG_SPLIT_TIME = 16,
    NET_MSG_STAGE_END = 17,
    NET_MSG_HOST_RACING = 18,
    NET_MSG_HOST_QUERY = 19,
    NET_MSG_HOST_STAGING = 20,
    NET_MSG_STAGE_CHOICE = 21,
    NET_MSG_END_STAGE_QUIT = 22,
};
constexpr int kNetMessageTypes = 23;

// SendData's delivery flags of the car states (beside the link's guaranteed ones), and its
// address of every other player.
constexpr DWORD NET_SEND_UNGUARANTEED = 0;
constexpr DWORD NET_TO_ALL = 0;

struct NetPlayerInfoMsg {
    std::uint32_t uType;
    PLAYER_INFO Player;
};
static_assert(sizeof(NetPlayerInfoMsg) == 160);
static_assert(offsetof(NetPlayerInfoMsg, Player) == 4);
static_assert(offsetof(NetPlayerInfoMsg, Player.uPlayerId) == 144);

// The host's game record from its first player on (bytes 52 to 1491 of the game record).
struct NET_GAME_SETUP {
    PLAYER_INFO aPlayers[2];
    RALLY_STAGE_SET aStageSets[kRallies];
    BYTE uMode;         // bits 0-1 game mode, bits 2-7 the stage counter
    BYTE uRallyStage;   // bits 0-3 country, bits 4-7 stage
    BYTE uArrangement;  // bit 4 super-special event, bit 3 secret stage
    BYTE uUnused;
    NET_PLAYER_BLOCK NetPlayers;
};
static_assert(sizeof(NET_GAME_SETUP) == 1440);
static_assert(offsetof(NET_GAME_SETUP, aStageSets) == 312);
static_assert(offsetof(NET_GAME_SETUP, uMode) == 332);
static_assert(offsetof(NET_GAME_SETUP, uRallyStage) == 333);
static_assert(offsetof(NET_GAME_SETUP, uArrangement) == 334);
static_assert(offsetof(NET_GAME_SETUP, NetPlayers.uNetOptions) == 1436);
static_assert(offsetof(NET_GAME_SETUP, NetPlayers.uNetRate) == 1437);
static_assert(offsetof(GAME_INFO, NetPlayers) - offsetof(GAME_INFO, aPlayers) == offsetof(NET_GAME_SETUP, NetPlayers));

struct NetGameSetupMsg {
    std::uint32_t uType;
    NET_GAME_SETUP Setup;
};
static_assert(sizeof(NetGameSetupMsg) == 1444);
static_assert(offsetof(NetGameSetupMsg, Setup) == 4);

// Every message that carries nothing but its type; the rest is sent as zeros.
struct NetStateMsg {
    std::uint32_t uType;
    BYTE auUnset[12];
};
static_assert(sizeof(NetStateMsg) == 16);
static_assert(offsetof(NetStateMsg, auUnset) == 4);

constexpr int kNetChatTextSize = 276;
struct NetChatMsg {
    std::uint32_t uType;
    char szText[kNetChatTextSize];
};
static_assert(sizeof(NetChatMsg) == 280);
static_assert(offsetof(NetChatMsg, szText) == 4);

// A car as its machine last stepped it: where it is, how far it moved and turned in its last
// physics tick, and its x and y axes.
struct NET_CAR_STATE {
    QV_VECTOR vPosition;
    QV_VECTOR vMotion;
    std::int16_t anRotationStep[3];
    std::int16_t nSpare;
    QV_VECTOR avRow[2];
};
static_assert(sizeof(NET_CAR_STATE) == 56);
static_assert(offsetof(NET_CAR_STATE, anRotationStep) == 24);
static_assert(offsetof(NET_CAR_STATE, avRow) == 32);

struct CarStateMessage {
    std::uint32_t uType;
    NET_CAR_STATE State;
};
static_assert(sizeof(CarStateMessage) == 60);
static_assert(offsetof(CarStateMessage, State.vMotion) == 16);
static_assert(offsetof(CarStateMessage, State.anRotationStep) == 28);
static_assert(offsetof(CarStateMessage, State.avRow) == 36);

struct CarStatePausedMessage {
    std::uint32_t uType;
    BYTE auUnset[4];
    NET_CAR_STATE State;
};
static_assert(sizeof(CarStatePausedMessage) == 64);
static_assert(offsetof(CarStatePausedMessage, State) == 8);
static_assert(offsetof(CarStatePausedMessage, State.avRow) == 40);

struct CarStateSplitMessage {
    std::uint32_t uType;
    NET_CAR_STATE State;
    // The split line the car passed last, and the stage time in hundredths at which it did.
    std::int32_t nSplitLine;
    std::uint32_t uSplitTime;
};
static_assert(sizeof(CarStateSplitMessage) == 68);
static_assert(offsetof(CarStateSplitMessage, nSplitLine) == 60);
static_assert(offsetof(CarStateSplitMessage, uSplitTime) == 64);

struct NetSplitTimeMsg {
    std::uint32_t uType;
    std::int16_t nSplit;  // the split row, 0 (the start) to 8 (the finish)
    BYTE auUnset[2];
    std::uint32_t uTime;  // hundredths
};
static_assert(sizeof(NetSplitTimeMsg) == 12);
static_assert(offsetof(NetSplitTimeMsg, nSplit) == 4);
static_assert(offsetof(NetSplitTimeMsg, uTime) == 8);

struct NetStageEndMsg {
    std::uint32_t uType;
    std::uint32_t uStageTime;  // hundredths
    BYTE auUnset[12];
};
static_assert(sizeof(NetStageEndMsg) == 20);
static_assert(offsetof(NetStageEndMsg, uStageTime) == 4);

struct NetStageChoiceMsg {
    std::uint32_t uType;
    std::uint32_t uCountry;
    std::uint32_t uStage;
};
static_assert(sizeof(NetStageChoiceMsg) == 12);
static_assert(offsetof(NetStageChoiceMsg, uStage) == 8);

// The size of each type's messages; 0 for a type the game never sends.
inline constexpr DWORD kNetMessageSize[kNetMessageTypes] = {
    0,  sizeof(NetPlayerInfoMsg), sizeof(NetGameSetupMsg), 0, 16, 16, sizeof(NetChatMsg),
    sizeof(CarStateMessage), sizeof(CarStatePausedMessage), sizeof(CarStateSplitMessage), 16, 16, 16, 16, 16, 0,
    sizeof(NetSplitTimeMsg), sizeof(NetStageEndMsg), 16, 16, 16, sizeof(NetStageChoiceMsg), 16,
};

// The highest country and stage index a message may name; a rally's last stage hands on to the
// next rally with the stage index kNetNextRallyStage (common/gamedata.h).
constexpr int kNetLastCountry = 9;
constexpr int kNetLastStage = 6;
constexpr int kNetSplitRows = 9;
// What a car state may carry: a place within the world's reach, the move of one physics tick
// (a reset to a marker moves the car far in one tick), axes of unit length with room for
// rounding, and a marker index that stays inside 16.16 (-1 before the first marker).
constexpr std::int32_t kNetCarPositionLimit = 16384 * QV_FIXED_ONE;
constexpr std::int32_t kNetCarMotionLimit = 1024 * QV_FIXED_ONE;
constexpr std::int32_t kNetCarRowLimit = 2 * QV_FIXED_ONE;
constexpr std::int32_t kNetLastMarker = 32767;

union NET_MESSAGE {
    std::uint32_t uType;
    NetPlayerInfoMsg PlayerInfo;
    NetGameSetupMsg GameSetup;
    NetStateMsg State;
    NetChatMsg Chat;
    CarStateMessage CarState;
    CarStatePausedMessage CarStatePaused;
    CarStateSplitMessage CarStateSplit;
    NetSplitTimeMsg SplitTime;
    NetStageEndMsg StageEnd;
    NetStageChoiceMsg StageChoice;
};

// Takes a received game message into the record: TRUE when it is a message of a type the game
// sends, exactly that type's size and within its ranges, its texts then terminated. Anything
// else is reported and FALSE returned.
BOOL NetMsg_Read(const void* bytes, DWORD size, NET_MESSAGE* message);

// A DirectPlay system message's type and the player it names (0 when it names none); FALSE,
// with a report, when it is too short to hold them.
BOOL NetMsg_ReadSystem(const void* bytes, DWORD size, DWORD* type, DWORD* player);

// What NetMsg_Receive took.
enum NET_RECEIVED : int {
    NET_RECEIVED_NOTHING,
    NET_RECEIVED_SYSTEM,
    NET_RECEIVED_GAME,
    NET_RECEIVED_DROPPED,
};

struct NET_INCOMING {
    DWORD uFrom;
    // A system message as it came (the link takes its session description from it), with its
    // type and the player it names.
    const void* pData;
    DWORD uSize;
    DWORD uSystemType;
    DWORD uSystemPlayer;
    NET_MESSAGE Message;
};

// The next message waiting for the local player: a DirectPlay system message, a game message
// taken as NetMsg_Read takes one, or one dropped; nothing when none waits. A dropped game message
// is noted against its sender (game/flow/netrefusals.h) rather than reported, and a player's
// leaving ends its notes.
NET_RECEIVED NetMsg_Receive(NET_INCOMING* incoming);

// A message only the session's host sends is taken when the link names its sender as the host;
// otherwise its refusal is noted against the sender and FALSE returned.
BOOL NetMsg_FromSessionHost(DWORD from, std::uint32_t type);

// A player record is taken only from the player it names: a machine speaks for its own player
// alone. Otherwise its refusal is noted against the sender and FALSE returned.
BOOL NetMsg_OwnRecord(DWORD from, const PLAYER_INFO& record);

// Sends a message that is only its type.
BOOL NetMsg_SendState(NET_MESSAGE_TYPE type, DWORD flags, DWORD to);
