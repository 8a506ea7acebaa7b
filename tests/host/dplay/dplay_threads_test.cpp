// Two DirectPlay objects in one process, a host and a joining machine, talking over real UDP
// sockets on 127.0.0.1. Every port is chosen by the system, so parallel runs do not meet, and
// every query goes to the typed loopback address, never to the network.
#include "host/dplay/dplay.h"
#include "host/dplay/dpnet.h"

#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr GUID kGame = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr GUID kOtherGame = {0x99, 0x1, 0x2, {9, 9, 9, 9, 9, 9, 9, 9}};

struct Received {
    DPID from;
    DPID to;
    std::vector<BYTE> bytes;

    DWORD Type() const
    {
        DWORD type = 0;
        std::memcpy(&type, bytes.data(), std::min(bytes.size(), sizeof type));
        return type;
    }
    template <typename Record>
    Record As() const
    {
        Record record{};
        std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
        return record;
    }
};

IDirectPlay3A* NewDirectPlay()
{
    GUID provider = DPSPGUID_TCPIP;
    IDirectPlay* first = nullptr;
    EXPECT_EQ(DirectPlayCreate(&provider, &first, nullptr), DP_OK);
    IDirectPlay3A* object = nullptr;
    EXPECT_EQ(first->QueryInterface(IID_IDirectPlay3A, reinterpret_cast<LPVOID*>(&object)), DP_OK);
    EXPECT_EQ(first->Release(), 1u);
    return object;
}

struct FoundSessions {
    std::vector<DPSESSIONDESC2> descs;
    std::vector<std::string> names;
    int timeouts = 0;
};

BOOL CollectSession(const DPSESSIONDESC2* desc, DWORD* timeout, DWORD flags, LPVOID context)
{
    auto* found = static_cast<FoundSessions*>(context);
    if (flags & DPESC_TIMEDOUT) {
        ++found->timeouts;
        return FALSE;
    }
    found->descs.push_back(*desc);
    found->names.emplace_back(desc->lpszSessionNameA);
    return TRUE;
}

struct PlayerList {
    std::vector<DPID> ids;
    std::vector<std::string> shortNames;
    std::vector<std::string> longNames;
};

BOOL CollectPlayer(DPID id, DWORD type, const DPNAME* name, DWORD flags, LPVOID context)
{
    auto* list = static_cast<PlayerList*>(context);
    list->ids.push_back(id);
    list->shortNames.emplace_back(name->lpszShortNameA);
    list->longNames.emplace_back(name->lpszLongNameA);
    return TRUE;
}

ENetAddress Loopback(WORD port)
{
    ENetAddress address{0, port};
    EXPECT_EQ(enet_address_set_host_ip(&address, "127.0.0.1"), 0);
    return address;
}

// How long a raw link waits for what it expects: what a loaded machine needs on 127.0.0.1.
constexpr std::chrono::seconds kServiceWait{5};

// A machine made of bare wire records on 127.0.0.1, beside the DirectPlay objects: the test says
// what it sends, to play a faulty or hostile machine, or a host for a DirectPlay object to join.
// What arrives is kept until the test takes it.
class RawLink {
public:
    RawLink()
    {
        const ENetAddress any{ENET_HOST_ANY, 0};
        mHost = enet_host_create(&any, 4, kChannels, 0, 0);
    }
    ~RawLink() { enet_host_destroy(mHost); }
    RawLink(const RawLink&) = delete;
    RawLink& operator=(const RawLink&) = delete;

    ENetAddress Address() const { return Loopback(mHost->address.port); }

    // The link to the address once it is up; null when it does not come up in time.
    ENetPeer* Connect(const ENetAddress& to)
    {
        ENetPeer* peer = enet_host_connect(mHost, &to, kChannels, 0);
        mOwn.push_back(peer);
        return peer != nullptr && ServiceUntil([&] { return Holds(mConnected, peer); }) ? peer : nullptr;
    }

    // The next link another machine opens to this one; null when none comes in time.
    ENetPeer* Accept()
    {
        ENetPeer* accepted = nullptr;
        ServiceUntil([&] {
            const auto incoming = std::find_if(mConnected.begin(), mConnected.end(),
                                               [&](ENetPeer* peer) { return !Holds(mOwn, peer); });
            accepted = incoming == mConnected.end() ? nullptr : *incoming;
            return accepted != nullptr;
        });
        mOwn.push_back(accepted);
        return accepted;
    }

    void SendBytes(ENetPeer* peer, const void* bytes, std::size_t size)
    {
        enet_peer_send(peer, kReliableChannel, enet_packet_create(bytes, size, ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(mHost);
    }
    template <typename Record>
    void Send(ENetPeer* peer, const Record& record)
    {
        SendBytes(peer, &record, sizeof record);
    }

    // The first record of that kind from the peer, waited for; records of other kinds stay.
    template <typename Record>
    std::optional<Record> Take(std::uint32_t kind, ENetPeer* from, std::chrono::seconds wait = kServiceWait)
    {
        const std::optional<std::vector<BYTE>> bytes = TakeBytes(kind, from, wait);
        return bytes ? ReadWire<Record>(bytes->data(), bytes->size()) : std::nullopt;
    }
    // The header of the first player's message from the peer, as Take.
    std::optional<WireData> TakeData(ENetPeer* from)
    {
        const std::optional<std::vector<BYTE>> bytes = TakeBytes(WIRE_DATA, from, kServiceWait);
        return bytes ? ReadWireData(bytes->data(), bytes->size()) : std::nullopt;
    }

    // Sends the record on the link every few milliseconds, answering the other machine's link,
    // until told to stop or a few seconds have passed.
    template <typename Stop>
    void Flood(ENetPeer* peer, const std::vector<BYTE>& record, Stop stop)
    {
        ServiceUntil([&] {
            SendBytes(peer, record.data(), record.size());
            return stop();
        });
    }

    // Whether the other machine has acknowledged everything sent on the link, waited for.
    bool Delivered(ENetPeer* peer)
    {
        return ServiceUntil([&] {
            return peer->reliableDataInTransit == 0 && enet_list_empty(&peer->outgoingCommands) &&
                   enet_list_empty(&peer->sentReliableCommands);
        });
    }

    // Ends the link and waits until the other machine has seen it end.
    void End(ENetPeer* peer)
    {
        enet_peer_disconnect(peer, 0);
        EXPECT_TRUE(Ended(peer));
    }
    // Whether the link has ended, waited for.
    bool Ended(ENetPeer* peer)
    {
        return ServiceUntil([&] { return Holds(mEnded, peer); });
    }

    // Services the link, keeping what arrives, until done; false when the wait is up first.
    template <typename Done>
    bool ServiceUntil(Done done, std::chrono::seconds wait = kServiceWait)
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
            ENetEvent event;
            while (enet_host_service(mHost, &event, 0) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT) {
                    mConnected.push_back(event.peer);
                } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                    mEnded.push_back(event.peer);
                } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    mArrived.emplace_back(event.peer, std::vector<BYTE>(event.packet->data,
                                                                        event.packet->data + event.packet->dataLength));
                    enet_packet_destroy(event.packet);
                }
            }
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
        }
    }

private:
    using Arrived = std::pair<ENetPeer*, std::vector<BYTE>>;

    std::optional<std::vector<BYTE>> TakeBytes(std::uint32_t kind, ENetPeer* from, std::chrono::seconds wait)
    {
        const auto match = [&](const Arrived& arrived) {
            return arrived.first == from && WireKind(arrived.second.data(), arrived.second.size()) == kind;
        };
        if (!ServiceUntil([&] { return std::any_of(mArrived.begin(), mArrived.end(), match); }, wait))
            return std::nullopt;
        const auto found = std::find_if(mArrived.begin(), mArrived.end(), match);
        std::vector<BYTE> bytes = std::move(found->second);
        mArrived.erase(found);
        return bytes;
    }

    static bool Holds(const std::vector<ENetPeer*>& peers, ENetPeer* peer)
    {
        return std::find(peers.begin(), peers.end(), peer) != peers.end();
    }

    ENetHost* mHost = nullptr;
    std::vector<ENetPeer*> mConnected;
    // The links this one opened or has accepted.
    std::vector<ENetPeer*> mOwn;
    std::vector<ENetPeer*> mEnded;
    std::vector<Arrived> mArrived;
};

// The answer of the session host whose query port is given, asked as a finder asks.
std::optional<WireAnswer> AskSession(WORD queryPort)
{
    const ENetSocket socket = OpenDatagramSocket(0, false);
    const WireQuery query{kWireMagic, WIRE_QUERY, kGame};
    EXPECT_TRUE(SendDatagram(socket, Loopback(queryPort), &query, sizeof query));
    WireAnswer answer{};
    ENetAddress from{};
    const bool answered =
        WaitFor([&] { return ReceiveDatagram(socket, from, &answer, sizeof answer) == static_cast<int>(sizeof answer); });
    enet_socket_destroy(socket);
    return answered ? std::optional(answer) : std::nullopt;
}

// A raw link that has joined a DirectPlay host's session as a machine of its own, with a player.
struct RawMachine {
    ENetPeer* pHost = nullptr;
    GUID guidSession{};
    DWORD uMachine = 0;
    DPID idPlayer = 0;
};

