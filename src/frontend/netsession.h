// The session list of a joining machine: the sessions found on the chosen provider, each with
// the host's name and its game, one of which is joined; Tab searches again.
#pragma once

#include "engine/sys/menu.h"

#include <cstdint>

constexpr int kNetSessionItems = 8;
constexpr int kNetSessionStageFlags = 7;
constexpr int kNetSessionDisplaySize = 60;

constexpr BYTE kNetSessionRally = 1;
constexpr BYTE kNetSessionTimeTrial = 2;

// What a session's name tells of its game.
struct NetSessionInfo {
    BYTE uMode;  // kNetSessionRally or kNetSessionTimeTrial
    BYTE uCountry;
    std::int32_t anStageFlags[kNetSessionStageFlags];
};

struct NET_SESSION_ENTRY {
    char szDisplayName[kNetSessionDisplaySize];
    NetSessionInfo Info;
};

extern NET_SESSION_ENTRY gaNetSessions[kNetSessionItems];
// The index of the session joined.
extern int gnNetJoinedSession;
// The last search listed a session.
extern BOOL gboNetSessionsFound;
// How many items ride on the list's panel swing: none until a search finds nothing, then one.
extern int gnNetSessionSwingItems;

// Reads a session's name into its entry: its game from the first nine characters and the
// host's name up to the '#', followed by the game's name.
void DecodeSessionName(const char* name, NET_SESSION_ENTRY* entry);

void NetSessionMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void NetSessionMenu_Handler(QV_MENU* menu);
void NetSessionMenu_Draw(QV_MENU* menu);
void NetSessionMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void NetSessionMenu_Close(QV_MENU* menu);
void NetSessionMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
