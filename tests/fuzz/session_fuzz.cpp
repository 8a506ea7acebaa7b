// A session on 127.0.0.1 against strangers on the network: the game hosts a migrating session
// with its player, and a well-behaved machine has joined it with its own. Each input is a script
// (see session.h) that up to three strangers play on links of their own to the host and to the
// joined machine: joins, player records, messages, rejoins, probes, records of every kind. Both
// machines take every message waiting, as the game does; then the strangers leave, and the
// session must be whole: the host still hosts it, the joined machine still follows that host and
// hears it, both players are still there, and no message claims to come from either of them. A
// stranger may also host a session of its own that another machine of the game's finds and joins:
// whatever that host answers and tells of, the machine makes no player of its own of it and never
// takes itself for the host.
#include "fuzz/session.h"
#include "fuzz/support.h"

#include "host/dplay/dplay.h"
#include "host/dplay/dpnet.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr GUID kGame = {0x5E55, 0x10F, 0x22, {'S', 'E', 'S', 'S', 'I', 'O', 'N', 0}};
// A stranger's link comes up, and a machine answers a record, well within these on 127.0.0.1;
// only a record that has an answer is waited for, and only until something arrives.
constexpr milliseconds kConnectWait{200};
// The joining machine's search ends at the host's answer.
constexpr DWORD kSearchWait = 5000;
constexpr milliseconds kAnswerWait{5};
constexpr milliseconds kLeaveWait{50};
// The joined machine hears its host's message long before.
constexpr milliseconds kHearWait{1000};
constexpr std::size_t kReceiveBuffer = kMaxMessageSize + sizeof(DPMSG_SETSESSIONDESC) + kWireSessionNameChars;

void Require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "session_fuzz: %s\n", what);
    std::abort();
}

bool Answered(const std::vector<BYTE>& record)
{
    const std::optional<std::uint32_t> kind = WireKind(record.data(), record.size());
    return kind == WIRE_JOIN || kind == WIRE_REJOIN || kind == WIRE_CREATE_PLAYER || kind == WIRE_PROBE;
}

ENetAddress Loopback(WORD port)
{
    ENetAddress address{0, port};
    enet_address_set_host_ip(&address, "127.0.0.1");
    return address;
}

IDirectPlay3A* NewDirectPlay()
{
    GUID provider = DPSPGUID_TCPIP;
    IDirectPlay* first = nullptr;
    Require(DirectPlayCreate(&provider, &first, nullptr) == DP_OK, "no DirectPlay object");
    IDirectPlay3A* object = nullptr;
    first->QueryInterface(IID_IDirectPlay3A, reinterpret_cast<LPVOID*>(&object));
    first->Release();
    return object;
}

DPID CreatePlayer(IDirectPlay3A* object, const char* name)
{
    DPNAME names{DPNAME_SIZE, 0, const_cast<LPSTR>(name), const_cast<LPSTR>(name)};
    DPID id = 0;
    Require(object->CreatePlayer(&id, &names, nullptr, nullptr, 0, 0) == DP_OK, "no player created");
    return id;
}

// The port a host takes links on, as its answer to a session query gives it.
WORD SessionPortOf(WORD queryPort)
{
    const ENetSocket socket = OpenDatagramSocket(0, false);
    Require(socket != ENET_SOCKET_NULL, "no query socket");
    const WireQuery query{kWireMagic, WIRE_QUERY, kGame};
    SendDatagram(socket, Loopback(queryPort), &query, sizeof query);
    WORD port = 0;
    for (const Clock::time_point deadline = Clock::now() + kHearWait; port == 0 && Clock::now() < deadline;) {
        enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
        enet_socket_wait(socket, &wait, 10);
        WireAnswer bytes;
        ENetAddress from{};
        const int size = ReceiveDatagram(socket, from, &bytes, sizeof bytes);
        if (const auto answer = size > 0 ? ReadWire<WireAnswer>(&bytes, static_cast<std::size_t>(size)) : std::nullopt)
            port = answer->uSessionPort;
    }
    enet_socket_destroy(socket);
    Require(port != 0, "the host did not answer its query");
    return port;
}

