/*
 * Tests a car against the wall lines of its track block and carries out what each kind asks:
 * barriers push the car back, others queue co-driver calls, stamp splits, change clip distances or
 * request recovery. TestCarAgainstWallLines resets the shared gTest and passes the block's lines
 * that are not yet done to ActOnLine. The helpers speak through gTest, so PassesGate has to record
 * the side the car came from before the corners are classified, and classification has to come
 * before the deepest corner is sought. A push moves the car at once, and later lines in the walk
 * see its new place.
 */
#include "game/car/walllines.h"

#include "common/engine_services.h"
#include "engine/3d/line.h"
#include "engine/3d/rendr.h"
#include "engine/3d/tblk.h"
#include "game/car/carrecords.h"
#include "game/car/forcefeedback.h"
#include "game/car/gamebits.h"
#include "game/car/impactdamage.h"
#include "game/car/points.h"
#include "game/car/wallcalls.h"
#include "game/flow/gamecam.h"
#include "game/flow/gamedisp.h"
#include "game/flow/gamestates.h"
#include "game/flow/gameservices.h"
#include "game/flow/sstest.h"
#include "game/flow/stageclock.h"
#include "game/flow/stagecond.h"
#include "game/flow/stagefiles.h"
#include "game/hud/catseyes.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr std::int32_t kFarAway = 10000 * kOne;
constexpr std::int32_t kBounce = -6553;  // -0.1
constexpr std::int32_t kSteepForward = 64880;  // 0.99
// Close to the largest whole number a signed 16.16 value can hold, so it loses to an ordinary
// travel in a minimum.
constexpr std::int32_t kNoTravel = 32000 * kOne;
constexpr std::int32_t kScrapeSpeed = 655;  // 0.01 a tick
constexpr std::int32_t kRollSpeed = 78643;  // 1.2
constexpr std::int32_t kTurnLimit = 216268;  // 3.3
constexpr std::int32_t kTorqueLimit = 8 * kOne;
constexpr std::int32_t kJoltDecay = 19660;  // 0.3
constexpr int kFinishSplit = 8;
constexpr int kNightSeconds = 12;
constexpr int kReversedByte = 37;
constexpr int kReversedBit = 3;
constexpr std::int32_t kZoneDistances[] = {50 * kOne, 75 * kOne, 100 * kOne, 150 * kOne, 250 * kOne};
// Collision sounds of the barrier kinds 12 to 20.
constexpr int kBarrierSounds[] = {2, 3, 5, 6, 13, 16, 0, 15, 9};
// The debug drawing's colours (red, green, blue, alpha) of co-driver calls, split lines,
// rally-school lines and every other kind.
constexpr std::uint8_t kCallColour[] = {255, 0, 0, 255};
constexpr std::uint8_t kSplitColour[] = {0, 255, 0, 255};
constexpr std::uint8_t kSchoolColour[] = {0, 0, 255, 255};
constexpr std::uint8_t kOtherColour[] = {255, 255, 255, 255};

// The state of one car's walk over its block's lines, shared by all cars.
struct WALL_TEST {
    CAR_DYNAMICS* car;
    const WALL_LINE* line;
    // The extents are measured once per walk. A push shifts the position and corners together
    // without turning the car, so they stay valid.
    bool extentsDone;
    QV_VECTOR heading;
    QV_VECTOR side;
    std::int32_t headingExtent;
    std::int32_t sideExtent;
    bool cameFromBehind;
    // Signed distance of each corner from the plane: negative in front, positive behind.
    std::int32_t depth[kCarCorners];
    // These two count the eight corners by side of the endless plane; the lists below hold just
    // the corners that also pass the span and depth tests.
    int inFront;
    int behind;
    int front[kCarCorners];
    int numFront;
    int back[kCarCorners];
    int numBack;
    int deepest;
};

WALL_TEST gTest;

