/*
 * Plays the second machine of a network game over DirectPlay. The constructor makes the object,
 * then Join or Host opens a session and creates the player, whose id the sending and receiving
 * calls use, so one of those two must succeed first. Incoming messages are polled from the
 * object's queue: what a search for one type passes over is gone. The loopback settings go through
 * environment variables and so are shared by the whole process.
 */
#include "support/net_peer.h"

#include "engine/sys/play.h"
#include "support/wait_for.h"

#include <cstdlib>
#include <cstring>

namespace {

// How long a search waits for the host's answer: the first answer ends it, so a loaded machine
// whose host answers late costs only the wait it needs, as WaitFor's few seconds do.
constexpr DWORD kAnswerWait = 5000;

// The description holds the name's pointer and no copy of the text, so the name must outlive its
// use.
DPSESSIONDESC2 Desc(const GUID& application, const char* name = nullptr)
{
    DPSESSIONDESC2 desc{};
    desc.dwSize = DPSESSIONDESC2_SIZE;
    desc.guidApplication = application;
    desc.lpszSessionNameA = const_cast<LPSTR>(name);
    return desc;
}

}  // namespace

NetPeer::NetPeer()
{
    GUID provider = DPSPGUID_TCPIP;
    IDirectPlay* first = nullptr;
    if (DirectPlayCreate(&provider, &first, nullptr) != DP_OK)
        return;
    // The queried interface carries its own reference, so the first one is released here. If
    // creation failed above, mObject stays null, and Join, Host and Send then return false.
    first->QueryInterface(IID_IDirectPlay3A, reinterpret_cast<LPVOID*>(&mObject));
    first->Release();
}

NetPeer::~NetPeer()
{
    if (mObject != nullptr)
        mObject->Release();
}

bool NetPeer::Join(const GUID& application, WORD queryPort, const char* longName, const char* shortName)
{
    KeepNetworkOnLoopback(queryPort);
    DPSESSIONDESC2 found{};
    DPSESSIONDESC2 desc = Desc(application);
    // A call that reports a timeout carries no session, so found stays zeroed. Returning FALSE
    // ends the search at the first answer.
    const auto first = [](const DPSESSIONDESC2* session, DWORD*, DWORD flags, LPVOID context) -> BOOL {
        if (!(flags & DPESC_TIMEDOUT))
            *static_cast<DPSESSIONDESC2*>(context) = *session;
        return FALSE;
    };
    if (mObject == nullptr || mObject->EnumSessions(&desc, kAnswerWait, first, &found, DPENUMSESSIONS_AVAILABLE) != DP_OK)
        return false;
    // From here the description names the one session found and not just the application.
    desc.guidInstance = found.guidInstance;
    if (mObject->Open(&desc, DPOPEN_JOIN) != DP_OK)
        return false;
    DPNAME name{DPNAME_SIZE, 0, const_cast<LPSTR>(shortName), const_cast<LPSTR>(longName)};
    return mObject->CreatePlayer(&mId, &name, nullptr, nullptr, 0, 0) == DP_OK;
}

bool NetPeer::Host(const GUID& application, const char* sessionName, const char* longName, const char* shortName)
{
    DPSESSIONDESC2 desc = Desc(application, sessionName);
    desc.dwFlags = DPSESSION_MIGRATEHOST | DPSESSION_KEEPALIVE;
    desc.dwMaxPlayers = 8;
    if (mObject == nullptr || mObject->Open(&desc, DPOPEN_CREATE) != DP_OK)
        return false;
    DPNAME name{DPNAME_SIZE, 0, const_cast<LPSTR>(shortName), const_cast<LPSTR>(longName)};
    if (mObject->CreatePlayer(&mId, &name, nullptr, nullptr, 0, 0) != DP_OK)
        return false;
    // Comes last because the port to search belongs to the session that is now open.
    KeepNetworkOnLoopback(HostDirectPlayQueryPort(mObject));
    return true;
}

bool NetPeer::Send(const void* bytes, DWORD size, DWORD flags, DPID to)
{
    return mObject != nullptr && mObject->Send(mId, to, flags, const_cast<void*>(bytes), size) == DP_OK;
}

std::vector<BYTE> NetPeer::ReceiveType(std::uint32_t type, DPID* from)
{
    std::vector<BYTE> message;
    // Tries again every few milliseconds; messages of other types that arrive meanwhile are taken
    // off the queue and lost.
    WaitFor([&] {
        message = TakeType(type, from);
        return !message.empty();
    });
    return message;
}

std::vector<BYTE> NetPeer::TakeType(std::uint32_t type, DPID* from)
{
    BYTE buffer[2048];
    DWORD size = sizeof buffer;
    DPID sender = 0;
    DPID to = mId;
    while (mObject->Receive(&sender, &to, DPRECEIVE_TOPLAYER, buffer, &size) == DP_OK) {
        std::uint32_t got = 0;
        std::memcpy(&got, buffer, sizeof got);
        // The size is checked because a message under four bytes leaves part of the type
        // unwritten. System messages are told apart by their sender, since their leading number
        // could equal a game type.
        if (size >= sizeof got && got == type && sender != DPID_SYSMSG) {
            if (from != nullptr)
                *from = sender;
            return std::vector<BYTE>(buffer, buffer + size);
        }
        // Receive writes the message's length and receiver into these, so both are set afresh
        // before the next call.
        size = sizeof buffer;
        to = mId;
    }
    return {};
}

void NetPeer::Drain()
{
    BYTE buffer[2048];
    DWORD size = sizeof buffer;
    DPID sender = 0;
    DPID to = mId;
    while (mObject->Receive(&sender, &to, DPRECEIVE_TOPLAYER, buffer, &size) == DP_OK) {
        size = sizeof buffer;
        to = mId;
    }
}

void KeepNetworkOnLoopback(WORD searchPort)
{
    setenv("QV_DPLAY_PORT", "0", 1);
    setenv("QV_DPLAY_QUERY_PORT", "0", 1);
    const std::string address = "127.0.0.1:" + std::to_string(searchPort);
    setenv("QV_DPLAY_ADDRESS", address.c_str(), 1);
}

bool WaitForLinkMessage()
{
    return WaitFor([] {
        if (lpDirectPlay3A == nullptr)
            return false;
        DPID from = 0;
        DPID to = 0;
        DWORD size = 0;
        // With no buffer given, the "too small" answer is the sign that a message is waiting;
        // peeking leaves it in the queue for the layer to read.
        return lpDirectPlay3A->Receive(&from, &to, DPRECEIVE_ALL | DPRECEIVE_PEEK, nullptr, &size) ==
               DPERR_BUFFERTOOSMALL;
    });
}