void KeepOnLoopback(WORD queryPort)
{
    setenv("QV_DPLAY_PORT", "0", 1);
    setenv("QV_DPLAY_QUERY_PORT", "0", 1);
    setenv("QV_DPLAY_ADDRESS", ("127.0.0.1:" + std::to_string(queryPort)).c_str(), 1);
}

// Joins the first session that answers the machine's search.
HRESULT JoinFirstFound(IDirectPlay3A* object, GUID* instance)
{
    DPSESSIONDESC2 desc{};
    desc.dwSize = DPSESSIONDESC2_SIZE;
    desc.guidApplication = kGame;
    const auto first = [](const DPSESSIONDESC2* found, DWORD*, DWORD flags, LPVOID context) -> BOOL {
        if (!(flags & DPESC_TIMEDOUT))
            static_cast<DPSESSIONDESC2*>(context)->guidInstance = found->guidInstance;
        return FALSE;
    };
    Require(object->EnumSessions(&desc, kSearchWait, first, &desc, DPENUMSESSIONS_AVAILABLE) == DP_OK,
            "the machine could not search");
    *instance = desc.guidInstance;
    return object->Open(&desc, DPOPEN_JOIN);
}

// Writes the value into the record at the offset, when the record reaches that far.
template <typename Value>
void Put(std::vector<BYTE>& bytes, std::size_t offset, const Value& value)
{
    if (bytes.size() >= offset + sizeof value)
        std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// A machine of bare wire records with links to the host and to the joined machine, keeping the
// machine number and player id the host gave it and the machines the host told it of.
class Stranger {
public:
    Stranger() : mLink(enet_host_create(nullptr, 2, kChannels, 0, 0)) { Require(mLink != nullptr, "no stranger link"); }
    ~Stranger()
    {
        Leave(mToHost);
        Leave(mToJoiner);
        enet_host_destroy(mLink);
    }
    Stranger(const Stranger&) = delete;
    Stranger& operator=(const Stranger&) = delete;

    // Sends the packet to the host or the joined machine, linking first, and takes what the
    // session has said back, waiting a moment for the answer to a record that has one.
    void Send(const ENetAddress& to, bool toJoiner, std::vector<BYTE> bytes, std::uint8_t step, const GUID& session)
    {
        ENetPeer*& peer = toJoiner ? mToJoiner : mToHost;
        if (peer == nullptr && !Connect(to, peer))
            return;
        WriteKnown(bytes, step, session);
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        if (enet_peer_send(peer, kReliableChannel, packet) != 0)
            enet_packet_destroy(packet);
        enet_host_flush(mLink);
        const std::size_t before = mHeard;
        if (Answered(bytes))
            Service(kAnswerWait, [&] { return mHeard != before; });
        ENetEvent event;
        while (enet_host_service(mLink, &event, 0) > 0)
            Take(event);
    }

    // Waits until the host tells of a machine, returning its address.
    std::optional<ENetAddress> HeardMachine()
    {
        Service(kHearWait, [&] { return mHeardMachine.has_value(); });
        return mHeardMachine;
    }

private:
    bool Connect(const ENetAddress& to, ENetPeer*& peer)
    {
        ENetPeer* linking = enet_host_connect(mLink, &to, kChannels, 0);
        if (linking == nullptr)
            return false;
        Service(kConnectWait, [&] { return linking->state == ENET_PEER_STATE_CONNECTED; });
        if (linking->state != ENET_PEER_STATE_CONNECTED) {
            enet_peer_reset(linking);
            return false;
        }
        peer = linking;
        return true;
    }

    // Ends the link the way a leaving machine does, cut short when the other end does not answer.
    void Leave(ENetPeer*& peer)
    {
        if (peer == nullptr)
            return;
        enet_peer_disconnect(peer, 0);
        Service(kLeaveWait, [&] { return peer == nullptr; });
        if (peer != nullptr)
            enet_peer_disconnect_now(peer, 0);
        peer = nullptr;
    }

    template <typename Done>
    void Service(milliseconds time, Done done)
    {
        const Clock::time_point deadline = Clock::now() + time;
        ENetEvent event;
        while (!done() && Clock::now() < deadline) {
            if (enet_host_service(mLink, &event, 1) > 0)
                Take(event);
        }
    }

    void Take(const ENetEvent& event)
    {
        if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
            Forget(event.peer);
        } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
            Hear(*event.packet);
            enet_packet_destroy(event.packet);
            ++mHeard;
        }
    }

    void Forget(ENetPeer* peer)
    {
        if (peer == mToHost)
            mToHost = nullptr;
        if (peer == mToJoiner)
            mToJoiner = nullptr;
    }

    void Hear(const ENetPacket& packet)
    {
        const std::optional<std::uint32_t> kind = WireKind(packet.data, packet.dataLength);
        if (kind == WIRE_JOIN_ANSWER) {
            const auto answer = ReadWire<WireJoinAnswer>(packet.data, packet.dataLength);
            if (answer && answer->nResult == DP_OK)
                mMachine = answer->dwMachine;
        } else if (kind == WIRE_CREATE_ANSWER) {
            const auto answer = ReadWire<WirePlayer>(packet.data, packet.dataLength);
            if (answer && answer->nResult == DP_OK)
                mPlayer = answer->id;
        } else if (kind == WIRE_MACHINE_KNOWN) {
            if (const auto known = ReadWire<WireMachine>(packet.data, packet.dataLength))
                mHeardMachine = ENetAddress{known->uAddress, known->uPort};
        }
    }

    void WriteKnown(std::vector<BYTE>& bytes, std::uint8_t step, const GUID& session) const
    {
        const std::optional<std::uint32_t> kind = WireKind(bytes.data(), bytes.size());
        if (kind == WIRE_JOIN || kind == WIRE_REJOIN) {
            if (step & fuzz::kStepSession) {
                Put(bytes, offsetof(WireJoin, guidInstance), session);
                Put(bytes, offsetof(WireJoin, guidApplication), kGame);
            }
            if (step & fuzz::kStepOwnIds)
                Put(bytes, offsetof(WireJoin, dwMachine), mMachine);
        } else if (kind && (step & fuzz::kStepOwnIds)) {
            static_assert(offsetof(WireData, idFrom) == offsetof(WirePlayer, id));
            Put(bytes, offsetof(WirePlayer, id), mPlayer);
        }
    }

    ENetHost* mLink;
    ENetPeer* mToHost = nullptr;
    ENetPeer* mToJoiner = nullptr;
    DWORD mMachine = 0;
    DPID mPlayer = 0;
    std::size_t mHeard = 0;
    std::optional<ENetAddress> mHeardMachine;
};