RawMachine JoinAsRawMachine(RawLink& link, WORD queryPort)
{
    const std::optional<WireAnswer> session = AskSession(queryPort);
    if (!session)
        return {};
    ENetPeer* host = link.Connect(Loopback(session->uSessionPort));
    if (host == nullptr)
        return {};
    link.Send(host, WireJoin{WIRE_JOIN, session->session.guidInstance, kGame, 0});
    const std::optional<WireJoinAnswer> joined = link.Take<WireJoinAnswer>(WIRE_JOIN_ANSWER, host);
    WirePlayer request{};
    request.uKind = WIRE_CREATE_PLAYER;
    request.uRequest = 1;
    link.Send(host, request);
    const std::optional<WirePlayer> created = link.Take<WirePlayer>(WIRE_CREATE_ANSWER, host);
    if (!joined || joined->nResult != DP_OK || !created || created->nResult != DP_OK)
        return {};
    return {host, session->session.guidInstance, joined->dwMachine, created->id};
}

WirePlayer PlayerKnown(DPID id, DWORD machine, DPID next)
{
    WirePlayer record{};
    record.uKind = WIRE_PLAYER_KNOWN;
    record.id = id;
    record.dwMachine = machine;
    record.idNext = next;
    CopyWireName(record.szShortName, sizeof record.szShortName, "RAW");
    CopyWireName(record.szLongName, sizeof record.szLongName, "RRaw");
    return record;
}

template <typename Record>
std::vector<BYTE> BytesOf(const Record& record)
{
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&record);
    return std::vector<BYTE>(bytes, bytes + sizeof record);
}

// A player's message to everyone, its body one 32-bit word.
std::vector<BYTE> DataRecord(DPID from, DWORD flags, DWORD word)
{
    std::vector<BYTE> record = BytesOf(WireData{WIRE_DATA, from, DPID_ALLPLAYERS, flags});
    const std::vector<BYTE> body = BytesOf(word);
    record.insert(record.end(), body.begin(), body.end());
    return record;
}

// A DirectPlay object held by a test, released however the test ends.
struct Releaser {
    void operator()(IDirectPlay3A* object) const { object->Release(); }
};
using HeldDirectPlay = std::unique_ptr<IDirectPlay3A, Releaser>;

class DirectPlayLoopback : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("QV_DPLAY_PORT", "0", 1);
        setenv("QV_DPLAY_QUERY_PORT", "0", 1);
        mHost = NewDirectPlay();
        mClient = NewDirectPlay();
    }
    void TearDown() override
    {
        mClient->Release();
        mHost->Release();
        unsetenv("QV_DPLAY_ADDRESS");
    }

    void HostSession(DWORD flags = DPSESSION_MIGRATEHOST | DPSESSION_KEEPALIVE)
    {
        char name[] = "Loopback rally";
        DPSESSIONDESC2 desc{};
        desc.dwSize = DPSESSIONDESC2_SIZE;
        desc.dwFlags = flags;
        desc.guidApplication = kGame;
        desc.dwMaxPlayers = 8;
        desc.lpszSessionNameA = name;
        ASSERT_EQ(mHost->Open(&desc, DPOPEN_CREATE), DP_OK);
        mQueryPort = HostDirectPlayQueryPort(mHost);
        ASSERT_NE(mQueryPort, 0);
        SearchAt(mQueryPort);
        mHostPlayer = NewPlayer(mHost, "HHost", "HST");
    }

    // Sends every session search to that query port of 127.0.0.1.
    static void SearchAt(WORD queryPort)
    {
        const std::string address = "127.0.0.1:" + std::to_string(queryPort);
        setenv("QV_DPLAY_ADDRESS", address.c_str(), 1);
    }

    // Every answer within a second: a loaded machine's host may take a while to answer.
    FoundSessions Find(DWORD flags = DPENUMSESSIONS_AVAILABLE, const GUID& application = kGame)
    {
        DPSESSIONDESC2 desc{};
        desc.dwSize = DPSESSIONDESC2_SIZE;
        desc.guidApplication = application;
        FoundSessions found;
        EXPECT_EQ(mClient->EnumSessions(&desc, 1000, CollectSession, &found, flags), DP_OK);
        EXPECT_EQ(found.timeouts, 1);
        return found;
    }

    HRESULT Join(const DPSESSIONDESC2& session)
    {
        DPSESSIONDESC2 desc{};
        desc.dwSize = DPSESSIONDESC2_SIZE;
        desc.guidInstance = session.guidInstance;
        desc.guidApplication = kGame;
        return mClient->Open(&desc, DPOPEN_JOIN);
    }

    static DPID NewPlayer(IDirectPlay3A* object, const char* longName, const char* shortName)
    {
        DPNAME name{DPNAME_SIZE, 0, const_cast<LPSTR>(shortName), const_cast<LPSTR>(longName)};
        DPID id = 0;
        EXPECT_EQ(object->CreatePlayer(&id, &name, nullptr, nullptr, 0, 0), DP_OK);
        EXPECT_NE(id, 0u);
        return id;
    }

    // Waits for the next message addressed to the player.
    static std::optional<Received> Next(IDirectPlay3A* object, DPID player)
    {
        std::optional<Received> message;
        WaitFor([&] {
            BYTE buffer[256];
            DWORD size = sizeof buffer;
            DPID from = 0;
            DPID to = player;
            if (object->Receive(&from, &to, DPRECEIVE_TOPLAYER, buffer, &size) != DP_OK)
                return false;
            message = Received{from, to, std::vector<BYTE>(buffer, buffer + size)};
            return true;
        });
        return message;
    }

    static PlayerList Players(IDirectPlay3A* object)
    {
        PlayerList list;
        EXPECT_EQ(object->EnumPlayers(nullptr, CollectPlayer, &list, 0), DP_OK);
        return list;
    }

    // Joins the session that the host opened and creates the joining machine's player.
    void JoinWithPlayer()
    {
        const FoundSessions found = Find();
        ASSERT_EQ(found.descs.size(), 1u);
        ASSERT_EQ(Join(found.descs[0]), DP_OK);
        mClientPlayer = NewPlayer(mClient, "CClient", "CLI");
    }

    // Joins the first session found: the search ends with it, and waits for it as long as a
    // loaded machine needs.
    static HRESULT JoinFrom(IDirectPlay3A* object)
    {
        DPSESSIONDESC2 desc{};
        desc.dwSize = DPSESSIONDESC2_SIZE;
        desc.guidApplication = kGame;
        const auto first = [](const DPSESSIONDESC2* session, DWORD*, DWORD flags, LPVOID context) -> BOOL {
            if (!(flags & DPESC_TIMEDOUT))
                static_cast<DPSESSIONDESC2*>(context)->guidInstance = session->guidInstance;
            return FALSE;
        };
        EXPECT_EQ(object->EnumSessions(&desc, 5000, first, &desc, DPENUMSESSIONS_AVAILABLE), DP_OK);
        if (desc.guidInstance == GUID{})
            return DPERR_NOSESSIONS;
        return object->Open(&desc, DPOPEN_JOIN);
    }
    IDirectPlay3A* mHost = nullptr;
    IDirectPlay3A* mClient = nullptr;
    WORD mQueryPort = 0;
    DPID mHostPlayer = 0;
    DPID mClientPlayer = 0;
};

TEST_F(DirectPlayLoopback, JoinerFindsTheHostByAddressAndBothExchangeGuaranteedMessages)
{
    HostSession();
    const FoundSessions found = Find();
    ASSERT_EQ(found.descs.size(), 1u);
    EXPECT_EQ(found.names[0], "Loopback rally");
    EXPECT_EQ(found.descs[0].dwCurrentPlayers, 1u);
    EXPECT_EQ(found.descs[0].dwMaxPlayers, 8u);
    EXPECT_EQ(found.descs[0].dwFlags, DPSESSION_MIGRATEHOST | DPSESSION_KEEPALIVE);
    ASSERT_EQ(Join(found.descs[0]), DP_OK);
    mClientPlayer = NewPlayer(mClient, "CClient", "CLI");

    const std::optional<Received> created = Next(mHost, mHostPlayer);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->from, DPID_SYSMSG);
    ASSERT_EQ(created->Type(), DPSYS_CREATEPLAYERORGROUP);
    EXPECT_EQ(created->As<DPMSG_CREATEPLAYERORGROUP>().dpId, mClientPlayer);
    EXPECT_EQ(created->As<DPMSG_CREATEPLAYERORGROUP>().dwCurrentPlayers, 2u);

    const PlayerList seen = Players(mClient);
    EXPECT_EQ(seen.ids, (std::vector<DPID>{mHostPlayer, mClientPlayer}));
    EXPECT_EQ(seen.longNames, (std::vector<std::string>{"HHost", "CClient"}));
    EXPECT_EQ(seen.shortNames, (std::vector<std::string>{"HST", "CLI"}));
    EXPECT_EQ(Players(mHost).ids, seen.ids);

    char toClient[] = "to the joiner";
    ASSERT_EQ(mHost->Send(mHostPlayer, mClientPlayer, DPSEND_GUARANTEED, toClient, sizeof toClient), DP_OK);
    const std::optional<Received> atClient = Next(mClient, mClientPlayer);
    ASSERT_TRUE(atClient);
    EXPECT_EQ(atClient->from, mHostPlayer);
    EXPECT_EQ(atClient->to, mClientPlayer);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(atClient->bytes.data())), toClient);

    char toAll[] = "to everyone";
    ASSERT_EQ(mClient->Send(mClientPlayer, DPID_ALLPLAYERS, DPSEND_GUARANTEED | DPSEND_HIGHPRIORITY, toAll,
                            sizeof toAll),
              DP_OK);
    const std::optional<Received> atHost = Next(mHost, mHostPlayer);
    ASSERT_TRUE(atHost);
    EXPECT_EQ(atHost->from, mClientPlayer);
    EXPECT_EQ(atHost->bytes.size(), sizeof toAll);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(atHost->bytes.data())), toAll);

    // A plain message on the loopback arrives as well.
    BYTE plain[4] = {7, 0, 0, 0};
    ASSERT_EQ(mHost->Send(mHostPlayer, DPID_ALLPLAYERS, 0, plain, sizeof plain), DP_OK);
    const std::optional<Received> atClientPlain = Next(mClient, mClientPlayer);
    ASSERT_TRUE(atClientPlain);
    EXPECT_EQ(atClientPlain->Type(), 7u);

    DPCAPS caps{};
    caps.dwSize = DPCAPS_SIZE;
    ASSERT_EQ(mClient->GetPlayerCaps(mHostPlayer, &caps, 0), DP_OK);
    EXPECT_TRUE(caps.dwFlags & DPCAPS_ISHOST);
    ASSERT_EQ(mClient->GetPlayerCaps(mClientPlayer, &caps, 0), DP_OK);
    EXPECT_FALSE(caps.dwFlags & DPCAPS_ISHOST);

    ASSERT_EQ(mClient->Close(), DP_OK);
    const std::optional<Received> left = Next(mHost, mHostPlayer);
    ASSERT_TRUE(left);
    ASSERT_EQ(left->Type(), DPSYS_DESTROYPLAYERORGROUP);
    EXPECT_EQ(left->As<DPMSG_DESTROYPLAYERORGROUP>().dpId, mClientPlayer);
    EXPECT_EQ(Players(mHost).ids, std::vector<DPID>{mHostPlayer});
}

