/*
 * Finds DirectPlay providers, sessions and players, opens and closes a session, and moves message
 * bytes through one receive buffer. The order of use is InitQvPlay, EnumerateLinkDevices,
 * UseLinkDevice, then FindSessions and JoinSession or CreateSession, then CreatePlayer, and after
 * that sending and receiving. Enumerations fill fixed tables in gPlay through callbacks, and later
 * calls pick from those tables by index. Searching, opening and changing a session share one
 * description in gPlay, so a search or an opening starts by clearing it. CloseLink releases the
 * interface and empties the lists, after which the order starts again from the devices.
 */
#include "engine/sys/play.h"

#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/main.h"
#include "engine/sys/release.h"
#include "host/win32/memory.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

IDirectPlay3A* lpDirectPlay3A = nullptr;

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_play";
// Host migration passes the host's role to another player when the host leaves, and keep-alive
// lets DirectPlay notice players that have dropped out. SetSessionDetails replaces the flags as a
// whole, so a caller that wants to keep these must pass them again.
constexpr DWORD kSessionFlags = DPSESSION_MIGRATEHOST | DPSESSION_KEEPALIVE;
// The front end goes on to the session and player menus when no link could be opened; without
// a DirectPlay object every call fails as one made on a bad object.
constexpr HRESULT kNoLink = DPERR_INVALIDOBJECT;

// Pairs a result with its log text. There is one table per kind of call because the same code can
// be worded differently: DPERR_GENERIC logs as "Generic excuse" when a session is created and as
// its own name when one is joined.
struct ERROR_TEXT {
    HRESULT result;
    const char* text;
};

constexpr ERROR_TEXT kCreateSessionErrors[] = {
    {DPERR_ACTIVEPLAYERS, "Active players"},
    {DPERR_ALREADYINITIALIZED, "Already initialised"},
    {DPERR_GENERIC, "Generic excuse"},
    {DPERR_INVALIDFLAGS, "Invalid flags"},
    {DPERR_INVALIDOBJECT, "Invalid object"},
    {DPERR_INVALIDPARAMS, "Invalid params"},
    {DPERR_UNAVAILABLE, "DPERR_UNAVAILABLE"},
    {DPERR_UNSUPPORTED, "DPERR_UNSUPPORTED"},
    {DPERR_USERCANCEL, "DPERR_USERCANCEL"},
};

constexpr ERROR_TEXT kJoinSessionErrors[] = {
    {DPERR_ACTIVEPLAYERS, "DPERR_ACTIVEPLAYERS"},
    {DPERR_ALREADYINITIALIZED, "DPERR_ALREADYINITIALIZED"},
    {DPERR_GENERIC, "DPERR_GENERIC"},
    {DPERR_INVALIDFLAGS, "DPERR_INVALIDFLAGS"},
    {DPERR_INVALIDOBJECT, "DPERR_INVALIDOBJECT"},
    {DPERR_INVALIDPARAMS, "DPERR_INVALIDPARAMS"},
    {DPERR_UNAVAILABLE, "DPERR_UNAVAILABLE"},
    {DPERR_UNSUPPORTED, "DPERR_UNSUPPORTED"},
    {DPERR_USERCANCEL, "DPERR_USERCANCEL"},
};

constexpr ERROR_TEXT kCreatePlayerErrors[] = {
    {DPERR_CANTADDPLAYER, "DPERR_CANTADDPLAYER"},
    {DPERR_CANTCREATEPLAYER, "DPERR_CANTCREATEPLAYER"},
    {DPERR_GENERIC, "DPERR_GENERIC"},
    {DPERR_INVALIDOBJECT, "DPERR_INVALIDOBJECT"},
    {DPERR_INVALIDPARAMS, "DPERR_INVALIDPARAMS"},
    {DPERR_NOCONNECTION, "DPERR_NOCONNECTION"},
};

constexpr ERROR_TEXT kFindSessionsErrors[] = {
    {DPERR_EXCEPTION, "DPERR_EXCEPTION"},
    {DPERR_INVALIDOBJECT, "DPERR_INVALIDOBJECT"},
    {DPERR_INVALIDPARAMS, "DPERR_INVALIDPARAMS"},
};

// Used when a changed description is refused; reading the description back does not go through a
// table.
constexpr ERROR_TEXT kSessionDescErrors[] = {
    {DPERR_ACCESSDENIED, "DPERR_ACCESSDENIED"},
    {DPERR_INVALIDPARAMS, "DPERR_INVALIDPARAMS"},
    {DPERR_NOSESSIONS, "DPERR_NOSESSIONS"},
};

