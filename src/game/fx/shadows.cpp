/*
 * Builds a ground outline for each car's shadow every frame and queues it for drawing per
 * viewport, in 16.16 fixed point throughout. Initialising turns the stage sun into a direction and
 * each car type's shape into roof points, so the sun and the car types must be set before it. The
 * update then lays the car's footprint on the ground, sweeps it away from the sun, may merge in
 * the roof, and eases the points onto the terrain. Drawing works on a copy of that outline, moved
 * a little toward the camera. Object shadows skip all this and come straight from a box model.
 */
#include "game/fx/shadows.h"

#include "common/engine_services.h"
#include "engine/3d/actor.h"
#include "engine/3d/model.h"
#include "engine/3d/shad.h"
#include "engine/sys/debug.h"
#include "game/car/carmaths.h"
#include "game/car/damageparts.h"
#include "game/car/gamebits.h"
#include "game/car/heightdata.h"
#include "game/flow/gamecam.h"
#include "game/flow/gameservices.h"
#include "game/flow/race.h"
#include "game/flow/stagecond.h"
#include "game/fx/effects.h"
#include "game/fx/sun.h"
#include "game/fx/weather.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr int kShapeTypes = 14;
constexpr std::int32_t kFlatGround = 64881;      // 0.99
constexpr std::int32_t kLiftShrink = 3277;       // 0.05 a unit up
constexpr std::int32_t kSmallestShrink = 26214;  // 0.4
constexpr std::int32_t kStandingUp = 19661;      // 0.3
// About 1 / 0.7, so that a standing value from 0.3 to 1.0 maps onto 0 to 1.0.
constexpr std::int32_t kRoofGain = 93650;        // 1.429
constexpr std::int32_t kFarEdgeShare = 13107;    // 0.2
constexpr std::int32_t kEaseStep = kOne / 2;
constexpr int kSecondActorSet = 2;
// The pull is a divisor: 0.5 moves a point 2 units and 1.0 moves it 1 unit. Each least distance is
// larger than its step, so a point cannot pass the camera.
constexpr std::int32_t kPlainPull = kOne / 2;
constexpr std::int32_t kPlainPullLeast = 3 * kOne;
constexpr std::int32_t kPull = kOne;
constexpr std::int32_t kPullLeast = 2 * kOne;
constexpr std::uint32_t kShadowBoxId = 6;

// The outline points K, Q, U, N of a car type's roof, the sweep of its front and rear corners,
// and two points on its centre line, in the car's own frame (x forward, z sideways).
struct SHADOW_SHAPE {
    std::int32_t k[2], q[2], u[2], n[2];
    std::int32_t front, rear;
    std::int32_t head[2], tail[2];
};

constexpr SHADOW_SHAPE kShadowShapes[kShapeTypes] = {
    {{56557, 18415}, {17367, 42598}, {-58327, 44433}, {-94371, 18415}, 45219, 64159, {133103, 5242}, {-131727, 19464}},
    {{61276, 18219}, {7012, 47906}, {-86310, 45744}, {-117702, 21430}, 49741, 68222, {119865, 2949}, {-117702, 21430}},
    {{63635, 17170}, {18022, 43712}, {-75366, 41943}, {-115933, 16449}, 28049, 43122, {119275, -2228}, {-115933, 16449}},
    {{42860, 18284}, {1835, 41680}, {-71958, 41222}, {-103415, 28377}, 39976, 71368, {124780, 393}, {-135135, 43188}},
    {{49152, 14745}, {-11075, 36896}, {-60030, 40042}, {-108855, 19136}, 36634, 56164, {117637, 5767}, {-129892, 25296}},
    {{40435, 14548}, {13500, 40435}, {-56295, 37486}, {-91357, 17170}, 50921, 53542, {126025, 7536}, {-126812, 10158}},
    {{70647, 17301}, {14942, 44957}, {-63438, 43778}, {-100859, 22347}, 50266, 81461, {127598, 3997}, {-133627, 35192}},
    {{64421, 19070}, {12713, 47644}, {-106954, 40501}, {-124977, 11337}, 38338, 42401, {120848, 7274}, {-124977, 11337}},
    {{56492, 13107}, {17301, 42532}, {-74579, 44367}, {-119668, 16384}, 50135, 61014, {125894, 5505}, {-119668, 16384}},
    {{55836, 16777}, {5832, 46333}, {-116129, 44040}, {-122748, 16973}, 48431, 62193, {126025, 3211}, {-122748, 16973}},
    {{65470, 15073}, {17694, 41680}, {-68288, 43515}, {-107610, 28573}, 36372, 59768, {123731, 2752}, {-128385, 37814}},
    {{55181, 19529}, {8060, 46137}, {-68419, 42532}, {-109051, 25690}, 49545, 75169, {118358, 5898}, {-124583, 31522}},
    {{101711, 16384}, {51445, 43843}, {-35717, 51118}, {-101974, 12058}, 43253, 47054, {116523, -3997}, {-119209, -458}},
    {{57409, 15204}, {12386, 35520}, {-61472, 37814}, {-106561, 23855}, 24772, 58916, {136970, -1572}, {-132972, 35586}},
};








