/*
 * Loads a stage's camera points and the cars' start positions, and turns a camera point and a
 * target into the matrix and view values of a camera record. LinkTrackCameras needs both the
 * cameras and the cat's eye markers in place, as it ties kind 2 cameras to markers.
 * FindNearestTrackCamera yields an index into the camera list, and the aiming reads such an index
 * from the record's nTrackCamera. TrackCam_Set and TrackCam_Follow write the shared gaCameraTarget
 * entry first, because TrackCam_Aim takes its viewing direction from there and its distances from
 * the point passed in.
 */
#include "game/flow/trackcams.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/actor.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "game/car/carrecords.h"
#include "game/car/gamebits.h"
#include "game/flow/mechanics.h"
#include "game/flow/sstest.h"
#include "game/flow/stagestart.h"
#include "game/hud/catseyes.h"

namespace {

constexpr const char* kSource = "Game/C_Files/TrackCam";

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr std::int32_t kLinkReach = 75 * kOne;
// Compared with a squared distance in whole units, so only a camera less than 1000 units away over
// the ground is found.
constexpr std::int64_t kNearestLimit = 1000000;
constexpr std::int32_t kPullBack = 6 * kOne;
constexpr std::int32_t kZoom = 40960;  // 0.625
constexpr std::int32_t kZoomPerDistance = 75 * kOne;
// About 8.33 per second. Divided by the tick rate it gives the share of the remaining gap closed
// in one tick: about 1/3 at 25 ticks and 1/6 at 50.
constexpr std::int32_t kFollowRate = 546125;
constexpr std::int32_t kTickRate25 = 25 * kOne;
constexpr std::int32_t kTickRate50 = 50 * kOne;
constexpr std::int32_t kRaisePerDistance = 6554;  // 0.1
constexpr std::int32_t kDepthCue = 7 * kOne;
constexpr int kNoDepthCueRally = 8;
constexpr int kCameraRecords = 2;
constexpr int kLookAlongRoad = 2;
constexpr int kLookAtCar = 1;

void* gpStartImage = nullptr;

// A link can come straight from the camera file, so it is checked here before it indexes
// gpCatsEyes.
bool IsMarker(std::int32_t index)
{
    return index >= 0 && index < gnNumCatsEyes;
}

// In 32 bits, wrapping as the vector routines' products and sums do.
QV_VECTOR Minus(const QV_VECTOR& a, const QV_VECTOR& b)
{
    return {WrapDifference(a.x, b.x), WrapDifference(a.y, b.y), WrapDifference(a.z, b.z)};
}

QV_VECTOR CameraPoint(const TRACK_CAMERA& camera)
{
    return {camera.nX, camera.nY, camera.nZ};
}

// Grows in a straight line with no upper limit: 1.0 at distance 0, 2.0 at 37.5 and 3.0 at 75.0.
std::int32_t ZoomForDistance(std::int32_t distance)
{
    return kOne + 2 * QvFixedDiv(distance, kZoomPerDistance);
}

// Looks along the line from the camera to its marker rather than at the car. The stored target
// only decides which way along that line to face. The caller must have checked nLink.
void AimAlongRoad(CAMERA_RECORD* record, const TRACK_CAMERA& camera, const QV_VECTOR& c)
{
    const CATS_EYE& marker = gpCatsEyes[camera.nLink];
    const QV_VECTOR toMarker = Minus({marker.nX, marker.nY, marker.nZ}, c);
    QV_VECTOR forward{};
    QvVecNormalise(&forward, &toMarker);
    const QV_VECTOR toTarget = Minus(gaCameraTarget[record->uIndex % kCameraRecords], c);
    // A negative dot product means the car is on the far side from the marker. Only x and z turn
    // round, so the view keeps its slope: (0.6, -0.1, 0.8) becomes (-0.6, -0.1, -0.8).
    if (QvVecDot(&forward, &toTarget) < 0) {
        forward.x = WrapDifference(0, forward.x);
        forward.z = WrapDifference(0, forward.z);
    }
    QV_MATRIX& m = record->mWorld;
    m = {};
    // Level and at right angles to forward, which keeps the picture from rolling.
    const QV_VECTOR side = {forward.z, 0, WrapDifference(0, forward.x)};
    QV_VECTOR row0{};
    QvVecNormalise(&row0, &side);
    QV_VECTOR row1{};
    QvVecCross(&row1, &forward, &row0);
    const QV_VECTOR rows[4] = {row0, row1, forward, c};
    for (int r = 0; r < 4; ++r) {
        m.m[r][0] = rows[r].x;
        m.m[r][1] = rows[r].y;
        m.m[r][2] = rows[r].z;
    }
    m.m[3][3] = kOne;
}

}  // namespace

