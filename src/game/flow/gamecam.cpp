/*
 * Moves each player's camera, from choosing a shot to setting the projection. A player owns two
 * view slots, one current and one incoming, and a swap flag tells them apart. UpdateCamera runs
 * once a tick: it follows the car with the current view, mixes in the incoming one while a blend
 * lasts, and leaves the result in gDisplayedCamera. InterpolateCamera then works between the last
 * two displayed states for the drawn frame, lifts the result clear of the ground and hands it to
 * the camera actor. CameraFieldOfView uses the lens values stored by that step, so it has to come
 * after it.
 */
#include "game/flow/gamecam.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "common/player.h"
#include "engine/sys/rand.h"
#include "engine/3d/3dinit.h"
#include "engine/3d/actor.h"
#include "engine/3d/cameras.h"
#include "engine/3d/rendr.h"
#include "engine/sys/display2d.h"
#include "game/car/carrecords.h"
#include "game/car/damageparts.h"
#include "game/car/gamebits.h"
#include "game/car/groundheights.h"
#include "game/flow/carcams.h"
#include "game/flow/cockpit.h"
#include "game/flow/gamedisp.h"
#include "game/flow/gamestates.h"
#include "game/flow/gameservices.h"
#include "game/flow/gmhndlr.h"
#include "game/flow/mechanics.h"
#include "game/flow/randcam.h"
#include "game/flow/race.h"
#include "game/flow/sstest.h"
#include "game/flow/stagestart.h"
#include "game/flow/trackcams.h"
#include "game/fx/surfacenoise.h"
#include "game/fx/weathsnd.h"

#include <cstddef>
#include <cstdint>
#include <limits>

// The build stops if the detail options move from byte 14 of the game data.
static_assert(offsetof(GAME_DATA, Options.Graphics.auViewDetail) == 14);

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr int kHalfTurn = 2048;
constexpr std::int32_t kDirectorRange = 75 * kOne;
constexpr int kDirectorHoldSeconds = 3;
constexpr std::int32_t kRandomShotCutChance = 13107;  // 0.2
constexpr std::int32_t kHalfChance = 32768;
constexpr std::int16_t kNoTrackCamera = -1;
// Differs from kNoTrackCamera and from any camera index, so the director's next comparison sees a
// change and decides afresh.
constexpr std::int16_t kFreshDecision = -2;
constexpr std::int32_t kCameraClearance = kOne;
// At 25 ticks this gives 23.75 / 25 = 0.95, the share of a falling lift's gap that GroundLift
// keeps.
constexpr std::int32_t kLiftDecay = 0x17C000;  // 23.75, divided by the tick rate
constexpr std::int32_t kFovScale = 0x275C2;
constexpr std::int32_t kFovXScale = 0x123D7;
constexpr std::int32_t kFovYScale = 0x2BAE1;
constexpr std::int32_t kCockpitFarShare = 0xCCCC;  // 0.8
constexpr std::int32_t kClipCap = 200 * kOne;
constexpr int kClipCapCountry = 1;
// Indexed by the detail option: 0.5, 0.75, 1.0, 2.8, then 4.0 three times. An option past the end
// leaves the distance unscaled.
constexpr std::int32_t kClipFactors[] = {0x8000, 0xC000, 0x10000, 0x2CCCC, 0x40000, 0x40000, 0x40000};
constexpr DWORD kCullClockwise = 2;
constexpr DWORD kCullCounterClockwise = 3;
// Bits 2 to 6 of uViewFlags hold the preferred view; the other bits belong to something else and
// must survive a write.
constexpr std::uint8_t kPreferredViewMask = 0x7C;
constexpr int kPreferredViewShift = 2;
// Kinds of the preferred views 0..4 of the player record.
constexpr int kPreferredViewKinds[] = {kCameraKindNearChase, kCameraKindFarChase, kCameraKindEye, kCameraKindBonnet,
                                       kCameraKindCockpit};

// The applied values before any distance has been scaled, and again whenever a new one is set:
// no distance equals it.
constexpr std::int32_t kNothingApplied = std::numeric_limits<std::int32_t>::min();

std::int32_t gnAppliedObjectClip = kNothingApplied;
std::int32_t gnAppliedTrackClip = kNothingApplied;
// Passed by address to the ground query and kept between calls, one per player so that two cameras
// don't disturb each other's.
std::int16_t gaGroundHint[2] = {};

bool IsPlayer(int player)
{
    return player == 0 || player == 1;
}

int TickRate()
{
    return gboFiftyHertz ? 50 : 25;
}

int Viewports()
{
    return gnNumViewports == 2 ? 2 : 1;
}

// With the swap flag clear, player 0 has slot 1 current and slot 0 incoming, and player 1 has
// slots 3 and 2. Flipping the flag exchanges the roles without copying a view. The player must
// already be checked, since the index is not.
CAMERA_VIEW& CurrentView(int player)
{
    return gCameraViews[2 * player + (gboCameraSwap[player] ? 0 : 1)];
}

CAMERA_VIEW& IncomingView(int player)
{
    return gCameraViews[2 * player + (gboCameraSwap[player] ? 1 : 0)];
}

// The remainder keeps the index inside the car table whatever the view's target holds.
CAR_DYNAMICS& TargetCar(const CAMERA_VIEW& view)
{
    return gaCarDynamics[view.uTarget % kMaxCars];
}

// A pose from RemoteCarPose takes precedence over the car's own dynamics matrix. The camera
// operations here get their car matrix through this choice, so that they agree on where the car
// is.
const QV_MATRIX* TargetMatrix(const CAMERA_VIEW& view)
{
    if (const QV_MATRIX* remote = RemoteCarPose(view.uTarget % kMaxCars))
        return remote;
    return &TargetCar(view).mCar;
}

QV_VECTOR TargetPosition(const CAMERA_VIEW& view)
{
    const QV_MATRIX* m = TargetMatrix(view);
    return {m->m[3][0], m->m[3][1], m->m[3][2]};
}

// A 16.16 fraction from 0 up to 1.0, where a draw of QV_RAND_MAX gives exactly 1.0. The draw is
// widened to 64 bits before the shift so that its high bits are not lost.
std::int32_t RandomFraction()
{
    return static_cast<std::int32_t>((static_cast<std::int64_t>(QvRand()) << 16) / QV_RAND_MAX);
}

