// A stage's course (.dat wall lines, .obj scenery and knock-able objects, and in the rally school
// the .rsf reference run) loaded through the stage loaders onto a fixed track on a 16-bit display,
// the lines filed into their blocks and the objects into theirs; then a car driven across every
// line from both sides, through each block's middle and into every object, as a tick tests it,
// with a looping lesson's cone distances taken at every place, and the objects struck moved for a
// few ticks. The layout is in course.h.
#include "fuzz/course.h"
#include "fuzz/support.h"

#include "common/engine_services.h"
#include "engine/3d/actor.h"
#include "engine/3d/animtex.h"
#include "engine/3d/c3d.h"
#include "engine/3d/rendr.h"
#include "engine/3d/tblk.h"
#include "game/car/carmaths.h"
#include "game/car/carrecords.h"
#include "game/car/collide.h"
#include "game/car/knockmotion.h"
#include "game/car/knockobjects.h"
#include "game/car/points.h"
#include "game/car/walllines.h"
#include "game/flow/school.h"
#include "game/flow/schoollines.h"
#include "game/flow/schoolspeech.h"
#include "game/flow/stageclock.h"
#include "game/flow/stagefiles.h"
#include "game/flow/trackobjects.h"
#include "mkdata/c3d.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr QV_VECTOR kHalfBox{2 * kOne, 3 * kOne / 4, kOne};
constexpr std::int32_t kApproach = 3 * kOne;
constexpr int kSilentHardTask = 3;
constexpr int kKnockTicks = 8;

const std::vector<std::uint8_t>& Track()
{
    static const std::vector<std::uint8_t> track =
        WriteC3d(MakeTrackC3d(fuzz::kCourseColumns, fuzz::kCourseRows, fuzz::kCourseBlockSize));
    return track;
}

// Plain sums would overflow where the input puts a place far out; the harness wraps them as the
// engine's sums do, so that what it finds lies in the game.
QV_VECTOR Plus(const QV_VECTOR& a, const QV_VECTOR& b)
{
    return {WrapSum(a.x, b.x), WrapSum(a.y, b.y), WrapSum(a.z, b.z)};
}

QV_VECTOR Scaled(const QV_VECTOR& v, std::int32_t s)
{
    return {QvFixedMul(v.x, s), QvFixedMul(v.y, s), QvFixedMul(v.z, s)};
}

void PlaceCorners(QV_VECTOR corners[kCarCorners], const QV_VECTOR& at, const QV_VECTOR rows[3])
{
    for (int i = 0; i < kCarCorners; ++i) {
        const QV_VECTOR along = Scaled(rows[0], (i & 2) ? -kHalfBox.x : kHalfBox.x);
        const QV_VECTOR up = Scaled(rows[1], (i & 4) ? kHalfBox.y : -kHalfBox.y);
        const QV_VECTOR across = Scaled(rows[2], (i & 1) ? -kHalfBox.z : kHalfBox.z);
        corners[i] = Plus(Plus(Plus(at, along), up), across);
    }
}

