#include "game/flow/netplay.h"

#include "common/gamedata.h"
#include "engine/sys/debug.h"
#include "engine/sys/play.h"
#include "game/car/carmaths.h"
#include "game/car/carrecords.h"
#include "game/car/gamebits.h"
#include "game/car/rotation.h"
#include "game/flow/mechanics.h"
#include "game/flow/netchat.h"
#include "game/flow/netrefusals.h"
#include "game/flow/race.h"
#include "game/hud/catseyes.h"
#include "game/hud/endstage.h"
#include "game/hud/netendmenu.h"
#include "game/hud/osd.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

constexpr DWORD kSessionFlags = DPSESSION_MIGRATEHOST | DPSESSION_KEEPALIVE;
constexpr DWORD kSessionPlayers = 8;
constexpr int kNetRateBase = 10;
// More than the link can hold waiting: a tick never spins on a flood of messages.
constexpr int kMessagesPerTick = 4096;

// The rotation step of the local car's last physics tick, sent with its car state.
std::int16_t gaRotationStep[3] = {};
// A type-9 car state goes when the countdown is down to 0, then every (h + 1)-th state.
std::int32_t gnSplitStateCountdown = 0;
std::int32_t gnSplitStateEvery = 0;
// The players who joined during the race and have not answered yet: each is sent this machine's
// record every tick, for its lobby waits for one from every machine of the session.
DWORD gauRecordTo[kNetPlayers] = {};
BOOL gboStartSent = FALSE;
// What the host's end-of-stage menu sent while this machine's own stage still ran, taken once
// this machine's pages are up: its choice of the next stage (its menu sends it only when it
// changes), and its lead out of the pages to that stage or to the end of the game.
NetStageChoiceMsg gHostChoice{};
BOOL gboHostChoiceWaiting = FALSE;
NET_MESSAGE gHostLead{};
BOOL gboHostLeadWaiting = FALSE;

PLAYER_INFO& Slot(int i)
{
    return gpGame_Data->NetPlayers.aPlayers[i];
}

bool Active(int i)
{
    return Slot(i).uActive != 0;
}

bool StageOverNow()
{
    return gboStageOver != FALSE;
}

void SendPlayerInfo()
{
    NetPlayerInfoMsg message{NET_MSG_PLAYER_INFO, gpGame_Data->aPlayers[0]};
    for (const DWORD to : gauRecordTo) {
        if (to != 0)
            SendData(&message, sizeof message, QV_SEND_GUARANTEED, to);
    }
}

void SendRecordUntilAnswered(DWORD player)
{
    if (std::find(std::begin(gauRecordTo), std::end(gauRecordTo), player) != std::end(gauRecordTo))
        return;
    const auto free = std::find(std::begin(gauRecordTo), std::end(gauRecordTo), DWORD{0});
    if (free != std::end(gauRecordTo))
        *free = player;
}

// The player answered, or left before it could: each send to a player gone would fail and be logged.
void StopSendingRecordTo(DWORD player)
{
    std::replace(std::begin(gauRecordTo), std::end(gauRecordTo), player, DWORD{0});
}

void SendReadyAnswer(DWORD to)
{
    if (!StageOverNow())
        NetMsg_SendState(NET_MSG_READY_ANSWER, QV_SEND_GUARANTEED_HIGH_PRIORITY, to);
}

void SendStart()
{
    if (!StageOverNow())
        NetMsg_SendState(NET_MSG_START, QV_SEND_GUARANTEED_HIGH_PRIORITY, NET_TO_ALL);
    gboNetRaceStarted = TRUE;
}

bool AllReady()
{
    for (int i = 0; i < kNetPlayers; ++i) {
        if (Active(i) && !gaNetRemoteCar[i].boReady)
            return false;
    }
    return true;
}