constexpr ERROR_TEXT kSendErrors[] = {
    {DPERR_BUSY, "DPERR_BUSY"},
    {DPERR_INVALIDPARAMS, "DPERR_INVALIDPARAMS"},
    {DPERR_INVALIDPLAYER, "DPERR_INVALIDPLAYER"},
    {DPERR_NOTLOGGEDIN, "DPERR_NOTLOGGEDIN"},
    {DPERR_SENDTOOBIG, "DPERR_SENDTOOBIG"},
};

// All that the layer remembers between calls. Each list pairs its count with a found flag, so that
// a search that found nothing differs from one never run: GetNumSessions gives 0 for the first and
// -1 for the second. Resetting a count leaves the old entries in the array, so only indexes below
// the count mean anything.
struct PLAY_STATE {
    BOOL boInitialised = FALSE;
    std::array<QV_LINK_DEVICE, MAX_LINK_DEVICES> aLinkDevices{};
    int nLinkDevices = 0;
    BOOL boFoundLinkDevices = FALSE;
    std::array<QV_PLAY_SESSION, MAX_PLAY_SESSIONS> aSessions{};
    int nSessions = 0;
    BOOL boFoundSessions = FALSE;
    std::array<QV_PLAY_PLAYER, MAX_PLAY_PLAYERS> aPlayers{};
    int nPlayers = 0;
    BOOL boFoundPlayers = FALSE;
    BOOL boLinkInUse = FALSE;
    // Read by the message loop and the ticks on either thread.
    std::atomic<BOOL> boSessionOpen{FALSE};
    // The layer's own side of the description: the filter of a search, the argument of Open and
    // what SetSessionDesc sends. DirectPlay's answer is held apart, in pFetchedDesc.
    DPSESSIONDESC2 sessionDesc{};
    // The description's name points here, so it outlives the caller's text and any message.
    char szSessionName[PLAY_SESSION_NAME_CHARS] = {};
    // The block stays locked while it is held, so pFetchedDesc can be read until the next
    // GetSessionDescription, which unlocks and frees it. The handle is kept because freeing needs
    // it.
    HGLOBAL hFetchedDesc = nullptr;
    DPSESSIONDESC2* pFetchedDesc = nullptr;
    GUID* pApplicationGuid = nullptr;
    // Filled in by DirectPlay in CreatePlayer; it is the sender of SendData and the receiver that
    // ReceivePlayerData asks for.
    DPID localPlayer = 0;
    DPCAPS linkCaps{};
};

PLAY_STATE gPlay;
BYTE gaReceiveBuffer[RECEIVE_BUFFER_SIZE];
// Null until InitQvPlay points it at the array above, so that call must come before the first
// receive.
BYTE* gpReceiveBuffer = nullptr;

// Searches the table in order and falls back to the caller's text for a code it lacks. Taking the
// array by reference lets N follow from the table, so entries can be added without a count to keep
// in step.
template <std::size_t N>
const char* ErrorText(const ERROR_TEXT (&table)[N], HRESULT result, const char* otherwise)
{
    for (const ERROR_TEXT& entry : table) {
        if (entry.result == result)
            return entry.text;
    }
    return otherwise;
}

// Copies text into a fixed field, cut to fit and always terminated.
template <std::size_t N>
void CopyField(char (&field)[N], const char* text)
{
    // Clearing the whole field is what terminates a cut text: in a 52-character field at most 51
    // are copied and the last byte stays zero. A null text leaves the field empty.
    std::memset(field, 0, N);
    if (text != nullptr)
        std::strncpy(field, text, N - 1);
}

// Starts from zeros, since flags, a name or an instance GUID left by an earlier call would
// otherwise go into the next search or opening. DirectPlay structures must carry their size, and
// the application GUID is read afresh through the caller's pointer each time.
void ClearSessionDesc()
{
    gPlay.sessionDesc = {};
    gPlay.sessionDesc.dwSize = DPSESSIONDESC2_SIZE;
    if (gPlay.pApplicationGuid != nullptr)
        gPlay.sessionDesc.guidApplication = *gPlay.pApplicationGuid;
}

// A null name gives an empty one here. It must run after ClearSessionDesc, which wipes the name
// pointer along with the rest.
void SetSessionName(const char* name)
{
    CopyField(gPlay.szSessionName, name);
    gPlay.sessionDesc.lpszSessionNameA = gPlay.szSessionName;
}

// The caller chooses how the code is printed, and the format must take exactly one integer. The
// same failure looks different under each: 0x80004005 prints as 2147500037 with %u and as
// -2147467259 with %d.
void LogError(const char* heading, const char* numberFormat, HRESULT result, const char* text)
{
    QvLog(heading);
    QvLog(QvFormatString(numberFormat, result));
    QvLog(text);
}

