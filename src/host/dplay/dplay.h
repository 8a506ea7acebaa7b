// DirectPlay as the network layer uses it: the service providers enumerated and one created by
// GUID, and the DirectPlay 3A interface's sessions, players, messages and system messages. The
// one provider, "TCP/IP", carries a session over UDP (see dpnet.h).
#pragma once

#include "host/win32/windef.h"

#include <cstddef>
#include <memory>

using DPID = DWORD;

constexpr HRESULT MakeDPHResult(std::uint32_t code)
{
    return MakeHResult(0x88770000u | code);
}

constexpr HRESULT DP_OK = 0;
constexpr HRESULT DPERR_ALREADYINITIALIZED = MakeDPHResult(5);
constexpr HRESULT DPERR_ACCESSDENIED = MakeDPHResult(10);
constexpr HRESULT DPERR_ACTIVEPLAYERS = MakeDPHResult(20);
constexpr HRESULT DPERR_BUFFERTOOSMALL = MakeDPHResult(30);
constexpr HRESULT DPERR_CANTADDPLAYER = MakeDPHResult(40);
constexpr HRESULT DPERR_CANTCREATEPLAYER = MakeDPHResult(60);
constexpr HRESULT DPERR_EXCEPTION = MakeDPHResult(90);
constexpr HRESULT DPERR_GENERIC = E_FAIL;
constexpr HRESULT DPERR_INVALIDFLAGS = MakeDPHResult(120);
constexpr HRESULT DPERR_INVALIDOBJECT = MakeDPHResult(130);
constexpr HRESULT DPERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DPERR_INVALIDPLAYER = MakeDPHResult(150);
constexpr HRESULT DPERR_NOCONNECTION = MakeDPHResult(170);
constexpr HRESULT DPERR_NOMESSAGES = MakeDPHResult(190);
constexpr HRESULT DPERR_NOSESSIONS = MakeDPHResult(220);
constexpr HRESULT DPERR_SENDTOOBIG = MakeDPHResult(230);
constexpr HRESULT DPERR_UNAVAILABLE = MakeDPHResult(250);
constexpr HRESULT DPERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DPERR_BUSY = MakeDPHResult(270);
constexpr HRESULT DPERR_USERCANCEL = MakeDPHResult(280);
constexpr HRESULT DPERR_SESSIONLOST = MakeDPHResult(310);
constexpr HRESULT DPERR_NONEWPLAYERS = MakeDPHResult(330);
constexpr HRESULT DPERR_NOTLOGGEDIN = MakeDPHResult(2070);

constexpr DPID DPID_SYSMSG = 0;
constexpr DPID DPID_ALLPLAYERS = 0;

constexpr DWORD DPSESSION_NEWPLAYERSDISABLED = 0x00000001;
constexpr DWORD DPSESSION_MIGRATEHOST = 0x00000004;
constexpr DWORD DPSESSION_JOINDISABLED = 0x00000020;
constexpr DWORD DPSESSION_KEEPALIVE = 0x00000040;

constexpr DWORD DPOPEN_JOIN = 0x00000001;
constexpr DWORD DPOPEN_CREATE = 0x00000002;

constexpr DWORD DPENUMSESSIONS_AVAILABLE = 0x00000001;
constexpr DWORD DPENUMSESSIONS_ALL = 0x00000002;
constexpr DWORD DPESC_TIMEDOUT = 0x00000001;

constexpr DWORD DPENUMPLAYERS_LOCAL = 0x00000008;
constexpr DWORD DPENUMPLAYERS_REMOTE = 0x00000010;
constexpr DWORD DPPLAYERTYPE_PLAYER = 1;

constexpr DWORD DPSEND_GUARANTEED = 0x00000001;
constexpr DWORD DPSEND_HIGHPRIORITY = 0x00000002;

constexpr DWORD DPRECEIVE_ALL = 0x00000001;
constexpr DWORD DPRECEIVE_TOPLAYER = 0x00000002;
constexpr DWORD DPRECEIVE_FROMPLAYER = 0x00000004;
constexpr DWORD DPRECEIVE_PEEK = 0x00000008;

constexpr DWORD DPCAPS_ISHOST = 0x00000002;
constexpr DWORD DPCAPS_GROUPOPTIMIZED = 0x00000008;
constexpr DWORD DPCAPS_KEEPALIVEOPTIMIZED = 0x00000010;
constexpr DWORD DPCAPS_GUARANTEEDOPTIMIZED = 0x00000020;
constexpr DWORD DPCAPS_GUARANTEEDSUPPORTED = 0x00000040;

// System messages (sender DPID_SYSMSG); the first 32-bit word of each is its type.
constexpr DWORD DPSYS_CREATEPLAYERORGROUP = 0x0003;
constexpr DWORD DPSYS_DESTROYPLAYERORGROUP = 0x0005;
constexpr DWORD DPSYS_SESSIONLOST = 0x0031;
constexpr DWORD DPSYS_HOST = 0x0101;
constexpr DWORD DPSYS_SETSESSIONDESC = 0x0104;

// The sizes callers write into dwSize: the records' sizes on the 32-bit platform the callers
// were written for, where each name pointer took four bytes.
constexpr DWORD DPSESSIONDESC2_SIZE = 80;
constexpr DWORD DPNAME_SIZE = 16;
constexpr DWORD DPCAPS_SIZE = 40;

