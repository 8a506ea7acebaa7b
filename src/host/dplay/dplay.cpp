#include "host/dplay/dplay.h"

#include "host/dplay/dpnet.h"
#include "host/win32/output.h"

#include <enet/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

const GUID IID_IDirectPlay = {0x5454e9a0, 0xdb65, 0x11ce, {0x92, 0x1c, 0x00, 0xaa, 0x00, 0x6c, 0x49, 0x72}};
const GUID IID_IDirectPlay3A = {0x2b74f7c0, 0x9154, 0x11cf, {0xa9, 0xcd, 0x00, 0xaa, 0x00, 0x68, 0x86, 0xe3}};
const GUID DPSPGUID_TCPIP = {0x36e95ee0, 0x8577, 0x11cf, {0x96, 0x0c, 0x00, 0x80, 0xc7, 0x53, 0x4e, 0x82}};

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kProviderMajorVersion = 6;
constexpr DWORD kProviderMinorVersion = 0;
// How long an enumeration listens for answers when the caller leaves it to the provider.
constexpr DWORD kDefaultEnumTimeout = 1000;
// How often an enumeration asks again while it listens: a search or its answer lost on the way
// would otherwise leave the list empty however long the caller waits.
constexpr auto kQueryResend = std::chrono::milliseconds(250);
// How long a join or a player creation waits for the host before it fails.
constexpr auto kAnswerTimeout = std::chrono::seconds(5);
// How long a closing machine waits for the others to acknowledge what it sent last.
constexpr auto kCloseTimeout = std::chrono::seconds(1);
// After a host migration: how long a machine tries to reach the new host, and how long the new
// host waits for the others to come back before it gives their players up.
constexpr auto kRejoinTimeout = std::chrono::seconds(3);
constexpr auto kRejoinWait = std::chrono::seconds(5);
// How long a joined machine that hears a rejoin waits for its own host to answer before it
// refuses the rejoin of a host it still hears: well within the time the rejoining machine waits
// for its answer. Meanwhile it asks again this often, for a plain probe may be lost.
constexpr auto kHostAnswerTimeout = std::chrono::seconds(1);
static_assert(kHostAnswerTimeout < kRejoinTimeout);
constexpr auto kProbeInterval = std::chrono::milliseconds(100);
// How often a host tries again for the session-search port while another program holds it.
constexpr auto kQueryPortRetry = std::chrono::milliseconds(200);
constexpr DWORD kLatency = 50;
constexpr enet_uint32 kPumpWaitMs = 10;
constexpr int kDatagramsPerPoll = 32;

constexpr GUID kNoGuid = {};

struct PLAYER {
    DPID id;
    // The number of the machine the player lives on.
    DWORD uMachine;
    std::string shortName;
    std::string longName;
};

// Another machine of the session. Only the host links to the others: its link to each, null
// after a migration until that machine is back, when what was held for it goes.
struct MACHINE {
    DWORD uNumber;
    ENetAddress address;
    ENetPeer* pPeer;
    std::deque<std::vector<BYTE>> held;
    // When a joined machine last had a message from one of its players.
    Clock::time_point heard;
};

// How a waiting message may go when the machine it counts against has its share full: a plain
// one first, a guaranteed one only when that machine holds nothing plain, and never a message
// the game must have to know who is in the session.
enum class KEEP { PLAIN, GUARANTEED, ALWAYS };

struct MESSAGE {
    DPID idFrom;
    DPID idTo;
    std::vector<BYTE> bytes;
    // A DPSYS_SETSESSIONDESC carries its session name after the record.
    bool boSessionName;
    // The machine whose share of the queue the message takes: its sender's, or the machine of
    // the player a system message tells of.
    DWORD uMachine;
    KEEP keep;
};

// What one machine has waiting for Receive.
struct SHARE {
    std::size_t uMessages;
    std::size_t uPlain;
    std::size_t uBytes;
};

struct FOUND_SESSION {
    WireSession session;
    ENetAddress address;
};

// A rejoin heard while this machine's host was still linked: it waits for the host's answer.
struct REJOIN {
    ENetPeer* pPeer;
    WireJoin join;
    Clock::time_point heard;
};

bool SameAddress(const ENetAddress& one, const ENetAddress& other)
{
    return one.host == other.host && one.port == other.port;
}

GUID NewInstanceGuid()
{
    std::random_device random;
    GUID guid;
    guid.Data1 = random();
    guid.Data2 = static_cast<WORD>(random());
    guid.Data3 = static_cast<WORD>(random());
    for (BYTE& byte : guid.Data4)
        byte = static_cast<BYTE>(random());
    return guid;
}

bool SessionAvailable(const WireSession& session)
{
    if (session.dwFlags & (DPSESSION_JOINDISABLED | DPSESSION_NEWPLAYERSDISABLED))
        return false;
    return session.dwMaxPlayers == 0 || session.dwCurrentPlayers < session.dwMaxPlayers;
}

// The session as the callers' record, its name pointing at the given text.
DPSESSIONDESC2 SessionDesc(const WireSession& session, char* name)
{
    DPSESSIONDESC2 desc{};
    desc.dwSize = DPSESSIONDESC2_SIZE;
    desc.dwFlags = session.dwFlags;
    desc.guidInstance = session.guidInstance;
    desc.guidApplication = session.guidApplication;
    desc.dwMaxPlayers = session.dwMaxPlayers;
    desc.dwCurrentPlayers = session.dwCurrentPlayers;
    desc.lpszSessionNameA = name;
    return desc;
}

void SendBytes(ENetPeer* peer, const std::vector<BYTE>& bytes, bool reliable)
{
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet != nullptr && enet_peer_send(peer, reliable ? kReliableChannel : kPlainChannel, packet) != 0)
        enet_packet_destroy(packet);
}

// What a host has passed on from one machine to another (sender, receiver) and the link has not
// yet delivered or dropped. Each such packet carries its entry, and takes its bytes off when ENet
// frees it.
using RELAYED_BYTES = std::map<std::pair<DWORD, DWORD>, std::size_t>;

struct RELAYED {
    RELAYED_BYTES* pBook;
    std::pair<DWORD, DWORD> link;
};

void RelayDone(ENetPacket* packet)
{
    const std::unique_ptr<RELAYED> relayed(static_cast<RELAYED*>(packet->userData));
    const auto entry = relayed->pBook->find(relayed->link);
    entry->second -= packet->dataLength;
    if (entry->second == 0)
        relayed->pBook->erase(entry);
}

// Sends another machine's message on, unless what that machine already has on its way over the
// link would pass its bound.
void RelayBytes(ENetPeer* peer, RELAYED_BYTES& book, std::pair<DWORD, DWORD> link, const std::vector<BYTE>& bytes,
                bool reliable)
{
    const auto entry = book.find(link);
    if (entry != book.end() && entry->second + bytes.size() > kMaxRelayedBytes)
        return;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet == nullptr)
        return;
    book[link] += bytes.size();
    packet->userData = new RELAYED{&book, link};
    packet->freeCallback = RelayDone;
    if (enet_peer_send(peer, reliable ? kReliableChannel : kPlainChannel, packet) != 0)
        enet_packet_destroy(packet);
}

template <typename Record>
std::vector<BYTE> RecordBytes(const Record& record)
{
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&record);
    return std::vector<BYTE>(bytes, bytes + sizeof record);
}

template <typename Record>
void SendRecord(ENetPeer* peer, const Record& record)
{
    SendBytes(peer, RecordBytes(record), true);
}

void SendProbe(ENetPeer* peer, std::uint32_t kind)
{
    const WireProbe probe{kind};
    ENetPacket* packet = enet_packet_create(&probe, sizeof probe, 0);
    if (packet != nullptr && enet_peer_send(peer, kProbeChannel, packet) != 0)
        enet_packet_destroy(packet);
}

// Guaranteed messages wait for a link that is not there yet; plain ones are dropped.
void Hold(std::deque<std::vector<BYTE>>& held, std::vector<BYTE> bytes, bool reliable)
{
    if (reliable && held.size() < kMaxQueuedMessages)
        held.push_back(std::move(bytes));
}

}  // namespace

// One object's session: the host's or a joined machine's view of it, the players, the messages
// waiting for Receive, and the thread that keeps the link serviced between the caller's calls.
class DirectPlaySession {
public:
    ~DirectPlaySession() { Close(); }

