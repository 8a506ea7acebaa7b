// The set-up menus of a championship, a rally and a time trial: the players' arrangement, a car
// and a gearbox for each player, a country, and the start item that leads on to the name entry;
// the info box beside them with its panels swinging in on an arc; the rule of which countries
// may be chosen; and the country table the set-up, stage-select and network menus share.
#pragma once

#include "engine/sys/menu.h"
#include "frontend/screenwipe.h"

#include <atomic>
#include <cstdint>

constexpr int COUNTRIES = 10;
constexpr int RALLY_COUNTRIES = 8;
constexpr int SUPER_SPECIAL_COUNTRY = 8;
constexpr int SECRET_COUNTRY = 9;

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

// The ways the players of a game are arranged (GAME_INFO byte 386 bits 0-2).
enum PlayerArrangement : int {
    ONE_PLAYER = 0,
    TWO_PLAYERS_SPLIT_SCREEN = 1,
    TWO_PLAYERS_TAKING_TURNS = 2,
    TWO_PLAYERS_HEAD_TO_HEAD = 3,
    NETWORK_HOST = 4,
    NETWORK_JOIN = 5,
    PLAYER_ARRANGEMENTS = 6,
};
// Whether the arrangement has two players typing names on this machine.
constexpr bool HasTwoLocalPlayers(int arrangement)
{
    return arrangement >= TWO_PLAYERS_SPLIT_SCREEN && arrangement <= TWO_PLAYERS_HEAD_TO_HEAD;
}

// The language texts naming the arrangements.
inline constexpr int ARRANGEMENT_TEXTS[PLAYER_ARRANGEMENTS] = {27, 139, 138, 177, 208, 209};

// The skill level chosen in the options, 0 to 3.
int ChosenSkill();

// Ids of the set-up menus' items.
constexpr int SETUP_PLAYERS_ITEM = 1;
constexpr int SETUP_CAR1_ITEM = 2;
constexpr int SETUP_CAR2_ITEM = 3;
constexpr int SETUP_GEAR1_ITEM = 4;
constexpr int SETUP_GEAR2_ITEM = 5;
constexpr int SETUP_COUNTRY_ITEM = 6;
constexpr int SETUP_START_ITEM = 7;

constexpr int SETUP_SWING_ITEMS = 7;
constexpr int MAX_SETUP_CARS = 14;

// One set-up menu's look: its panels' swing, its info box and its title.
struct SETUP_LAYOUT {
    SwingItem aSwing[SETUP_SWING_ITEMS];
    std::int32_t nBoxX;
    std::int32_t nBoxY;
    std::int32_t nBoxStyle;
    const SwingRecord* pSwing;
    std::int32_t nItemStyle;
    QvMenuFn pDrawTitle;
};

extern const SETUP_LAYOUT ChampionshipSetupLayout;
extern const SETUP_LAYOUT RallySetupLayout;
extern const SETUP_LAYOUT TimeTrialSetupLayout;

// The info box's place on the canvas (16.16), which the car, flag and text boxes read.
extern std::atomic<std::int32_t> gnInfoBoxX;
extern std::atomic<std::int32_t> gnInfoBoxY;

// The layout of the set-up menu opened last; the name entry draws with it too.
const SETUP_LAYOUT& CurrentSetupLayout();
// The info-box variant of the layout's box style.
int SetupInfoBoxVariant();

// Whether the country may be chosen, under the rules of the time trial or of the rally.
bool IsCountryAvailable(int country);
void SetTimeTrialCountryRules(bool timeTrial);
void DrawCountryInfo(int country);

// The set-up car list: the eight base cars, then the bonus cars unlocked.
void BuildSetupCarList();
int SetupCarCount();
// The car at the list position; the first base car for a position outside the list.
int SetupCarAt(int position);
// The list position of the car, 0 when it is not in the list.
int FindCarInList(int car);

// The item draws AND their choice's availability into the all-choices-available flag; the start
// item, drawn last, takes it over.
void NoteChoiceAvailable(bool available);
// The item's label on its swinging panel, highlighted when it is the current item.
void DrawSetupItemLabel(QV_MENU* menu, QV_MENU_ITEM* item, const char* label, BYTE current);
// The screen position of one of the seven swinging panels (16.16 fractions of the screen).
void GetSetupSwingPosition(int slot, std::int32_t* x, std::int32_t* y);

void ChampionshipSetupMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void ChampionshipSetupMenu_Handler(QV_MENU* menu);
void ChampionshipSetupMenu_Draw(QV_MENU* menu);
void RallySetupMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void RallySetupMenu_Draw(QV_MENU* menu);
void TimeTrialSetupMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void TimeTrialSetupMenu_Draw(QV_MENU* menu);
void SetupMenu_Initialise(QV_MENU* menu);
void SetupMenu_Handler(QV_MENU* menu);
void SetupMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void SetupMenu_Close(QV_MENU* menu);
void SetupMenu_DrawPlayersItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void SetupMenu_DrawCountryItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void SetupMenu_DrawStartItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