// The order of the anView entries is a contract with FromRecord: a value added or moved here must
// change there too.
CAMERA_RECORD ToRecord(const CAMERA_VIEW& view)
{
    CAMERA_RECORD record{};
    record.uIndex = view.uIndex;
    record.uTarget = view.uTarget;
    record.mWorld = view.mMatrix;
    record.anView[0] = view.nCarLiftWeight;
    record.anView[1] = view.nNearPlane;
    record.anView[2] = view.nSeeThrough;
    record.anView[3] = view.nFieldOfView;
    record.anView[4] = view.nTiltWeight;
    record.nTrackCamera = view.nTrackCamera;
    return record;
}

// The index and target are not copied back, so an operation on the record cannot move the view to
// another slot or car.
void FromRecord(const CAMERA_RECORD& record, CAMERA_VIEW& view)
{
    view.mMatrix = record.mWorld;
    view.nCarLiftWeight = record.anView[0];
    view.nNearPlane = record.anView[1];
    view.nSeeThrough = record.anView[2];
    view.nFieldOfView = record.anView[3];
    view.nTiltWeight = record.anView[4];
    view.nTrackCamera = record.nTrackCamera;
}

// Runs one of the track or random camera kinds' operations on a view through the record they
// work on.
template <typename OPERATION>
void OnRecord(CAMERA_VIEW& view, OPERATION operation)
{
    CAMERA_RECORD record = ToRecord(view);
    operation(&record);
    FromRecord(record, view);
}

// The cameras take a car as tumbling from the moment a roll has begun.
bool InCarSnap(const CAMERA_VIEW& view)
{
    const CAR_DYNAMICS& car = TargetCar(view);
    return car.boRollBegun || car.boAtRest;
}

// Unlike the in-car test, a car merely at rest does not count here. Only cars 0 and 1 are looked
// up in the end countdown, where a value other than 100 means ended.
bool ChaseSnap(const CAMERA_VIEW& view)
{
    const int car = view.uTarget % kMaxCars;
    const bool ended = car < 2 && gnEndCountdown[car] != 100;
    return gaCarDynamics[car].boRollBegun || ended;
}

// Places a view for a new kind, using the car it already targets. For a track shot the caller must
// have stored nTrackCamera first, because the record handed to TrackCam_Place is filled from the
// view.
void StartKind(CAMERA_VIEW& view, int kind, int displayedKind)
{
    const QV_MATRIX* car = TargetMatrix(view);
    const int carType = TargetCar(view).nCarType;
    const QV_VECTOR position = TargetPosition(view);
    switch (kind) {
    case kCameraKindBonnet:
        InCarCam_Init(&view, car, displayedKind, carType, kInCarBonnet);
        break;
    case kCameraKindEye:
        InCarCam_Init(&view, car, displayedKind, carType, kInCarEye);
        break;
    case kCameraKindCockpit:
        Cockpit_ActorCreate(&view, car, displayedKind, carType, kInCarEye);
        break;
    case kCameraKindNearChase:
        ChaseCam_Init(&view, car, kChaseNear);
        break;
    case kCameraKindFarChase:
        ChaseCam_Init(&view, car, kChaseFar);
        break;
    case kCameraKindLookBack:
        ChaseCam_Init(&view, car, kChaseLookBack);
        break;
    case kCameraKindOffsetFixed:
        // The last argument separates the two offset kinds: 1 for the fixed one, 0 for the random
        // one.
        OnRecord(view, [&](CAMERA_RECORD* r) { OffsetCam_Init(r, car, 1); });
        break;
    case kCameraKindRandom:
        OnRecord(view, [&](CAMERA_RECORD* r) { RandomCam_Init(r, car); });
        break;
    case kCameraKindOffsetRandom:
        OnRecord(view, [&](CAMERA_RECORD* r) { OffsetCam_Init(r, car, 0); });
        break;
    case kCameraKindTrack:
        OnRecord(view, [&](CAMERA_RECORD* r) { TrackCam_Place(r, &position); });
        break;
    default:
        break;
    }
    // The kind is stored after the start operation has run, so during that operation the view
    // still carries its former kind.
    view.nKind = kind;
}

// The per-tick step, chosen by the kind that StartKind stored. Both views go through it during a
// blend, so the incoming shot is already moving with the car when it takes over.
void FollowKind(CAMERA_VIEW& view)
{
    const QV_MATRIX* car = TargetMatrix(view);
    const QV_VECTOR position = TargetPosition(view);
    switch (view.nKind) {
    case kCameraKindBonnet:
    case kCameraKindEye:
        InCarCam_Follow(&view, car, InCarSnap(view));
        break;
    case kCameraKindCockpit:
        Cockpit_ActorUpdate(&view, car, InCarSnap(view));
        break;
    case kCameraKindNearChase:
    case kCameraKindFarChase:
    case kCameraKindLookBack:
        ChaseCam_Follow(&view, car, ChaseSnap(view));
        break;
    case kCameraKindOffsetFixed:
    case kCameraKindOffsetRandom:
        OnRecord(view, [&](CAMERA_RECORD* r) { OffsetCam_Follow(r, car); });
        break;
    case kCameraKindRandom:
        OnRecord(view, [&](CAMERA_RECORD* r) { RandomCam_Follow(r, car); });
        break;
    case kCameraKindTrack:
        OnRecord(view, [&](CAMERA_RECORD* r) { TrackCam_Follow(r, &position); });
        break;
    default:
        break;
    }
}

void RemoveCockpit(CAMERA_VIEW& view)
{
    if (view.nKind == kCameraKindCockpit)
        Cockpit_ActorRemove(&view, &TargetCar(view));
}

// A view that stops being current: the in-car views show their car's body again, the cockpit
// takes its interior away.
void LeaveKind(CAMERA_VIEW& view)
{
    if (view.nKind == kCameraKindBonnet || view.nKind == kCameraKindEye)
        InCarCam_Leave(&view);
    RemoveCockpit(view);
}

// A view that becomes current, and the sounds that follow the view.
void EnterKind(int player, const CAMERA_VIEW& view)
{
    if (view.nKind == kCameraKindBonnet || view.nKind == kCameraKindEye)
        InCarCam_Enter(&view);
    SurfaceNoise_SetView(player, view.nKind);
    WeatherNoise_SetView(player, view.nKind);
}

