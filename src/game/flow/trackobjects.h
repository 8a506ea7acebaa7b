// Collision boxes for the static scenery that the stage's object file brought in, each with its
// footprint and linked into a list per track block; the knock-able objects made from the movable
// scenery; the spectator points; and the clearing of the actors' attribute bits.
#pragma once

#include "engine/3d/actor.h"
#include "engine/3d/tblk.h"
#include "game/car/footprint.h"

#include <cstdint>

constexpr int kMaxSceneryObjects = 10000;
constexpr int kMaxSpectatorPoints = 49;
// A list head for every track block the grid can hold.
constexpr int kSceneryBlockHeads = MAXTRACKBLOCKS;

struct SCENERY_OBJECT {
    QV_ACTOR* pActor;
    QV_VECTOR vCentre;
    QV_VECTOR* pAxes;
    QV_VECTOR avAxis[3];
    std::uint8_t aUnused[28];
    std::uint32_t uAttribute;
    std::uint16_t uIndex;
};

// The attribute bit of a soft object (a bush, a bank of snow) that the car climbs instead of
// stopping at; the low seven bits are the object's kind.
constexpr std::uint32_t kSoftObjectAttribute = 1u << 7;
constexpr std::uint32_t kObjectKindAttribute = 0x7F;

struct SCENERY_OBJECT_NODE {
    SCENERY_OBJECT* pObject;
    OBJECT_FOOTPRINT Footprint;
    SCENERY_OBJECT_NODE* pNext;
};

// The actors the object file created: [first, end).
extern std::uint32_t guObjectActorsFirst;
extern std::uint32_t guObjectActorsEnd;
extern SCENERY_OBJECT gaSceneryObjects[kMaxSceneryObjects];
extern int gnNumSceneryObjects;
extern SCENERY_OBJECT_NODE* gapSceneryBlockList[kSceneryBlockHeads];
extern QV_VECTOR gaSpectatorPoints[kMaxSpectatorPoints];
extern int gnNumSpectatorPoints;

// The footprint of the node's object, a box of that full size about its centre along its axes;
// false when its corners lie beyond the footprint's reach.
bool SetSceneryFootprint(SCENERY_OBJECT_NODE* node, const QV_VECTOR& size);
void InitialiseTrackObjects();
void InitialiseMovableObjects();
void ResetObjectFlags();
void ObjectSetUpHook();
