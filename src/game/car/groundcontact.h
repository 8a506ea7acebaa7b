// Settling a car against the ground after each move: touching corners, alignment of an upright
// car to the ground, lifting a sunk car, and the rolled car as a tumbling box that comes to
// rest on its roof, side or wheels.
#pragma once

#include "game/car/carrecords.h"

void ResolveCarGroundContact(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics);
void UpdateRolledCar(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics);
void UpdateCornerContacts();
void LiftCarOutOfGround();
void ResolveTumbleContact();
void SteadyRolledOrientation(int nStrength);