QV_VECTOR Planar(const std::int32_t* p)
{
    return {p[0], 0, p[1]};
}

// The rally school counts as a single view even when the two-player flag is set.
bool SplitScreen()
{
    return IsTwoPlayerGame() && !gboInRallySchool;
}

void SetUpCarShape(CAR_SHADOW& shadow, int carType)
{
    // A copy, so that the halving below leaves the shared table as it is; a type outside the table
    // uses the first shape.
    SHADOW_SHAPE shape = kShadowShapes[carType >= 0 && carType < kShapeTypes ? carType : 0];
    if (IsBonusBit(37, 2)) {
        for (std::int32_t* pair : {shape.k, shape.q, shape.u, shape.n, shape.head, shape.tail}) {
            pair[0] /= 2;
            pair[1] /= 2;
        }
        shape.front /= 2;
        shape.rear /= 2;
    }
    const QV_VECTOR head = Planar(shape.head);
    const QV_VECTOR tail = Planar(shape.tail);
    const QV_VECTOR line = VecSub(head, tail);
    const QV_VECTOR axis = Normalise(line);
    const auto length = static_cast<std::int32_t>(QvVecLength(&line));
    const QV_VECTOR middle = VecAdd(tail, VecMul(axis, length / 2));
    // The axis turned by a quarter turn in the x-z plane, which makes axis and side the frame for
    // the roof points.
    const QV_VECTOR side{-axis.z, 0, axis.x};
    shadow.nFrontSweep = shape.front;
    shadow.nRearSweep = shape.rear;
    // How far the roof can slide along the car before K passes the head or N passes the tail. The
    // rear limit is 0 where tail and N are the same point, as in the second row, and such a roof
    // cannot slide back at all.
    shadow.nFrontLimit = Dot(VecSub(head, Planar(shape.k)), axis);
    shadow.nRearLimit = Dot(VecSub(tail, Planar(shape.n)), axis);
    QvLog(QvFormatString("%d", shadow.nFrontLimit));
    QvLog(QvFormatString("%d", shadow.nRearLimit));
    const std::int32_t* roof[kRoofPoints] = {shape.k, shape.q, shape.u, shape.n};
    // Stored relative to the middle of the centre line, so that CastRoof can set them down around
    // the middle of the far edge.
    for (int p = 0; p < kRoofPoints; ++p) {
        const QV_VECTOR offset = VecSub(Planar(roof[p]), middle);
        shadow.avRoof[p] = {Dot(offset, axis), 0, Dot(offset, side)};
    }
}

