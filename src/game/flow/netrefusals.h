// What this machine refuses of the other machines' messages, kept per sender so that no other
// machine can fill the log: the first refusal of each kind from a player is logged with its
// reason, the later ones are only counted, and a player's counts are logged when it leaves the
// session and, for the players still in it, at each stage start and when the network menus start
// over. Players come and go in a session: once the table is full, the further senders share one
// entry.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>

// A message that is not one of the game's, or lies outside its ranges, dropped for the reason
// given.
void NetRefusals_Malformed(DWORD player, const char* why, std::uint32_t type, DWORD size);
// A message only the session's host sends, from another player.
void NetRefusals_NotHost(DWORD player, std::uint32_t type);
// A racing player's message from a player who holds no network slot.
void NetRefusals_NoSlot(DWORD player, std::uint32_t type);
// A player record from a player that names another player: a made-up player would hold a slot
// no machine answers for.
void NetRefusals_OthersRecord(DWORD player, DWORD named);
// The player has left the session: its counts are logged.
void NetRefusals_PlayerLeft(DWORD player);
// Every player's counts not yet logged are logged, and all are forgotten.
void NetRefusals_Report();