// A car far from a line (beyond the world's edge, or the line filed under a far block) gives
// differences and products held at the ends of 32 bits, which keep their signs.
std::int32_t Dot(const QV_VECTOR& a, const QV_VECTOR& b)
{
    const std::int64_t sum = ((std::int64_t{a.x} * b.x) >> 16) + ((std::int64_t{a.y} * b.y) >> 16) +
                             ((std::int64_t{a.z} * b.z) >> 16);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

QV_VECTOR Sub(const QV_VECTOR& a, const QV_VECTOR& b)
{
    return {HeldDifference(a.x, b.x), HeldDifference(a.y, b.y), HeldDifference(a.z, b.z)};
}

QV_VECTOR Scaled(const QV_VECTOR& v, std::int32_t s)
{
    return {QvFixedMul(v.x, s), QvFixedMul(v.y, s), QvFixedMul(v.z, s)};
}

void Add(QV_VECTOR& a, const QV_VECTOR& b)
{
    a.x += b.x;
    a.y += b.y;
    a.z += b.z;
}

// n . (e0 - X): negative in front of the line, positive behind it.
std::int32_t LineSide(const WALL_LINE& line, const QV_VECTOR& point)
{
    return Dot(line.vNormal, Sub(line.vEnd0, point));
}

// Projects a world vector on the three rows of the car's matrix.
QV_VECTOR IntoCarSpace(const CAR_DYNAMICS& car, const QV_VECTOR& v)
{
    const QV_MATRIX& m = car.mCar;
    return {QvFixedMul(v.x, m.m[0][0]) + QvFixedMul(v.y, m.m[0][1]) + QvFixedMul(v.z, m.m[0][2]),
            QvFixedMul(v.x, m.m[1][0]) + QvFixedMul(v.y, m.m[1][1]) + QvFixedMul(v.z, m.m[1][2]),
            QvFixedMul(v.x, m.m[2][0]) + QvFixedMul(v.y, m.m[2][1]) + QvFixedMul(v.z, m.m[2][2])};
}

// Uses the same matrix transposed, which undoes IntoCarSpace as long as the matrix is a pure
// rotation.
QV_VECTOR OutOfCarSpace(const CAR_DYNAMICS& car, const QV_VECTOR& v)
{
    const QV_MATRIX& m = car.mCar;
    return {QvFixedMul(v.x, m.m[0][0]) + QvFixedMul(v.y, m.m[1][0]) + QvFixedMul(v.z, m.m[2][0]),
            QvFixedMul(v.x, m.m[0][1]) + QvFixedMul(v.y, m.m[1][1]) + QvFixedMul(v.z, m.m[2][1]),
            QvFixedMul(v.x, m.m[0][2]) + QvFixedMul(v.y, m.m[1][2]) + QvFixedMul(v.z, m.m[2][2])};
}

// The corners have to move with the position, because later lines in the same walk are tested
// against avCorner.
void MoveCar(CAR_DYNAMICS& car, const QV_VECTOR& by)
{
    Add(car.vPosition, by);
    for (QV_VECTOR& corner : car.avCorner)
        Add(corner, by);
}

std::int32_t TicksPerSecond()
{
    return gboFiftyHertz ? 50 : 25;
}

bool IsReversedStage()
{
    return IsBonusBit(kReversedByte, kReversedBit) != 0;
}

bool IsSplitScreenGame()
{
    return IsTwoPlayerGame() != 0;
}

bool IsNight()
{
    return GetStageTimeOfDay() == kTimeOfDayNight;
}

// Step 1 of the crossing tests: the car is near the plane, and for a front-only line it came
// from the front.
bool PassesGate(const WALL_LINE& line, bool twoSided)
{
    const CAR_DYNAMICS& car = *gTest.car;
    const std::int32_t before = LineSide(line, car.vStartPosition);
    const std::int32_t now = LineSide(line, car.vPosition);
    // Widened to 64 bits because a held distance may be the lowest 32-bit value, which has no
    // positive counterpart.
    if (std::llabs(now) > 2 * static_cast<std::int64_t>(car.nRadius))
        return false;
    if (!twoSided && before > 0)
        return false;
    // A start exactly on the plane counts as coming from behind, though a front-only line still
    // accepts it.
    gTest.cameFromBehind = before >= 0;
    return true;
}

// The point lies between the ends when its offsets to them differ in sign: -3 and 2 is inside, 1
// and 6 is outside. An offset of zero, level with an end, counts as inside.
bool WithinSpan(std::int32_t a0, std::int32_t a1)
{
    return a0 == 0 || a1 == 0 || (a0 < 0) != (a1 < 0);
}

// Sorts the corners by side of the plane and lists those that matter for contact. It reads
// cameFromBehind, so PassesGate has to have run for this line.
void ClassifyCarCorners(const WALL_LINE& line)
{
    const CAR_DYNAMICS& car = *gTest.car;
    // The normal turned a quarter in the horizontal plane, so height plays no part in the span
    // test.
    const QV_VECTOR along{-line.vNormal.z, 0, line.vNormal.x};
    gTest.inFront = gTest.behind = gTest.numFront = gTest.numBack = 0;
    for (int i = 0; i < kCarCorners; ++i) {
        const QV_VECTOR& c = car.avCorner[i];
        const std::int32_t a0 = Dot(along, Sub(line.vEnd0, c));
        const std::int32_t a1 = Dot(along, Sub(line.vEnd1, c));
        const std::int32_t d = LineSide(line, c);
        gTest.depth[i] = d;
        const bool inFront = d < 0;
        ++(inFront ? gTest.inFront : gTest.behind);
        if (!WithinSpan(a0, a1))
            continue;
        const bool onSideCameFrom = gTest.cameFromBehind ? !inFront : inFront;
        if (!onSideCameFrom) {
            const std::int32_t u = LineSide(line, car.avWallCorner[i]);
            // A corner past the plane is not listed when it is less deep than its avWallCorner
            // position: 0.2 against 0.5 is skipped, 0.2 against 0.1 is kept. It still counts in
            // the side totals.
            if ((d > 0 && d < u) || (d < 0 && u < d))
                continue;
        }
        if (inFront)
            gTest.front[gTest.numFront++] = i;
        else
            gTest.back[gTest.numBack++] = i;
    }
}

bool Straddles()
{
    return gTest.numFront > 0 && gTest.numBack > 0;
}

// True when the eight corners lie on the side opposite the one the car started from, as happens
// when a fast car clears the line in one tick.
bool PassedWhole()
{
    return (gTest.behind == kCarCorners && !gTest.cameFromBehind) ||
           (gTest.inFront == kCarCorners && gTest.cameFromBehind);
}

// The crossing test for lines that trigger something without stopping the car. Straddling the line
// counts, and so does having gone wholly from behind to in front with at least one corner listed.
bool TestCarCrossesLine(const WALL_LINE& line, bool twoSided)
{
    if (!PassesGate(line, twoSided))
        return false;
    ClassifyCarCorners(line);
    if (Straddles())
        return true;
    const bool listed = gTest.numFront > 0 || gTest.numBack > 0;
    return listed && gTest.inFront == kCarCorners && gTest.cameFromBehind;
}

bool IsCarOutsideLineHeights(const WALL_LINE& line)
{
    const std::int32_t low = std::min(line.vEnd0.y, line.vEnd1.y);
    const std::int32_t high = std::max(line.vEnd0.y, line.vEnd1.y);
    // One corner strictly between the two end heights is enough to be inside, so a line whose ends
    // are equally high contains no corner.
    for (const QV_VECTOR& corner : gTest.car->avCorner)
        if (corner.y > low && corner.y < high)
            return false;
    return true;
}

void ComputeCarBoxExtents()
{
    if (gTest.extentsDone)
        return;
    gTest.extentsDone = true;
    const CAR_DYNAMICS& car = *gTest.car;
    const QV_VECTOR& forward = car.avRow[0];
    // With the nose nearly straight up or down, the forward row has too little horizontal length
    // to give a heading, so the up row is used.
    const QV_VECTOR& axis = std::abs(forward.y) > kSteepForward ? car.avRow[1] : forward;
    const QV_VECTOR flat{axis.x, 0, axis.z};
    QvVecNormalise(&gTest.heading, &flat);
    gTest.side = {gTest.heading.z, 0, -gTest.heading.x};
    gTest.headingExtent = gTest.sideExtent = 0;
    for (const QV_VECTOR& corner : car.avCorner) {
        const QV_VECTOR e = Sub(corner, car.vPosition);
        // The largest reach on the positive side serves as the half size for both sides.
        gTest.headingExtent = std::max(gTest.headingExtent, Dot(e, gTest.heading));
        gTest.sideExtent = std::max(gTest.sideExtent, Dot(e, gTest.side));
    }
}

// The distance to leave the box through the faces across `direction`, held at kNoTravel: a
// direction only just off the faces' own takes the quotient past 32 bits.
std::int32_t TravelOut(std::int32_t extent, std::int32_t along, std::int32_t direction)
{
    if (direction == 0)
        return kNoTravel;
    // Takes the distance to the face the point is heading for. With extent 2.0, along 0.5 and
    // direction 0.5 the travel is 1.5 / 0.5 = 3.0; with direction -0.5 it is 2.5 / 0.5 = 5.0.
    const std::int64_t room = direction > 0 ? std::int64_t{extent} - along : std::int64_t{along} + extent;
    const std::int64_t travel = room * kOne / std::llabs(direction);
    return static_cast<std::int32_t>(std::min<std::int64_t>(travel, kNoTravel));
}

// Handles a line end that has got inside the car's box. The car is moved back along the path from
// its start position to that end until the point meets the first face. It returns false when the
// point is outside the box or when there is no horizontal path to follow.
bool PushCarOffLineEnd(const QV_VECTOR& point)
{
    ComputeCarBoxExtents();
    CAR_DYNAMICS& car = *gTest.car;
    QV_VECTOR e = Sub(point, car.vPosition);
    e.y = 0;
    const std::int32_t a = Dot(e, gTest.heading);
    const std::int32_t b = Dot(e, gTest.side);
    if (std::abs(a) > gTest.headingExtent || std::abs(b) > gTest.sideExtent)
        return false;
    QV_VECTOR m = Sub(point, car.vStartPosition);
    m.y = 0;
    QV_VECTOR u;
    if (QvVecNormalise(&u, &m) == 0)
        return false;
    const std::int32_t travel = std::min(TravelOut(gTest.headingExtent, a, Dot(u, gTest.heading)),
                                         TravelOut(gTest.sideExtent, b, Dot(u, gTest.side)));
    // Moving the car backwards along u is the same as sliding the point forwards through the box.
    MoveCar(car, Scaled(u, -travel));
    return true;
}

bool TestCarAgainstLineEnds(const WALL_LINE& line)
{
    CAR_DYNAMICS& car = *gTest.car;
    const std::int64_t reach = 2 * static_cast<std::int64_t>(car.vBox.x);
    const std::int64_t radiusSquared = QvFixedMul(car.nRadius, car.nRadius);
    bool pushed = false;
    for (const QV_VECTOR* end : {&line.vEnd0, &line.vEnd1}) {
        const QV_VECTOR e = Sub(*end, car.vPosition);
        // A quick box test first, which also keeps the squares below to nearby distances.
        if (std::abs(e.x) > reach || std::abs(e.z) > reach)
            continue;
        const std::int64_t squared = static_cast<std::int64_t>(QvFixedMul(e.x, e.x)) + QvFixedMul(e.z, e.z);
        // The second end is tested against the car as moved by the first.
        if (squared < radiusSquared && PushCarOffLineEnd(*end))
            pushed = true;
    }
    if (pushed)
        car.boTouchingBarrier = 1;
    return pushed;
}

// The corner to put back on the plane, or -1 when the car neither straddles the line nor passed
// it whole.
int FindDeepestCorner()
{
    const bool straddles = Straddles();
    const bool listed = gTest.numFront > 0 || gTest.numBack > 0;
    // Merely being beyond the plane is not enough: some corner has to lie within the line's span.
    if (!straddles && !(listed && PassedWhole()))
        return -1;
    static constexpr int kAll[kCarCorners] = {0, 1, 2, 3, 4, 5, 6, 7};
    const int* corners = kAll;
    int count = kCarCorners;
    // When straddling, the search is limited to listed corners that went through. When the car has
    // passed whole, it covers the eight, so the push brings the entire box back.
    if (straddles) {
        corners = gTest.cameFromBehind ? gTest.front : gTest.back;
        count = gTest.cameFromBehind ? gTest.numFront : gTest.numBack;
    }
    int deepest = -1;
    std::int32_t best = gTest.cameFromBehind ? kFarAway : -kFarAway;
    for (int k = 0; k < count; ++k) {
        const int i = corners[k];
        // The sign follows the side the car came from. From the front, depths 0.1 and 0.4 give
        // 0.4; from behind, -0.1 and -0.4 give -0.4.
        const bool deeper = gTest.cameFromBehind ? gTest.depth[i] < best : gTest.depth[i] > best;
        if (deeper) {
            best = gTest.depth[i];
            deepest = i;
        }
    }
    return deepest;
}

// The movement since the start position less its part along the normal, which leaves the slide
// along the wall.
QV_VECTOR ScrapeMotion(const CAR_DYNAMICS& car, const QV_VECTOR& normal)
{
    const QV_VECTOR moved = Sub(car.vPosition, car.vStartPosition);
    return Sub(moved, Scaled(normal, Dot(moved, normal)));
}

void ThrowSparks(const CAR_DYNAMICS& car, const QV_VECTOR& motion, std::int32_t speed, int corner, int player)
{
    SPARK_EMITTER& sparks = gaSparkEmitter[car.nSlot & 7];
    sparks.vCarMotion = motion;
    // Sparks fly against the motion, as a unit vector. The speed divides here, so it must not be
    // zero; ScrapeEffects calls in only above kScrapeSpeed.
    sparks.vDirection = {-QvFixedDiv(motion.x, speed), -QvFixedDiv(motion.y, speed), -QvFixedDiv(motion.z, speed)};
    // Grows with speed and is full from 1.5 up: a speed of 0.75 gives 1.0, and 1.5 or more gives
    // 2.0.
    sparks.nIntensity = 2 * std::min(QvFixedDiv(speed, kOne + kOne / 2), kOne);
    sparks.boActive = 1;
    const bool frontCorner = corner < 2;
    // Starting from the box corner, the contact point is raised by half the wheel height and then
    // shifted along the car's own axes.
    const std::int32_t up = (frontCorner ? car.nFrontWheelHeight : car.nRearWheelHeight) / 2;
    const std::int32_t forward = frontCorner ? -kOne / 10 : kOne / 5;
    const std::int32_t across = (corner == 0 || corner == 2) ? -kOne / 10 : kOne / 10;
    QV_VECTOR point = car.avCorner[corner];
    Add(point, Scaled(car.avRow[1], up));
    Add(point, Scaled(car.avRow[0], forward));
    Add(point, Scaled(car.avRow[2], across));
    sparks.vContactPoint = point;
    MuddyUp_CountHit(player, corner, 0);
}

void ScrapeEffects(const CAR_DYNAMICS& car, const WALL_LINE& line, int subtype, int player)
{
    const bool sparkKind = subtype == 14 || subtype == 15 || subtype == 18;
    if (!sparkKind && subtype != WALL_WHEEL_EFFECT_BARRIER)
        return;
    const QV_VECTOR motion = ScrapeMotion(car, line.vNormal);
    const std::int32_t speed = static_cast<std::int32_t>(QvVecLength(&motion));
    // Folds corners 4 to 7 onto 0 to 3, since the effects are given a wheel corner.
    const int corner = gTest.deepest % 4;
    if (subtype == WALL_WHEEL_EFFECT_BARRIER)
        RequestWheelEffect(player, corner, speed);
    else if (speed > kScrapeSpeed)
        ThrowSparks(car, motion, speed, corner, player);
}

void FirstContactEffects(const CAR_DYNAMICS& car, const WALL_LINE& line, int subtype, int smashKind,
                         std::int32_t strength, const QV_VECTOR& contact)
{
    // The smash sound depends on its kind alone and plays even when the strength is zero; the
    // collision sound and force feedback need a positive strength.
    if (smashKind != 0)
        PrangSnd_Bump(smashKind, &contact);
    if (strength <= 0)
        return;
    // The range check keeps the index inside the nine-entry sound table; plain barriers, passed as
    // 0, make no collision sound.
    if (subtype >= WALL_FIRST_SOUND_BARRIER && subtype <= WALL_LAST_SOUND_BARRIER)
        PrangSnd_Collision(strength, &contact, kBarrierSounds[subtype - WALL_FIRST_SOUND_BARRIER]);
    ForceFeedbackJolt(car.nSlot, strength, kJoltDecay);
    const QV_VECTOR offset = Scaled(line.vNormal, Dot(Sub(car.vPosition, line.vEnd0), line.vNormal));
    ForceFeedbackImpact(car.nSlot, &offset, 2 * strength, 2 * kOne, 0);
}

std::int32_t Clamp(std::int32_t v, std::int32_t limit)
{
    return std::clamp(v, -limit, limit);
}

// Turns the velocity change of a hit into a turning impulse about the car's centre, with the
// deepest corner as lever arm. A change above 1.2 also starts a roll, which alters the arm and
// gains used further down.
void TurnResponse(CAR_DYNAMICS& car, const QV_VECTOR& dv)
{
    if (QvVecLength(&dv) > static_cast<std::uint32_t>(kRollSpeed)) {
        car.boRolling = 1;
        car.boRollBegun = 1;
    }
    QV_VECTOR a = Scaled(dv, 2 * kOne + kOne / 2);
    const std::uint32_t length = QvVecLength(&a);
    // Shortens the vector without changing its direction. A change of 1.4 scales to 3.5 and is cut
    // to 3.3.
    if (length > static_cast<std::uint32_t>(kTurnLimit))
        a = Scaled(a, QvFixedDiv(kTurnLimit, static_cast<std::int32_t>(length)));
    a = IntoCarSpace(car, a);
    QV_VECTOR r = Sub(car.avCorner[gTest.deepest], car.vPosition);
    // Lowering the arm by 20 has to happen in world space, before the conversion, so that down
    // still means down; it makes tipping outweigh turning.
    if (car.boRolling)
        r.y -= 20 * kOne;
    r = IntoCarSpace(car, r);
    QV_VECTOR torque;
    QvVecCross(&torque, &a, &r);
    if (car.boRolling) {
        // While rolling, the tipping axes are strengthened and the car gets an upward kick of 0.5.
        torque.x = QvFixedMul(torque.x, 40 * kOne);
        torque.z = QvFixedMul(torque.z, 20 * kOne);
        car.vVelocity.y += kOne / 2;
    }
    // Each axis is limited separately to 8 either way, then added to what earlier hits in the tick
    // have left.
    car.vImpulseTorque.x += Clamp(torque.x, kTorqueLimit);
    car.vImpulseTorque.y += Clamp(torque.y, kTorqueLimit);
    car.vImpulseTorque.z += Clamp(torque.z, kTorqueLimit);
}

// Aims two units from the car's centre toward the line and clamps the result to the half box,
// which gives a point on or within the box in car space.
QV_VECTOR ImpactPoint(const CAR_DYNAMICS& car, const WALL_LINE& line)
{
    const std::int32_t sign = Dot(Sub(line.vEnd0, car.vPosition), line.vNormal) > 0 ? 2 : -2;
    const QV_VECTOR w = Scaled(line.vNormal, sign * kOne);
    const QV_VECTOR local = IntoCarSpace(car, w);
    return {Clamp(local.x, car.vHalfBox.x), Clamp(local.y, car.vHalfBox.y), Clamp(local.z, car.vHalfBox.z)};
}

// The invisible wall: puts the deepest corner back on the line's plane, cuts the speed into the
// line to a tenth and reverses it, and plays the hit.
bool PushCarOffBarrierLine(const WALL_LINE& line, int subtype, int player)
{
    const bool twoSided = line.nTwoSided != 0;
    if (!PassesGate(line, twoSided))
        return false;
    // The ends come before classification because a push moves the corners. Two-sided lines had
    // theirs tested in BarrierLine.
    const bool endsPushed = !twoSided && TestCarAgainstLineEnds(line);
    ClassifyCarCorners(line);
    gTest.deepest = FindDeepestCorner();
    if (gTest.deepest < 0)
        return endsPushed;
    CAR_DYNAMICS& car = *gTest.car;
    const QV_VECTOR& n = line.vNormal;
    const std::int32_t depth = gTest.depth[gTest.deepest];
    // Depth is measured against the normal's direction, so adding normal x depth puts the corner
    // on the plane from either side.
    if (depth != 0)
        MoveCar(car, Scaled(n, depth));
    const std::int32_t vn = Dot(car.vVelocity, n);
    // No speed across the line means no impulse, so damage, sound and turning are skipped, but the
    // contact is still recorded.
    if (vn == 0) {
        car.boTouchingBarrier = 1;
        return true;
    }
    // Removes the speed across the line and adds a tenth of it reversed: 2.0 becomes -0.2, a
    // change of -2.2.
    const QV_VECTOR dv = Sub(Scaled(n, QvFixedMul(kBounce, vn)), Scaled(n, vn));
    Add(car.vVelocity, dv);
    car.vImpactPoint = ImpactPoint(car, line);
    const QV_VECTOR savedImpulse = car.vImpulseAccel;
    // While damage and effects run, the field holds this hit alone; the impulse gathered earlier
    // is put back afterwards.
    car.vImpulseAccel = dv;
    // The flag is last tick's contact, so damage and impact sounds come once when the contact
    // begins and the following ticks scrape.
    const bool firstContact = !car.boTouchedBarrier;
    if (firstContact) {
        int smashKind = 0;
        const std::int32_t strength = ApplyImpactDamage(&car, &smashKind);
        QV_VECTOR contact = OutOfCarSpace(car, car.vImpactPoint);
        Add(contact, car.vPosition);
        FirstContactEffects(car, line, subtype, smashKind, strength, contact);
    } else {
        ScrapeEffects(car, line, subtype, player);
    }
    car.vImpulseAccel = savedImpulse;
    if (!car.boRolling)
        TurnResponse(car, dv);
    car.boTouchingBarrier = 1;
    return true;
}

void SetZoneClipDistances(const WALL_LINE& line, int zone)
{
    if (!gboInRallySchool && IsSplitScreenGame())
        return;
    if (!TestCarCrossesLine(line, false) || IsNight())
        return;
    const std::int32_t distance = kZoneDistances[zone];
    gnZoneDistance = distance;
    // A zone can shorten the view but not lengthen it beyond the track setting or the object
    // ceiling.
    SetClipDistances(std::min(distance, gHorizonSettings.nTrackClipDistance), std::min(distance, gnObjectClipCeiling));
}

void CoDriverCallLine(WALL_LINE& line, int player, int doneBit)
{
    if (IsReversedStage() && !gboInRallySchool && !IsSuperSpecialStage())
        return;
    if (!TestCarCrossesLine(line, true))
        return;
    // A rolling car gets no call, yet the line can still be marked done below, so the call is not
    // made up later.
    if (!gTest.car->boRolling)
        CoDriver_QueueCall(line.nParameter, player);
    // When players take turns on a super special stage, a second player's crossing leaves the line
    // unmarked.
    const bool sharedTurn = IsTwoPlayerAlternate() && IsSuperSpecialStage() && !gboInRallySchool;
    if (!(sharedTurn && player != 0))
        SetLineDone(&line, doneBit);
}

void TakeSplitStamp()
{
    gnLeadStampTime = GetTimerHundredths(0, 0);
    gnLeadStampIndex = gaCatsEyePlayer[0].nCurrent;
}

void SplitLine(const WALL_LINE& line, int player)
{
    if (gboInRallySchool || IsSuperSpecialStage() || !TestCarCrossesLine(line, true))
        return;
    // A marker index beyond the stage's markers would send the progress code out of its table.
    if (line.nParameter < 0 || line.nParameter >= gnNumCatsEyes)
        return;
    gaCatsEyePlayer[player & 1].nCurrent = line.nParameter;
    // A car stays on a line for several ticks; comparing with the last stamped marker makes it
    // stamp the time once.
    if (gaCatsEyePlayer[0].nCurrent == gnLeadStampIndex)
        return;
    const int split = gaCatsEyePlayer[0].nSplitShown;
    if (split < kFinishSplit) {
        TakeSplitStamp();
    } else if (split == kFinishSplit && !gboLeadFinishStamped) {
        TakeSplitStamp();
        gboLeadFinishStamped = 1;
    }
}

void NightEventLine(const WALL_LINE& line)
{
    if (gboInRallySchool || IsSplitScreenGame() || !TestCarCrossesLine(line, true))
        return;
    // Twelve seconds is 600 ticks at 50 a second or 300 at 25. A value still running is not
    // restarted.
    if (gTest.car->nNightEvent == 0 && IsNight())
        gTest.car->nNightEvent = static_cast<std::int16_t>(kNightSeconds * TicksPerSecond());
}

void BarrierLine(const WALL_LINE& line, int player)
{
    if (IsCarOutsideLineHeights(line))
        return;
    // Two-sided lines test their ends here, before the gate, so an end can push the car even when
    // the plane test then fails.
    if (line.nTwoSided)
        TestCarAgainstLineEnds(line);
    PushCarOffBarrierLine(line, line.nKind == WALL_BARRIER ? 0 : line.nKind, player);
}

void ActOnLine(WALL_LINE& line, int player, int doneBit)
{
    switch (line.nKind) {
    case WALL_CODRIVER_CALL:
        CoDriverCallLine(line, player, doneBit);
        break;
    case WALL_SPLIT:
        SplitLine(line, player);
        break;
    case WALL_SCHOOL:
        if (gboInRallySchool && IsSchoolLineRecording() && TestCarCrossesLine(line, true))
            RallySchoolLineCrossed(line.nParameter);
        break;
    case 4:
    case 5:
        break;
    case WALL_OFF_COURSE:
        if (!IsCarOutsideLineHeights(line) && TestCarCrossesLine(line, true))
            gTest.car->boRecoveryRequest = 1;
        break;
    case 7:
    case 8:
    case 9:
    case 10:
    case WALL_LAST_ZONE:
        // The zone kinds are consecutive, so the offset from the first indexes the five distances.
        SetZoneClipDistances(line, line.nKind - WALL_FIRST_ZONE);
        break;
    case WALL_NIGHT_EVENT:
        NightEventLine(line);
        break;
    default:
        // Kinds without a case of their own are solid barriers, so a new trigger kind needs a case
        // or it will stop cars.
        BarrierLine(line, player);
        break;
    }
}

// Also marks the end of a block's list: an index outside the stage's lines ends the walk.
bool IsStageLine(std::int32_t index)
{
    return gpStageLines != nullptr && index >= 0 && static_cast<std::uint32_t>(index) < guNumStageLines;
}

// Runs `act` on each line of a block's list; a block off the track grid has none.
template <typename ACT>
void ForEachBlockLine(int block, ACT act)
{
    if (block < 0 || static_cast<std::uint32_t>(block) >= guNumTrackBlocks)
        return;
    // The nBlock field links to the next line of the list. The step count ends the walk even if
    // the links form a loop.
    std::uint32_t steps = 0;
    for (std::int32_t i = gTrackBlocks[block].nFirstWallLine; IsStageLine(i) && steps < guNumStageLines;
         i = gpStageLines[i].nBlock, ++steps)
        act(gpStageLines[i]);
}

const std::uint8_t* LineColour(int kind)
{
    switch (kind) {
    case WALL_CODRIVER_CALL:
        return kCallColour;
    case WALL_SPLIT:
        return kSplitColour;
    case WALL_SCHOOL:
        return kSchoolColour;
    default:
        return kOtherColour;
    }
}

// Compares kind and horizontal ends but not heights.
bool AtSamePlace(const WALL_LINE& a, const WALL_LINE& b)
{
    return a.nKind == b.nKind && a.vEnd0.x == b.vEnd0.x && a.vEnd0.z == b.vEnd0.z && a.vEnd1.x == b.vEnd1.x &&
           a.vEnd1.z == b.vEnd1.z;
}

}  // namespace