TRACK_CAMERA* gpTrackCameras = nullptr;
std::int32_t gnNumTrackCameras = 0;
std::int32_t gnFirstSearchedCamera = 0;
std::int32_t gnLastSearchedCamera = 0;
const CAR_START_SET* gpCarStartSet = nullptr;
BOOL gboCarStartPositions = FALSE;
QV_VECTOR gaCameraTarget[2] = {};

void LoadTrackCameras(char* path)
{
    gpTrackCameras = static_cast<TRACK_CAMERA*>(QvMallocLoadFile(path, QV_PATH_FULL));
    // A file that ends inside a camera was cut short.
    if (gpTrackCameras != nullptr && QvGetLastFileSize() % sizeof(TRACK_CAMERA) != 0) {
        QvTryBoolFailed("Track cameras file ends inside a camera", __LINE__, kSource);
        RefuseDamagedStageFile(path);
        gpTrackCameras = nullptr;
    }
    // The size read here is that of the last file loaded, so no other load may come between. A
    // missing or refused file gives a count of 0, which makes the later loops and index checks
    // pass over the cameras.
    gnNumTrackCameras =
        gpTrackCameras != nullptr ? static_cast<std::int32_t>(QvGetLastFileSize() / sizeof(TRACK_CAMERA)) : 0;
    for (int i = 0; i < gnNumTrackCameras; ++i) {
        if (gpTrackCameras[i].uKind >= kTrackCameraKinds) {
            QvTryBoolFailed(QvFormatString("Track camera %d has kind %d, taken as 1", i, gpTrackCameras[i].uKind),
                            __LINE__, kSource);
            gpTrackCameras[i].uKind = kLookAtCar;
        }
    }
    gnFirstSearchedCamera = 0;
    gnLastSearchedCamera = gnNumTrackCameras;
}

// The image is used in place, so a file without a whole set for this stage's direction is
// refused: the stage must not start without start positions.
void LoadCarStartPositions(char* path)
{
    gboCarStartPositions = FALSE;
    gpCarStartSet = nullptr;
    gpStartImage = QvMallocLoadFile(path, QV_PATH_FULL);
    if (gpStartImage == nullptr) {
        QvTryBoolFailed("No start positions - Press Abort now!!!", __LINE__, kSource);
        return;
    }
    const DWORD size = QvGetLastFileSize();
    const auto* sets = static_cast<const CAR_START_SET*>(gpStartImage);
    // A reversed stage uses the second set in the file. A file of exactly one set (40 bytes)
    // serves both directions, while one of 60 bytes is refused on a reversed stage, which needs
    // 80.
    const bool reversed = IsBonusBit(37, 3) && !gboInRallySchool && !IsSuperSpecialStage() &&
                          size != sizeof(CAR_START_SET);
    const DWORD needed = reversed ? 2 * sizeof(CAR_START_SET) : sizeof(CAR_START_SET);
    if (size < needed) {
        QvTryBoolFailed(QvFormatString("Start positions file of %u bytes holds no whole set", size), __LINE__, kSource);
        RefuseDamagedStageFile(path);
        return;
    }
    const CAR_START_SET* set = reversed ? &sets[1] : &sets[0];
    for (const QV_VECTOR& p : set->avPosition) {
        if (p.x > kWorldEdge || p.x < -kWorldEdge || p.y > kWorldEdge || p.y < -kWorldEdge || p.z > kWorldEdge ||
            p.z < -kWorldEdge) {
            QvTryBoolFailed("A start position lies beyond the world's edge", __LINE__, kSource);
            return;
        }
    }
    // Points into the loaded image, so it is valid only until FreeCarStartPositions runs.
    gpCarStartSet = set;
    gboCarStartPositions = TRUE;
    QvAddDestructor(FreeCarStartPositions, "Car start position destructor");
}

// Also succeeds when nothing is loaded. The set pointer is cleared with the image it points into.
int FreeCarStartPositions()
{
    const BOOL freed = gpStartImage != nullptr ? QvHeapFree(gpStartImage) : TRUE;
    gpStartImage = nullptr;
    gpCarStartSet = nullptr;
    gboCarStartPositions = FALSE;
    return freed ? 1 : 0;
}