// The game's machine that hosts the session and the machine that joined it, each with a player.
struct Session {
    IDirectPlay3A* host;
    IDirectPlay3A* joiner;
    DPID hostPlayer;
    DPID joinerPlayer;
    GUID instance;
    ENetAddress hostAddress;
    ENetAddress joinerAddress;
    std::uint32_t heartbeat;
};

void Join(Session& session)
{
    Require(JoinFirstFound(session.joiner, &session.instance) == DP_OK, "the machine could not join");
    session.joinerPlayer = CreatePlayer(session.joiner, "JOINER");
}

// Where the joined machine takes links, as the host tells every machine that joins after it.
ENetAddress JoinerAddress(const Session& session)
{
    Stranger asking;
    std::vector<BYTE> join(sizeof(WireJoin));
    const std::uint32_t kind = WIRE_JOIN;
    std::memcpy(join.data(), &kind, sizeof kind);
    asking.Send(session.hostAddress, false, join, fuzz::kStepSession, session.instance);
    const std::optional<ENetAddress> address = asking.HeardMachine();
    Require(address.has_value(), "the host told of no machine");
    return Loopback(address->port);
}

Session& Hosted()
{
    static Session session = [] {
        Require(StartNetworking(), "no networking");
        KeepOnLoopback(9);
        Session made{NewDirectPlay(), NewDirectPlay(), 0, 0, {}, {}, {}, 0};
        DPSESSIONDESC2 desc{};
        desc.dwSize = DPSESSIONDESC2_SIZE;
        desc.dwFlags = DPSESSION_MIGRATEHOST | DPSESSION_KEEPALIVE;
        desc.guidApplication = kGame;
        desc.dwMaxPlayers = 8;
        desc.lpszSessionNameA = const_cast<LPSTR>("FUZZ");
        Require(made.host->Open(&desc, DPOPEN_CREATE) == DP_OK, "no session hosted");
        made.hostPlayer = CreatePlayer(made.host, "HOST");
        const WORD queryPort = HostDirectPlayQueryPort(made.host);
        KeepOnLoopback(queryPort);
        made.hostAddress = Loopback(SessionPortOf(queryPort));
        Join(made);
        made.joinerAddress = JoinerAddress(made);
        return made;
    }();
    return session;
}