struct DPSESSIONDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    GUID guidInstance;
    GUID guidApplication;
    DWORD dwMaxPlayers;
    DWORD dwCurrentPlayers;
    LPSTR lpszSessionNameA;
    LPSTR lpszPasswordA;
    DWORD dwReserved1;
    DWORD dwReserved2;
    DWORD dwUser1;
    DWORD dwUser2;
    DWORD dwUser3;
    DWORD dwUser4;
};

struct DPNAME {
    DWORD dwSize;
    DWORD dwFlags;
    LPSTR lpszShortNameA;
    LPSTR lpszLongNameA;
};

struct DPCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMaxBufferSize;
    DWORD dwMaxQueueSize;
    DWORD dwMaxPlayers;
    DWORD dwHundredBaud;
    DWORD dwLatency;
    DWORD dwMaxLocalPlayers;
    DWORD dwHeaderLength;
    DWORD dwTimeout;
};
static_assert(sizeof(DPCAPS) == DPCAPS_SIZE);

struct DPMSG_GENERIC {
    DWORD dwType;
};

struct DPMSG_CREATEPLAYERORGROUP {
    DWORD dwType;
    DWORD dwPlayerType;
    DPID dpId;
    DWORD dwCurrentPlayers;
    LPVOID lpData;
    DWORD dwDataSize;
    DPNAME dpnName;
    DPID dpIdParent;
    DWORD dwFlags;
};
static_assert(offsetof(DPMSG_CREATEPLAYERORGROUP, dpId) == 8);

struct DPMSG_DESTROYPLAYERORGROUP {
    DWORD dwType;
    DWORD dwPlayerType;
    DPID dpId;
    LPVOID lpLocalData;
    DWORD dwLocalDataSize;
    LPVOID lpRemoteData;
    DWORD dwRemoteDataSize;
    DPNAME dpnName;
    DPID dpIdParent;
    DWORD dwFlags;
};
static_assert(offsetof(DPMSG_DESTROYPLAYERORGROUP, dpId) == 8);

// The session name follows the record in the same buffer; dpDesc's name points at it.
struct DPMSG_SETSESSIONDESC {
    DWORD dwType;
    DPSESSIONDESC2 dpDesc;
};

using LPDPENUMDPCALLBACKA = BOOL (*)(GUID* provider, LPSTR name, DWORD majorVersion, DWORD minorVersion,
                                     LPVOID context);
using LPDPENUMSESSIONSCALLBACK2 = BOOL (*)(const DPSESSIONDESC2* session, DWORD* timeout, DWORD flags,
                                          LPVOID context);
using LPDPENUMPLAYERSCALLBACK2 = BOOL (*)(DPID player, DWORD playerType, const DPNAME* name, DWORD flags,
                                         LPVOID context);

extern const GUID IID_IDirectPlay;
extern const GUID IID_IDirectPlay3A;
extern const GUID DPSPGUID_TCPIP;

class DirectPlaySession;

// The object DirectPlayCreate gives; its DirectPlay 3A interface is the same object.
class IDirectPlay {
public:
    IDirectPlay(const IDirectPlay&) = delete;
    IDirectPlay& operator=(const IDirectPlay&) = delete;
    HRESULT QueryInterface(REFIID iid, LPVOID* object);
    ULONG AddRef();
    ULONG Release();

protected:
    IDirectPlay();
    ~IDirectPlay();
    std::unique_ptr<DirectPlaySession> m_pSession;

private:
    ULONG m_uRefs = 1;
};

class IDirectPlay3A : public IDirectPlay {
public:
    HRESULT GetCaps(DPCAPS* caps, DWORD flags);
    HRESULT GetPlayerCaps(DPID player, DPCAPS* caps, DWORD flags);
    // A timeout of 0 waits the provider's own time (DPCAPS dwTimeout) for answers.
    HRESULT EnumSessions(DPSESSIONDESC2* desc, DWORD timeout, LPDPENUMSESSIONSCALLBACK2 callback, LPVOID context,
                         DWORD flags);
    HRESULT Open(DPSESSIONDESC2* desc, DWORD flags);
    HRESULT Close();
    HRESULT CreatePlayer(DPID* player, DPNAME* name, HANDLE event, LPVOID data, DWORD dataSize, DWORD flags);
    HRESULT DestroyPlayer(DPID player);
    HRESULT EnumPlayers(GUID* session, LPDPENUMPLAYERSCALLBACK2 callback, LPVOID context, DWORD flags);
    HRESULT Send(DPID from, DPID to, DWORD flags, LPVOID data, DWORD size);
    HRESULT Receive(DPID* from, DPID* to, DWORD flags, LPVOID data, DWORD* size);
    HRESULT GetSessionDesc(LPVOID data, DWORD* size);
    HRESULT SetSessionDesc(DPSESSIONDESC2* desc, DWORD flags);

private:
    friend HRESULT DirectPlayCreate(GUID* provider, IDirectPlay** out, void* outer);
    friend WORD HostDirectPlayQueryPort(IDirectPlay3A* object);
    IDirectPlay3A() = default;
};

// Ordinal 2: calls back once for every service provider.
HRESULT DirectPlayEnumerateA(LPDPENUMDPCALLBACKA callback, LPVOID context);
// Ordinal 1: a DirectPlay object on the provider with that GUID; aggregation is refused.
HRESULT DirectPlayCreate(GUID* provider, IDirectPlay** out, void* outer);

// The UDP port on which a session host answers session queries (0 when it hosts none), so a
// host configured for any free port can be found.
WORD HostDirectPlayQueryPort(IDirectPlay3A* object);