// Runs just after a session has opened. A failure here is logged and nothing more, because the
// session is open whether or not its description can be read back.
void FetchSessionDescription()
{
    if (GetSessionDescription() == DP_OK && gPlay.pFetchedDesc != nullptr) {
        QvLog("Session description:");
        QvLog(QvFormatString("dwMaxPlayers: %d", static_cast<int>(gPlay.pFetchedDesc->dwMaxPlayers)));
        QvLog(QvFormatString("dwCurrentPlayers: %d", static_cast<int>(gPlay.pFetchedDesc->dwCurrentPlayers)));
    } else {
        QvLog("Could not get session description");
    }
}

void LogLinkCaps()
{
    const DPCAPS& caps = gPlay.linkCaps;
    QvLog("----------------------------------------");
    QvLog("DPLAY2 INTERFACE:");
    QvLog("");
    QvLog(QvFormatString("DPCaps.dwMaxBufferSize: %d", static_cast<int>(caps.dwMaxBufferSize)));
    QvLog(QvFormatString("DPCaps.dwMaxQueueSize: %d", static_cast<int>(caps.dwMaxQueueSize)));
    QvLog(QvFormatString("DPCaps.dwMaxPlayers: %d", static_cast<int>(caps.dwMaxPlayers)));
    // DirectPlay counts bandwidth in units of 100 bits per second, so 288 here means 28,800.
    QvLog(QvFormatString("DPCaps.dwHundredBaud: %d", static_cast<int>(caps.dwHundredBaud)));
    QvLog(QvFormatString("DPCaps.dwLatency: %d", static_cast<int>(caps.dwLatency)));
    QvLog(QvFormatString("DPCaps.dwMaxLocalPlayers: %d", static_cast<int>(caps.dwMaxLocalPlayers)));
    QvLog(QvFormatString("DPCaps.dwHeaderLength: %d", static_cast<int>(caps.dwHeaderLength)));
    QvLog(QvFormatString("DPCaps.dwTimeout: %d", static_cast<int>(caps.dwTimeout)));
    QvLog("Flags");
    // The masked bit is printed as it stands, so a set flag shows as its own bit value and not as
    // 1; only 0 means that it is clear.
    QvLog(QvFormatString("\tDPCAPS_GROUPOPTIMIZED: %d", static_cast<int>(caps.dwFlags & DPCAPS_GROUPOPTIMIZED)));
    QvLog(QvFormatString("\tDPCAPS_GUARANTEEDOPTIMIZED: %d",
                         static_cast<int>(caps.dwFlags & DPCAPS_GUARANTEEDOPTIMIZED)));
    QvLog(QvFormatString("\tDPCAPS_GUARANTEEDSUPPORTED: %d",
                         static_cast<int>(caps.dwFlags & DPCAPS_GUARANTEEDSUPPORTED)));
    QvLog(QvFormatString("\tDPCAPS_ISHOST: %d", static_cast<int>(caps.dwFlags & DPCAPS_ISHOST)));
    QvLog(QvFormatString("\tDPCAPS_KEEPALIVEOPTIMIZED: %d", static_cast<int>(caps.dwFlags & DPCAPS_KEEPALIVEOPTIMIZED)));
}

// Sends the whole description, so fields that are not meant to change must already hold their
// present values. DirectPlay takes it from the session's host; another machine is answered with
// DPERR_ACCESSDENIED.
HRESULT ApplySessionDesc()
{
    return lpDirectPlay3A ? lpDirectPlay3A->SetSessionDesc(&gPlay.sessionDesc, 0) : kNoLink;
}

BOOL SessionDescResult(HRESULT result)
{
    if (result == DP_OK)
        return TRUE;
    QvLog(ErrorText(kSessionDescErrors, result, "DPERR - unknown error!"));
    QvTryBoolFailed("AllowOthersToJoinSession: FAILED", __LINE__, kSource);
    return FALSE;
}

// Whether entry n of an enumerated list of count entries exists.
bool Listed(BOOL found, int count, int n)
{
    // With a count of 3, the numbers 0 to 2 pass while -1 and 3 are refused. The flag comes first,
    // so nothing passes before the list has been enumerated.
    return found && n >= 0 && n < count;
}

// The offered size, never more than the receive buffer holds.
DWORD OfferedSize(const DWORD* size)
{
    // An offer of 4096 stays 4096, while 30000 becomes 20480. The receive calls write the
    // message's size back into the same variable, so a caller must set it again before each
    // receive.
    return std::min(*size, RECEIVE_BUFFER_SIZE);
}

// The set-up's clean-up, logged under the link's name: the link closes and the layer must be set
// up again.
int EndQvPlay()
{
    // Clearing the flag lets a later InitQvPlay register the clean-up again; left set, it would
    // make that call return early.
    gPlay.boInitialised = FALSE;
    return CloseLink();
}

}  // namespace

