// The network menus of the front end and what they share: the link chosen in the connection
// menu, the session joined or hosted, the network players of the game record, the session's
// name, and the look of the menus (one background picture that slides in from the right).
// The menus themselves are the connection menu, the session list, the staging menu with its
// chat, and the waiting lobby.
#pragma once

#include "common/player.h"
#include "engine/sys/menu.h"
#include "frontend/netconnect.h"
#include "frontend/netlobby.h"
#include "frontend/netsession.h"
#include "frontend/netstaging.h"
#include "game/flow/netchat.h"
#include "host/win32/windef.h"

#include <atomic>
#include <cstdint>

// The provider in use (0 until the network menus are first used, -1 when none is) and whether
// a link is open (a session created or searched for).
extern int gnNetLinkDevice;
extern int gnNetLinkState;
extern int gnNetProviders;
extern int gnNetSessions;
// This machine has joined a session and created its player there.
extern BOOL gboNetJoined;
// The network menus' x position in pixels (38 at rest); a menu slides in from the right when
// the player comes back to it.
extern std::atomic<std::int32_t> gnNetMenuX;
extern BOOL gboNetMenuCameBack;

constexpr std::int32_t kNetMenuRestX = 38;
constexpr std::int32_t kNetMenuAwayX = 650;
constexpr int kNetSessionNameSize = 64;
// The network menus' rows, 16.16 fractions of the screen height.
constexpr int kNetMenuRows = 8;
extern const std::int32_t kNetMenuRowY[kNetMenuRows];

// Empties the network player slots, the players' refused messages logged; with flag set the
// network game and host flags go too.
void ResetNetworkPlayers(int flag);
// The background picture at the menus' x position.
void DrawNetworkBackground();
// The menu slides its x position from one place to another.
void StartNetMenuSlide(std::int32_t from, std::int32_t to);
// One step of the slide; false once it has ended.
bool StepNetMenuSlide();
void StopNetMenuSlide();
// Text in one of the menu's fonts at a pixel place (the menus' design is 640 by 480); the
// item at a 16.16 row of the screen, centred on the middle of the menus' slid place, with the
// network menus' item widget, which stays put while the canvas slides; and the cursor moved off
// items that are disabled.
void DrawNetMenuText(QV_MENU* menu, int x, int y, const char* text, int slot = QV_MENU_TITLE, int alignment = 0x12);
void DrawNetMenuItem(QV_MENU* menu, QV_MENU_ITEM* item, std::int32_t y, const char* text, BYTE current);
void SkipDisabledNetItems(QV_MENU* menu);
// A move a network menu asks for outside the menu keys. The front end takes a menu's move only
// while no slide runs, so the move is asked again at every tick of the menu until it is taken;
// a menu that opens forgets a move asked before it.
void AskNetMenuMove(QV_MENU* target);
void KeepAskingNetMenuMove();
void ForgetNetMenuMove();
// The local player's record in the game record, and its DirectPlay names: the long name is
// the car byte (+ 101 for a host, + 1 for a joining player) then the name.
PLAYER_INFO& LocalNetPlayer();
void NetPlayerNames(char* longName, int longSize, char* shortName, int shortSize, bool host);
// The local player has been created in the session.
void TakeLocalNetPlayer();