std::int32_t gnZoneDistance;

void TestCarAgainstWallLines(CAR_DYNAMICS* dynamics, CAR_MECHANICS*, int player)
{
    int doneBit = player;
    // When players alternate, the done bit belongs to the player whose turn it is, not to the car
    // slot's number.
    if (IsTwoPlayerAlternate() && !gboInRallySchool)
        doneBit = guCurrentPlayer;
    // A fresh state also clears extentsDone, so one car's box is not used for the next.
    gTest = WALL_TEST{};
    gTest.car = dynamics;
    dynamics->boTouchingBarrier = 0;
    ForEachBlockLine(dynamics->nTrackBlock, [&](WALL_LINE& line) {
        gTest.line = &line;
        if (!(line.uDoneMask & (1u << (doneBit & 7))))
            ActOnLine(line, player, doneBit);
    });
    // Copied after the walk, so during it boTouchedBarrier still tells of the previous tick, which
    // is how a first contact is recognised.
    dynamics->boTouchedBarrier = dynamics->boTouchingBarrier;
}

// The display keeps no viewport of its own while it draws, so the lines shown are those under
// the first viewport's car.
void DrawWallLines()
{
    const CAR_DYNAMICS& car = gaCarDynamics[GetCameraView(0) % kMaxCars];
    const std::int32_t height = car.vPosition.y;
    ForEachBlockLine(QvFindTrackBlockForPoint(&car.vPosition), [height](const WALL_LINE& line) {
        // Both ends are drawn at the car's own height, which keeps the line in view whatever
        // heights the stage stores.
        const QV_VECTOR from{line.vEnd0.x, height, line.vEnd0.z};
        const QV_VECTOR to{line.vEnd1.x, height, line.vEnd1.z};
        QvDrawLine(&from, &to, LineColour(line.nKind), nullptr);
    });
}

