/*
 * Moves scenery along scripted paths on a fixed tick and shows it between ticks.
 * MovingScenery_Load fills the record table and clears the matching state, MovingScenery_Bind ties
 * an actor to a record and works out its periods and path, and MovingScenery_Check switches
 * everything off if a record has no actor in the first view. Each step then keeps the last pose
 * and builds the next from the bound one, and MovingScenery_Update blends the two for the actors.
 * That order matters: the main period, used as a divisor, is zero until a record is bound.
 */
#include "game/car/movingscenery.h"

#include "engine/3d/matrixop.h"
#include "engine/sys/debug.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "game/car/carmaths.h"
#include "game/car/gamebits.h"
#include "game/car/heightdata.h"
#include "game/flow/gamecam.h"

#include <cstdlib>
#include <cstring>
#include <limits>

MOVING_SCENERY gaMovingScenery[kMaxMovingScenery];
MOVING_SCENERY_STATE gaMovingSceneryState[kMaxMovingScenery];
std::int16_t gnNumMovingScenery = 0;

namespace {

constexpr const char* kSource = "Game/C_Files/NotMvble";
constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr std::int32_t kHalf = 0x8000;
constexpr int kTicksPerSecond = 25;
constexpr int kTicksPerSecondFast = 50;

int TicksPerSecond()
{
    return gboFiftyHertz ? kTicksPerSecondFast : kTicksPerSecond;
}

// The part of a period that the counter has run, as a 16.16 fraction (negative for a period
// that turns the other way).
std::int32_t FractionOfPeriod(std::int32_t counter, std::int32_t period)
{
    // The 64-bit product keeps a large counter from overflowing: 25 ticks of 100 give 16384, a
    // quarter. The period must not be zero, and as CountUp keeps the counter below it, the result
    // stays short of a whole period.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(counter) * kOne / period);
}

// That fraction of a full turn, in 4096ths: the degrees it makes, converted.
int TurnOf(std::int32_t fraction)
{
    return static_cast<int>(static_cast<float>(fraction * 360) * (1.0f / 5760.0f));
}

// Runs from 0 to one less than the period's length and wraps. The sign of a negative period is
// ignored here; it reverses the spin through FractionOfPeriod.
void CountUp(std::int32_t& counter, std::int32_t period)
{
    if (++counter >= std::abs(period))
        counter = 0;
}

// The pose turned about its own x axis (or y axis) by the angle: pose = R x pose.
void Spin(QV_MATRIX& pose, int angle, bool aboutY)
{
    const std::int32_t c = QvCos(angle);
    const std::int32_t s = QvSin(angle);
    QV_MATRIX turn{};
    MatrixIdentity(&turn);
    if (aboutY) {
        turn.m[0][0] = c;
        turn.m[0][2] = -s;
        turn.m[2][0] = s;
        turn.m[2][2] = c;
    } else {
        turn.m[1][1] = c;
        turn.m[1][2] = s;
        turn.m[2][1] = -s;
        turn.m[2][2] = c;
    }
    MatrixMultiply(&pose, &turn, &pose);
}

QV_VECTOR Along(const QV_VECTOR& from, const QV_VECTOR& to, std::int32_t fraction)
{
    return VecAdd(from, VecMul(VecSub(to, from), fraction));
}

// Gives the position for the current main counter, which MovingScenery_Step advances afterwards,
// so the first step after binding stands at the start. It also changes state: a finished slide
// rewrites the record's kind.
QV_VECTOR MainPosition(MOVING_SCENERY& record, MOVING_SCENERY_STATE& state)
{
    std::int32_t f = FractionOfPeriod(state.nMainCounter, state.nMainPeriod);
    const QV_VECTOR start{record.nX, record.nY, record.nZ};
    const std::int32_t radius = record.nDistance / 2;
    switch (record.nKind) {
    case MOVING_SCENERY_CIRCLE_UP:
    case MOVING_SCENERY_CIRCLE_DOWN: {
        const int turn = record.nKind == MOVING_SCENERY_CIRCLE_UP ? TurnOf(f) : -TurnOf(f);
        const int a = record.nDirection + turn;
        // With no turn this is the centre less the radius along nDirection, which is the start
        // point; half a turn later it is the far side, nDistance away.
        return VecSub(state.vPoint, QV_VECTOR{QvFixedMul(QvSin(a), radius), 0, QvFixedMul(QvCos(a), radius)});
    }
    case MOVING_SCENERY_SLIDE_ONCE: {
        // The counter wraps to 0 instead of reaching the period, so a zero fraction after the
        // slide has begun means it is over. With 100 ticks the steps give 0 to 0.99, and the 101st
        // lands exactly on the end.
        if (f == 0 && state.boSlideStarted)
            f = kOne;
        const QV_VECTOR position = Along(start, state.vPoint, f);
        // From here the default case holds it at vPoint. The change is made in the loaded record,
        // so binding again does not restart the slide; a new load does.
        if (f == kOne)
            record.nKind = MOVING_SCENERY_STILL;
        state.boSlideStarted = 1;
        return position;
    }
    case MOVING_SCENERY_SLIDE_BACK:
        // Out in the first half and back in the second: fractions of 0.25 and 0.75 both give the
        // halfway point, and 0.5 the far end.
        return Along(start, state.vPoint, 2 * (f < kHalf ? f : kOne - f));
    default:
        return state.vPoint;
    }
}

// A period in seconds is counted in ticks, at up to 50 a second, in 32 bits.
bool InTicks(std::int32_t seconds)
{
    return std::abs(std::int64_t{seconds}) * kTicksPerSecondFast <= std::numeric_limits<std::int32_t>::max();
}

// The far end of a path, a distance away in any direction, is still a 16.16 position.
bool Reachable(std::int32_t from, std::int32_t distance)
{
    return std::abs(std::int64_t{from}) + std::abs(std::int64_t{distance}) <= std::numeric_limits<std::int32_t>::max();
}

bool Acceptable(const MOVING_SCENERY& record)
{
    if (record.nKind < MOVING_SCENERY_CIRCLE_UP || record.nKind > MOVING_SCENERY_SLIDE_BACK) {
        QvTryBoolFailed(QvFormatString("Moving scenery of unknown kind %d left still", record.nKind), __LINE__,
                        kSource);
        return false;
    }
    // MainPosition divides by this period, so zero is refused, and so is a negative one, as a
    // circle's direction comes from its kind. Spin periods may be zero or negative.
    if (record.nPeriod <= 0) {
        QvTryBoolFailed(QvFormatString("Moving scenery with a period of %d seconds left still", record.nPeriod),
                        __LINE__, kSource);
        return false;
    }
    if (!InTicks(record.nPeriod) || !InTicks(record.nSpinX) || !InTicks(record.nSpinY) || !InTicks(record.nSpinX2)) {
        QvTryBoolFailed(QvFormatString("Moving scenery with periods of %d, %d, %d and %d seconds, too long to count in "
                                       "ticks, left still",
                                       record.nPeriod, record.nSpinX, record.nSpinY, record.nSpinX2),
                        __LINE__, kSource);
        return false;
    }
    // The distance is laid out in x and z alone, so y needs no check.
    if (!Reachable(record.nX, record.nDistance) || !Reachable(record.nZ, record.nDistance)) {
        QvTryBoolFailed(QvFormatString("Moving scenery going %d from (%d, %d) beyond the world, left still",
                                       record.nDistance, record.nX, record.nZ),
                        __LINE__, kSource);
        return false;
    }
    return true;
}

}  // namespace