// A player record from a machine that joined during the race waits in a free slot until the
// next stage starts; one already held is not stored twice, and with no slot free it is dropped.
// A record in another's name is not taken: its made-up player would race from the next stage on,
// no machine sending its stage end, and its slot would outlive the sender.
void AddJoiningPlayer(DWORD from, const PLAYER_INFO& record)
{
    if (!NetMsg_OwnRecord(from, record))
        return;
    if (NetPlay_SlotOf(record.uPlayerId) < 0) {
        int free = 0;
        while (free < kNetPlayers && (Active(free) || Slot(free).uJoining != 0))
            ++free;
        if (free == kNetPlayers)
            return;
        PLAYER_INFO& slot = Slot(free);
        slot = record;
        slot.uActive = 0;
        slot.uJoining = 1;
    }
    SendRecordUntilAnswered(from);
}

void RemovePlayer(DWORD player)
{
    for (int i = 0; i < kNetPlayers; ++i) {
        PLAYER_INFO& slot = Slot(i);
        if (slot.uPlayerId != player)
            continue;
        QvLog(QvFormatString("Network player %.*s has left the race", kPlayerNameSize - 1, slot.szName));
        slot.uPlayerId = 0;
        slot.uActive = 0;
        slot.uJoining = 0;
    }
}

void StoreCarState(int slot, const NET_CAR_STATE& state, BOOL paused)
{
    NET_REMOTE_CAR& car = gaNetRemoteCar[slot];
    car.vReceivedPosition = state.vPosition;
    car.vReceivedMotion = state.vMotion;
    std::copy(std::begin(state.anRotationStep), std::end(state.anRotationStep), car.anReceivedRotationStep);
    car.avReceivedRow[0] = state.avRow[0];
    car.avReceivedRow[1] = state.avRow[1];
    car.avReceivedRow[2] = Cross(state.avRow[0], state.avRow[1]);
    car.boPaused = paused;
    car.boReceivedThisTick = TRUE;
    ++car.nReceivedCount;
}

void TakeSplitTime(const NetSplitTimeMsg& message)
{
    const int split = message.nSplit;
    if (gboSplitNetOpen[split] && message.uTime < gauBestSplit[split])
        gauBestSplit[split] = message.uTime;
}

// A player's stage ends once: a second stage end would add its time to the total again, and the
// machines that heard a different one would rank the rally differently.
void TakeStageEnd(int slot, const NetStageEndMsg& message)
{
    NET_REMOTE_CAR& car = gaNetRemoteCar[slot];
    if (car.boStatsReceived)
        return;
    car.boStatsReceived = TRUE;
    car.uStageTime = message.uStageTime;
    car.uTotalTime += message.uStageTime;
}

// The host's next-stage choice, sent from its end-of-stage menu: only the fields that menu
// fills are taken.
void TakeGameSetup(const NET_GAME_SETUP& setup)
{
    if (gboNetHost)
        return;
    const bool finalStage = IsFinalStageOfRally() != 0;
    GAME_DATA& data = *gpGame_Data;
    data.uMode = static_cast<BYTE>((data.uMode & ~(MODE_GAME_MASK | MODE_SUPER_SPECIAL_EVENT | MODE_SECRET_STAGE_EVENT)) |
                                   (setup.uMode & MODE_GAME_MASK) |
                                   ((setup.uArrangement & ARRANGEMENT_SUPER_SPECIAL_EVENT) ? MODE_SUPER_SPECIAL_EVENT : 0) |
                                   ((setup.uArrangement & ARRANGEMENT_SECRET_STAGE_EVENT) ? MODE_SECRET_STAGE_EVENT : 0));
    data.uStageCounter = static_cast<BYTE>((data.uStageCounter & ~STAGE_COUNTER_MASK) | (setup.uMode >> 2));
    data.uRallyStage = setup.uRallyStage;
    data.NetPlayers.uNetOptions = setup.NetPlayers.uNetOptions;
    data.NetPlayers.uNetRate = setup.NetPlayers.uNetRate;
    data.StageSet = setup.aStageSets[RallyOf(setup.uRallyStage)];
    if (finalStage && CurrentGameKind() == GAME_MODE_SINGLE_RALLY)
        RequestStageRestart();
    else
        StopEndStage();
}

