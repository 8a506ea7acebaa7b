// The geometry that the three collision tests of a tick share. Each body is reduced to a
// footprint, a horizontal rectangle about its centre along the body's own forward direction
// with a height range; two bodies touch when their heights overlap and a corner of one
// footprint lies inside the other. The car is then pushed back along its approach direction (or
// the two bodies apart) until the deepest corner is out, its contact point is found, and the
// axis is chosen along which the responses cancel the closing speed.
#pragma once

#include "engine/3d/ff.h"

#include <cstdint>

struct CAR_DYNAMICS;
struct MOVING_OBJECT;
struct SCENERY_OBJECT_NODE;

constexpr int kFootprintCorners = 4;
// Stored footprints keep their corners and heights in 1/128 units.
constexpr int kFootprintShift = 9;
// The farthest from its centre a stored footprint keeps a corner or a height: about 256 units.
constexpr std::int32_t kFootprintReach = 0x7FFF << kFootprintShift;

// The stored footprint of a static scenery object, relative to its box centre.
struct OBJECT_FOOTPRINT {
    std::int16_t anCorner[kFootprintCorners][2];  // x, z
    std::int32_t nRadius;
    std::int16_t nTop;
    std::int16_t nBottom;
    std::int32_t nExtent1;
    std::int32_t nExtent2;
    QV_VECTOR vAxis1;
    QV_VECTOR vAxis2;
};

// The footprint of a car or a moving body, rebuilt for each test: absolute heights, world
// corners at the height of the top.
struct BODY_FOOTPRINT {
    QV_VECTOR vAxis1;
    QV_VECTOR vAxis2;
    std::int32_t nExtent1;
    std::int32_t nExtent2;
    std::int32_t nTop;
    std::int32_t nBottom;
    QV_VECTOR avCorner[kFootprintCorners];
};

// The first body (always a car) and the other body (a knock-able object or the second car).
extern BODY_FOOTPRINT gCarFootprint;
extern BODY_FOOTPRINT gOtherFootprint;
// Whether the first body's footprint was built in the current pass.
extern int gboCarFootprintBuilt;

// Written by the push-outs and the axis choice, read by the responses.
extern QV_VECTOR gvResponseAxis;
extern std::int32_t gnAlongThreshold;
extern std::int32_t gnSideThreshold;
// The knock-able object's hit point in its own frame, from the last car-object push-out.
extern QV_VECTOR gvObjectHitPoint;

// The mass-class share of a push-out that moves the knock-able object.
constexpr std::int32_t kPushShareOfClass[4] = {1 << 16, 26214, 0, 0};

bool CarNearSceneryObject(const CAR_DYNAMICS* car, const SCENERY_OBJECT_NODE* node, const QV_VECTOR* centre);
bool CarNearMovingObject(const CAR_DYNAMICS* car, const MOVING_OBJECT* object);
bool CarsNear(const CAR_DYNAMICS* first, const CAR_DYNAMICS* second);

// orientation: three rows of three 32-bit values.
void ComputeObjectFootprint(const QV_VECTOR* orientation, const QV_VECTOR* corners, OBJECT_FOOTPRINT* footprint,
                            const QV_VECTOR* centre);
void ComputeCarFootprint(const CAR_DYNAMICS* car);
// corners: the object's eight box corners just computed.
void ComputeMovingObjectFootprint(const MOVING_OBJECT* object, const QV_VECTOR* corners);
void ComputeOtherCarFootprint(const CAR_DYNAMICS* car);
void ComputeObjectFootprintCorners(OBJECT_FOOTPRINT* footprint);
void ComputeCarFootprintCorners(const QV_VECTOR* position);
void ComputeMovingObjectFootprintCorners(const QV_VECTOR* position);

// Each returns 1 when a corner of either footprint was inside the other, after pushing the
// bodies apart; objectCorners are the knock-able object's eight box corners, moved with it.
int PushCarOutOfSceneryObject(CAR_DYNAMICS* car, const SCENERY_OBJECT_NODE* node, const QV_VECTOR* centre);
int PushCarAndMovingObjectApart(CAR_DYNAMICS* car, MOVING_OBJECT* object, QV_VECTOR* objectCorners);
int PushCarsApart(CAR_DYNAMICS* first, CAR_DYNAMICS* second);
void ChooseCollisionResponseAxis(const CAR_DYNAMICS* car);
// The same overlap tests without the push-out: 1 when the heights overlap and a corner of one
// footprint lies inside the other (edges included). They read the footprints already built.
int SceneryObjectOverlapsCar(const CAR_DYNAMICS* car, const SCENERY_OBJECT_NODE* node, const QV_VECTOR* centre);
int OtherBodyOverlapsCar(const CAR_DYNAMICS* car, const QV_VECTOR* otherCentre);