// Picks the farthest marker still inside the reach, so the view runs well down the road: of
// markers at 20, 60 and 80 units, the one at 60 wins. With none in reach, the link from the file
// stays if it names an existing marker.
void LinkTrackCameras()
{
    for (int i = 0; i < gnNumTrackCameras; ++i) {
        TRACK_CAMERA& camera = gpTrackCameras[i];
        if (camera.uKind != kLookAlongRoad)
            continue;
        std::uint32_t best = 0;
        for (int m = 0; m < gnNumCatsEyes; ++m) {
            const std::int64_t dx = std::int64_t{gpCatsEyes[m].nX} - camera.nX;
            const std::int64_t dz = std::int64_t{gpCatsEyes[m].nZ} - camera.nZ;
            // Done in 64 bits before narrowing: differences within 75.0 fit 32 bits, and so does
            // the sum of their squares.
            if (dx > kLinkReach || dx < -kLinkReach || dz > kLinkReach || dz < -kLinkReach)
                continue;
            const QV_VECTOR d = {static_cast<std::int32_t>(dx), 0, static_cast<std::int32_t>(dz)};
            const std::uint32_t length = QvVecLength(&d);
            if (length < static_cast<std::uint32_t>(kLinkReach) && length > best) {
                camera.nLink = static_cast<std::int16_t>(m);
                best = length;
            }
        }
        if (!IsMarker(camera.nLink)) {
            QvTryBoolFailed(QvFormatString("Track camera %d links to no marker, taken as kind 1", i), __LINE__,
                            kSource);
            camera.uKind = kLookAtCar;
        }
    }
}

// Chooses by ground distance but reports the full distance including height, in 16.16. Returns -1
// for a bad car number or no camera in range, and then leaves the distance unwritten. A remote
// pose takes precedence over the local car's position.
int FindNearestTrackCamera(int car, std::int32_t* distance)
{
    if (car < 0 || car >= kMaxCars)
        return -1;
    const QV_MATRIX* remote = RemoteCarPose(car);
    const QV_VECTOR position =
        remote != nullptr ? QV_VECTOR{remote->m[3][0], remote->m[3][1], remote->m[3][2]} : gaCarDynamics[car].vPosition;
    int nearest = -1;
    std::int64_t best = kNearestLimit;
    // The search range can be changed from outside, so both ends are clamped to the loaded list.
    const int last = gnLastSearchedCamera < gnNumTrackCameras ? gnLastSearchedCamera : gnNumTrackCameras;
    for (int i = gnFirstSearchedCamera < 0 ? 0 : gnFirstSearchedCamera; i < last; ++i) {
        const std::int64_t dx = (std::int64_t{gpTrackCameras[i].nX} - position.x) >> 16;
        const std::int64_t dz = (std::int64_t{gpTrackCameras[i].nZ} - position.z) >> 16;
        const std::int64_t squared = dx * dx + dz * dz;
        if (squared < best) {
            best = squared;
            nearest = i;
        }
    }
    if (nearest >= 0 && distance != nullptr) {
        const QV_VECTOR d = Minus(CameraPoint(gpTrackCameras[nearest]), position);
        *distance = static_cast<std::int32_t>(QvVecLength(&d));
    }
    return nearest;
}

// Jumps straight to the target without easing. The target is stored before aiming, since the aim
// reads the stored copy.
CAMERA_RECORD* TrackCam_Set(CAMERA_RECORD* record, const QV_VECTOR* target)
{
    gaCameraTarget[record->uIndex % kCameraRecords] = *target;
    TrackCam_Aim(record, target);
    return record;
}

CAMERA_RECORD* TrackCam_Place(CAMERA_RECORD* record, const QV_VECTOR* target)
{
    return TrackCam_Set(record, target);
}

// Eases the stored target towards the point, so the view trails a moving car. With a gap of 9.0 at
// 25 ticks, the first tick closes about 3.0 and the next about 2.0. Kind 0 cameras, an invalid
// index or the bonus bit make it jump instead.
CAMERA_RECORD* TrackCam_Follow(CAMERA_RECORD* record, const QV_VECTOR* p)
{
    QV_VECTOR& target = gaCameraTarget[record->uIndex % kCameraRecords];
    const bool valid = record->nTrackCamera >= 0 && record->nTrackCamera < gnNumTrackCameras;
    if (valid && gpTrackCameras[record->nTrackCamera].uKind != 0 && !IsBonusBit(39, 1)) {
        const std::int32_t rate = QvFixedDiv(kFollowRate, gboFiftyHertz ? kTickRate50 : kTickRate25);
        target.x += QvFixedMul(p->x - target.x, rate);
        target.y += QvFixedMul(p->y - target.y, rate);
        target.z += QvFixedMul(p->z - target.z, rate);
    } else {
        target = *p;
    }
    // Passes the real point, not the eased one, so zoom and pull follow the car's true distance
    // while the direction lags.
    TrackCam_Aim(record, p);
    return record;
}