int InitQvPlay()
{
    // Set ahead of the early return below. Repeating it is harmless, as the array is static.
    gpReceiveBuffer = gaReceiveBuffer;
    // The front end sets the layer up again after closing a link: its one clean-up stays.
    if (gPlay.boInitialised)
        return TRUE;
    gPlay.boInitialised = TRUE;
    return QvAddDestructor(EndQvPlay, "CloseLink");
}

// The callback appends to the table, so the count must be zero before the enumeration starts.
// DirectPlay makes its callbacks before DirectPlayEnumerateA returns, which leaves the list
// complete here. The flag is set even if no callback came, so that a machine without providers
// reports 0 devices and not -1.
void EnumerateLinkDevices()
{
    gPlay.nLinkDevices = 0;
    DirectPlayEnumerateA(EnumLinkDevicesCallback, ghMainWindow);
    gPlay.boFoundLinkDevices = TRUE;
}

// Called once for each provider; TRUE asks DirectPlay to go on. Once the table holds its 10
// devices, further ones are passed over without stopping the enumeration.
BOOL EnumLinkDevicesCallback(GUID* provider, LPSTR name, DWORD majorVersion, DWORD minorVersion, LPVOID context)
{
    if (gPlay.nLinkDevices >= MAX_LINK_DEVICES || provider == nullptr)
        return TRUE;
    QV_LINK_DEVICE& device = gPlay.aLinkDevices[gPlay.nLinkDevices];
    CopyField(device.szName, name);
    QvLog(QvFormatString("Enuming GUID %d", static_cast<int>(provider->Data1)));
    QvLog(QvFormatString("Enuming %s (%d)", device.szName, static_cast<int>(std::strlen(device.szName))));
    device.guid = *provider;
    // The GUID handed in belongs to DirectPlay, so the entry points at its own copy. An entry
    // copied elsewhere would still point into this table.
    device.pGuid = &device.guid;
    ++gPlay.nLinkDevices;
    gPlay.boFoundLinkDevices = TRUE;
    return TRUE;
}

int GetNumLinkDevices()
{
    return gPlay.boFoundLinkDevices ? gPlay.nLinkDevices : -1;
}

int GetNumSessions()
{
    return gPlay.boFoundSessions ? gPlay.nSessions : -1;
}

int GetNumPlayers()
{
    return gPlay.boFoundPlayers ? gPlay.nPlayers : -1;
}

// The text lies in the layer's table, so the next enumeration can overwrite it under a caller that
// kept the pointer.
const char* GetLinkDeviceName(int n)
{
    if (!Listed(gPlay.boFoundLinkDevices, gPlay.nLinkDevices, n))
        return nullptr;
    return gPlay.aLinkDevices[n].szName;
}

const char* GetSessionName(int n)
{
    if (!Listed(gPlay.boFoundSessions, gPlay.nSessions, n))
        return nullptr;
    return gPlay.aSessions[n].szName;
}

// Takes an index into the enumerated devices, creates the DirectPlay object for that provider and
// reads its capabilities. A link already in use is reported and released before the index is
// checked, so a call that is then refused leaves no link in use.
BOOL UseLinkDevice(int n)
{
    if (gPlay.boLinkInUse) {
        QvTryBoolFailed("UseLinkDevice: already using a DPlay device!", __LINE__, kSource);
        QvReleaseLogged(lpDirectPlay3A, "lpDirectPlay3A");
        gPlay.boLinkInUse = FALSE;
    }
    if (!Listed(gPlay.boFoundLinkDevices, gPlay.nLinkDevices, n)) {
        QvLog("Can't use link device : Link Devices not found/number incorrect");
        QvLog(QvFormatString("found dev? %d , dev number: %d", gPlay.boFoundLinkDevices, n));
        return FALSE;
    }
    if (CreateDirectPlayInterface(gPlay.aLinkDevices[n].pGuid, &lpDirectPlay3A) != DP_OK) {
        QvLog("Can't use link device : CreateDirectPlayInterface failed");
        return FALSE;
    }
    gPlay.linkCaps = {};
    // GetCaps needs the structure's size filled in beforehand. The clearing above also drops the
    // figures of the previous link.
    gPlay.linkCaps.dwSize = DPCAPS_SIZE;
    if (lpDirectPlay3A->GetCaps(&gPlay.linkCaps, 0) != DP_OK) {
        QvLog("Could not retrieve capabilities");
        return TRUE;
    }
    LogLinkCaps();
    gPlay.boLinkInUse = TRUE;
    return TRUE;
}

