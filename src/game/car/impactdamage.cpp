#include "game/car/impactdamage.h"

#include "common/standin.h"

QV_STAND_IN void WobbleCarMesh(int carIndex) {}

QV_STAND_IN void RestoreCarMeshes(CAR_DYNAMICS* car) {}
