// Knock-able scenery objects: the one table of their records for the stage, the index of the
// track blocks they stand in (a list of objects per block) so that a car meets only the objects
// of its own blocks, the active list of the objects the last motion step moved, and the
// box-corner routine that the object, scenery and car code share. The record, not the actor,
// owns an object's pose once the stage has started; replay snapshots store the records, so the
// layout is byte-exact and its links are 32-bit handles.
#pragma once

#include "engine/3d/ff.h"
#include "engine/3d/tblk.h"
#include "game/car/carrecords.h"

#include <cstddef>
#include <cstdint>

constexpr int kBoxCorners = 8;
constexpr int kMaxMovingObjects = 500;
constexpr int kMaxActiveMovingObjects = 50;
// Every block of the grid can hold a list, so the index never runs out of entries.
constexpr int kMovingObjectBlocks = MAXTRACKBLOCKS;

// The motion byte: the mass class, the falling bit, the motion state, turning and sliding.
constexpr std::uint8_t kMassClassMask = 0x03;
constexpr std::uint8_t kAirborneBit = 0x04;
constexpr int kMotionStateShift = 3;
constexpr std::uint8_t kMotionStateMask = 0x38;
constexpr std::uint8_t kTurningBit = 0x40;
constexpr std::uint8_t kSlidingBit = 0x80;

enum MOVING_OBJECT_STATE : std::uint8_t {
    MOVING_OBJECT_AT_REST = 0,
    MOVING_OBJECT_STRUCK = 1,
    MOVING_OBJECT_MOVING = 2,
    MOVING_OBJECT_OUT_OF_PLAY = 3,
};

// Mass classes: 0 light, 1 heavy, 2 very heavy.
constexpr int kMassClasses = 3;
constexpr std::int32_t kMassOfClass[4] = {100 << 16, 500 << 16, 5000 << 16, 0};

// The kind-and-index word: the kind in bits 0-4, the record's own index above.
constexpr std::uint16_t kObjectKindMask = 0x1F;
constexpr int kObjectIndexShift = 5;
constexpr std::uint16_t kHighestObjectKind = 17;
// The kind that may stand on its narrow top: it rests leaning when it lies down.
constexpr std::uint16_t kLeaningKind = 13;

struct MOVING_OBJECT {
    QvRef uActor;
    QV_VECTOR vCentre;
    QV_VECTOR vHalfSize;
    QV_VECTOR vVelocity;
    QV_VECTOR vAngVel;
    QV_VECTOR vSpinImpulse;
    QV_VECTOR vImpulse;
    std::int32_t anInvInertia[3];
    QV_VECTOR avRow[3];
    QV_VECTOR vOrigin;
    std::int32_t nRadius;
    std::int32_t nGroundHeight;
    std::uint16_t uKindIndex;
    std::int16_t nCachedTriangle;
    std::int16_t nTrackBlock;
    std::uint8_t uMotion;
    std::uint8_t uRestFaces;
    QvRef uNext;  // a record index plus one
    QvRef uPrev;
};
static_assert(sizeof(MOVING_OBJECT) == 160);
static_assert(offsetof(MOVING_OBJECT, vCentre) == 0x04);
static_assert(offsetof(MOVING_OBJECT, vHalfSize) == 0x10);
static_assert(offsetof(MOVING_OBJECT, vVelocity) == 0x1C);
static_assert(offsetof(MOVING_OBJECT, vAngVel) == 0x28);
static_assert(offsetof(MOVING_OBJECT, vSpinImpulse) == 0x34);
static_assert(offsetof(MOVING_OBJECT, vImpulse) == 0x40);
static_assert(offsetof(MOVING_OBJECT, anInvInertia) == 0x4C);
static_assert(offsetof(MOVING_OBJECT, avRow) == 0x58);
static_assert(offsetof(MOVING_OBJECT, vOrigin) == 0x7C);
static_assert(offsetof(MOVING_OBJECT, nRadius) == 0x88);
static_assert(offsetof(MOVING_OBJECT, nGroundHeight) == 0x8C);
static_assert(offsetof(MOVING_OBJECT, uKindIndex) == 0x90);
static_assert(offsetof(MOVING_OBJECT, nCachedTriangle) == 0x92);
static_assert(offsetof(MOVING_OBJECT, nTrackBlock) == 0x94);
static_assert(offsetof(MOVING_OBJECT, uMotion) == 0x96);
static_assert(offsetof(MOVING_OBJECT, uRestFaces) == 0x97);
static_assert(offsetof(MOVING_OBJECT, uNext) == 0x98);
static_assert(offsetof(MOVING_OBJECT, uPrev) == 0x9C);

extern MOVING_OBJECT gaMovingObjects[kMaxMovingObjects];
extern std::int32_t gnNumMovingObjects;

// The block index: the blocks that have a list, in the order they were listed, and the first
// object of each.
extern std::int16_t ganMovingObjectBlock[kMovingObjectBlocks];
extern QvRef gauMovingObjectBlockHead[kMovingObjectBlocks];
extern std::int16_t gnMovingObjectBlocks;

// The objects the last motion step handled.
extern std::int16_t ganActiveMovingObjects[kMaxActiveMovingObjects];
extern std::int16_t gnActiveMovingObjects;

// Unit normals, in the car frame, of the chamfers that cut 1.5 off the length and 0.6 off the
// width at the corners of a car's box.
extern QV_VECTOR gvCornerAxisA;
extern QV_VECTOR gvCornerAxisB;

inline int MovingObjectState(const MOVING_OBJECT& object)
{
    return (object.uMotion & kMotionStateMask) >> kMotionStateShift;
}

inline void SetMovingObjectState(MOVING_OBJECT& object, int state)
{
    object.uMotion = static_cast<std::uint8_t>((object.uMotion & ~kMotionStateMask) | (state << kMotionStateShift));
}

inline int MovingObjectKind(const MOVING_OBJECT& object)
{
    return object.uKindIndex & kObjectKindMask;
}

inline int MovingObjectMassClass(const MOVING_OBJECT& object)
{
    return object.uMotion & kMassClassMask;
}

MOVING_OBJECT* MovingObjectOfRef(QvRef ref);

void InitMovingObjects();
void RebuildMovingObjectBlockLists();
void UpdateMovingObjectBlocks();
void LinkMovingObjectIntoBlock(MOVING_OBJECT* object);
// The first object of a listed block, or none.
MOVING_OBJECT* FindMovingObjectBlockList(std::int16_t block);
// The eight world corners of a box with the orientation's rows as its axes: corners 0 to 3 the
// bottom face (+x +z, +x -z, -x +z, -x -z), 4 to 7 the top face in the same order.
void ComputeBoxCorners(QV_VECTOR* corners, const QV_VECTOR* centre, const QV_MATRIX* orientation,
                       const QV_VECTOR* halfSize);
