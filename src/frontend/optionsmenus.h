// The options menu and the settings list, and the graphics, detail, display and sound pages that
// edit the option bytes of the game record, apply them to the engine at once and slide in from
// the left on a metal panel. The record tables of the records menus are pages of the same kind.
#pragma once

#include "engine/sys/menu.h"
#include "frontend/widgets.h"

#include <cstddef>
#include <cstdint>

// The top of the pages' panel, as a fraction of the screen.
constexpr std::int32_t OPTION_PANEL_Y = ScreenFraction(0.15);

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

void GraphicsMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void GraphicsMenu_Handler(QV_MENU* menu);
void DetailMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void DetailMenu_Handler(QV_MENU* menu);
void DisplayMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void DisplayMenu_Handler(QV_MENU* menu);
void SoundMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void SoundMenu_Handler(QV_MENU* menu);

// Shared by the option pages and the record tables. The entry slides the panel in from the
// left with the box sound and keeps the inputs off until it rests.
void OptionPage_Enter(QV_MENU* menu);
void OptionPage_Handler(QV_MENU* menu);
void OptionPage_Draw(QV_MENU* menu);
void OptionPage_Exit(QV_MENU* menu, BYTE leftByBack);
void OptionPage_Close(QV_MENU* menu);

// Moves the cursor forward (round the end) to the first enabled item.
void MoveCursorPastDisabledItems(QV_MENU* menu);
// The shown value of a named value item of an option page, "" for the others.
void OptionValueText(const QV_MENU_ITEM& item, char* text, std::size_t size);
// Sets the value of the menu's item with the id, when it has one.
void SetMenuItemValue(QV_MENU* menu, int id, int value);

// The bits with the bit set or cleared.
constexpr BYTE WithBit(BYTE bits, BYTE bit, bool on)
{
    return static_cast<BYTE>(on ? bits | bit : bits & ~bit);
}
