// How damage changes the driving: the damage levels fed by impact hits, and the steering,
// brake, engine and gearbox factors derived from them; and brakes soaked by water.
#pragma once

#include "game/car/carrecords.h"
#include "game/car/damage.h"

void UpdateDamagePenalties(DAMAGE* pDamage, int nSlot);
void UpdateWetBrakes(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics);
