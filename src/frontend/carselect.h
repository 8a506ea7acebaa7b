// The cars of the front end: the fourteen cars' names and figures, which of them a player may
// choose at the skill level, their 3D models under the front-end scene, the car and gearbox
// items of the set-up menus, the turning car with its picture and figures in the info box, and
// the summary of the chosen game that the name entry shows.
#pragma once

#include "engine/sys/menu.h"

#include <cstdint>

struct QV_ACTOR;

constexpr int FRONTEND_CARS = 14;

// A car's figures: power in BHP, length in millimetres and drive kind (0 four-wheel, 1 front,
// 2 rear), which picks the drive text.
struct CAR_STATS {
    std::int32_t nPower;
    std::int32_t nLength;
    std::int32_t nDriveKind;
};

struct FRONTEND_CAR {
    const char* pFullName;
    const char* pShortName;
    const char* pModelStem;
    CAR_STATS Stats;
};

extern const FRONTEND_CAR FrontendCars[FRONTEND_CARS];

// The car models under the front-end scene; null where none is loaded. Hidden after every frame
// unless a menu shows one again.
extern QV_ACTOR* gapCarModels[FRONTEND_CARS];

void LoadCarModels();
void LoadCarModel(int car);
void ResetCarModelsLoaded();
// The model file of the car under the CD path; false for a car outside the table.
bool GetCarModelPath(char* buffer, int size, int car);

bool IsCarAvailable(int car);
// The car's full or short name; an empty text for a car outside the table.
const char* CarFullName(int car);
const char* CarShortName(int car);
// The gearbox's text: automatic (0) or manual (1).
const char* GearboxText(int gearbox);

void DrawCarInfo(int car, bool available);
void DrawTurningCar(int car, bool available, bool besideBox, bool spin);
void DrawCarStats(int car, std::int32_t x, std::int32_t y, int style, bool available);
void DrawSetupSummary(std::int32_t x, std::int32_t y, int mode, int player, int country, int style);

// The turning car's tilt, which F9 and F10 change while it is shown.
std::int16_t GetCarTilt();

void SetupMenu_DrawCar1Item(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void SetupMenu_DrawCar2Item(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void SetupMenu_DrawGear1Item(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void SetupMenu_DrawGear2Item(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
