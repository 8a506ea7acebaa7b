/*
 * Places two sorts of replay camera around a filmed car, working in 16.16 fixed point. A random
 * shot starts from a pose in a table and eases over three seconds to a rest pose 10 units back and
 * 2 up, turning with the car's matrix. An offset camera chooses its offset and orientation once
 * and afterwards moves with the car's position. Init has to come before Follow, since it fills the
 * per-camera state that Follow reads and advances by one step a call.
 */
#include "game/flow/randcam.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/matrixop.h"
#include "engine/sys/rand.h"
#include "game/car/carrecords.h"
#include "game/car/gamebits.h"
#include "game/flow/sstest.h"
#include "game/flow/superspecial.h"

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr std::int32_t kZoom = 40960;  // 0.625
constexpr std::int32_t kDepthCue = 7 * kOne;
constexpr int kNoDepthCueCountry = 8;
constexpr int kSchoolFirstFarTask = 64;
constexpr std::int32_t kRestHeight = 2 * kOne;
constexpr std::int32_t kRestDistance = 10 * kOne;
// Timers hold ticks in 16.16: 75 ticks at 25 a second and 150 at 50 both make a three-second shot.
constexpr std::int32_t kShotTicks25 = 75 * kOne;
constexpr std::int32_t kShotTicks50 = 150 * kOne;
constexpr std::int32_t kDegreesPerTurn = 360;
constexpr std::int32_t kDegreesToAngle = 5760;  // 16.16 degrees to 4096ths of a turn
constexpr std::int32_t kHalfTurnDegrees = 180 * kOne;
constexpr std::int32_t kFixedOffsetDistance = 20 * kOne;
constexpr std::int32_t kLeadTicks = 5 * kOne;
constexpr std::int32_t kLeadRate = 4096;  // 1/16

// The result can be exactly 1.0, since a draw equal to QV_RAND_MAX gives 65536. Code that turns it
// into an index must allow for that.
std::int32_t RandomFraction()
{
    return static_cast<std::int32_t>((static_cast<std::int64_t>(QvRand()) << 16) / QV_RAND_MAX);
}

bool OnSuperSpecial()
{
    return IsSuperSpecialStage() && !gboInRallySchool;
}

int Country()
{
    return gpGame_Data->uRallyStage & 0x0F;
}

// The task bits stay as the school last left them: only a lesson being driven reads them.
std::int32_t DepthCue()
{
    const bool flat =
        Country() == kNoDepthCueCountry || (gboInRallySchool && gpGame_Data->uSchoolState < kSchoolFirstFarTask);
    return flat ? 0 : kDepthCue;
}

RANDOM_CAM_STATE& StateOf(const CAMERA_RECORD* camera)
{
    return gaRandomCam[camera->uIndex % kRandomCams];
}

void SetRow(QV_MATRIX& m, int row, const QV_VECTOR& v)
{
    m.m[row][0] = v.x;
    m.m[row][1] = v.y;
    m.m[row][2] = v.z;
}

QV_VECTOR Add(const QV_VECTOR& a, const QV_VECTOR& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

QV_VECTOR Scaled(const QV_VECTOR& v, std::int32_t s)
{
    QV_VECTOR out{};
    QvVecScale(&out, &v, s);
    return out;
}

QV_VECTOR TargetPosition(const QV_MATRIX* target)
{
    return {target->m[3][0], target->m[3][1], target->m[3][2]};
}

const QV_VECTOR& TargetVelocity(const CAMERA_RECORD* camera)
{
    return gaCarDynamics[camera->uTarget % kMaxCars].vVelocity;
}

// Writes just the position row, so the orientation set by OffsetCam_Init stays and the view does
// not turn with the car. The fixed mode adds five times the smoothed velocity, which shifts the
// camera along the car's travel.
void PlaceOffsetCamera(CAMERA_RECORD* camera, const QV_MATRIX* target)
{
    const RANDOM_CAM_STATE& state = StateOf(camera);
    QV_VECTOR position = Add(TargetPosition(target), state.vOffset);
    if (state.uOffsetMode == 1)
        position = Add(position, Scaled(state.vLead, kLeadTicks));
    SetRow(camera->mWorld, 3, position);
}

}  // namespace

// Each row is the pose a shot starts from. anEnd gives, for pitch, height, distance and yaw in
// that order, the share of the shot left when that value begins to ease. Kinds 4 and 5 mirror each
// other in yaw, and hold their distance for the first 30 percent (45875 is 0.7) while the rest
// already moves.
const RANDOM_SHOT_KIND RANDOM_SHOT_KINDS[kRandomShotKinds] = {
    {0, 0, -4 * kOne, 27852, {45875, 45875, 45875, 45875}},
    {227, 8 * kOne, -2 * kOne, 0, {kOne, kOne, kOne, kOne}},
    {1012, 2 * kOne, -20 * kOne, kOne, {kOne, kOne, kOne, kOne}},
    {0, kOne, -3 * kOne, 49152, {kOne, kOne, kOne, kOne}},
    {910, -10 * kOne, -30 * kOne, -26214, {kOne, kOne, 45875, kOne}},
    {910, -10 * kOne, -30 * kOne, 26214, {kOne, kOne, 45875, kOne}},
};

