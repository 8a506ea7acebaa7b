// Car set-up at stage load: the constants of the fourteen car types, the player's set-up
// choices (brakes, gear ratios, suspension, tyres, gearbox), the bonus modes, and a first
// settling of the car onto the ground.
#pragma once

#include "engine/3d/actor.h"
#include "game/car/carrecords.h"

#include <cstdint>

constexpr int kCarTypeCount = 14;

// paCar is the car actor placed at the start: its world matrix gives the start orientation, and
// it is moved to the settled position; nCarNumber is the car slot.
void InitialiseCar(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics, QV_ACTOR* paCar, int nCarType,
                   const QV_VECTOR* pStartPosition, int nCarNumber);
void SetupCarBrakes();
void SetupCarGearRatios();
void SetupCarSuspension();
void SetCarTyreType(CAR_DYNAMICS* pDynamics, int nValue);
// The player whose set-up choices a car slot is driven with.
int DriverOfSlot(int nSlot);
// The game flow's start of a car it has put into gear: the driven wheels turn at the engine's
// revs through the gear, and the launch holds the gear logic and softens the tyres until the car
// has caught up with its wheels or ten steps have passed.
void LaunchDrivenWheels(CAR_MECHANICS* pMechanics);