bool Holds(IDirectPlay3A* object, DPID player)
{
    DPID wanted = player;
    const auto find = [](DPID id, DWORD, const DPNAME*, DWORD, LPVOID context) -> BOOL {
        DPID& looking = *static_cast<DPID*>(context);
        if (id == looking)
            looking = 0;
        return looking != 0;
    };
    Require(object->EnumPlayers(nullptr, find, &wanted, 0) == DP_OK, "the players could not be listed");
    return wanted == 0;
}

bool Hosts(IDirectPlay3A* object)
{
    DPCAPS caps{};
    caps.dwSize = DPCAPS_SIZE;
    Require(object->GetCaps(&caps, 0) == DP_OK, "no capabilities");
    return (caps.dwFlags & DPCAPS_ISHOST) != 0;
}

// A stranger hosting a session of its own on 127.0.0.1, and a machine of the game's that finds it
// and asks to join: what the script's hosting steps send is what that host tells the machine, the
// answer to its join and the session's players and machines among them. Whatever it is told, the
// machine makes no player of its own of it and never takes itself for the host.
class StrangeHost {
public:
    StrangeHost()
        : mLink(enet_host_create(&kLoopbackAny, 1, kChannels, 0, 0)),
          mQuery(OpenDatagramSocket(0, false)),
          mNewcomer(NewDirectPlay())
    {
        Require(mLink != nullptr && mQuery != ENET_SOCKET_NULL, "no strange host");
        KeepOnLoopback(BoundPort(mQuery));
        mJoining = std::async(std::launch::async, [this] {
                       GUID instance{};
                       return JoinFirstFound(mNewcomer, &instance);
                   }).share();
        Service(kHearWait, [&] { return mAsked; });
    }
    ~StrangeHost()
    {
        if (mJoining.wait_for(milliseconds(0)) != std::future_status::ready && mPeer != nullptr)
            enet_peer_disconnect(mPeer, 0);
        std::future<void> ending = std::async(std::launch::async, [this] {
            if (mJoining.get() == DP_OK)
                mNewcomer->Close();
        });
        Service(kEndWait, [&] { return ending.wait_for(milliseconds(0)) == std::future_status::ready; });
        Require(ending.wait_for(milliseconds(0)) == std::future_status::ready, "the machine did not leave");
        mNewcomer->Release();
        enet_socket_destroy(mQuery);
        enet_host_destroy(mLink);
    }
    StrangeHost(const StrangeHost&) = delete;
    StrangeHost& operator=(const StrangeHost&) = delete;

