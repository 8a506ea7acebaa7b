#include "game/car/carrieddamage.h"

#include "common/standin.h"

QV_STAND_IN void StoreCarriedDamage() {}
