/*
 * Sorts the stage's knockable objects into doubly linked lists, one per track block, so that a
 * lookup by block walks just the objects standing there. InitMovingObjects or
 * RebuildMovingObjectBlockLists files the whole table by object centre; UpdateMovingObjectBlocks
 * then refiles the active objects that crossed into another block. Links and list heads are record
 * indexes plus one, turned into pointers by MovingObjectOfRef. A block keeps its entry when its
 * last object leaves, so a listed block with an empty head is a normal state. ComputeBoxCorners
 * stands apart and touches none of these tables.
 */
#include "game/car/knockobjects.h"

#include "engine/sys/debug.h"
#include "game/car/carmaths.h"
#include "game/car/damageparts.h"

MOVING_OBJECT gaMovingObjects[kMaxMovingObjects];
std::int32_t gnNumMovingObjects = 0;
std::int16_t ganMovingObjectBlock[kMovingObjectBlocks];
QvRef gauMovingObjectBlockHead[kMovingObjectBlocks];
std::int16_t gnMovingObjectBlocks = 0;
std::int16_t ganActiveMovingObjects[kMaxActiveMovingObjects];
std::int16_t gnActiveMovingObjects = 0;
QV_VECTOR gvCornerAxisA{};
QV_VECTOR gvCornerAxisB{};

namespace {

constexpr const char* kSource = "Game/C_Files/genColl";

// The chamfer cuts this much off the car's length and width at each corner.
constexpr QV_VECTOR kChamferCut{98304, 0, 39321};  // (1.5, 0, 0.6)

QvRef RefOfObject(const MOVING_OBJECT* object)
{
    // The inverse of MovingObjectOfRef: record 0 becomes handle 1 and record 499 becomes 500. The
    // pointer must point into gaMovingObjects, since the subtraction has no meaning elsewhere.
    return object == nullptr ? kNoRef : static_cast<QvRef>(object - gaMovingObjects + 1);
}

// The block that holds the point; a stage without a block grid files everything under block 0.
std::int16_t BlockOfPoint(const QV_VECTOR& point)
{
    return gboTrackGridExists ? QvFindTrackBlockForPoint(&point) : 0;
}

int FindListedBlock(std::int16_t block)
{
    for (int i = 0; i < gnMovingObjectBlocks; ++i) {
        if (ganMovingObjectBlock[i] == block)
            return i;
    }
    return -1;
}

void AddListedBlock(std::int16_t block, MOVING_OBJECT* head)
{
    // A full index drops the block without a report; the object keeps its block number but no list
    // reaches it.
    if (gnMovingObjectBlocks >= kMovingObjectBlocks)
        return;
    ganMovingObjectBlock[gnMovingObjectBlocks] = block;
    gauMovingObjectBlockHead[gnMovingObjectBlocks] = RefOfObject(head);
    ++gnMovingObjectBlocks;
}

// Files the record at the tail of its block's list, so that lists hold their objects in index
// order.
void AppendToBlockList(MOVING_OBJECT* object)
{
    object->uNext = object->uPrev = kNoRef;
    object->nTrackBlock = BlockOfPoint(object->vCentre);
    const int entry = FindListedBlock(object->nTrackBlock);
    if (entry < 0) {
        AddListedBlock(object->nTrackBlock, object);
        return;
    }
    MOVING_OBJECT* last = MovingObjectOfRef(gauMovingObjectBlockHead[entry]);
    if (last == nullptr) {
        gauMovingObjectBlockHead[entry] = RefOfObject(object);
        return;
    }
    while (MOVING_OBJECT* next = MovingObjectOfRef(last->uNext))
        last = next;
    last->uNext = RefOfObject(object);
    object->uPrev = RefOfObject(last);
}

// Files the record at the head of the list of the block already in nTrackBlock, without walking
// the list, so lists stop being in index order once objects move. The old links are overwritten,
// so the record must be out of its former list first.
void PushOnBlockList(MOVING_OBJECT* object)
{
    object->uNext = object->uPrev = kNoRef;
    const int entry = FindListedBlock(object->nTrackBlock);
    if (entry < 0) {
        AddListedBlock(object->nTrackBlock, object);
        return;
    }
    if (MOVING_OBJECT* head = MovingObjectOfRef(gauMovingObjectBlockHead[entry])) {
        head->uPrev = RefOfObject(object);
        object->uNext = RefOfObject(head);
    }
    gauMovingObjectBlockHead[entry] = RefOfObject(object);
}

// Takes the record out of its list. A record without a previous element heads a list; one that
// heads none is reported, and any list that still reaches it is cut before it, so that no list
// can run into a cycle.
void UnlinkFromBlockList(MOVING_OBJECT* object)
{
    MOVING_OBJECT* previous = MovingObjectOfRef(object->uPrev);
    MOVING_OBJECT* next = MovingObjectOfRef(object->uNext);
    if (previous != nullptr)
        previous->uNext = object->uNext;
    if (next != nullptr)
        next->uPrev = object->uPrev;
    if (previous != nullptr)
        return;
    const QvRef self = RefOfObject(object);
    bool headed = false;
    for (int i = 0; i < gnMovingObjectBlocks; ++i) {
        if (gauMovingObjectBlockHead[i] == self) {
            gauMovingObjectBlockHead[i] = object->uNext;
            headed = true;
        }
    }
    if (headed)
        return;
    QvTryBoolFailed("Moving object without a previous link heads no block list", __LINE__, kSource);
    for (int i = 0; i < gnMovingObjectBlocks; ++i) {
        for (MOVING_OBJECT* at = MovingObjectOfRef(gauMovingObjectBlockHead[i]); at != nullptr;
             at = MovingObjectOfRef(at->uNext)) {
            if (at->uNext == self)
                at->uNext = kNoRef;
        }
    }
}

int ListLength(QvRef head)
{
    int length = 0;
    // The bound stops a list that loops back on itself: the count ends at 501 instead of running
    // forever.
    for (const MOVING_OBJECT* at = MovingObjectOfRef(head); at != nullptr && length <= kMaxMovingObjects;
         at = MovingObjectOfRef(at->uNext))
        ++length;
    return length;
}

}  // namespace