void TakeStageChoice(const NetStageChoiceMsg& choice)
{
    NetEndMenu_TakeChoice(static_cast<int>(choice.uCountry), static_cast<int>(choice.uStage));
}

void FollowHostsMenu()
{
    if (!gboEndStageInitialised)
        return;
    if (gboHostChoiceWaiting)
        TakeStageChoice(gHostChoice);
    gboHostChoiceWaiting = FALSE;
    if (!gboHostLeadWaiting)
        return;
    gboHostLeadWaiting = FALSE;
    if (gHostLead.uType == NET_MSG_GAME_SETUP)
        TakeGameSetup(gHostLead.GameSetup.Setup);
    else
        EndStageQuit();
}

// A car state, ready query or stage end names the player by its slot; one from a machine that
// holds none is dropped.
int SenderSlot(DWORD from, std::uint32_t type)
{
    const int slot = NetPlay_SlotOf(from);
    if (slot < 0)
        NetRefusals_NoSlot(from, type);
    return slot;
}

// Who may send each message the race acts on: any player, the host this machine knows, or the
// player the link names as the session's host.
enum class NetSender { Anyone, Host, LinkHost };

constexpr std::array<NetSender, kNetMessageTypes> RaceSenders()
{
    std::array<NetSender, kNetMessageTypes> senders{};
    for (const NET_MESSAGE_TYPE type :
         {NET_MSG_GAME_SETUP, NET_MSG_READY_ANSWER, NET_MSG_START, NET_MSG_STAGE_CHOICE, NET_MSG_END_STAGE_QUIT})
        senders[type] = NetSender::Host;
    senders[NET_MSG_NEW_HOST_RACING] = NetSender::LinkHost;
    senders[NET_MSG_NEW_HOST_WAITING] = NetSender::LinkHost;
    return senders;
}
constexpr std::array<NetSender, kNetMessageTypes> kRaceSenders = RaceSenders();

// The host's messages are taken from the host this machine knows: a host takes none of another
// player's, a guest those of the host whose set-up started the race, or of the new host that has
// announced itself since. A new host's announcement is taken once the link names it the host: a
// machine's link turns to the new host as soon as it finds the old one gone, and only then can
// anything of the new host's reach it, so the old host's last messages, still waiting, are taken
// from the old host before the announcement.
bool FromRightfulSender(DWORD from, std::uint32_t type)
{
    const NetSender sender = type < kNetMessageTypes ? kRaceSenders[type] : NetSender::Anyone;
    if (sender == NetSender::Anyone)
        return true;
    if (sender == NetSender::LinkHost)
        return NetMsg_FromSessionHost(from, type) != FALSE;
    if (!gboNetHost && from == gnNetHostPlayerId)
        return true;
    NetRefusals_NotHost(from, type);
    return false;
}

void BecomeHost()
{
    if (gboEndStageInitialised)
        return;
    char name[PLAY_SESSION_NAME_CHARS];
    FormatSessionName(name, sizeof name, CurrentGameKind(), gpGame_Data->aPlayers[0].szName);
    SetSessionDetails(name, kSessionPlayers, kSessionFlags);
    gpGame_Data->NetPlayers.uSystemFlag = 1;
    gboNetHost = TRUE;
    NetPlay_SetJoinable();
    if (!gboNetRaceStarted) {
        gboNetHostMigrated = TRUE;
        NetMsg_SendState(NET_MSG_NEW_HOST_WAITING, QV_SEND_GUARANTEED, NET_TO_ALL);
    } else {
        NetMsg_SendState(NET_MSG_NEW_HOST_RACING, QV_SEND_GUARANTEED, NET_TO_ALL);
    }
}

bool JoinableNow()
{
    if (gboNetJoiningClosed)
        return false;
    if (NetPlay_CountPlayers(1) >= kNetPlayers)
        return false;
    return CurrentGameKind() != GAME_MODE_SINGLE_RALLY || IsFinalStageOfRally() != 0;
}