    // Sends the record to the machine once it has asked to join. Every machine the host tells of
    // is on 127.0.0.1, for the machine may link to it.
    void Send(std::vector<BYTE> bytes, std::uint8_t step)
    {
        if (!mAsked || mPeer == nullptr)
            return;
        const std::optional<std::uint32_t> kind = WireKind(bytes.data(), bytes.size());
        if (kind == WIRE_JOIN_ANSWER && bytes.size() >= offsetof(WireJoinAnswer, dwMachine) + sizeof(DWORD))
            std::memcpy(&mGiven, bytes.data() + offsetof(WireJoinAnswer, dwMachine), sizeof mGiven);
        if (kind == WIRE_MACHINE_KNOWN || kind == WIRE_MACHINE_REMOVED)
            Put(bytes, offsetof(WireMachine, uAddress), kLoopbackAny.host);
        else if (kind && (step & fuzz::kStepOwnIds))
            Put(bytes, offsetof(WirePlayer, dwMachine), mGiven);
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        if (enet_peer_send(mPeer, kReliableChannel, packet) != 0)
            enet_packet_destroy(packet);
        enet_host_flush(mLink);
        Service(milliseconds(0), [] { return true; });
    }

    // Once the machine has taken everything sent, if it has joined: none of the players it lists
    // is its own, and it does not host.
    void Check()
    {
        Service(kHearWait, [&] { return mPeer == nullptr || Delivered(); });
        if (mJoining.wait_for(milliseconds(0)) != std::future_status::ready || mJoining.get() != DP_OK)
            return;
        bool local = false;
        const auto own = [](DPID, DWORD, const DPNAME*, DWORD flags, LPVOID context) -> BOOL {
            *static_cast<bool*>(context) |= (flags & DPENUMPLAYERS_LOCAL) != 0;
            return TRUE;
        };
        Require(mNewcomer->EnumPlayers(nullptr, own, &local, 0) == DP_OK, "the players could not be listed");
        Require(!local, "a host's record made a player of the joining machine's");
        Require(!Hosts(mNewcomer) && HostDirectPlayQueryPort(mNewcomer) == 0, "the joining machine hosts");
    }

private:
    static constexpr ENetAddress kLoopbackAny{0x0100007F, 0};
    static constexpr milliseconds kEndWait{8000};

    bool Delivered() const
    {
        return mPeer->reliableDataInTransit == 0 && enet_list_empty(&mPeer->outgoingCommands) &&
               enet_list_empty(&mPeer->sentReliableCommands);
    }

    // Services the link and answers the machine's search until done or the time is up.
    template <typename Done>
    void Service(milliseconds time, Done done)
    {
        const Clock::time_point deadline = Clock::now() + time;
        do {
            AnswerSearch();
            ENetEvent event;
            while (enet_host_service(mLink, &event, 1) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT) {
                    mPeer = event.peer;
                } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                    mPeer = nullptr;
                } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    mAsked |= WireKind(event.packet->data, event.packet->dataLength) == WIRE_JOIN;
                    enet_packet_destroy(event.packet);
                }
            }
        } while (!done() && Clock::now() < deadline);
    }

    void AnswerSearch()
    {
        WireQuery query;
        ENetAddress from{};
        if (ReceiveDatagram(mQuery, from, &query, sizeof query) != static_cast<int>(sizeof query))
            return;
        WireSession session{};
        session.guidApplication = kGame;
        session.dwFlags = DPSESSION_MIGRATEHOST | DPSESSION_KEEPALIVE;
        session.dwMaxPlayers = 8;
        const WireAnswer answer{kWireMagic, WIRE_ANSWER, session, mLink->address.port, 0};
        SendDatagram(mQuery, from, &answer, sizeof answer);
    }

    ENetHost* mLink;
    ENetSocket mQuery;
    IDirectPlay3A* mNewcomer;
    std::shared_future<HRESULT> mJoining;
    ENetPeer* mPeer = nullptr;
    bool mAsked = false;
    // The machine number the host's last join answer gave the machine.
    DWORD mGiven = 0;
};

