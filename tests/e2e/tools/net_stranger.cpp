// A stranger to a network race, for the whole-program tests: it joins the session that answers on
// the given query port of 127.0.0.1 as a player that never announces itself to the race, sends
// every message only the host sends (the quit from the end-of-stage menu last), a few car states
// and a flood of malformed messages, and leaves. It prints its player id.
//
//   net_stranger <query port> <malformed messages>
#include "game/flow/netmsg.h"
#include "support/net_peer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Every session of the game carries this application id.
const GUID kGame = {0x5A1E7C3D, 0x92B4, 0x4F06, {0x8D, 0x21, 0x3C, 0x7E, 0x9B, 0x40, 0xA6, 0xF2}};
// The flood goes in bursts, so that the machines it reaches take it tick by tick rather than
// their links' queues dropping it; what was sent last is delivered before the stranger leaves.
constexpr int kBurst = 100;
constexpr auto kBurstGap = std::chrono::milliseconds(25);
constexpr auto kLingering = std::chrono::seconds(2);

template <typename Message>
bool Send(NetPeer& stranger, const Message& message)
{
    return stranger.Send(&message, sizeof message);
}

bool SendHostsMessages(NetPeer& stranger)
{
    NetGameSetupMsg setup{NET_MSG_GAME_SETUP, {}};
    setup.Setup.uMode = GAME_MODE_TIME_TRIAL;
    setup.Setup.uRallyStage = 1;
    setup.Setup.aStageSets[1] = {1, 1};
    bool sent = Send(stranger, setup) && Send(stranger, NetStageChoiceMsg{NET_MSG_STAGE_CHOICE, 1, 2});
    for (const NET_MESSAGE_TYPE type : {NET_MSG_NEW_HOST_RACING, NET_MSG_NEW_HOST_WAITING, NET_MSG_READY_ANSWER,
                                        NET_MSG_START, NET_MSG_END_STAGE_QUIT})
        sent = sent && Send(stranger, NetStateMsg{type, {}});
    return sent;
}

// Of no type the game sends, a quit cut short and a car state a byte too long, in turn.
bool SendMalformed(NetPeer& stranger, int count)
{
    std::vector<BYTE> unknown(sizeof(NetStateMsg), 0);
    unknown[0] = 99;
    std::vector<BYTE> shortQuit(sizeof(NetStateMsg) - 4, 0);
    shortQuit[0] = NET_MSG_END_STAGE_QUIT;
    std::vector<BYTE> longState(sizeof(CarStateMessage) + 1, 0);
    longState[0] = NET_MSG_CAR_STATE;
    const std::vector<BYTE>* kinds[] = {&unknown, &shortQuit, &longState};
    for (int n = 0; n < count; ++n) {
        const std::vector<BYTE>& bytes = *kinds[n % 3];
        if (!stranger.Send(bytes.data(), static_cast<DWORD>(bytes.size())))
            return false;
        if ((n + 1) % kBurst == 0)
            std::this_thread::sleep_for(kBurstGap);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: net_stranger <query port> <malformed messages>\n");
        return 2;
    }
    const WORD port = static_cast<WORD>(std::atoi(argv[1]));
    const int malformed = std::atoi(argv[2]);
    NetPeer stranger;
    if (!stranger.Join(kGame, port, "\x01STRANGER", "STRANGER")) {
        std::fprintf(stderr, "net_stranger: no session to join on port %u\n", static_cast<unsigned>(port));
        return 1;
    }
    std::printf("player %u\n", static_cast<unsigned>(stranger.Id()));
    std::fflush(stdout);
    const CarStateMessage state{NET_MSG_CAR_STATE, {}};
    if (!SendHostsMessages(stranger) || !Send(stranger, state) || !Send(stranger, state) ||
        !SendMalformed(stranger, malformed)) {
        std::fprintf(stderr, "net_stranger: a send failed\n");
        return 1;
    }
    std::this_thread::sleep_for(kLingering);
    return 0;
}
