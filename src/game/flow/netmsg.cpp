#include "game/flow/netmsg.h"

#include "engine/sys/debug.h"
#include "engine/sys/play.h"
#include "game/flow/netrefusals.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr const char* kSource = "Game/C_Files/NetMsg";
// A system message names its player in the 32-bit word after its type and the player type.
constexpr DWORD kSystemPlayerOffset = 8;
// A rally's stage count is in the low bits of its count byte.
constexpr BYTE kStageCountMask = 0x0F;

void Drop(const char* why, std::uint32_t type, DWORD size)
{
    QvTryBoolFailed(QvFormatString("Network message dropped, %s: type %u, %u bytes", why, type, size), __LINE__,
                    kSource);
}

void TerminateNames(PLAYER_INFO& player)
{
    player.szName[kPlayerNameSize - 1] = '\0';
    player.szShortName[sizeof player.szShortName - 1] = '\0';
}

void TerminateTexts(NET_MESSAGE& message)
{
    switch (message.uType) {
    case NET_MSG_PLAYER_INFO:
        TerminateNames(message.PlayerInfo.Player);
        break;
    case NET_MSG_GAME_SETUP:
        for (PLAYER_INFO& player : message.GameSetup.Setup.aPlayers)
            TerminateNames(player);
        for (PLAYER_INFO& player : message.GameSetup.Setup.NetPlayers.aPlayers)
            TerminateNames(player);
        break;
    case NET_MSG_CHAT:
        message.Chat.szText[kNetChatTextSize - 1] = '\0';
        break;
    default:
        break;
    }
}

bool Within(const QV_VECTOR& v, std::int32_t limit)
{
    return v.x >= -limit && v.x <= limit && v.y >= -limit && v.y <= limit && v.z >= -limit && v.z <= limit;
}

bool CarStateInRange(const NET_CAR_STATE& state)
{
    return Within(state.vPosition, kNetCarPositionLimit) && Within(state.vMotion, kNetCarMotionLimit) &&
           Within(state.avRow[0], kNetCarRowLimit) && Within(state.avRow[1], kNetCarRowLimit);
}

// A rally is driven on up to its count: past the seventh stage to a stage no rally has, whose
// track cannot be loaded, and the game ends. The end-of-stage menu's set-up counts no stages for
// the rallies not played, so 0 is taken.
bool StageCountInRange(const RALLY_STAGE_SET& set)
{
    return (set.uStageCount & kStageCountMask) <= kStagesPerRally;
}

// A joining machine keeps the set-up's game mode and stage counts in its settings: a mode that is
// not one of the game's makes the next start refuse the settings whole, and a count past seven
// goes on ending that rally's later games.
bool SetupInRange(const NET_GAME_SETUP& setup)
{
    const int stage = StageOf(setup.uRallyStage);
    return (setup.uMode & MODE_GAME_MASK) <= GAME_MODE_TIME_TRIAL && RallyOf(setup.uRallyStage) <= kNetLastCountry &&
           (stage <= kNetLastStage || stage == kNetNextRallyStage) &&
           std::all_of(std::begin(setup.aStageSets), std::end(setup.aStageSets), StageCountInRange);
}

bool InRange(const NET_MESSAGE& message)
{
    switch (message.uType) {
    case NET_MSG_CAR_STATE:
        return CarStateInRange(message.CarState.State);
    case NET_MSG_CAR_STATE_PAUSED:
        return CarStateInRange(message.CarStatePaused.State);
    case NET_MSG_CAR_STATE_SPLIT:
        return CarStateInRange(message.CarStateSplit.State) && message.CarStateSplit.nSplitLine >= -1 &&
               message.CarStateSplit.nSplitLine <= kNetLastMarker;
    case NET_MSG_GAME_SETUP:
        return SetupInRange(message.GameSetup.Setup);
    case NET_MSG_SPLIT_TIME:
        return message.SplitTime.nSplit >= 0 && message.SplitTime.nSplit < kNetSplitRows;
    case NET_MSG_STAGE_CHOICE:
        return message.StageChoice.uCountry <= kNetLastCountry && message.StageChoice.uStage <= kNetLastStage;
    default:
        return true;
    }
}

