/*
 * Decides whether a car touches a scenery object, a knock-able object or another car, moves the
 * bodies apart and records where and along which axis they met. A cheap sphere test is offered
 * first; the footprints are then built in two stages, axes, extents and heights before corners,
 * because the corners are made from them. The push-outs read gCarFootprint and gOtherFootprint,
 * shift them along with the bodies and leave the contact in vImpactPoint and gvResponseAxis. There
 * is one footprint for each side of a pair, so a pair has to be finished before the next other
 * body is built.
 */
#include "game/car/footprint.h"

#include "game/car/carmaths.h"
#include "game/car/carrecords.h"
#include "game/car/knockobjects.h"
#include "game/flow/trackobjects.h"

#include <cstdlib>

BODY_FOOTPRINT gCarFootprint{};
BODY_FOOTPRINT gOtherFootprint{};
int gboCarFootprintBuilt = 0;
// A direction in world space. A push-out first stores the approach direction here, and
// ChooseCollisionResponseAxis may then replace it with an axis of the car.
QV_VECTOR gvResponseAxis{};
std::int32_t gnAlongThreshold = 0;
std::int32_t gnSideThreshold = 0;
QV_VECTOR gvObjectHitPoint{};

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
// A row steeper than this is no forward direction: the footprint is taken along the next row.
constexpr std::int32_t kSteepRow = 64880;
// A direction component within this gives no exit distance along its axis.
constexpr std::int32_t kAxisDeadZone = 65;
// Start value for a search for the smallest exit distance. 32000 * 65536 is 2097152000, which
// still fits in 32 bits.
constexpr std::int32_t kNoExit = 32000 * kOne;
// An impact within 1.5 of the half length is near an end, one within 0.6 of the half width is near
// a side; both together make it a corner hit.
constexpr std::int32_t kChamferLength = 98304;  // 1.5
constexpr std::int32_t kChamferWidth = 39321;   // 0.6
constexpr std::int32_t kHardAlong = 87949;      // 1.342
constexpr std::int32_t kHardSideCorner = kOne / 2;
constexpr std::int32_t kHardSideNever = 10 * kOne;
// Above this relative speed the recorded hit points are lowered, by 2.5 for an object and by 5 for
// a car.
constexpr std::int32_t kContactDropSpeed = kOne / 2;
constexpr std::int32_t kObjectContactDrop = 163840;  // 2.5
constexpr std::int32_t kCarContactDrop = 5 * kOne;
constexpr std::int32_t kHalf = 0x8000;

// The difference is taken in 64 bits: a car and an object far apart (one beyond the world's
// edge, or an object off the track grid that every car in block 0 is tested against) would take
// it past 32.
bool SpheresMeet(const QV_VECTOR& a, const QV_VECTOR& b, std::int32_t r)
{
    const std::int64_t dx = std::int64_t{a.x} - b.x;
    const std::int64_t dy = std::int64_t{a.y} - b.y;
    const std::int64_t dz = std::int64_t{a.z} - b.z;
    // Rejects pairs outside the cube of half side r. It also makes the narrowing below valid: each
    // difference that passes is no larger than r, which is itself a 32-bit value.
    if (std::llabs(dx) > r || std::llabs(dy) > r || std::llabs(dz) > r)
        return false;
    const QV_VECTOR d{static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy), static_cast<std::int32_t>(dz)};
    // The three products are added in 64 bits, as their sum can be up to three times the square of
    // r.
    const std::int64_t squares = static_cast<std::int64_t>(QvFixedMul(d.x, d.x)) + QvFixedMul(d.y, d.y) +
                                 QvFixedMul(d.z, d.z);
    // Spheres that exactly touch do not count as meeting.
    return squares < QvFixedMul(r, r);
}

