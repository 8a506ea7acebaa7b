/*
 * Checks and copies wire records out of raw bytes, reads the port and address settings, and wraps
 * the UDP sockets that session queries use. A receiver can take a record's kind with WireKind,
 * then copy it out with ReadWire, which calls the TerminateWireNames overload for that record, or
 * with ReadWireData for a player's message. OpenDatagramSocket starts ENet itself, and the other
 * socket calls work on the socket it returns. Settings are read from the environment again at each
 * call.
 */
#include "host/dplay/dpnet.h"

#include <cstdlib>
#include <mutex>
#include <string>

namespace {

constexpr WORD kDefaultSessionPort = 2300;
constexpr WORD kDefaultQueryPort = 47624;

template <std::size_t N>
void Terminate(char (&field)[N])
{
    // Bytes from the network may fill the whole field with no terminator, so the last one is
    // overwritten: a 64-byte name keeps at most 63 characters.
    field[N - 1] = '\0';
}

// A port from the environment: a whole number 0 to 65535, else the default.
WORD PortFromEnvironment(const char* name, WORD fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    char* end = nullptr;
    const long port = std::strtol(text, &end, 10);
    // Trailing text such as "2300x" leaves end short of the terminator, and a number too large for
    // long is clamped above 65535, so both give the fallback.
    if (*end != '\0' || port < 0 || port > 65535)
        return fallback;
    return static_cast<WORD>(port);
}

}  // namespace

std::optional<std::uint32_t> WireKind(const void* bytes, std::size_t size)
{
    std::uint32_t kind = 0;
    if (size < sizeof kind)
        return std::nullopt;
    std::memcpy(&kind, bytes, sizeof kind);
    return kind;
}

std::optional<WireData> ReadWireData(const void* bytes, std::size_t size)
{
    // The first test must come first, or the unsigned subtraction would wrap. Sizes 17 to 20496
    // pass.
    if (size <= sizeof(WireData) || size - sizeof(WireData) > kMaxMessageSize)
        return std::nullopt;
    WireData header;
    std::memcpy(&header, bytes, sizeof header);
    return header;
}

void TerminateWireNames(WireSession& session)
{
    Terminate(session.szName);
}

void TerminateWireNames(WireAnswer& answer)
{
    TerminateWireNames(answer.session);
}

void TerminateWireNames(WireJoinAnswer& answer)
{
    TerminateWireNames(answer.session);
}

void TerminateWireNames(WireSessionDesc& desc)
{
    TerminateWireNames(desc.session);
}

void TerminateWireNames(WirePlayer& player)
{
    Terminate(player.szShortName);
    Terminate(player.szLongName);
}

void CopyWireName(char* field, std::size_t capacity, const char* text)
{
    // Clearing the whole field supplies the terminator strncpy may omit and keeps stale memory off
    // the wire. Capacity must be at least 1.
    std::memset(field, 0, capacity);
    if (text != nullptr)
        std::strncpy(field, text, capacity - 1);
}

bool StartNetworking()
{
    static std::once_flag once;
    static bool started = false;
    // Concurrent first callers wait here for the one attempt; a failure is remembered, not
    // retried.
    std::call_once(once, [] { started = enet_initialize() == 0; });
    return started;
}

WORD SessionPort()
{
    return PortFromEnvironment("QV_DPLAY_PORT", kDefaultSessionPort);
}

WORD QueryPort()
{
    return PortFromEnvironment("QV_DPLAY_QUERY_PORT", kDefaultQueryPort);
}

std::optional<ENetAddress> QueryAddress()
{
    ENetAddress address{ENET_HOST_BROADCAST, QueryPort()};
    const char* typed = std::getenv("QV_DPLAY_ADDRESS");
    if (typed == nullptr || *typed == '\0')
        return address;
    std::string host = typed;
    const std::size_t colon = host.rfind(':');
    if (colon != std::string::npos) {
        const std::string port = host.substr(colon + 1);
        char* end = nullptr;
        const long number = std::strtol(port.c_str(), &end, 10);
        // "host:" is caught by the empty test, since strtol would stop at its terminator. Port 0
        // is refused because this is a destination.
        if (port.empty() || *end != '\0' || number <= 0 || number > 65535)
            return std::nullopt;
        address.port = static_cast<enet_uint16>(number);
        host.resize(colon);
    }
    if (enet_address_set_host(&address, host.c_str()) != 0)
        return std::nullopt;
    return address;
}

ENetSocket OpenDatagramSocket(WORD port, bool broadcast)
{
    if (!StartNetworking())
        return ENET_SOCKET_NULL;
    ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (socket == ENET_SOCKET_NULL)
        return socket;
    const ENetAddress address{ENET_HOST_ANY, port};
    // Any failed step ends the chain, and the socket is destroyed rather than leaked.
    if (enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1) != 0 ||
        (broadcast && enet_socket_set_option(socket, ENET_SOCKOPT_BROADCAST, 1) != 0) ||
        enet_socket_bind(socket, &address) != 0) {
        enet_socket_destroy(socket);
        return ENET_SOCKET_NULL;
    }
    return socket;
}

WORD BoundPort(ENetSocket socket)
{
    ENetAddress address{};
    if (enet_socket_get_address(socket, &address) != 0)
        return 0;
    return address.port;
}

bool SendDatagram(ENetSocket socket, const ENetAddress& to, const void* bytes, std::size_t size)
{
    ENetBuffer buffer{};
    buffer.data = const_cast<void*>(bytes);
    buffer.dataLength = size;
    // A send that would block returns 0, so it counts as failure.
    return enet_socket_send(socket, &to, &buffer, 1) == static_cast<int>(size);
}

int ReceiveDatagram(ENetSocket socket, ENetAddress& from, void* buffer, std::size_t capacity)
{
    ENetBuffer slot{};
    slot.data = buffer;
    slot.dataLength = capacity;
    return enet_socket_receive(socket, &from, &slot, 1);
}