// Why the bytes are not a message the game takes, or nullptr when they are one, then taken into
// the record with its texts terminated. The type is what the bytes name, 0 when they hold none.
const char* Malformed(const void* bytes, DWORD size, NET_MESSAGE* message, std::uint32_t* type)
{
    *type = 0;
    if (bytes == nullptr || size < sizeof *type)
        return "no type";
    std::memcpy(type, bytes, sizeof *type);
    if (*type >= kNetMessageTypes || kNetMessageSize[*type] == 0)
        return "unknown type";
    if (size != kNetMessageSize[*type])
        return size < kNetMessageSize[*type] ? "short" : "long";
    std::memcpy(message, bytes, size);
    if (!InRange(*message))
        return "out of range";
    TerminateTexts(*message);
    return nullptr;
}

}  // namespace

BOOL NetMsg_Read(const void* bytes, DWORD size, NET_MESSAGE* message)
{
    std::uint32_t type = 0;
    if (const char* why = Malformed(bytes, size, message, &type)) {
        Drop(why, type, size);
        return FALSE;
    }
    return TRUE;
}

BOOL NetMsg_ReadSystem(const void* bytes, DWORD size, DWORD* type, DWORD* player)
{
    *type = 0;
    *player = 0;
    if (bytes == nullptr || size < sizeof *type) {
        Drop("no system type", 0, size);
        return FALSE;
    }
    std::memcpy(type, bytes, sizeof *type);
    const bool namesPlayer = *type == DPSYS_CREATEPLAYERORGROUP || *type == DPSYS_DESTROYPLAYERORGROUP;
    if (!namesPlayer)
        return TRUE;
    if (size < kSystemPlayerOffset + sizeof *player) {
        Drop("short system message", *type, size);
        return FALSE;
    }
    std::memcpy(player, static_cast<const BYTE*>(bytes) + kSystemPlayerOffset, sizeof *player);
    return TRUE;
}

NET_RECEIVED NetMsg_Receive(NET_INCOMING* incoming)
{
    void* data = nullptr;
    DWORD size = RECEIVE_BUFFER_SIZE;
    DPID from = 0;
    if (!ReceivePlayerData(&data, &size, &from))
        return NET_RECEIVED_NOTHING;
    incoming->uFrom = from;
    incoming->pData = data;
    incoming->uSize = size;
    if (from == DPID_SYSMSG) {
        if (!NetMsg_ReadSystem(data, size, &incoming->uSystemType, &incoming->uSystemPlayer))
            return NET_RECEIVED_DROPPED;
        if (incoming->uSystemType == DPSYS_DESTROYPLAYERORGROUP)
            NetRefusals_PlayerLeft(incoming->uSystemPlayer);
        return NET_RECEIVED_SYSTEM;
    }
    std::uint32_t type = 0;
    if (const char* why = Malformed(data, size, &incoming->Message, &type)) {
        NetRefusals_Malformed(from, why, type, size);
        return NET_RECEIVED_DROPPED;
    }
    return NET_RECEIVED_GAME;
}

BOOL NetMsg_FromSessionHost(DWORD from, std::uint32_t type)
{
    if (IsHostPlayer(from))
        return TRUE;
    NetRefusals_NotHost(from, type);
    return FALSE;
}

BOOL NetMsg_OwnRecord(DWORD from, const PLAYER_INFO& record)
{
    if (record.uPlayerId == from)
        return TRUE;
    NetRefusals_OthersRecord(from, record.uPlayerId);
    return FALSE;
}

BOOL NetMsg_SendState(NET_MESSAGE_TYPE type, DWORD flags, DWORD to)
{
    const NetStateMsg message{type, {}};
    return SendData(&message, sizeof message, flags, to);
}