// Fills all of the footprint except its corners, which BuildWorldCorners adds. The box corners are
// projected on the level axes, so a rolled or pitched body gets the larger or smaller rectangle
// that its tilt really covers.
void BuildBodyFootprint(BODY_FOOTPRINT& footprint, const QV_VECTOR rows[3], const QV_VECTOR* corners,
                        const QV_VECTOR& centre)
{
    // 64880 is 0.99, a row within about 8 degrees of vertical. Flattened, such a row would be too
    // short to give a dependable direction, so the next row is used instead.
    QV_VECTOR axis = std::abs(rows[0].y) > kSteepRow ? rows[1] : rows[0];
    axis.y = 0;
    axis = Normalise(axis);
    footprint.vAxis1 = axis;
    // The first axis turned by a quarter in the horizontal plane: (1, 0, 0) gives (0, 0, -1). It
    // needs no normalising of its own.
    footprint.vAxis2 = {axis.z, 0, -axis.x};
    // Everything starts at zero, the centre itself. The extents collect only positive projections,
    // which serves for a box whose corners lie evenly about its centre.
    footprint.nExtent1 = footprint.nExtent2 = footprint.nTop = footprint.nBottom = 0;
    for (int k = 0; k < kBoxCorners; ++k) {
        const QV_VECTOR p = VecSub(corners[k], centre);
        footprint.nExtent1 = std::max(footprint.nExtent1, Dot(p, footprint.vAxis1));
        footprint.nExtent2 = std::max(footprint.nExtent2, Dot(p, footprint.vAxis2));
        footprint.nTop = std::max(footprint.nTop, p.y);
        footprint.nBottom = std::min(footprint.nBottom, p.y);
    }
    // The heights were measured from the centre; from here on they are absolute, which HeightsMeet
    // relies on.
    footprint.nTop += centre.y;
    footprint.nBottom += centre.y;
}

// The four corners about the centre: a - b, a + b, -a - b, -a + b.
void FootprintCorners(QV_VECTOR out[kFootprintCorners], const QV_VECTOR& axis1, std::int32_t extent1,
                      const QV_VECTOR& axis2, std::int32_t extent2)
{
    const QV_VECTOR a = VecMul(axis1, extent1);
    const QV_VECTOR b = VecMul(axis2, extent2);
    out[0] = VecSub(a, b);
    out[1] = VecAdd(a, b);
    out[2] = VecSub(VecNeg(a), b);
    out[3] = VecAdd(VecNeg(a), b);
}

void BuildWorldCorners(BODY_FOOTPRINT& footprint, const QV_VECTOR& position)
{
    // The extents and axes must already be in the footprint. The corners come out relative to the
    // centre and are then carried to the position.
    FootprintCorners(footprint.avCorner, footprint.vAxis1, footprint.nExtent1, footprint.vAxis2, footprint.nExtent2);
    for (QV_VECTOR& corner : footprint.avCorner) {
        corner = VecAdd(corner, position);
        corner.y = footprint.nTop;
    }
}

QV_VECTOR Level(QV_VECTOR v)
{
    v.y = 0;
    return v;
}

// The horizontal unit direction from one point to another.
QV_VECTOR Approach(const QV_VECTOR& from, const QV_VECTOR& to)
{
    return Normalise(Level(VecSub(to, from)));
}

// A footprint that corners may be inside: its axes and extents about its centre.
struct Box {
    QV_VECTOR vCentre;
    QV_VECTOR vAxis1;
    QV_VECTOR vAxis2;
    // Half lengths: the box reaches from -nExtent1 to +nExtent1 along its first axis.
    std::int32_t nExtent1;
    std::int32_t nExtent2;
};

struct PassResult {
    bool abInside[kFootprintCorners] = {};
    bool boAny = false;
    // Stays 0 when no corner is inside, or when the direction is too short to lead out along
    // either axis.
    std::int32_t nLargestExit = 0;
};

// How far along the direction a point inside the box must go to leave it along one axis.
bool ExitAlong(std::int32_t s, std::int32_t extent, std::int32_t d, std::int32_t* exit)
{
    // The division turns a gap along the axis into a distance along the direction. With extent 2,
    // s = 1 and d = 0.5 the far edge is 1 away, so the exit is 2; with d = -0.5 it is the opposite
    // edge, 3 away, and the exit is 6. The smaller of this and the value already in exit is kept,
    // since leaving by one side is enough.
    if (d > kAxisDeadZone)
        *exit = std::min(*exit, QvFixedDiv(extent - s, d));
    else if (d < -kAxisDeadZone)
        *exit = std::min(*exit, QvFixedDiv(std::abs(-extent - s), -d));
    else
        return false;
    return true;
}

