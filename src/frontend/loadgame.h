// The load-game menu: the twelve save slots, each with its player's name and the date it was
// saved, the one under the cursor described beside its turning car; choosing one puts the saved
// championship back and starts it where it was left.
#pragma once

#include "engine/sys/menu.h"

constexpr int LOAD_GAME_SLOTS = 12;
constexpr int LOAD_GAME_FIRST_SLOT_ID = 99;
constexpr int LOAD_GAME_DONE_ID = 8;

void LoadGameSlotSelect_Initialise(QV_MENU* menu, BYTE leftByBack);
void LoadGameSlotSelect_Handler(QV_MENU* menu);
void LoadGameSlotSelect_Draw(QV_MENU* menu);
void LoadGameSlotSelect_Exit(QV_MENU* menu, BYTE leftByBack);
void LoadGameSlotSelect_Close(QV_MENU* menu);
void LoadGameSlotSelect_DrawSlot(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void LoadGameSlotSelect_SelectSlot(QV_MENU* menu, QV_MENU_ITEM* item);

// The line the slot's item shows: its player's name and date, the damaged-slot text, or the
// empty-slot text.
const char* LoadGameSlotLine(int slot);
int LoadGameValidSlots();