    HRESULT GetCaps(DPCAPS* caps);
    HRESULT GetPlayerCaps(DPID player, DPCAPS* caps);
    HRESULT EnumSessions(DPSESSIONDESC2* desc, DWORD timeout, LPDPENUMSESSIONSCALLBACK2 callback, LPVOID context,
                         DWORD flags);
    HRESULT Open(DPSESSIONDESC2* desc, DWORD flags);
    HRESULT Close();
    HRESULT CreatePlayer(DPID* player, const DPNAME* name);
    HRESULT DestroyPlayer(DPID player);
    HRESULT EnumPlayers(LPDPENUMPLAYERSCALLBACK2 callback, LPVOID context);
    HRESULT Send(DPID from, DPID to, DWORD flags, const void* data, DWORD size);
    HRESULT Receive(DPID* from, DPID* to, DWORD flags, void* data, DWORD* size);
    HRESULT GetSessionDesc(void* data, DWORD* size);
    HRESULT SetSessionDesc(const DPSESSIONDESC2* desc);
    WORD QueryPort();

private:
    HRESULT Create(const DPSESSIONDESC2& desc);
    HRESULT Join(const DPSESSIONDESC2& desc);
    void EndLinks(std::unique_lock<std::mutex>& lock);
    void StartPump();
    void StopPump();
    void Pump();
    void Service();
    void AnswerQueries();
    void HandleConnect(ENetPeer* peer);
    void HandleDisconnect(ENetPeer* peer);
    void HandlePacket(ENetPeer* peer, const ENetPacket& packet);
    void HostHandle(ENetPeer* peer, std::uint32_t kind, const ENetPacket& packet);
    void ClientHandle(std::uint32_t kind, const ENetPacket& packet);
    void HostJoin(ENetPeer* peer, const WireJoin& join);
    void HostRejoin(ENetPeer* peer, const WireJoin& join);
    void RefuseJoin(ENetPeer* peer, HRESULT result);
    bool RejoinBelieved(ENetPeer* peer, const WireJoin& join);
    void HearRejoin(ENetPeer* peer, const ENetPacket& packet);
    void SettleRejoins();
    void AwaitHostAnswer();
    bool PlayingSince(DWORD number, Clock::time_point since);
    void TryQueryPort();
    void HostCreatePlayer(const MACHINE& machine, const WirePlayer& request);
    void HostDestroyPlayer(DWORD source, DPID id);
    void HostDropMachine(DWORD number);
    void HostLost();
    void GiveUpHost();
    void LoseSession();
    void FollowNewHost();
    void TakeOverSession();
    void ForgetMachine(DWORD number);
    DWORD NewHostMachine() const;
    void TakeJoinAnswer(const WireJoinAnswer& answer);
    bool HostLies(const WireJoinAnswer& answer) const;
    void TakeSessionDesc(const WireSession& session);
    void RouteData(DWORD source, const WireData& header, const BYTE* body, std::size_t size);
    void ForwardData(DWORD source, const std::vector<BYTE>& packet);
    void SendToMachine(MACHINE& machine, std::vector<BYTE> bytes, bool reliable, DWORD source);
    void SendToHost(std::vector<BYTE> bytes, bool reliable);
    HRESULT AddPlayer(const PLAYER& player);
    void RemovePlayer(DPID id);
    // Removes the players the test picks, each said gone to this machine's players.
    template <typename Which>
    void DropPlayers(Which which)
    {
        std::vector<PLAYER> gone;
        for (const PLAYER& player : m_players) {
            if (which(player))
                gone.push_back(player);
        }
        for (const PLAYER& player : gone) {
            RemovePlayer(player.id);
            QueuePlayerDestroyed(player);
        }
    }
    void QueueData(const WireData& header, DPID to, const BYTE* body, std::size_t size);
    void QueueSystem(const void* record, std::size_t size, DWORD machine, KEEP keep, bool sessionName = false);
    void Queue(MESSAGE message);
    void Unqueue(std::deque<MESSAGE>::iterator message);
    bool DropOldestPlain(DWORD machine);
    bool DropWaitingCreation(DPID id);
    void QueuePlayerCreated(const PLAYER& player);
    void QueuePlayerDestroyed(const PLAYER& player);
    void BroadcastRecord(const std::vector<BYTE>& record, DWORD except);
    void BroadcastSession();
    PLAYER* FindPlayer(DPID id);
    MACHINE* FindMachine(DWORD number);
    MACHINE* LinkedMachine(ENetPeer* peer);
    bool Local(const PLAYER& player) const;
    WireSession SessionNow() const;
    WirePlayer PlayerRecord(std::uint32_t kind, const PLAYER& player) const;
    WireMachine MachineRecord(std::uint32_t kind, const MACHINE& machine) const;
    void ResetSession();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_boOpen = false;
    bool m_boHost = false;
    bool m_boLost = false;
    WireSession m_session{};
    ENetHost* m_pHost = nullptr;
    ENetSocket m_querySocket = ENET_SOCKET_NULL;
    std::vector<PLAYER> m_players;
    // Every other machine of the session, the host's among them on a joined machine.
    std::vector<MACHINE> m_machines;
    DWORD m_uMachine = 0;
    DWORD m_uHostMachine = 0;
    DWORD m_uNextMachine = 1;
    DPID m_uNextId = 1;
    // A joined machine's link to the host; linked once the host has taken it in. What it sends
    // before then waits.
    ENetPeer* m_pHostPeer = nullptr;
    bool m_boHostLinked = false;
    std::deque<std::vector<BYTE>> m_held;
    // After a migration: until when a joined machine tries the new host, or the new host waits
    // for the others.
    bool m_boRejoining = false;
    Clock::time_point m_rejoinDeadline;
    // Rejoins heard while the host was linked, and until when its answer to this machine's
    // question is awaited.
    std::vector<REJOIN> m_rejoins;
    bool m_boAskingHost = false;
    Clock::time_point m_hostAnswerDeadline;
    Clock::time_point m_nextProbe;
    // When a host that lacks its session-search port tries for it next.
    Clock::time_point m_queryRetry;
    std::deque<MESSAGE> m_queue;
    std::map<DWORD, SHARE> m_shares;
    // Taken off by ENet as it frees the packets, all of them by the time the link is destroyed.
    RELAYED_BYTES m_relayed;
    std::vector<FOUND_SESSION> m_found;
    // The host's answers that a waiting call takes.
    bool m_boConnected = false;
    std::optional<WireJoinAnswer> m_joinAnswer;
    std::optional<WirePlayer> m_createAnswer;
    DWORD m_uRequest = 0;
    std::thread m_pump;
    std::atomic<bool> m_boStopPump = false;
};

HRESULT DirectPlaySession::GetCaps(DPCAPS* caps)
{
    if (caps == nullptr || caps->dwSize != DPCAPS_SIZE)
        return DPERR_INVALIDPARAMS;
    std::lock_guard lock(m_mutex);
    *caps = {};
    caps->dwSize = DPCAPS_SIZE;
    caps->dwFlags = DPCAPS_GUARANTEEDSUPPORTED | DPCAPS_GUARANTEEDOPTIMIZED | DPCAPS_KEEPALIVEOPTIMIZED;
    if (m_boOpen && m_boHost)
        caps->dwFlags |= DPCAPS_ISHOST;
    caps->dwMaxBufferSize = kMaxMessageSize;
    caps->dwMaxPlayers = kMaxSessionPlayers;
    caps->dwLatency = kLatency;
    caps->dwMaxLocalPlayers = kMaxSessionPlayers;
    caps->dwHeaderLength = sizeof(WireData);
    caps->dwTimeout = kDefaultEnumTimeout;
    return DP_OK;
}

HRESULT DirectPlaySession::GetPlayerCaps(DPID player, DPCAPS* caps)
{
    if (caps == nullptr || caps->dwSize != DPCAPS_SIZE)
        return DPERR_INVALIDPARAMS;
    bool hostPlayer = false;
    {
        std::lock_guard lock(m_mutex);
        const PLAYER* found = FindPlayer(player);
        if (found == nullptr)
            return DPERR_INVALIDPLAYER;
        hostPlayer = found->uMachine == m_uHostMachine;
    }
    GetCaps(caps);
    caps->dwFlags &= ~DPCAPS_ISHOST;
    if (hostPlayer)
        caps->dwFlags |= DPCAPS_ISHOST;
    return DP_OK;
}