RANDOM_CAM_STATE gaRandomCam[kRandomCams] = {};

// The low four bits of uRallyStage are the country and the bits above them the stage. Kind 1
// passes every test here, and the drawing loop in RandomCam_Init relies on that to end.
bool RandomShotAllowed(int kind)
{
    const int country = Country();
    const int stage = gpGame_Data->uRallyStage >> 4;
    const bool nearGround = kind == 0 || kind == 3;
    if (country == 5 && (stage == 2 || stage == 3) && nearGround)
        return false;
    if (country == 3 && stage == 4 && nearGround)
        return false;
    if (country == 6 && stage == 4 && (kind == 2 || kind == 3))
        return false;
    return !((kind == 4 || kind == 5) && !OnSuperSpecial());
}

void RandomCam_Init(CAMERA_RECORD* camera, const QV_MATRIX* target)
{
    RANDOM_CAM_STATE& state = StateOf(camera);
    int kind = 0;
    if (OnSuperSpecial()) {
        const int car = camera->uTarget;
        kind = car < 2 && gauSuperSpecialCarSide[car] ? 4 : 5;
    } else {
        do {
            kind = (RandomFraction() * kRandomShotKinds) >> 16;
            // A fraction of exactly 1.0 gives 6, one past the table.
            if (kind == kRandomShotKinds)
                kind = kRandomShotKinds - 1;
        } while (!RandomShotAllowed(kind));
    }
    state.uShotKind = static_cast<std::uint8_t>(kind);
    state.nShotTimer = gboFiftyHertz ? kShotTicks50 : kShotTicks25;
    RandomCam_Place(camera, target, kOne, kOne, kOne, kOne);
}

void RandomCam_Follow(CAMERA_RECORD* camera, const QV_MATRIX* target)
{
    RANDOM_CAM_STATE& state = StateOf(camera);
    // Zero factors mean the rest pose, so the camera stays there once the timer has run out.
    std::int32_t factor[4] = {};
    if (state.nShotTimer > 0) {
        const std::int32_t t = QvFixedDiv(state.nShotTimer, gboFiftyHertz ? kShotTicks50 : kShotTicks25);
        const RANDOM_SHOT_KIND& row = RANDOM_SHOT_KINDS[state.uShotKind % kRandomShotKinds];
        for (int i = 0; i < 4; ++i)
            factor[i] = ShotEase(t, row.anEnd[i]);
        state.nShotTimer -= kOne;
    }
    RandomCam_Place(camera, target, factor[0], factor[1], factor[2], factor[3]);
}

// Returns 1.0 while t is above end, then falls smoothly to 0 with t. With end at 0.7 and t at
// 0.35, d is 0.5, the angle 90 degrees, e 0.5 and the result 0.25.
std::int32_t ShotEase(std::int32_t t, std::int32_t end)
{
    if (t > end)
        return kOne;
    if (end == kOne)
        return QvFixedMul(t, t);
    const std::int32_t d = QvFixedDiv(t, end);
    const std::int32_t degrees = QvFixedMul(kOne - d, kHalfTurnDegrees);
    const std::int32_t e = (kOne + QvCos(degrees / kDegreesToAngle)) / 2;
    return QvFixedMul(e, e);
}

