/*
 * Places a camera that rides with a car, either inside it or behind it. Each tick works in two
 * stages: a follow method blends the view's orientation towards a target built from the car
 * matrix, then the matching aim method rebuilds the eye position from that orientation and sets
 * the lens values. The eye therefore keeps up with the car while its direction lags. Variant, car
 * type and jolt timer are kept per view slot and must be set by an init method before the rest
 * read them, while the jolt strength is kept per car and so is shared by views of the same car.
 */
#include "game/flow/carcams.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "game/car/carrecords.h"
#include "game/car/dynamics.h"
#include "game/car/gamebits.h"
#include "game/flow/cockpit.h"
#include "game/flow/gamecam.h"
#include "game/flow/gameservices.h"
#include "game/flow/stagestart.h"

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;

struct EYE_OFFSET {
    std::int32_t nY;
    std::int32_t nZ;
};

// Rows are car types. The column is the stored variant itself, so the driver's eye comes first and
// the bonnet, lower and further forward, second. Reordering kInCarEye and kInCarBonnet would swap
// the views.
constexpr EYE_OFFSET kEyeOffsets[kCarTypes][2] = {
    {{0x10000, 0x4CCC}, {0x8000, 0x1EF7C}},  {{0x10000, 0x0CCC}, {0x8000, 0x1B4DD}},
    {{0xF333, 0x2666}, {0x8000, 0x1BA3D}},   {{0x10000, 0x1999}, {0x8000, 0x1E062}},
    {{0xF333, 0x2666}, {0x8000, 0x1C8F5}},   {{0xF333, 0x4CCC}, {0x8000, 0x1CC6A}},
    {{0x10CCC, 0x1999}, {0x8000, 0x1EB85}},  {{0x10CCC, 0x1999}, {0x8000, 0x1C47A}},
    {{0x10000, 0x2666}, {0x8000, 0x1C000}},  {{0x10000, 0x2666}, {0x8000, 0x1D5C2}},
    {{0x10000, 0x2666}, {0x8000, 0x1DC28}},  {{0x10000, 0x0CCC}, {0x8000, 0x1BAE1}},
    {{0x10000, 0xEB85}, {0x8000, 0x13305}},  {{0xEB85, 0x5EB8}, {0x8000, 0x1825A}},
};

constexpr int kEyePitch = 113;
constexpr int kSteepEyePitch = 227;
constexpr int kSteepEyeCarType = 12;
constexpr std::int32_t kSplitEyeDrop = 0x4000;
constexpr std::int32_t kNightClimbPerTick = 0x51E;
constexpr std::int32_t kNightClimbSeconds = 6;
constexpr int kBounceByte = 38;
constexpr int kBounceBit = 1;
constexpr std::int32_t kInCarLagRate = 0x32000;
constexpr std::int32_t kInCarFov = 0xA000;
constexpr std::int32_t kInCarNear = 0x1999;
constexpr std::int32_t kInCarTilt = 100 * kOne;

// Rows 0 to 2 serve the near view and 3 to 5 the far view, each ordered as normal, horizontal
// split, other split. Row 6 is the look-back view. A negative z puts the eye behind the car as
// seen along the view direction, so in the look-back view it stands ahead of the car.
constexpr QV_VECTOR kChaseOffsets[7] = {
    {0, 0x18000, -6 * kOne},  {0, 0x14CCC, -8 * kOne},  {0, 0x18000, -6 * kOne},  {0, 2 * kOne, -10 * kOne},
    {0, 0x1E666, -13 * kOne}, {0, 2 * kOne, -10 * kOne}, {0, kOne, -6 * kOne},
};
constexpr std::int32_t kChaseLagRate = 0x1C921;
constexpr std::int32_t kChaseSettled = 0x51E;
constexpr std::int32_t kChaseFov = 0xA000;
constexpr std::int32_t kChaseNearPlane = kOne;
constexpr int kNoSeeThroughCountry = 8;
constexpr int kSchoolFirstSeeThroughTask = 2;

int TickRate()
{
    return gboFiftyHertz ? 50 : 25;
}

int Slot(const CAMERA_VIEW* view)
{
    return view->uIndex % kCameraViewSlots;
}

int Car(const CAMERA_VIEW* view)
{
    return view->uTarget % kMaxCars;
}

QV_VECTOR Negated(const QV_VECTOR& v)
{
    return {-v.x, -v.y, -v.z};
}

