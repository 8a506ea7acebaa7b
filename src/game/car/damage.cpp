/*
 * Holds one damage record per car, indexed by the car's slot.
 */
#include "game/car/damage.h"

DAMAGE gaDamage[kMaxCars];
