// The set-up menus of a championship, a rally and a time trial: a car and a gearbox for each
// player, a country, and the start item that leads on to the name entry; the info box beside
// them; and the country table the set-up, stage-select and network menus share.
#pragma once

#include "engine/sys/menu.h"

#include <atomic>
#include <cstdint>

constexpr int COUNTRIES = 10;

struct COUNTRY_INFO_ROW {
    std::uint32_t uFlag;
    std::uint16_t uNameText;
    std::uint16_t uDescriptionText;
};

// Countries 0 to 7 are the rally countries, 8 the super-special and 9 the secret-stage country.
inline constexpr COUNTRY_INFO_ROW COUNTRY_INFO[COUNTRIES] = {
    {4, 34, 106}, {5, 35, 107}, {2, 36, 108}, {6, 37, 109}, {3, 38, 110},
    {1, 39, 111}, {2, 40, 112}, {0, 41, 113}, {7, 42, 114}, {8, 201, 202},
};

// The info box's place on the canvas (16.16), which the car, flag and text boxes read.
extern std::atomic<std::int32_t> gnInfoBoxX;
extern std::atomic<std::int32_t> gnInfoBoxY;

void ChampionshipSetupMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void ChampionshipSetupMenu_Handler(QV_MENU* menu);
void ChampionshipSetupMenu_Draw(QV_MENU* menu);
void RallySetupMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void RallySetupMenu_Draw(QV_MENU* menu);
void TimeTrialSetupMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void TimeTrialSetupMenu_Draw(QV_MENU* menu);
void SetupMenu_Handler(QV_MENU* menu);
void SetupMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void SetupMenu_Close(QV_MENU* menu);
void SetupMenu_DrawPlayersItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void SetupMenu_DrawCountryItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void SetupMenu_DrawStartItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