void ApplyJoinable(bool open)
{
    AllowOthersToJoinSession(open ? TRUE : FALSE);
    gboSessionJoinable = open ? TRUE : FALSE;
}

void ShiftHistory(NET_REMOTE_CAR& car)
{
    car.vPositionOlder = car.vPositionPrev;
    car.vPositionPrev = car.vPosition;
    std::copy(std::begin(car.avRowPrev), std::end(car.avRowPrev), car.avRowOlder);
    std::copy(std::begin(car.avRow), std::end(car.avRow), car.avRowPrev);
}

// A coordinate moved by a step, kept within the world's reach: a car whose messages have stopped
// carries on with its last motion for as long as they stay away.
std::int32_t WorldCoordinate(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, -kNetCarPositionLimit, kNetCarPositionLimit));
}

// The remote car carries on with its last known motion and turn.
void Extrapolate(NET_REMOTE_CAR& car)
{
    const QV_VECTOR& from = car.vPositionPrev;
    const QV_VECTOR& motion = car.vReceivedMotion;
    car.vPosition = QV_VECTOR{WorldCoordinate(std::int64_t{from.x} + motion.x),
                              WorldCoordinate(std::int64_t{from.y} + motion.y),
                              WorldCoordinate(std::int64_t{from.z} + motion.z)};
    std::copy(std::begin(car.avRowPrev), std::end(car.avRowPrev), car.avRow);
    RotateMatrixAboutOwnAxes(car.avRow, car.anReceivedRotationStep);
}

// received + (reckoned - received) x 0.5, rounded down as the 16.16 product rounds, without the
// difference of two far-apart points leaving 32 bits.
QV_VECTOR Halfway(const QV_VECTOR& received, const QV_VECTOR& reckoned)
{
    const auto half = [](std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>((std::int64_t{a} + b) >> 1);
    };
    return QV_VECTOR{half(received.x, reckoned.x), half(received.y, reckoned.y), half(received.z, reckoned.z)};
}

// Halfway between the dead-reckoned and the received pose, the axes made square again.
void BlendReceived(NET_REMOTE_CAR& car)
{
    car.vPosition = Halfway(car.vReceivedPosition, car.vPosition);
    QV_VECTOR* row = car.avRow;
    row[0] = Normalise(VecAdd(row[0], car.avReceivedRow[0]));
    row[2] = VecAdd(row[2], car.avReceivedRow[2]);
    row[2] = Normalise(VecSub(row[2], VecMul(row[0], Dot(row[2], row[0]))));
    row[1] = Normalise(Cross(row[2], row[0]));
}

void ReceiveMessages()
{
    NET_INCOMING incoming;
    for (int n = 0; n < kMessagesPerTick; ++n) {
        switch (NetMsg_Receive(&incoming)) {
        case NET_RECEIVED_NOTHING:
            return;
        case NET_RECEIVED_SYSTEM:
            NetPlay_HandleSystemMessage(incoming);
            break;
        case NET_RECEIVED_GAME:
            NetPlay_HandleMessage(incoming.uFrom, incoming.Message);
            break;
        case NET_RECEIVED_DROPPED:
            break;
        }
    }
}

}  // namespace

NET_REMOTE_CAR gaNetRemoteCar[kNetPlayers] = {};
std::int32_t gnNetPlayers = 0;
std::int32_t gnNetSendInterval = 0;
BOOL gboNetHost = FALSE;
BOOL gboSessionJoinable = FALSE;
DWORD gnNetHostPlayerId = 0;
BOOL gboNetRaceStarted = FALSE;
BOOL gboNetAwaitingReadyAnswer = FALSE;
BOOL gboNetOwnReady = FALSE;
BOOL gboNetHostMigrated = FALSE;
BOOL gboNetNameTagsDue = FALSE;
BOOL gboNetJoiningClosed = FALSE;

