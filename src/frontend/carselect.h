// The cars of the set-up menus: the front end's 14 car models, the car and gearbox items and the
// turning car with its figures in the info box.
#pragma once

#include "engine/sys/menu.h"

struct QV_ACTOR;

constexpr int FRONTEND_CARS = 14;

// The car models under the front-end scene; null where none is loaded. Hidden after every frame
// unless a menu shows one again.
extern QV_ACTOR* gapCarModels[FRONTEND_CARS];

void LoadCarModels();
void ResetCarModelsLoaded();
void SetupMenu_DrawCar1Item(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void SetupMenu_DrawCar2Item(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void SetupMenu_DrawGear1Item(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void SetupMenu_DrawGear2Item(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
