#include "frontend/carselect.h"

#include "common/standin.h"

QV_ACTOR* gapCarModels[FRONTEND_CARS] = {};

QV_STAND_IN void LoadCarModels() {}
QV_STAND_IN void ResetCarModelsLoaded() {}
QV_STAND_IN void SetupMenu_DrawCar1Item(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current) {}
QV_STAND_IN void SetupMenu_DrawCar2Item(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current) {}
QV_STAND_IN void SetupMenu_DrawGear1Item(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current) {}
QV_STAND_IN void SetupMenu_DrawGear2Item(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current) {}