TEST_F(DirectPlayLoopback, HostsSessionDescriptionReachesTheJoinerWithItsName)
{
    HostSession();
    JoinWithPlayer();
    ASSERT_TRUE(Next(mHost, mHostPlayer));  // the joiner's player

    char name[] = "Renamed rally";
    DPSESSIONDESC2 desc{};
    desc.dwSize = DPSESSIONDESC2_SIZE;
    desc.dwFlags = DPSESSION_MIGRATEHOST | DPSESSION_KEEPALIVE | DPSESSION_JOINDISABLED;
    desc.dwMaxPlayers = 4;
    desc.lpszSessionNameA = name;
    EXPECT_EQ(mClient->SetSessionDesc(&desc, 0), DPERR_ACCESSDENIED) << "only the host changes the session";
    ASSERT_EQ(mHost->SetSessionDesc(&desc, 0), DP_OK);

    const std::optional<Received> changed = Next(mClient, mClientPlayer);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->from, DPID_SYSMSG);
    ASSERT_EQ(changed->Type(), DPSYS_SETSESSIONDESC);
    const auto record = changed->As<DPMSG_SETSESSIONDESC>();
    EXPECT_EQ(record.dpDesc.dwSize, DPSESSIONDESC2_SIZE);
    EXPECT_EQ(record.dpDesc.dwFlags, desc.dwFlags);
    EXPECT_EQ(record.dpDesc.dwMaxPlayers, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(changed->bytes.data()) + sizeof(DPMSG_SETSESSIONDESC)),
              "Renamed rally");

    // The joiner's own copy follows, and a closed session is no longer offered.
    DWORD size = 0;
    ASSERT_EQ(mClient->GetSessionDesc(nullptr, &size), DPERR_BUFFERTOOSMALL);
    std::vector<BYTE> buffer(size);
    ASSERT_EQ(mClient->GetSessionDesc(buffer.data(), &size), DP_OK);
    const auto* held = reinterpret_cast<const DPSESSIONDESC2*>(buffer.data());
    EXPECT_STREQ(held->lpszSessionNameA, "Renamed rally");
    EXPECT_EQ(held->dwCurrentPlayers, 2u);
}

TEST_F(DirectPlayLoopback, SessionsAreOfferedOnlyToTheirGameAndOnlyWhileOpenToJoin)
{
    HostSession(DPSESSION_KEEPALIVE | DPSESSION_JOINDISABLED);
    EXPECT_TRUE(Find(DPENUMSESSIONS_AVAILABLE).descs.empty());
    EXPECT_TRUE(Find(DPENUMSESSIONS_ALL, kOtherGame).descs.empty());
    const FoundSessions all = Find(DPENUMSESSIONS_ALL);
    ASSERT_EQ(all.descs.size(), 1u);
    EXPECT_EQ(Join(all.descs[0]), DPERR_NONEWPLAYERS) << "the host refuses a join it has disabled";
    DPID id = 0;
    DPNAME name{DPNAME_SIZE, 0, nullptr, nullptr};
    EXPECT_EQ(mClient->CreatePlayer(&id, &name, nullptr, nullptr, 0, 0), DPERR_NOCONNECTION);
}

TEST_F(DirectPlayLoopback, JoinerLosesASessionWithoutHostMigrationWhenTheHostCloses)
{
    HostSession(DPSESSION_KEEPALIVE);
    JoinWithPlayer();
    ASSERT_EQ(mHost->Close(), DP_OK);

    const std::optional<Received> gone = Next(mClient, mClientPlayer);
    ASSERT_TRUE(gone);
    ASSERT_EQ(gone->Type(), DPSYS_DESTROYPLAYERORGROUP);
    EXPECT_EQ(gone->As<DPMSG_DESTROYPLAYERORGROUP>().dpId, mHostPlayer);
    const std::optional<Received> lost = Next(mClient, mClientPlayer);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->Type(), DPSYS_SESSIONLOST);
    BYTE byte = 0;
    EXPECT_EQ(mClient->Send(mClientPlayer, DPID_ALLPLAYERS, DPSEND_GUARANTEED, &byte, 1), DPERR_SESSIONLOST);
}

// A machine that sends its last guaranteed messages and closes at once, as the game's host does
// when it leaves from its end-of-stage menu, still delivers them: they reach the other machine
// before it hears that the host has gone, however its link's service falls between them and the
// close. Left alone, that machine hosts the session.
TEST_F(DirectPlayLoopback, GuaranteedMessagesSentJustBeforeTheHostClosesStillArrive)
{
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        HostSession();
        JoinWithPlayer();
        ASSERT_TRUE(Next(mHost, mHostPlayer));
        BYTE last[4] = {BYTE(round), 1, 2, 3};
        ASSERT_EQ(mHost->Send(mHostPlayer, DPID_ALLPLAYERS, DPSEND_GUARANTEED, last, sizeof last), DP_OK);
        ASSERT_EQ(mHost->Close(), DP_OK);

        std::vector<DWORD> types;
        bool arrived = false;
        for (std::optional<Received> message; (message = Next(mClient, mClientPlayer));) {
            if (message->from == mHostPlayer) {
                arrived = message->bytes == std::vector<BYTE>(last, last + sizeof last);
                continue;
            }
            types.push_back(message->Type());
            if (message->Type() == DPSYS_HOST)
                break;
        }
        ASSERT_TRUE(arrived);
        ASSERT_EQ(types, (std::vector<DWORD>{DPSYS_DESTROYPLAYERORGROUP, DPSYS_HOST}));
        EXPECT_EQ(Players(mClient).ids, std::vector<DPID>{mClientPlayer});
        ASSERT_EQ(mClient->Close(), DP_OK);
    }
}

// Three machines and, later, a fourth: when the host of a migrating session leaves, the machine
// holding the lowest player id left hosts the session, the others follow it, and a new machine
// finds and joins the session through it.
class DirectPlayMigration : public DirectPlayLoopback {
protected:
    void SetUp() override
    {
        DirectPlayLoopback::SetUp();
        mThird = NewDirectPlay();
        mFourth = NewDirectPlay();
    }
    void TearDown() override
    {
        mFourth->Release();
        mThird->Release();
        DirectPlayLoopback::TearDown();
    }

    // The system messages waiting for the player, in order, until none comes for a while.
    static std::vector<Received> SystemMessages(IDirectPlay3A* object, DPID player, std::size_t count)
    {
        std::vector<Received> messages;
        while (messages.size() < count) {
            std::optional<Received> message = Next(object, player);
            if (!message)
                break;
            if (message->from == DPID_SYSMSG)
                messages.push_back(*message);
        }
        return messages;
    }

    static bool IsHost(IDirectPlay3A* object, DPID player)
    {
        DPCAPS caps{};
        caps.dwSize = DPCAPS_SIZE;
        EXPECT_EQ(object->GetPlayerCaps(player, &caps, 0), DP_OK);
        return (caps.dwFlags & DPCAPS_ISHOST) != 0;
    }

    static std::string Text(const Received& message)
    {
        return std::string(reinterpret_cast<const char*>(message.bytes.data()));
    }