// DirectPlayCreate hands out only the first-generation interface, so the IDirectPlay3A that the
// layer works with is asked for through QueryInterface. The result is DP_OK only when both steps
// succeed.
HRESULT CreateDirectPlayInterface(GUID* provider, IDirectPlay3A** out)
{
    QvLog("Trying CreateDirectPlayInterface");
    QvLog(QvFormatString("With GUID %d", provider ? static_cast<int>(provider->Data1) : 0));
    if (!gPlay.boInitialised)
        QvTryBoolFailed("InitQvPlay() should have been called before creating directplayinterfaces!", __LINE__,
                        kSource);
    QvLog("Past trybool");
    IDirectPlay* first = nullptr;
    HRESULT result = DirectPlayCreate(provider, &first, nullptr);
    QvLog("Ok, tried to create that interface...");
    if (result != DP_OK) {
        QvLog("Failed to get DirectPlay 1.0 Interface");
    } else {
        QvLog("Trying to get a Direct Play 2 Interface");
        result = first->QueryInterface(IID_IDirectPlay3A, reinterpret_cast<LPVOID*>(&lpDirectPlay3A));
        QvLog("Ok, tried to get a Dplay2 interface...");
        if (result != DP_OK) {
            QvLog("Failed to get DirectPlay 3A Interface");
        } else {
            QvLog("Wahay! Got a DPlay2 Interface!");
            *out = lpDirectPlay3A;
        }
    }
    // QueryInterface gave the new interface a reference of its own, so the first one is released
    // whether or not the query worked. It is still null when DirectPlayCreate failed.
    if (first != nullptr)
        first->Release();
    return result;
}

// DirectPlay's estimate in milliseconds, read once when the link was picked, so it does not follow
// later changes on the line.
DWORD GetLinkLatency()
{
    return gPlay.linkCaps.dwLatency;
}

DWORD GetLinkMaxBufferSize()
{
    return gPlay.linkCaps.dwMaxBufferSize;
}

// Serves both the front end and the registered clean-up. The found flags go down with the counts,
// so the three list sizes read -1 again until something is enumerated. boInitialised is left
// alone, which keeps the next InitQvPlay from registering a second clean-up.
int CloseLink()
{
    QvLog("Closing direct play link device");
    QvReleaseLogged(lpDirectPlay3A, "lpDirectPlay3A");
    gPlay.boLinkInUse = FALSE;
    gPlay.boFoundLinkDevices = FALSE;
    gPlay.boFoundSessions = FALSE;
    gPlay.boFoundPlayers = FALSE;
    gPlay.boSessionOpen = FALSE;
    gPlay.nLinkDevices = 0;
    gPlay.nSessions = 0;
    gPlay.nPlayers = 0;
    return TRUE;
}

// Keeps the pointer and not the GUID, so what it points at must stay valid while searches and
// sessions are made. It has to be set before FindSessions or CreateSession for the GUID to reach
// their description.
void SetSessionApplicationGuid(GUID* guid)
{
    gPlay.pApplicationGuid = guid;
}

void FindSessions()
{
    gPlay.nSessions = 0;
    ClearSessionDesc();
    // The description acts as a filter through its application GUID. The zero asks for the
    // provider's default time-out, and the AVAILABLE flag leaves out sessions that take no more
    // players.
    const HRESULT result = lpDirectPlay3A ? lpDirectPlay3A->EnumSessions(&gPlay.sessionDesc, 0, EnumSessionsCallback, ghMainWindow,
                                                         DPENUMSESSIONS_AVAILABLE)
                                  : kNoLink;
    if (result != DP_OK)
        LogError("Couldn't find sessions because of -", "Error number %u - ", result,
                 ErrorText(kFindSessionsErrors, result, "Bad error!"));
    else
        QvLog("Found sessions");
    // Set after a failure too, so the caller then sees 0 sessions and not -1.
    gPlay.boFoundSessions = TRUE;
}

BOOL EnumSessionsCallback(const DPSESSIONDESC2* session, DWORD* timeout, DWORD flags, LPVOID context)
{
    QvLog("EnumSessionsCallback called");
    // DirectPlay ends a round of answers with this flag and no session, so it is tested before
    // session is looked at. Returning TRUE here would start another wait, while FALSE ends the
    // search.
    if (flags & DPESC_TIMEDOUT) {
        QvLog(QvFormatString("EnumSessionsCallback: Timeout (%d)", timeout ? static_cast<int>(*timeout) : 0));
        QvLog(QvFormatString("EnumSessionsCallback: flags (%d)", static_cast<int>(flags)));
        return FALSE;
    }
    if (session == nullptr || gPlay.nSessions >= MAX_PLAY_SESSIONS)
        return TRUE;
    QV_PLAY_SESSION& entry = gPlay.aSessions[gPlay.nSessions];
    CopyField(entry.szName, session->lpszSessionNameA);
    // JoinSession finds the session again by this instance GUID; the name is only for display, and
    // two sessions may share one.
    entry.guid = session->guidInstance;
    entry.pGuid = &entry.guid;
    ++gPlay.nSessions;
    gPlay.boFoundSessions = TRUE;
    return TRUE;
}