// Most stages have no moving scenery: a missing file is no fault.
void MovingScenery_Load(char* path)
{
    gnNumMovingScenery = 0;
    if (QvGetFileSize(path, QV_PATH_FULL) == 0)
        return;
    auto* image = static_cast<std::uint8_t*>(QvMallocLoadFile(path, QV_PATH_FULL));
    if (image == nullptr)
        return;
    const std::size_t size = QvGetLastFileSize();
    if (size % kMovingSceneryRecordSize == 0) {
        for (std::size_t at = 0; at < size; at += kMovingSceneryRecordSize) {
            MOVING_SCENERY record;
            std::memcpy(&record, image + at, sizeof record);
            // Still records are passed over first and silently, because Acceptable would report
            // kind 0 as unknown. Skipped records do not count towards the table's limit.
            if (record.nKind == MOVING_SCENERY_STILL || !Acceptable(record))
                continue;
            if (gnNumMovingScenery == kMaxMovingScenery) {
                QvTryBoolFailed("Too many moving scenery records, the rest are left still", __LINE__, kSource);
                break;
            }
            gaMovingScenery[gnNumMovingScenery] = record;
            // Clearing the state drops actor pointers left by an earlier load, so
            // MovingScenery_Check can tell whether this record was bound.
            gaMovingSceneryState[gnNumMovingScenery] = MOVING_SCENERY_STATE{};
            ++gnNumMovingScenery;
        }
    }
    QvHeapFree(image);
}

