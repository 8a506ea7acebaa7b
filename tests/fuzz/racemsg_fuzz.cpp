// The network race's messages as they arrive from another machine: a game message taken only at
// its type's exact size and within its ranges, its texts ended; a system message's type and the
// player it names taken only when it holds them. A car state that is taken goes on as the race
// uses it: stored for the sender's slot, its car dead-reckoned tick after tick as though no
// further state came, ranked on the display and pulling the local car.
#include "fuzz/support.h"

#include "common/gamedata.h"
#include "game/car/carrecords.h"
#include "game/car/gamebits.h"
#include "game/car/rotation.h"
#include "game/flow/netmsg.h"
#include "game/flow/netplay.h"
#include "game/hud/catseyes.h"
#include "game/hud/osd.h"

#include <vector>

namespace {

constexpr DWORD kSender = 7;
// Long enough for a car at the world's edge, moving out at the fastest motion taken, to reach it.
constexpr int kTicks = 40;

bool IsCarState(std::uint32_t type)
{
    return type == NET_MSG_CAR_STATE || type == NET_MSG_CAR_STATE_PAUSED || type == NET_MSG_CAR_STATE_SPLIT;
}

// The sender races in slot 0 on a stage of 100 markers, and the local car stands at the start.
void SetUpRace()
{
    ClearInGameData(gpGame_Data);
    PLAYER_INFO& slot = gpGame_Data->NetPlayers.aPlayers[0];
    slot.uPlayerId = kSender;
    slot.uActive = 1;
    gboNetworkGame = 1;
    gnNetPlayers = 1;
    gnNumCatsEyes = 100;
    gnLeadStampIndex = 3;
    for (NET_REMOTE_CAR& car : gaNetRemoteCar)
        car = NET_REMOTE_CAR{};
    gaCarDynamics[0] = CAR_DYNAMICS{};
    gaCarDynamics[0].avRow[0] = QV_VECTOR{QV_FIXED_ONE, 0, 0};
}

void RaceOn(const NET_MESSAGE& message)
{
    SetUpRace();
    NetPlay_HandleMessage(kSender, message);
    for (int tick = 0; tick < kTicks; ++tick) {
        NetPlay_AdvanceRemoteCars();
        gaNetRemoteCar[0].boReceivedThisTick = FALSE;
        RankNetworkPlayers();
        ApplyNetworkCarPull();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    const void* start = bytes.empty() ? nullptr : bytes.data();
    NET_MESSAGE message{};
    if (NetMsg_Read(start, static_cast<DWORD>(bytes.size()), &message) && IsCarState(message.uType))
        RaceOn(message);
    DWORD type = 0;
    DWORD player = 0;
    static_cast<void>(NetMsg_ReadSystem(start, static_cast<DWORD>(bytes.size()), &type, &player));
    return 0;
}
