// Loading the cars of a stage.
#pragma once

#include "host/win32/windef.h"

extern std::int32_t gnCarLoadPlayer;
extern BOOL gboMediumDetailCar;

void PreStageInitHook();
// Returns 1, or 0 when a car could not be loaded.
int LoadCars(int flag);