void FormatSessionName(char* buffer, int size, int mode, const char* playerName)
{
    std::snprintf(buffer, static_cast<std::size_t>(size), "%c00000000%.*s#", mode == 2 ? 'T' : 'R',
                  kPlayerNameSize - 1, playerName != nullptr ? playerName : "");
}

void SendNetInGameReply()
{
    NetMsg_SendState(NET_MSG_HOST_RACING, QV_SEND_GUARANTEED_HIGH_PRIORITY, NET_TO_ALL);
}

int NetPlay_SlotOf(DWORD player)
{
    for (int i = 0; i < kNetPlayers; ++i) {
        const PLAYER_INFO& slot = Slot(i);
        if ((slot.uActive != 0 || slot.uJoining != 0) && slot.uPlayerId == player)
            return i;
    }
    return -1;
}

int NetPlay_CountPlayers(int all)
{
    int count = 0;
    for (int i = 0; i < kNetPlayers; ++i) {
        if (Active(i) || (all && Slot(i).uJoining != 0))
            ++count;
    }
    return count;
}

int NetPlay_AllSentStats()
{
    for (int i = 0; i < kNetPlayers; ++i) {
        if (Active(i) && !gaNetRemoteCar[i].boStatsReceived)
            return 0;
    }
    return 1;
}

void NetPlay_ActivateJoined()
{
    for (int i = 0; i < kNetPlayers; ++i) {
        PLAYER_INFO& slot = Slot(i);
        if (slot.uJoining == 0)
            continue;
        slot.uJoining = 0;
        slot.uActive = 1;
    }
}

void NetPlay_InitStage()
{
    if (gboNetHost) {
        char name[PLAY_SESSION_NAME_CHARS];
        FormatSessionName(name, sizeof name, CurrentGameKind(), gpGame_Data->aPlayers[0].szName);
        SetSessionDetails(name, kSessionPlayers, kSessionFlags);
        NetPlay_SetJoinable();
    }
    gpGame_Data->uFlags &= static_cast<BYTE>(~GAME_FLAG_DEMO);
    NetRefusals_Report();
    std::fill(std::begin(gauRecordTo), std::end(gauRecordTo), DWORD{0});
    gboHostChoiceWaiting = FALSE;
    gboHostLeadWaiting = FALSE;
    std::fill(std::begin(gaRotationStep), std::end(gaRotationStep), std::int16_t{0});
    gnSplitStateCountdown = 0;
    gboNetHostMigrated = FALSE;
    gboNetNameTagsDue = FALSE;
    gboNetFadeIn = FALSE;
    gboLeadFinishStamped = FALSE;
    gboStatsSent = FALSE;
    gboStartSent = FALSE;
    gboNetOwnReady = FALSE;
    gboNetRaceStarted = FALSE;
    std::fill(std::begin(gboSplitNetOpen), std::end(gboSplitNetOpen), TRUE);
    gboNetAwaitingReadyAnswer = TRUE;
    gnNetFadeCountdown = 10 * TicksPerSecond();
    gnNetNameTagDelay = 2 * TicksPerSecond();
    gnNetPlayers = NetPlay_CountPlayers(0);
    const bool firstStage = CurrentStageIndex() == 0;
    for (NET_REMOTE_CAR& car : gaNetRemoteCar) {
        const DWORD total = car.uTotalTime;
        car = NET_REMOTE_CAR{};
        if (!firstStage)
            car.uTotalTime = total;
    }
    NetPlay_SetRates();
}

void NetPlay_SetRates()
{
    gnNetSendInterval = std::max(0, kNetRateBase - gpGame_Data->NetPlayers.uNetRate);
    gnSplitStateEvery = gnNetSendInterval / 2;
}

void NetPlay_SetJoinable()
{
    ApplyJoinable(JoinableNow());
}

void NetPlay_UpdateJoinable()
{
    const bool open = JoinableNow();
    if (open != (gboSessionJoinable != FALSE))
        ApplyJoinable(open);
}