// Which of the corners lie inside the box (edges included), and the largest distance that
// moving the box by -direction needs to take an inside corner out.
PassResult CornersInBox(const QV_VECTOR corners[kFootprintCorners], const Box& box, const QV_VECTOR& direction)
{
    PassResult result;
    // A zero direction makes both of these 0, so no exit is worked out and only the inside flags
    // are of use. The overlap tests depend on that.
    const std::int32_t d1 = Dot(direction, box.vAxis1);
    const std::int32_t d2 = Dot(direction, box.vAxis2);
    for (int i = 0; i < kFootprintCorners; ++i) {
        // Height plays no part here; the callers have compared the height ranges beforehand.
        const QV_VECTOR p = Level(VecSub(corners[i], box.vCentre));
        const std::int32_t s1 = Dot(p, box.vAxis1);
        const std::int32_t s2 = Dot(p, box.vAxis2);
        if (std::abs(s1) > box.nExtent1 || std::abs(s2) > box.nExtent2)
            continue;
        result.abInside[i] = true;
        result.boAny = true;
        std::int32_t exit = kNoExit;
        // Both calls must run, because each may lower the exit. Joining them in one condition with
        // || would skip the second axis.
        const bool along1 = ExitAlong(s1, box.nExtent1, d1, &exit);
        const bool along2 = ExitAlong(s2, box.nExtent2, d2, &exit);
        if (along1 || along2)
            result.nLargestExit = std::max(result.nLargestExit, exit);
    }
    return result;
}

// The corner pass, and the push it calls for: the response axis is the approach direction and
// the bodies move apart by the largest exit distance.
template <typename Push>
PassResult PassAndPush(const QV_VECTOR corners[kFootprintCorners], const Box& box, const QV_VECTOR& direction,
                       const QV_VECTOR& approach, Push push)
{
    const PassResult result = CornersInBox(corners, box, direction);
    if (result.boAny) {
        // The axis is stored even when there is no distance to push, so a contact leaves its
        // approach direction behind in either case.
        gvResponseAxis = approach;
        if (result.nLargestExit > 0)
            push(result.nLargestExit);
    }
    return result;
}

Box BoxOf(const BODY_FOOTPRINT& footprint, const QV_VECTOR& centre)
{
    return {centre, footprint.vAxis1, footprint.vAxis2, footprint.nExtent1, footprint.nExtent2};
}

// Both passes between the car and the other body: the other body's corners in the car, then
// the car's corners in the other body, wherever the first push left it.
template <typename Push>
bool PushBodiesApart(const CAR_DYNAMICS* car, const QV_VECTOR* otherCentre, const QV_VECTOR& approach, Push push,
                     PassResult& first, PassResult& second)
{
    // The approach points from the car to the other body, so the other body's corners leave the
    // car by going forward along it.
    first = PassAndPush(gOtherFootprint.avCorner, BoxOf(gCarFootprint, car->vPosition), approach, approach, push);
    // Here the car's corners have to leave, so the direction is reversed while the stored axis
    // stays the same. Both the corners and the centre behind the pointer are read after the first
    // push; with older copies the second pass would push the same depth again.
    second =
        PassAndPush(gCarFootprint.avCorner, BoxOf(gOtherFootprint, *otherCentre), VecNeg(approach), approach, push);
    return first.boAny || second.boAny;
}

// The position and the box corners must move together, as the footprints are built from their
// difference.
void MoveCar(CAR_DYNAMICS* car, const QV_VECTOR& step)
{
    car->vPosition = VecAdd(car->vPosition, step);
    for (QV_VECTOR& corner : car->avCorner)
        corner = VecAdd(corner, step);
}

// Only the corners move. The steps given are horizontal, so the absolute heights remain right, and
// axes and extents do not depend on position.
void MoveFootprint(BODY_FOOTPRINT& footprint, const QV_VECTOR& step)
{
    for (QV_VECTOR& corner : footprint.avCorner)
        corner = VecAdd(corner, step);
}

