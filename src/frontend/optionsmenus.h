// The options menu and the settings, graphics, detail, display and sound pages.
#pragma once

#include "engine/sys/menu.h"

void OptionsMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void OptionsMenu_Handler(QV_MENU* menu);
void OptionsMenu_Draw(QV_MENU* menu);
void OptionsMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void OptionsMenu_Close(QV_MENU* menu);
void OptionsMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);

void SettingsMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void SettingsMenu_Handler(QV_MENU* menu);
void SettingsMenu_Draw(QV_MENU* menu);
void SettingsMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void SettingsMenu_Close(QV_MENU* menu);
void SettingsMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void SettingsMenu_SelectPlayerControls(QV_MENU* menu, QV_MENU_ITEM* item);

void GraphicsMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void GraphicsMenu_Handler(QV_MENU* menu);
void DetailMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void DetailMenu_Handler(QV_MENU* menu);
void DisplayMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void DisplayMenu_Handler(QV_MENU* menu);
void SoundMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void SoundMenu_Handler(QV_MENU* menu);

// Shared by the option pages.
void OptionPage_Handler(QV_MENU* menu);
void OptionPage_Draw(QV_MENU* menu);
void OptionPage_Exit(QV_MENU* menu, BYTE leftByBack);
void OptionPage_Close(QV_MENU* menu);
