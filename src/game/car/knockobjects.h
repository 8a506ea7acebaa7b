// Knock-able scenery objects: their track-block lists and their motion once hit, and the
// box-corner routine that the object, scenery and car code share.
#pragma once

#include "engine/3d/ff.h"

constexpr int kBoxCorners = 8;

void InitMovingObjects();
void UpdateMovingObjectBlocks();
void UpdateMovingObjects();
// The eight world corners of a box with the orientation's rows as its axes: corners 0 to 3 the
// bottom face (+x +z, +x -z, -x +z, -x -z), 4 to 7 the top face in the same order.
void ComputeBoxCorners(QV_VECTOR* corners, const QV_VECTOR* centre, const QV_MATRIX* orientation,
                       const QV_VECTOR* halfSize);