// For the car held in gCarFootprint, whose corners have to follow it for the second pass.
void MoveFirstCar(CAR_DYNAMICS* car, const QV_VECTOR& step)
{
    MoveCar(car, step);
    MoveFootprint(gCarFootprint, step);
}

// The push that moves the other body by its share of the distance along the approach and the
// car back by the rest.
template <typename MoveOther>
auto SplitPush(CAR_DYNAMICS* car, const QV_VECTOR& approach, std::int32_t share, MoveOther moveOther)
{
    return [=](std::int32_t distance) {
        // With a share of 26214 (0.4) and a distance of 65536 the other body goes 26214 forward
        // and the car the remaining 39322 back. The car's part is taken as the difference, so
        // rounding loses none of the distance.
        const std::int32_t otherPart = QvFixedMul(distance, share);
        const QV_VECTOR step = VecMul(approach, otherPart);
        moveOther(step);
        MoveFootprint(gOtherFootprint, step);
        MoveFirstCar(car, VecNeg(VecMul(approach, distance - otherPart)));
    };
}

// The mean of the chosen points, relative to the origin given.
QV_VECTOR MeanOf(const QV_VECTOR* points, const bool* chosen, int count, const QV_VECTOR& origin)
{
    QV_VECTOR sum{};
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (!chosen[i])
            continue;
        // Taking the origin off before adding keeps the sum small even for points far out in the
        // world.
        sum = VecAdd(sum, VecSub(points[i], origin));
        ++n;
    }
    // With nothing chosen the result is the zero vector, and no division by zero takes place.
    return n == 0 ? sum : QV_VECTOR{sum.x / n, sum.y / n, sum.z / n};
}

bool AnyOf(const bool* flags)
{
    for (int i = 0; i < kFootprintCorners; ++i) {
        if (flags[i])
            return true;
    }
    return false;
}

QV_VECTOR IntoCarFrame(const CAR_DYNAMICS* car, const QV_VECTOR& v)
{
    return IntoMatrixFrame(car->mCar, v);
}

// Compares the length of the whole velocity difference, so bodies that scrape past each other
// count as well as bodies that close head on.
bool FastApart(const QV_VECTOR& a, const QV_VECTOR& b)
{
    const QV_VECTOR d = VecSub(a, b);
    return Length(d) > kContactDropSpeed;
}

// Stored heights are relative to the object's centre and the car's are absolute, so the centre is
// taken off the car's. Ranges that just touch meet. The scale is a multiplication because the
// bottom is zero or negative.
bool HeightsMeetStored(const OBJECT_FOOTPRINT& object, const QV_VECTOR& centre)
{
    return gCarFootprint.nTop - centre.y >= object.nBottom * (1 << kFootprintShift) &&
           gCarFootprint.nBottom - centre.y <= object.nTop * (1 << kFootprintShift);
}

bool HeightsMeet()
{
    return gCarFootprint.nTop >= gOtherFootprint.nBottom && gOtherFootprint.nTop >= gCarFootprint.nBottom;
}

// A stored value of 128 becomes 128 * 512 = 65536, one whole unit. The corners are set at the
// height of the centre, which the contact point uses later.
void StoredCorners(const OBJECT_FOOTPRINT& object, const QV_VECTOR& centre, QV_VECTOR out[kFootprintCorners])
{
    for (int i = 0; i < kFootprintCorners; ++i)
        out[i] = {centre.x + object.anCorner[i][0] * (1 << kFootprintShift), centre.y,
                  centre.z + object.anCorner[i][1] * (1 << kFootprintShift)};
}

Box StoredBox(const OBJECT_FOOTPRINT& object, const QV_VECTOR& centre)
{
    return {centre, object.vAxis1, object.vAxis2, object.nExtent1, object.nExtent2};
}

}  // namespace

// The cheap test to run before the footprints: it needs nothing but positions and radii.
bool CarNearSceneryObject(const CAR_DYNAMICS* car, const SCENERY_OBJECT_NODE* node, const QV_VECTOR* centre)
{
    return SpheresMeet(car->vPosition, *centre, car->nRadius + node->Footprint.nRadius);
}

bool CarNearMovingObject(const CAR_DYNAMICS* car, const MOVING_OBJECT* object)
{
    return SpheresMeet(car->vPosition, object->vCentre, car->nRadius + object->nRadius);
}