MOVING_OBJECT* MovingObjectOfRef(QvRef ref)
{
    return (ref == kNoRef || ref > static_cast<QvRef>(kMaxMovingObjects)) ? nullptr : &gaMovingObjects[ref - 1];
}

// Rebuilds the index from the records' centres and leaves the active list as it is, unlike
// InitMovingObjects, which empties it.
void RebuildMovingObjectBlockLists()
{
    for (QvRef& head : gauMovingObjectBlockHead)
        head = kNoRef;
    gnMovingObjectBlocks = 0;
    for (int i = 0; i < gnNumMovingObjects; ++i)
        AppendToBlockList(&gaMovingObjects[i]);
}

void InitMovingObjects()
{
    // Zeroing the count is enough to forget old lists: heads are read just up to the count, and
    // AddListedBlock writes both halves of an entry when it is reused.
    gnMovingObjectBlocks = 0;
    gnActiveMovingObjects = 0;
    for (int i = 0; i < gnNumMovingObjects; ++i)
        AppendToBlockList(&gaMovingObjects[i]);
    QvLog("Moving Objects");
    const int cars = gnNumMechCars == 2 ? 2 : 1;
    for (int car = 0; car < cars; ++car) {
        QvLog(QvFormatString("Player %d", car));
        if (car != 0)
            continue;
        for (int i = 0; i < gnMovingObjectBlocks; ++i)
            QvLog(QvFormatString("Block = %d, Objects = %d", ganMovingObjectBlock[i],
                                 ListLength(gauMovingObjectBlockHead[i])));
    }
    // Scaled to unit length the cut is about (0.928, 0, 0.371). Swapping x and z gives normals at
    // right angles to the cut edges: A, (-0.371, 0, -0.928), to the edge (1.5, 0, -0.6), and B to
    // (1.5, 0, 0.6).
    const QV_VECTOR v = Normalise(kChamferCut);
    gvCornerAxisA = {-v.z, 0, -v.x};
    gvCornerAxisB = {-v.z, 0, v.x};
    QvLog("End");
}

void UpdateMovingObjectBlocks()
{
    for (int a = 0; a < gnActiveMovingObjects; ++a) {
        const int index = ganActiveMovingObjects[a];
        if (index < 0 || index >= gnNumMovingObjects)
            continue;
        MOVING_OBJECT* object = &gaMovingObjects[index];
        const std::int16_t block = BlockOfPoint(object->vCentre);
        if (static_cast<std::uint16_t>(block) == static_cast<std::uint16_t>(object->nTrackBlock))
            continue;
        // UnlinkFromBlockList finds the old list through the links and heads, not through
        // nTrackBlock, so the new number can be stored first; PushOnBlockList then files by it.
        object->nTrackBlock = block;
        UnlinkFromBlockList(object);
        PushOnBlockList(object);
    }
}

void LinkMovingObjectIntoBlock(MOVING_OBJECT* object)
{
    PushOnBlockList(object);
}

MOVING_OBJECT* FindMovingObjectBlockList(std::int16_t block)
{
    const int entry = FindListedBlock(block);
    return entry < 0 ? nullptr : MovingObjectOfRef(gauMovingObjectBlockHead[entry]);
}

void ComputeBoxCorners(QV_VECTOR* corners, const QV_VECTOR* centre, const QV_MATRIX* orientation,
                       const QV_VECTOR* halfSize)
{
    const auto& r = orientation->m;
    // Bit 0 of k flips z, bit 1 flips x and bit 2 picks the top. For k = 6 the local corner is
    // (-x, +y, +z) of the half size; it reaches the world as x times row 0 plus y times row 1 plus
    // z times row 2, added to the centre.
    for (int k = 0; k < kBoxCorners; ++k) {
        const std::int32_t x = (k & 2) ? -halfSize->x : halfSize->x;
        const std::int32_t y = (k & 4) ? halfSize->y : -halfSize->y;
        const std::int32_t z = (k & 1) ? -halfSize->z : halfSize->z;
        auto along = [&](int i) { return QvFixedMul(x, r[0][i]) + QvFixedMul(y, r[1][i]) + QvFixedMul(z, r[2][i]); };
        corners[k] = {centre->x + along(0), centre->y + along(1), centre->z + along(2)};
    }
}
