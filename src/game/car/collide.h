// The car's collisions with scenery objects, knock-able objects and the other car.
#pragma once

#include "host/win32/windef.h"

struct CAR_DYNAMICS;

extern BOOL gboSuperSpecialOpponentHit;
extern std::int32_t gnSuperSpecialHitCountdown;
extern std::int32_t gnCarJolt[8];

void CollideCarWithObjects(CAR_DYNAMICS* dynamics);
void CollideCarWithMovingObjects(CAR_DYNAMICS* dynamics);
void CollideCars(CAR_DYNAMICS* car0, CAR_DYNAMICS* car1);
// Sets up the actor that pulls the cars together on a championship super-special stage.
void InitialisePullActor();