bool CarsNear(const CAR_DYNAMICS* first, const CAR_DYNAMICS* second)
{
    return SpheresMeet(first->vPosition, second->vPosition, first->nRadius + second->nRadius);
}

// The stored counterpart of BuildBodyFootprint: the heights stay relative to the centre and are
// reduced to 16 bits. It leaves nRadius and the corners untouched; ComputeObjectFootprintCorners
// supplies the latter.
void ComputeObjectFootprint(const QV_VECTOR* orientation, const QV_VECTOR* corners, OBJECT_FOOTPRINT* footprint,
                            const QV_VECTOR* centre)
{
    QV_VECTOR axis = std::abs(orientation[0].y) > kSteepRow ? orientation[1] : orientation[0];
    axis.y = 0;
    axis = Normalise(axis);
    footprint->vAxis1 = axis;
    footprint->vAxis2 = {axis.z, 0, -axis.x};
    footprint->nExtent1 = footprint->nExtent2 = 0;
    footprint->nTop = footprint->nBottom = 0;
    for (int k = 0; k < kBoxCorners; ++k) {
        const QV_VECTOR p = VecSub(corners[k], *centre);
        footprint->nExtent1 = std::max(footprint->nExtent1, Dot(p, footprint->vAxis1));
        footprint->nExtent2 = std::max(footprint->nExtent2, Dot(p, footprint->vAxis2));
        // A height of 1.0 is kept as 128. The caller must keep heights within kFootprintReach, as
        // larger ones do not fit in the 16 bits.
        const auto height = static_cast<std::int16_t>(p.y >> kFootprintShift);
        footprint->nTop = std::max(footprint->nTop, height);
        footprint->nBottom = std::min(footprint->nBottom, height);
    }
}

// ComputeCarFootprintCorners has to follow before a push-out or an overlap test, for this leaves
// the corners of the previous body in place.
void ComputeCarFootprint(const CAR_DYNAMICS* car)
{
    BuildBodyFootprint(gCarFootprint, car->avRow, car->avCorner, car->vPosition);
}

// Shares gOtherFootprint with ComputeOtherCarFootprint, so each of the two replaces what the other
// left.
void ComputeMovingObjectFootprint(const MOVING_OBJECT* object, const QV_VECTOR* corners)
{
    BuildBodyFootprint(gOtherFootprint, object->avRow, corners, object->vCentre);
}

void ComputeOtherCarFootprint(const CAR_DYNAMICS* car)
{
    BuildBodyFootprint(gOtherFootprint, car->avRow, car->avCorner, car->vPosition);
}

// Needs the axes and extents from ComputeObjectFootprint. The corners are kept relative to the
// centre, and StoredCorners adds the centre when they are used.
void ComputeObjectFootprintCorners(OBJECT_FOOTPRINT* footprint)
{
    QV_VECTOR corners[kFootprintCorners];
    FootprintCorners(corners, footprint->vAxis1, footprint->nExtent1, footprint->vAxis2, footprint->nExtent2);
    for (int i = 0; i < kFootprintCorners; ++i) {
        footprint->anCorner[i][0] = static_cast<std::int16_t>(corners[i].x >> kFootprintShift);
        footprint->anCorner[i][1] = static_cast<std::int16_t>(corners[i].z >> kFootprintShift);
    }
}

void ComputeCarFootprintCorners(const QV_VECTOR* position)
{
    BuildWorldCorners(gCarFootprint, *position);
}

void ComputeMovingObjectFootprintCorners(const QV_VECTOR* position)
{
    BuildWorldCorners(gOtherFootprint, *position);
}

