#include "host/dplay/dplay.h"

#include "host/dplay/dpnet.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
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
// How long a join or a player creation waits for the host before it fails.
constexpr auto kAnswerTimeout = std::chrono::seconds(5);
// How long a closing machine waits for the others to acknowledge what it sent last.
constexpr auto kCloseTimeout = std::chrono::seconds(1);
constexpr DWORD kLatency = 50;
constexpr enet_uint32 kPumpWaitMs = 10;
constexpr int kDatagramsPerPoll = 32;

constexpr GUID kNoGuid = {};

struct PLAYER {
    DPID id;
    // The machine the player lives on, as the host sees it; null on the player's own machine.
    // Clients know only local players (null) and remote ones (the host's peer).
    ENetPeer* pOwner;
    bool boLocal;
    bool boOnHost;
    std::string shortName;
    std::string longName;
};

struct MESSAGE {
    DPID idFrom;
    DPID idTo;
    std::vector<BYTE> bytes;
    // A DPSYS_SETSESSIONDESC carries its session name after the record.
    bool boSessionName;
};

struct FOUND_SESSION {
    WireSession session;
    ENetAddress address;
};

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

template <typename Record>
bool SendRecord(ENetPeer* peer, const Record& record)
{
    ENetPacket* packet = enet_packet_create(&record, sizeof record, ENET_PACKET_FLAG_RELIABLE);
    if (packet == nullptr)
        return false;
    if (enet_peer_send(peer, kReliableChannel, packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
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
    void HostCreatePlayer(ENetPeer* peer, const WirePlayer& request);
    void HostDestroyPlayer(ENetPeer* peer, DPID id);
    void RouteData(ENetPeer* source, const WireData& header, const BYTE* body, std::size_t size);
    void ForwardData(ENetPeer* peer, const WireData& header, const BYTE* body, std::size_t size);
    HRESULT AddPlayer(const PLAYER& player);
    void RemovePlayer(DPID id);
    void QueueData(DPID from, DPID to, const BYTE* body, std::size_t size);
    void QueueSystem(const void* record, std::size_t size, bool sessionName = false);
    void QueuePlayerCreated(const PLAYER& player);
    void QueuePlayerDestroyed(DPID id);
    void BroadcastRecord(const void* record, std::size_t size, ENetPeer* except);
    void BroadcastSession();
    PLAYER* FindPlayer(DPID id);
    bool Joined(ENetPeer* peer) const;
    WirePlayer PlayerRecord(std::uint32_t kind, const PLAYER& player) const;
    void ResetSession();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_boOpen = false;
    bool m_boHost = false;
    bool m_boLost = false;
    WireSession m_session{};
    ENetHost* m_pHost = nullptr;
    ENetPeer* m_pHostPeer = nullptr;
    ENetSocket m_querySocket = ENET_SOCKET_NULL;
    std::vector<PLAYER> m_players;
    std::vector<ENetPeer*> m_joined;
    DPID m_uNextId = 1;
    std::deque<MESSAGE> m_queue;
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
        hostPlayer = found->boOnHost;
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
        SendDatagram(socket, *to, &query, sizeof query);
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout);
        for (Clock::time_point now = Clock::now(); more && now < deadline; now = Clock::now()) {
            enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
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

HRESULT DirectPlaySession::Join(const DPSESSIONDESC2& desc)
{
    std::unique_lock lock(m_mutex);
    const auto found = std::find_if(m_found.begin(), m_found.end(), [&](const FOUND_SESSION& session) {
        return session.session.guidInstance == desc.guidInstance;
    });
    if (found == m_found.end())
        return DPERR_NOSESSIONS;
    ENetHost* host = enet_host_create(nullptr, 1, kChannels, 0, 0);
    if (host == nullptr)
        return DPERR_GENERIC;
    ENetPeer* peer = enet_host_connect(host, &found->address, kChannels, 0);
    if (peer == nullptr) {
        enet_host_destroy(host);
        return DPERR_NOCONNECTION;
    }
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
        SendRecord(m_pHostPeer, WireJoin{WIRE_JOIN, desc.guidInstance, desc.guidApplication});
        enet_host_flush(m_pHost);
        if (m_changed.wait_until(lock, deadline, [&] { return m_joinAnswer || m_pHostPeer == nullptr; }))
            result = m_joinAnswer ? m_joinAnswer->nResult : DPERR_NOCONNECTION;
    }
    if (result == DP_OK) {
        m_session = m_joinAnswer->session;
        m_boOpen = true;
        return DP_OK;
    }
    lock.unlock();
    Close();
    return result;
}

HRESULT DirectPlaySession::Close()
{
    {
        std::unique_lock lock(m_mutex);
        if (m_pHost != nullptr)
            EndLinks(lock);
    }
    StopPump();
    std::lock_guard lock(m_mutex);
    if (m_pHost != nullptr)
        enet_host_destroy(m_pHost);
    if (m_querySocket != ENET_SOCKET_NULL)
        enet_socket_destroy(m_querySocket);
    m_pHost = nullptr;
    m_querySocket = ENET_SOCKET_NULL;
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
    m_session = {};
    m_players.clear();
    m_joined.clear();
    m_queue.clear();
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
        const HRESULT result = AddPlayer({id, nullptr, true, true, request.szShortName, request.szLongName});
        if (result != DP_OK)
            return result;
        ++m_uNextId;
        const WirePlayer added = PlayerRecord(WIRE_PLAYER_ADDED, m_players.back());
        BroadcastRecord(&added, sizeof added, nullptr);
        *player = id;
        return DP_OK;
    }
    request.uRequest = ++m_uRequest;
    m_createAnswer.reset();
    SendRecord(m_pHostPeer, request);
    enet_host_flush(m_pHost);
    const bool answered = m_changed.wait_until(lock, Clock::now() + kAnswerTimeout, [&] {
        return (m_createAnswer && m_createAnswer->uRequest == request.uRequest) || m_boLost;
    });
    if (!answered || m_boLost)
        return DPERR_NOCONNECTION;
    if (m_createAnswer->nResult != DP_OK)
        return m_createAnswer->nResult;
    const HRESULT result =
        AddPlayer({m_createAnswer->id, nullptr, true, false, request.szShortName, request.szLongName});
    if (result == DP_OK)
        *player = m_createAnswer->id;
    return result;
}

HRESULT DirectPlaySession::DestroyPlayer(DPID player)
{
    std::lock_guard lock(m_mutex);
    const PLAYER* found = FindPlayer(player);
    if (found == nullptr || !found->boLocal)
        return DPERR_INVALIDPLAYER;
    RemovePlayer(player);
    WirePlayer record{};
    record.id = player;
    record.dwCurrentPlayers = static_cast<DWORD>(m_players.size());
    if (m_boHost) {
        record.uKind = WIRE_PLAYER_REMOVED;
        BroadcastRecord(&record, sizeof record, nullptr);
    } else if (!m_boLost) {
        record.uKind = WIRE_DESTROY_PLAYER;
        SendRecord(m_pHostPeer, record);
        enet_host_flush(m_pHost);
    }
    return DP_OK;
}

HRESULT DirectPlaySession::EnumPlayers(LPDPENUMPLAYERSCALLBACK2 callback, LPVOID context)
{
    if (callback == nullptr)
        return DPERR_INVALIDPARAMS;
    std::vector<PLAYER> players;
    {
        std::lock_guard lock(m_mutex);
        if (!m_boOpen)
            return DPERR_NOSESSIONS;
        players = m_players;
    }
    for (PLAYER& player : players) {
        const DPNAME name{DPNAME_SIZE, 0, player.shortName.data(), player.longName.data()};
        const DWORD flags = player.boLocal ? DPENUMPLAYERS_LOCAL : DPENUMPLAYERS_REMOTE;
        if (!callback(player.id, DPPLAYERTYPE_PLAYER, &name, flags, context))
            break;
    }
    return DP_OK;
}

HRESULT DirectPlaySession::Send(DPID from, DPID to, DWORD flags, const void* data, DWORD size)
{
    if (data == nullptr && size != 0)
        return DPERR_INVALIDPARAMS;
    if (size > kMaxMessageSize)
        return DPERR_SENDTOOBIG;
    std::lock_guard lock(m_mutex);
    if (m_boLost)
        return DPERR_SESSIONLOST;
    const PLAYER* sender = FindPlayer(from);
    if (!m_boOpen || sender == nullptr || !sender->boLocal || (to != DPID_ALLPLAYERS && FindPlayer(to) == nullptr))
        return DPERR_INVALIDPLAYER;
    const WireData header{WIRE_DATA, from, to, flags & DPSEND_GUARANTEED};
    RouteData(nullptr, header, static_cast<const BYTE*>(data), size);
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
        m_queue.erase(message);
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
    WireSession session = m_session;
    session.dwCurrentPlayers = static_cast<DWORD>(m_players.size());
    const DPSESSIONDESC2 desc = SessionDesc(session, name);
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

// Services the link until stopped, waking when a datagram arrives or ENet's timers are due.
void DirectPlaySession::Pump()
{
    ENetSocket link = ENET_SOCKET_NULL;
    ENetSocket query = ENET_SOCKET_NULL;
    {
        std::lock_guard lock(m_mutex);
        link = m_pHost->socket;
        query = m_querySocket;
    }
    while (!m_boStopPump) {
        {
            std::lock_guard lock(m_mutex);
            Service();
        }
        ENetSocketSet readable;
        ENET_SOCKETSET_EMPTY(readable);
        ENET_SOCKETSET_ADD(readable, link);
        if (query != ENET_SOCKET_NULL)
            ENET_SOCKETSET_ADD(readable, query);
        enet_socketset_select(std::max(link, query), &readable, nullptr, kPumpWaitMs);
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
    if (m_querySocket != ENET_SOCKET_NULL)
        AnswerQueries();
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
        WireAnswer answer{kWireMagic, WIRE_ANSWER, m_session, m_pHost->address.port, 0};
        answer.session.dwCurrentPlayers = static_cast<DWORD>(m_players.size());
        SendDatagram(m_querySocket, from, &answer, sizeof answer);
    }
}

void DirectPlaySession::HandleConnect(ENetPeer* peer)
{
    if (!m_boHost && peer == m_pHostPeer) {
        m_boConnected = true;
        m_changed.notify_all();
    }
}

void DirectPlaySession::HandleDisconnect(ENetPeer* peer)
{
    if (m_boHost) {
        const auto joined = std::find(m_joined.begin(), m_joined.end(), peer);
        if (joined == m_joined.end())
            return;
        m_joined.erase(joined);
        std::vector<DPID> gone;
        for (const PLAYER& player : m_players) {
            if (player.pOwner == peer)
                gone.push_back(player.id);
        }
        for (DPID id : gone)
            HostDestroyPlayer(peer, id);
        return;
    }
    if (peer != m_pHostPeer)
        return;
    // Without the host the session is over: every remote player goes, then the session.
    m_pHostPeer = nullptr;
    if (m_boOpen) {
        std::vector<DPID> gone;
        for (const PLAYER& player : m_players) {
            if (!player.boLocal)
                gone.push_back(player.id);
        }
        for (DPID id : gone) {
            RemovePlayer(id);
            QueuePlayerDestroyed(id);
        }
        const DPMSG_GENERIC lost{DPSYS_SESSIONLOST};
        QueueSystem(&lost, sizeof lost);
        m_boLost = true;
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
}

void DirectPlaySession::HostHandle(ENetPeer* peer, std::uint32_t kind, const ENetPacket& packet)
{
    if (kind == WIRE_JOIN) {
        if (const auto join = ReadWire<WireJoin>(packet.data, packet.dataLength); join && !Joined(peer))
            HostJoin(peer, *join);
        return;
    }
    if (!Joined(peer))
        return;
    if (kind == WIRE_CREATE_PLAYER) {
        if (const auto request = ReadWire<WirePlayer>(packet.data, packet.dataLength))
            HostCreatePlayer(peer, *request);
    } else if (kind == WIRE_DESTROY_PLAYER) {
        const auto request = ReadWire<WirePlayer>(packet.data, packet.dataLength);
        const PLAYER* player = request ? FindPlayer(request->id) : nullptr;
        if (player != nullptr && player->pOwner == peer)
            HostDestroyPlayer(peer, request->id);
    } else if (kind == WIRE_DATA && packet.dataLength >= sizeof(WireData)) {
        WireData header;
        std::memcpy(&header, packet.data, sizeof header);
        const PLAYER* sender = FindPlayer(header.idFrom);
        const std::size_t size = packet.dataLength - sizeof header;
        if (sender != nullptr && sender->pOwner == peer && size <= kMaxMessageSize)
            RouteData(peer, header, packet.data + sizeof header, size);
    }
}

void DirectPlaySession::ClientHandle(std::uint32_t kind, const ENetPacket& packet)
{
    switch (kind) {
    case WIRE_JOIN_ANSWER:
        if (const auto answer = ReadWire<WireJoinAnswer>(packet.data, packet.dataLength)) {
            m_joinAnswer = answer;
            m_changed.notify_all();
        }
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
            added && added->id != 0 &&
            AddPlayer({added->id, m_pHostPeer, false, (added->dwPlayerFlags & kWirePlayerOnHost) != 0,
                       added->szShortName, added->szLongName}) == DP_OK &&
            kind == WIRE_PLAYER_ADDED)
            QueuePlayerCreated(m_players.back());
        break;
    case WIRE_PLAYER_REMOVED:
        if (const auto removed = ReadWire<WirePlayer>(packet.data, packet.dataLength);
            removed && FindPlayer(removed->id) != nullptr && !FindPlayer(removed->id)->boLocal) {
            RemovePlayer(removed->id);
            QueuePlayerDestroyed(removed->id);
        }
        break;
    case WIRE_SESSION_DESC:
        if (const auto desc = ReadWire<WireSessionDesc>(packet.data, packet.dataLength); desc && m_boOpen) {
            m_session = desc->session;
            DPMSG_SETSESSIONDESC record{DPSYS_SETSESSIONDESC, SessionDesc(m_session, nullptr)};
            record.dpDesc.dwCurrentPlayers = static_cast<DWORD>(m_players.size());
            std::vector<BYTE> bytes(sizeof record + std::strlen(m_session.szName) + 1);
            std::memcpy(bytes.data(), &record, sizeof record);
            std::memcpy(bytes.data() + sizeof record, m_session.szName, bytes.size() - sizeof record);
            QueueSystem(bytes.data(), bytes.size(), true);
        }
        break;
    case WIRE_DATA:
        if (packet.dataLength >= sizeof(WireData) && m_boOpen) {
            WireData header;
            std::memcpy(&header, packet.data, sizeof header);
            const std::size_t size = packet.dataLength - sizeof header;
            const PLAYER* sender = FindPlayer(header.idFrom);
            if (sender != nullptr && !sender->boLocal && size <= kMaxMessageSize)
                RouteData(m_pHostPeer, header, packet.data + sizeof header, size);
        }
        break;
    default:
        break;
    }
}

void DirectPlaySession::HostJoin(ENetPeer* peer, const WireJoin& join)
{
    WireJoinAnswer answer{WIRE_JOIN_ANSWER, DP_OK, m_session};
    answer.session.dwCurrentPlayers = static_cast<DWORD>(m_players.size());
    if (!(join.guidInstance == m_session.guidInstance) ||
        (!(join.guidApplication == kNoGuid) && !(join.guidApplication == m_session.guidApplication)))
        answer.nResult = DPERR_NOSESSIONS;
    else if (!SessionAvailable(answer.session))
        answer.nResult = DPERR_NONEWPLAYERS;
    if (answer.nResult == DP_OK) {
        for (const PLAYER& player : m_players)
            SendRecord(peer, PlayerRecord(WIRE_PLAYER_KNOWN, player));
        m_joined.push_back(peer);
    }
    SendRecord(peer, answer);
    if (answer.nResult != DP_OK)
        enet_peer_disconnect_later(peer, 0);
}

void DirectPlaySession::HostCreatePlayer(ENetPeer* peer, const WirePlayer& request)
{
    WirePlayer answer = request;
    answer.uKind = WIRE_CREATE_ANSWER;
    answer.id = m_uNextId;
    answer.nResult = AddPlayer({answer.id, peer, false, false, request.szShortName, request.szLongName});
    if (answer.nResult == DP_OK) {
        ++m_uNextId;
        answer.dwCurrentPlayers = static_cast<DWORD>(m_players.size());
        const WirePlayer added = PlayerRecord(WIRE_PLAYER_ADDED, m_players.back());
        BroadcastRecord(&added, sizeof added, peer);
        QueuePlayerCreated(m_players.back());
    } else {
        answer.id = 0;
    }
    SendRecord(peer, answer);
}

void DirectPlaySession::HostDestroyPlayer(ENetPeer* peer, DPID id)
{
    RemovePlayer(id);
    QueuePlayerDestroyed(id);
    WirePlayer removed{};
    removed.uKind = WIRE_PLAYER_REMOVED;
    removed.id = id;
    removed.dwCurrentPlayers = static_cast<DWORD>(m_players.size());
    BroadcastRecord(&removed, sizeof removed, peer);
}

// Delivers a message to its players on this machine and sends it on toward the others: a
// client sends everything through the host, the host to each machine that holds a recipient.
void DirectPlaySession::RouteData(ENetPeer* source, const WireData& header, const BYTE* body, std::size_t size)
{
    for (const PLAYER& player : m_players) {
        if (player.boLocal && player.id != header.idFrom &&
            (header.idTo == DPID_ALLPLAYERS || header.idTo == player.id))
            QueueData(header.idFrom, player.id, body, size);
    }
    if (!m_boHost) {
        if (source == nullptr)
            ForwardData(m_pHostPeer, header, body, size);
        return;
    }
    if (header.idTo == DPID_ALLPLAYERS) {
        for (ENetPeer* peer : m_joined) {
            if (peer != source)
                ForwardData(peer, header, body, size);
        }
    } else if (const PLAYER* to = FindPlayer(header.idTo); to != nullptr && !to->boLocal) {
        ForwardData(to->pOwner, header, body, size);
    }
}

void DirectPlaySession::ForwardData(ENetPeer* peer, const WireData& header, const BYTE* body, std::size_t size)
{
    const bool guaranteed = (header.dwFlags & DPSEND_GUARANTEED) != 0;
    ENetPacket* packet = enet_packet_create(nullptr, sizeof header + size, guaranteed ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet == nullptr)
        return;
    std::memcpy(packet->data, &header, sizeof header);
    if (size != 0)
        std::memcpy(packet->data + sizeof header, body, size);
    if (enet_peer_send(peer, guaranteed ? kReliableChannel : kPlainChannel, packet) != 0)
        enet_packet_destroy(packet);
}

HRESULT DirectPlaySession::AddPlayer(const PLAYER& player)
{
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

void DirectPlaySession::QueueData(DPID from, DPID to, const BYTE* body, std::size_t size)
{
    if (m_queue.size() >= kMaxQueuedMessages)
        return;
    m_queue.push_back({from, to, std::vector<BYTE>(body, body + size), false});
}

void DirectPlaySession::QueueSystem(const void* record, std::size_t size, bool sessionName)
{
    if (m_queue.size() >= kMaxQueuedMessages)
        return;
    const BYTE* bytes = static_cast<const BYTE*>(record);
    m_queue.push_back({DPID_SYSMSG, DPID_ALLPLAYERS, std::vector<BYTE>(bytes, bytes + size), sessionName});
}

void DirectPlaySession::QueuePlayerCreated(const PLAYER& player)
{
    DPMSG_CREATEPLAYERORGROUP record{};
    record.dwType = DPSYS_CREATEPLAYERORGROUP;
    record.dwPlayerType = DPPLAYERTYPE_PLAYER;
    record.dpId = player.id;
    record.dwCurrentPlayers = static_cast<DWORD>(m_players.size());
    record.dpnName.dwSize = DPNAME_SIZE;
    QueueSystem(&record, sizeof record);
}

void DirectPlaySession::QueuePlayerDestroyed(DPID id)
{
    DPMSG_DESTROYPLAYERORGROUP record{};
    record.dwType = DPSYS_DESTROYPLAYERORGROUP;
    record.dwPlayerType = DPPLAYERTYPE_PLAYER;
    record.dpId = id;
    record.dpnName.dwSize = DPNAME_SIZE;
    QueueSystem(&record, sizeof record);
}

void DirectPlaySession::BroadcastRecord(const void* record, std::size_t size, ENetPeer* except)
{
    for (ENetPeer* peer : m_joined) {
        if (peer == except)
            continue;
        ENetPacket* packet = enet_packet_create(record, size, ENET_PACKET_FLAG_RELIABLE);
        if (packet != nullptr && enet_peer_send(peer, kReliableChannel, packet) != 0)
            enet_packet_destroy(packet);
    }
}

void DirectPlaySession::BroadcastSession()
{
    WireSessionDesc desc{WIRE_SESSION_DESC, m_session};
    desc.session.dwCurrentPlayers = static_cast<DWORD>(m_players.size());
    BroadcastRecord(&desc, sizeof desc, nullptr);
}

PLAYER* DirectPlaySession::FindPlayer(DPID id)
{
    const auto found =
        std::find_if(m_players.begin(), m_players.end(), [id](const PLAYER& player) { return player.id == id; });
    return found == m_players.end() ? nullptr : &*found;
}

bool DirectPlaySession::Joined(ENetPeer* peer) const
{
    return std::find(m_joined.begin(), m_joined.end(), peer) != m_joined.end();
}

WirePlayer DirectPlaySession::PlayerRecord(std::uint32_t kind, const PLAYER& player) const
{
    WirePlayer record{};
    record.uKind = kind;
    record.id = player.id;
    record.dwCurrentPlayers = static_cast<DWORD>(m_players.size());
    record.dwPlayerFlags = player.boOnHost ? kWirePlayerOnHost : 0;
    CopyWireName(record.szShortName, sizeof record.szShortName, player.shortName.c_str());
    CopyWireName(record.szLongName, sizeof record.szLongName, player.longName.c_str());
    return record;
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
