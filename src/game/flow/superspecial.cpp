#include "game/flow/superspecial.h"

#include "common/standin.h"

QV_STAND_IN void LoadSuperSpecialReplay(const char* stageFolder, int player) {}

QV_STAND_IN void PositionSuperSpecialCars(int flag) {}