BOOL CreateSession(const char* name, DWORD maxPlayers)
{
    ClearSessionDesc();
    gPlay.sessionDesc.dwFlags = kSessionFlags;
    gPlay.sessionDesc.dwMaxPlayers = maxPlayers;
    // The name goes in after the clearing above and before Open, which reads it through the
    // pointer.
    SetSessionName(name);
    const HRESULT result = lpDirectPlay3A ? lpDirectPlay3A->Open(&gPlay.sessionDesc, DPOPEN_CREATE) : kNoLink;
    if (result != DP_OK) {
        LogError("Failed to create session - reason:", "Error number %u - ", result,
                 ErrorText(kCreateSessionErrors, result, "Er, no good excuse given!"));
        return FALSE;
    }
    QvLog("Created session");
    // Raised only once Open has succeeded, so a failed attempt never makes IsSessionOpen true.
    gPlay.boSessionOpen = TRUE;
    FetchSessionDescription();
    return TRUE;
}

// The number refers to the list of the last FindSessions, so a new search can change which session
// it means.
BOOL JoinSession(int n)
{
    if (!Listed(gPlay.boFoundSessions, gPlay.nSessions, n)) {
        QvLog("(fFoundCurrentSession) && (number<nCurrentSession) FALSE");
        return FALSE;
    }
    ClearSessionDesc();
    // The instance GUID is enough to name the session, so the name, flags and player limit stay
    // zero in the layer's description after a join. HandleSessionDescMessage fills them in when a
    // description message arrives.
    gPlay.sessionDesc.guidInstance = gPlay.aSessions[n].guid;
    const HRESULT result = lpDirectPlay3A ? lpDirectPlay3A->Open(&gPlay.sessionDesc, DPOPEN_JOIN) : kNoLink;
    if (result != DP_OK) {
        LogError("Couldn't join session because of:", "Error number %u - ", result,
                 ErrorText(kJoinSessionErrors, result, "Bad error!"));
        return FALSE;
    }
    QvLog("*** JOINED SESSION ****");
    gPlay.boSessionOpen = TRUE;
    FetchSessionDescription();
    return TRUE;
}

// Reads the description in two steps: a call without a buffer to learn the size, then one that
// fills a block of that size. The previous block is freed first, so a pointer kept from an earlier
// call is no longer valid. On any failure before the block is locked, pFetchedDesc stays null.
HRESULT GetSessionDescription()
{
    if (gPlay.hFetchedDesc != nullptr) {
        GlobalUnlock(gPlay.hFetchedDesc);
        GlobalFree(gPlay.hFetchedDesc);
        gPlay.hFetchedDesc = nullptr;
        gPlay.pFetchedDesc = nullptr;
    }
    if (lpDirectPlay3A == nullptr)
        return kNoLink;
    DWORD size = 0;
    HRESULT result = lpDirectPlay3A->GetSessionDesc(nullptr, &size);
    // This error is the expected answer to a call without a buffer. The size covers the strings
    // stored behind the structure as well, so it varies with the session and sizeof would not be
    // enough. Any other result is passed back as it came.
    if (result == DPERR_BUFFERTOOSMALL) {
        gPlay.hFetchedDesc = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        if (gPlay.hFetchedDesc == nullptr) {
            QvLog("Could not get session description");
            return E_OUTOFMEMORY;
        }
        gPlay.pFetchedDesc = static_cast<DPSESSIONDESC2*>(GlobalLock(gPlay.hFetchedDesc));
        result = lpDirectPlay3A->GetSessionDesc(gPlay.pFetchedDesc, &size);
        QvLog("Tried to get session description");
    }
    return result;
}

BOOL IsSessionOpen()
{
    return gPlay.boSessionOpen;
}

// Clears the open flag only when DirectPlay confirms the closing, so IsSessionOpen stays true
// after a failed attempt.
BOOL CloseSession()
{
    if (!gPlay.boSessionOpen)
        QvTryBoolFailed("CloseSession: Session not already running", __LINE__, kSource);
    const HRESULT result = lpDirectPlay3A ? lpDirectPlay3A->Close() : kNoLink;
    if (result != DP_OK) {
        QvLog("Couldn't close session");
        return FALSE;
    }
    QvLog("*** Closed session!****");
    gPlay.boSessionOpen = FALSE;
    return TRUE;
}

// Changes one bit and leaves the others, so a session made by CreateSession keeps host migration
// and keep-alive while it is shut to newcomers.
BOOL AllowOthersToJoinSession(BOOL allow)
{
    if (allow)
        gPlay.sessionDesc.dwFlags &= ~DPSESSION_JOINDISABLED;
    else
        gPlay.sessionDesc.dwFlags |= DPSESSION_JOINDISABLED;
    return SessionDescResult(ApplySessionDesc());
}

