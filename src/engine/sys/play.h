// The network link over DirectPlay: the service providers (link devices) to pick from, the
// sessions of the game found on the chosen one, the players of the open session, and raw
// message buffers sent and received. What the buffers hold is the callers' business; this layer
// moves bytes and writes DirectPlay's failures to the log.
#pragma once

#include "host/dplay/dplay.h"
#include "host/win32/windef.h"

constexpr int MAX_LINK_DEVICES = 10;
constexpr int MAX_PLAY_SESSIONS = 10;
constexpr int MAX_PLAY_PLAYERS = 17;
constexpr int LINK_DEVICE_NAME_CHARS = 50;
constexpr int PLAY_SESSION_NAME_CHARS = 52;
constexpr int PLAY_PLAYER_FIRST_NAME_CHARS = 25;
constexpr int PLAY_PLAYER_SECOND_NAME_CHARS = 15;
constexpr DWORD RECEIVE_BUFFER_SIZE = 20480;
// The player number that stands for no player (its id is 0).
constexpr int NO_PLAY_PLAYER = 128;

// Delivery flags of SendData: DirectPlay's guaranteed, and guaranteed with high priority.
constexpr DWORD QV_SEND_GUARANTEED = DPSEND_GUARANTEED;
constexpr DWORD QV_SEND_GUARANTEED_HIGH_PRIORITY = DPSEND_GUARANTEED | DPSEND_HIGHPRIORITY;

struct QV_LINK_DEVICE {
    GUID* pGuid;
    GUID guid;
    char szName[LINK_DEVICE_NAME_CHARS];
};

struct QV_PLAY_SESSION {
    GUID* pGuid;
    GUID guid;
    char szName[PLAY_SESSION_NAME_CHARS];
};

struct QV_PLAY_PLAYER {
    DPID id;
    char szFirstName[PLAY_PLAYER_FIRST_NAME_CHARS];
    char szSecondName[PLAY_PLAYER_SECOND_NAME_CHARS];
};

extern IDirectPlay3A* lpDirectPlay3A;

int InitQvPlay();
void EnumerateLinkDevices();
BOOL EnumLinkDevicesCallback(GUID* provider, LPSTR name, DWORD majorVersion, DWORD minorVersion, LPVOID context);
// Each count is -1 until its list has been enumerated.
int GetNumLinkDevices();
int GetNumSessions();
int GetNumPlayers();
const char* GetLinkDeviceName(int n);
const char* GetSessionName(int n);
BOOL UseLinkDevice(int n);
HRESULT CreateDirectPlayInterface(GUID* provider, IDirectPlay3A** out);
DWORD GetLinkLatency();
DWORD GetLinkMaxBufferSize();
int CloseLink();

void SetSessionApplicationGuid(GUID* guid);
void FindSessions();
BOOL EnumSessionsCallback(const DPSESSIONDESC2* session, DWORD* timeout, DWORD flags, LPVOID context);
BOOL CreateSession(const char* name, DWORD maxPlayers);
BOOL JoinSession(int n);
HRESULT GetSessionDescription();
BOOL CloseSession();
// This machine is in a session, created or joined, and has not closed it since.
BOOL IsSessionOpen();
BOOL AllowOthersToJoinSession(BOOL allow);
BOOL SetSessionDetails(const char* name, DWORD maxPlayers, DWORD flags);
// Takes a DPSYS_SETSESSIONDESC (size bytes from message) into the layer's session description;
// every other message is left alone.
void HandleSessionDescMessage(const void* message, DWORD size);

BOOL CreatePlayer(const char* longName, const char* shortName, DPID* player, HANDLE event);
BOOL DestroyPlayer(DPID player);
void EnumeratePlayers();
BOOL EnumPlayersCallback(DPID player, DWORD playerType, const DPNAME* name, DWORD flags, LPVOID context);
// The first name field holds the DirectPlay long name, the second the short name.
const char* GetPlayerShortName(int n);
const char* GetPlayerLongName(int n);
DPID GetPlayerIdFromNumber(int n);
int GetPlayerNumberFromId(DPID id);
DPID FindHostPlayer();
// Whether the link names the player as the session's host; FALSE for a player it does not know.
BOOL IsHostPlayer(DPID player);

// Sends the buffer to one player by its DirectPlay id, or to every other player with id 0.
BOOL SendData(const void* buffer, DWORD size, DWORD flags, DWORD to);
// The next message into the layer's receive buffer, valid until the next receive; size offers
// at most RECEIVE_BUFFER_SIZE bytes and gives back the message's size.
BOOL ReceiveData(void** data, DWORD* size, DPID* to, DPID* from);
// The next message for the local player; a sender of 0 marks a DirectPlay system message.
BOOL ReceivePlayerData(void** data, DWORD* size, DPID* from);
