/*
 * Runs the view from the driver's seat. InitialiseHead loads the dashboard, steering wheel, arms
 * and wipers under the car's body and leaves them hidden. Cockpit_ActorCreate then shows them in
 * the player's own viewport and starts the head at rest, Cockpit_ActorUpdate moves camera, wipers,
 * hands and wheel on each call, and Cockpit_ActorRemove gives the viewport its car body back. The
 * state lies in gapInteriorActor, gaCockpit and gaHeadInertia, indexed by player, where the
 * player's number is also the car's. Updates build on what the earlier calls left there, so
 * loading and creation must come first.
 */
#include "game/flow/cockpit.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/sys/rand.h"
#include "engine/3d/actor.h"
#include "engine/3d/c3d.h"
#include "engine/sys/debug.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "game/car/carmaths.h"
#include "game/car/damage.h"
#include "game/car/damageparts.h"
#include "game/car/forcefeedback.h"
#include "game/car/gamebits.h"
#include "engine/3d/matrixop.h"
#include "game/flow/carcams.h"
#include "game/flow/gamecam.h"
#include "game/flow/carload.h"
#include "game/flow/gameservices.h"
#include "game/flow/stagecond.h"
#include "game/flow/stagefolders.h"
#include "game/fx/weather.h"
#include "game/fx/weathsnd.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>