// Player one's car at `to`, come from `from` in the last tick, its nose along that way.
CAR_DYNAMICS& DriveCar(const QV_VECTOR& from, const QV_VECTOR& to, std::int16_t block)
{
    CAR_DYNAMICS& car = gaCarDynamics[0];
    car = CAR_DYNAMICS{};
    const QV_VECTOR moved = {WrapDifference(to.x, from.x), 0, WrapDifference(to.z, from.z)};
    QV_VECTOR forward = Normalise(moved);
    if (forward.x == 0 && forward.z == 0)
        forward = {kOne, 0, 0};
    car.avRow[0] = forward;
    car.avRow[1] = {0, kOne, 0};
    car.avRow[2] = {-forward.z, 0, forward.x};
    for (int row = 0; row < 3; ++row) {
        car.mCar.m[row][0] = car.avRow[row].x;
        car.mCar.m[row][1] = car.avRow[row].y;
        car.mCar.m[row][2] = car.avRow[row].z;
    }
    car.mCar.m[3][0] = to.x;
    car.mCar.m[3][1] = to.y;
    car.mCar.m[3][2] = to.z;
    car.mCar.m[3][3] = kOne;
    car.vBox = {2 * kHalfBox.x, 2 * kHalfBox.y, 2 * kHalfBox.z};
    car.vHalfBox = kHalfBox;
    car.nRadius = Length(kHalfBox);
    car.nMass = 1200 * kOne;
    car.nInvMass = QvFixedDiv(kOne, car.nMass);
    car.vStartPosition = from;
    car.vPosition = to;
    car.vVelocity = {QvFixedMul(moved.x, kOne / 2), 0, QvFixedMul(moved.z, kOne / 2)};
    car.vGroundNormal = {0, kOne, 0};
    PlaceCorners(car.avWallCorner, from, car.avRow);
    PlaceCorners(car.avCorner, to, car.avRow);
    car.nTrackBlock = block;
    for (std::int16_t& neighbour : car.anNeighbourBlock)
        neighbour = -1;
    return car;
}

// The instructor weighs how near the cones the car is, as after a remark about them.
void HeedCones()
{
    if (!gboInRallySchool)
        return;
    gSchoolSpeech.nHeedCount = 2;
    gSchoolSpeech.anHeedCategory[0] = REMARK_CLOSE_TO_CONE;
    gSchoolSpeech.anHeedCategory[1] = REMARK_WIDE_OF_CONE;
    gSchoolSpeech.anHeedAge[0] = gSchoolSpeech.anHeedAge[1] = 0;
    RateAdviceHeed();
}

void TestLines(const QV_VECTOR& from, const QV_VECTOR& to, std::int16_t block)
{
    CAR_DYNAMICS& car = DriveCar(from, to, block);
    TestCarAgainstWallLines(&car, &gaCarMechanics[0], 0);
    HeedCones();
}

void TestObjects(const QV_VECTOR& from, const QV_VECTOR& to)
{
    CAR_DYNAMICS& car = DriveCar(from, to, QvFindTrackBlockForPoint(&to));
    CollideCarWithObjects(&car);
    CollideCarWithMovingObjects(&car);
    HeedCones();
}

// Across each line of each block from its front and from its back at the middle of its band,
// and into each of its end posts along it; then through the block's middle.
void DriveAcrossLines()
{
    for (std::uint32_t b = 0; b < guNumTrackBlocks; ++b) {
        const auto block = static_cast<std::int16_t>(b);
        std::uint32_t steps = 0;
        for (std::int32_t i = gTrackBlocks[b].nFirstWallLine;
             i >= 0 && static_cast<std::uint32_t>(i) < guNumStageLines && steps < guNumStageLines;
             i = gpStageLines[i].nBlock, ++steps) {
            const WALL_LINE line = gpStageLines[i];
            const QV_VECTOR middle = {line.vEnd0.x / 2 + line.vEnd1.x / 2, line.vEnd0.y / 2 + line.vEnd1.y / 2,
                                      line.vEnd0.z / 2 + line.vEnd1.z / 2};
            const QV_VECTOR front = Plus(middle, Scaled(line.vNormal, kApproach));
            const QV_VECTOR behind = Plus(middle, Scaled(line.vNormal, -kOne));
            TestLines(front, behind, block);
            TestLines(behind, front, block);
            const QV_VECTOR along = {-line.vNormal.z, 0, line.vNormal.x};
            for (const QV_VECTOR& end : {line.vEnd0, line.vEnd1})
                TestLines(Plus(end, Scaled(along, kApproach)), Plus(end, Scaled(along, -kOne)), block);
        }
        const QV_VECTOR centre = gTrackBlocks[b].Centre;
        TestLines(Plus(centre, {-kApproach, 0, 0}), centre, block);
    }
}

