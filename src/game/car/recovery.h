// Putting a car back on the road after it has lain on its roof, sunk, left the course or failed
// the night event: a fade out, the car placed upright and at rest, a fade back in. Also the
// plain ways of standing a car upright and of dropping it onto the ground.
#pragma once

#include "engine/3d/actor.h"
#include "game/car/carrecords.h"

#include <cstdint>

// Per car slot: snap the player's camera to the car's new place (the mechanics tick clears it).
extern std::int32_t gaSnapCameraRequest[kMaxCars];

void RecoverCar(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics, const QV_VECTOR* pPosition,
                const QV_VECTOR* pDirection, int nPlaceNow);
void StopCarUpright(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics);
void PlaceCarOnGround(QV_ACTOR* pActor, CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics, std::int32_t nSpeed,
                      std::int16_t nHeading, std::int32_t nX, std::int32_t nZ);