// Each point sinks or rises toward the ground under it, at most half a unit a frame.
void EaseOntoGround(CAR_SHADOW& shadow, int points)
{
    for (int i = 0; i < points; ++i) {
        QV_VECTOR& point = shadow.Outline.avPoint[i];
        QV_VECTOR normal;
        std::int16_t surface = 0;
        // The triangle and height kept from the last frame go into the lookup, and its results are
        // kept for the next one.
        const std::int32_t ground =
            HeightData_GroundUnder(&point, &normal, &surface, &shadow.anTriangle[i], shadow.anGroundHeight[i]);
        shadow.anGroundHeight[i] = ground;
        // The outline is rebuilt every frame, so the steps do not add up: with the ground 0.8
        // below a point, it sinks 0.5 and stays 0.3 above.
        point.y += std::clamp(ground - point.y, -kEaseStep, kEaseStep);
    }
}

struct GROUND_FRAME {
    QV_VECTOR n;       // the ground's normal
    QV_VECTOR a;       // the car's forward axis along the ground
    QV_VECTOR b;       // across the ground
};

GROUND_FRAME GroundFrame(const EFFECT_CAR_VIEW& car)
{
    GROUND_FRAME frame;
    frame.n = car.vGroundNormal;
    // When the car points nearly straight along the normal, its forward axis has almost no length
    // left along the ground to normalise, so the up axis gives the direction instead.
    const QV_VECTOR& along = std::abs(Dot(frame.n, car.vForward)) >= kFlatGround ? car.vUp : car.vForward;
    frame.a = Normalise(Flatten(along, frame.n));
    frame.b = Cross(frame.a, frame.n);
    return frame;
}

// How much smaller the shadow of a car clear of the ground is: 1.0 on the ground.
std::int32_t Shrink(const EFFECT_CAR_VIEW& car)
{
    bool clear = true;
    for (std::uint8_t corner : car.auCornerClear)
        clear = clear && corner != 0;
    // One corner on the ground is enough for full size.
    if (!clear)
        return kOne;
    std::int32_t lowest = car.avCorner[0].y - car.anGroundHeight[0];
    for (int c = 1; c < kCarCorners; ++c)
        lowest = std::min(lowest, car.avCorner[c].y - car.anGroundHeight[c]);
    // With the lowest corner 4 units up the result is 1.0 - 0.2 = 0.8; from 12 units up it stays
    // at 0.4.
    return std::max(kOne - std::min(kOne, QvFixedMul(kLiftShrink, lowest)), kSmallestShrink);
}

// Chooses the bare four-point footprint. Without this choice, a sun factor of 0 would only produce
// sweeps of no length.
bool PlainShadow(int car)
{
    return GetStageTimeOfDay() == kTimeOfDayNight || IsRainOrSnowStage() || SplitScreen() || boThisIsPodiumStage ||
           ganCarActorSet[car] == kSecondActorSet || gStageSun.nFactor == 0;
}

// Tells CastRoof where the far edge lies in the seven points. That edge is the long side of the
// car away from the sun.
struct SWEEP {
    int farEdge;    // the first of the far edge's two points; the roof goes in after it
    // Set when the far edge runs from front to rear, so that CastRoof can turn it round and mirror
    // the roof's sideways offsets.
    int flip;
    bool reversed;  // the roof is merged from its last point
};