// A null name keeps the present one, but the limit and the flags are always replaced. Passing
// flags of 0 therefore drops host migration and keep-alive from the description and opens it to
// joining again.
BOOL SetSessionDetails(const char* name, DWORD maxPlayers, DWORD flags)
{
    if (name != nullptr)
        SetSessionName(name);
    gPlay.sessionDesc.dwMaxPlayers = maxPlayers;
    gPlay.sessionDesc.dwFlags = flags;
    return SessionDescResult(ApplySessionDesc());
}

void HandleSessionDescMessage(const void* message, DWORD size)
{
    if (message == nullptr || size < sizeof(DPMSG_SETSESSIONDESC))
        return;
    DPMSG_SETSESSIONDESC record;
    // Copied into a local structure, because the message is raw bytes with no promise of
    // alignment.
    std::memcpy(&record, message, sizeof record);
    if (record.dwType != DPSYS_SETSESSIONDESC)
        return;
    // The name is taken only from inside the message, and kept in the layer's own field.
    const char* begin = static_cast<const char*>(message);
    const char* name = record.dpDesc.lpszSessionNameA;
    const bool inside = name != nullptr && name >= begin && name < begin + size;
    // This copy brings along pointers into the message, whose buffer the next receive overwrites.
    // Both strings are therefore replaced below: the name by the layer's field, the password by
    // null.
    gPlay.sessionDesc = record.dpDesc;
    std::memset(gPlay.szSessionName, 0, sizeof gPlay.szSessionName);
    if (inside)
        std::memcpy(gPlay.szSessionName, name,
                    std::min<std::size_t>(strnlen(name, begin + size - name), sizeof gPlay.szSessionName - 1));
    gPlay.sessionDesc.lpszSessionNameA = gPlay.szSessionName;
    gPlay.sessionDesc.lpszPasswordA = nullptr;
}

BOOL CreatePlayer(const char* longName, const char* shortName, DPID* player, HANDLE event)
{
    // DPNAME takes the short name before the long one, the reverse of this function's parameters.
    // The casts are there because its string members are not const.
    DPNAME name{DPNAME_SIZE, 0, const_cast<LPSTR>(shortName), const_cast<LPSTR>(longName)};
    // DirectPlay writes the new id straight into localPlayer and signals the event, if one is
    // given, when a message for this player arrives.
    const HRESULT result =
        lpDirectPlay3A ? lpDirectPlay3A->CreatePlayer(&gPlay.localPlayer, &name, event, nullptr, 0, 0) : kNoLink;
    if (result != DP_OK) {
        LogError("Couldn't create player beacuse of:", "Error number %d - ", result,
                 ErrorText(kCreatePlayerErrors, result, "Bad error message!"));
        return FALSE;
    }
    QvLog("***CREATED PLAYER !****");
    if (player != nullptr)
        *player = gPlay.localPlayer;
    // Refreshes the list at once, so the new player already has a number when the caller goes on.
    EnumeratePlayers();
    return TRUE;
}

BOOL DestroyPlayer(DPID player)
{
    const HRESULT result = lpDirectPlay3A ? lpDirectPlay3A->DestroyPlayer(player) : kNoLink;
    if (result != DP_OK) {
        QvLog("Couldn't destroy player");
        return FALSE;
    }
    QvLog("***DESTROYED PLAYER !****");
    // The list is built anew, so player numbers kept from before may now mean someone else; ids do
    // not shift in this way.
    EnumeratePlayers();
    return TRUE;
}

void EnumeratePlayers()
{
    gPlay.nPlayers = 0;
    // A null instance GUID asks for the players of the session that is open on this interface.
    if (lpDirectPlay3A != nullptr)
        lpDirectPlay3A->EnumPlayers(nullptr, EnumPlayersCallback, ghMainWindow, 0);
    gPlay.boFoundPlayers = TRUE;
}

// Names are cut to 24 and 14 characters, and a player without a name gets empty ones. Players
// beyond the table's 17 are passed over.
BOOL EnumPlayersCallback(DPID player, DWORD playerType, const DPNAME* name, DWORD flags, LPVOID context)
{
    if (gPlay.nPlayers >= MAX_PLAY_PLAYERS)
        return TRUE;
    QV_PLAY_PLAYER& entry = gPlay.aPlayers[gPlay.nPlayers];
    CopyField(entry.szFirstName, name ? name->lpszLongNameA : nullptr);
    CopyField(entry.szSecondName, name ? name->lpszShortNameA : nullptr);
    entry.id = player;
    ++gPlay.nPlayers;
    gPlay.boFoundPlayers = TRUE;
    return TRUE;
}