    static constexpr GUID kRawSession = {0xABCD, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

    static WireSession RawSession()
    {
        WireSession session{};
        session.guidInstance = kRawSession;
        session.guidApplication = kGame;
        session.dwFlags = DPSESSION_MIGRATEHOST | DPSESSION_KEEPALIVE;
        session.dwMaxPlayers = 8;
        session.dwCurrentPlayers = 1;
        CopyWireName(session.szName, sizeof session.szName, "Raw rally");
        return session;
    }

    // The object finds and joins a migrating session that the raw link hosts: the link answers
    // the search, then the join with the records given, machine number 1 for the object and the
    // host's number given. The link's end of the object's link, or null; the join's result is
    // written when asked for.
    static ENetPeer* JoinRawHost(IDirectPlay3A* object, RawLink& host, const std::vector<std::vector<BYTE>>& records,
                                 DWORD hostMachine = 0, HRESULT* joined = nullptr)
    {
        const ENetSocket query = OpenDatagramSocket(0, false);
        SearchAt(BoundPort(query));
        std::future<HRESULT> joining = std::async(std::launch::async, [object] { return JoinFrom(object); });
        WireQuery asked{};
        ENetAddress finder{};
        WaitFor([&] { return ReceiveDatagram(query, finder, &asked, sizeof asked) == static_cast<int>(sizeof asked); });
        const WireAnswer answer{kWireMagic, WIRE_ANSWER, RawSession(), host.Address().port, 0};
        SendDatagram(query, finder, &answer, sizeof answer);
        enet_socket_destroy(query);
        ENetPeer* joiner = host.Accept();
        if (joiner == nullptr || !host.Take<WireJoin>(WIRE_JOIN, joiner))
            return nullptr;
        for (const std::vector<BYTE>& record : records)
            host.SendBytes(joiner, record.data(), record.size());
        host.Send(joiner, WireJoinAnswer{WIRE_JOIN_ANSWER, DP_OK, RawSession(), 1, hostMachine});
        // A refused join ends the link, which the raw host acknowledges.
        host.ServiceUntil([&] { return joining.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        const HRESULT result = joining.get();
        if (joined != nullptr)
            *joined = result;
        return result == DP_OK ? joiner : nullptr;
    }

    // The object that joined the raw link's session creates its player, which the link answers
    // with the id given.
    static HRESULT CreateAtRawHost(IDirectPlay3A* object, RawLink& host, ENetPeer* joiner, DPID id, DPID* player)
    {
        std::future<HRESULT> creating = std::async(std::launch::async, [object, player] { return CreateOne(object, player); });
        std::optional<WirePlayer> answer = host.Take<WirePlayer>(WIRE_CREATE_PLAYER, joiner);
        if (answer) {
            answer->uKind = WIRE_CREATE_ANSWER;
            answer->id = id;
            answer->nResult = DP_OK;
            host.Send(joiner, *answer);
        }
        return creating.get();
    }

    static HRESULT CreateOne(IDirectPlay3A* object, DPID* player)
    {
        DPNAME name{DPNAME_SIZE, 0, const_cast<LPSTR>("PLR"), const_cast<LPSTR>("PPlayer")};
        return object->CreatePlayer(player, &name, nullptr, nullptr, 0, 0);
    }

    IDirectPlay3A* mThird = nullptr;
    IDirectPlay3A* mFourth = nullptr;
};

TEST_F(DirectPlayMigration, TheLowestPlayerLeftHostsTheSessionAndANewMachineJoinsThroughIt)
{
    HostSession();
    // The third machine joins after the client but creates its player first: it holds the lower
    // id, and the session passes to it.
    ASSERT_EQ(JoinFrom(mClient), DP_OK);
    ASSERT_EQ(JoinFrom(mThird), DP_OK);
    const DPID third = NewPlayer(mThird, "TThird", "THR");
    mClientPlayer = NewPlayer(mClient, "CClient", "CLI");
    ASSERT_LT(third, mClientPlayer);
    ASSERT_EQ(SystemMessages(mHost, mHostPlayer, 2).size(), 2u);
    ASSERT_EQ(SystemMessages(mThird, third, 1).size(), 1u);
    ASSERT_EQ(SystemMessages(mClient, mClientPlayer, 1).size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return Players(mClient).ids.size() == 3 && Players(mThird).ids.size() == 3; }));

    ASSERT_EQ(mHost->Close(), DP_OK);

    const std::vector<Received> atThird = SystemMessages(mThird, third, 2);
    ASSERT_EQ(atThird.size(), 2u);
    EXPECT_EQ(atThird[0].Type(), DPSYS_DESTROYPLAYERORGROUP);
    EXPECT_EQ(atThird[0].As<DPMSG_DESTROYPLAYERORGROUP>().dpId, mHostPlayer);
    EXPECT_EQ(atThird[1].Type(), DPSYS_HOST);
    const std::vector<Received> atClient = SystemMessages(mClient, mClientPlayer, 1);
    ASSERT_EQ(atClient.size(), 1u);
    EXPECT_EQ(atClient[0].Type(), DPSYS_DESTROYPLAYERORGROUP);
    EXPECT_EQ(atClient[0].As<DPMSG_DESTROYPLAYERORGROUP>().dpId, mHostPlayer);

    // Sent at once, before the client has reached the new host: the messages wait and arrive.
    char fromHost[] = "from the new host";
    ASSERT_EQ(mThird->Send(third, DPID_ALLPLAYERS, DPSEND_GUARANTEED, fromHost, sizeof fromHost), DP_OK);
    char toHost[] = "to the new host";
    ASSERT_EQ(mClient->Send(mClientPlayer, third, DPSEND_GUARANTEED, toHost, sizeof toHost), DP_OK);
    const std::optional<Received> atClientData = Next(mClient, mClientPlayer);
    ASSERT_TRUE(atClientData);
    EXPECT_EQ(atClientData->from, third);
    EXPECT_EQ(Text(*atClientData), fromHost);
    const std::optional<Received> atThirdData = Next(mThird, third);
    ASSERT_TRUE(atThirdData);
    EXPECT_EQ(atThirdData->from, mClientPlayer);
    EXPECT_EQ(Text(*atThirdData), toHost);

    for (IDirectPlay3A* object : {mClient, mThird}) {
        EXPECT_EQ(Players(object).ids, (std::vector<DPID>{third, mClientPlayer}));
        EXPECT_TRUE(IsHost(object, third));
        EXPECT_FALSE(IsHost(object, mClientPlayer));
    }
    DPCAPS caps{};
    caps.dwSize = DPCAPS_SIZE;
    ASSERT_EQ(mThird->GetCaps(&caps, 0), DP_OK);
    EXPECT_TRUE(caps.dwFlags & DPCAPS_ISHOST);

    // The new host renames the session, as the game does when it takes over: the client hears it
    // and a new machine finds it under that name at the new host's address.
    char name[] = "Carried on";
    DPSESSIONDESC2 desc{};
    desc.dwSize = DPSESSIONDESC2_SIZE;
    desc.dwFlags = DPSESSION_MIGRATEHOST | DPSESSION_KEEPALIVE;
    desc.dwMaxPlayers = 8;
    desc.lpszSessionNameA = name;
    ASSERT_EQ(mThird->SetSessionDesc(&desc, 0), DP_OK);
    const std::vector<Received> renamed = SystemMessages(mClient, mClientPlayer, 1);
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0].Type(), DPSYS_SETSESSIONDESC);

    const WORD newQueryPort = HostDirectPlayQueryPort(mThird);
    ASSERT_NE(newQueryPort, 0);
    EXPECT_EQ(HostDirectPlayQueryPort(mClient), 0);
    SearchAt(newQueryPort);
    ASSERT_EQ(JoinFrom(mFourth), DP_OK);
    const DPID fourth = NewPlayer(mFourth, "FFourth", "FOU");
    EXPECT_GT(fourth, mClientPlayer) << "a new player's id is not one given before";
    for (auto [object, player] : {std::pair{mClient, mClientPlayer}, std::pair{mThird, third}}) {
        const std::vector<Received> created = SystemMessages(object, player, 1);
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0].Type(), DPSYS_CREATEPLAYERORGROUP);
        EXPECT_EQ(created[0].As<DPMSG_CREATEPLAYERORGROUP>().dpId, fourth);
    }
    EXPECT_EQ(Players(mFourth).ids, (std::vector<DPID>{third, mClientPlayer, fourth}));
    char hello[] = "hello from the fourth";
    ASSERT_EQ(mFourth->Send(fourth, DPID_ALLPLAYERS, DPSEND_GUARANTEED, hello, sizeof hello), DP_OK);
    for (auto [object, player] : {std::pair{mClient, mClientPlayer}, std::pair{mThird, third}}) {
        const std::optional<Received> message = Next(object, player);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->from, fourth);
        EXPECT_EQ(Text(*message), hello);
    }

    // The new host leaves in its turn: the client, holding the lowest id left, hosts next.
    ASSERT_EQ(mThird->Close(), DP_OK);
    const std::vector<Received> atClientAgain = SystemMessages(mClient, mClientPlayer, 2);
    ASSERT_EQ(atClientAgain.size(), 2u);
    EXPECT_EQ(atClientAgain[0].As<DPMSG_DESTROYPLAYERORGROUP>().dpId, third);
    EXPECT_EQ(atClientAgain[1].Type(), DPSYS_HOST);
    const std::vector<Received> atFourth = SystemMessages(mFourth, fourth, 1);
    ASSERT_EQ(atFourth.size(), 1u);
    EXPECT_EQ(atFourth[0].As<DPMSG_DESTROYPLAYERORGROUP>().dpId, third);
    ASSERT_EQ(mFourth->Send(fourth, mClientPlayer, DPSEND_GUARANTEED, hello, sizeof hello), DP_OK);
    const std::optional<Received> last = Next(mClient, mClientPlayer);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->from, fourth);
    ASSERT_EQ(mFourth->Close(), DP_OK);
    ASSERT_EQ(mClient->Close(), DP_OK);
}