void MovingScenery_Bind(int viewport, QV_ACTOR* actor)
{
    if (actor == nullptr || viewport < 0 || viewport >= kMovingSceneryViews)
        return;
    const QV_MATRIX& local = actor->LocalMatrix;
    for (int i = 0; i < gnNumMovingScenery; ++i) {
        MOVING_SCENERY& record = gaMovingScenery[i];
        // The match is exact in x and z and ignores height. The first match takes the actor, so a
        // second record with the same start point would stay unbound.
        if (record.nX != local.m[3][0] || record.nZ != local.m[3][2])
            continue;
        MOVING_SCENERY_STATE& state = gaMovingSceneryState[i];
        state.apActor[viewport] = actor;
        // Both views share this state, so binding either one puts the counters and the pose back
        // to the start.
        state.nMainCounter = 0;
        for (std::int32_t& counter : state.anSpinCounter)
            counter = 0;
        state.nCachedTriangle = 0;
        const int rate = TicksPerSecond();
        state.nMainPeriod = record.nPeriod * rate;
        state.anSpinPeriod[0] = record.nSpinX * rate;
        state.anSpinPeriod[1] = record.nSpinY * rate;
        state.anSpinPeriod[2] = record.nSpinX2 * rate;
        state.mBase = state.mNew = state.mPrevious = local;
        const QV_VECTOR p0{local.m[3][0], local.m[3][1], local.m[3][2]};
        const QV_VECTOR direction{QvSin(record.nDirection), 0, QvCos(record.nDirection)};
        if (record.nKind == MOVING_SCENERY_CIRCLE_UP || record.nKind == MOVING_SCENERY_CIRCLE_DOWN) {
            state.vPoint = VecAdd(p0, VecMul(direction, record.nDistance / 2));
        } else {
            state.vPoint = VecAdd(p0, VecMul(direction, record.nDistance));
            state.boSlideStarted = 0;
        }
        return;
    }
}

int MovingScenery_Check()
{
    for (int i = 0; i < gnNumMovingScenery; ++i) {
        // Just the first view's slot is looked at; MovingScenery_Update passes over an empty one
        // in the second. Clearing the count stops both the steps and the updates.
        if (gaMovingSceneryState[i].apActor[0] == nullptr) {
            QvTryBoolFailed("Some moving objects are not set as movable (or have bounding boxes) - moving objects "
                            "deactivated",
                            __LINE__, kSource);
            gnNumMovingScenery = 0;
            return 0;
        }
    }
    return 1;
}

// One table for every view: the second view's call would step everything twice.
void MovingScenery_Step(int viewport)
{
    if (viewport != 0)
        return;
    for (int i = 0; i < gnNumMovingScenery; ++i) {
        MOVING_SCENERY& record = gaMovingScenery[i];
        MOVING_SCENERY_STATE& state = gaMovingSceneryState[i];
        state.mPrevious = state.mNew;
        // Starting from the bound pose on each tick keeps rounding errors from building up. The
        // position is cleared while the spins turn the axes, and set once they are done.
        state.mNew = state.mBase;
        state.mNew.m[3][0] = state.mNew.m[3][1] = state.mNew.m[3][2] = 0;
        constexpr bool kAboutY[kMovingScenerySpins] = {false, true, false};
        for (int spin = 0; spin < kMovingScenerySpins; ++spin) {
            const std::int32_t period = state.anSpinPeriod[spin];
            if (period == 0)
                continue;
            Spin(state.mNew, TurnOf(FractionOfPeriod(state.anSpinCounter[spin], period)), kAboutY[spin]);
            CountUp(state.anSpinCounter[spin], period);
        }
        const QV_VECTOR position = MainPosition(record, state);
        SetMatrixPos(&position, &state.mNew);
        CountUp(state.nMainCounter, state.nMainPeriod);
    }
}

// Every view's actor is placed from the one state, once a frame.
void MovingScenery_Update(int viewport, std::int32_t fraction)
{
    if (viewport != 0)
        return;
    for (int i = 0; i < gnNumMovingScenery; ++i) {
        const MOVING_SCENERY& record = gaMovingScenery[i];
        MOVING_SCENERY_STATE& state = gaMovingSceneryState[i];
        QV_MATRIX pose = state.mNew;
        InterpolateMatrix(&pose, &state.mPrevious, &state.mNew, fraction, fraction, fraction, 0);
        if (record.boOnGround) {
            // The height is taken under the blended position, so the object follows the ground
            // between ticks too. The normal is not used, so it does not tilt with the slope.
            const QV_VECTOR at{pose.m[3][0], pose.m[3][1], pose.m[3][2]};
            QV_VECTOR normal{};
            std::int16_t surface = 0;
            pose.m[3][1] = HeightData_GroundUnder(&at, &normal, &surface, &state.nCachedTriangle,
                                                  state.mPrevious.m[3][1]);
        }
        for (QV_ACTOR* actor : state.apActor) {
            if (actor == nullptr)
                continue;
            actor->LocalMatrix = pose;
            QvUpdateActorMatrix(actor);
        }
    }
}