// The object never moves, so the car takes the whole of each push. On 0 neither the car nor the
// response globals have been changed.
int PushCarOutOfSceneryObject(CAR_DYNAMICS* car, const SCENERY_OBJECT_NODE* node, const QV_VECTOR* centre)
{
    const OBJECT_FOOTPRINT& object = node->Footprint;
    if (!HeightsMeetStored(object, *centre))
        return 0;
    // Measured from the start position rather than the present one, so that a car already deep in
    // the object is still sent back the way it came.
    const QV_VECTOR n = Approach(car->vStartPosition, *centre);
    QV_VECTOR objectCorners[kFootprintCorners];
    StoredCorners(object, *centre, objectCorners);
    auto pushBack = [&](std::int32_t distance) { MoveFirstCar(car, VecNeg(VecMul(n, distance))); };
    const PassResult first = PassAndPush(objectCorners, BoxOf(gCarFootprint, car->vPosition), n, n, pushBack);
    const PassResult second = PassAndPush(gCarFootprint.avCorner, StoredBox(object, *centre), VecNeg(n), n, pushBack);
    if (!first.boAny && !second.boAny)
        return 0;
    QV_VECTOR contact;
    // The car's own corners have priority as the contact; the object's corners serve when none of
    // the car's was inside. Both are measured from the car's position after the pushes, so the
    // contact belongs to the separated pose.
    if (AnyOf(second.abInside)) {
        contact = MeanOf(car->avCorner, second.abInside, kFootprintCorners, car->vPosition);
        contact.y = 0;
    } else {
        contact = MeanOf(objectCorners, first.abInside, kFootprintCorners, car->vPosition);
        contact.y = centre->y - car->vPosition.y;
    }
    car->vImpactPoint = IntoCarFrame(car, contact);
    // Must come after vImpactPoint is stored, since the choice is made from it.
    ChooseCollisionResponseAxis(car);
    return 1;
}

// Besides the car this moves the object's centre and its eight box corners, so the caller's corner
// array remains usable after the push. On 0 nothing has moved.
int PushCarAndMovingObjectApart(CAR_DYNAMICS* car, MOVING_OBJECT* object, QV_VECTOR* objectCorners)
{
    if (!HeightsMeet())
        return 0;
    const QV_VECTOR n = Approach(car->vStartPosition, object->vCentre);
    // The mass class picks the share: class 0 takes the whole push, class 1 takes 0.4 of it, and
    // classes 2 and 3 stay put while the car gives way.
    auto pushApart = SplitPush(car, n, kPushShareOfClass[MovingObjectMassClass(*object)], [=](const QV_VECTOR& step) {
        object->vCentre = VecAdd(object->vCentre, step);
        for (int k = 0; k < kBoxCorners; ++k)
            objectCorners[k] = VecAdd(objectCorners[k], step);
    });
    PassResult first;
    PassResult second;
    if (!PushBodiesApart(car, &object->vCentre, n, pushApart, first, second))
        return 0;
    QV_VECTOR contact = AnyOf(second.abInside)
                            ? MeanOf(gCarFootprint.avCorner, second.abInside, kFootprintCorners, car->vPosition)
                            : MeanOf(gOtherFootprint.avCorner, first.abInside, kFootprintCorners, car->vPosition);
    // The footprint corners lie at the height of the tops, which says nothing about the height of
    // the contact, so it is levelled with the car's centre.
    contact.y = 0;
    car->vImpactPoint = IntoCarFrame(car, contact);
    // The car's centre seen from the object, both after the push, and then turned into the
    // object's own frame.
    QV_VECTOR hit = VecSub(car->vPosition, object->vCentre);
    if (FastApart(car->vVelocity, object->vVelocity))
        hit.y -= kObjectContactDrop;
    gvObjectHitPoint = IntoFrame(object->avRow, hit);
    ChooseCollisionResponseAxis(car);
    return 1;
}

// Sets an impact point for both cars but picks no car axis and leaves the two thresholds alone:
// gvResponseAxis still holds the approach direction on return.
int PushCarsApart(CAR_DYNAMICS* first, CAR_DYNAMICS* second)
{
    if (!HeightsMeet())
        return 0;
    const QV_VECTOR n = Approach(first->vStartPosition, second->vPosition);
    // Each car takes half of every push.
    auto pushApart = SplitPush(first, n, kHalf, [=](const QV_VECTOR& step) { MoveCar(second, step); });
    PassResult inFirst;
    PassResult inSecond;
    if (!PushBodiesApart(first, &second->vPosition, n, pushApart, inFirst, inSecond))
        return 0;
    const bool fast = FastApart(first->vVelocity, second->vVelocity);
    QV_VECTOR toSecond = VecSub(second->vPosition, first->vPosition);
    QV_VECTOR toFirst = VecSub(first->vPosition, second->vPosition);
    if (fast) {
        toSecond.y -= kCarContactDrop;
        toFirst.y -= kCarContactDrop;
    }
    // The impact point is the other car's centre in this car's frame, not a point on the bodywork,
    // and each car gets its own.
    first->vImpactPoint = IntoCarFrame(first, toSecond);
    second->vImpactPoint = IntoCarFrame(second, toFirst);
    return 1;
}

