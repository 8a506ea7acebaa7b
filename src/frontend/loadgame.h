// The load-game menu: twelve save slots, one of which the player picks to go on with a saved
// championship.
#pragma once

#include "engine/sys/menu.h"

void LoadGameSlotSelect_Initialise(QV_MENU* menu, BYTE leftByBack);
void LoadGameSlotSelect_Handler(QV_MENU* menu);
void LoadGameSlotSelect_Draw(QV_MENU* menu);
void LoadGameSlotSelect_Exit(QV_MENU* menu, BYTE leftByBack);
void LoadGameSlotSelect_Close(QV_MENU* menu);
void LoadGameSlotSelect_DrawSlot(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void LoadGameSlotSelect_SelectSlot(QV_MENU* menu, QV_MENU_ITEM* item);