const char* GetPlayerShortName(int n)
{
    if (!Listed(gPlay.boFoundPlayers, gPlay.nPlayers, n))
        return nullptr;
    return gPlay.aPlayers[n].szFirstName;
}

const char* GetPlayerLongName(int n)
{
    if (!Listed(gPlay.boFoundPlayers, gPlay.nPlayers, n))
        return nullptr;
    return gPlay.aPlayers[n].szSecondName;
}

// Gives 0 for a number that is not in the list. A caller must check for that before sending, since
// SendData takes 0 as every other player.
DPID GetPlayerIdFromNumber(int n)
{
    if (n == NO_PLAY_PLAYER || n < 0 || n >= gPlay.nPlayers)
        return 0;
    return gPlay.aPlayers[n].id;
}

int GetPlayerNumberFromId(DPID id)
{
    // The counterpart of GetPlayerIdFromNumber: id 0 and NO_PLAY_PLAYER stand for each other.
    if (id == 0)
        return NO_PLAY_PLAYER;
    for (int n = 0; n < gPlay.nPlayers; ++n) {
        if (gPlay.aPlayers[n].id == id)
            return n;
    }
    QvTryBoolFailed("Could not find player no. from player ID", __LINE__, kSource);
    return 0;
}

// Asks DirectPlay about each listed player in turn and stops at the first host, so the list must
// be current. The answer is not stored, because migration can move the role during a session. A
// failed query ends the search with 0, as does a list without a host.
DPID FindHostPlayer()
{
    for (int n = 0; n < gPlay.nPlayers; ++n) {
        DPCAPS caps{};
        caps.dwSize = DPCAPS_SIZE;
        const HRESULT result =
            lpDirectPlay3A ? lpDirectPlay3A->GetPlayerCaps(gPlay.aPlayers[n].id, &caps, 0) : kNoLink;
        if (result != DP_OK) {
            QvLog("Could not retrieve capabilities");
            return 0;
        }
        if (caps.dwFlags & DPCAPS_ISHOST)
            return gPlay.aPlayers[n].id;
    }
    QvTryBoolFailed("COULD NOT FIND A HOST FOR QV_PLAY SESSION!", __LINE__, kSource);
    return 0;
}

// Asks DirectPlay without using the player list, so the id need not have been enumerated.
BOOL IsHostPlayer(DPID player)
{
    DPCAPS caps{};
    caps.dwSize = DPCAPS_SIZE;
    return lpDirectPlay3A != nullptr && lpDirectPlay3A->GetPlayerCaps(player, &caps, 0) == DP_OK &&
           (caps.dwFlags & DPCAPS_ISHOST) != 0;
}

// Sends in the name of localPlayer, so CreatePlayer must have succeeded first.
BOOL SendData(const void* buffer, DWORD size, DWORD flags, DWORD to)
{
    const HRESULT result = lpDirectPlay3A ? lpDirectPlay3A->Send(gPlay.localPlayer, to, flags, const_cast<void*>(buffer), size)
                                  : kNoLink;
    if (result != DP_OK) {
        QvLog("Couldn't send data because of");
        QvLog(ErrorText(kSendErrors, result, "Unknown error!"));
        return FALSE;
    }
    return TRUE;
}

// Takes the next message in the queue, whoever it is for. An empty queue also gives FALSE, which
// is normal when polling, so nothing is logged. The ids and the size are written back either way,
// but data is set only on success; for a message too big for the offer, size then holds the bytes
// it needs.
BOOL ReceiveData(void** data, DWORD* size, DPID* to, DPID* from)
{
    DPID sender = 0;
    DPID receiver = 0;
    DWORD got = OfferedSize(size);
    const HRESULT result =
        lpDirectPlay3A ? lpDirectPlay3A->Receive(&sender, &receiver, DPRECEIVE_ALL, gpReceiveBuffer, &got) : kNoLink;
    *from = sender;
    *to = receiver;
    *size = got;
    if (result != DP_OK)
        return FALSE;
    *data = gpReceiveBuffer;
    return TRUE;
}

BOOL ReceivePlayerData(void** data, DWORD* size, DPID* from)
{
    DPID sender = 0;
    // With DPRECEIVE_TOPLAYER the receiver is an input that selects whose messages to take, so it
    // is preset and not returned to the caller.
    DPID receiver = gPlay.localPlayer;
    DWORD got = OfferedSize(size);
    const HRESULT result =
        lpDirectPlay3A ? lpDirectPlay3A->Receive(&sender, &receiver, DPRECEIVE_TOPLAYER, gpReceiveBuffer, &got) : kNoLink;
    *from = sender;
    *size = got;
    if (result != DP_OK)
        return FALSE;
    *data = gpReceiveBuffer;
    return TRUE;
}