// The machine that would host next leaves with the host: the last one gives it up in its turn and
// hosts the session alone.
TEST_F(DirectPlayMigration, AMachineWhoseNextHostLeftTooHostsAlone)
{
    HostSession();
    ASSERT_EQ(JoinFrom(mClient), DP_OK);
    mClientPlayer = NewPlayer(mClient, "CClient", "CLI");
    ASSERT_EQ(JoinFrom(mThird), DP_OK);
    const DPID third = NewPlayer(mThird, "TThird", "THR");
    ASSERT_TRUE(WaitFor([&] { return Players(mClient).ids.size() == 3 && Players(mThird).ids.size() == 3; }));
    ASSERT_EQ(mHost->Close(), DP_OK);
    ASSERT_EQ(mClient->Close(), DP_OK);

    std::vector<DPID> destroyed;
    bool hosts = false;
    ASSERT_TRUE(WaitFor([&] {
        for (std::optional<Received> message; !hosts && (message = Next(mThird, third));) {
            if (message->Type() == DPSYS_DESTROYPLAYERORGROUP)
                destroyed.push_back(message->As<DPMSG_DESTROYPLAYERORGROUP>().dpId);
            hosts = message->Type() == DPSYS_HOST;
        }
        return hosts;
    }));
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed, (std::vector<DPID>{mHostPlayer, mClientPlayer}));
    EXPECT_EQ(Players(mThird).ids, std::vector<DPID>{third});
    EXPECT_NE(HostDirectPlayQueryPort(mThird), 0);
}

// A search lost on the way, or its answer, is asked again while the search listens: the host
// found here answers only the second time it is asked, as a lossy network might have it.
TEST_F(DirectPlayMigration, ASearchAsksAgainUntilAHostAnswers)
{
    RawLink host;
    const ENetSocket query = OpenDatagramSocket(0, false);
    SearchAt(BoundPort(query));
    std::future<FoundSessions> finding = std::async(std::launch::async, [this] { return Find(); });
    WireQuery asked{};
    ENetAddress finder{};
    const auto nextQuery = [&] {
        return WaitFor(
            [&] { return ReceiveDatagram(query, finder, &asked, sizeof asked) == static_cast<int>(sizeof asked); });
    };
    ASSERT_TRUE(nextQuery()) << "no search came";
    ASSERT_TRUE(nextQuery()) << "the search was never asked again";
    const WireAnswer answer{kWireMagic, WIRE_ANSWER, RawSession(), host.Address().port, 0};
    SendDatagram(query, finder, &answer, sizeof answer);
    const FoundSessions found = finding.get();
    enet_socket_destroy(query);
    ASSERT_EQ(found.names, std::vector<std::string>{"Raw rally"});
}

TEST_F(DirectPlayLoopback, ReceiveKeepsAMessageTooBigForTheBufferAndSendRefusesStrangers)
{
    HostSession();
    JoinWithPlayer();
    ASSERT_TRUE(Next(mHost, mHostPlayer));

    std::vector<BYTE> big(kMaxMessageSize, 0x5A);
    EXPECT_EQ(mHost->Send(mHostPlayer, DPID_ALLPLAYERS, DPSEND_GUARANTEED, big.data(), kMaxMessageSize + 1),
              DPERR_SENDTOOBIG);
    EXPECT_EQ(mHost->Send(mClientPlayer, DPID_ALLPLAYERS, DPSEND_GUARANTEED, big.data(), 4), DPERR_INVALIDPLAYER)
        << "a remote player cannot be the sender";
    EXPECT_EQ(mHost->Send(mHostPlayer, 9999, DPSEND_GUARANTEED, big.data(), 4), DPERR_INVALIDPLAYER);
    ASSERT_EQ(mHost->Send(mHostPlayer, mClientPlayer, DPSEND_GUARANTEED, big.data(), kMaxMessageSize), DP_OK);

    DPID from = 0;
    DPID to = mClientPlayer;
    BYTE small[16];
    DWORD size = sizeof small;
    ASSERT_TRUE(WaitFor([&] {
        size = sizeof small;
        return mClient->Receive(&from, &to, DPRECEIVE_TOPLAYER, small, &size) == DPERR_BUFFERTOOSMALL;
    }));
    EXPECT_EQ(size, kMaxMessageSize);
    std::vector<BYTE> whole(size);
    ASSERT_EQ(mClient->Receive(&from, &to, DPRECEIVE_TOPLAYER, whole.data(), &size), DP_OK);
    EXPECT_EQ(whole, big);
    EXPECT_EQ(mClient->Receive(&from, &to, DPRECEIVE_TOPLAYER, whole.data(), &size), DPERR_NOMESSAGES);
}

TEST_F(DirectPlayLoopback, MalformedDatagramsAndPacketsAreDroppedWithoutHarm)
{
    HostSession();
    const ENetAddress query{0, mQueryPort};
    ENetAddress loopback = query;
    ASSERT_EQ(enet_address_set_host_ip(&loopback, "127.0.0.1"), 0);
    const ENetSocket socket = OpenDatagramSocket(0, false);
    ASSERT_NE(socket, ENET_SOCKET_NULL);
    const BYTE shortJunk[3] = {1, 2, 3};
    std::vector<BYTE> longJunk(500, 0xFF);
    WireQuery wrongMagic{0x12345678, WIRE_QUERY, kGame};
    WireQuery wrongKind{kWireMagic, WIRE_ANSWER, kGame};
    EXPECT_TRUE(SendDatagram(socket, loopback, shortJunk, sizeof shortJunk));
    EXPECT_TRUE(SendDatagram(socket, loopback, longJunk.data(), longJunk.size()));
    EXPECT_TRUE(SendDatagram(socket, loopback, &wrongMagic, sizeof wrongMagic));
    EXPECT_TRUE(SendDatagram(socket, loopback, &wrongKind, sizeof wrongKind));
    const WireQuery good{kWireMagic, WIRE_QUERY, kGame};
    EXPECT_TRUE(SendDatagram(socket, loopback, &good, sizeof good));

    // Only the good query is answered; its answer names the session port.
    WireAnswer answer{};
    ENetAddress from{};
    int got = 0;
    ASSERT_TRUE(WaitFor([&] { return (got = ReceiveDatagram(socket, from, &answer, sizeof answer)) > 0; }));
    ASSERT_EQ(got, static_cast<int>(sizeof answer));
    EXPECT_EQ(answer.uKind, WIRE_ANSWER);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReceiveDatagram(socket, from, &answer, sizeof answer), 0) << "junk is not answered";
    enet_socket_destroy(socket);

    // Records that are cut short, too long or not the sender's to make change nothing, before
    // the machine has joined and after.
    ENetHost* stranger = enet_host_create(nullptr, 1, kChannels, 0, 0);
    ASSERT_NE(stranger, nullptr);
    ENetAddress session = loopback;
    session.port = answer.uSessionPort;
    ENetPeer* peer = enet_host_connect(stranger, &session, kChannels, 0);
    ENetEvent event;
    ASSERT_GT(enet_host_service(stranger, &event, 3000), 0);
    ASSERT_EQ(event.type, ENET_EVENT_TYPE_CONNECT);
    const auto send = [&](const void* bytes, std::size_t size) {
        enet_peer_send(peer, kReliableChannel, enet_packet_create(bytes, size, ENET_PACKET_FLAG_RELIABLE));
    };
    WirePlayer create{};
    create.uKind = WIRE_CREATE_PLAYER;
    send(&create, sizeof create);
    const WireJoin join{WIRE_JOIN, answer.session.guidInstance, kGame, 0};
    send(&join, sizeof join - 2);
    send(&join, sizeof join);
    send(shortJunk, sizeof shortJunk);
    const WireData forged{WIRE_DATA, mHostPlayer, mHostPlayer, DPSEND_GUARANTEED};
    send(&forged, sizeof forged);
    send(&create, sizeof create - 1);
    std::vector<BYTE> longCreate(sizeof create + 8);
    std::memcpy(longCreate.data(), &create, sizeof create);
    send(longCreate.data(), longCreate.size());
    WirePlayer destroy{};
    destroy.uKind = WIRE_DESTROY_PLAYER;
    destroy.id = mHostPlayer;
    send(&destroy, sizeof destroy);
    enet_host_flush(stranger);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    enet_peer_disconnect_now(peer, 0);
    enet_host_destroy(stranger);

    DPID player = 0;
    DPID to = mHostPlayer;
    BYTE buffer[64];
    DWORD size = sizeof buffer;
    EXPECT_EQ(mHost->Receive(&player, &to, DPRECEIVE_TOPLAYER, buffer, &size), DPERR_NOMESSAGES);
    EXPECT_EQ(Players(mHost).ids, std::vector<DPID>{mHostPlayer});

    // The host still serves a real joiner.
    JoinWithPlayer();
    const std::optional<Received> created = Next(mHost, mHostPlayer);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->As<DPMSG_CREATEPLAYERORGROUP>().dpId, mClientPlayer);
}

// A message holds at least its type: an empty one is refused at the sender, and a machine's empty
// record is neither taken nor passed on, while its next message still reaches every machine.
TEST_F(DirectPlayLoopback, AnEmptyMessageIsNeitherSentNorPassedOn)
{
    HostSession();
    JoinWithPlayer();
    ASSERT_TRUE(Next(mHost, mHostPlayer));
    BYTE byte = 1;
    EXPECT_EQ(mHost->Send(mHostPlayer, DPID_ALLPLAYERS, DPSEND_GUARANTEED, &byte, 0), DPERR_INVALIDPARAMS);
    EXPECT_EQ(mClient->Send(mClientPlayer, DPID_ALLPLAYERS, DPSEND_GUARANTEED, nullptr, 0), DPERR_INVALIDPARAMS);

    RawLink link;
    const RawMachine raw = JoinAsRawMachine(link, mQueryPort);
    ASSERT_NE(raw.idPlayer, 0u);
    ASSERT_TRUE(WaitFor([&] { return Players(mClient).ids.size() == 3; }));
    const WireData header{WIRE_DATA, raw.idPlayer, DPID_ALLPLAYERS, DPSEND_GUARANTEED};
    link.Send(raw.pHost, header);
    std::vector<BYTE> next = BytesOf(header);
    const std::vector<BYTE> body{7, 0, 0, 0};
    next.insert(next.end(), body.begin(), body.end());
    link.SendBytes(raw.pHost, next.data(), next.size());

    for (auto [object, player] : {std::pair{mHost, mHostPlayer}, std::pair{mClient, mClientPlayer}}) {
        std::optional<Received> message;
        while ((message = Next(object, player)) && message->from == DPID_SYSMSG) {
        }
        ASSERT_TRUE(message);
        EXPECT_EQ(message->from, raw.idPlayer);
        EXPECT_EQ(message->bytes, body) << "the empty record came first";
    }
}

