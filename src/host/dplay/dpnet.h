// The "TCP/IP" provider's wire: what a session's machines say to each other over ENet, and the
// session query that finds hosts. A host listens for ENet connections on its session port and
// answers queries on its query port; every other machine connects to the host, which relays
// messages between them and tells each one every other machine's number and address. When the
// host of a migrating session leaves, the machine holding the lowest player id takes its place
// where it stands (it answers queries and takes connections on its own link) and the others
// reconnect to it, each naming its machine number; what they send meanwhile waits for the new
// link. A rejoin is believed only from the address the host gave for that machine, never for a
// machine still heard playing, and a machine that hears one while its own host is linked asks the
// host whether it is there, giving it up only when its link has not heard from it for the link's
// own time-out. All
// records are little-endian and have one fixed size; a record whose size or kind is wrong is
// dropped.
//
// Environment:
//   QV_DPLAY_PORT        UDP port a host takes for its session (default 2300; 0 any free port)
//   QV_DPLAY_QUERY_PORT  UDP port a host answers session queries on (default 47624; 0 any free)
//   QV_DPLAY_ADDRESS     where session queries go: "host" or "host:port" (default: broadcast on
//                        the local network to the query port)
#pragma once

#include "host/dplay/dplay.h"

#include <enet/enet.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

constexpr std::uint32_t kWireMagic = 0x50445651;  // "QVDP"
constexpr std::size_t kWireSessionNameChars = 64;
constexpr std::size_t kWireShortNameChars = 32;
constexpr std::size_t kWireLongNameChars = 64;
// The largest message body a player can send; the most messages one machine may have waiting,
// for Receive or held for a link that is not there yet, and the most bytes it may have waiting
// for Receive.
constexpr DWORD kMaxMessageSize = 20480;
constexpr std::size_t kMaxQueuedMessages = 4096;
constexpr std::size_t kMaxQueuedBytes = 2 * 1024 * 1024;
// The most bytes a host keeps on its way from one machine to another at a time: a flood from one
// machine neither grows the host without end nor puts more than this before the others'
// messages on a slow link.
constexpr std::size_t kMaxRelayedBytes = 256 * 1024;
constexpr DWORD kMaxSessionPlayers = 32;
// Player ids run from 1 up to below this: the host gives them in order, one to each player
// created, and no session lasts long enough to use them up. A machine refuses an id or a next id
// past them, so that ids never wrap round to 0, the system's id.
constexpr DPID kPlayerIdLimit = 0x01000000;

enum : std::uint32_t {
    WIRE_QUERY = 1,
    WIRE_ANSWER,
    WIRE_JOIN,
    WIRE_JOIN_ANSWER,
    WIRE_CREATE_PLAYER,
    WIRE_CREATE_ANSWER,
    WIRE_PLAYER_ADDED,
    WIRE_PLAYER_KNOWN,
    WIRE_DESTROY_PLAYER,
    WIRE_PLAYER_REMOVED,
    WIRE_SESSION_DESC,
    WIRE_DATA,
    WIRE_MACHINE_KNOWN,
    WIRE_MACHINE_REMOVED,
    WIRE_REJOIN,
    WIRE_PROBE,
    WIRE_PROBE_ANSWER,
};

// ENet channels: guaranteed messages and every control record; plain messages; and a joined
// machine's probes of its host and their answers, sent plain so that they wait neither behind
// the guaranteed messages nor for them to be acknowledged.
constexpr enet_uint8 kReliableChannel = 0;
constexpr enet_uint8 kPlainChannel = 1;
constexpr enet_uint8 kProbeChannel = 2;
constexpr std::size_t kChannels = 3;

struct WireSession {
    GUID guidInstance;
    GUID guidApplication;
    DWORD dwFlags;
    DWORD dwMaxPlayers;
    DWORD dwCurrentPlayers;
    char szName[kWireSessionNameChars];
};
static_assert(sizeof(WireSession) == 108);

// A finder's question, sent to the query port; the host answers each with its session.
struct WireQuery {
    std::uint32_t uMagic;
    std::uint32_t uKind;
    GUID guidApplication;
};
static_assert(sizeof(WireQuery) == 24);

struct WireAnswer {
    std::uint32_t uMagic;
    std::uint32_t uKind;
    WireSession session;
    WORD uSessionPort;
    WORD uUnused;
};
static_assert(sizeof(WireAnswer) == 120);

