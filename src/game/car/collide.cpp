#include "game/car/collide.h"

#include "common/standin.h"

QV_STAND_IN BOOL gboSuperSpecialOpponentHit = FALSE;
QV_STAND_IN std::int32_t gnSuperSpecialHitCountdown = 0;
QV_STAND_IN std::int32_t gnCarJolt[8] = {};

QV_STAND_IN void CollideCarWithObjects(CAR_DYNAMICS* dynamics) {}

QV_STAND_IN void CollideCarWithMovingObjects(CAR_DYNAMICS* dynamics) {}

QV_STAND_IN void CollideCars(CAR_DYNAMICS* car0, CAR_DYNAMICS* car1) {}

QV_STAND_IN void InitialisePullActor() {}
