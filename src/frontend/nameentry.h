// The name entry of a championship, a rally and a time trial: each player on this machine types
// a name before the game starts. The typed line may instead be an entrant code, which is kept
// as the player's competition entrant number, or one of the bonus names, which switches its
// bonus on or off; either way the entry starts over.
#pragma once

#include "engine/sys/menu.h"

constexpr int NAME_LINE_SIZE = 12;
constexpr int NAME_LINE_LENGTH = NAME_LINE_SIZE - 1;
constexpr int BONUS_NAMES = 26;
constexpr int ENTRANT_CODE_LENGTH = 8;

// The set-up menus start the entry over at the first player.
void ResetNameEntryPlayers();
// The player whose entry the next name-entry menu opens on (0 or 1).
void SetNextNameEntryPlayer(int player);
int GetNameEntryPlayer();

// The typed line and its editing: at most 11 characters, the rest of the line zero.
const char* GetNameLine();
void SetNameLine(const char* text);
void AppendNameChar(char character);
void RemoveNameChar();

// An entrant code: "VEV", four digits and their check digit.
bool CheckEntrantCode(const char* line);
// The number of an entrant code's four digits.
int EntrantCodeNumber(const char* line);
// A bonus name acts and answers true; the bonus's new state is kept for GetLastBonusState.
bool CheckCheatName(const char* line);
bool GetLastBonusState();
// The bonus name of entry 1 to 26, plain.
const char* BonusName(int entry);

void ChampionshipNameEntryMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void RallyNameEntryMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void TimeTrialNameEntryMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void NameEntryMenu_Handler(QV_MENU* menu);
void NameEntryMenu_KeyInput(QV_MENU* menu);
void NameEntryMenu_Draw(QV_MENU* menu);
void NameEntryMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void NameEntryMenu_Close(QV_MENU* menu);