HRESULT DirectPlaySession::EnumSessions(DPSESSIONDESC2* desc, DWORD timeout, LPDPENUMSESSIONSCALLBACK2 callback,
                                        LPVOID context, DWORD flags)
{
    if (desc == nullptr || desc->dwSize != DPSESSIONDESC2_SIZE || callback == nullptr)
        return DPERR_INVALIDPARAMS;
    const std::optional<ENetAddress> to = QueryAddress();
    if (!to)
        return DPERR_INVALIDPARAMS;
    const ENetSocket socket = OpenDatagramSocket(0, to->host == ENET_HOST_BROADCAST);
    if (socket == ENET_SOCKET_NULL)
        return DPERR_GENERIC;
    {
        std::lock_guard lock(m_mutex);
        m_found.clear();
    }
    const GUID application = desc->guidApplication;
    const WireQuery query{kWireMagic, WIRE_QUERY, application};
    bool more = true;
    while (more) {
        if (timeout == 0)
            timeout = kDefaultEnumTimeout;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout);
        Clock::time_point ask = Clock::now();
        for (Clock::time_point now = Clock::now(); more && now < deadline; now = Clock::now()) {
            if (now >= ask) {
                SendDatagram(socket, *to, &query, sizeof query);
                ask = now + kQueryResend;
            }
            enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::min(deadline, ask) - now).count();
            if (enet_socket_wait(socket, &wait, static_cast<enet_uint32>(left) + 1) != 0 ||
                !(wait & ENET_SOCKET_WAIT_RECEIVE))
                continue;
            WireAnswer bytes;
            ENetAddress from{};
            const int size = ReceiveDatagram(socket, from, &bytes, sizeof bytes);
            if (size <= 0)
                continue;
            const std::optional<WireAnswer> answer = ReadWire<WireAnswer>(&bytes, static_cast<std::size_t>(size));
            if (!answer || answer->uMagic != kWireMagic || answer->uKind != WIRE_ANSWER)
                continue;
            const WireSession& session = answer->session;
            if (!(application == kNoGuid) && !(session.guidApplication == application))
                continue;
            if ((flags & DPENUMSESSIONS_AVAILABLE) && !(flags & DPENUMSESSIONS_ALL) && !SessionAvailable(session))
                continue;
            {
                std::lock_guard lock(m_mutex);
                const bool known = std::any_of(m_found.begin(), m_found.end(), [&](const FOUND_SESSION& found) {
                    return found.session.guidInstance == session.guidInstance;
                });
                if (known)
                    continue;
                m_found.push_back({session, ENetAddress{from.host, answer->uSessionPort}});
            }
            char name[kWireSessionNameChars];
            std::memcpy(name, session.szName, sizeof name);
            const DPSESSIONDESC2 found = SessionDesc(session, name);
            DWORD unused = timeout;
            more = callback(&found, &unused, 0, context) != FALSE;
        }
        if (more)
            more = callback(nullptr, &timeout, DPESC_TIMEDOUT, context) != FALSE;
    }
    enet_socket_destroy(socket);
    return DP_OK;
}

HRESULT DirectPlaySession::Open(DPSESSIONDESC2* desc, DWORD flags)
{
    if (desc == nullptr || desc->dwSize != DPSESSIONDESC2_SIZE)
        return DPERR_INVALIDPARAMS;
    if ((flags & DPOPEN_CREATE) == (flags & DPOPEN_JOIN) || (flags & ~(DPOPEN_CREATE | DPOPEN_JOIN)))
        return DPERR_INVALIDFLAGS;
    {
        std::lock_guard lock(m_mutex);
        if (m_boOpen)
            return DPERR_ALREADYINITIALIZED;
    }
    if (!StartNetworking())
        return DPERR_UNAVAILABLE;
    return (flags & DPOPEN_CREATE) ? Create(*desc) : Join(*desc);
}

HRESULT DirectPlaySession::Create(const DPSESSIONDESC2& desc)
{
    const ENetAddress address{ENET_HOST_ANY, SessionPort()};
    ENetHost* host = enet_host_create(&address, kMaxSessionPlayers, kChannels, 0, 0);
    if (host == nullptr)
        return DPERR_GENERIC;
    const ENetSocket query = OpenDatagramSocket(::QueryPort(), false);
    if (query == ENET_SOCKET_NULL) {
        enet_host_destroy(host);
        return DPERR_GENERIC;
    }
    {
        std::lock_guard lock(m_mutex);
        ResetSession();
        m_pHost = host;
        m_querySocket = query;
        m_boOpen = true;
        m_boHost = true;
        m_session.guidInstance = NewInstanceGuid();
        m_session.guidApplication = desc.guidApplication;
        m_session.dwFlags = desc.dwFlags;
        m_session.dwMaxPlayers = std::min(desc.dwMaxPlayers, kMaxSessionPlayers);
        CopyWireName(m_session.szName, sizeof m_session.szName, desc.lpszSessionNameA);
    }
    StartPump();
    return DP_OK;
}

// A joining machine takes connections too (any free port), for it may become the host.
HRESULT DirectPlaySession::Join(const DPSESSIONDESC2& desc)
{
    std::unique_lock lock(m_mutex);
    const auto found = std::find_if(m_found.begin(), m_found.end(), [&](const FOUND_SESSION& session) {
        return session.session.guidInstance == desc.guidInstance;
    });
    if (found == m_found.end())
        return DPERR_NOSESSIONS;
    const ENetAddress any{ENET_HOST_ANY, 0};
    ENetHost* host = enet_host_create(&any, kMaxSessionPlayers, kChannels, 0, 0);
    if (host == nullptr)
        return DPERR_GENERIC;
    ENetPeer* peer = enet_host_connect(host, &found->address, kChannels, 0);
    if (peer == nullptr) {
        enet_host_destroy(host);
        return DPERR_NOCONNECTION;
    }
    const ENetAddress hostAddress = found->address;
    ResetSession();
    m_pHost = host;
    m_pHostPeer = peer;
    m_session = found->session;
    lock.unlock();
    StartPump();
    lock.lock();
    const Clock::time_point deadline = Clock::now() + kAnswerTimeout;
    HRESULT result = DPERR_NOCONNECTION;
    if (m_changed.wait_until(lock, deadline, [&] { return m_boConnected || m_pHostPeer == nullptr; }) &&
        m_pHostPeer != nullptr) {
        SendRecord(m_pHostPeer, WireJoin{WIRE_JOIN, desc.guidInstance, desc.guidApplication, 0});
        enet_host_flush(m_pHost);
        if (m_changed.wait_until(lock, deadline, [&] { return m_joinAnswer || m_pHostPeer == nullptr; }))
            result = m_joinAnswer ? m_joinAnswer->nResult : DPERR_NOCONNECTION;
        if (result == DP_OK && HostLies(*m_joinAnswer)) {
            OutputDebugString("DirectPlay: join refused: the host gave this machine's number to itself or to one of "
                              "its players\n");
            result = DPERR_INVALIDOBJECT;
        }
    }
    if (result == DP_OK && m_pHostPeer != nullptr) {
        m_session = m_joinAnswer->session;
        m_uMachine = m_joinAnswer->dwMachine;
        m_uHostMachine = m_joinAnswer->dwHostMachine;
        m_machines.push_back({m_uHostMachine, hostAddress, nullptr, {}, {}});
        m_boHostLinked = true;
        m_boOpen = true;
        return DP_OK;
    }
    lock.unlock();
    Close();
    return result == DP_OK ? DPERR_NOCONNECTION : result;
}

// A leaving machine gives up the session-search port at once, so that the machine hosting after
// it can take the port while this one still ends its links; leaving, it takes over nothing.
HRESULT DirectPlaySession::Close()
{
    {
        std::unique_lock lock(m_mutex);
        m_boOpen = false;
        if (m_querySocket != ENET_SOCKET_NULL)
            enet_socket_destroy(m_querySocket);
        m_querySocket = ENET_SOCKET_NULL;
        if (m_pHost != nullptr)
            EndLinks(lock);
    }
    StopPump();
    std::lock_guard lock(m_mutex);
    if (m_pHost != nullptr)
        enet_host_destroy(m_pHost);
    m_pHost = nullptr;
    ResetSession();
    return DP_OK;
}

void DirectPlaySession::ResetSession()
{
    m_boOpen = false;
    m_boHost = false;
    m_boLost = false;
    m_boConnected = false;
    m_pHostPeer = nullptr;
    m_boHostLinked = false;
    m_boRejoining = false;
    m_rejoins.clear();
    m_boAskingHost = false;
    m_queryRetry = {};
    m_held.clear();
    m_session = {};
    m_players.clear();
    m_machines.clear();
    m_uMachine = 0;
    m_uHostMachine = 0;
    m_uNextMachine = 1;
    m_queue.clear();
    m_shares.clear();
    m_joinAnswer.reset();
    m_createAnswer.reset();
    m_uNextId = 1;
}

HRESULT DirectPlaySession::CreatePlayer(DPID* player, const DPNAME* name)
{
    if (player == nullptr)
        return DPERR_INVALIDPARAMS;
    WirePlayer request{};
    request.uKind = WIRE_CREATE_PLAYER;
    CopyWireName(request.szShortName, sizeof request.szShortName, name ? name->lpszShortNameA : nullptr);
    CopyWireName(request.szLongName, sizeof request.szLongName, name ? name->lpszLongNameA : nullptr);
    std::unique_lock lock(m_mutex);
    if (!m_boOpen || m_boLost)
        return DPERR_NOCONNECTION;
    if (m_boHost) {
        const DPID id = m_uNextId;
        const HRESULT result = AddPlayer({id, m_uMachine, request.szShortName, request.szLongName});
        if (result != DP_OK)
            return result;
        ++m_uNextId;
        BroadcastRecord(RecordBytes(PlayerRecord(WIRE_PLAYER_ADDED, m_players.back())), m_uMachine);
        enet_host_flush(m_pHost);
        *player = id;
        return DP_OK;
    }
    request.uRequest = ++m_uRequest;
    m_createAnswer.reset();
    SendToHost(RecordBytes(request), true);
    enet_host_flush(m_pHost);
    const bool answered = m_changed.wait_until(lock, Clock::now() + kAnswerTimeout, [&] {
        return (m_createAnswer && m_createAnswer->uRequest == request.uRequest) || m_boLost;
    });
    if (!answered || m_boLost)
        return DPERR_NOCONNECTION;
    if (m_createAnswer->nResult != DP_OK)
        return m_createAnswer->nResult;
    const HRESULT result = AddPlayer({m_createAnswer->id, m_uMachine, request.szShortName, request.szLongName});
    // The host tells the others of this player, not this machine: should this machine host the
    // session, the ids it gives follow on from its own player's.
    if (result == DP_OK) {
        *player = m_createAnswer->id;
        m_uNextId = std::max(m_uNextId, *player + 1);
    }
    return result;
}