void ChooseCollisionResponseAxis(const CAR_DYNAMICS* car)
{
    // With any wheel off the ground the car's axes are no guide, so the approach direction already
    // in gvResponseAxis is kept.
    if (car->nWheelsOnGround != kCarWheels) {
        gnSideThreshold = kHardSideNever;
        gnAlongThreshold = kHardAlong;
        return;
    }
    const std::int32_t x = car->vImpactPoint.x;
    const std::int32_t z = car->vImpactPoint.z;
    // For a half box of 2.0 by 0.9 the limits are 0.5 and 0.3: an impact at x = 1.8, z = 0.7 is a
    // corner hit, one at x = 1.8, z = 0.1 is an end hit.
    const std::int32_t a = car->vHalfBox.x - kChamferLength;
    const std::int32_t b = car->vHalfBox.z - kChamferWidth;
    const bool nearEnd = std::abs(x) > a;
    if (nearEnd && std::abs(z) > b) {
        // Opposite corners share an axis: front and rear corners on a diagonal have x and z of
        // equal sign, those on the other diagonal have different signs.
        const bool sameSigns = (x > a) == (z > b);
        const QV_VECTOR& cornerAxis = sameSigns ? gvCornerAxisA : gvCornerAxisB;
        // How directly the car travels along the corner axis. At 60 degrees to it f is 0.5 and the
        // threshold below falls from 1.342 to 0.671. A car with no speed has no heading, so f
        // stays 1 and the division is avoided.
        std::int32_t f = kOne;
        if (car->nSpeed > 0) {
            QV_VECTOR heading;
            QvVecDivide(&heading, &car->vVelocity, car->nSpeed);
            f = std::abs(Dot(IntoCarFrame(car, heading), cornerAxis));
        }
        gvResponseAxis = OutOfMatrixFrame(car->mCar, cornerAxis);
        gnSideThreshold = kHardSideCorner;
        gnAlongThreshold = QvFixedMul(kHardAlong, f);
        return;
    }
    // An end hit answers along the car's first row; everything else, the middle of the car
    // included, answers along its third.
    gvResponseAxis = nearEnd ? car->avRow[0] : car->avRow[2];
    gnSideThreshold = kHardSideNever;
    gnAlongThreshold = kHardAlong;
}

// Both footprints must be built, corners included. Nothing is moved and no response global is
// written.
int SceneryObjectOverlapsCar(const CAR_DYNAMICS* car, const SCENERY_OBJECT_NODE* node, const QV_VECTOR* centre)
{
    const OBJECT_FOOTPRINT& object = node->Footprint;
    if (!HeightsMeetStored(object, *centre))
        return 0;
    // The stored corners are unpacked only if this first half of the test finds nothing.
    if (CornersInBox(gCarFootprint.avCorner, StoredBox(object, *centre), QV_VECTOR{}).boAny)
        return 1;
    QV_VECTOR objectCorners[kFootprintCorners];
    StoredCorners(object, *centre, objectCorners);
    return CornersInBox(objectCorners, BoxOf(gCarFootprint, car->vPosition), QV_VECTOR{}).boAny ? 1 : 0;
}

int OtherBodyOverlapsCar(const CAR_DYNAMICS* car, const QV_VECTOR* otherCentre)
{
    if (!HeightsMeet())
        return 0;
    if (CornersInBox(gOtherFootprint.avCorner, BoxOf(gCarFootprint, car->vPosition), QV_VECTOR{}).boAny)
        return 1;
    return CornersInBox(gCarFootprint.avCorner, BoxOf(gOtherFootprint, *otherCentre), QV_VECTOR{}).boAny ? 1 : 0;
}