// The view looks along the car's forward axis (or against it when looking back) with its up
// axis the car's.
QV_MATRIX ViewOrientation(const QV_MATRIX* car, bool lookBack)
{
    // Looking back flips both the side and the direction axis, a half turn about the car's up
    // axis. Flipping just one would mirror the picture.
    QV_MATRIX m{};
    const QV_VECTOR forward = GetViewRow(*car, 0);
    const QV_VECTOR side = GetViewRow(*car, 2);
    SetViewRow(m, 0, lookBack ? side : Negated(side));
    SetViewRow(m, 1, GetViewRow(*car, 1));
    SetViewRow(m, 2, lookBack ? Negated(forward) : forward);
    m.m[3][3] = kOne;
    return m;
}

void SetOrientation(QV_MATRIX& out, const QV_MATRIX& from)
{
    for (int row = 0; row < 3; ++row)
        SetViewRow(out, row, GetViewRow(from, row));
}

// The car position plus the offset turned along the view's axes.
void PlaceEye(CAMERA_VIEW* view, const QV_MATRIX* car, const QV_VECTOR& offset)
{
    QV_MATRIX& m = view->mMatrix;
    for (int i = 0; i < 3; ++i) {
        // The offset is turned by the view's axes, not the car's, so the orientation must be final
        // before this runs. The old position row is overwritten, and any extra lift has to be
        // added afterwards.
        m.m[3][i] = car->m[3][i] + QvFixedMul(offset.x, m.m[0][i]) + QvFixedMul(offset.y, m.m[1][i]) +
                    QvFixedMul(offset.z, m.m[2][i]);
    }
}

int EyePitch(int slot)
{
    if (gaInCarVariant[slot] != kInCarEye)
        return 0;
    return gaInCarType[slot] == kSteepEyeCarType ? kSteepEyePitch : kEyePitch;
}

QV_MATRIX InCarTarget(const CAMERA_VIEW* view, const QV_MATRIX* car)
{
    QV_MATRIX target = ViewOrientation(car, false);
    MatrixFromHeading(&target, EyePitch(Slot(view)));
    return target;
}

// How far the eye climbs out of the car while it waits to be put back on the road.
std::int32_t NightClimb(const CAR_DYNAMICS& dynamics)
{
    // At 25 ticks a second the threshold is -150, so an nNightEvent of -160 lifts the eye by 10
    // steps of 0x51E, which is 13100.
    const std::int32_t threshold = -kNightClimbSeconds * TickRate();
    if (dynamics.nNightEvent >= threshold)
        return 0;
    return kNightClimbPerTick * (threshold - dynamics.nNightEvent);
}

int ChaseRow(int variant)
{
    if (variant == kChaseLookBack)
        return kChaseLookBack;
    if (gnNumViewports != 2)
        return variant;
    // With two viewports the variant must be the first row of its group: kChaseFar (3) becomes row
    // 4 in a horizontal split and row 5 otherwise.
    return variant + (gboSplitScreenHorizontal ? 1 : 2);
}

bool SeeThroughAllowed()
{
    if ((gpGame_Data->uRallyStage & 0x0F) == kNoSeeThroughCountry)
        return false;
    // The school task number sits above the low five bits: a state of 0x3F is task 1 and turns
    // see-through off, 0x40 is task 2 and allows it.
    return !(gboInRallySchool && (gpGame_Data->uSchoolState >> 5) < kSchoolFirstSeeThroughTask);
}

// A single damped dip and rise over one second after a hard landing.
std::int32_t JoltDrop(int slot, int car)
{
    const std::int32_t ticks = gaChaseJoltTicks[slot];
    if (ticks <= 0)
        return 0;
    // Dividing by the tick rate makes the swing last equally long at 25 and 50 ticks. The count
    // runs down, so t falls from kOne to 0 and, as a factor of the result, makes the swing fade
    // out.
    const std::int32_t t = ticks * kOne / TickRate();
    const int angle = static_cast<int>(static_cast<std::int64_t>(t) * 360 / 5760);
    return QvFixedMul(gaChaseJoltAmplitude[car], QvFixedMul(kOne / 4, QvFixedMul(t, QvSin(angle))));
}

// Levels a view orientation: its up axis becomes the world's, its direction stays in the same
// vertical plane.
QV_MATRIX Levelled(const QV_MATRIX& m)
{
    const QV_VECTOR up = {0, kOne, 0};
    const QV_VECTOR z = GetViewRow(m, 2);
    QV_VECTOR across{};
    // The view direction must not be vertical, because the cross product would then be zero and
    // give no side axis. The second cross product joins two perpendicular unit vectors, so it
    // needs no normalising.
    QvVecCross(&across, &up, &z);
    QV_VECTOR x{};
    QvVecNormalise(&x, &across);
    QV_VECTOR levelZ{};
    QvVecCross(&levelZ, &x, &up);
    QV_MATRIX out{};
    SetViewRow(out, 0, x);
    SetViewRow(out, 1, up);
    SetViewRow(out, 2, levelZ);
    out.m[3][3] = kOne;
    return out;
}