// A machine that floods the session while the games take nothing fills only its own share of
// each machine's queue: what another machine sends after the flood, and its leaving, still
// arrive; of the flooder's own messages the plain ones go first, its leaving is kept, and a player
// of its that came and went while the game took nothing is not told of at all.
TEST_F(DirectPlayLoopback, AFloodingMachineFillsOnlyItsOwnShareOfTheQueue)
{
    constexpr std::size_t kFlood = kMaxQueuedMessages + 100;
    constexpr DWORD kFlooded = 0x0F00D;
    constexpr DWORD kOwnGuaranteed = 0x60A1;
    struct Case {
        const char* what;
        DWORD floodFlags;
        std::size_t guaranteedAfter;
        // Whether the host's game took the news of the flooder's player before the flood.
        bool creationTaken;
    };
    const Case cases[] = {
        {"plain messages", 0, 0, true},
        {"guaranteed messages", DPSEND_GUARANTEED, 0, true},
        {"plain messages, then guaranteed ones", 0, 50, true},
        {"guaranteed messages from a player the game was not told of", DPSEND_GUARANTEED, 0, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        HostSession();
        ASSERT_EQ(JoinFrom(mClient), DP_OK);
        mClientPlayer = NewPlayer(mClient, "CClient", "CLI");
        ASSERT_TRUE(Next(mHost, mHostPlayer));
        RawLink link;
        const RawMachine raw = JoinAsRawMachine(link, mQueryPort);
        ASSERT_NE(raw.idPlayer, 0u);
        if (test.creationTaken) {
            const std::optional<Received> rawCreated = Next(mHost, mHostPlayer);
            ASSERT_TRUE(rawCreated);
            ASSERT_EQ(rawCreated->As<DPMSG_CREATEPLAYERORGROUP>().dpId, raw.idPlayer);
        }
        for (std::size_t n = 0; n < kFlood; ++n) {
            const std::vector<BYTE> record = DataRecord(raw.idPlayer, test.floodFlags, kFlooded);
            link.SendBytes(raw.pHost, record.data(), record.size());
        }
        for (std::size_t n = 0; n < test.guaranteedAfter; ++n) {
            const std::vector<BYTE> record = DataRecord(raw.idPlayer, DPSEND_GUARANTEED, kOwnGuaranteed);
            link.SendBytes(raw.pHost, record.data(), record.size());
        }
        ASSERT_TRUE(link.Delivered(raw.pHost));

        // The host's guaranteed message reaches the joined machine, to which it passed the flood on.
        DWORD start = 3;
        ASSERT_EQ(mHost->Send(mHostPlayer, mClientPlayer, DPSEND_GUARANTEED, &start, sizeof start), DP_OK);
        EXPECT_TRUE(WaitFor([&] {
            DPID from = mHostPlayer;
            DPID to = mClientPlayer;
            DWORD size = 0;
            return mClient->Receive(&from, &to, DPRECEIVE_FROMPLAYER | DPRECEIVE_PEEK, nullptr, &size) ==
                   DPERR_BUFFERTOOSMALL;
        })) << "the host's message was dropped at the joined machine";

        link.End(raw.pHost);
        ASSERT_TRUE(WaitFor([&] { return Players(mHost).ids.size() == 2; }));
        DWORD guaranteed = 1;
        ASSERT_EQ(mClient->Send(mClientPlayer, mHostPlayer, DPSEND_GUARANTEED, &guaranteed, sizeof guaranteed), DP_OK);
        ASSERT_EQ(mClient->Close(), DP_OK);

        std::vector<DWORD> fromClient;
        std::size_t fromRaw = 0;
        std::size_t ownGuaranteed = 0;
        std::vector<DPID> told;
        bool clientLeft = false;
        for (std::optional<Received> message; !clientLeft && (message = Next(mHost, mHostPlayer));) {
            if (message->from == mClientPlayer)
                fromClient.push_back(message->Type());
            fromRaw += message->from == raw.idPlayer;
            ownGuaranteed += message->from == raw.idPlayer && message->Type() == kOwnGuaranteed;
            if (message->from == DPID_SYSMSG && message->As<DPMSG_DESTROYPLAYERORGROUP>().dpId == raw.idPlayer)
                told.push_back(message->Type());
            clientLeft = message->from == DPID_SYSMSG && message->Type() == DPSYS_DESTROYPLAYERORGROUP &&
                         message->As<DPMSG_DESTROYPLAYERORGROUP>().dpId == mClientPlayer;
        }
        EXPECT_TRUE(clientLeft) << "the other machine's leaving was dropped";
        // A flooder's player the game knows of is said gone; one it never heard of it never hears of.
        const std::vector<DWORD> toldOfRaw =
            test.creationTaken ? std::vector<DWORD>{DPSYS_DESTROYPLAYERORGROUP} : std::vector<DWORD>{};
        EXPECT_EQ(told, toldOfRaw);
        EXPECT_EQ(fromClient, std::vector<DWORD>{guaranteed});
        EXPECT_LE(fromRaw, kMaxQueuedMessages);
        EXPECT_EQ(ownGuaranteed, test.guaranteedAfter);
        ASSERT_EQ(mHost->Close(), DP_OK);
    }
}

// A machine that floods the session with large messages while another's link takes nothing in:
// the host keeps only the bounded part of the flood on its way to that link, so the host's own
// message after the flood arrives behind no more than that, and once the link has caught up the
// flooder's messages go on again.
TEST_F(DirectPlayLoopback, AFloodIsPassedOnToASlowLinkOnlyUpToItsBound)
{
    constexpr std::size_t kBody = 16 * 1024;
    constexpr std::size_t kFlood = 24;
    constexpr std::size_t kBound = kMaxRelayedBytes / (sizeof(WireData) + kBody);
    static_assert(kBound < kFlood);
    HostSession();
    RawLink slowLink;
    const RawMachine slow = JoinAsRawMachine(slowLink, mQueryPort);
    ASSERT_NE(slow.idPlayer, 0u);
    RawLink floodLink;
    const RawMachine flooder = JoinAsRawMachine(floodLink, mQueryPort);
    ASSERT_NE(flooder.idPlayer, 0u);

    const auto message = [](DPID from, std::size_t size) {
        std::vector<BYTE> record = BytesOf(WireData{WIRE_DATA, from, DPID_ALLPLAYERS, DPSEND_GUARANTEED});
        record.resize(record.size() + size, 0x5A);
        return record;
    };
    const std::vector<BYTE> flood = message(flooder.idPlayer, kBody);
    for (std::size_t n = 0; n < kFlood; ++n)
        floodLink.SendBytes(flooder.pHost, flood.data(), flood.size());
    ASSERT_TRUE(floodLink.Delivered(flooder.pHost));
    DWORD after = 1;
    ASSERT_EQ(mHost->Send(mHostPlayer, DPID_ALLPLAYERS, DPSEND_GUARANTEED, &after, sizeof after), DP_OK);

    // What was passed on arrives in order, the host's message last.
    const auto countUntil = [&](DPID last) {
        std::size_t flooded = 0;
        for (std::optional<WireData> data; (data = slowLink.TakeData(slow.pHost));) {
            if (data->idFrom == last)
                return std::optional(flooded);
            flooded += data->idFrom == flooder.idPlayer;
        }
        return std::optional<std::size_t>();
    };
    const std::optional<std::size_t> passedOn = countUntil(mHostPlayer);
    ASSERT_TRUE(passedOn) << "the host's own message did not reach the slow link";
    EXPECT_GT(*passedOn, 0u);
    EXPECT_LE(*passedOn, kBound);

    const std::vector<BYTE> next = message(flooder.idPlayer, sizeof(DWORD));
    floodLink.SendBytes(flooder.pHost, next.data(), next.size());
    ASSERT_TRUE(floodLink.Delivered(flooder.pHost));
    const std::optional<WireData> caughtUp = slowLink.TakeData(slow.pHost);
    ASSERT_TRUE(caughtUp) << "the flooder's message after the link caught up was not passed on";
    EXPECT_EQ(caughtUp->idFrom, flooder.idPlayer);
    ASSERT_EQ(mHost->Close(), DP_OK);
}

// The joiner's own player's id counts among the ids given: hosting after the host has left, it
// gives a new machine's player an id of its own.
TEST_F(DirectPlayMigration, ANewHostGivesNoIdThatItsOwnPlayerHolds)
{
    HostSession();
    JoinWithPlayer();
    ASSERT_EQ(mHost->Close(), DP_OK);
    const std::vector<Received> atClient = SystemMessages(mClient, mClientPlayer, 2);
    ASSERT_EQ(atClient.size(), 2u);
    ASSERT_EQ(atClient[1].Type(), DPSYS_HOST);

    SearchAt(HostDirectPlayQueryPort(mClient));
    ASSERT_EQ(JoinFrom(mFourth), DP_OK);
    DPID fourth = 0;
    ASSERT_EQ(CreateOne(mFourth, &fourth), DP_OK);
    EXPECT_GT(fourth, mClientPlayer);
}

// A joined machine takes only the player ids a session reaches, from 1 up to below the limit, and
// next ids up to the limit, from its host's records and from the answer to its own creation: no
// id wraps round to 0, and when the machine hosts the session its ids follow on from them.
TEST_F(DirectPlayMigration, AJoinerRefusesPlayerIdsNoSessionReaches)
{
    constexpr DPID kPastAll = ~DPID{0};
    struct Case {
        const char* what;
        std::optional<WirePlayer> known;
        DPID own;
        HRESULT created;
        std::vector<DPID> listed;
        // A later machine's player, created through the joiner once it hosts the session.
        HRESULT later;
        DPID laterId;
    };
    const Case cases[] = {
        {"a player id past them", PlayerKnown(kPastAll, 0, 2), 2, DP_OK, {1, 2}, DP_OK, 3},
        {"a next id past them", PlayerKnown(5, 0, kPastAll), 2, DP_OK, {1, 2}, DP_OK, 3},
        {"the last next id", PlayerKnown(5, 0, kPlayerIdLimit), 2, DP_OK, {1, 5, 2}, DPERR_CANTCREATEPLAYER, 0},
        {"its own id 0", std::nullopt, 0, DPERR_CANTCREATEPLAYER, {1}, DP_OK, 0},
        {"its own id past them", std::nullopt, kPlayerIdLimit, DPERR_CANTCREATEPLAYER, {1}, DP_OK, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const HeldDirectPlay joiner(NewDirectPlay());
        const HeldDirectPlay later(NewDirectPlay());
        RawLink host;
        std::vector<std::vector<BYTE>> records{BytesOf(PlayerKnown(1, 0, 2))};
        if (test.known)
            records.push_back(BytesOf(*test.known));
        ENetPeer* link = JoinRawHost(joiner.get(), host, records);
        ASSERT_NE(link, nullptr);
        DPID own = 0;
        ASSERT_EQ(CreateAtRawHost(joiner.get(), host, link, test.own, &own), test.created);
        EXPECT_EQ(Players(joiner.get()).ids, test.listed);
        if (test.created != DP_OK)
            continue;

        host.End(link);
        ASSERT_TRUE(WaitFor([&] { return HostDirectPlayQueryPort(joiner.get()) != 0; }));
        SearchAt(HostDirectPlayQueryPort(joiner.get()));
        ASSERT_EQ(JoinFrom(later.get()), DP_OK);
        DPID id = 0;
        EXPECT_EQ(CreateOne(later.get(), &id), test.later);
        EXPECT_EQ(id, test.laterId);
    }
}

// A lying host: one that names the joining machine as itself, or gives one of its players the
// joining machine's number, is refused at the join with a result of its own; and a player record
// that names the joined machine's number later is dropped, with no player of this machine made
// of it.
TEST_F(DirectPlayMigration, AJoinerRefusesAHostThatGivesAwayItsMachineNumber)
{
    struct Case {
        const char* what;
        std::vector<WirePlayer> known;
        DWORD hostMachine;
    };
    const Case cases[] = {
        {"a player of the host's on the joiner's machine", {PlayerKnown(1, 0, 3), PlayerKnown(2, 1, 3)}, 0},
        {"the joiner named as the host", {PlayerKnown(1, 0, 2)}, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const HeldDirectPlay joiner(NewDirectPlay());
        RawLink host;
        std::vector<std::vector<BYTE>> records;
        for (const WirePlayer& known : test.known)
            records.push_back(BytesOf(known));
        HRESULT joined = DP_OK;
        EXPECT_EQ(JoinRawHost(joiner.get(), host, records, test.hostMachine, &joined), nullptr);
        EXPECT_EQ(joined, DPERR_INVALIDOBJECT);
    }

    RawLink host;
    ENetPeer* link = JoinRawHost(mClient, host, {BytesOf(PlayerKnown(1, 0, 2))});
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(CreateAtRawHost(mClient, host, link, 2, &mClientPlayer), DP_OK);
    for (const DWORD machine : {1u, 3u}) {
        WirePlayer added = PlayerKnown(machine + 2, machine, machine + 3);
        added.uKind = WIRE_PLAYER_ADDED;
        host.Send(link, added);
    }
    const std::vector<Received> created = SystemMessages(mClient, mClientPlayer, 1);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].As<DPMSG_CREATEPLAYERORGROUP>().dpId, 5u) << "the record naming this machine was taken";
    EXPECT_EQ(Players(mClient).ids, (std::vector<DPID>{1, mClientPlayer, 5}));
}

// A stranger cannot split the session: a joined machine whose host is linked and answering keeps
// it against rejoins that name a machine from elsewhere than the address the host gave for it,
// the host's own machine, a machine the session never had or another session, and against one
// from that very address, once the host has answered.
TEST_F(DirectPlayMigration, AMachineKeepsItsAnsweringHostAgainstRejoins)
{
    HostSession();
    JoinWithPlayer();
    ASSERT_TRUE(Next(mHost, mHostPlayer));
    RawLink stranger;
    const RawMachine raw = JoinAsRawMachine(stranger, mQueryPort);
    ASSERT_NE(raw.idPlayer, 0u);
    const std::optional<WireMachine> client = stranger.Take<WireMachine>(WIRE_MACHINE_KNOWN, raw.pHost);
    ASSERT_TRUE(client);
    const ENetAddress clientAddress{client->uAddress, client->uPort};
    ASSERT_EQ(SystemMessages(mClient, mClientPlayer, 1).size(), 1u);

    struct Forged {
        const char* what;
        GUID session;
        DWORD machine;
    };
    const Forged forged[] = {
        {"the stranger's machine from another address", raw.guidSession, raw.uMachine},
        {"the host's machine", raw.guidSession, 0},
        {"a machine the session never had", raw.guidSession, 99},
        {"another session", kOtherGame, raw.uMachine},
    };
    const auto refused = [&](RawLink& link, const GUID& session, DWORD machine) {
        ENetPeer* peer = link.Connect(clientAddress);
        if (peer == nullptr)
            return false;
        link.Send(peer, WireJoin{WIRE_REJOIN, session, kGame, machine});
        const std::optional<WireJoinAnswer> answer = link.Take<WireJoinAnswer>(WIRE_JOIN_ANSWER, peer);
        return answer && answer->nResult == DPERR_NOSESSIONS && link.Ended(peer);
    };
    for (const Forged& rejoin : forged) {
        SCOPED_TRACE(rejoin.what);
        RawLink elsewhere;
        EXPECT_TRUE(refused(elsewhere, rejoin.session, rejoin.machine));
    }
    EXPECT_TRUE(refused(stranger, raw.guidSession, raw.uMachine)) << "from the stranger's own address";

    EXPECT_TRUE(IsHost(mClient, mHostPlayer));
    EXPECT_EQ(HostDirectPlayQueryPort(mClient), 0);
    char still[] = "still the host";
    ASSERT_EQ(mHost->Send(mHostPlayer, mClientPlayer, DPSEND_GUARANTEED, still, sizeof still), DP_OK);
    const std::optional<Received> message = Next(mClient, mClientPlayer);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->from, mHostPlayer) << "the client heard of a new host first";
    EXPECT_EQ(Text(*message), still);
    EXPECT_EQ(Players(mClient).ids, (std::vector<DPID>{mHostPlayer, mClientPlayer, raw.idPlayer}));
}