// Puts a view straight back in place behind or on its car after a jump, without easing. The kinds
// not listed, the cockpit among them, are left as they stand.
void ResetKind(CAMERA_VIEW& view)
{
    const QV_MATRIX* car = TargetMatrix(view);
    const QV_VECTOR position = TargetPosition(view);
    switch (view.nKind) {
    case kCameraKindBonnet:
    case kCameraKindEye:
        InCarCam_Set(&view, car);
        break;
    case kCameraKindNearChase:
    case kCameraKindFarChase:
    case kCameraKindLookBack:
        ChaseCam_Set(&view, car);
        break;
    case kCameraKindTrack:
        OnRecord(view, [&](CAMERA_RECORD* r) { TrackCam_Set(r, &position); });
        break;
    default:
        break;
    }
}

// Handles the same kinds as ResetKind, but through their aim operations; the other kinds keep
// their present matrix.
void AimKind(CAMERA_VIEW& view)
{
    const QV_MATRIX* car = TargetMatrix(view);
    const QV_VECTOR position = TargetPosition(view);
    switch (view.nKind) {
    case kCameraKindBonnet:
    case kCameraKindEye:
        InCarCam_Aim(&view, car);
        break;
    case kCameraKindNearChase:
    case kCameraKindFarChase:
    case kCameraKindLookBack:
        ChaseCam_Aim(&view, car);
        break;
    case kCameraKindTrack:
        OnRecord(view, [&](CAMERA_RECORD* r) { TrackCam_Aim(r, &position); });
        break;
    default:
        break;
    }
}

// Returns the camera's index, and callers take a negative result as none near. The distance is
// required by the search and dropped here.
int NearestTrackCamera(const CAMERA_VIEW& view)
{
    std::int32_t distance = 0;
    return FindNearestTrackCamera(view.uTarget % kMaxCars, &distance);
}

// A track camera view whose car has no track camera near it becomes a random offset shot.
void ResetSlot(CAMERA_VIEW& view, int displayedKind)
{
    ResetKind(view);
    if (view.nKind != kCameraKindTrack)
        return;
    const int nearest = NearestTrackCamera(view);
    // StartKind also changes nKind, so from here on the slot is followed as an offset shot.
    if (nearest < 0)
        StartKind(view, kCameraKindOffsetRandom, displayedKind);
    else
        view.nTrackCamera = static_cast<std::int16_t>(nearest);
}

// The eased share of the incoming view: 0 on the first blended tick, rising to 1.0.
std::int32_t BlendWeight(int player)
{
    // A length of zero would divide by zero below, so it counts as one tick.
    const std::int32_t length = gnCameraBlendLength[player] > 0 ? gnCameraBlendLength[player] : 1;
    const std::int32_t e = kOne - gnCameraBlendTicks[player] * kOne / length;
    // Maps 0..1.0 onto half a turn: 65536 * 180 / 5760 = 2048. The product is widened because
    // 65536 * 180 is scaled before the division.
    const int angle = static_cast<int>(static_cast<std::int64_t>(e) * 180 / 5760);
    // The cosine falls from 1.0 to -1.0, so c falls from 1.0 to 0. Halfway through, c is 0.5 and
    // the weight is 1 - 0.25 = 0.75: the new view gains quickly and then settles gently.
    const std::int32_t c = (kOne + QvCos(angle)) / 2;
    return kOne - QvFixedMul(c, c);
}

void ShowBlend(int player)
{
    CAMERA_VIEW& displayed = gDisplayedCamera[player];
    // The copy supplies the fields that the blend does not write, such as the target and the
    // index.
    displayed = CurrentView(player);
    BlendCameraViews(&displayed, &CurrentView(player), &IncomingView(player), BlendWeight(player));
    // The marker that a blend is on show: SetCameraMode refuses new requests while it stands, and
    // SnapCamera then resets both slots.
    displayed.nKind = kCameraKindBlend;
}

// Measures on the ground plane and ignores height. The index must be valid, which the director
// ensures by turning an index past the table into none.
bool TooFarFromCar(int trackCamera, const QV_VECTOR& car)
{
    const TRACK_CAMERA& camera = gpTrackCameras[trackCamera];
    const std::int64_t dx = static_cast<std::int64_t>(camera.nX) - car.x;
    const std::int64_t dz = static_cast<std::int64_t>(camera.nZ) - car.z;
    // Rejecting by the square first bounds both differences to 75 units, so their squares fit
    // easily in 64 bits in the circle test below.
    if (dx > kDirectorRange || dx < -kDirectorRange || dz > kDirectorRange || dz < -kDirectorRange)
        return true;
    const std::int64_t range = kDirectorRange;
    return dx * dx + dz * dz > range * range;
}

// An even choice between a random offset shot and the look-back view. Zeroing the count makes the
// new shot run its full hold before the director goes back to a track camera.
void CutToRandomShot(int player, int blend)
{
    const int kind = RandomFraction() < kHalfChance ? kCameraKindOffsetRandom : kCameraKindLookBack;
    gnShotTicks[player] = 0;
    SetCameraMode(player, kind, blend, 0);
}

// The automatic director, run at the end of a tick. It acts when the nearest track camera differs
// from the one recorded last tick. A negative shot count means hold: it switches off the distance
// limit and the random cuts, so the track cameras are kept.
void DirectTrackCameras(int player)
{
    const CAMERA_VIEW& current = CurrentView(player);
    int nearest = NearestTrackCamera(current);
    if (nearest >= gnNumTrackCameras)
        nearest = kNoTrackCamera;
    if (nearest >= 0 && gnShotTicks[player] >= 0 && TooFarFromCar(nearest, TargetPosition(current)))
        nearest = kNoTrackCamera;
    const int shown = gDisplayedCamera[player].nKind;
    const int fullShot = kDirectorHoldSeconds * TickRate();
    // Counts the ticks spent away from a track camera and stops at the full shot, 3 * 25 = 75 at
    // the lower rate. The equality test below relies on that stop.
    if (shown != kCameraKindTrack && gnShotTicks[player] < fullShot)
        ++gnShotTicks[player];
    // A set bonus bit makes the director's changes blend instead of cut.
    const int blend = IsBonusBit(39, 1);
    if (nearest != gnLastNearestTrackCam[player]) {
        if (shown == kCameraKindTrack) {
            if (nearest < 0)
                CutToRandomShot(player, blend);
            else if (nearest != current.nTrackCamera) {
                // On a change from one track camera to another, about one time in five (13107 /
                // 65536) a random shot is put in between.
                if (gnShotTicks[player] >= 0 && RandomFraction() < kRandomShotCutChance)
                    CutToRandomShot(player, blend);
                else
                    SetCameraMode(player, kCameraKindTrack, blend, nearest);
            }
        } else if (nearest >= 0 && gnShotTicks[player] == fullShot) {
            // Going back to a track camera needs a full count and a change of nearest camera on
            // the same tick.
            SetCameraMode(player, kCameraKindTrack, blend, nearest);
        }
    }
    // Recorded even when nothing was switched, so the same nearest camera is not considered again
    // on the next tick.
    gnLastNearestTrackCam[player] = static_cast<std::int16_t>(nearest);
}

