// The motion of the knock-able objects that a car has struck: each takes the impulses the
// collisions collected, then slides, turns and falls, meets the ground of the height data,
// loses speed and settles on one of its allowed faces. A light object that has settled leaves
// play for the stage; heavier ones can be struck again.
#pragma once

#include "engine/3d/ff.h"

#include <cstdint>

struct MOVING_OBJECT;

void UpdateMovingObjects();
// The rise that puts the object's lowest point on the ground under its centre (negative while
// it is above the ground), from the box corners of the last motion step; the unit ground normal
// goes to *normal.
std::int32_t MovingObjectGroundLift(MOVING_OBJECT* object, QV_VECTOR* normal);
// Every object's actor put where its record is, its axes scaled by the actor's own scale: the
// records hold the objects' poses, the actors only show them.
void PlaceMovingObjectActors();
// After a replay restore: every object's actor put where its record is, the lists rebuilt.
void ResetMovingObjects(int set);
