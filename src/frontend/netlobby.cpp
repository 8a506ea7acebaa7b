#include "frontend/netlobby.h"

#include "common/gamedata.h"
#include "common/gameinfo.h"
#include "engine/sys/display2d.h"
#include "engine/sys/language.h"
#include "engine/sys/play.h"
#include "engine/sys/text.h"
#include "frontend/menutree.h"
#include "frontend/netmenus.h"
#include "frontend/startup.h"
#include "game/car/gamebits.h"
#include "game/flow/netmsg.h"
#include "game/flow/netplay.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kHostRacingText = 252;
constexpr int kCentred = 0x22;
constexpr int kSuperSpecialCountry = 8;
constexpr int kSecretCountry = 9;
// The set-up message carries the stage pairs of the nine countries a network game can choose;
// the secret country's pair stays this machine's own.
constexpr int kSetupStageSets = kSecretCountry;

BOOL gboStart = FALSE;
BOOL gboSetupSent = FALSE;
BOOL gboLeaving = FALSE;
int gnStoredPlayers = 0;
DWORD gauReady[kNetReadyList] = {};

PLAYER_INFO* Slots()
{
    return pGameInfo->NetPlayers.aPlayers;
}

int ActiveSlots()
{
    return static_cast<int>(std::count_if(Slots(), Slots() + kNetPlayers,
                                          [](const PLAYER_INFO& slot) { return slot.uActive != 0; }));
}

int ReadyPlayers()
{
    return static_cast<int>(std::count_if(std::begin(gauReady), std::end(gauReady), [](DWORD id) { return id != 0; }));
}

void ResetAndAnnounce()
{
    if (gboNetHost && gboSessionJoinable && AllowOthersToJoinSession(FALSE))
        gboSessionJoinable = FALSE;
    gboStart = FALSE;
    gboSetupSent = FALSE;
    EnumeratePlayers();
    gnStoredPlayers = GetNumPlayers();
    for (int i = 0; i < kNetPlayers; ++i) {
        PLAYER_INFO& slot = Slots()[i];
        slot.uActive = 0;
        slot.uJoining = 0;
        slot.uNetResult = 0;
        slot.szName[0] = '\0';
    }
    std::fill(std::begin(gauReady), std::end(gauReady), DWORD{0});
    const NetPlayerInfoMsg message{NET_MSG_PLAYER_INFO, LocalNetPlayer()};
    SendData(&message, sizeof message, QV_SEND_GUARANTEED, NET_TO_ALL);
}

// A player known before a reset is taken back into the slot that kept its id; a record already
// held by an active slot is not stored twice. A record in another's name is not taken: its
// made-up player would be raced from the start, no machine sending its stage end, and its slot
// would outlive the sender.
void StoreRecord(DWORD from, const PLAYER_INFO& record)
{
    if (!NetMsg_OwnRecord(from, record))
        return;
    PLAYER_INFO* slots = Slots();
    PLAYER_INFO* target = nullptr;
    for (int i = 0; i < kNetPlayers; ++i) {
        if (slots[i].uPlayerId != record.uPlayerId)
            continue;
        if (slots[i].uActive != 0)
            return;
        target = &slots[i];
        break;
    }
    for (int i = 0; i < kNetPlayers && target == nullptr; ++i) {
        if (slots[i].uActive == 0)
            target = &slots[i];
    }
    if (target == nullptr)
        return;
    *target = record;
    target->uActive = 1;
    target->uJoining = 0;
}

void NoteReady(DWORD player)
{
    if (std::find(std::begin(gauReady), std::end(gauReady), player) != std::end(gauReady))
        return;
    const auto free = std::find(std::begin(gauReady), std::end(gauReady), DWORD{0});
    if (free != std::end(gauReady))
        *free = player;
}

// The host's game as the set-up message carries it. It decides the race for every machine and
// its sender becomes the host the race listens to, so only the session's host's is taken: anyone
// else's would start this machine alone, on a race of that player's choosing and under its rule.
void TakeGameSetup(const NET_GAME_SETUP& setup, DWORD host)
{
    GAME_INFO& info = *pGameInfo;
    info.uMode = static_cast<BYTE>((info.uMode & ~MODE_GAME_MASK) | (setup.uMode & MODE_GAME_MASK));
    constexpr BYTE kEventBits = ARRANGEMENT_SECRET_STAGE_EVENT | ARRANGEMENT_SUPER_SPECIAL_EVENT;
    info.uArrangement = static_cast<BYTE>((info.uArrangement & ~kEventBits) | (setup.uArrangement & kEventBits));
    info.uRallyStage = setup.uRallyStage;
    info.NetPlayers.uNetOptions = setup.NetPlayers.uNetOptions;
    info.NetPlayers.uNetRate = setup.NetPlayers.uNetRate;
    std::copy_n(std::begin(setup.aStageSets), kSetupStageSets, std::begin(info.aStageSets));
    gnNetHostPlayerId = host;
    gboStart = TRUE;
}

