// A stranger to a network race, for the whole-program tests: it joins the session that answers on
// the given query port of 127.0.0.1 as a player that never announces itself to the race, and
// prints its player id. Then either it sends every message only the host sends (the quit from the
// end-of-stage menu last), a few car states and a flood of malformed messages, and leaves; or it
// floods the race until the stop file appears (for at most the seconds given): player records in
// the names of the session's players and of made-up ones, car states and malformed messages,
// guaranteed and not, far faster than the race sends its own.
//
//   net_stranger <query port> <malformed messages>
//   net_stranger <query port> flood <stop file> <most seconds>
#include "game/flow/netmsg.h"
#include "support/net_peer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// Every session of the game carries this application id.
const GUID kGame = {0x8806DAB5, 0x7C5D, 0x4891, {0x92, 0xFC, 0x77, 0xA0, 0x5A, 0xCC, 0xB5, 0x13}};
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

// The session's ids are small and given in turn: these cover every player of a race and ids no
// player has yet.
constexpr DWORD kNamedIds = 24;
// A round of the flood: a record in another's name, then plain car states and malformed
// guaranteed messages, a burst of each, with a short gap.
constexpr int kFloodBurst = 50;
constexpr auto kFloodGap = std::chrono::milliseconds(10);

// A player record in the name of the id given, which is not the stranger's.
bool SendRecordInNameOf(NetPeer& stranger, DWORD named)
{
    NetPlayerInfoMsg record{NET_MSG_PLAYER_INFO, {}};
    std::strcpy(record.Player.szName, "GHOST");
    record.Player.uPlayerId = named;
    record.Player.uActive = 1;
    return Send(stranger, record);
}

bool Flood(NetPeer& stranger, const char* stopFile, int mostSeconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(mostSeconds);
    const CarStateMessage state{NET_MSG_CAR_STATE, {}};
    std::vector<BYTE> unknown(sizeof(NetStateMsg), 0);
    unknown[0] = 99;
    DWORD named = 0;
    while (!std::filesystem::exists(stopFile) && std::chrono::steady_clock::now() < end) {
        named = named % kNamedIds + 1;
        if (named != stranger.Id() && !SendRecordInNameOf(stranger, named))
            return false;
        for (int n = 0; n < kFloodBurst; ++n) {
            if (!stranger.Send(&state, sizeof state, 0) ||
                !stranger.Send(unknown.data(), static_cast<DWORD>(unknown.size())))
                return false;
        }
        std::this_thread::sleep_for(kFloodGap);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool flood = argc == 5 && std::strcmp(argv[2], "flood") == 0;
    if (argc != 3 && !flood) {
        std::fprintf(stderr, "usage: net_stranger <query port> <malformed messages>\n"
                             "       net_stranger <query port> flood <stop file> <most seconds>\n");
        return 2;
    }
    const WORD port = static_cast<WORD>(std::atoi(argv[1]));
    NetPeer stranger;
    if (!stranger.Join(kGame, port, "\x01STRANGER", "STRANGER")) {
        std::fprintf(stderr, "net_stranger: no session to join on port %u\n", static_cast<unsigned>(port));
        return 1;
    }
    std::printf("player %u\n", static_cast<unsigned>(stranger.Id()));
    std::fflush(stdout);
    const CarStateMessage state{NET_MSG_CAR_STATE, {}};
    const bool sent = flood ? Flood(stranger, argv[3], std::atoi(argv[4]))
                            : SendHostsMessages(stranger) && Send(stranger, state) && Send(stranger, state) &&
                                  SendMalformed(stranger, std::atoi(argv[2]));
    if (!sent) {
        std::fprintf(stderr, "net_stranger: a send failed\n");
        return 1;
    }
    std::this_thread::sleep_for(kLingering);
    return 0;
}
