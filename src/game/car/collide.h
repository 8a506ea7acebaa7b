// The car's collisions of a tick, after the footprints have pushed the bodies apart: stopped by
// solid scenery, slowed and lifted by soft scenery, trading momentum with the knock-able objects
// it strikes and with the other car. Each response cancels the closing speed along the response
// axis without rebound and collects the velocity and turning changes in the car record for the
// next dynamics step. A touch is new when the touched body was not touched in the previous tick:
// only a new touch sounds, shakes the wheel and, against objects, asks for impact damage.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>

struct CAR_DYNAMICS;
struct MOVING_OBJECT;
struct QV_ACTOR;
struct QV_VECTOR;
struct SCENERY_OBJECT_NODE;

constexpr int kTouchSlots = 5;

// The two cars of a super-special stage have met: the opponent stops and the stage ends after
// the countdown of displayed frames.
extern BOOL gboSuperSpecialOpponentHit;
extern std::int32_t gnSuperSpecialHitCountdown;

int CollideCarWithObjects(CAR_DYNAMICS* car);
void CollideCarWithSoftObject(CAR_DYNAMICS* car, const SCENERY_OBJECT_NODE* node, const QV_VECTOR* centre);
void RespondCarToSceneryObject(CAR_DYNAMICS* car, const SCENERY_OBJECT_NODE* node, const QV_VECTOR* centre,
                               int identity);

int CollideCarWithMovingObjects(CAR_DYNAMICS* car);
void RespondCarToMovingObject(CAR_DYNAMICS* car, MOVING_OBJECT* object, int identity);
int TestCarAgainstMovingObject(CAR_DYNAMICS* car, const MOVING_OBJECT* object);
void CountMovingObjectPass();
void RememberMovingObjectHit(const QV_ACTOR* actor);
// Whether the last pass struck an object that was none of the three remembered.
int WasNewObjectHit();
// The kind of the last scenery or knock-able object struck in the rally school.
std::uint8_t GetLastHitObjectKind();

int CollideCars(CAR_DYNAMICS* first, CAR_DYNAMICS* second);
void RespondCarToCar(CAR_DYNAMICS* first, CAR_DYNAMICS* second);
