// Turning a car about its own axes by the step's three angles, and the network-pull bonus
// mode that draws the local car toward the other players' cars.
#pragma once

#include "engine/3d/ff.h"

#include <cstdint>

// Angles in 4096ths of a turn: x about the forward row (roll), y about the up row (yaw), z about
// the lateral row (pitch).
void RotateMatrixAboutOwnAxes(QV_VECTOR rows[3], const std::int16_t angles[3]);
void RotateCarAboutOwnAxes(const std::int16_t angles[3]);
void ComputeNetworkPullForce(const QV_VECTOR* pA, const QV_VECTOR* pB, QV_VECTOR* pOut);