// Into each scenery object and each knock-able one, which the ticks after the hits then move.
void DriveIntoObjects()
{
    for (int k = 0; k < gnNumSceneryObjects; ++k) {
        const QV_VECTOR centre = gaSceneryObjects[k].vCentre;
        TestObjects(Plus(centre, {-kApproach, 0, 0}), Plus(centre, {-kOne, 0, 0}));
    }
    for (int k = 0; k < gnNumMovingObjects; ++k) {
        const QV_VECTOR centre = gaMovingObjects[k].vCentre;
        TestObjects(Plus(centre, {0, 0, -kApproach}), Plus(centre, {0, 0, -kOne}));
    }
    for (int tick = 0; tick < kKnockTicks; ++tick) {
        UpdateMovingObjects();
        UpdateMovingObjectBlocks();
    }
    PlaceMovingObjectActors();
}

// A silent lesson, so that no crossing waits for the instructor's voice; looping or a single pass
// as the flags say. False when the reference run is refused.
bool StartLesson(const std::string& reference, bool looping)
{
    ResetStageClock();
    if (!LoadRallySchoolReference(reference.c_str()))
        return false;
    gSchoolRun = SCHOOL_RUN{};
    gSchoolRun.nLevel = kSchoolHard;
    gSchoolRun.nTask = kSilentHardTask;
    gSchoolRun.boLooping = looping;
    gSchoolSpeech = SCHOOL_SPEECH{};
    StartSchoolRecording();
    StartTimer(0);
    return true;
}

void ClearCourse()
{
    ObjectsDestructor();
    guObjectActorsFirst = guObjectActorsEnd = 0;
    InitialiseTrackObjects();
    InitialiseMovableObjects();
    InitMovingObjects();
    QvClearTrackBlocks();
    guNumTrackBlocks = 0;
    QvClearAnimatedTextures();
    ResetStageLines(nullptr, 0);
    QvSetTrackWallLines(nullptr, 0);
    gSchoolLines.nLines = 0;
    gSchoolLines.boRecording = FALSE;
    ClearRallySchoolReference();
    gboInRallySchool = FALSE;
    gaCarDynamics[0] = CAR_DYNAMICS{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < fuzz::kCourseHeader)
        return 0;
    const std::uint8_t flags = data[0];
    std::size_t left = size - fuzz::kCourseHeader;
    const std::size_t lineBytes = std::min<std::size_t>(data[1] | data[2] << 8, left);
    left -= lineBytes;
    const std::size_t objectBytes = std::min<std::size_t>(data[3] | data[4] << 8, left);
    left -= objectBytes;
    const std::uint8_t* lines = data + fuzz::kCourseHeader;
    const std::uint8_t* objects = lines + lineBytes;
    const std::uint8_t* reference = objects + objectBytes;

    fuzz::Round round;
    if (!round.OpenScreen(16, true))
        return 0;
    QvCreateWorldActor();
    QvSetObjectDetailLimit(7);
    gboInRallySchool = (flags & fuzz::kCourseInSchool) ? TRUE : FALSE;
    QvProcessC3dObject(Track().data(), static_cast<std::uint32_t>(Track().size()), QV_C3D_TRACK_DAY, gpWorldActor, 0,
                       2);
    std::string path = fuzz::Place("course.dat", lines, lineBytes);
    LoadWallLines(path.data());
    guObjectActorsFirst = guNumActors;
    path = fuzz::Place("course.obj", objects, objectBytes);
    LoadObjectFile(path.data());
    guObjectActorsEnd = guNumActors;
    QvInitialiseTrackBlocks();
    InitialiseTrackObjects();
    InitialiseMovableObjects();
    ResetObjectFlags();
    InitMovingObjects();
    if (gboInRallySchool && !StartLesson(fuzz::Place("course.rsf", reference, left), flags & fuzz::kCourseLooping))
        gboInRallySchool = FALSE;
    DriveAcrossLines();
    DriveIntoObjects();
    ClearCourse();
    return 0;
}