// Takes every message waiting, as the game does, each checked: no system message says the session
// or one of its two players is gone, or that this machine hosts it now, and no message claims to
// come from either player but the host's heartbeat. True when that heartbeat came.
bool TakeAll(const Session& session, IDirectPlay3A* object)
{
    static std::array<BYTE, kReceiveBuffer> buffer;
    bool heartbeat = false;
    for (;;) {
        DPID from = 0;
        DPID to = 0;
        DWORD size = buffer.size();
        const HRESULT result = object->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &size);
        if (result == DPERR_NOMESSAGES)
            return heartbeat;
        Require(result == DP_OK, "Receive failed");
        DWORD type = 0;
        std::memcpy(&type, buffer.data(), std::min<std::size_t>(size, sizeof type));
        if (from == DPID_SYSMSG) {
            Require(size >= sizeof type, "a system message without its type");
            Require(type != DPSYS_SESSIONLOST, "the session was lost");
            Require(type != DPSYS_HOST, "a machine took the session over");
            if (type == DPSYS_DESTROYPLAYERORGROUP) {
                DPMSG_DESTROYPLAYERORGROUP destroyed{};
                std::memcpy(&destroyed, buffer.data(), std::min<std::size_t>(size, sizeof destroyed));
                Require(destroyed.dpId != session.hostPlayer && destroyed.dpId != session.joinerPlayer,
                        "a player of the session was said gone");
            }
        } else if (from == session.hostPlayer || from == session.joinerPlayer) {
            const bool beat = object == session.joiner && from == session.hostPlayer && size == sizeof type &&
                              type == session.heartbeat;
            Require(beat, "a message claims to come from a player of the session");
            heartbeat = true;
        }
    }
}

void Play(const Session& session, const std::uint8_t* data, std::size_t size)
{
    std::array<std::unique_ptr<Stranger>, fuzz::kSessionStrangers> strangers;
    std::unique_ptr<StrangeHost> strangeHost;
    std::size_t at = 0;
    for (std::size_t step = 0; step < fuzz::kSessionSteps && at + 2 <= size; ++step) {
        const std::uint8_t how = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        at += 2;
        if (how & fuzz::kStepHosting) {
            if (!strangeHost)
                strangeHost = std::make_unique<StrangeHost>();
            strangeHost->Send(std::vector<BYTE>(data + at, data + at + length), how);
            at += length;
            continue;
        }
        std::unique_ptr<Stranger>& stranger = strangers[(how & fuzz::kStepStrangerMask) % fuzz::kSessionStrangers];
        if (!stranger)
            stranger = std::make_unique<Stranger>();
        const bool toJoiner = (how & fuzz::kStepToJoiner) != 0;
        stranger->Send(toJoiner ? session.joinerAddress : session.hostAddress, toJoiner,
                       std::vector<BYTE>(data + at, data + at + length), how, session.instance);
        at += length;
        TakeAll(session, session.host);
        TakeAll(session, session.joiner);
    }
    if (strangeHost)
        strangeHost->Check();
}

// Once the strangers have gone the session is as it was: the host hosts it with both players, and
// the joined machine follows that host and hears it.
void CheckWhole(Session& session)
{
    Require(Hosts(session.host), "the host no longer hosts the session");
    Require(!Hosts(session.joiner) && HostDirectPlayQueryPort(session.joiner) == 0, "the joined machine hosts");
    Require(Holds(session.host, session.hostPlayer) && Holds(session.host, session.joinerPlayer),
            "the host lost a player of the session");
    Require(Holds(session.joiner, session.hostPlayer) && Holds(session.joiner, session.joinerPlayer),
            "the joined machine lost a player of the session");
    ++session.heartbeat;
    Require(session.host->Send(session.hostPlayer, session.joinerPlayer, DPSEND_GUARANTEED, &session.heartbeat,
                               sizeof session.heartbeat) == DP_OK,
            "the host could not send to the joined machine");
    bool heard = false;
    for (const Clock::time_point deadline = Clock::now() + kHearWait; !heard && Clock::now() < deadline;) {
        heard = TakeAll(session, session.joiner);
        if (!heard)
            std::this_thread::sleep_for(milliseconds(1));
    }
    Require(heard, "the joined machine no longer hears its host");
    TakeAll(session, session.host);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Session& session = Hosted();
    Play(session, data, size);
    CheckWhole(session);
    return 0;
}
