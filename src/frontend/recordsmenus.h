// The records menus: the stage, rally and championship record tables.
#pragma once

#include "engine/sys/menu.h"

void RecordsMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void RecordsMenu_Handler(QV_MENU* menu);
void RecordsMenu_Draw(QV_MENU* menu);
void RecordsMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void RecordsMenu_Close(QV_MENU* menu);
void RecordsMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void RecordsTableMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void RecordsTableMenu_SelectItem(QV_MENU* menu, QV_MENU_ITEM* item);
