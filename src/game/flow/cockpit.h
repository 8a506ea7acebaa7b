// The cockpit view (camera kind 3): the car's interior drawn in its own player's viewport in
// place of the body, and the switch of the body's and the interior's draw masks that the in-car
// views share.
#pragma once

#include "engine/3d/ff.h"

struct CAMERA_VIEW;
struct CAR_DYNAMICS;

// The body is drawn in every viewport (bodyEverywhere 1) or in all but the car's own player's;
// the interior in the own viewport (interiorOn 1) or in none.
void SetInteriorShade(int car, int shadedCar, int interiorOn, int bodyEverywhere);
void Cockpit_ActorCreate(CAMERA_VIEW* view, const QV_MATRIX* car, int displayedKind, int carType, int variant);
void Cockpit_ActorUpdate(CAMERA_VIEW* view, const QV_MATRIX* car, int snap);
void Cockpit_ActorRemove(CAMERA_VIEW* view, CAR_DYNAMICS* car);