bool Settled(const QV_MATRIX& a, const QV_MATRIX& b)
{
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < 3; ++i) {
            const std::int32_t d = a.m[row][i] - b.m[row][i];
            // Only the nine orientation elements count, not the position. A difference of 0x51D
            // still passes and 0x51E does not, in either direction.
            if (d >= kChaseSettled || d <= -kChaseSettled)
                return false;
        }
    }
    return true;
}

}  // namespace

std::int32_t InCarEyeLift(const CAR_DYNAMICS& dynamics)
{
    std::int32_t lift = dynamics.nWheelTopDepth;
    if (IsBonusBit(kBounceByte, kBounceBit))
        lift += dynamics.anBumpOffset[0];
    return lift + NightClimb(dynamics);
}

std::uint8_t gaInCarVariant[kCameraViewSlots] = {};
std::uint8_t gaInCarType[kCameraViewSlots] = {};
std::uint8_t gaChaseVariant[kCameraViewSlots] = {};
// -1 means idle. Zero still belongs to a running jolt, so a new one cannot start until the count
// has gone below it.
std::int16_t gaChaseJoltTicks[kCameraViewSlots] = {-1, -1, -1, -1};
std::int32_t gaChaseJoltAmplitude[kMaxCars] = {};

void InCarCam_Init(CAMERA_VIEW* view, const QV_MATRIX* car, int, int carType, int variant)
{
    const int slot = Slot(view);
    // Both values are forced into the range of the offset table: an unknown variant becomes the
    // driver's eye and an unknown car type becomes 0. They are stored before InCarCam_Set, which
    // reads them for pitch and offset.
    gaInCarVariant[slot] = static_cast<std::uint8_t>(variant == kInCarBonnet ? kInCarBonnet : kInCarEye);
    gaInCarType[slot] = static_cast<std::uint8_t>(carType >= 0 && carType < kCarTypes ? carType : 0);
    InCarCam_Set(view, car);
}

void InCarCam_Set(CAMERA_VIEW* view, const QV_MATRIX* car)
{
    SetOrientation(view->mMatrix, InCarTarget(view, car));
    view->mMatrix.m[3][3] = kOne;
    InCarCam_Aim(view, car);
}

void InCarCam_Follow(CAMERA_VIEW* view, const QV_MATRIX* car, int snap)
{
    const QV_MATRIX target = InCarTarget(view, car);
    // The rate is per second, so this must run once per tick: the step is 8192 at 25 ticks and
    // 4096 at 50. A snap uses the full weight instead.
    const std::int32_t rate = snap ? kOne : kInCarLagRate / TickRate();
    InterpolateMatrix(&view->mMatrix, &view->mMatrix, &target, kOne, rate, kOne, 0);
    InCarCam_Aim(view, car);
}

void InCarCam_Aim(CAMERA_VIEW* view, const QV_MATRIX* car)
{
    const int slot = Slot(view);
    const bool eye = gaInCarVariant[slot] == kInCarEye;
    const EYE_OFFSET& eyeOffset = kEyeOffsets[gaInCarType[slot] % kCarTypes][gaInCarVariant[slot] % 2];
    QV_VECTOR offset = {0, eyeOffset.nY, eyeOffset.nZ};
    if (eye && IsTwoPlayerGame() && !gboInRallySchool && gboSplitScreenHorizontal)
        offset.y -= kSplitEyeDrop;
    PlaceEye(view, car, offset);
    // Added after PlaceEye, which rewrites the position, and along the world's vertical, so a
    // rolled car does not push the eye sideways.
    view->mMatrix.m[3][1] += InCarEyeLift(gaCarDynamics[Car(view)]);
    view->nCarLiftWeight = eye ? kOne : 0;
    view->nFieldOfView = kInCarFov;
    view->nNearPlane = kInCarNear;
    view->nTiltWeight = kInCarTilt;
    view->nSeeThrough = 0;
}

void InCarCam_Enter(const CAMERA_VIEW* view)
{
    // Needs a matching InCarCam_Leave, which makes the same call with a last argument of 1.
    // Without it the body would stay hidden after the view changes.
    SetInteriorShade(Car(view), Car(view), 0, 0);
}