void SendGameSetup()
{
    NetGameSetupMsg message{NET_MSG_GAME_SETUP, {}};
    static_assert(sizeof message.Setup == offsetof(GAME_INFO, GameData) - offsetof(GAME_INFO, aPlayers));
    std::memcpy(&message.Setup, &pGameInfo->aPlayers, sizeof message.Setup);
    SendData(&message, sizeof message, QV_SEND_GUARANTEED, NET_TO_ALL);
    gboSetupSent = TRUE;
    gboStart = TRUE;
}

// Every message waiting, up to a set-up message on a joining machine.
void Receive()
{
    NET_INCOMING incoming;
    for (;;) {
        const NET_RECEIVED received = NetMsg_Receive(&incoming);
        if (received == NET_RECEIVED_NOTHING)
            return;
        if (received == NET_RECEIVED_SYSTEM)
            HandleSessionDescMessage(incoming.pData, incoming.uSize);
        if (received != NET_RECEIVED_GAME)
            continue;
        const NET_MESSAGE& message = incoming.Message;
        if (message.uType == NET_MSG_PLAYER_INFO) {
            StoreRecord(incoming.uFrom, message.PlayerInfo.Player);
            if (!gboNetHost && ActiveSlots() + 1 == gnStoredPlayers)
                NetMsg_SendState(NET_MSG_LOBBY_READY, QV_SEND_GUARANTEED, NET_TO_ALL);
        } else if (message.uType == NET_MSG_LOBBY_READY && gboNetHost) {
            NoteReady(incoming.uFrom);
        } else if (message.uType == NET_MSG_GAME_SETUP && !gboNetHost &&
                   NetMsg_FromSessionHost(incoming.uFrom, message.uType)) {
            TakeGameSetup(message.GameSetup.Setup, incoming.uFrom);
            return;
        }
    }
}

void StartRace()
{
    GAME_INFO& info = *pGameInfo;
    gboNetworkGame = 1;
    const int country = RallyOf(info.uRallyStage);
    info.uArrangement = static_cast<BYTE>(
        (info.uArrangement & ~(ARRANGEMENT_SUPER_SPECIAL_EVENT | ARRANGEMENT_SECRET_STAGE_EVENT)) |
        (country == kSuperSpecialCountry || country == kSecretCountry ? ARRANGEMENT_SUPER_SPECIAL_EVENT : 0) |
        (country == kSecretCountry ? ARRANGEMENT_SECRET_STAGE_EVENT : 0));
    CopyFrontendDataToGameData(pGameInfo, gpGame_Data);
    if (gboNetHost && gboSessionJoinable && AllowOthersToJoinSession(FALSE))
        gboSessionJoinable = FALSE;
    gboLeaving = TRUE;
    AskNetMenuMove(&StartGameMenu);
}

}  // namespace

void NetLobbyMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    ForgetNetMenuMove();
    gboLeaving = FALSE;
    ResetAndAnnounce();
}

void NetLobbyMenu_Handler(QV_MENU* menu)
{
    KeepAskingNetMenuMove();
    if (gboLeaving)
        return;
    EnumeratePlayers();
    if (GetNumPlayers() != gnStoredPlayers) {
        ResetAndAnnounce();
        return;
    }
    Receive();
    if (gboNetHost && !gboSetupSent && gnStoredPlayers == ReadyPlayers() + 1 && gnStoredPlayers == ActiveSlots() + 1)
        SendGameSetup();
    if (gboStart)
        StartRace();
}

void NetLobbyMenu_Draw(QV_MENU* menu)
{
    DrawNetworkBackground();
    QV_FONT* font = gpFrontendFonts[FONT_WHITE];
    if (gboNetHostInGame && d2d != nullptr && font != nullptr)
        QvPrintText(static_cast<int>(d2d->Width) / 2, static_cast<int>(d2d->Height) / 2, QvGetText(kHostRacingText),
                    font, &d2d->BackSurface, nullptr, kCentred);
}

void NetLobbyMenu_Exit(QV_MENU* menu, BYTE leftByBack)
{
    if (!leftByBack || gnNetLinkState == 0)
        return;
    DestroyPlayer(LocalNetPlayer().uPlayerId);
    if (CloseLink())
        gnNetLinkState = 0;
    QvSetNextMenu(&NetConnectionMenu);
}