// The signs of the shadow's parts along and across the car pick one of four cases. In each, the
// first four points are the footprint, starting at the corner nearest the sun, and the last three
// are the other corners moved by the sweep. Front corners t[0] and t[1] move by o1, rear corners
// t[2] and t[3] by o2. Both offsets come from one direction, so testing o1 is enough.
SWEEP SweepOutline(CAR_SHADOW& shadow, const QV_VECTOR* t, const QV_VECTOR& o1, const QV_VECTOR& o2,
                   const GROUND_FRAME& frame)
{
    const std::int32_t l = Dot(o1, frame.a);
    const std::int32_t k = Dot(o1, frame.b);
    QV_VECTOR* p = shadow.Outline.avPoint;
    SWEEP sweep{};
    // Shadow toward the front and the positive side: t[2] is the corner that stays, and points 4
    // and 5, from t[3] and t[0], form the far edge.
    if (l > 0 && k > 0) {
        const QV_VECTOR points[7] = {t[2], t[3], t[0], t[1], VecAdd(t[3], o2), VecAdd(t[0], o1), VecAdd(t[1], o1)};
        std::copy(points, points + 7, p);
        sweep = {4, 0, true};
    } else if (k > 0) {
        const QV_VECTOR points[7] = {t[1], t[2], t[3], t[0], VecAdd(t[2], o2), VecAdd(t[3], o2), VecAdd(t[0], o1)};
        std::copy(points, points + 7, p);
        sweep = {5, 0, true};
    } else if (l < 0) {
        const QV_VECTOR points[7] = {t[0], t[1], t[2], t[3], VecAdd(t[1], o1), VecAdd(t[2], o2), VecAdd(t[3], o2)};
        std::copy(points, points + 7, p);
        sweep = {4, 1, false};
    } else {
        const QV_VECTOR points[7] = {t[3], t[0], t[1], t[2], VecAdd(t[0], o1), VecAdd(t[1], o1), VecAdd(t[2], o2)};
        std::copy(points, points + 7, p);
        sweep = {5, 1, false};
    }
    return sweep;
}

// The roof cast beyond the far edge, merged into the outline between the far edge's points.
void CastRoof(CAR_SHADOW& shadow, const SWEEP& sweep, const GROUND_FRAME& frame, std::int32_t standing,
              std::int32_t shrink)
{
    QV_VECTOR* p = shadow.Outline.avPoint;
    const QV_VECTOR& first = p[sweep.farEdge];
    const QV_VECTOR& second = p[sweep.farEdge + 1];
    const QV_VECTOR middle{(first.x + second.x) / 2, (first.y + second.y) / 2, (first.z + second.z) / 2};
    // Either way the edge now points from the rear of the car to its front, the direction in which
    // the roof's x grows.
    const QV_VECTOR edge = sweep.flip ? VecSub(first, second) : VecSub(second, first);
    std::int32_t e = static_cast<std::int32_t>(QvVecLength(&edge)) / 2;
    const QV_VECTOR along = Normalise(edge);
    const QV_VECTOR across = Normalise(Cross(along, frame.n));
    // Fades the roof in as the car rights itself: a standing value of 0.65 gives 0.35 * 1.429,
    // about 0.5, before shrink.
    const std::int32_t u = QvFixedMul(QvFixedMul(standing - kStandingUp, kRoofGain), shrink);
    const std::int32_t stretch = QvFixedMul(u, gStageSun.nFactor);
    e = QvFixedMul(e, kFarEdgeShare);
    const QV_VECTOR sun{Dot(frame.a, gvShadowDirection), 0, Dot(frame.b, gvShadowDirection)};
    // Cosine of the angle between the shadow and the car's forward axis: 1.0 straight ahead, 0
    // square to the side, negative toward the rear.
    const std::int32_t c = Normalise(sun).x;
    std::int32_t x0 = QvFixedMul(e, c);
    // Keeps the slid roof within the car's own length.
    x0 = c <= 0 ? std::max(x0, shadow.nRearLimit) : std::min(x0, shadow.nFrontLimit);
    const QV_VECTOR* r = shadow.avRoof;
    QV_VECTOR roof[kRoofPoints];
    for (int i = 0; i < kRoofPoints; ++i) {
        std::int32_t x = r[i].x;
        // The widest points, Q and U, shift toward the end the shadow points to. At a cosine of
        // 1.0, Q reaches the x of K.
        if (i == 1 || i == 2)
            x += QvFixedMul(c <= 0 ? r[3].x - r[2].x : r[0].x - r[1].x, std::abs(c));
        x = QvFixedMul(x + x0, shrink);
        std::int32_t z = QvFixedMul(r[i].z, stretch);
        // The roof stands out fully when the sun is square to the car and flattens onto the edge
        // when it shines along it; a cosine of 0.5 leaves half the width.
        z -= QvFixedMul(z, std::abs(c));
        if (sweep.flip)
            z = -z;
        roof[i] = VecAdd(middle, VecAdd(VecMul(along, x), VecMul(across, z)));
    }
    // Opens a gap of four behind the far edge's first point. This has to follow the reads of both
    // edge points above, since the second one is moved here. Seven points plus four fill avPoint
    // exactly.
    const int start = sweep.farEdge + 1;
    for (int i = 6; i >= start; --i)
        p[i + kRoofPoints] = p[i];
    // The roof is stored front to rear, so it goes in backward where the outline runs from rear to
    // front.
    for (int i = 0; i < kRoofPoints; ++i)
        p[start + i] = roof[sweep.reversed ? kRoofPoints - 1 - i : i];
}