// A join, or a rejoin after a host migration naming the machine that was in the session.
struct WireJoin {
    std::uint32_t uKind;
    GUID guidInstance;
    GUID guidApplication;
    DWORD dwMachine;
};
static_assert(sizeof(WireJoin) == 40);

// The answer to a join or a rejoin: the joiner's machine number and the host's.
struct WireJoinAnswer {
    std::uint32_t uKind;
    HRESULT nResult;
    WireSession session;
    DWORD dwMachine;
    DWORD dwHostMachine;
};
static_assert(sizeof(WireJoinAnswer) == 124);

// A machine of the session, known or gone: where it takes connections, as the host sees it.
struct WireMachine {
    std::uint32_t uKind;
    DWORD dwMachine;
    enet_uint32 uAddress;
    WORD uPort;
    WORD uUnused;
};
static_assert(sizeof(WireMachine) == 16);

// Every player record: a creation asked of the host (request number and names), its answer
// (request number, result, id), a player added or known at the join (id, its machine, the next
// id the host gives, names), and a player destroyed or removed (id).
struct WirePlayer {
    std::uint32_t uKind;
    DPID id;
    DWORD uRequest;
    HRESULT nResult;
    DWORD dwCurrentPlayers;
    DWORD dwMachine;
    DPID idNext;
    char szShortName[kWireShortNameChars];
    char szLongName[kWireLongNameChars];
};
static_assert(sizeof(WirePlayer) == 124);

struct WireSessionDesc {
    std::uint32_t uKind;
    WireSession session;
};
static_assert(sizeof(WireSessionDesc) == 112);

// A player's message; its body follows.
struct WireData {
    std::uint32_t uKind;
    DPID idFrom;
    DPID idTo;
    DWORD dwFlags;
};
static_assert(sizeof(WireData) == 16);

// A joined machine's question to its host, whether it is still there, and the host's answer.
struct WireProbe {
    std::uint32_t uKind;
};
static_assert(sizeof(WireProbe) == 4);

// The record's kind, or nothing when the bytes are too short to hold one.
std::optional<std::uint32_t> WireKind(const void* bytes, std::size_t size);

// The record when the bytes are exactly its size, its names terminated.
template <typename Record>
std::optional<Record> ReadWire(const void* bytes, std::size_t size)
{
    if (size != sizeof(Record))
        return std::nullopt;
    Record record;
    std::memcpy(&record, bytes, sizeof record);
    TerminateWireNames(record);
    return record;
}

// A player's message: its header, when a body of 1 to kMaxMessageSize bytes follows it. Every
// message the game sends holds at least its type, so an empty one is dropped as a faulty
// machine's, and so is an overlong one.
std::optional<WireData> ReadWireData(const void* bytes, std::size_t size);

void TerminateWireNames(WireSession& session);
void TerminateWireNames(WireAnswer& answer);
void TerminateWireNames(WireJoinAnswer& answer);
void TerminateWireNames(WireSessionDesc& desc);
void TerminateWireNames(WirePlayer& player);
inline void TerminateWireNames(WireQuery&) {}
inline void TerminateWireNames(WireJoin&) {}
inline void TerminateWireNames(WireData&) {}
inline void TerminateWireNames(WireMachine&) {}
inline void TerminateWireNames(WireProbe&) {}

// Copies text into a fixed field, cut to fit and always terminated; null copies as empty.
void CopyWireName(char* field, std::size_t capacity, const char* text);

// ENet's one-time start-up; false when it failed.
bool StartNetworking();

WORD SessionPort();
WORD QueryPort();
// Where a session query goes; nothing when the typed address cannot be resolved.
std::optional<ENetAddress> QueryAddress();

// A non-blocking UDP socket bound to the port (0: any free port), allowed to broadcast when
// asked; ENET_SOCKET_NULL on failure.
ENetSocket OpenDatagramSocket(WORD port, bool broadcast);
WORD BoundPort(ENetSocket socket);
bool SendDatagram(ENetSocket socket, const ENetAddress& to, const void* bytes, std::size_t size);
// One waiting datagram of at most capacity bytes: its size; 0 when none waits; -1 when one was
// dropped (it did not fit, or the socket failed).
int ReceiveDatagram(ENetSocket socket, ENetAddress& from, void* buffer, std::size_t capacity);
