// The car body as one rigid box: its corners and their velocities, the forces that act on the
// body itself (scraping corners, steering, crests, tipping over, the hop bonus) and the
// integration that moves the car.
#pragma once

#include "game/car/carrecords.h"

void ComputeCarBoxCorners(CAR_DYNAMICS* pDynamics);
void ComputeCornerVelocities();
void ComputeBodyFriction();
void SteerCarBody();
void CheckCarTipOver();
void UpdateCarHop();
void IntegrateCarMotion();
// Stores the car's rows against the ground normal, which the roll-over step follows.
void TakeRollReference(CAR_DYNAMICS* pDynamics);