namespace {

constexpr const char* kSource = "headqv";

constexpr const char* kInteriorFolder = "OBJECTS\\CARS\\INTERIORS\\";
constexpr const char* kWiperFile = "WIPER37.C3D";
constexpr int kFixedLoadType = 9;
constexpr int kArmLoadType = 5;
constexpr int kHidden = 0;
constexpr int kWiperPhases = 1000;
constexpr int kLeverCarType = 9;
constexpr int kRainKind = 3;
constexpr int kHeavyRainKind = 4;
static_assert(kWiperPlayers >= kCockpitPlayers);
constexpr std::int16_t kWiperLift = 50;
// Out of 4096 steps to a turn, 4046 is the same as 50 steps back: a base y of 4 ends at 4050,
// which is -46.
constexpr std::int16_t kParkedLeftWiperTurn = 4046;
constexpr QV_VECTOR kEyeFromWheel = {-0x5587, 0x3FE7, 0};
// Out of sight until the arms are placed on the wheel.
constexpr QV_VECTOR kRightArmStart = {0x1999, 0x645999, 0x428C};
constexpr QV_VECTOR kLeftArmStart = {0x1999, 0x645999, 0x753D};
// The lever point in the car, used for car type 9. Other types keep the zero vector that
// InitialiseHead stores as the gear hand's target.
constexpr QV_VECTOR kGearLever = {0x65CE, 0x451E, -0x51E};

struct INTERIOR {
    const char* dashboard;
    const char* wheel;
    const char* leftArm;
    const char* rightArm;
    // With 1 the left hand stays on the rim and the right one goes to the lever; with 0 the hands
    // swap.
    std::int32_t steeringSide;
    const char* log;
};

// Indexed by car type, in step with kWheelPositions, kWipers and the two swing tables, so a new
// type needs a row in each. A forgotten row still compiles and is filled with zeros, which here
// means null file names.
constexpr INTERIOR kInteriors[kCarTypes] = {
    {"KESTRADO.C3D", "WHEEL5.C3D", "LARMRED.C3D", "RARMRED.C3D", 1, "Loading Kestra Dash"},
    {"LUMA.C3D", "WHEEL.C3D", "LARMYEL.C3D", "RARMYEL.C3D", 1, "Loading Luma Solta Interior"},
    {"BREKA.C3D", "WHEEL.C3D", "LARMGRE.C3D", "RARMGRE.C3D", 1, "Loading Breka Interior"},
    {"ARVO.C3D", "WHEEL3.C3D", "LARMBLK.C3D", "RARMBLK.C3D", 1, "Loading Arvo Interior"},
    {"TR300.C3D", "WHEEL3.C3D", "LARMBLU.C3D", "RARMBLU.C3D", 1, "Loading TR300 Interior"},
    {"MK2.C3D", "WHEEL3.C3D", "LARMBLU.C3D", "RARMBLU.C3D", 0, "Loading MarkII Interior"},
    {"SORAKA.C3D", "WHEEL5.C3D", "LARMRED.C3D", "RARMRED.C3D", 1, "Loading Sorakami Interior"},
    {"PICO.C3D", "WHEEL7.C3D", "LARMRED.C3D", "RARMRED.C3D", 1, "Loading Pico Interior"},
    {"VELLAN.C3D", "WHEEL3.C3D", "LARMBLK.C3D", "RARMBLK.C3D", 1, "Loading Vellan Interior"},
    {"KAIRYU.C3D", "WHEEL3.C3D", "LARMBLK.C3D", "RARMBLK.C3D", 1, "Loading Kairyu Interior"},
    {"TNWERK.C3D", "WHEEL3.C3D", "LARMBLU.C3D", "RARMBLU.C3D", 1, "Loading Hale Interior"},
    {"VOLNE.C3D", "WHEEL5.C3D", "LARMYEL.C3D", "RARMYEL.C3D", 1, "Loading Volane Interior"},
    {"M4RINT.C3D", "M4RWHL.C3D", "M4RLARM.C3D", "M4RRARM.C3D", 1, "Loading M4R Interior"},
    {"ZEPHRA.C3D", "WHEEL3.C3D", "LARMBLK.C3D", "RARMBLK.C3D", 1, "Loading Zephra Interior"},
};
// File names for an unknown car type; its wheel position and wiper values come from row 0 of the
// other tables.
constexpr INTERIOR kOtherInterior = {"KESTRADO.C3D", "WHEEL.C3D", "LARMBLK.C3D", "RARMBLK.C3D", 1,
                                     "Loading Kestra Interior"};

// Row 5, the one with steeringSide 0, has its wheel at a negative z, where the other rows have a
// positive z or zero.
constexpr QV_VECTOR kWheelPositions[kCarTypes] = {
    {0x2F20, 0x4018, 0x5DF3}, {0x60B0, 0x386A, 0x501B}, {0x752A, 0x2160, 0x5681}, {0x3CD9, 0x3D89, 0x5163},
    {0x300C, 0x2160, 0x53F2}, {0x300C, 0x386A, -0x553A}, {0x5672, 0x334B, 0x5163}, {0x60B0, 0x30BC, 0x57C9},
    {0x60B0, 0x386A, 0x57C9}, {0x300C, 0x386A, 0x434E}, {0x3F68, 0x334B, 0x553A}, {0x25CE, 0x4537, 0x52AA},
    {0xBF68, 0x30BC, 0},      {0x729B, 0x23EF, 0x5A58},
};

struct WIPER_PAIR {
    QV_VECTOR rightPosition;
    QV_ANGLES rightAngles;
    QV_VECTOR leftPosition;
    QV_ANGLES leftAngles;
};

constexpr WIPER_PAIR kLateWipers = {
    {0xD678, 0x3AA5, 0x1194}, {983, 4, 487, 0}, {0xD678, 0x3AA5, 0xA42F}, {983, 4, 437, 0}};

constexpr WIPER_PAIR kWipers[kCarTypes] = {
    {{0xEDE8, 0x3E8D, 0x1194}, {983, 4, 597, 0}, {0xEDE8, 0x3E8D, 0xA42F}, {983, 4, 547, 0}},
    {{0xEDE8, 0x3E8D, 0x1194}, {983, 4, 597, 0}, {0xDA60, 0x36BD, 0xA42F}, {1083, 4, 507, 0}},
    {{0xEDE8, 0x36BD, 0xFA0}, {983, 4, 597, 0}, {0xEDE8, 0x32D5, 0x9C5F}, {983, 4, 547, 0}},
    {{0xDA60, 0x32D5, 0x1194}, {983, 4, 397, 0}, {0xD678, 0x32D5, 0x9C5F}, {983, 4, 347, 0}},
    {{0xD678, 0x2EED, 0xFA0}, {983, 4, 447, 0}, {0xCEA8, 0x2B05, 0x9C5F}, {983, 4, 447, 0}},
    {{0xCEA8, 0x3E8D, -0x9C5F}, {3011, 4, 447, 0}, {0xCEA8, 0x3E8D, 0xFA0}, {3011, 4, 397, 0}},
    {{0xF5B8, 0x3E8D, 0x1194}, {983, -146, 597, 0}, {0xEDE8, 0x3E8D, 0xA42F}, {983, -146, 547, 0}},
    {{0xEDE8, 0x3E8D, 0x1194}, {983, -46, 597, 0}, {0xEDE8, 0x36BD, 0xA42F}, {1083, -46, 547, 0}},
    {{0xEDE8, 0x36BD, 0x1194}, {983, 4, 447, 0}, {0xE618, 0x2EED, 0x9C5F}, {1083, 4, 397, 0}},
    {{0xD678, 0x32D5, 0x1194}, {983, 4, 597, 0}, {0xD678, 0x32D5, 0xA42F}, {983, 4, 547, 0}},
    {{0xD678, 0x2B05, 0x1194}, {983, 4, 447, 0}, {0xD678, 0x2B05, 0xA42F}, {983, 4, 397, 0}},
    kLateWipers,
    kLateWipers,
    kLateWipers,
};

// Percentages of kWiperSwing. The negative values in row 5 make that car's wipers sweep the
// opposite way.
constexpr std::int32_t kRightSwing[kCarTypes] = {80, 80, 80, 80, 80, -60, 85, 80, 80, 80, 80, 80, 80, 80};
constexpr std::int32_t kLeftSwing[kCarTypes] = {60, 54, 60, 66, 63, -80, 69, 53, 60, 65, 65, 65, 65, 65};

bool IsCarType(int carType)
{
    return carType >= 0 && carType < kCarTypes;
}

QV_ANGLES Lifted(const QV_ANGLES& angles, std::int16_t x, std::int16_t y)
{
    // The sums are cut to 16 bits. A wrap leaves the direction unchanged, because 65536 steps are
    // 16 whole turns of 4096.
    return {static_cast<std::int16_t>(angles.x + x), static_cast<std::int16_t>(angles.y + y), angles.z, 0};
}

// Builds an interior model under the body and places it; null when the file is missing.
QV_ACTOR* LoadInteriorModel(const char* file, int loadType, int transparent, int loadFlags, QV_ACTOR* body,
                            const QV_VECTOR& position, const QV_ANGLES& angles)
{
    char path[2 * kInteriorFileSize];
    std::snprintf(path, sizeof path, "%s%s", kInteriorFolder, file);
    auto* image = static_cast<std::uint8_t*>(QvMallocLoadFile(path, QV_PATH_CD));
    if (image == nullptr)
        return nullptr;
    QV_ACTOR* actor = QvProcessC3dObject(image, QvGetLastFileSize(), loadType, body, transparent, loadFlags);
    QvHeapFree(image);
    if (actor == nullptr)
        return nullptr;
    QvSetActorPosition(actor, &position);
    QvSetActorRotation(actor, &angles);
    // Hidden until SetInteriorShade gives the part a viewport.
    actor->uDrawMask = kHidden;
    return actor;
}

bool Raining()
{
    const int weather = GetStageWeather();
    return weather == kRainKind || weather == kHeavyRainKind;
}

// In the rain both wipers stand lifted off the screen; dry, a left-hand wheel parks the left
// wiper turned over to its side.
void SetWiperRestAngles(int player)
{
    const COCKPIT& cockpit = gaCockpit[player];
    QV_ANGLES right = cockpit.RightWiper.BaseAngles;
    QV_ANGLES left = cockpit.LeftWiper.BaseAngles;
    if (Raining()) {
        right = Lifted(right, kWiperLift, 0);
        left = Lifted(left, kWiperLift, 0);
    } else if (cockpit.nSteeringSide == 1) {
        left = Lifted(left, 0, kParkedLeftWiperTurn);
    }
    if (QV_ACTOR* wiper = gapInteriorActor[player][INTERIOR_RIGHT_WIPER])
        QvSetActorRotation(wiper, &right);
    if (QV_ACTOR* wiper = gapInteriorActor[player][INTERIOR_LEFT_WIPER])
        QvSetActorRotation(wiper, &left);
}

// Goes before LoadWiper, which takes the position from here, and before SetWiperRestAngles and
// SweepWipers, which start from the base angles.
void TakeWiperValues(int carType, int player)
{
    const int row = IsCarType(carType) ? carType : 0;
    COCKPIT& cockpit = gaCockpit[player];
    cockpit.RightWiper = {kWipers[row].rightPosition, kWipers[row].rightAngles, kRightSwing[row]};
    cockpit.LeftWiper = {kWipers[row].leftPosition, kWipers[row].leftAngles, kLeftSwing[row]};
}

QV_ACTOR* LoadWiper(int player, const WIPER& wiper, const char* name, QV_ACTOR* body)
{
    // A provisional angle; SetWiperRestAngles replaces it once both wipers are loaded. Both are
    // built from the same file, entry 4 of the name table.
    const QV_ANGLES lifted = {kWiperLift, 0, 0, 0};
    QV_ACTOR* actor =
        LoadInteriorModel(gaCockpit[player].aszFile[4], kFixedLoadType, 1, 2, body, wiper.vPosition, lifted);
    if (actor == nullptr)
        QvLog(QvFormatString("Failed to load %s", name));
    else
        QvLog(QvFormatString("Loaded %s %d", name, player));
    return actor;
}


constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr std::uint8_t kEveryViewport = 0xFF;
constexpr std::uint8_t kOwnViewport[kCockpitPlayers] = {0x01, 0x02};
constexpr std::uint32_t kActorIdMask = 0xFFF;
constexpr std::uint32_t kWindowPanelId = 12;
constexpr std::uint32_t kBodyPanels = 17;
constexpr std::uint32_t kTallBodyPanels = 19;
constexpr int kTallBodyCarType = 3;
constexpr int kNoWiperCarType = 12;
constexpr std::int32_t kCockpitFieldOfView = 0x8000;
constexpr std::int32_t kCockpitNearPlane = 0x1999;
constexpr std::int16_t kQuarterTurn = 1024;
constexpr std::int16_t kHalfTurn = 2048;
constexpr double kSpinToAngle = 0.0099472;
constexpr int kSteeringDamageLevel = 5;
// The surface's roughness (its force-feedback weight, 0 to 10000) and its wheel-shake byte each
// add their share of these to the wheel's shake.
constexpr std::int32_t kRoughnessScale = 10000;
constexpr std::int32_t kWheelShakeScale = 100;
constexpr std::int32_t kRimRadius = 0x2312;
// About 48 degrees. In the ordinary pose the hands rest this far to either side of the wheel's
// top, 1100 steps apart.
constexpr int kHandOffset = 550;
constexpr int kBentArmTurn = 1848;
// A hand travels at most about 0.04 a call and counts as arrived with less than about 0.002 to go.
constexpr std::int32_t kHandStep = 0xA3D;
constexpr std::int32_t kHandThere = 0x84;
constexpr int kLeverHoldTicks = 9;
constexpr int kLeverPushTicks = 7;
constexpr int kShiftUp = 2;
constexpr QV_VECTOR kLeverPushUp = {0x7AE, -0x28F, 0};
constexpr QV_VECTOR kLeverPushDown = {-0x7AE, -0x28F, 0};
constexpr int kHeavySweep = 30;
constexpr int kLightSweep = 60;
constexpr int kLightStep = 3;
// The head: at rest it looks along the car's first axis.
constexpr QV_VECTOR kRestHeadRow[3] = {{0, 0, -kOne}, {0, kOne, 0}, {kOne, 0, 0}};
constexpr QV_VECTOR kTiltReference = {0, -kOne / 2, 0};
constexpr std::int32_t kSmallChange = 0x42;
constexpr std::int32_t kSlowFollowBelow = 0x4290;
constexpr std::int32_t kSlowFollowFrom = 0x428F;
constexpr std::int32_t kSlowFollow = 0x199A;
constexpr std::int32_t kFastFollow = 0xCCCD;
constexpr std::int32_t kAlongPull = 0x191EB;  // 1.57
constexpr std::int32_t kAcrossPull = 0x999A;  // 0.6
constexpr std::int32_t kSpringDeadZone = 0x290;
constexpr std::int32_t kSpringSettle = 0x1CA;
constexpr std::int32_t kSpringGain = 0x199A;
constexpr std::int32_t kSpringReach = 0x199A;
constexpr std::int32_t kYawRateFloor = 0xCCC;
constexpr int kYawStep = 3;

// A sweep out and back, in 4096ths of a turn.
constexpr std::int16_t kWiperSwing[31] = {47,   50,   64,   112,  177,  238,  356,  477,  525, 821, 1133,
                                          1291, 1430, 1510, 1584, 1530, 1347, 1223, 985, 795, 642,  488,
                                          354,  274,  206,  150,  125,  85,   63,   53,  49};

// How much each surface shakes the steering wheel, in percent more.
constexpr std::uint8_t kWheelShake[120] = {
    0, 0, 0, 99, 0, 99, 99, 0, 99, 99, 20, 20, 20, 20, 20, 20, 20, 20, 20, 99,
    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0, 0, 5, 0, 0, 0, 5, 20,
    5, 0, 0, 30, 5, 0, 0, 0, 0, 0, 0, 0, 10, 7, 0, 0, 12, 0, 0, 0,
    0, 0, 0, 0, 0, 99, 99, 99, 99, 99, 0, 0, 0, 99, 99, 99, 99, 99, 99, 99,
    0, 0, 0, 20, 99, 99, 99, 99, 99, 99, 50, 10, 0, 0, 0, 0, 0, 0, 50, 0,
    0, 0, 99, 99, 99, 99, 99, 99, 99, 99, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Gives -1 for a null view or for a target car without a cockpit. Callers return on that, so past
// the check they may use the view without testing it.
int CockpitPlayer(const CAMERA_VIEW* view)
{
    const int car = view != nullptr ? view->uTarget : -1;
    return car >= 0 && car < kCockpitPlayers ? car : -1;
}

// A surface outside the table adds no shake.
std::int32_t WheelShake(int surface)
{
    return surface >= 0 && surface < static_cast<int>(std::size(kWheelShake)) ? kWheelShake[surface] : 0;
}

// shake x (scale + amount) / scale, the product in 64 bits: as a 16.16 product, a shake of a few
// steps times a factor near ten thousand would not fit.
std::int32_t ScaleShake(std::int32_t shake, std::int32_t amount, std::int32_t scale)
{
    // A shake of 4 steps with amount 5000 and scale 10000 becomes 4 x 15000 / 10000 = 6 steps;
    // amount 0 leaves it as it is.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(shake) * (scale + amount) / scale);
}

QV_MATRIX Identity()
{
    QV_MATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = kOne;
    return m;
}

QV_MATRIX AxisTurn(const QV_VECTOR& axis, int angle)
{
    QV_MATRIX m{};
    QvAxisAngleMatrix(&m, &axis, angle);
    return m;
}

QV_VECTOR Turned(const QV_VECTOR& v, const QV_MATRIX& m)
{
    QV_VECTOR out{};
    MatrixTransformPoint(&out, &v, &m);
    return out;
}

// Moves the point toward the target by at most a step; returns how far it is left.
std::int32_t Approach(QV_VECTOR& at, const QV_VECTOR& target)
{
    const QV_VECTOR gap = VecSub(target, at);
    const std::int32_t distance = Length(gap);
    // Also catches a gap of zero, which has no direction to normalise. A gap of 6553 shrinks to
    // 3932, then 1311, and the third call lands on the target.
    if (distance <= kHandStep) {
        at = target;
        return 0;
    }
    at = VecAdd(at, VecMul(Normalise(gap), kHandStep));
    return distance - kHandStep;
}

// Puts the head upright with no spring offset and no turn. The lagged axes are left alone, so
// callers that want them fresh set them as well.
void RestHead(HEAD_INERTIA& head)
{
    for (int row = 0; row < 3; ++row)
        head.aHeadRow[row] = kRestHeadRow[row];
    head.vRest = {};
    head.vSpring = {};
    head.nYaw = 0;
    head.boReset = 1;
}

// The lagged axes follow the car's: slowly while they are close, fast once they fall behind.
void LagAxes(HEAD_INERTIA& head, const QV_MATRIX& car)
{
    const QV_VECTOR u = GetViewRow(car, 1);
    const QV_VECTOR p = GetViewRow(head.mLagged, 1);
    const QV_VECTOR d = VecSub(u, p);
    const std::int32_t gap = Length(d);
    // The share of the gap closed per call: 0.1 up to a gap of about 0.26, rising to 0.9 at about
    // 0.76. A gap of 0.51 gives 0.1 + 0.8 x 0.5 = 0.5.
    const std::int32_t k = gap < kSlowFollowBelow
                               ? kSlowFollow
                               : kSlowFollow + QvFixedMul(kFastFollow, std::min(kOne, QvFixedMul(gap - kSlowFollowFrom, 2 * kOne)));
    // A tiny gap is closed at once, so the axis settles on the car's instead of creeping toward
    // it. The blend is normalised because a point between two unit vectors is shorter than one.
    const QV_VECTOR y = gap < kSmallChange ? u : Normalise(VecAdd(p, VecMul(d, k)));
    const QV_VECTOR f = GetViewRow(car, 2);
    const QV_VECTOR e = VecSub(f, GetViewRow(head.mLagged, 2));
    QV_VECTOR z = Length(e) < kSmallChange ? f : VecSub(f, VecMul(y, QvFixedMul(Dot(e, y), kOne - k)));
    // Takes out whatever part of z lies along y, so row 2 ends square to row 1 whatever the step
    // before did. The cross product below then completes the set.
    z = Normalise(VecSub(z, VecMul(y, Dot(z, y))));
    SetViewRow(head.mLagged, 0, Normalise(Cross(y, z)));
    SetViewRow(head.mLagged, 1, y);
    SetViewRow(head.mLagged, 2, z);
}

// The eye swings against the car's change of speed on a spring and the head tilts with it.
void SpringEye(HEAD_INERTIA& head, const CAR_DYNAMICS& dynamics, const QV_MATRIX& car)
{
    // Previous minus current velocity points against the acceleration, so braking throws the eye
    // forward and speeding up pushes it back.
    const QV_VECTOR a = VecSub(dynamics.vPrevVelocity, dynamics.vVelocity);
    // Measured along the car's own axes, with the pull along the car weighted more than the pull
    // across it. The upward part is left out, so bumps do not move this spring.
    const QV_VECTOR force = {QvFixedMul(Dot(a, GetViewRow(car, 0)), kAlongPull), 0, QvFixedMul(Dot(a, GetViewRow(car, 2)), kAcrossPull)};
    const std::int32_t pull = Length(force);
    QV_VECTOR& spring = head.vSpring;
    if (pull < kSpringDeadZone) {
        // With next to no pull the spring shrinks by about 0.007 a call, and the last remainder is
        // cleared outright so that it cannot overshoot the rest point.
        spring = Length(spring) > kSpringSettle ? VecSub(spring, VecMul(Normalise(spring), kSpringSettle)) : QV_VECTOR{};
    } else {
        // Grows by a tenth of the pull beyond the dead zone of 0.01, so a pull of 0.51 adds 0.05.
        // The length is held to 0.1 just below, a limit two such calls reach from rest.
        spring = VecAdd(spring, VecMul(Normalise(force), QvFixedMul(pull - kSpringDeadZone, kSpringGain)));
        if (Length(spring) > kSpringReach)
            spring = VecMul(Normalise(spring), kSpringReach);
    }
    // The tilt is built anew from the rest pose on each call, so it follows the spring's present
    // offset and does not pile up.
    for (int row = 0; row < 3; ++row)
        head.aHeadRow[row] = kRestHeadRow[row];
    if (spring.x != 0) {
        // The nod: a spring.x of 0.1 gives an up axis of about (0.196, 0.981, 0) and a view
        // direction of (0.981, -0.196, 0), so the driver looks down under braking.
        const QV_VECTOR y = Normalise({spring.x, kOne / 2, 0});
        head.aHeadRow[1] = y;
        head.aHeadRow[2] = {y.y, -y.x, 0};
    }
    if (spring.z != 0) {
        const QV_VECTOR& z = head.aHeadRow[2];
        // The sideways tilt leans the up axis against spring.z and squares it to the view
        // direction, which stays as the nod left it. The step is therefore a pure roll.
        QV_VECTOR y = VecAdd(VecMul(head.aHeadRow[1], kOne / 2), {0, 0, -spring.z});
        y = Normalise(VecSub(y, VecMul(z, Dot(y, z))));
        head.aHeadRow[1] = y;
        head.aHeadRow[0] = Normalise(Cross(y, z));
    }
}

// The driver looks into the bend as the car turns.
void TurnIntoBends(HEAD_INERTIA& head, const CAR_DYNAMICS& dynamics)
{
    const std::int32_t rate = dynamics.vAngVel.y;
    // Slow turning counts as driving straight. Otherwise a rate of 0.1 asks for 0.5 radians, about
    // 325 steps of 4096.
    const int target = rate < kYawRateFloor && rate > -kYawRateFloor
                           ? 0
                           : static_cast<int>(QvFixedMul(rate, 5 * kOne) * kSpinToAngle);
    // The head turns by at most 3 steps a call, so reaching 325 takes 109 calls, and it comes back
    // to the middle just as slowly.
    head.nYaw = static_cast<std::int16_t>(head.nYaw + std::clamp(target - head.nYaw, -kYawStep, kYawStep));
    if (head.nYaw == 0)
        return;
    const QV_MATRIX turn = AxisTurn({0, kOne, 0}, head.nYaw);
    // Normalised again because rounding in the fixed-point products would change the length of the
    // rows.
    for (QV_VECTOR& row : head.aHeadRow)
        row = Normalise(Turned(row, turn));
}

// The view: the head's turn, then the head with the driver's eye in the car, then the lagged
// car axes at the car's place.
void PlaceView(const HEAD_INERTIA& head, int player, const QV_MATRIX& car, std::int16_t angle, CAMERA_VIEW* view)
{
    QV_MATRIX turn = Identity();
    const QV_VECTOR up = {0, kOne, 0};
    // An angle of 0 gives (0, 0, 1) and leaves the turn matrix at identity.
    const QV_VECTOR ahead = {QvSin(angle), 0, QvCos(angle)};
    SetViewRow(turn, 0, Cross(up, ahead));
    SetViewRow(turn, 2, ahead);
    QV_MATRIX eye = head.mHead;
    // The head's own place is the spring offset; adding the eye position moves it to the driver's
    // seat in car axes.
    SetViewRow(eye, 3, VecAdd(GetViewRow(eye, 3), gaCockpit[player].vEyePosition));
    QV_MATRIX lagged = head.mLagged;
    // The position comes straight from the car and the axes from the lagged copy, so the view lags
    // in direction but does not fall behind the car.
    SetViewRow(lagged, 3, GetViewRow(car, 3));
    lagged.m[3][3] = kOne;
    QV_MATRIX placed{};
    MatrixMultiply(&placed, &turn, &eye);
    MatrixMultiply(&placed, &placed, &lagged);
    // Brings the three axes back to unit length after two rounded products; the position in row 3
    // must not be normalised.
    for (int row = 0; row < 3; ++row)
        SetViewRow(placed, row, Normalise(GetViewRow(placed, row)));
    if (view != nullptr)
        view->mMatrix = placed;
}

// The point on the rim at an angle from the wheel's top: an upward unit vector turned about the
// car's first axis, scaled to the rim's radius and moved to the wheel's centre.
QV_VECTOR RimPoint(const COCKPIT& cockpit, int angle)
{
    const QV_VECTOR top = Turned({0, kOne, 0}, AxisTurn({-kOne, 0, 0}, angle));
    return VecAdd(VecMul(top, kRimRadius), cockpit.vWheelPosition);
}

void PlaceHand(QV_ACTOR* hand, const QV_VECTOR& at, const QV_ANGLES& angles)
{
    // An arm whose model did not load is null and is skipped.
    if (hand == nullptr)
        return;
    QvSetActorRotation(hand, &angles);
    QvSetActorPosition(hand, &at);
}

// One hand holds the rim; the other leaves it for the gear lever or the handbrake and comes back.
void MoveArms(int player)
{
    COCKPIT& cockpit = gaCockpit[player];
    const CAR_MECHANICS& mechanics = gaCarMechanics[player];
    const int carType = gaCarDynamics[player].nCarType;
    const int r = cockpit.nWheelAngle;
    const bool leftHandOnWheel = cockpit.nSteeringSide == 1;
    // The sign puts each hand on its own side of the wheel: the holding hand sits at r - o, the
    // gear hand at r + o.
    const int o = leftHandOnWheel ? kHandOffset : -kHandOffset;
    const bool bent = IsBonusBit(36, 7) != 0;
    QV_ACTOR* wheelHand = gapInteriorActor[player][leftHandOnWheel ? INTERIOR_LEFT_ARM : INTERIOR_RIGHT_ARM];
    QV_ACTOR* gearHand = gapInteriorActor[player][leftHandOnWheel ? INTERIOR_RIGHT_ARM : INTERIOR_LEFT_ARM];
    // The quarter turn matches the one Cockpit_ActorUpdate gives the wheel model, so hand and rim
    // turn together.
    const QV_ANGLES onRim = {static_cast<std::int16_t>(r + kQuarterTurn), kHalfTurn, -256, 0};
    PlaceHand(wheelHand, RimPoint(cockpit, r - o + (bent ? kBentArmTurn : 0)), bent ? QV_ANGLES{945, 1318, -207, 0} : onRim);
    const QV_ANGLES gearAngles =
        bent ? QV_ANGLES{static_cast<std::int16_t>(r / 2 + 1149), 1497, 189, 0} : onRim;
    // Taken every tick, whatever the hand is doing: a held handbrake keeps the hand on it.
    if (mechanics.boGearChange == 1 || mechanics.nHandbrakeIn != 0) {
        // Restarts the reach from wherever the hand is now, even on its way back. The shift
        // direction is kept because the push at the lever comes some calls later.
        cockpit.nGearHand = GEAR_HAND_TO_LEVER;
        cockpit.uShiftDirection = mechanics.uGearMemoryB;
        if (carType == kLeverCarType)
            cockpit.vGearLeverTarget = mechanics.boGearChange == 1 ? kGearLever : QV_VECTOR{};
    }
    QV_VECTOR& hand = cockpit.vGearHandPosition;
    switch (cockpit.nGearHand) {
    case GEAR_HAND_ON_RIM:
        // Recomputed on each call, so a resting hand follows the wheel as it turns.
        hand = RimPoint(cockpit, r + o);
        break;
    case GEAR_HAND_TO_LEVER:
        if (Approach(hand, cockpit.vGearLeverTarget) < kHandThere) {
            cockpit.nGearHand = GEAR_HAND_AT_LEVER;
            // For car type 9 the hand stays for nine calls; for other types the zero counter drops
            // to -1 on the next call and sends it straight back.
            cockpit.nGearHandCounter = carType == kLeverCarType ? kLeverHoldTicks : 0;
        }
        break;
    case GEAR_HAND_AT_LEVER:
        --cockpit.nGearHandCounter;
        // From 9 the counter falls to 8, the one value above 7 that is seen here, so the lever is
        // pushed once and the hand then waits out the count.
        if (carType == kLeverCarType && cockpit.nGearHandCounter > kLeverPushTicks)
            hand = VecAdd(hand, cockpit.uShiftDirection == kShiftUp ? kLeverPushUp : kLeverPushDown);
        if (cockpit.nGearHandCounter < 1)
            cockpit.nGearHand = GEAR_HAND_BACK;
        break;
    default:
        // The target moves with the wheel, so the rim point is worked out afresh for each step of
        // the way back.
        if (Approach(hand, RimPoint(cockpit, r + o)) < kHandThere)
            cockpit.nGearHand = GEAR_HAND_ON_RIM;
        break;
    }
    PlaceHand(gearHand, hand, gearAngles);
}

// The wipers sweep only in the rain: at full speed in heavy rain, at half speed in light rain,
// and a sweep under way finishes when the switch goes off.
void SweepWipers(int player)
{
    if (!Raining())
        return;
    COCKPIT& cockpit = gaCockpit[player];
    int& phase = cockpit.nWiperPhase;
    const bool on = gboWiperSwitch[player] != 0;
    const int sweep = gboHeavyRain ? kHeavySweep : kLightSweep;
    const int step = gboHeavyRain ? 1 : kLightStep;
    // Heavy rain walks the phase through 30 steps of 1. Light rain takes steps of 3 up to 60, so
    // from 0 a sweep lasts 20 calls. With the switch off, a phase that would reach the end drops
    // to 0 and stays there.
    if (on)
        phase = (phase + step) % sweep;
    else if (phase != 0)
        phase = phase + step >= sweep ? 0 : phase + step;
    // In light rain the phase is halved to fit the same table: phase 57 reads entry 28.
    const std::int32_t angle = kWiperSwing[(gboHeavyRain ? phase : phase / 2) % static_cast<int>(std::size(kWiperSwing))];
    const WIPER* wipers[2] = {&cockpit.RightWiper, &cockpit.LeftWiper};
    const INTERIOR_ACTOR parts[2] = {INTERIOR_RIGHT_WIPER, INTERIOR_LEFT_WIPER};
    for (int i = 0; i < 2; ++i) {
        QV_ACTOR* actor = gapInteriorActor[player][parts[i]];
        if (actor == nullptr)
            continue;
        QV_ANGLES angles = wipers[i]->BaseAngles;
        // At the peak of 1584 a factor of 80 adds 1267 to the base, so 983 becomes 2250. A factor
        // of -60 takes 950 from a base of 3011.
        angles.x = static_cast<std::int16_t>(angle * wipers[i]->nSwingFactor / 100 + angles.x);
        QvSetActorRotation(actor, &angles);
    }
}

}  // namespace

QV_ACTOR* gapInteriorActor[kCockpitPlayers][INTERIOR_ACTORS] = {};
COCKPIT gaCockpit[kCockpitPlayers] = {};
HEAD_INERTIA gaHeadInertia[kCockpitPlayers] = {};

// Drops the pointers without destroying the actors. Code that moves or shows the parts tests for
// null and so leaves them alone afterwards.
void ClearInteriorActors()
{
    for (auto& actors : gapInteriorActor)
        for (QV_ACTOR*& actor : actors)
            actor = nullptr;
}

void AssignInteriorFileNames(int carType, int player)
{
    if (player < 0 || player >= kCockpitPlayers)
        return;
    COCKPIT& cockpit = gaCockpit[player];
    const INTERIOR* interior = &kOtherInterior;
    const int row = IsCarType(carType) ? carType : 0;
    if (IsCarType(carType))
        interior = &kInteriors[carType];
    else
        QvLog(QvFormatString("ERROR What Car Type is this ? nCarType : %d", carType));
    QvLog(interior->log);
    cockpit.vWheelPosition = kWheelPositions[row];
    cockpit.vEyePosition = VecAdd(kWheelPositions[row], kEyeFromWheel);
    cockpit.nSteeringSide = interior->steeringSide;
    // The order fixes what the indices into aszFile mean elsewhere: 0 dashboard, 1 wheel, 2 left
    // arm, 3 right arm, 4 wiper.
    const char* files[kInteriorFiles] = {interior->dashboard, interior->wheel, interior->leftArm, interior->rightArm,
                                         kWiperFile};
    for (int file = 0; file < kInteriorFiles; ++file)
        std::snprintf(cockpit.aszFile[file], kInteriorFileSize, "%s", files[file]);
    QvLog("Finished assigning filenames");
}

void InitialiseHead(CAR_DYNAMICS* car, int carType, int player)
{
    QvLog(QvFormatString("gboDoInterior was %d", gboDoInterior));
    // LoadCars sets the flag before it loads a car; while it is off, the interior is left for a
    // later call.
    if (gboDoInterior != 1) {
        QvLog("gboDoInterior was false so later..");
        return;
    }
    // While the loading is for player 1 in alternate play, a car of another type than that
    // player's returns here, so it cannot put arms of the wrong colour in the cockpit.
    if (!gboInRallySchool && IsTwoPlayerAlternate() && gnCarLoadPlayer == 1 &&
        carType != (gpGame_Data->aPlayers[1].uCarType & 0x0F)) {
        QvLog("Late Fix to stop mix colour gloves");
        return;
    }
    if (player < 0 || player >= kCockpitPlayers) {
        QvTryBoolFailed(QvFormatString("No cockpit for player %d", player), __LINE__, kSource);
        return;
    }
    QvLog(QvFormatString("About to do dashboard for car type %d", carType));
    QvLog(QvFormatString("Player : %d", player));
    COCKPIT& cockpit = gaCockpit[player];
    std::memset(cockpit.aszFile, 0, sizeof cockpit.aszFile);
    AssignInteriorFileNames(carType, player);
    QvLog(QvFormatString("File Pointers Dash %s Wheel %s Left Arm %s Right Arm %s FileNameWiper %s", cockpit.aszFile[0],
                         cockpit.aszFile[1], cockpit.aszFile[2], cockpit.aszFile[3], cockpit.aszFile[4]));
    // The parts are built as children of the body and so move with the car. The body is found
    // through the dynamics record, which must be filled in before this call.
    QV_ACTOR* body = car != nullptr ? ActorOfRef(car->uBodyActor) : nullptr;
    if (body == nullptr) {
        QvTryBoolFailed("Failed to find car body", 1246, kSource);
        return;
    }
    QV_ACTOR** actors = gapInteriorActor[player];
    const QV_ANGLES level{};
    QvLog(QvFormatString("About to load %s", cockpit.aszFile[0]));
    actors[INTERIOR_DASHBOARD] = LoadInteriorModel(cockpit.aszFile[0], kFixedLoadType, 1, 8, body, QV_VECTOR{}, level);
    QvLog("Dashboard loaded");
    actors[INTERIOR_RIGHT_ARM] = LoadInteriorModel(cockpit.aszFile[3], kArmLoadType, 0, 2, body, kRightArmStart, level);
    QvLog(QvFormatString("nPlayer : %d  RightArm[nPlayer] : %d", player, actors[INTERIOR_RIGHT_ARM] != nullptr));
    actors[INTERIOR_WHEEL] =
        LoadInteriorModel(cockpit.aszFile[1], kFixedLoadType, 1, 2, body, cockpit.vWheelPosition, level);
    QvLog(QvFormatString("About to load %s  nPlayer %d", cockpit.aszFile[2], player));
    actors[INTERIOR_LEFT_ARM] = LoadInteriorModel(cockpit.aszFile[2], kFixedLoadType, 0, 2, body, kLeftArmStart, level);
    QvLog(QvFormatString("nPlayer : %d  LeftArm[nPlayer] : %d", player, actors[INTERIOR_LEFT_ARM] != nullptr));
    // Ahead of the two loads, which take their positions from these values; the rest angles follow
    // the loads because they are applied to the finished actors.
    TakeWiperValues(carType, player);
    actors[INTERIOR_RIGHT_WIPER] = LoadWiper(player, cockpit.RightWiper, "WiperRight", body);
    actors[INTERIOR_LEFT_WIPER] = LoadWiper(player, cockpit.LeftWiper, "WiperLeft", body);
    SetWiperRestAngles(player);
    cockpit.boInteriorShown = 0;
    // A random start keeps two cars' wipers from moving in step. It may lie beyond a sweep, which
    // SweepWipers corrects on its next step: in heavy rain 700 becomes 701 % 30 = 11, or 0 with
    // the switch off.
    cockpit.nWiperPhase = QvRand() % kWiperPhases;
    cockpit.vGearLeverTarget = carType == kLeverCarType ? kGearLever : QV_VECTOR{};
    QvLog("Completed Initialise Head");
}

// The body is drawn where the interior is not: the player's own viewport loses the body while
// the cockpit is shown there.
void SetInteriorShade(int car, int, int interiorOn, int bodyEverywhere)
{
    if (car < 0 || car >= kCockpitPlayers)
        return;
    const CAR_DYNAMICS& dynamics = gaCarDynamics[car];
    const std::uint8_t own = car == 0 ? kOwnViewport[0] : kOwnViewport[1];
    // For car 1 with its cockpit shown, own is 0x02, the body gets 0xFD and the interior 0x02, so
    // the other viewport still draws the car from outside.
    const std::uint8_t body = bodyEverywhere == 1 ? kEveryViewport : static_cast<std::uint8_t>(kEveryViewport & ~own);
    const std::uint8_t interior = interiorOn == 1 ? own : kHidden;
    if (!IsBonusBit(38, 1)) {
        for (QvRef wheel : dynamics.auWheelActor)
            if (QV_ACTOR* actor = ActorOfRef(wheel))
                actor->uDrawMask = body;
    }
    QV_ACTOR* shell = ActorOfRef(dynamics.uBodyActor);
    if (!gboMediumDetailCar && shell != nullptr) {
        // Panels with ids below 17, or below 19 for car type 3, are switched with the body. The
        // window panel and parts with higher ids keep their masks.
        const std::uint32_t lastPanel = dynamics.nCarType == kTallBodyCarType ? kTallBodyPanels : kBodyPanels;
        for (QV_ACTOR* panel = shell->pChild; panel != nullptr; panel = panel->pNext) {
            const std::uint32_t id = panel->uId & kActorIdMask;
            if (id != kWindowPanelId && id < lastPanel)
                panel->uDrawMask = body;
        }
    }
    // The reflection shell has a reference of its own and follows the body, except while the car
    // wobbles or the bonus bit hides it altogether.
    if (QV_ACTOR* extra = ActorOfRef(dynamics.uShellActor))
        extra->uDrawMask = IsBonusBit(38, 0) || dynamics.boWobble ? kHidden : body;
    QV_ACTOR* const* actors = gapInteriorActor[car];
    // The interior is switched as a whole: if one part did not load, the masks of the others stay
    // as they are. Past this test the pointers can be used without a check.
    if (gboMediumDetailCar || std::any_of(actors, actors + INTERIOR_ACTORS, [](QV_ACTOR* a) { return a == nullptr; }))
        return;
    for (int part : {INTERIOR_DASHBOARD, INTERIOR_WHEEL, INTERIOR_LEFT_ARM, INTERIOR_RIGHT_ARM})
        actors[part]->uDrawMask = interior;
    const std::uint8_t wipers = dynamics.nCarType == kNoWiperCarType ? kHidden : interior;
    actors[INTERIOR_LEFT_WIPER]->uDrawMask = wipers;
    actors[INTERIOR_RIGHT_WIPER]->uDrawMask = wipers;
}

void Cockpit_ActorCreate(CAMERA_VIEW* view, const QV_MATRIX* car, int, int, int)
{
    const int player = CockpitPlayer(view);
    if (player < 0)
        return;
    // The interior goes on and the outer body goes off in this player's viewport alone;
    // Cockpit_ActorRemove passes the opposite pair.
    SetInteriorShade(player, player, 1, 0);
    COCKPIT& cockpit = gaCockpit[player];
    cockpit.boInteriorShown = 1;
    cockpit.nGearHand = GEAR_HAND_ON_RIM;
    view->nFieldOfView = kCockpitFieldOfView;
    view->nNearPlane = kCockpitNearPlane;
    view->nCarLiftWeight = kOne;
    view->nTiltWeight = 0;
    // Starts the lagged axes at the car's own, so the first view is level with the car instead of
    // swinging in from an old pose.
    HeadInertia_Init(view, &gaCarDynamics[player], car, player);
}

void Cockpit_ActorUpdate(CAMERA_VIEW* view, const QV_MATRIX*, int)
{
    const int player = CockpitPlayer(view);
    if (player < 0)
        return;
    // Writes the whole view matrix, so the eye lift has to be added after it or it would be lost.
    HeadInertia_Update(view, &gaCarDynamics[player], player, 0, 1);
    COCKPIT& cockpit = gaCockpit[player];
    // The hands and the wheel model take their angle from here, so it is worked out before
    // MoveArms runs.
    cockpit.nWheelAngle = Cockpit_HeadAngle(player);
    SweepWipers(player);
    MoveArms(player);
    view->mMatrix.m[3][1] += InCarEyeLift(gaCarDynamics[player]);
    view->nSeeThrough = 0;
    if (QV_ACTOR* wheel = gapInteriorActor[player][INTERIOR_WHEEL]) {
        const QV_ANGLES angles = {static_cast<std::int16_t>(cockpit.nWheelAngle + kQuarterTurn), kHalfTurn, 0, 0};
        QvSetActorRotation(wheel, &angles);
    }
}

void Cockpit_ActorRemove(CAMERA_VIEW* view, CAR_DYNAMICS*)
{
    const int player = CockpitPlayer(view);
    if (player < 0)
        return;
    SetInteriorShade(player, player, 0, 1);
    gaCockpit[player].boInteriorShown = 0;
}

// The angle at which the steering wheel is drawn: the steering angle plus a shake from damage,
// speed and road surface. Each call advances the vibration phase and draws a random number, so a
// second call in the same tick gives a different result.
std::int16_t Cockpit_HeadAngle(int player)
{
    if (player < 0 || player >= kCockpitPlayers)
        return 0;
    COCKPIT& cockpit = gaCockpit[player];
    const CAR_DYNAMICS& dynamics = gaCarDynamics[player];
    const CAR_MECHANICS& mechanics = gaCarMechanics[player];
    cockpit.nVibrationPhase =
        static_cast<std::int16_t>(cockpit.nVibrationPhase + static_cast<std::int32_t>(mechanics.anSpin[0] * kSpinToAngle));
    const std::int16_t base = mechanics.nDrawnSteerAngle;
    // The regular part of the shake is multiplied by the damage, so with undamaged steering the
    // random jitter alone remains.
    const std::int32_t damage = 2 * gaDamage[player].DamageLevel[kSteeringDamageLevel];
    // For a non-negative QvRand the random factor runs from -35 to 34. At a speed of 3.0 a factor
    // of 20 gives 20 steps, and a standing car gives none.
    const std::int32_t jitter =
        QvFixedDiv(QvFixedMul((QvRand() % 70 - 35) * kOne, dynamics.nSpeed), 3 * kOne);
    std::int32_t shake = QvFixedMul(QvFixedMul(QvFixedMul(15 * kOne, QvSin(cockpit.nVibrationPhase / 2)), damage),
                                    kOne + kOne / 2) +
                         jitter;
    // The two surface factors multiply: 20 steps on a weight of 5000 become 30, and a shake byte
    // of 20 makes that 36. The weight comes from wheel 0's surface and the byte from wheel 1's.
    shake = ScaleShake(shake, SurfaceForceFeedback(mechanics.anSurface[0]).nWeightBase, kRoughnessScale);
    shake = ScaleShake(shake, WheelShake(mechanics.anSurface[1]), kWheelShakeScale);
    // With either of wheels 0 and 1 off the ground the road cannot shake the steering. The phase
    // has already moved on, so the vibration picks up further along.
    if (!dynamics.aboWheelOnGround[0] || !dynamics.aboWheelOnGround[1])
        return base;
    // The shake is in 16.16 steps; the shift keeps the whole steps.
    return static_cast<std::int16_t>(base + (shake >> 16));
}

void HeadInertia_Init(CAMERA_VIEW* view, CAR_DYNAMICS* car, const QV_MATRIX* carMatrix, int player)
{
    if (player < 0 || player >= kCockpitPlayers)
        return;
    HEAD_INERTIA& head = gaHeadInertia[player];
    head.pView = view;
    head.pBody = car != nullptr ? ActorOfRef(car->uBodyActor) : nullptr;
    RestHead(head);
    head.vTilt = kTiltReference;
    head.mLagged = Identity();
    // Copies the axes and not the position, since PlaceView takes that from the car each time.
    // Without a matrix the axes stay at identity.
    if (carMatrix != nullptr)
        for (int row = 0; row < 3; ++row)
            SetViewRow(head.mLagged, row, GetViewRow(*carMatrix, row));
    for (int row = 0; row < 3; ++row)
        SetViewRow(head.mHead, row, head.aHeadRow[row]);
    SetViewRow(head.mHead, 3, head.vRest);
    head.mHead.m[3][3] = kOne;
}

void HeadInertia_Update(CAMERA_VIEW* view, CAR_DYNAMICS* car, int player, std::int16_t angle, int active)
{
    if (player < 0 || player >= kCockpitPlayers || car == nullptr)
        return;
    HEAD_INERTIA& head = gaHeadInertia[player];
    // An inactive head is reset once, after which boReset turns further calls into no-ops. The
    // view is left untouched.
    if (!active) {
        if (!head.boReset) {
            RestHead(head);
            head.mLagged = Identity();
        }
        return;
    }
    head.boReset = 0;
    const QV_MATRIX& carMatrix = car->mCar;
    // The order matters: SpringEye rebuilds the head rows from rest, so TurnIntoBends has to
    // follow it, and PlaceView needs the finished head and the lagged axes.
    LagAxes(head, carMatrix);
    SpringEye(head, *car, carMatrix);
    TurnIntoBends(head, *car);
    for (int row = 0; row < 3; ++row)
        SetViewRow(head.mHead, row, head.aHeadRow[row]);
    SetViewRow(head.mHead, 3, VecAdd(head.vRest, head.vSpring));
    head.mHead.m[3][3] = kOne;
    PlaceView(head, player, carMatrix, angle, view);
}