void NetPlay_SetControls(std::int32_t first, std::int32_t second)
{
    gaRotationStep[0] = static_cast<std::int16_t>(first & 0xFFFF);
    gaRotationStep[1] = static_cast<std::int16_t>((static_cast<std::uint32_t>(first) >> 16) & 0xFFFF);
    gaRotationStep[2] = static_cast<std::int16_t>(second & 0xFFFF);
}

void NetPlay_SendCarState(int paused)
{
    const CAR_DYNAMICS& car = gaCarDynamics[0];
    NET_CAR_STATE state{};
    state.vPosition = car.vPosition;
    QV_VECTOR before;
    GetMatrixPos(&before, &gaBodyPose[0][kPoseCurrent]);
    state.vMotion = VecSub(car.vPosition, before);
    std::copy(std::begin(gaRotationStep), std::end(gaRotationStep), state.anRotationStep);
    state.avRow[0] = car.avRow[0];
    state.avRow[1] = car.avRow[1];
    NET_MESSAGE message;
    DWORD size = 0;
    if (paused) {
        message.CarStatePaused = CarStatePausedMessage{NET_MSG_CAR_STATE_PAUSED, {}, state};
        size = sizeof message.CarStatePaused;
    } else if (gnSplitStateCountdown <= 0) {
        message.CarStateSplit = CarStateSplitMessage{NET_MSG_CAR_STATE_SPLIT, state, gnLeadStampIndex,
                                                     static_cast<std::uint32_t>(gnLeadStampTime)};
        size = sizeof message.CarStateSplit;
        gnSplitStateCountdown = gnSplitStateEvery;
    } else {
        message.CarState = CarStateMessage{NET_MSG_CAR_STATE, state};
        size = sizeof message.CarState;
        --gnSplitStateCountdown;
    }
    if (!StageOverNow())
        SendData(&message, size, NET_SEND_UNGUARANTEED, NET_TO_ALL);
}

void NetPlay_HandleMessage(DWORD from, const NET_MESSAGE& message)
{
    if (!FromRightfulSender(from, message.uType))
        return;
    switch (message.uType) {
    case NET_MSG_PLAYER_INFO:
        AddJoiningPlayer(from, message.PlayerInfo.Player);
        break;
    case NET_MSG_GAME_SETUP:
    case NET_MSG_END_STAGE_QUIT:
        gHostLead = message;
        gboHostLeadWaiting = TRUE;
        break;
    case NET_MSG_LOBBY_READY:
        StopSendingRecordTo(from);
        break;
    case NET_MSG_CHAT:
        AddNetChatLine(message.Chat.szText, 1);
        break;
    case NET_MSG_CAR_STATE:
    case NET_MSG_CAR_STATE_PAUSED:
    case NET_MSG_CAR_STATE_SPLIT: {
        const int slot = SenderSlot(from, message.uType);
        if (slot < 0)
            break;
        if (message.uType == NET_MSG_CAR_STATE_PAUSED) {
            StoreCarState(slot, message.CarStatePaused.State, TRUE);
            break;
        }
        StoreCarState(slot, message.CarState.State, FALSE);
        if (message.uType == NET_MSG_CAR_STATE_SPLIT) {
            gaNetRemoteCar[slot].nReportedMarker = message.CarStateSplit.nSplitLine;
            gaNetRemoteCar[slot].uReportedMarkerTime = message.CarStateSplit.uSplitTime;
        }
        break;
    }
    case NET_MSG_NEW_HOST_RACING:
        gnNetHostPlayerId = from;
        break;
    // The old host may have answered this machine's ready query before it left: the new one,
    // which starts the race now, is asked afresh.
    case NET_MSG_NEW_HOST_WAITING:
        gboNetHostMigrated = TRUE;
        gnNetHostPlayerId = from;
        gboNetAwaitingReadyAnswer = TRUE;
        break;
    case NET_MSG_READY_QUERY:
        if (gboNetHost) {
            const int slot = SenderSlot(from, message.uType);
            if (slot < 0)
                break;
            gaNetRemoteCar[slot].boReady = TRUE;
            SendReadyAnswer(from);
        }
        break;
    case NET_MSG_READY_ANSWER:
        gboNetAwaitingReadyAnswer = FALSE;
        break;
    case NET_MSG_START:
        gboNetRaceStarted = TRUE;
        break;
    case NET_MSG_SPLIT_TIME:
        TakeSplitTime(message.SplitTime);
        break;
    case NET_MSG_STAGE_END:
        if (const int slot = SenderSlot(from, message.uType); slot >= 0)
            TakeStageEnd(slot, message.StageEnd);
        break;
    case NET_MSG_HOST_QUERY:
        SendNetInGameReply();
        break;
    case NET_MSG_STAGE_CHOICE:
        TakeStageChoice(message.StageChoice);
        gHostChoice = message.StageChoice;
        gboHostChoiceWaiting = !gboEndStageInitialised;
        break;
    default:
        break;
    }
}