HRESULT DirectPlaySession::DestroyPlayer(DPID player)
{
    std::lock_guard lock(m_mutex);
    const PLAYER* found = FindPlayer(player);
    if (found == nullptr || !Local(*found))
        return DPERR_INVALIDPLAYER;
    RemovePlayer(player);
    WirePlayer record{};
    record.id = player;
    record.dwCurrentPlayers = static_cast<DWORD>(m_players.size());
    if (m_boHost) {
        record.uKind = WIRE_PLAYER_REMOVED;
        BroadcastRecord(RecordBytes(record), m_uMachine);
    } else if (!m_boLost) {
        record.uKind = WIRE_DESTROY_PLAYER;
        SendToHost(RecordBytes(record), true);
    }
    enet_host_flush(m_pHost);
    return DP_OK;
}

HRESULT DirectPlaySession::EnumPlayers(LPDPENUMPLAYERSCALLBACK2 callback, LPVOID context)
{
    if (callback == nullptr)
        return DPERR_INVALIDPARAMS;
    std::vector<PLAYER> players;
    DWORD self = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_boOpen)
            return DPERR_NOSESSIONS;
        players = m_players;
        self = m_uMachine;
    }
    for (PLAYER& player : players) {
        const DPNAME name{DPNAME_SIZE, 0, player.shortName.data(), player.longName.data()};
        const DWORD flags = player.uMachine == self ? DPENUMPLAYERS_LOCAL : DPENUMPLAYERS_REMOTE;
        if (!callback(player.id, DPPLAYERTYPE_PLAYER, &name, flags, context))
            break;
    }
    return DP_OK;
}

HRESULT DirectPlaySession::Send(DPID from, DPID to, DWORD flags, const void* data, DWORD size)
{
    if (data == nullptr || size == 0)
        return DPERR_INVALIDPARAMS;
    if (size > kMaxMessageSize)
        return DPERR_SENDTOOBIG;
    std::lock_guard lock(m_mutex);
    if (m_boLost)
        return DPERR_SESSIONLOST;
    const PLAYER* sender = FindPlayer(from);
    if (!m_boOpen || sender == nullptr || !Local(*sender) || (to != DPID_ALLPLAYERS && FindPlayer(to) == nullptr))
        return DPERR_INVALIDPLAYER;
    const WireData header{WIRE_DATA, from, to, flags & DPSEND_GUARANTEED};
    RouteData(m_uMachine, header, static_cast<const BYTE*>(data), size);
    enet_host_flush(m_pHost);
    return DP_OK;
}

HRESULT DirectPlaySession::Receive(DPID* from, DPID* to, DWORD flags, void* data, DWORD* size)
{
    if (from == nullptr || to == nullptr || size == nullptr)
        return DPERR_INVALIDPARAMS;
    std::lock_guard lock(m_mutex);
    const auto wanted = [&](const MESSAGE& message) {
        if (flags & DPRECEIVE_ALL)
            return true;
        if ((flags & DPRECEIVE_TOPLAYER) && message.idTo != *to && message.idFrom != DPID_SYSMSG)
            return false;
        if ((flags & DPRECEIVE_FROMPLAYER) && message.idFrom != *from)
            return false;
        return true;
    };
    const auto message = std::find_if(m_queue.begin(), m_queue.end(), wanted);
    if (message == m_queue.end())
        return DPERR_NOMESSAGES;
    const DWORD needed = static_cast<DWORD>(message->bytes.size());
    if (data == nullptr || *size < needed) {
        *size = needed;
        return DPERR_BUFFERTOOSMALL;
    }
    std::memcpy(data, message->bytes.data(), needed);
    if (message->boSessionName) {
        auto* record = static_cast<DPMSG_SETSESSIONDESC*>(data);
        record->dpDesc.lpszSessionNameA = static_cast<char*>(data) + sizeof(DPMSG_SETSESSIONDESC);
    }
    *size = needed;
    *from = message->idFrom;
    if (message->idFrom != DPID_SYSMSG || !(flags & DPRECEIVE_TOPLAYER))
        *to = message->idTo;
    if (!(flags & DPRECEIVE_PEEK))
        Unqueue(message);
    return DP_OK;
}

HRESULT DirectPlaySession::GetSessionDesc(void* data, DWORD* size)
{
    if (size == nullptr)
        return DPERR_INVALIDPARAMS;
    std::lock_guard lock(m_mutex);
    if (!m_boOpen)
        return DPERR_NOCONNECTION;
    const std::size_t nameBytes = std::strlen(m_session.szName) + 1;
    const DWORD needed = static_cast<DWORD>(sizeof(DPSESSIONDESC2) + nameBytes);
    if (data == nullptr || *size < needed) {
        *size = needed;
        return DPERR_BUFFERTOOSMALL;
    }
    char* name = static_cast<char*>(data) + sizeof(DPSESSIONDESC2);
    std::memcpy(name, m_session.szName, nameBytes);
    const DPSESSIONDESC2 desc = SessionDesc(SessionNow(), name);
    std::memcpy(data, &desc, sizeof desc);
    *size = needed;
    return DP_OK;
}

HRESULT DirectPlaySession::SetSessionDesc(const DPSESSIONDESC2* desc)
{
    if (desc == nullptr || desc->dwSize != DPSESSIONDESC2_SIZE)
        return DPERR_INVALIDPARAMS;
    std::lock_guard lock(m_mutex);
    if (!m_boOpen)
        return DPERR_NOSESSIONS;
    if (!m_boHost)
        return DPERR_ACCESSDENIED;
    m_session.dwFlags = desc->dwFlags;
    m_session.dwMaxPlayers = std::min(desc->dwMaxPlayers, kMaxSessionPlayers);
    CopyWireName(m_session.szName, sizeof m_session.szName, desc->lpszSessionNameA);
    BroadcastSession();
    enet_host_flush(m_pHost);
    return DP_OK;
}

WORD DirectPlaySession::QueryPort()
{
    std::lock_guard lock(m_mutex);
    return m_querySocket == ENET_SOCKET_NULL ? 0 : BoundPort(m_querySocket);
}

// Ends each link once the other machine has acknowledged everything sent on it: a link cut at
// once throws away what that machine has received but not yet taken, such as the messages a host
// sends as it leaves. The pump services the links meanwhile; one not ended in time is cut.
void DirectPlaySession::EndLinks(std::unique_lock<std::mutex>& lock)
{
    std::vector<ENetPeer*> ending;
    for (std::size_t n = 0; n < m_pHost->peerCount; ++n) {
        ENetPeer* peer = &m_pHost->peers[n];
        if (peer->state == ENET_PEER_STATE_CONNECTED) {
            enet_peer_disconnect_later(peer, 0);
            ending.push_back(peer);
        }
    }
    enet_host_flush(m_pHost);
    const auto ended = [&] {
        return std::all_of(ending.begin(), ending.end(),
                           [](const ENetPeer* peer) { return peer->state == ENET_PEER_STATE_DISCONNECTED; });
    };
    m_changed.wait_until(lock, Clock::now() + kCloseTimeout, ended);
    for (ENetPeer* peer : ending) {
        if (peer->state != ENET_PEER_STATE_DISCONNECTED)
            enet_peer_disconnect_now(peer, 0);
    }
}

void DirectPlaySession::StartPump()
{
    m_boStopPump = false;
    m_pump = std::thread([this] { Pump(); });
}

void DirectPlaySession::StopPump()
{
    m_boStopPump = true;
    if (m_pump.joinable())
        m_pump.join();
}

// Services the link until stopped, waking when a datagram arrives on it or ENet's timers are
// due. Session queries are answered on each pass; the query socket is opened and closed under
// the lock, so the pump never waits on it.
void DirectPlaySession::Pump()
{
    while (!m_boStopPump) {
        ENetSocket link = ENET_SOCKET_NULL;
        {
            std::lock_guard lock(m_mutex);
            Service();
            link = m_pHost->socket;
        }
        enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
        enet_socket_wait(link, &wait, kPumpWaitMs);
    }
}

