// The set-up and repair screen before a stage when a service is due: each local player in turn
// spends a budget of 60 service minutes on set-up changes and repairs, may look ahead at the
// stages before the next service, and continues to the stage. This module holds the rules, the
// menus and the screen's flow; the drawing and the files are setuprepairdraw's.
#pragma once

#include "common/player.h"
#include "engine/sys/menu.h"

#include <cstdint>

enum SETUP_ITEM { SETUP_TYRES, SETUP_SUSPENSION, SETUP_BRAKES, SETUP_STEERING, SETUP_GEAR_RATIOS };
enum REPAIR_GROUP_KIND { REPAIR_ELECTRICS, REPAIR_STEERING, REPAIR_BRAKES, REPAIR_ENGINE, REPAIR_GEARBOX };

constexpr int kServiceBudget = 60;
constexpr int kSetupChoices[kSetupPairs] = {4, 3, 3, 3, 5};
constexpr int kServiceCountries = 9;
// Bit s: a service before stage s of the country.
constexpr BYTE SERVICE_DUE_MASK[kServiceCountries] = {0x15, 0x65, 0x15, 0x55, 0x15, 0x65, 0x15, 0x55, 0x0F};
constexpr BYTE DEFAULT_SETUP_BY_COUNTRY[kServiceCountries][kSetupPairs] = {
    {1, 1, 1, 1, 2}, {1, 1, 1, 1, 4}, {2, 1, 1, 1, 2}, {1, 2, 1, 1, 3}, {3, 2, 1, 1, 4},
    {0, 1, 1, 1, 4}, {1, 1, 1, 1, 4}, {2, 2, 1, 1, 4}, {1, 1, 1, 1, 2},
};
// The rally school's hard tasks 3 and 4.
constexpr int kFirstServicedTask = 3;
constexpr BYTE DEFAULT_SETUP_SCHOOL[2][kSetupPairs] = {{2, 1, 1, 1, 2}, {1, 1, 1, 1, 2}};

// The effect sounds, in their load order.
enum SETUP_SOUND { SOUND_UPDOWN, SOUND_TOGGLE, SOUND_FORWARD, SOUND_BACK, SOUND_DO, SOUND_UNDO, kSetupSounds };

enum SERVICE_PHASE { PHASE_FADING_IN, PHASE_MENUS, PHASE_FADING_OUT };

// One screen's state; the service time and the entry snapshots live for one player's service.
struct SETUP_REPAIR {
    int nServiceTime;
    int nServiceBudget;
    BYTE uServicedPlayer;
    BYTE uPlayersToService;
    int nPhase;
    std::int32_t nFadeLevel;
    BOOL boEntered;
    BOOL boClosedForUpdate;
    BOOL boClosedForDisplay;
    QV_MENU* pCurrentMenu;
    int nShownMinutes;
    int nMusicVolume;
    int nMusicChannel;
    int nFirstSample;
    int nFrameWidth;
    int nFrameHeight;
};

extern SETUP_REPAIR gSetupRepair;
extern QV_MENU SetupMenu;
extern QV_MENU SetupChoiceMenus[kSetupPairs];
extern QV_MENU RepairMenu;
extern QV_MENU ContinueMenu;
extern QV_MENU ViewStagesMenu;

// The item ids of the menus.
constexpr int kFirstSetupItemId = 1;
constexpr int kFirstRepairItemId = 6;
constexpr int kViewStagesItemId = 11;
constexpr int kContinueItemId = 12;
constexpr int kUndoAllItemId = 13;

int IsServiceDue();
int SetupRepairUpdate();
int SetupRepairDisplay();
void EnterSetupRepair();
void StartPlayerService();
void BuildSetupRepairMenus();
void CloseSetupRepair();

// The player whose car is being serviced.
PLAYER_INFO& ServicedPlayer();
int SetupChoice(const SETUP_PAIR& entry);
int SetupEntryChoice(const SETUP_PAIR& entry);
int SetupCost(const SETUP_PAIR& entry);
int RepairCondition(const REPAIR_GROUP& group);
int RepairEntryCondition(const REPAIR_GROUP& group);
int RepairMinutes(const REPAIR_GROUP& group);
// Whether any group of the serviced player has something to repair.
bool RepairsWanted();

void PlaySetupSound(int sound);
void SetupChoiceMenu_SelectItem(QV_MENU* menu, QV_MENU_ITEM* item);
void RepairMenu_SelectItem(QV_MENU* menu, QV_MENU_ITEM* item);
void ContinueMenu_SelectDone(QV_MENU* menu, QV_MENU_ITEM* item);
void ContinueMenu_SelectUndoAll(QV_MENU* menu, QV_MENU_ITEM* item);
void ViewStagesMenu_Initialise(QV_MENU* menu, BYTE arrivedByBack);
void ViewStagesMenu_SelectItem(QV_MENU* menu, QV_MENU_ITEM* item);