// A rejoin from where the host said that machine is, while the host stays linked but is heard no
// more (its program killed, its link not yet timed out): the machine asks its host, and once its
// link has heard nothing from the host for the link's own time-out it hosts the session and takes
// the rejoining machine in.
TEST_F(DirectPlayMigration, ARejoinIsBelievedOnceTheLinkedHostIsHeardNoMore)
{
    RawLink host;
    RawLink other;
    const ENetAddress otherAddress = other.Address();
    const WireMachine otherKnown{WIRE_MACHINE_KNOWN, 2, otherAddress.host, otherAddress.port, 0};
    ENetPeer* joiner = JoinRawHost(mClient, host, {BytesOf(PlayerKnown(1, 0, 2)), BytesOf(otherKnown)});
    ASSERT_NE(joiner, nullptr);
    ASSERT_EQ(CreateAtRawHost(mClient, host, joiner, 2, &mClientPlayer), DP_OK);

    ENetPeer* peer = other.Connect(Loopback(joiner->address.port));
    ASSERT_NE(peer, nullptr);
    other.Send(peer, WireJoin{WIRE_REJOIN, kRawSession, kGame, 2});
    const std::optional<WireJoinAnswer> answer =
        other.Take<WireJoinAnswer>(WIRE_JOIN_ANSWER, peer, std::chrono::seconds(ENET_PEER_TIMEOUT_MINIMUM / 1000) + kServiceWait);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->nResult, DP_OK);
    EXPECT_EQ(answer->dwHostMachine, 1u);
    EXPECT_TRUE(host.Take<WireProbe>(WIRE_PROBE, joiner)) << "the machine did not ask its host first";
    const std::vector<Received> atClient = SystemMessages(mClient, mClientPlayer, 2);
    ASSERT_EQ(atClient.size(), 2u);
    EXPECT_EQ(atClient[0].As<DPMSG_DESTROYPLAYERORGROUP>().dpId, 1u);
    EXPECT_EQ(atClient[1].Type(), DPSYS_HOST);
}