// When two players take turns, the view preference belongs to whoever is driving, not to the
// viewport number.
PLAYER_INFO& PreferenceRecord(int player)
{
    const int owner = IsTwoPlayerAlternate() ? guCurrentPlayer % 2 : player;
    return gpGame_Data->aPlayers[owner];
}

// Decides which kinds the view button may stop on. The bonus mode trades the in-car views for the
// fixed offset one. Both chase views pass in either mode, which guarantees that the search in
// CycleCameraView ends.
bool CycleAccepts(int kind, bool bonus)
{
    switch (kind) {
    case kCameraKindNearChase:
    case kCameraKindFarChase:
        return true;
    case kCameraKindBonnet:
    case kCameraKindEye:
        return !bonus;
    case kCameraKindOffsetFixed:
        return bonus;
    case kCameraKindCockpit:
        return !gboMediumDetailCar && !bonus && !IsBonusBit(38, 0);
    default:
        return false;
    }
}

// The reverse of the kPreferredViewKinds table. A kind outside it, such as the fixed offset view,
// gives -1, and the caller then leaves the stored preference alone.
int PreferredViewOf(int kind)
{
    for (int v = 0; v < static_cast<int>(std::size(kPreferredViewKinds)); ++v) {
        if (kPreferredViewKinds[v] == kind)
            return v;
    }
    return -1;
}

std::int32_t ScaledClip(std::int32_t distance, std::uint8_t detail)
{
    if (detail < std::size(kClipFactors))
        distance = QvFixedMul(distance, kClipFactors[detail]);
    // The cap comes after the scaling, so a high detail option cannot exceed it: 100 units at
    // option 4 become 400 and are cut to 200 where the low four bits of uRallyStage are 1.
    if ((gpGame_Data->uRallyStage & 0x0F) == kClipCapCountry && distance > kClipCap)
        distance = kClipCap;
    return distance;
}

// Scales a clip distance by its detail option once per new value.
void ApplyClipDetail(std::int32_t& distance, std::int32_t& applied, std::uint8_t detail)
{
    // The distance is overwritten by its scaled value, so this test stops it from being scaled
    // again on the next frame. With option 0, 100 becomes 50; the next call finds 50 equal to 50
    // and leaves it. A changed option therefore takes effect once SetClipDistances sets new
    // values.
    if (distance == applied)
        return;
    distance = ScaledClip(distance, detail);
    applied = distance;
}

// The display placement has just seated the body dummy under the world root and the shell
// under the car actor; the lift goes into their local placements too, so that the scene tree's
// update keeps it.
void RaiseCarBody(int car, std::int32_t height)
{
    const CAR_DYNAMICS& dynamics = gaCarDynamics[car];
    for (QvRef ref : {dynamics.uBodyDummyActor, dynamics.uBodyActor}) {
        if (QV_ACTOR* actor = ActorOfRef(ref)) {
            // The height is added, not assigned, so a second call on the same placement would
            // raise the body twice.
            actor->WorldMatrix.m[3][1] += height;
            actor->LocalMatrix.m[3][1] += height;
            QvMarkActorDirty(actor);
        }
    }
}

// Pitches a lifted view so that it keeps looking at what it looked at before the lift.
void TiltForLift(QV_MATRIX& m, std::int32_t lift, std::int32_t weight)
{
    const QV_VECTOR z = GetViewRow(m, 2);
    const QV_VECTOR flat = {z.x, 0, z.z};
    // The horizontal length of the forward axis: 1.0 for a level view, near 0 for one looking
    // straight up or down.
    const std::int32_t h = static_cast<std::int32_t>(QvVecLength(&flat));
    // For a view near level this points downwards, about square to the forward axis; looking along
    // z it is (0, -1, 0).
    const QV_VECTOR d = {QvFixedMul(z.x, z.y), -h, QvFixedMul(z.z, z.y)};
    // The weight acts as the distance to the point looked at. Level along z with a weight of 10
    // and a lift of 1, the sum is (0, -1, 10), a downward pitch of nearly six degrees.
    const QV_VECTOR sum = {QvFixedMul(weight, z.x) + QvFixedMul(lift, d.x),
                           QvFixedMul(weight, z.y) + QvFixedMul(lift, d.y),
                           QvFixedMul(weight, z.z) + QvFixedMul(lift, d.z)};
    QV_VECTOR newZ{};
    QvVecNormalise(&newZ, &sum);
    const QV_VECTOR x = GetViewRow(m, 0);
    const std::int32_t along = QvVecDot(&x, &newZ);
    // Takes the part along the new forward axis out of the old side axis. Without this the rows
    // would not be square to each other and the picture would shear.
    const QV_VECTOR square = {x.x - QvFixedMul(newZ.x, along), x.y - QvFixedMul(newZ.y, along),
                              x.z - QvFixedMul(newZ.z, along)};
    QV_VECTOR newX{};
    QvVecNormalise(&newX, &square);
    QV_VECTOR newY{};
    QvVecCross(&newY, &newZ, &newX);
    SetViewRow(m, 0, newX);
    SetViewRow(m, 1, newY);
    SetViewRow(m, 2, newZ);
}

// How far the camera must rise to stay one unit above the ground. It only reads the previous lift;
// InterpolateCamera stores the new one.
std::int32_t GroundLift(int player, const QV_MATRIX& cam)
{
    const QV_VECTOR position = GetViewRow(cam, 3);
    QV_VECTOR normal{};
    std::int16_t surface = 0;
    // Where no ground lies under the camera the reference height comes back as the ground: one
    // clearance below leaves such a camera where it is.
    const std::int32_t clear = position.y - kCameraClearance;
    const std::int32_t ground = GetGroundHeightWithSink(&position, &normal, &gaGroundHint[player], &surface, clear);
    // A camera 0.25 above the ground needs 0.75. With no ground found, the returned height is one
    // unit below the camera and the lift is 0.
    std::int32_t lift = kCameraClearance - (position.y - ground);
    if (lift < 0)
        lift = 0;
    const std::int32_t last = gnCameraLift[player];
    // A growing lift applies at once, so the camera does not sink into rising ground, while a
    // shrinking one is eased. From a last lift of 1.0 with none needed, the result at 25 ticks is
    // 0.95.
    if (lift < last)
        lift += QvFixedMul(last - lift, kLiftDecay / TickRate());
    return lift;
}

