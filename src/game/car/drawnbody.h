// What makes the drawn car softer than the rigid box: the body sway that also spreads the
// weight over the wheels, the lagged drawn body, the drawn wheels with their buckle, and the
// roof corners that the collision tests push out to the full box.
#pragma once

#include "game/car/carrecords.h"

void UpdateBodySway();
void ComputeWheelLoadsFromSway();
void UpdateCarBodyVisual(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics);
void UpdateWheelRotation(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics);
void GrowCarBoundingCorners(CAR_DYNAMICS* pDynamics);
void ShrinkCarBoundingCorners(CAR_DYNAMICS* pDynamics);