void InCarCam_Leave(const CAMERA_VIEW* view)
{
    SetInteriorShade(Car(view), Car(view), 0, 1);
}

void ChaseCam_Init(CAMERA_VIEW* view, const QV_MATRIX* car, int variant)
{
    gaChaseVariant[Slot(view)] = static_cast<std::uint8_t>(variant);
    // A forward chase orientation never turns half round into the look-back view: the axis
    // blend of two opposite orientations is rebuilt onto the old axes every tick.
    const bool carries = variant != kChaseLookBack;
    // Between forward chase views the orientation and any running jolt carry over, and only the
    // eye moves to the new offset. Coming from any other kind, the view starts afresh behind the
    // car.
    if (carries && (view->nKind == kCameraKindNearChase || view->nKind == kCameraKindFarChase))
        ChaseCam_Aim(view, car);
    else
        ChaseCam_Set(view, car);
}

void ChaseCam_Set(CAMERA_VIEW* view, const QV_MATRIX* car)
{
    SetOrientation(view->mMatrix, ViewOrientation(car, gaChaseVariant[Slot(view)] == kChaseLookBack));
    view->mMatrix.m[3][3] = kOne;
    gaChaseJoltTicks[Slot(view)] = -1;
    gaChaseJoltAmplitude[Car(view)] = 0;
    // Clearing the pending impact as well keeps a landing from before the jump from starting a
    // jolt on the next follow tick.
    ganImpactJolt[Car(view)] = 0;
    ChaseCam_Aim(view, car);
}

void ChaseCam_Follow(CAMERA_VIEW* view, const QV_MATRIX* car, int snap)
{
    const int slot = Slot(view);
    const int target = Car(view);
    const bool lookBack = gaChaseVariant[slot] == kChaseLookBack;
    // A snap does not take the car's orientation here: it aims at the view's own direction,
    // levelled. Without a snap, a forward view follows the car's axes unlevelled and only the
    // look-back view is levelled.
    QV_MATRIX aim = snap ? view->mMatrix : ViewOrientation(car, false);
    for (int i = 0; i < 3; ++i)
        aim.m[3][i] = 0;
    if (snap || lookBack)
        aim = Levelled(aim);
    // The view's own orientation already looks back; turning it again would face it away from
    // the car.
    if (lookBack && !snap) {
        SetViewRow(aim, 0, Negated(GetViewRow(aim, 0)));
        SetViewRow(aim, 2, Negated(GetViewRow(aim, 2)));
    }
    if (!Settled(view->mMatrix, aim)) {
        const std::int32_t k = kChaseLagRate / TickRate();
        InterpolateMatrix(&view->mMatrix, &view->mMatrix, &aim, k, k, kOne, 0);
    }
    // A jolt runs to its end before another can start, so impacts during it neither restart it nor
    // change its strength. The strength is copied at the start, so later changes to ganImpactJolt
    // do not alter the swing.
    if (gaChaseJoltTicks[slot] < 0 && ganImpactJolt[target] > 0) {
        gaChaseJoltTicks[slot] = static_cast<std::int16_t>(TickRate());
        gaChaseJoltAmplitude[target] = ganImpactJolt[target];
    } else if (gaChaseJoltTicks[slot] >= 0) {
        --gaChaseJoltTicks[slot];
    }
    ChaseCam_Aim(view, car);
}

void ChaseCam_Aim(CAMERA_VIEW* view, const QV_MATRIX* car)
{
    const int slot = Slot(view);
    const int variant = gaChaseVariant[slot];
    const QV_VECTOR& row = kChaseOffsets[ChaseRow(variant)];
    QV_VECTOR offset = row;
    if (variant == kChaseNear) {
        const QV_VECTOR forward = GetViewRow(*car, 0);
        // The near view drops back by the car's speed along its own forward axis, and moves closer
        // when the car rolls backwards. Sideways sliding adds nothing.
        offset.z -= QvVecDot(&forward, &gaCarDynamics[Car(view)].vVelocity);
    }
    offset.y -= JoltDrop(slot, Car(view));
    PlaceEye(view, car, offset);
    view->nCarLiftWeight = 0;
    view->nFieldOfView = kChaseFov;
    view->nNearPlane = kChaseNearPlane;
    view->nTiltWeight = row.z < 0 ? -row.z : row.z;
    // This and the tilt weight use the table row, not the speed-adjusted offset, so they stay
    // steady as the car accelerates. A row at -6 * kOne gives a see-through value of 5 * kOne, and
    // 0 turns it off.
    view->nSeeThrough = SeeThroughAllowed() ? -kOne - row.z : 0;
}