void DirectPlaySession::Service()
{
    ENetEvent event;
    while (enet_host_service(m_pHost, &event, 0) > 0) {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            HandleConnect(event.peer);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            HandleDisconnect(event.peer);
            m_changed.notify_all();
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            HandlePacket(event.peer, *event.packet);
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    if (m_boRejoining && Clock::now() >= m_rejoinDeadline) {
        m_boRejoining = false;
        if (m_boHost) {
            std::vector<DWORD> absent;
            for (const MACHINE& machine : m_machines) {
                if (machine.pPeer == nullptr)
                    absent.push_back(machine.uNumber);
            }
            for (DWORD number : absent)
                HostDropMachine(number);
        } else if (!m_boHostLinked) {
            GiveUpHost();
        }
        m_changed.notify_all();
    }
    if (m_boAskingHost)
        AwaitHostAnswer();
    TryQueryPort();
    if (m_querySocket != ENET_SOCKET_NULL)
        AnswerQueries();
    enet_host_flush(m_pHost);
}

// A host keeps trying for its session-search port until it has it: a machine that takes over
// the session may find the port still held by the host that has just left.
void DirectPlaySession::TryQueryPort()
{
    if (!m_boOpen || !m_boHost || m_querySocket != ENET_SOCKET_NULL || Clock::now() < m_queryRetry)
        return;
    m_querySocket = OpenDatagramSocket(::QueryPort(), false);
    m_queryRetry = Clock::now() + kQueryPortRetry;
}

void DirectPlaySession::AnswerQueries()
{
    for (int n = 0; n < kDatagramsPerPoll; ++n) {
        WireQuery bytes;
        ENetAddress from{};
        const int size = ReceiveDatagram(m_querySocket, from, &bytes, sizeof bytes);
        if (size == 0)
            return;
        if (size < 0)
            continue;
        const std::optional<WireQuery> query = ReadWire<WireQuery>(&bytes, static_cast<std::size_t>(size));
        if (!query || query->uMagic != kWireMagic || query->uKind != WIRE_QUERY)
            continue;
        if (!(query->guidApplication == kNoGuid) && !(query->guidApplication == m_session.guidApplication))
            continue;
        const WireAnswer answer{kWireMagic, WIRE_ANSWER, SessionNow(), m_pHost->address.port, 0};
        SendDatagram(m_querySocket, from, &answer, sizeof answer);
    }
}

// A joining machine's link to the host is up: it asks to join, or after a migration to rejoin.
void DirectPlaySession::HandleConnect(ENetPeer* peer)
{
    if (m_boHost || peer != m_pHostPeer)
        return;
    if (!m_boOpen) {
        m_boConnected = true;
        m_changed.notify_all();
        return;
    }
    SendRecord(peer, WireJoin{WIRE_REJOIN, m_session.guidInstance, m_session.guidApplication, m_uMachine});
}

void DirectPlaySession::HandleDisconnect(ENetPeer* peer)
{
    if (m_boHost) {
        if (const MACHINE* machine = LinkedMachine(peer))
            HostDropMachine(machine->uNumber);
        return;
    }
    std::erase_if(m_rejoins, [peer](const REJOIN& rejoin) { return rejoin.pPeer == peer; });
    if (peer != m_pHostPeer)
        return;
    m_pHostPeer = nullptr;
    if (m_boOpen) {
        HostLost();
        SettleRejoins();
    }
}

void DirectPlaySession::HandlePacket(ENetPeer* peer, const ENetPacket& packet)
{
    const std::optional<std::uint32_t> kind = WireKind(packet.data, packet.dataLength);
    if (!kind)
        return;
    if (m_boHost)
        HostHandle(peer, *kind, packet);
    else if (peer == m_pHostPeer)
        ClientHandle(*kind, packet);
    else if (*kind == WIRE_REJOIN)
        HearRejoin(peer, packet);
}

// A machine of the session that rejoins here may have seen the host go before this one did; or a
// stranger says so. The rejoin is believed only from the address the host gave for that machine,
// only once this machine's own host counts as gone, and not for a machine whose players this one
// has heard through the host since; until then it waits.
void DirectPlaySession::HearRejoin(ENetPeer* peer, const ENetPacket& packet)
{
    const bool waiting =
        std::any_of(m_rejoins.begin(), m_rejoins.end(), [peer](const REJOIN& heard) { return heard.pPeer == peer; });
    if (!m_boOpen || !m_boHostLinked || !(m_session.dwFlags & DPSESSION_MIGRATEHOST) || waiting)
        return;
    const auto rejoin = ReadWire<WireJoin>(packet.data, packet.dataLength);
    if (!rejoin || !RejoinBelieved(peer, *rejoin)) {
        RefuseJoin(peer, DPERR_NOSESSIONS);
        return;
    }
    m_rejoins.push_back({peer, *rejoin, Clock::now()});
    if (m_boAskingHost)
        return;
    m_boAskingHost = true;
    m_hostAnswerDeadline = Clock::now() + kHostAnswerTimeout;
    m_nextProbe = Clock::now();
    AwaitHostAnswer();
}

// A host the link still has, and has heard from within the link's own time-out, is never given
// up: past the wait for its answer the rejoins are refused once it is heard, however late its
// answer comes behind a flood or a lossy link. Only a host silent for the whole time-out is gone.
void DirectPlaySession::AwaitHostAnswer()
{
    const Clock::time_point now = Clock::now();
    const auto silence = std::chrono::milliseconds(ENET_TIME_DIFFERENCE(enet_time_get(), m_pHostPeer->lastReceiveTime));
    if (silence >= std::chrono::milliseconds(m_pHostPeer->timeoutMinimum)) {
        GiveUpHost();
        SettleRejoins();
    } else if (now >= m_hostAnswerDeadline && silence < kHostAnswerTimeout) {
        SettleRejoins();
    } else if (now >= m_nextProbe) {
        SendProbe(m_pHostPeer, WIRE_PROBE);
        m_nextProbe = now + kProbeInterval;
    }
}

// A machine whose players' messages came through the host after it said it had lost the host is
// connected and playing. One that says so honestly may have been heard just before: this machine
// may learn of the host's leaving a moment after the others.
bool DirectPlaySession::PlayingSince(DWORD number, Clock::time_point since)
{
    const MACHINE* machine = FindMachine(number);
    return machine != nullptr && machine->heard > since;
}

// The rejoins heard while the host was asked: taken in when this machine hosts the session now,
// refused when its host answered, another machine hosts next or the rejoiner was heard playing
// through the host after it rejoined.
void DirectPlaySession::SettleRejoins()
{
    m_boAskingHost = false;
    std::vector<REJOIN> rejoins;
    rejoins.swap(m_rejoins);
    for (const REJOIN& rejoin : rejoins) {
        if (m_boHost && !PlayingSince(rejoin.join.dwMachine, rejoin.heard))
            HostRejoin(rejoin.pPeer, rejoin.join);
        else
            RefuseJoin(rejoin.pPeer, DPERR_NOSESSIONS);
    }
}

void DirectPlaySession::HostHandle(ENetPeer* peer, std::uint32_t kind, const ENetPacket& packet)
{
    const MACHINE* machine = LinkedMachine(peer);
    if (kind == WIRE_JOIN || kind == WIRE_REJOIN) {
        const auto join = ReadWire<WireJoin>(packet.data, packet.dataLength);
        if (!join || machine != nullptr)
            return;
        if (kind == WIRE_JOIN)
            HostJoin(peer, *join);
        else
            HostRejoin(peer, *join);
        return;
    }
    if (machine == nullptr)
        return;
    if (kind == WIRE_CREATE_PLAYER) {
        if (const auto request = ReadWire<WirePlayer>(packet.data, packet.dataLength))
            HostCreatePlayer(*machine, *request);
    } else if (kind == WIRE_DESTROY_PLAYER) {
        const auto request = ReadWire<WirePlayer>(packet.data, packet.dataLength);
        const PLAYER* player = request ? FindPlayer(request->id) : nullptr;
        if (player != nullptr && player->uMachine == machine->uNumber)
            HostDestroyPlayer(machine->uNumber, request->id);
    } else if (kind == WIRE_PROBE) {
        if (ReadWire<WireProbe>(packet.data, packet.dataLength))
            SendProbe(peer, WIRE_PROBE_ANSWER);
    } else if (kind == WIRE_DATA) {
        const std::optional<WireData> header = ReadWireData(packet.data, packet.dataLength);
        const PLAYER* sender = header ? FindPlayer(header->idFrom) : nullptr;
        if (sender != nullptr && sender->uMachine == machine->uNumber)
            RouteData(machine->uNumber, *header, packet.data + sizeof *header, packet.dataLength - sizeof *header);
    }
}

void DirectPlaySession::ClientHandle(std::uint32_t kind, const ENetPacket& packet)
{
    switch (kind) {
    case WIRE_JOIN_ANSWER:
        if (const auto answer = ReadWire<WireJoinAnswer>(packet.data, packet.dataLength))
            TakeJoinAnswer(*answer);
        break;
    case WIRE_CREATE_ANSWER:
        if (const auto answer = ReadWire<WirePlayer>(packet.data, packet.dataLength)) {
            m_createAnswer = answer;
            m_changed.notify_all();
        }
        break;
    case WIRE_PLAYER_KNOWN:
    case WIRE_PLAYER_ADDED:
        if (const auto added = ReadWire<WirePlayer>(packet.data, packet.dataLength);
            added && added->idNext <= kPlayerIdLimit && !(m_boOpen && added->dwMachine == m_uMachine) &&
            AddPlayer({added->id, added->dwMachine, added->szShortName, added->szLongName}) == DP_OK) {
            m_uNextId = std::max({m_uNextId, added->idNext, added->id + 1});
            if (kind == WIRE_PLAYER_ADDED)
                QueuePlayerCreated(m_players.back());
        }
        break;
    case WIRE_PLAYER_REMOVED:
        if (const auto removed = ReadWire<WirePlayer>(packet.data, packet.dataLength);
            removed && FindPlayer(removed->id) != nullptr && !Local(*FindPlayer(removed->id))) {
            QueuePlayerDestroyed(*FindPlayer(removed->id));
            RemovePlayer(removed->id);
        }
        break;
    case WIRE_MACHINE_KNOWN:
        if (const auto known = ReadWire<WireMachine>(packet.data, packet.dataLength);
            known && known->dwMachine != m_uMachine && FindMachine(known->dwMachine) == nullptr)
            m_machines.push_back({known->dwMachine, ENetAddress{known->uAddress, known->uPort}, nullptr, {}, {}});
        break;
    case WIRE_MACHINE_REMOVED:
        if (const auto removed = ReadWire<WireMachine>(packet.data, packet.dataLength);
            removed && removed->dwMachine != m_uHostMachine)
            ForgetMachine(removed->dwMachine);
        break;
    case WIRE_SESSION_DESC:
        if (const auto desc = ReadWire<WireSessionDesc>(packet.data, packet.dataLength); desc && m_boOpen)
            TakeSessionDesc(desc->session);
        break;
    case WIRE_DATA:
        if (const std::optional<WireData> header = ReadWireData(packet.data, packet.dataLength); header && m_boOpen) {
            const PLAYER* sender = FindPlayer(header->idFrom);
            if (sender != nullptr && !Local(*sender)) {
                if (MACHINE* machine = FindMachine(sender->uMachine))
                    machine->heard = Clock::now();
                RouteData(m_uHostMachine, *header, packet.data + sizeof *header, packet.dataLength - sizeof *header);
            }
        }
        break;
    case WIRE_PROBE_ANSWER:
        if (ReadWire<WireProbe>(packet.data, packet.dataLength) && m_boAskingHost)
            SettleRejoins();
        break;
    default:
        break;
    }
}

// A host that names the joining machine as itself would have it refuse the host's messages for
// ever, and one that gives one of its players the joining machine's number would have it take
// that player for its own, with a copy of every message.
bool DirectPlaySession::HostLies(const WireJoinAnswer& answer) const
{
    return answer.dwMachine == answer.dwHostMachine ||
           std::any_of(m_players.begin(), m_players.end(),
                       [&](const PLAYER& player) { return player.uMachine == answer.dwMachine; });
}

// The answer to a join wakes the waiting Open; the answer to a rejoin links this machine to the
// new host, and what waited for it goes.
void DirectPlaySession::TakeJoinAnswer(const WireJoinAnswer& answer)
{
    if (!m_boOpen) {
        m_joinAnswer = answer;
        m_changed.notify_all();
        return;
    }
    if (m_boHostLinked)
        return;
    if (answer.nResult != DP_OK) {
        LoseSession();
        return;
    }
    m_boHostLinked = true;
    m_boRejoining = false;
    for (const std::vector<BYTE>& bytes : m_held)
        SendBytes(m_pHostPeer, bytes, true);
    m_held.clear();
}

void DirectPlaySession::TakeSessionDesc(const WireSession& session)
{
    m_session = session;
    DPMSG_SETSESSIONDESC record{DPSYS_SETSESSIONDESC, SessionDesc(SessionNow(), nullptr)};
    std::vector<BYTE> bytes(sizeof record + std::strlen(m_session.szName) + 1);
    std::memcpy(bytes.data(), &record, sizeof record);
    std::memcpy(bytes.data() + sizeof record, m_session.szName, bytes.size() - sizeof record);
    QueueSystem(bytes.data(), bytes.size(), m_uHostMachine, KEEP::GUARANTEED, true);
}

void DirectPlaySession::HostJoin(ENetPeer* peer, const WireJoin& join)
{
    WireJoinAnswer answer{WIRE_JOIN_ANSWER, DP_OK, SessionNow(), m_uNextMachine, m_uMachine};
    if (!(join.guidInstance == m_session.guidInstance) ||
        (!(join.guidApplication == kNoGuid) && !(join.guidApplication == m_session.guidApplication)))
        answer.nResult = DPERR_NOSESSIONS;
    else if (!SessionAvailable(answer.session))
        answer.nResult = DPERR_NONEWPLAYERS;
    if (answer.nResult != DP_OK) {
        RefuseJoin(peer, answer.nResult);
        return;
    }
    for (const PLAYER& player : m_players)
        SendRecord(peer, PlayerRecord(WIRE_PLAYER_KNOWN, player));
    for (const MACHINE& machine : m_machines)
        SendRecord(peer, MachineRecord(WIRE_MACHINE_KNOWN, machine));
    const MACHINE joined{m_uNextMachine++, peer->address, peer, {}, {}};
    BroadcastRecord(RecordBytes(MachineRecord(WIRE_MACHINE_KNOWN, joined)), m_uMachine);
    m_machines.push_back(joined);
    SendRecord(peer, answer);
}

// A machine of the session is back after a migration: what was held for it goes now.
void DirectPlaySession::HostRejoin(ENetPeer* peer, const WireJoin& join)
{
    MACHINE* machine = FindMachine(join.dwMachine);
    if (!RejoinBelieved(peer, join) || machine->pPeer != nullptr) {
        RefuseJoin(peer, DPERR_NOSESSIONS);
        return;
    }
    machine->pPeer = peer;
    SendRecord(peer, WireJoinAnswer{WIRE_JOIN_ANSWER, DP_OK, SessionNow(), join.dwMachine, m_uMachine});
    for (const std::vector<BYTE>& bytes : machine->held)
        SendBytes(peer, bytes, true);
    machine->held.clear();
}

void DirectPlaySession::RefuseJoin(ENetPeer* peer, HRESULT result)
{
    SendRecord(peer, WireJoinAnswer{WIRE_JOIN_ANSWER, result, SessionNow(), 0, m_uMachine});
    enet_peer_disconnect_later(peer, 0);
}

// A rejoin names this session and another machine of it that is not the host, and comes from
// where the host said that machine takes connections.
bool DirectPlaySession::RejoinBelieved(ENetPeer* peer, const WireJoin& join)
{
    const MACHINE* machine = FindMachine(join.dwMachine);
    return join.guidInstance == m_session.guidInstance && machine != nullptr && machine->uNumber != m_uHostMachine &&
           SameAddress(peer->address, machine->address);
}

void DirectPlaySession::HostCreatePlayer(const MACHINE& machine, const WirePlayer& request)
{
    WirePlayer answer = request;
    answer.uKind = WIRE_CREATE_ANSWER;
    answer.id = m_uNextId;
    answer.nResult = AddPlayer({answer.id, machine.uNumber, request.szShortName, request.szLongName});
    if (answer.nResult == DP_OK) {
        ++m_uNextId;
        answer.dwCurrentPlayers = static_cast<DWORD>(m_players.size());
        BroadcastRecord(RecordBytes(PlayerRecord(WIRE_PLAYER_ADDED, m_players.back())), machine.uNumber);
        QueuePlayerCreated(m_players.back());
    } else {
        answer.id = 0;
    }
    SendRecord(machine.pPeer, answer);
}

void DirectPlaySession::HostDestroyPlayer(DWORD source, DPID id)
{
    QueuePlayerDestroyed(*FindPlayer(id));
    RemovePlayer(id);
    WirePlayer removed{};
    removed.uKind = WIRE_PLAYER_REMOVED;
    removed.id = id;
    removed.dwCurrentPlayers = static_cast<DWORD>(m_players.size());
    BroadcastRecord(RecordBytes(removed), source);
}

// A machine has left, or has not come back after a migration: its players go, and the others
// forget it.
void DirectPlaySession::HostDropMachine(DWORD number)
{
    MACHINE* machine = FindMachine(number);
    if (machine == nullptr)
        return;
    const WireMachine gone = MachineRecord(WIRE_MACHINE_REMOVED, *machine);
    std::erase_if(m_machines, [number](const MACHINE& other) { return other.uNumber == number; });
    std::vector<DPID> players;
    for (const PLAYER& player : m_players) {
        if (player.uMachine == number)
            players.push_back(player.id);
    }
    for (DPID id : players)
        HostDestroyPlayer(number, id);
    BroadcastRecord(RecordBytes(gone), m_uMachine);
}

// The host has gone. In a migrating session the machines left carry on under a new host;
// otherwise the session is over.
void DirectPlaySession::HostLost()
{
    m_boHostLinked = false;
    if (!(m_session.dwFlags & DPSESSION_MIGRATEHOST)) {
        LoseSession();
        return;
    }
    ForgetMachine(m_uHostMachine);
    FollowNewHost();
}

// This machine stops waiting for its host: the link to it is cut, and the host counts as gone.
void DirectPlaySession::GiveUpHost()
{
    if (m_pHostPeer != nullptr)
        enet_peer_reset(m_pHostPeer);
    m_pHostPeer = nullptr;
    HostLost();
}

// Nobody is left to reach: every remote player goes, then the session.
void DirectPlaySession::LoseSession()
{
    if (m_pHostPeer != nullptr)
        enet_peer_reset(m_pHostPeer);
    m_pHostPeer = nullptr;
    m_boHostLinked = false;
    m_boRejoining = false;
    m_held.clear();
    m_machines.clear();
    DropPlayers([this](const PLAYER& player) { return !Local(player); });
    const DPMSG_GENERIC lost{DPSYS_SESSIONLOST};
    QueueSystem(&lost, sizeof lost, m_uMachine, KEEP::ALWAYS);
    m_boLost = true;
    m_changed.notify_all();
}

// Every machine left chooses the same new host from what the old one told them all; the others
// reconnect to it, and one that cannot be reached in time is given up in its turn.
void DirectPlaySession::FollowNewHost()
{
    m_uHostMachine = NewHostMachine();
    if (m_uHostMachine == m_uMachine) {
        TakeOverSession();
        return;
    }
    const MACHINE* next = FindMachine(m_uHostMachine);
    m_pHostPeer = enet_host_connect(m_pHost, &next->address, kChannels, 0);
    m_boRejoining = true;
    m_rejoinDeadline = Clock::now() + kRejoinTimeout;
    if (m_pHostPeer == nullptr)
        HostLost();
}

// This machine hosts the session from here on, where its link stands: it answers queries once it
// has the search port, waits a while for the others, and what it held for a host that never came
// is sent on.
void DirectPlaySession::TakeOverSession()
{
    m_boHost = true;
    m_pHostPeer = nullptr;
    m_uNextMachine = m_uMachine + 1;
    for (MACHINE& machine : m_machines) {
        machine.pPeer = nullptr;
        m_uNextMachine = std::max(m_uNextMachine, machine.uNumber + 1);
    }
    m_boRejoining = !m_machines.empty();
    m_rejoinDeadline = Clock::now() + kRejoinWait;
    std::deque<std::vector<BYTE>> held;
    held.swap(m_held);
    for (std::vector<BYTE>& bytes : held) {
        const std::optional<std::uint32_t> kind = WireKind(bytes.data(), bytes.size());
        if (kind == WIRE_DATA) {
            ForwardData(m_uMachine, bytes);
        } else if (kind == WIRE_DESTROY_PLAYER) {
            const std::uint32_t removed = WIRE_PLAYER_REMOVED;
            std::memcpy(bytes.data(), &removed, sizeof removed);
            BroadcastRecord(bytes, m_uMachine);
        }
    }
    const DPMSG_GENERIC host{DPSYS_HOST};
    QueueSystem(&host, sizeof host, m_uMachine, KEEP::ALWAYS);
}

void DirectPlaySession::ForgetMachine(DWORD number)
{
    std::erase_if(m_machines, [number](const MACHINE& machine) { return machine.uNumber == number; });
    DropPlayers([number](const PLAYER& player) { return player.uMachine == number; });
}

// The machine holding the lowest player id; among machines without players, the lowest number.
DWORD DirectPlaySession::NewHostMachine() const
{
    const auto rank = [this](DWORD number) {
        DPID lowest = ~DPID{0};
        for (const PLAYER& player : m_players) {
            if (player.uMachine == number)
                lowest = std::min(lowest, player.id);
        }
        return std::pair{lowest, number};
    };
    DWORD best = m_uMachine;
    for (const MACHINE& machine : m_machines) {
        if (rank(machine.uNumber) < rank(best))
            best = machine.uNumber;
    }
    return best;
}

// Delivers a message to its players on this machine and sends it on toward the others.
void DirectPlaySession::RouteData(DWORD source, const WireData& header, const BYTE* body, std::size_t size)
{
    for (const PLAYER& player : m_players) {
        if (Local(player) && player.id != header.idFrom &&
            (header.idTo == DPID_ALLPLAYERS || header.idTo == player.id))
            QueueData(header, player.id, body, size);
    }
    std::vector<BYTE> packet(sizeof header + size);
    std::memcpy(packet.data(), &header, sizeof header);
    if (size != 0)
        std::memcpy(packet.data() + sizeof header, body, size);
    ForwardData(source, packet);
}

// A joined machine sends what its players send through the host; the host sends each message to
// every machine that holds a recipient, the sender's excepted.
void DirectPlaySession::ForwardData(DWORD source, const std::vector<BYTE>& packet)
{
    WireData header;
    std::memcpy(&header, packet.data(), sizeof header);
    const bool guaranteed = (header.dwFlags & DPSEND_GUARANTEED) != 0;
    if (!m_boHost) {
        if (source == m_uMachine)
            SendToHost(packet, guaranteed);
        return;
    }
    for (MACHINE& machine : m_machines) {
        if (machine.uNumber == source)
            continue;
        const bool holds = std::any_of(m_players.begin(), m_players.end(), [&](const PLAYER& player) {
            return player.uMachine == machine.uNumber && (header.idTo == DPID_ALLPLAYERS || header.idTo == player.id);
        });
        if (holds || header.idTo == DPID_ALLPLAYERS)
            SendToMachine(machine, packet, guaranteed, source);
    }
}

// What this machine sends itself goes unbounded; what it passes on for another, within that
// machine's bound on the link.
void DirectPlaySession::SendToMachine(MACHINE& machine, std::vector<BYTE> bytes, bool reliable, DWORD source)
{
    if (machine.pPeer == nullptr)
        Hold(machine.held, std::move(bytes), reliable);
    else if (source == m_uMachine)
        SendBytes(machine.pPeer, bytes, reliable);
    else
        RelayBytes(machine.pPeer, m_relayed, {source, machine.uNumber}, bytes, reliable);
}

void DirectPlaySession::SendToHost(std::vector<BYTE> bytes, bool reliable)
{
    if (m_boHostLinked && m_pHostPeer != nullptr)
        SendBytes(m_pHostPeer, bytes, reliable);
    else
        Hold(m_held, std::move(bytes), reliable);
}

HRESULT DirectPlaySession::AddPlayer(const PLAYER& player)
{
    if (player.id == 0 || player.id >= kPlayerIdLimit)
        return DPERR_CANTCREATEPLAYER;
    if (FindPlayer(player.id) != nullptr || m_players.size() >= kMaxSessionPlayers)
        return DPERR_CANTADDPLAYER;
    if (m_boHost && ((m_session.dwFlags & DPSESSION_NEWPLAYERSDISABLED) ||
                     (m_session.dwMaxPlayers != 0 && m_players.size() >= m_session.dwMaxPlayers)))
        return DPERR_CANTADDPLAYER;
    m_players.push_back(player);
    return DP_OK;
}

void DirectPlaySession::RemovePlayer(DPID id)
{
    std::erase_if(m_players, [id](const PLAYER& player) { return player.id == id; });
}

// The sender is a player of the session: its machine's share takes the message.
void DirectPlaySession::QueueData(const WireData& header, DPID to, const BYTE* body, std::size_t size)
{
    const KEEP keep = (header.dwFlags & DPSEND_GUARANTEED) ? KEEP::GUARANTEED : KEEP::PLAIN;
    Queue({header.idFrom, to, std::vector<BYTE>(body, body + size), false, FindPlayer(header.idFrom)->uMachine, keep});
}

void DirectPlaySession::QueueSystem(const void* record, std::size_t size, DWORD machine, KEEP keep, bool sessionName)
{
    const BYTE* bytes = static_cast<const BYTE*>(record);
    Queue({DPID_SYSMSG, DPID_ALLPLAYERS, std::vector<BYTE>(bytes, bytes + size), sessionName, machine, keep});
}

// A machine that floods fills only its own share of the queue. With the share full, its plain
// messages go first, then what it sends next; what the game must have is always kept, and a
// player that came and went while its machine flooded is not told of at all.
void DirectPlaySession::Queue(MESSAGE message)
{
    const auto full = [&] {
        const SHARE& share = m_shares[message.uMachine];
        return share.uMessages >= kMaxQueuedMessages || share.uBytes + message.bytes.size() > kMaxQueuedBytes;
    };
    if (full() && message.keep == KEEP::PLAIN)
        return;
    while (full() && DropOldestPlain(message.uMachine)) {
    }
    if (full() && message.keep == KEEP::GUARANTEED)
        return;
    if (full() && message.idFrom == DPID_SYSMSG && message.bytes.size() >= sizeof(DPMSG_DESTROYPLAYERORGROUP)) {
        DPMSG_DESTROYPLAYERORGROUP destroyed;
        std::memcpy(&destroyed, message.bytes.data(), sizeof destroyed);
        if (destroyed.dwType == DPSYS_DESTROYPLAYERORGROUP && DropWaitingCreation(destroyed.dpId))
            return;
    }
    SHARE& share = m_shares[message.uMachine];
    ++share.uMessages;
    share.uPlain += message.keep == KEEP::PLAIN;
    share.uBytes += message.bytes.size();
    m_queue.push_back(std::move(message));
}

void DirectPlaySession::Unqueue(std::deque<MESSAGE>::iterator message)
{
    const auto share = m_shares.find(message->uMachine);
    --share->second.uMessages;
    share->second.uPlain -= message->keep == KEEP::PLAIN;
    share->second.uBytes -= message->bytes.size();
    if (share->second.uMessages == 0)
        m_shares.erase(share);
    m_queue.erase(message);
}

bool DirectPlaySession::DropOldestPlain(DWORD machine)
{
    const auto share = m_shares.find(machine);
    if (share == m_shares.end() || share->second.uPlain == 0)
        return false;
    Unqueue(std::find_if(m_queue.begin(), m_queue.end(), [machine](const MESSAGE& message) {
        return message.uMachine == machine && message.keep == KEEP::PLAIN;
    }));
    return true;
}

// Drops the waiting news of the player's creation, if any.
bool DirectPlaySession::DropWaitingCreation(DPID id)
{
    const auto created = std::find_if(m_queue.begin(), m_queue.end(), [id](const MESSAGE& message) {
        DPMSG_CREATEPLAYERORGROUP record{};
        if (message.idFrom != DPID_SYSMSG || message.bytes.size() < sizeof record)
            return false;
        std::memcpy(&record, message.bytes.data(), sizeof record);
        return record.dwType == DPSYS_CREATEPLAYERORGROUP && record.dpId == id;
    });
    if (created == m_queue.end())
        return false;
    Unqueue(created);
    return true;
}

void DirectPlaySession::QueuePlayerCreated(const PLAYER& player)
{
    DPMSG_CREATEPLAYERORGROUP record{};
    record.dwType = DPSYS_CREATEPLAYERORGROUP;
    record.dwPlayerType = DPPLAYERTYPE_PLAYER;
    record.dpId = player.id;
    record.dwCurrentPlayers = static_cast<DWORD>(m_players.size());
    record.dpnName.dwSize = DPNAME_SIZE;
    QueueSystem(&record, sizeof record, player.uMachine, KEEP::ALWAYS);
}

void DirectPlaySession::QueuePlayerDestroyed(const PLAYER& player)
{
    DPMSG_DESTROYPLAYERORGROUP record{};
    record.dwType = DPSYS_DESTROYPLAYERORGROUP;
    record.dwPlayerType = DPPLAYERTYPE_PLAYER;
    record.dpId = player.id;
    record.dpnName.dwSize = DPNAME_SIZE;
    QueueSystem(&record, sizeof record, player.uMachine, KEEP::ALWAYS);
}

void DirectPlaySession::BroadcastRecord(const std::vector<BYTE>& record, DWORD except)
{
    for (MACHINE& machine : m_machines) {
        if (machine.uNumber != except)
            SendToMachine(machine, record, true, m_uMachine);
    }
}

void DirectPlaySession::BroadcastSession()
{
    BroadcastRecord(RecordBytes(WireSessionDesc{WIRE_SESSION_DESC, SessionNow()}), m_uMachine);
}

PLAYER* DirectPlaySession::FindPlayer(DPID id)
{
    const auto found =
        std::find_if(m_players.begin(), m_players.end(), [id](const PLAYER& player) { return player.id == id; });
    return found == m_players.end() ? nullptr : &*found;
}

MACHINE* DirectPlaySession::FindMachine(DWORD number)
{
    const auto found = std::find_if(m_machines.begin(), m_machines.end(),
                                    [number](const MACHINE& machine) { return machine.uNumber == number; });
    return found == m_machines.end() ? nullptr : &*found;
}

// The joined machine on the other end of the host's link, if any.
MACHINE* DirectPlaySession::LinkedMachine(ENetPeer* peer)
{
    const auto found = std::find_if(m_machines.begin(), m_machines.end(),
                                    [peer](const MACHINE& machine) { return machine.pPeer == peer; });
    return found == m_machines.end() ? nullptr : &*found;
}

bool DirectPlaySession::Local(const PLAYER& player) const
{
    return player.uMachine == m_uMachine;
}

WireSession DirectPlaySession::SessionNow() const
{
    WireSession session = m_session;
    session.dwCurrentPlayers = static_cast<DWORD>(m_players.size());
    return session;
}

WirePlayer DirectPlaySession::PlayerRecord(std::uint32_t kind, const PLAYER& player) const
{
    WirePlayer record{};
    record.uKind = kind;
    record.id = player.id;
    record.dwCurrentPlayers = static_cast<DWORD>(m_players.size());
    record.dwMachine = player.uMachine;
    record.idNext = m_uNextId;
    CopyWireName(record.szShortName, sizeof record.szShortName, player.shortName.c_str());
    CopyWireName(record.szLongName, sizeof record.szLongName, player.longName.c_str());
    return record;
}

WireMachine DirectPlaySession::MachineRecord(std::uint32_t kind, const MACHINE& machine) const
{
    return WireMachine{kind, machine.uNumber, machine.address.host, machine.address.port, 0};
}

IDirectPlay::IDirectPlay() : m_pSession(std::make_unique<DirectPlaySession>()) {}

IDirectPlay::~IDirectPlay() = default;

HRESULT IDirectPlay::QueryInterface(REFIID iid, LPVOID* object)
{
    if (object == nullptr)
        return DPERR_INVALIDPARAMS;
    if (!(iid == IID_IDirectPlay) && !(iid == IID_IDirectPlay3A)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    *object = static_cast<IDirectPlay3A*>(this);
    return DP_OK;
}

ULONG IDirectPlay::AddRef()
{
    return ++m_uRefs;
}

ULONG IDirectPlay::Release()
{
    const ULONG remaining = --m_uRefs;
    if (remaining == 0)
        delete static_cast<IDirectPlay3A*>(this);
    return remaining;
}

HRESULT IDirectPlay3A::GetCaps(DPCAPS* caps, DWORD flags)
{
    return m_pSession->GetCaps(caps);
}

HRESULT IDirectPlay3A::GetPlayerCaps(DPID player, DPCAPS* caps, DWORD flags)
{
    return m_pSession->GetPlayerCaps(player, caps);
}

HRESULT IDirectPlay3A::EnumSessions(DPSESSIONDESC2* desc, DWORD timeout, LPDPENUMSESSIONSCALLBACK2 callback,
                                    LPVOID context, DWORD flags)
{
    return m_pSession->EnumSessions(desc, timeout, callback, context, flags);
}

HRESULT IDirectPlay3A::Open(DPSESSIONDESC2* desc, DWORD flags)
{
    return m_pSession->Open(desc, flags);
}

HRESULT IDirectPlay3A::Close()
{
    return m_pSession->Close();
}

HRESULT IDirectPlay3A::CreatePlayer(DPID* player, DPNAME* name, HANDLE event, LPVOID data, DWORD dataSize,
                                    DWORD flags)
{
    return m_pSession->CreatePlayer(player, name);
}

HRESULT IDirectPlay3A::DestroyPlayer(DPID player)
{
    return m_pSession->DestroyPlayer(player);
}

HRESULT IDirectPlay3A::EnumPlayers(GUID* session, LPDPENUMPLAYERSCALLBACK2 callback, LPVOID context, DWORD flags)
{
    if (session != nullptr)
        return DPERR_UNSUPPORTED;
    return m_pSession->EnumPlayers(callback, context);
}

HRESULT IDirectPlay3A::Send(DPID from, DPID to, DWORD flags, LPVOID data, DWORD size)
{
    return m_pSession->Send(from, to, flags, data, size);
}

HRESULT IDirectPlay3A::Receive(DPID* from, DPID* to, DWORD flags, LPVOID data, DWORD* size)
{
    return m_pSession->Receive(from, to, flags, data, size);
}

HRESULT IDirectPlay3A::GetSessionDesc(LPVOID data, DWORD* size)
{
    return m_pSession->GetSessionDesc(data, size);
}

HRESULT IDirectPlay3A::SetSessionDesc(DPSESSIONDESC2* desc, DWORD flags)
{
    return m_pSession->SetSessionDesc(desc);
}

HRESULT DirectPlayEnumerateA(LPDPENUMDPCALLBACKA callback, LPVOID context)
{
    if (callback == nullptr)
        return DPERR_INVALIDPARAMS;
    GUID provider = DPSPGUID_TCPIP;
    char name[] = "TCP/IP";
    callback(&provider, name, kProviderMajorVersion, kProviderMinorVersion, context);
    return DP_OK;
}

HRESULT DirectPlayCreate(GUID* provider, IDirectPlay** out, void* outer)
{
    if (out == nullptr)
        return DPERR_INVALIDPARAMS;
    *out = nullptr;
    if (outer != nullptr)
        return DPERR_INVALIDPARAMS;
    if (provider == nullptr || !(*provider == DPSPGUID_TCPIP))
        return DPERR_UNAVAILABLE;
    *out = new IDirectPlay3A();
    return DP_OK;
}

WORD HostDirectPlayQueryPort(IDirectPlay3A* object)
{
    return object == nullptr ? 0 : object->m_pSession->QueryPort();
}