// Has to agree with the modes that UpdateCarShadow sets, because easing, scaling and pulling all
// take their loop bounds from here.
int OutlinePoints(int mode)
{
    return mode == 0 ? 4 : mode == 1 ? 7 : kShadowPoints;
}

// Scaled about its middle by the car's start scale, in the half-size mode.
void ScaleForStart(CAR_SHADOW& shadow, int car)
{
    // Only the first two cars have a start scale, and a fraction of 0 means full size.
    if (!IsBonusBit(37, 2) || car >= 2 || gnStartFraction[car] == 0)
        return;
    const int points = OutlinePoints(shadow.Outline.nMode);
    // Sums are 64-bit because up to eleven 16.16 world coordinates can overflow 32 bits.
    std::int64_t sum[3] = {};
    for (int i = 0; i < points; ++i) {
        sum[0] += shadow.Outline.avPoint[i].x;
        sum[1] += shadow.Outline.avPoint[i].y;
        sum[2] += shadow.Outline.avPoint[i].z;
    }
    const QV_VECTOR centre{static_cast<std::int32_t>(sum[0] / points), static_cast<std::int32_t>(sum[1] / points),
                           static_cast<std::int32_t>(sum[2] / points)};
    for (int i = 0; i < points; ++i) {
        QV_VECTOR& point = shadow.Outline.avPoint[i];
        // The fraction is added to 1.0, so -0.5 halves the outline.
        point = VecAdd(centre, VecMul(VecSub(point, centre), kOne + gnStartFraction[car]));
    }
}

QV_VECTOR CameraPosition(int viewport)
{
    // A viewport outside 0 and 1, or one with no camera, yields the origin.
    const QV_ACTOR* camera = viewport >= 0 && viewport < 2 ? gpCameraActor[viewport] : nullptr;
    if (camera == nullptr)
        return {};
    return {camera->WorldMatrix.m[3][0], camera->WorldMatrix.m[3][1], camera->WorldMatrix.m[3][2]};
}

void QueueShadow(const SHADOW_OUTLINE& outline)
{
    // The outline is handed over as raw bytes, so the field order of both structs has to match
    // too; the assert guards only the size.
    static_assert(sizeof(QV_SHADOW) == sizeof(SHADOW_OUTLINE));
    QV_SHADOW shadow;
    std::memcpy(&shadow, &outline, sizeof shadow);
    QvDrawShadow(&shadow);
}

}  // namespace

CAR_SHADOW gCarShadows[kMaxCars] = {};
QV_VECTOR gvShadowDirection = {};

void InitialiseShadows()
{
    // Alternating players need both slots prepared, whatever the number of cars simulated at once.
    const int count = IsTwoPlayerAlternate() && !gboInRallySchool ? 2 : gnNumMechCars;
    for (int car = 0; car < count && car < kMaxCars; ++car) {
        for (int i = 0; i < kShadowPoints; ++i) {
            gCarShadows[car].anTriangle[i] = 0;
            gCarShadows[car].anGroundHeight[i] = 0;
        }
    }
    const QV_VECTOR& sun = gStageSun.vPosition;
    // Dividing by the largest part keeps every part within 1.0 before normalising: a sun at (300,
    // 400, 0) becomes (-0.75, -1, 0) and then (-0.6, -0.8, 0). The 1 in the list prevents a
    // division by zero.
    const std::int32_t largest = std::max({std::abs(sun.x), std::abs(sun.y), std::abs(sun.z), 1});
    const QV_VECTOR away{-QvFixedDiv(sun.x, largest), -QvFixedDiv(sun.y, largest), -QvFixedDiv(sun.z, largest)};
    gvShadowDirection = Normalise(away);
    for (int car = 0; car < count && car < kMaxCars; ++car)
        SetUpCarShape(gCarShadows[car], gaCarDynamics[car].nCarType);
}

