#include "game/car/walllines.h"

#include "common/standin.h"

QV_STAND_IN void TestCarAgainstWallLines(CAR_DYNAMICS* dynamics, CAR_MECHANICS* mechanics, int player) {}

QV_STAND_IN void ReverseWallLines() {}