// Works out the root one binary digit at a time, rounded down and without floating point: 10 gives
// 3, and 0 gives 0.
std::uint64_t IntegerSquareRoot(std::uint64_t value)
{
    std::uint64_t root = 0;
    // The highest power of four in 64 bits; it is brought down to the size of the value before
    // digits are tried.
    std::uint64_t bit = std::uint64_t{1} << 62;
    while (bit > value)
        bit >>= 2;
    while (bit != 0) {
        if (value >= root + bit) {
            value -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

// Scales a 16.16 vector to length 1.0; a zero vector stays zero.
void Normalise(std::int32_t v[3])
{
    // Each square can reach 2^62, so the sum of three could pass the signed 64-bit limit but fits
    // the unsigned one.
    const std::uint64_t sum = static_cast<std::uint64_t>(static_cast<std::int64_t>(v[0]) * v[0]) +
                              static_cast<std::uint64_t>(static_cast<std::int64_t>(v[1]) * v[1]) +
                              static_cast<std::uint64_t>(static_cast<std::int64_t>(v[2]) * v[2]);
    // The squares carry 32 fraction bits and the root halves that, so the length is 16.16 again.
    // For (3.0, 4.0, 0) it is 5.0, and the vector becomes (0.6, 0.8, 0).
    const std::int64_t length = static_cast<std::int64_t>(IntegerSquareRoot(sum));
    if (length == 0)
        return;
    for (int i = 0; i < 3; ++i)
        v[i] = static_cast<std::int32_t>((static_cast<std::int64_t>(v[i]) << 16) / length);
}

// The results wait in locals, so the output may be the same array as an input.
void Cross(std::int32_t out[3], const std::int32_t a[3], const std::int32_t b[3])
{
    const std::int32_t x = QvFixedMul(a[1], b[2]) - QvFixedMul(a[2], b[1]);
    const std::int32_t y = QvFixedMul(a[2], b[0]) - QvFixedMul(a[0], b[2]);
    const std::int32_t z = QvFixedMul(a[0], b[1]) - QvFixedMul(a[1], b[0]);
    out[0] = x;
    out[1] = y;
    out[2] = z;
}


// The heading of a forward axis, with 2048 as half a turn. The arctangent sees only absolute
// values, and the signs are put back afterwards.
std::int16_t HeadingOf(const QV_VECTOR& z, bool negateAtZero)
{
    const std::int32_t ax = z.x < 0 ? -z.x : z.x;
    const std::int32_t az = z.z < 0 ? -z.z : z.z;
    int heading = QvFixedArcTan(ax, az);
    // Mirrors the angle for an axis pointing to negative z: 512 becomes 1536.
    if (z.z < 0)
        heading = kHalfTurn - heading;
    // Straight along negative z, both 2048 and -2048 describe the direction; negateAtZero picks
    // the negative one.
    if (z.x < 0 || (negateAtZero && z.x == 0))
        heading = -heading;
    return static_cast<std::int16_t>(heading);
}

}  // namespace

// Two slots per player: 0 and 1 for the first, 2 and 3 for the second. Go through CurrentView and
// IncomingView, as the roles change with the swap flag.
CAMERA_VIEW gCameraViews[4] = {};
int gboCameraSwap[2] = {};
// A copy of what this tick shows, either the current view or a mix marked kCameraKindBlend. The
// state queries read it rather than the slots.
CAMERA_VIEW gDisplayedCamera[2] = {};
// Where the drawn frames of a tick start from; gDisplayedCamera is where they end.
CAMERA_VIEW gPreviousCamera[2] = {};
QV_ACTOR* gpCameraActor[2] = {};
// Counts down from the blend's length; 0 is the tick on which the incoming view takes over, and a
// negative value means no blend.
std::int16_t gnCameraBlendTicks[2] = {-1, -1};
std::int16_t gnCameraBlendLength[2] = {};
int gboAutoTrackCameras[2] = {};
// Ticks of the director's present shot, or -1 to hold the track cameras.
std::int16_t gnShotTicks[2] = {};
std::int16_t gnLastNearestTrackCam[2] = {kFreshDecision, kFreshDecision};
// Raised by a cut or a snap; UpdateCamera moves it to gboCameraCutLastTick and clears it.
int gboCameraCut[2] = {};
int gboCameraCutLastTick[2] = {};
std::int32_t gnCameraLift[2] = {};
// This value and the field of view and see-through distance below are written by InterpolateCamera
// and read by CameraFieldOfView.
std::int32_t gnCameraNearPlane[2] = {};
std::int32_t gnCameraFovFactor[2] = {};
std::int32_t gnCameraSeeThrough[2] = {};

// Resets the state for both players but creates camera actors only for the viewports in use, so
// the second pointer may stay null. The world actor and the target cars' placement are needed
// beforehand, as the first view is placed here.
void InitCameras()
{
    for (int slot = 0; slot < 4; ++slot) {
        gCameraViews[slot] = CAMERA_VIEW{};
        gCameraViews[slot].uIndex = static_cast<std::uint8_t>(slot);
        gCameraViews[slot].uOwner = static_cast<std::uint8_t>(slot / 2);
        gCameraViews[slot].uTarget = static_cast<std::uint8_t>(slot / 2);
        gCameraViews[slot].nTrackCamera = kNoTrackCamera;
    }
    for (int p = 0; p < 2; ++p) {
        gpCameraActor[p] = nullptr;
        gDisplayedCamera[p] = CAMERA_VIEW{};
        gnCameraBlendTicks[p] = -1;
        gboAutoTrackCameras[p] = 0;
        gnShotTicks[p] = 0;
        gnLastNearestTrackCam[p] = kFreshDecision;
        gboCameraSwap[p] = 0;
        gboCameraCut[p] = gboCameraCutLastTick[p] = 0;
        gnCameraLift[p] = 0;
        gnCameraSeeThrough[p] = 0;
    }
    for (int p = 0; p < Viewports(); ++p) {
        const QV_VECTOR origin{};
        const QV_ANGLES level{};
        gpCameraActor[p] = QvCreateCamera(&origin, &level, nullptr, gpWorldActor);
        SetCameraMode(p, kCameraKindNearChase, 0, 0);
        // Fills the displayed and previous states at once, so that the first drawn frame has
        // something to work from.
        UpdateCamera(p);
    }
}

// Switches a player's view by a cut or a blend, and returns the kind that was displayed before. A
// request made during a blend is ignored and returns kCameraKindBlend; a player out of range gives
// 0.
int SetCameraMode(int player, int kind, int blend, int trackCamera)
{
    if (!IsPlayer(player))
        return 0;
    if (kind == kCameraKindTrack && trackCamera < 0)
        kind = kCameraKindOffsetRandom;
    const int cur = gDisplayedCamera[player].nKind;
    if (cur == kCameraKindBlend)
        return cur;
    CAMERA_VIEW& a = CurrentView(player);
    CAMERA_VIEW& b = IncomingView(player);
    // A change into or out of the cockpit is made a cut, whatever the caller asked for.
    if (cur == kCameraKindCockpit || kind == kCameraKindCockpit)
        blend = 0;
    // Leaving comes before starting: it needs the old kind, which StartKind overwrites, and it
    // would otherwise undo what the new in-car view does to the body.
    LeaveKind(a);
    if (!blend) {
        // A lift left from the old place would otherwise be eased out at the new one.
        gnCameraLift[player] = 0;
        if (kind == kCameraKindTrack)
            a.nTrackCamera = static_cast<std::int16_t>(trackCamera);
        StartKind(a, kind, cur);
        EnterKind(player, a);
        gboCameraCut[player] = 1;
        return cur;
    }
    const std::uint8_t index = b.uIndex;
    const std::uint8_t owner = b.uOwner;
    const std::uint8_t target = b.uTarget;
    // The incoming view begins as a copy of the current one, but its index, owner and target
    // belong to the slot and are put back.
    b = a;
    b.uIndex = index;
    b.uOwner = owner;
    b.uTarget = target;
    if (kind == kCameraKindTrack)
        b.nTrackCamera = static_cast<std::int16_t>(trackCamera);
    StartKind(b, kind, cur);
    // Blends to or from a track camera last two seconds, the others one: 50 or 25 ticks at the
    // lower rate. EnterKind waits until the blend has ended.
    const int seconds = cur == kCameraKindTrack || kind == kCameraKindTrack ? 2 : 1;
    gnCameraBlendLength[player] = static_cast<std::int16_t>(seconds * TickRate());
    gnCameraBlendTicks[player] = gnCameraBlendLength[player];
    return cur;
}

// Advances a player's camera by one tick. A blend of 25 ticks shows 25 mixed views, the first with
// weight 0, and the next call makes the incoming view current.
void UpdateCamera(int player)
{
    if (!IsPlayer(player))
        return;
    CAMERA_VIEW& current = CurrentView(player);
    // Taken from the slot, not from the display. After a cut the slot already holds the new shot,
    // so the drawn frames do not sweep across from the old one.
    gPreviousCamera[player] = current;
    FollowKind(current);
    if (gnCameraBlendTicks[player] < 0) {
        gDisplayedCamera[player] = current;
    } else {
        FollowKind(IncomingView(player));
        // During a blend, motion continues from the mixed view last shown, not from either slot.
        gPreviousCamera[player] = gDisplayedCamera[player];
        if (gnCameraBlendTicks[player] == 0) {
            RemoveCockpit(current);
            // The old view is cleaned up before the roles change; after this line the reference
            // current names the incoming slot.
            gboCameraSwap[player] = !gboCameraSwap[player];
            EnterKind(player, CurrentView(player));
            gDisplayedCamera[player] = CurrentView(player);
        } else {
            ShowBlend(player);
        }
        --gnCameraBlendTicks[player];
    }
    // The flag is handed on before the director runs. A cut the director makes now first shows on
    // the next tick, and its flag stays up until then.
    gboCameraCutLastTick[player] = gboCameraCut[player];
    gboCameraCut[player] = 0;
    if (gboAutoTrackCameras[player])
        DirectTrackCameras(player);
}

// For a car that has jumped: places the views afresh, drops the eased lift and makes the director
// decide again. It leaves gDisplayedCamera as it was, so a caller that needs it at once must copy
// it.
void SnapCamera(int player)
{
    if (!IsPlayer(player))
        return;
    const int shown = gDisplayedCamera[player].nKind;
    ResetSlot(CurrentView(player), shown);
    if (shown == kCameraKindBlend)
        ResetSlot(IncomingView(player), shown);
    gnLastNearestTrackCam[player] = kFreshDecision;
    gboCameraCut[player] = 1;
    gnCameraLift[player] = 0;
}

// Points both of a player's views at a car and turns the director on or off. A non-zero hold keeps
// the director on track cameras, and one is chosen at once when the hold begins or the target
// changes.
void SetCameraTarget(int director, int hold, int player, int target)
{
    if (!IsPlayer(player))
        return;
    bool chooseNow = false;
    if (director && !gboAutoTrackCameras[player]) {
        gnShotTicks[player] = hold ? -1 : 0;
        chooseNow = hold != 0;
    } else if ((hold != 0) != (gnShotTicks[player] < 0)) {
        // Reached when the hold changes while the director's state needs no start; an unchanged
        // hold leaves the running count alone.
        gnShotTicks[player] = hold ? -1 : 0;
        chooseNow = hold != 0;
    }
    gnLastNearestTrackCam[player] = kFreshDecision;
    gboAutoTrackCameras[player] = director;
    if (target != CurrentView(player).uTarget) {
        CurrentView(player).uTarget = static_cast<std::uint8_t>(target);
        IncomingView(player).uTarget = static_cast<std::uint8_t>(target);
        SnapCamera(player);
        gnShotTicks[player] = hold ? -1 : 0;
        chooseNow = chooseNow || hold != 0;
        gnLastNearestTrackCam[player] = kFreshDecision;
        // The cancelled blend leaves the current view on show, so a choice at once is taken.
        gnCameraBlendTicks[player] = -1;
        gDisplayedCamera[player] = CurrentView(player);
    }
    // With no track camera near, the index is negative and SetCameraMode falls back on the random
    // offset shot.
    if (chooseNow)
        SetCameraMode(player, kCameraKindTrack, 0, NearestTrackCamera(CurrentView(player)));
}

void CycleCameraView(int player)
{
    if (!IsPlayer(player))
        return;
    const int k = CurrentView(player).nKind;
    if (k == kCameraKindRandom)
        return;
    const bool bonus = IsBonusBit(37, 2) != 0;
    int kind = k;
    // Steps at least once, then on past kinds that are not accepted, wrapping to 0 after the blend
    // kind.
    do
        kind = kind >= kCameraKindBlend ? 0 : kind + 1;
    while (!CycleAccepts(kind, bonus));
    const int preferred = PreferredViewOf(kind);
    if (preferred >= 0) {
        PLAYER_INFO& record = PreferenceRecord(player);
        // Replaces the five preference bits and keeps the rest. The cockpit, preference 4, is
        // stored as 4 << 2 = 0x10.
        record.uViewFlags = static_cast<BYTE>((record.uViewFlags & ~kPreferredViewMask) |
                                              (preferred << kPreferredViewShift));
    }
    SetCameraMode(player, kind, 1, 0);
}

void SetCameraForCarState(int player, int blend)
{
    if (!IsPlayer(player))
        return;
    int kind = kCameraKindNearChase;
    if (!IsBonusBit(37, 2)) {
        int preferred = (PreferenceRecord(player).uViewFlags & kPreferredViewMask) >> kPreferredViewShift;
        // Reads the five bits as a signed number: 31 becomes -1, which matches no view and leaves
        // the near chase.
        if (preferred & 0x10)
            preferred -= 0x20;
        // A value no view has falls back on the near chase.
        if (preferred >= 0 && preferred < static_cast<int>(std::size(kPreferredViewKinds)))
            kind = kPreferredViewKinds[preferred];
        // The cockpit is unavailable with the medium detail car, so the eye view stands in; the
        // stored preference is kept.
        if (kind == kCameraKindCockpit && gboMediumDetailCar)
            kind = kCameraKindEye;
    }
    SetCameraMode(player, kind, blend, 0);
}

// Builds the camera for one drawn frame, with the fraction running from the previous tick's view
// (0) to the displayed one (1.0). The lift and tilt go into a local copy, so they do not build up
// in the tick's state.
void InterpolateCamera(int player, std::int32_t fraction)
{
    if (!IsPlayer(player))
        return;
    if (gboMechanicsRunning)
        UpdateCamera(player);
    CAMERA_VIEW cam = gDisplayedCamera[player];
    BlendCameraViews(&cam, &gPreviousCamera[player], &gDisplayedCamera[player], fraction);
    gnCameraNearPlane[player] = cam.nNearPlane;
    gnCameraFovFactor[player] = cam.nFieldOfView;
    gnCameraSeeThrough[player] = cam.nSeeThrough;
    const std::int32_t lift = GroundLift(player, cam.mMatrix);
    // Stored even where the lift is not applied below, so that the easing carries on from frame to
    // frame.
    gnCameraLift[player] = lift;
    const bool liftHere =
        !IsSuperSpecialStage() || gboInRallySchool || GetGameState() == GAME_STATE_END_STAGE;
    if (lift > 0 && liftHere) {
        // The view's weight decides how much of the camera's lift the car body shares; 0 leaves
        // the body where it is.
        const std::int32_t carRaise = QvFixedMul(lift, cam.nCarLiftWeight);
        if (carRaise != 0)
            RaiseCarBody(player, carRaise);
        cam.mMatrix.m[3][1] += lift;
        if (cam.nTiltWeight != 0)
            TiltForLift(cam.mMatrix, lift, cam.nTiltWeight);
    }
    if (QV_ACTOR* actor = gpCameraActor[player]) {
        actor->LocalMatrix = cam.mMatrix;
        QvMarkActorDirty(actor);
    }
}

void SetClipDistances(std::int32_t track, std::int32_t object)
{
    gnTrackClipDistance = track;
    gnObjectClipDistance = object;
    // Marks both distances as unscaled, even if a new value happens to equal the last scaled one.
    gnAppliedTrackClip = gnAppliedObjectClip = kNothingApplied;
}

// Sets the projection, culling and sorted blending for a player's viewport. It relies on
// InterpolateCamera having stored this player's lens values, and returns early without a display
// or with a height of zero, which would divide by zero.
void CameraFieldOfView(int player)
{
    if (!IsPlayer(player) || d2d == nullptr || d2d->Height == 0)
        return;
    const std::int32_t f = QvFixedMul(gnCameraFovFactor[player], kFovScale);
    const std::int32_t aspect =
        static_cast<std::int32_t>((static_cast<std::int64_t>(d2d->Width) << 16) / d2d->Height);
    std::int32_t xScale = QvFixedMul(kFovXScale, QvFixedMul(f, aspect));
    std::int32_t yScale = QvFixedMul(kFovYScale, f);
    const GAME_STATE state = GetGameState();
    // The end of the stage and the leaving state keep the unsplit scales, even with two players.
    if (IsTwoPlayerGame() && state != GAME_STATE_END_STAGE && state != GAME_STATE_LEAVE) {
        if (gboSplitScreenHorizontal) {
            yScale *= 4;
        } else {
            xScale *= 2;
            yScale /= 2;
        }
    }
    // Must come before the far plane is read, as it scales both global distances in place.
    ApplyClipDetail(gnObjectClipDistance, gnAppliedObjectClip, gpGame_Data->Options.Graphics.auViewDetail[1]);
    ApplyClipDetail(gnTrackClipDistance, gnAppliedTrackClip, gpGame_Data->Options.Graphics.auViewDetail[0]);
    std::int32_t farPlane = gnTrackClipDistance;
    if (gDisplayedCamera[player].nKind == kCameraKindCockpit)
        farPlane = QvFixedMul(farPlane, kCockpitFarShare);
    const bool mirror = IsBonusBit(37, 5) != 0;
    // Negating x mirrors the picture and reverses the winding of its triangles, so the cull mode
    // has to change with it or the front faces would vanish.
    if (mirror)
        xScale = -xScale;
    if (d3d != nullptr)
        d3d->RenderStates.nCullMode = static_cast<std::int32_t>(mirror ? kCullClockwise : kCullCounterClockwise);
    QvSetProjectionMatrix(xScale, yScale, farPlane, gnCameraNearPlane[player]);
    if (gnCameraSeeThrough[player] == 0) {
        QvSetBlendSortedObjects(0);
    } else {
        QvSetBlendSortedObjects(1);
        QvSetSortedObjectDistance(gnCameraSeeThrough[player]);
    }
}

// Re-aims the views without counting down a blend or following the car for a tick. Making the
// previous state equal to the displayed one leaves the drawn frames nothing to move between.
void UpdateReplayCamera(int player)
{
    if (!IsPlayer(player))
        return;
    AimKind(CurrentView(player));
    if (gnCameraBlendTicks[player] >= 0) {
        AimKind(IncomingView(player));
        ShowBlend(player);
    } else {
        gDisplayedCamera[player] = CurrentView(player);
    }
    gPreviousCamera[player] = gDisplayedCamera[player];
}

// Judged by the displayed kind, so the answer is 0 while a blend is on show.
int IsCarCameraKind(int player)
{
    if (!IsPlayer(player))
        return 0;
    const int kind = gDisplayedCamera[player].nKind;
    return kind == kCameraKindBonnet || kind == kCameraKindEye || kind == kCameraKindCockpit;
}

// Returns the car that the view targets, not the kind of view.
int GetCameraView(int player)
{
    return IsPlayer(player) ? CurrentView(player).uTarget : 0;
}

void CameraHeadingToTarget(std::int16_t* heading, int player)
{
    if (IsPlayer(player))
        *heading = HeadingOf(GetViewRow(gDisplayedCamera[player].mMatrix, 2), false);
}

// Gives 0 for a car out of range or without a body actor, whereas CameraHeadingToTarget leaves its
// output untouched for a player out of range.
void ActorHeading(std::int16_t* heading, int car)
{
    const QV_ACTOR* body = car >= 0 && car < kMaxCars ? ActorOfRef(gaCarDynamics[car].uBodyDummyActor) : nullptr;
    *heading = body != nullptr ? HeadingOf(GetViewRow(body->LocalMatrix, 2), true) : 0;
}

// The displayed view's movement over the last tick, without the ground lift. After
// UpdateReplayCamera it is zero.
void CameraMotion(QV_VECTOR* motion, int player)
{
    if (!IsPlayer(player))
        return;
    const QV_VECTOR now = GetViewRow(gDisplayedCamera[player].mMatrix, 3);
    const QV_VECTOR before = GetViewRow(gPreviousCamera[player].mMatrix, 3);
    *motion = {now.x - before.x, now.y - before.y, now.z - before.z};
}

std::int32_t BlendFixed(std::int32_t a, std::int32_t b, std::int32_t t)
{
    return a + static_cast<std::int32_t>((static_cast<std::int64_t>(b) - a) * t >> 16);
}

// Blends the matrix and the five lens and lift values, leaving the output's kind, target and
// indices alone. Results are collected before being written, so the output may also be an input.
void BlendCameraViews(CAMERA_VIEW* out, const CAMERA_VIEW* a, const CAMERA_VIEW* b, std::int32_t t)
{
    QV_MATRIX matrix{};
    InterpolateMatrix(&matrix, &a->mMatrix, &b->mMatrix, t, t, t, 0);
    const std::int32_t carLift = BlendFixed(a->nCarLiftWeight, b->nCarLiftWeight, t);
    const std::int32_t nearPlane = BlendFixed(a->nNearPlane, b->nNearPlane, t);
    const std::int32_t seeThrough = BlendFixed(a->nSeeThrough, b->nSeeThrough, t);
    const std::int32_t fov = BlendFixed(a->nFieldOfView, b->nFieldOfView, t);
    const std::int32_t tilt = BlendFixed(a->nTiltWeight, b->nTiltWeight, t);
    out->mMatrix = matrix;
    out->nCarLiftWeight = carLift;
    out->nNearPlane = nearPlane;
    out->nSeeThrough = seeThrough;
    out->nFieldOfView = fov;
    out->nTiltWeight = tilt;
}

// Rows 0 to 2 are the side, up and forward axes, and row 3 is the position.
QV_VECTOR GetViewRow(const QV_MATRIX& m, int row)
{
    return {m.m[row][0], m.m[row][1], m.m[row][2]};
}

void SetViewRow(QV_MATRIX& m, int row, const QV_VECTOR& v)
{
    m.m[row][0] = v.x;
    m.m[row][1] = v.y;
    m.m[row][2] = v.z;
}

// Turns the matrix about its own side axis, so rows 0 and 3 stay as they are and the matrix must
// already be filled. At a quarter turn, 1024, the up row takes the old forward row and the forward
// row the negated old up row.
void MatrixFromHeading(QV_MATRIX* matrix, int angle)
{
    const std::int32_t c = QvCos(angle);
    const std::int32_t s = QvSin(angle);
    for (int i = 0; i < 3; ++i) {
        const std::int32_t y = matrix->m[1][i];
        const std::int32_t z = matrix->m[2][i];
        matrix->m[1][i] = QvFixedMul(c, y) + QvFixedMul(s, z);
        matrix->m[2][i] = QvFixedMul(-s, y) + QvFixedMul(c, z);
    }
}

// Blends two placements and rebuilds square axes, since blended rows are neither unit length nor
// perpendicular. Mode 0 trusts the up axis and derives forward; other modes trust forward and
// derive up. Side, trusted axis and position have separate weights.
void InterpolateMatrix(QV_MATRIX* out, const QV_MATRIX* a, const QV_MATRIX* b, std::int32_t tX,
                                   std::int32_t tYZ, std::int32_t tPos, int mode)
{
    std::int32_t x[3], y[3], z[3], position[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = BlendFixed(a->m[0][i], b->m[0][i], tX);
        position[i] = BlendFixed(a->m[3][i], b->m[3][i], tPos);
    }
    if (mode == 0) {
        for (int i = 0; i < 3; ++i)
            y[i] = BlendFixed(a->m[1][i], b->m[1][i], tYZ);
        Normalise(y);
        // The blended side axis need not be square to up, so the product is shorter than 1.0 and
        // has to be normalised.
        Cross(z, x, y);
        Normalise(z);
    } else {
        for (int i = 0; i < 3; ++i)
            z[i] = BlendFixed(a->m[2][i], b->m[2][i], tYZ);
        Normalise(z);
        Cross(y, z, x);
        Normalise(y);
    }
    // Replaces the blended side axis with one square to the other two; being unit length and
    // perpendicular, they need no further normalising.
    Cross(x, y, z);
    *out = QV_MATRIX{};
    // Written after the inputs have been read, so the output may be one of them. The fourth column
    // stays zero apart from the 1.0 in its last row.
    for (int i = 0; i < 3; ++i) {
        out->m[0][i] = x[i];
        out->m[1][i] = y[i];
        out->m[2][i] = z[i];
        out->m[3][i] = position[i];
    }
    out->m[3][3] = QV_FIXED_ONE;
}