// The host leaves and another machine of the session, which saw it go first, rejoins the machine
// hosting next while that machine still links the host, just after that machine last heard the
// other's player through the host: the rejoin waits for the host, and is taken in once it has gone.
TEST_F(DirectPlayMigration, ARejoinFromAMachineHeardJustBeforeIsTakenInOnceTheHostHasGone)
{
    constexpr DPID kHostPlayer = 1;
    constexpr DPID kOtherPlayer = 5;
    RawLink host;
    RawLink other;
    const ENetAddress otherAddress = other.Address();
    const WireMachine otherKnown{WIRE_MACHINE_KNOWN, 2, otherAddress.host, otherAddress.port, 0};
    ENetPeer* joiner = JoinRawHost(mClient, host,
                                   {BytesOf(PlayerKnown(kHostPlayer, 0, 6)), BytesOf(PlayerKnown(kOtherPlayer, 2, 6)),
                                    BytesOf(otherKnown)});
    ASSERT_NE(joiner, nullptr);
    ASSERT_EQ(CreateAtRawHost(mClient, host, joiner, 2, &mClientPlayer), DP_OK);
    const std::vector<BYTE> last = DataRecord(kOtherPlayer, DPSEND_GUARANTEED, 7);
    host.SendBytes(joiner, last.data(), last.size());
    const std::optional<Received> heard = Next(mClient, mClientPlayer);
    ASSERT_TRUE(heard && heard->from == kOtherPlayer) << "the other machine's player was not heard through the host";

    ENetPeer* peer = other.Connect(Loopback(joiner->address.port));
    ASSERT_NE(peer, nullptr);
    other.Send(peer, WireJoin{WIRE_REJOIN, kRawSession, kGame, 2});
    EXPECT_TRUE(host.Take<WireProbe>(WIRE_PROBE, joiner)) << "the machine did not ask its host";
    host.End(joiner);
    const std::optional<WireJoinAnswer> answer = other.Take<WireJoinAnswer>(WIRE_JOIN_ANSWER, peer);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->nResult, DP_OK);
    EXPECT_EQ(answer->dwHostMachine, 1u);
    EXPECT_TRUE(IsHost(mClient, mClientPlayer));
}

// A machine of the session rejoins from its own address while the host still links this machine
// and is heard, but its answer to this machine's question comes late, as it does behind a flood
// on a lossy link: the host is kept and the rejoin refused, whether the flood is the host's own or
// the rejoining machine's messages, which show that machine still playing through the host.
TEST_F(DirectPlayMigration, AMachineKeepsAHostItStillHearsWhoseAnswerComesLate)
{
    constexpr DPID kHostPlayer = 1;
    constexpr DPID kOtherPlayer = 5;
    const DPID flooders[] = {kHostPlayer, kOtherPlayer};
    for (const DPID flooder : flooders) {
        SCOPED_TRACE(flooder == kHostPlayer ? "the host's messages" : "the rejoining machine's messages");
        const HeldDirectPlay joined(NewDirectPlay());
        RawLink host;
        RawLink other;
        const ENetAddress otherAddress = other.Address();
        const WireMachine otherKnown{WIRE_MACHINE_KNOWN, 2, otherAddress.host, otherAddress.port, 0};
        ENetPeer* joiner = JoinRawHost(joined.get(), host,
                                       {BytesOf(PlayerKnown(kHostPlayer, 0, 6)), BytesOf(PlayerKnown(kOtherPlayer, 2, 6)),
                                        BytesOf(otherKnown)});
        ASSERT_NE(joiner, nullptr);
        DPID own = 0;
        ASSERT_EQ(CreateAtRawHost(joined.get(), host, joiner, 2, &own), DP_OK);

        std::atomic<bool> answered = false;
        std::future<void> flooding = std::async(std::launch::async, [&] {
            host.Flood(joiner, DataRecord(flooder, 0, 7), [&] { return answered.load(); });
        });
        const bool flooded = WaitFor([&] {
            DPID from = flooder;
            DPID to = own;
            DWORD size = 0;
            return joined->Receive(&from, &to, DPRECEIVE_FROMPLAYER | DPRECEIVE_PEEK, nullptr, &size) ==
                   DPERR_BUFFERTOOSMALL;
        });
        ENetPeer* peer = other.Connect(Loopback(joiner->address.port));
        std::optional<WireJoinAnswer> answer;
        if (peer != nullptr) {
            other.Send(peer, WireJoin{WIRE_REJOIN, kRawSession, kGame, 2});
            answer = other.Take<WireJoinAnswer>(WIRE_JOIN_ANSWER, peer);
        }
        answered = true;
        flooding.get();
        ASSERT_TRUE(flooded);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->nResult, DPERR_NOSESSIONS);
        host.Send(joiner, WireProbe{WIRE_PROBE_ANSWER});

        EXPECT_TRUE(IsHost(joined.get(), kHostPlayer));
        EXPECT_EQ(HostDirectPlayQueryPort(joined.get()), 0);
        const std::vector<DPID> players{kHostPlayer, kOtherPlayer, own};
        EXPECT_EQ(Players(joined.get()).ids, players);
        const std::vector<BYTE> still = DataRecord(kHostPlayer, DPSEND_GUARANTEED, 8);
        host.SendBytes(joiner, still.data(), still.size());
        bool heard = false;
        for (std::optional<Received> message; !heard && (message = Next(joined.get(), own));) {
            EXPECT_NE(message->from, DPID_SYSMSG) << "the machine took the session over";
            heard = message->from == kHostPlayer && message->Type() == 8;
        }
        EXPECT_TRUE(heard) << "the machine no longer hears its host";
    }
}

// A host that leaves gives up the session-search port before it ends its links, which takes a
// while when a machine is slow to answer: the machine hosting next has the port when it says so,
// and a search at the same address finds the session through it.
TEST_F(DirectPlayMigration, TheMachineHostingNextAnswersSearchesAtTheLeavingHostsPort)
{
    HostSession();
    JoinWithPlayer();
    const std::string port = std::to_string(mQueryPort);
    setenv("QV_DPLAY_QUERY_PORT", port.c_str(), 1);
    RawLink slow;
    const std::optional<WireAnswer> session = AskSession(mQueryPort);
    ASSERT_TRUE(session);
    ASSERT_NE(slow.Connect(Loopback(session->uSessionPort)), nullptr);

    std::future<HRESULT> closing = std::async(std::launch::async, [this] { return mHost->Close(); });
    const std::vector<Received> atClient = SystemMessages(mClient, mClientPlayer, 2);
    ASSERT_EQ(atClient.size(), 2u);
    ASSERT_EQ(atClient[1].Type(), DPSYS_HOST);
    EXPECT_EQ(HostDirectPlayQueryPort(mClient), mQueryPort);
    EXPECT_EQ(closing.get(), DP_OK);

    ASSERT_EQ(JoinFrom(mFourth), DP_OK);
    DPID fourth = 0;
    ASSERT_EQ(CreateOne(mFourth, &fourth), DP_OK);
    EXPECT_EQ(Players(mFourth).ids, (std::vector<DPID>{mClientPlayer, fourth}));
}

// The machine hosting next keeps trying for the session-search port while something else holds
// it, as a leaving host may, and answers searches once it has it.
TEST_F(DirectPlayMigration, TheNewHostKeepsTryingForTheSearchPortUntilItHasIt)
{
    HostSession();
    JoinWithPlayer();
    ENetSocket held = OpenDatagramSocket(0, false);
    const WORD port = BoundPort(held);
    setenv("QV_DPLAY_QUERY_PORT", std::to_string(port).c_str(), 1);
    ASSERT_EQ(mHost->Close(), DP_OK);
    const std::vector<Received> atClient = SystemMessages(mClient, mClientPlayer, 2);
    ASSERT_EQ(atClient.size(), 2u);
    ASSERT_EQ(atClient[1].Type(), DPSYS_HOST);
    EXPECT_EQ(HostDirectPlayQueryPort(mClient), 0);

    enet_socket_destroy(held);
    EXPECT_TRUE(WaitFor([&] { return HostDirectPlayQueryPort(mClient) == port; }));
    SearchAt(port);
    ASSERT_EQ(JoinFrom(mFourth), DP_OK);
    DPID fourth = 0;
    EXPECT_EQ(CreateOne(mFourth, &fourth), DP_OK);
}

TEST(DirectPlay, OneProviderCreatesAndAnswersOnlyItsInterfaces)
{
    struct Seen {
        int count = 0;
        GUID guid{};
        std::string name;
    } seen;
    ASSERT_EQ(DirectPlayEnumerateA(
                  [](GUID* guid, LPSTR name, DWORD, DWORD, LPVOID context) -> BOOL {
                      auto* s = static_cast<Seen*>(context);
                      ++s->count;
                      s->guid = *guid;
                      s->name = name;
                      return TRUE;
                  },
                  &seen),
              DP_OK);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.name, "TCP/IP");
    EXPECT_TRUE(seen.guid == DPSPGUID_TCPIP);

    GUID unknown = kOtherGame;
    IDirectPlay* object = reinterpret_cast<IDirectPlay*>(1);
    EXPECT_EQ(DirectPlayCreate(&unknown, &object, nullptr), DPERR_UNAVAILABLE);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(DirectPlayCreate(&seen.guid, &object, nullptr), DP_OK);
    LPVOID other = nullptr;
    EXPECT_EQ(object->QueryInterface(kOtherGame, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(object->Release(), 0u);
}

}  // namespace