void UpdateCarShadows()
{
    for (int car = 0; car < gnNumMechCars && car < kMaxCars; ++car)
        gCarShadows[car].boReady = 0;
    for (int car = 0; car < gnNumMechCars && car < kMaxCars; ++car)
        UpdateCarShadow(car);
}

void UpdateCarShadow(int car)
{
    const EFFECT_CAR_VIEW& view = gaEffectCarView[car];
    CAR_SHADOW& shadow = gCarShadows[car];
    const GROUND_FRAME frame = GroundFrame(view);
    std::int32_t f = 0;
    std::int32_t s = 0;
    // The largest reach along each axis, so the footprint is a rectangle centred on the car even
    // when the corners are uneven.
    for (const QV_VECTOR& corner : view.avCorner) {
        const QV_VECTOR offset = VecSub(corner, view.vPosition);
        f = std::max(f, Dot(offset, frame.a));
        s = std::max(s, Dot(offset, frame.b));
    }
    const QV_VECTOR fa = VecMul(frame.a, f);
    const QV_VECTOR sb = VecMul(frame.b, s);
    // In order round the car: front and rear follow the sign of fa, the sides the sign of sb.
    // SweepOutline depends on this order.
    QV_VECTOR t[4] = {VecAdd(fa, sb), VecSub(fa, sb), VecSub(VecMul(sb, -kOne), fa), VecSub(sb, fa)};
    const QV_VECTOR under{view.avCorner[1].x, view.anGroundHeight[1], view.avCorner[1].z};
    // Moves the car's position along the normal onto the plane through the ground under corner 1.
    // On level ground it keeps x and z and takes that ground height.
    const QV_VECTOR anchor = VecAdd(view.vPosition, VecMul(frame.n, Dot(VecSub(under, view.vPosition), frame.n)));
    const std::int32_t shrink = Shrink(view);
    // Shrinks before adding the anchor, so that the footprint contracts about the car's own spot
    // and not about the world origin.
    for (QV_VECTOR& point : t)
        point = VecAdd(shrink != kOne ? VecMul(point, shrink) : point, anchor);

    if (PlainShadow(car)) {
        std::copy(t, t + 4, shadow.Outline.avPoint);
        shadow.Outline.nMode = 0;
        // In split screen the footprint stays flat in the ground plane and gets the larger pull
        // when drawn.
        if (!SplitScreen())
            EaseOntoGround(shadow, 4);
    } else {
        const QV_VECTOR d = Flatten(gvShadowDirection, frame.n);
        // A car in the air casts a shorter sweep as well as a smaller footprint.
        const std::int32_t sweep = QvFixedMul(shrink, gStageSun.nFactor);
        const QV_VECTOR o1 = VecMul(d, QvFixedMul(shadow.nFrontSweep, sweep));
        const QV_VECTOR o2 = VecMul(d, QvFixedMul(shadow.nRearSweep, sweep));
        const SWEEP swept = SweepOutline(shadow, t, o1, o2, frame);
        const std::int32_t standing = Dot(view.vPhysicsUp, frame.n);
        // A value of 0.3 is a tilt of about 72 degrees from the ground's normal; past that the
        // roof is left out.
        if (standing <= kStandingUp) {
            shadow.Outline.nMode = 1;
        } else {
            shadow.Outline.nMode = 2;
            CastRoof(shadow, swept, frame, standing, shrink);
        }
        // Comes after the roof is merged, since that renumbers the points and the mode decides how
        // many are eased.
        EaseOntoGround(shadow, OutlinePoints(shadow.Outline.nMode));
    }
    // Scaling comes last, so the ground is looked up under the full-size outline.
    ScaleForStart(shadow, car);
    shadow.boReady = 1;
}