void ReverseWallLines()
{
    // Split markers are numbered from the other end: with 10 markers, 2 becomes 7.
    for (std::uint32_t i = 0; i < guNumStageLines; ++i)
        if (gpStageLines[i].nKind == WALL_SPLIT)
            gpStageLines[i].nParameter = WrapDifference(gnNumCatsEyes - 1, gpStageLines[i].nParameter);
}

// Sets a player's done bit on the line and on its copies, so the same line met through another
// block does not act again.
void SetLineDone(WALL_LINE* line, int bit)
{
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << (bit & 7));
    line->uDoneMask |= mask;
    // A line outside the stage's array has no neighbours to search, so it gets just its own mark.
    if (gpStageLines == nullptr || line < gpStageLines || line >= gpStageLines + guNumStageLines)
        return;
    const std::uint32_t index = static_cast<std::uint32_t>(line - gpStageLines);
    // The search stops at the first line that differs, so copies are found only while they sit
    // next to each other in the array.
    for (std::uint32_t i = index; i > 0 && AtSamePlace(gpStageLines[i - 1], *line); --i)
        gpStageLines[i - 1].uDoneMask |= mask;
    for (std::uint32_t i = index + 1; i < guNumStageLines && AtSamePlace(gpStageLines[i], *line); ++i)
        gpStageLines[i].uDoneMask |= mask;
}