// Each factor blends one value between rest (0) and the table row (1.0): a the pitch, b the
// height, c the distance, d the yaw. For kind 2 at c = 0.5, z is (-20 + 10) * 0.5 - 10 = -15
// units.
void RandomCam_Place(CAMERA_RECORD* camera, const QV_MATRIX* target, std::int32_t a, std::int32_t b, std::int32_t c,
                     std::int32_t d)
{
    const RANDOM_SHOT_KIND& row = RANDOM_SHOT_KINDS[StateOf(camera).uShotKind % kRandomShotKinds];
    const std::int32_t h = QvFixedMul(row.nHeight - kRestHeight, b) + kRestHeight;
    const std::int32_t z = QvFixedMul(row.nDistance + kRestDistance, c) - kRestDistance;
    const int yaw = QvFixedMul(row.nYaw * kDegreesPerTurn, d) / kDegreesToAngle;
    const int pitch = static_cast<int>((static_cast<std::int64_t>(a) * row.nPitch) >> 16);
    const QV_VECTOR side = {-QvSin(yaw), 0, -QvCos(yaw)};
    const QV_VECTOR rawAhead = {QvCos(yaw), -gTanTable[pitch & QV_ANGLE_MASK], -QvSin(yaw)};
    QV_VECTOR ahead{};
    QvVecNormalise(&ahead, &rawAhead);
    QV_VECTOR up{};
    QvVecCross(&up, &ahead, &side);
    QV_MATRIX rotation{};
    MatrixIdentity(&rotation);
    SetRow(rotation, 0, side);
    SetRow(rotation, 1, up);
    SetRow(rotation, 2, ahead);
    QV_MATRIX translation{};
    MatrixIdentity(&translation);
    SetRow(translation, 3, {0, h, z});
    QV_MATRIX local{};
    // The offset goes in before the rotation, so height and distance run along the view's own up
    // and ahead axes, and the camera circles the car as the yaw eases.
    MatrixMultiply(&local, &translation, &rotation);
    MatrixMultiply(&camera->mWorld, &local, target);
    camera->anView[0] = 0;
    camera->anView[1] = kOne;
    camera->anView[2] = DepthCue();
    camera->anView[3] = kZoom;
    camera->anView[4] = z < 0 ? -z : z;
}

void OffsetCam_Init(CAMERA_RECORD* camera, const QV_MATRIX* target, int mode)
{
    RANDOM_CAM_STATE& state = StateOf(camera);
    state.uOffsetMode = static_cast<std::uint8_t>(mode == 1 ? 1 : 0);
    std::int32_t distance = kFixedOffsetDistance;
    QV_VECTOR direction = {kOne, 2 * kOne, kOne};
    if (!state.uOffsetMode) {
        distance = QvFixedMul(RandomFraction(), 360448) + 294912;  // 5.5 and 4.5
        direction.x = QvFixedMul(RandomFraction(), 2 * distance) - distance;
        direction.z = QvFixedMul(RandomFraction(), 2 * distance) - distance;
        const QV_VECTOR flat = {direction.x, 0, direction.z};
        // With a level offset of 3 and 4, length 5, y lies between 0.5 and 3. The 0.5 keeps the
        // camera above the car and the vector to normalise non-zero.
        direction.y = QvFixedMul(RandomFraction(), static_cast<std::int32_t>(QvVecLength(&flat) / 2)) + kOne / 2;
    }
    QV_VECTOR n{};
    QvVecNormalise(&n, &direction);
    state.vOffset = Scaled(n, distance);
    const QV_VECTOR back = {-n.x, -n.y, -n.z};
    // The tilt, from -0.4 to 0.4, leans the side axis and so rolls the picture.
    const std::int32_t tilt = state.uOffsetMode ? 0 : QvFixedMul(RandomFraction(), 52429) - 26214;  // 0.8, 0.4
    const QV_VECTOR rawSide = {-n.z, tilt, n.x};
    QV_VECTOR s{};
    QvVecNormalise(&s, &rawSide);
    QV_VECTOR rawUp{};
    QvVecCross(&rawUp, &back, &s);
    QV_VECTOR up{};
    QvVecNormalise(&up, &rawUp);
    // The tilted side axis is not square to the view direction, so right is worked out again from
    // the other two.
    QV_VECTOR right{};
    QvVecCross(&right, &up, &back);
    MatrixIdentity(&camera->mWorld);
    SetRow(camera->mWorld, 0, right);
    SetRow(camera->mWorld, 1, up);
    SetRow(camera->mWorld, 2, back);
    camera->anView[0] = 0;
    camera->anView[1] = kOne;
    camera->anView[2] = DepthCue();
    camera->anView[3] = kZoom;
    const QV_VECTOR flatOffset = {state.vOffset.x, 0, state.vOffset.z};
    camera->anView[4] = static_cast<std::int32_t>(QvVecLength(&flatOffset));
    state.vLead = TargetVelocity(camera);
    PlaceOffsetCamera(camera, target);
}

void OffsetCam_Follow(CAMERA_RECORD* camera, const QV_MATRIX* target)
{
    RANDOM_CAM_STATE& state = StateOf(camera);
    if (state.uOffsetMode == 1) {
        const QV_VECTOR& velocity = TargetVelocity(camera);
        // Each call closes 1/16 of the gap: from 0 towards 16 the lead goes to 1, then to about
        // 1.94.
        state.vLead.x += QvFixedMul(velocity.x - state.vLead.x, kLeadRate);
        state.vLead.y += QvFixedMul(velocity.y - state.vLead.y, kLeadRate);
        state.vLead.z += QvFixedMul(velocity.z - state.vLead.z, kLeadRate);
    }
    PlaceOffsetCamera(camera, target);
}