void PullShadowTowardCamera(SHADOW_OUTLINE& outline, const QV_VECTOR& camera, bool splitPlain)
{
    const std::int32_t k = splitPlain ? kPlainPull : kPull;
    const std::int32_t least = splitPlain ? kPlainPullLeast : kPullLeast;
    for (int i = 0; i < OutlinePoints(outline.nMode); ++i) {
        QV_VECTOR& point = outline.avPoint[i];
        const QV_VECTOR toward = VecSub(camera, point);
        const auto distance = static_cast<std::int32_t>(QvVecLength(&toward));
        if (distance <= least)
            continue;
        // Dividing by distance * k leaves a step of 1 / k at any distance: 10 units away with k at
        // 0.5, the divisor is 5 and the step 2 units.
        const std::int32_t divisor = QvFixedMul(distance, k);
        point = VecAdd(point, {QvFixedDiv(toward.x, divisor), QvFixedDiv(toward.y, divisor), QvFixedDiv(toward.z, divisor)});
    }
}

void DrawCarShadows(int viewport)
{
    const QV_VECTOR camera = CameraPosition(viewport);
    for (int car = 0; car < gnNumMechCars && car < kMaxCars; ++car) {
        const CAR_SHADOW& shadow = gCarShadows[car];
        // A car's own shadow is left out of its viewport while that view uses the car camera.
        if (!shadow.boReady || (car == viewport && gaEffectCarView[car].boCarCamera))
            continue;
        // The pull changes the points, so it works on a copy; otherwise it would build up from one
        // viewport to the next.
        SHADOW_OUTLINE outline = shadow.Outline;
        PullShadowTowardCamera(outline, camera, outline.nMode == 0 && SplitScreen());
        QueueShadow(outline);
    }
}

void DrawObjectShadow(QV_ACTOR* actor, int viewport)
{
    // The child box gives only the size; position and axes come from the actor itself.
    QV_ACTOR* box = actor != nullptr ? QvFindActorById(actor->pChild, kShadowBoxId) : nullptr;
    if (box == nullptr || box->pModel == nullptr)
        return;
    const auto* model = static_cast<const QV_MODEL*>(box->pModel);
    const auto& m = actor->WorldMatrix.m;
    QV_VECTOR axes[3];
    // A model's extent is its half box, so the shadow is as wide as the object.
    const std::int32_t extents[3] = {model->Extent.x, model->Extent.y, model->Extent.z};
    for (int row = 0; row < 3; ++row) {
        const QV_VECTOR axis{m[row][0], m[row][1], m[row][2]};
        // The length of the matrix row carries any scale of the actor into the half size.
        const std::int32_t half = QvFixedMul(extents[row], static_cast<std::int32_t>(QvVecLength(&axis)));
        // A box with no size along one axis casts no shadow.
        if (half == 0)
            return;
        axes[row] = VecMul(Normalise(axis), half);
    }
    // One half height down from the actor's origin along its own second axis, the level of the
    // box's underside.
    const QV_VECTOR base = VecSub({m[3][0], m[3][1], m[3][2]}, axes[1]);
    SHADOW_OUTLINE outline{};
    outline.avPoint[0] = VecAdd(VecAdd(base, axes[0]), axes[2]);
    outline.avPoint[1] = VecSub(VecAdd(base, axes[0]), axes[2]);
    outline.avPoint[2] = VecSub(VecSub(base, axes[0]), axes[2]);
    outline.avPoint[3] = VecAdd(VecSub(base, axes[0]), axes[2]);
    // Four corners of that underside, which are not eased onto the terrain as a car's are.
    outline.nMode = 0;
    PullShadowTowardCamera(outline, CameraPosition(viewport), false);
    QueueShadow(outline);
}