// An invalid camera index leaves the whole record as it was. Both distances are measured from the
// camera point before it is raised.
void TrackCam_Aim(CAMERA_RECORD* record, const QV_VECTOR* p)
{
    if (record->nTrackCamera < 0 || record->nTrackCamera >= gnNumTrackCameras)
        return;
    const TRACK_CAMERA& camera = gpTrackCameras[record->nTrackCamera];
    const QV_VECTOR& target = gaCameraTarget[record->uIndex % kCameraRecords];
    QV_VECTOR c = CameraPoint(camera);
    const QV_VECTOR d = Minus(*p, c);
    const std::int32_t distance = static_cast<std::int32_t>(QvVecLength(&d));
    const QV_VECTOR ground = {d.x, 0, d.z};
    record->nGroundDistance = static_cast<std::int32_t>(QvVecLength(&ground));
    std::int32_t zoom = kZoom;
    if (camera.uKind == kLookAlongRoad && IsMarker(camera.nLink)) {
        AimAlongRoad(record, camera, c);
    } else {
        // Raises the eye by a tenth of the distance: 5.0 for a car 50.0 away.
        if (camera.uKind == 5 || camera.uKind == 6)
            c.y = WrapSum(c.y, QvFixedMul(distance, kRaisePerDistance));
        // Stays null for kinds that look from the camera point itself. Kind 0 places the eye 6.0
        // short of the target, and kind 3 at half the distance, so 20.0 short for a car 40.0 away.
        std::int32_t pull = 0;
        const std::int32_t* pullPointer = nullptr;
        if (camera.uKind == 0) {
            pull = kPullBack;
            pullPointer = &pull;
        } else if (camera.uKind == 3) {
            pull = distance / 2;
            pullPointer = &pull;
        }
        if (camera.uKind == 4 || camera.uKind == 6)
            zoom = ZoomForDistance(distance);
        BuildLookAtMatrix(&record->mWorld, &c, &target, pullPointer);
    }
    // Only the low four bits are compared. Stage value 8 and school tasks below 2 get a third view
    // value of 0 instead of 7.0.
    const int rally = gpGame_Data->uRallyStage & 0x0F;
    const bool flat = rally == kNoDepthCueRally || (gboInRallySchool && GetSchoolTask() < 2);
    record->anView[0] = 0;
    record->anView[1] = kOne;
    record->anView[2] = flat ? 0 : kDepthCue;
    record->anView[3] = zoom;
    record->anView[4] = record->nGroundDistance;
}

void TrackCam_LookAt(QV_ACTOR* actor, const QV_VECTOR* eye, const QV_VECTOR* target, int pull)
{
    const std::int32_t back = kPullBack;
    BuildLookAtMatrix(&actor->LocalMatrix, eye, target, pull ? &back : nullptr);
    QvMarkActorDirty(actor);
}

// Fills the rows with side, up, forward and position. Pull is measured back from the target along
// the view line, not forward from the eye, so the eye's own distance then affects only the
// direction.
void BuildLookAtMatrix(QV_MATRIX* m, const QV_VECTOR* eye, const QV_VECTOR* target, const std::int32_t* pull)
{
    const QV_VECTOR toTarget = Minus(*target, *eye);
    QV_VECTOR f{};
    QvVecNormalise(&f, &toTarget);
    // A vector too long for the 32-bit sum of squares comes back from normalising with any
    // components at all, so turning one round wraps too.
    const QV_VECTOR side = {f.z, 0, WrapDifference(0, f.x)};
    QV_VECTOR r{};
    QvVecNormalise(&r, &side);
    QV_VECTOR cross{};
    QvVecCross(&cross, &f, &r);
    QV_VECTOR u{};
    QvVecNormalise(&u, &cross);
    QV_VECTOR position = *eye;
    if (pull != nullptr)
        position = {WrapDifference(target->x, QvFixedMul(f.x, *pull)),
                    WrapDifference(target->y, QvFixedMul(f.y, *pull)),
                    WrapDifference(target->z, QvFixedMul(f.z, *pull))};
    const QV_VECTOR rows[4] = {r, u, f, position};
    for (int row = 0; row < 4; ++row) {
        m->m[row][0] = rows[row].x;
        m->m[row][1] = rows[row].y;
        m->m[row][2] = rows[row].z;
        m->m[row][3] = row == 3 ? kOne : 0;
    }
}
