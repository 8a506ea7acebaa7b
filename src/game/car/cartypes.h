// Car set-up at stage load: the constants of the fourteen car types, the player's set-up
// choices (brakes, gear ratios, suspension, tyres, gearbox), the bonus modes, and a first
// settling of the car onto the ground.
#pragma once

#include "game/car/carrecords.h"

#include <cstdint>

constexpr int kCarTypeCount = 14;

// pStartWorld is the world matrix of the car actor placed at the start (its rows give the start
// orientation); nCarNumber is the car slot.
void InitialiseCar(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics, const QV_MATRIX* pStartWorld, int nCarType,
                   const QV_VECTOR* pStartPosition, int nCarNumber);
void SetupCarBrakes();
void SetupCarGearRatios();
void SetupCarSuspension();
void SetCarTyreType(CAR_DYNAMICS* pDynamics, int nValue);
void LaunchDrivenWheels(CAR_MECHANICS* pMechanics);