void NetPlay_HandleSystemMessage(const NET_INCOMING& message)
{
    switch (message.uSystemType) {
    case DPSYS_CREATEPLAYERORGROUP:
    case DPSYS_SESSIONLOST:
        break;
    case DPSYS_DESTROYPLAYERORGROUP:
        StopSendingRecordTo(message.uSystemPlayer);
        if (NetPlay_SlotOf(message.uSystemPlayer) >= 0)
            RemovePlayer(message.uSystemPlayer);
        break;
    case DPSYS_HOST:
        BecomeHost();
        break;
    default:
        HandleSessionDescMessage(message.pData, message.uSize);
        break;
    }
}

void NetPlay_AdvanceRemoteCars()
{
    for (int i = 0; i < kNetPlayers; ++i) {
        if (!Active(i))
            continue;
        NET_REMOTE_CAR& car = gaNetRemoteCar[i];
        ShiftHistory(car);
        Extrapolate(car);
        if (car.boReceivedThisTick) {
            BlendReceived(car);
            car.nMissedTicks = 0;
        } else {
            ++car.nMissedTicks;
            if (gboNetRaceStarted)
                car.nMostMissed = std::max(car.nMostMissed, car.nMissedTicks);
        }
        gaRemoteCarPose[i] = REMOTE_CAR_POSE{car.vPosition, car.avRow[0]};
    }
}

void NetPlay_Update()
{
    for (int i = 0; i < kNetPlayers; ++i) {
        if (!Active(i))
            continue;
        gaNetRemoteCar[i].nReceivedCount = 0;
        gaNetRemoteCar[i].boReceivedThisTick = FALSE;
    }
    if (gboNetHost)
        NetPlay_UpdateJoinable();
    ReceiveMessages();
    FollowHostsMenu();
    SendPlayerInfo();
    NetPlay_AdvanceRemoteCars();
    if (gboNetHost && !gboStartSent && AllReady() && gboNetOwnReady) {
        SendStart();
        gboStartSent = TRUE;
    }
    gnNetPlayers = NetPlay_CountPlayers(0);
}

// Only the places of this ranking: the entries past them are left from a ranking of more players.
int NetPlay_RacePosition(int slot)
{
    const int places = std::clamp(gNetRanking.nPlaces, 0, kNetRacePlaces);
    for (int place = 0; place < places; ++place) {
        if (gNetRanking.anPlace[place] == slot)
            return place + 1;
    }
    return 0;
}

void NetPlay_SnapToReceived(int slot)
{
    if (slot < 0 || slot >= kNetPlayers)
        return;
    NET_REMOTE_CAR& car = gaNetRemoteCar[slot];
    car.vPosition = car.vReceivedPosition;
    std::copy(std::begin(car.avReceivedRow), std::end(car.avReceivedRow), car.avRow);
}

int NetPlay_NothingReceived(int slot)
{
    return slot >= 0 && slot < kNetPlayers && !gaNetRemoteCar[slot].boReceivedThisTick;
}
