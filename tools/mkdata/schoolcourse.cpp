#include "mkdata/schoolcourse.h"

#include "common/gamedata.h"
#include "common/stagetable.h"
#include "engine/3d/ff.h"
#include "game/car/carrecords.h"
#include "game/flow/school.h"
#include "game/flow/stagecond.h"
#include "mkdata/c3d.h"
#include "mkdata/fixed.h"
#include "mkdata/hpc.h"
#include "mkdata/qvpr.h"
#include "mkdata/rallystages.h"
#include "mkdata/stage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>
#include <span>

namespace mkdata {

namespace {

constexpr std::int32_t kOne = 65536;
constexpr std::int32_t kBlockSize = 64 * kOne;
// Every course lies on one square pad of ground, closed by a barrier round its edge. Grass reaches
// a block beyond the barrier on every side: from anywhere a car can stand the ground then meets
// the horizon's land, where the view once showed nothing below the hills.
constexpr int kPadBlocks = 4;
constexpr double kPadLow = -32.0;
constexpr double kPadHigh = kPadLow + 64.0 * kPadBlocks;
constexpr int kGridBlocks = kPadBlocks + 2;
constexpr double kGridLow = kPadLow - 64.0;
constexpr auto kGridStart = static_cast<std::int32_t>(kGridLow) * kOne;
constexpr BlockGrid kSchoolGrid = {kGridStart, kGridBlocks, kGridBlocks};
constexpr double kGridMargin = 12.0;
// The barrier is laid in sections of half a block, each line's band of heights following the
// ground's climb.
constexpr double kBarrierSection = 32.0;
constexpr std::int32_t kCellSize = 8 * kOne;
constexpr std::uint8_t kGrassSurface = 20;
constexpr int kHundredthsPerTick = 4;
// The heading that points the car's nose along +z.
constexpr std::int16_t kAlongZ = 3072;
constexpr double kRoadHalfWidth = 6.0;
constexpr double kBankOffset = 9.0;
constexpr double kLineReach = kRoadHalfWidth + 2.0;
constexpr double kMarkerSpacing = 10.0;
constexpr int kSplitMarkers = 9;
// A stopped car, as the school sees it.
constexpr std::int32_t kStoppedSpeed = 1000;
// The first easy lesson marks where the car stops no sooner than half a second after its last line.
constexpr int kStopGraceTicks = 13;
// Cones stand clear of the reference path by this much, so that a pupil who drives as well
// touches none.
constexpr double kConeClearance = 2.6;
// Cones: light objects that can rest upright or on their side, of the plastic kind.
constexpr std::uint32_t kLightClass = 3u << 16;
constexpr std::uint32_t kConeRestFaces = (1u << 31) | (1u << 30) | (1u << 28);
constexpr std::uint32_t kPlasticKind = 13;
constexpr QV_VECTOR kConeHalf = {kOne / 4, kOne / 2, kOne / 4};
// A looping lesson's finish line is shown by a gate: a post beyond each end of the line and a
// banner across them high above a car, which passes under it. Both are fixed and of metal.
constexpr double kGatePostReach = 8.0;
constexpr QV_VECTOR kGatePostHalf = {kOne / 6, 5 * kOne / 2, kOne / 6};
constexpr double kBannerHeight = 4.2;
constexpr double kBannerHalfHeight = 0.7;
constexpr std::uint32_t kFixedObject = 1u << 29;
constexpr std::uint32_t kMetalKind = 5;
// A post is thin: a car's half width and a hand's breadth keep it clear.
constexpr double kPostClearance = 1.6;
// The pans drive up a lane by the grid's high-x edge, clear of every course.
constexpr CoursePoint kPanStart = {200.0, 20.0};

// A looping lesson circles a pad at full lock: the drive runs straight from the start, then turns
// until its fourth loop is done, and runs straight on over the finish line to a stop.
constexpr int kLoopApproach = 30;
constexpr int kLoopSettle = 60;
constexpr int kLoopSearch = 800;
constexpr int kLoopCounterSteer = 8;
constexpr int kReleaseAfterLoops[] = {10, 14};
constexpr int kLoopExit = 60;
constexpr int kLoopFinishAfter = 40;
constexpr int kLoopStop = 50;
constexpr double kSpokeInner = 2.0;
constexpr double kSpokeOuter = 10.0;
// The finish line reaches so near the gate's posts that a car passing under the banner crosses it.
constexpr double kFinishReach = 7.0;
// A pupil turns in a few ticks before or after the reference driver, lets the turn go and holds
// the counter-steer a few ticks off too, if only because a busy machine shows the frames late:
// the loop's lines reach across where every such drive passes them, its finish line across every
// way out, and its cones and the finish gate's posts stand clear of all of them.
constexpr int kTurnSlack[] = {-4, 0, 4};
constexpr int kReleaseSlack[] = {-3, 0, 3, 6};
constexpr int kCounterSteerSlack[] = {-3, 0, 3};
constexpr double kSpokeMargin = 1.5;
// The run out of the loop crosses the ring of cones: they stand wider of it.
constexpr double kExitConeClearance = 4.5;
constexpr double kInnerConeRing = 0.8;
constexpr double kOuterConeRing = 12.5;

using Legs = std::span<const RunLeg>;

struct LessonSpec {
    LessonKind kind;
    int steer;         // looping lessons: the way the loop turns
    Legs drive;        // other lessons: the drive
    std::span<const int> lineTicks;  // other lessons: the ticks of the drive where lines lie
};

// Accelerate, brake, steer: a leg of the drive.
constexpr RunLeg Go(int ticks, int steer = 0)
{
    return {ticks, true, false, steer};
}
constexpr RunLeg Brake(int ticks, int steer = 0)
{
    return {ticks, false, true, steer};
}
constexpr RunLeg Coast(int ticks, int steer = 0)
{
    return {ticks, false, false, steer};
}

// Up to speed, then brake to a stop by the cones.
constexpr RunLeg kStopDrive[] = {Go(125), Brake(45), Coast(55)};
constexpr int kStopLines[] = {30, 50, 70, 90, 110, 130, 150};
// A road of easy bends, held at a steady pace.
constexpr RunLeg kBendsDrive[] = {Go(55), Go(10, kSteerLeft), Go(25), Go(16, kSteerRight), Go(25), Go(8, kSteerLeft),
                                  Go(40)};
constexpr int kBendsLines[] = {30, 58, 75, 95, 118, 140, 165};
// A fast straight into a braked bend, and up through the gears again.
constexpr RunLeg kBrakingDrive[] = {Go(110), Brake(18), Coast(12, kSteerRight), Go(14, kSteerRight), Go(60)};
constexpr int kBrakingLines[] = {40, 80, 112, 125, 140, 160, 190};
// Two braked bends the other way about, on hard brakes.
constexpr RunLeg kChicaneDrive[] = {Go(90), Brake(14), Coast(10, kSteerLeft), Go(30), Brake(10), Coast(12, kSteerRight),
                                    Go(50)};
constexpr int kChicaneLines[] = {35, 70, 95, 112, 130, 150, 180};
// The silent lessons: a sweeping road, a long braked hairpin-like bend, and a quick slalom.
constexpr RunLeg kSweepDrive[] = {Go(70), Go(20, kSteerRight), Go(30), Go(20, kSteerLeft), Go(50)};
constexpr int kSweepLines[] = {40, 75, 95, 120, 140, 170};
constexpr RunLeg kLongBendDrive[] = {Go(100), Brake(20), Coast(8, kSteerLeft), Go(16, kSteerLeft), Go(55)};
constexpr int kLongBendLines[] = {45, 90, 115, 130, 150, 180};
constexpr RunLeg kSlalomDrive[] = {Go(60), Go(8, kSteerLeft), Go(12), Go(14, kSteerRight), Go(12), Go(14, kSteerLeft),
                                   Go(12), Go(8, kSteerRight), Go(40)};
constexpr int kSlalomLines[] = {35, 66, 82, 100, 118, 140, 165};

// Each lesson lies on the surface of its row of the school's condition table.
constexpr LessonSpec kEasy[] = {
    {LessonKind::Stop, 0, kStopDrive, kStopLines},
    {LessonKind::Loop, kSteerRight, {}, {}},
    {LessonKind::Single, 0, kBendsDrive, kBendsLines},
};
constexpr LessonSpec kMedium[] = {
    {LessonKind::Loop, kSteerLeft, {}, {}},
    {LessonKind::Loop, kSteerRight, {}, {}},
    {LessonKind::Single, 0, kBrakingDrive, kBrakingLines},
    {LessonKind::Single, 0, kChicaneDrive, kChicaneLines},
};
constexpr LessonSpec kHard[] = {
    {LessonKind::Loop, kSteerLeft, {}, {}},
    {LessonKind::Loop, kSteerRight, {}, {}},
    {LessonKind::Single, 0, kSweepDrive, kSweepLines},
    {LessonKind::Single, 0, kLongBendDrive, kLongBendLines},
    {LessonKind::Single, 0, kSlalomDrive, kSlalomLines},
};
constexpr std::span<const LessonSpec> kLevels[kSchoolLevels] = {kEasy, kMedium, kHard};

// The ground climbs along z by 1/8 and lies level across it, as the track model shapes it.
std::int32_t GroundHeight(std::int32_t, std::int32_t z)
{
    return z / 8;
}

QV_VECTOR OnGround(CoursePoint p, double rise = 0.0)
{
    const std::int32_t x = ToFixed(p.x);
    const std::int32_t z = ToFixed(p.z);
    return {x, GroundHeight(x, z) + ToFixed(rise), z};
}

double Distance(CoursePoint a, CoursePoint b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The car as it stood after one tick of the drive.
struct TickState {
    CAR_DYNAMICS car;
    CAR_MECHANICS mechanics;
};

CoursePoint Place(const TickState& state)
{
    return {ToDouble(state.car.vPosition.x), ToDouble(state.car.vPosition.z)};
}

// The unit vector of the car's motion over the ground, or its heading while it stands.
CoursePoint Motion(const TickState& state)
{
    const double vx = ToDouble(state.car.vVelocity.x);
    const double vz = ToDouble(state.car.vVelocity.z);
    const double speed = std::hypot(vx, vz);
    if (speed > 1e-3)
        return {vx / speed, vz / speed};
    const double fx = ToDouble(state.car.avRow[0].x);
    const double fz = ToDouble(state.car.avRow[0].z);
    const double length = std::max(1e-6, std::hypot(fx, fz));
    return {fx / length, fz / length};
}

std::vector<TickState> Simulate(Legs drive, int level, int task, std::vector<std::uint8_t> heights)
{
    GAME_DATA game{};
    game.uSchoolState = static_cast<BYTE>(level << 3 | task << 5);
    GAME_DATA* kept = gpGame_Data;
    gpGame_Data = &game;
    InitSchoolCarSetup();
    gpGame_Data = kept;
    std::vector<TickState> states;
    // The school's cars are built as the school builds them: its tyres, its engine running.
    DriveRecordedRun(heights, game, true, kSchoolCarType, OnGround(kSchoolStart, 1.0), QV_ANGLES{0, kAlongZ, 0, 0},
                     drive, [&](const CAR_DYNAMICS& car, const CAR_MECHANICS& mechanics) {
                         states.push_back({car, mechanics});
                         return true;
                     });
    return states;
}

// The car's box reaches across the line: its corners within the line's span lie on both sides.
bool Straddles(const TickState& state, const CourseLine& line)
{
    const double ax = line.end1.x - line.end0.x;
    const double az = line.end1.z - line.end0.z;
    const double length2 = ax * ax + az * az;
    bool front = false;
    bool back = false;
    for (const QV_VECTOR& corner : state.car.avCorner) {
        const double cx = ToDouble(corner.x) - line.end0.x;
        const double cz = ToDouble(corner.z) - line.end0.z;
        const double t = (cx * ax + cz * az) / length2;
        if (t < 0.0 || t > 1.0)
            continue;
        (ax * cz - az * cx > 0 ? front : back) = true;
    }
    return front && back;
}

struct Crossing {
    int tick;
    int id;
};

// Each line the car reaches across, once for each time it comes to it, in the order it comes.
std::vector<Crossing> FindCrossings(const std::vector<TickState>& states, const std::vector<CourseLine>& lines)
{
    std::vector<Crossing> crossings;
    std::vector<bool> across(lines.size(), false);
    for (std::size_t tick = 0; tick < states.size(); ++tick) {
        for (std::size_t id = 0; id < lines.size(); ++id) {
            const bool now = Straddles(states[tick], lines[id]);
            if (now && !across[id])
                crossings.push_back({static_cast<int>(tick), static_cast<int>(id)});
            across[id] = now;
        }
    }
    return crossings;
}

// A line of the given half reach square to the car's motion at that tick of the drive.
CourseLine LineAcross(const TickState& state, double reach)
{
    const CoursePoint at = Place(state);
    const CoursePoint motion = Motion(state);
    return {{at.x - motion.z * reach, at.z + motion.x * reach}, {at.x + motion.z * reach, at.z - motion.x * reach}};
}

RALLY_SCHOOL_LINE Record(const TickState& state, int id, std::int32_t coneDistance)
{
    const CAR_DYNAMICS& car = state.car;
    const CAR_MECHANICS& mechanics = state.mechanics;
    const std::int32_t sliding = QvVecDot(&car.avRow[2], &car.vVelocity);
    RALLY_SCHOOL_LINE record{};
    SetSchoolLineRecord(&record, car.vPosition, FoldSchoolDirection(car.avRow[0]), mechanics.nSteerAngle,
                        sliding < 0 ? -sliding : sliding, car.nSpeed, mechanics.nBrake, mechanics.nHandbrake,
                        coneDistance, mechanics.nGear, static_cast<std::int8_t>(id));
    return record;
}

// The mean distance from the car to the cones, as the school measures it on a looping lesson.
std::int32_t MeanConeDistance(const TickState& state, const std::vector<CoursePoint>& cones)
{
    if (cones.empty())
        return 0;
    std::int64_t sum = 0;
    for (const CoursePoint& cone : cones) {
        const QV_VECTOR centre = OnGround(cone, ToDouble(kConeHalf.y));
        const QV_VECTOR d = {state.car.vPosition.x - centre.x, state.car.vPosition.y - centre.y,
                             state.car.vPosition.z - centre.z};
        sum += QvVecLength(&d);
    }
    return static_cast<std::int32_t>(sum / static_cast<std::int64_t>(cones.size()));
}

int FirstAcceleratorTick(const std::vector<TickState>& states)
{
    for (std::size_t tick = 0; tick < states.size(); ++tick)
        if (states[tick].mechanics.nAccelIn != 0)
            return static_cast<int>(tick);
    return 0;
}

double PathGap(const std::vector<CoursePoint>& path, CoursePoint p)
{
    double gap = 1e9;
    for (const CoursePoint& q : path)
        gap = std::min(gap, Distance(p, q));
    return gap;
}

bool OnGrid(const std::vector<CoursePoint>& path)
{
    return std::all_of(path.begin(), path.end(), [](CoursePoint p) {
        return p.x > kPadLow + kGridMargin && p.x < kPadHigh - kGridMargin && p.z > kPadLow + kGridMargin &&
               p.z < kPadHigh - kGridMargin && std::fabs(p.x - kPanStart.x) > 2 * kGridMargin;
    });
}

void Fail(SchoolCourse& course, const std::string& problem)
{
    course.valid = false;
    course.problem = problem;
}

std::vector<CoursePoint> PathOf(const std::vector<TickState>& states)
{
    std::vector<CoursePoint> path;
    for (const TickState& state : states)
        path.push_back(Place(state));
    return path;
}

void KeepPath(SchoolCourse& course, const std::vector<TickState>& states)
{
    course.path = PathOf(states);
}

// Cones at the points given that stand clear of the path.
void PlaceCones(SchoolCourse& course, const std::vector<CoursePoint>& candidates)
{
    for (const CoursePoint& cone : candidates)
        if (PathGap(course.path, cone) >= kConeClearance)
            course.cones.push_back(cone);
}

std::vector<CoursePoint> Ring(CoursePoint centre, double radius, int count)
{
    std::vector<CoursePoint> points;
    for (int k = 0; k < count; ++k) {
        const double a = 2.0 * std::numbers::pi * k / count;
        points.push_back({centre.x + radius * std::cos(a), centre.z + radius * std::sin(a)});
    }
    return points;
}

// Where the finish line's gate stands: the line's middle, its direction and the two posts.
struct FinishGate {
    CoursePoint middle;
    CoursePoint along;
    CoursePoint posts[2];
};

FinishGate GateAt(const CourseLine& finish)
{
    FinishGate gate;
    gate.middle = {(finish.end0.x + finish.end1.x) / 2, (finish.end0.z + finish.end1.z) / 2};
    const double length = Distance(finish.end0, finish.end1);
    gate.along = {(finish.end1.x - finish.end0.x) / length, (finish.end1.z - finish.end0.z) / length};
    for (int side = 0; side < 2; ++side) {
        const double reach = side == 0 ? -kGatePostReach : kGatePostReach;
        gate.posts[side] = {gate.middle.x + reach * gate.along.x, gate.middle.z + reach * gate.along.z};
    }
    return gate;
}

// The looping drive, its turn started, let go and countered so many ticks after the reference
// driver's.
std::vector<RunLeg> LoopDrive(const LessonSpec& spec, int release, int turnSlack, int releaseSlack, int counterSlack)
{
    const int counterSteer = kLoopCounterSteer + counterSlack;
    return {Go(kLoopApproach + turnSlack), Go(release + 1 - kLoopApproach + releaseSlack, spec.steer),
            Go(counterSteer, -spec.steer), Go(kLoopExit - counterSteer), Brake(kLoopStop)};
}

// The crossings as the school takes them: a line crossed again straight after itself counts once,
// and once the four loops are done only the finish line counts.
std::vector<Crossing> SchoolTakes(std::vector<Crossing> crossings)
{
    const auto repeat = [](const Crossing& a, const Crossing& b) { return a.id == b.id; };
    crossings.erase(std::unique(crossings.begin(), crossings.end(), repeat), crossings.end());
    const std::size_t loops = kSchoolLoops * kSchoolLoopLines;
    if (crossings.size() > loops)
        crossings.erase(std::remove_if(crossings.begin() + loops, crossings.end(),
                                       [](const Crossing& c) { return c.id != kSchoolLoopLines; }),
                        crossings.end());
    return crossings;
}

// Four loops of lines in order, then the finish line.
bool CrossesLoopsThenFinish(const std::vector<Crossing>& taken)
{
    const std::size_t loops = kSchoolLoops * kSchoolLoopLines;
    if (taken.size() <= loops || taken[loops].id != kSchoolLoopLines)
        return false;
    for (std::size_t k = 0; k < loops; ++k)
        if (taken[k].id != static_cast<int>(k % kSchoolLoopLines))
            return false;
    return true;
}

// Each loop line is a spoke out from the loop's centre: it is stretched along itself over every
// place a drive reaches it while circling, before the drive runs out to the finish.
void StretchSpokes(SchoolCourse& course, CoursePoint centre, const std::vector<std::vector<TickState>>& runs,
                   int lastCircling)
{
    for (int id = 0; id < kSchoolLoopLines; ++id) {
        CourseLine& spoke = course.lines[id];
        const double length = Distance(spoke.end0, spoke.end1);
        const CoursePoint u = {(spoke.end1.x - spoke.end0.x) / length, (spoke.end1.z - spoke.end0.z) / length};
        double nearest = kSpokeInner + kSpokeMargin;
        double farthest = kSpokeOuter - kSpokeMargin;
        for (const std::vector<TickState>& run : runs) {
            for (int tick = 1; tick <= lastCircling && tick < static_cast<int>(run.size()); ++tick) {
                const CoursePoint a = Place(run[tick - 1]);
                const CoursePoint b = Place(run[tick]);
                const double sideA = u.x * (a.z - centre.z) - u.z * (a.x - centre.x);
                const double sideB = u.x * (b.z - centre.z) - u.z * (b.x - centre.x);
                const double along = u.x * (b.x - centre.x) + u.z * (b.z - centre.z);
                if ((sideA < 0) == (sideB < 0) || along <= 0)
                    continue;
                nearest = std::min(nearest, along);
                farthest = std::max(farthest, along);
            }
        }
        const double inner = std::max(kSpokeInner, nearest - kSpokeMargin);
        const double outer = farthest + kSpokeMargin;
        spoke = {{centre.x + inner * u.x, centre.z + inner * u.z}, {centre.x + outer * u.x, centre.z + outer * u.z}};
    }
}

// The drive that lets the turn go at that tick, with its finish line and cones; true when it, and
// the drives that turn in and let go a few ticks off it, cross four loops of lines and then the
// finish line and pass clear of the finish gate's posts.
bool FinishLoop(SchoolCourse& course, const LessonSpec& spec, int level, int task, const std::vector<std::uint8_t>& heights,
                CoursePoint centre, int release)
{
    course.drive = LoopDrive(spec, release, 0, 0, 0);
    const std::vector<TickState> states = Simulate(course.drive, level, task, heights);
    std::vector<std::vector<TickState>> runs;
    for (const int turn : kTurnSlack)
        for (const int letGo : kReleaseSlack)
            for (const int counter : kCounterSteerSlack)
                runs.push_back(Simulate(LoopDrive(spec, release, turn, letGo, counter), level, task, heights));
    const int lastCircling = release + kLoopFinishAfter / 2;
    StretchSpokes(course, centre, runs, lastCircling);
    course.lines.push_back(LineAcross(states[release + kLoopFinishAfter], kFinishReach));
    const FinishGate gate = GateAt(course.lines.back());
    bool gateClear = true;
    std::vector<CoursePoint> candidates = Ring(centre, kInnerConeRing, 4);
    const std::vector<CoursePoint> outer = Ring(centre, kOuterConeRing, 20);
    candidates.insert(candidates.end(), outer.begin(), outer.end());
    for (const std::vector<TickState>& run : runs) {
        const std::vector<CoursePoint> path = PathOf(run);
        const std::vector<CoursePoint> exit(path.begin() + std::min<std::size_t>(release, path.size()), path.end());
        std::erase_if(candidates, [&](CoursePoint cone) {
            return PathGap(path, cone) < kConeClearance || PathGap(exit, cone) < kExitConeClearance;
        });
        for (const CoursePoint post : gate.posts)
            gateClear = gateClear && PathGap(path, post) >= kPostClearance;
    }
    if (!gateClear) {
        Fail(course, "a drive runs into a post of the finish gate");
        return false;
    }
    KeepPath(course, states);
    PlaceCones(course, candidates);

    std::vector<Crossing> crossings = SchoolTakes(FindCrossings(states, course.lines));
    const bool allOrdered = std::all_of(runs.begin(), runs.end(), [&](const std::vector<TickState>& run) {
        return CrossesLoopsThenFinish(SchoolTakes(FindCrossings(run, course.lines)));
    });
    if (!CrossesLoopsThenFinish(crossings) || !allOrdered) {
        Fail(course, "the drive did not cross four loops of lines and the finish line in order");
        return false;
    }
    crossings.resize(kSchoolLoops * kSchoolLoopLines + 1);
    const int start = FirstAcceleratorTick(states);
    for (const Crossing& crossing : crossings)
        course.crossings.push_back(
            Record(states[crossing.tick], crossing.id, MeanConeDistance(states[crossing.tick], course.cones)));
    course.time = (crossings.back().tick - start) * kHundredthsPerTick;
    course.valid = true;
    course.problem.clear();
    return true;
}

CoursePoint MeanPlace(const std::vector<TickState>& states, int from, int to)
{
    CoursePoint mean{0, 0};
    for (int tick = from; tick < to; ++tick) {
        mean.x += Place(states[tick]).x;
        mean.z += Place(states[tick]).z;
    }
    const double count = std::max(1, to - from);
    return {mean.x / count, mean.z / count};
}

// The tick by which the circling car has gone four times round the point given.
int FourLoopsEnd(const std::vector<TickState>& circling, CoursePoint around)
{
    double turned = 0.0;
    for (int tick = kLoopApproach + 1; tick < static_cast<int>(circling.size()); ++tick) {
        const CoursePoint a = Place(circling[tick - 1]);
        const CoursePoint b = Place(circling[tick]);
        turned += std::remainder(std::atan2(b.z - around.z, b.x - around.x) - std::atan2(a.z - around.z, a.x - around.x),
                                 2.0 * std::numbers::pi);
        if (std::fabs(turned) >= kSchoolLoops * 2.0 * std::numbers::pi)
            return tick;
    }
    return static_cast<int>(circling.size());
}

void BuildLoop(SchoolCourse& course, const LessonSpec& spec, int level, int task)
{
    const std::vector<std::uint8_t> heights = SchoolGroundBytes(course.surface);
    const RunLeg search[] = {Go(kLoopApproach), Go(kLoopSearch, spec.steer)};
    const std::vector<TickState> circling = Simulate(search, level, task, heights);
    if (circling.size() < kLoopApproach + kLoopSearch)
        return Fail(course, "the ground did not load");
    // The loops widen as the car gathers speed: their centre is that of the four loops a lesson
    // drives, found round the centre of the circle the car settles on.
    const CoursePoint settled = MeanPlace(circling, kLoopApproach + kLoopSettle, static_cast<int>(circling.size()));
    const CoursePoint centre = MeanPlace(circling, kLoopApproach, FourLoopsEnd(circling, settled));
    auto angleAt = [&](int tick) {
        const CoursePoint p = Place(circling[tick]);
        return std::atan2(p.z - centre.z, p.x - centre.x);
    };
    const double first = angleAt(kLoopApproach);
    const double turn = std::remainder(angleAt(kLoopApproach + 10) - first, 2.0 * std::numbers::pi) > 0 ? 1.0 : -1.0;
    course.lines.clear();
    for (int k = 0; k < kSchoolLoopLines; ++k) {
        const double a = first + turn * 2.0 * std::numbers::pi * k / kSchoolLoopLines;
        const CoursePoint u = {std::cos(a), std::sin(a)};
        course.lines.push_back({{centre.x + kSpokeInner * u.x, centre.z + kSpokeInner * u.z},
                                {centre.x + kSpokeOuter * u.x, centre.z + kSpokeOuter * u.z}});
    }
    const std::vector<Crossing> found = FindCrossings(circling, course.lines);
    const std::size_t last = kSchoolLoops * kSchoolLoopLines - 1;
    if (found.size() <= last)
        return Fail(course, "the circling car did not loop four times round the lines");
    // The turn lets go once the fourth loop's last line is crossed, when the pupil is told to head
    // for the finish, so many ticks on that every drive a few ticks off it runs out between the
    // finish gate's posts.
    for (const int after : kReleaseAfterLoops) {
        const int release = found[last].tick + after;
        course.lines.resize(kSchoolLoopLines);
        course.cones.clear();
        if (FinishLoop(course, spec, level, task, heights, centre, release))
            return;
    }
}

void BuildPass(SchoolCourse& course, const LessonSpec& spec, int level, int task)
{
    course.drive.assign(spec.drive.begin(), spec.drive.end());
    const std::vector<TickState> states = Simulate(course.drive, level, task, SchoolGroundBytes(course.surface));
    if (states.empty())
        return Fail(course, "the ground did not load");
    KeepPath(course, states);
    for (const int tick : spec.lineTicks)
        course.lines.push_back(LineAcross(states[std::min<std::size_t>(tick, states.size() - 1)], kLineReach));
    const std::vector<Crossing> crossings = FindCrossings(states, course.lines);
    bool ordered = crossings.size() == course.lines.size();
    for (std::size_t k = 0; ordered && k < crossings.size(); ++k)
        ordered = crossings[k].id == static_cast<int>(k);
    if (!ordered)
        return Fail(course, "the drive did not cross its lines once each in order");
    int end = crossings.back().tick;
    if (course.kind == LessonKind::Stop) {
        end += kStopGraceTicks;
        while (end + 1 < static_cast<int>(states.size()) && states[end].car.nSpeed > kStoppedSpeed)
            ++end;
        if (states[end].car.nSpeed > kStoppedSpeed)
            return Fail(course, "the drive did not stop after its last line");
        const CoursePoint stop = Place(states[end]);
        const CoursePoint motion = Motion(states[end]);
        for (const double side : {-1.0, 1.0})
            for (const double along : {-2.0, 0.0, 2.0})
                PlaceCones(course, {{stop.x + motion.x * along + motion.z * side * 3.5,
                                     stop.z + motion.z * along - motion.x * side * 3.5}});
    }
    const int start = FirstAcceleratorTick(states);
    for (const Crossing& crossing : crossings)
        course.crossings.push_back(Record(states[crossing.tick], crossing.id, 0));
    if (course.kind == LessonKind::Stop)
        course.crossings[0].vPosition = states[end].car.vPosition;
    course.time = (end - start) * kHundredthsPerTick;
    course.valid = true;
}

// The road's centre line: the path's x at each z it passes, straight on beyond its ends.
std::function<double(double)> RoadLine(const std::vector<CoursePoint>& path)
{
    std::vector<CoursePoint> line;
    for (const CoursePoint& p : path)
        if (line.empty() || p.z > line.back().z + 0.05)
            line.push_back(p);
    return [line](double z) {
        if (line.empty())
            return kSchoolStart.x;
        if (z <= line.front().z)
            return line.front().x;
        if (z >= line.back().z)
            return line.back().x;
        const auto next = std::lower_bound(line.begin(), line.end(), z,
                                           [](const CoursePoint& p, double value) { return p.z < value; });
        const CoursePoint& b = *next;
        const CoursePoint& a = *(next - 1);
        return a.x + (b.x - a.x) * (z - a.z) / (b.z - a.z);
    };
}

std::function<double(double)> CentreLine(const SchoolCourse& course)
{
    if (course.pad)
        return [](double) { return (kPadLow + kPadHigh) / 2; };
    return RoadLine(course.path);
}

double HalfWidth(const SchoolCourse& course)
{
    return course.pad ? (kPadHigh - kPadLow) / 2 : kRoadHalfWidth;
}

bool OnPad(CoursePoint p)
{
    return p.x > kPadLow && p.x < kPadHigh && p.z > kPadLow && p.z < kPadHigh;
}

HpcImage MakeGround(const SchoolCourse& course)
{
    const int cells = kGridBlocks * kBlockSize / kCellSize;
    const std::function<double(double)> centre = CentreLine(course);
    const double halfWidth = HalfWidth(course);
    const HpcMesh mesh = HpcGridMesh(kGridStart, kGridStart, cells, cells, kCellSize, GroundHeight, [&](int column, int row) {
        const double x = kGridLow + ToDouble(column * kCellSize + kCellSize / 2);
        const double z = kGridLow + ToDouble(row * kCellSize + kCellSize / 2);
        // Where the road turns across the grid its width across x narrows: the cells the drive
        // passes through are road too, so that the car never leaves its surface.
        const bool road =
            OnPad({x, z}) && (std::fabs(x - centre(z)) < halfWidth || PathGap(course.path, {x, z}) < halfWidth);
        return static_cast<std::int16_t>(road ? course.surface : kGrassSurface);
    });
    return HpcBuild(mesh);
}

std::vector<CATS_EYE> MakeMarkers(const SchoolCourse& course)
{
    std::vector<CATS_EYE> markers;
    double travelled = kMarkerSpacing;
    for (std::size_t k = 1; k < course.path.size(); ++k) {
        const CoursePoint a = course.path[k - 1];
        const CoursePoint b = course.path[k];
        const double step = Distance(a, b);
        travelled += step;
        if (travelled < kMarkerSpacing || step < 1e-3)
            continue;
        travelled = 0.0;
        CATS_EYE marker{};
        const QV_VECTOR at = OnGround(b);
        marker.nX = at.x;
        marker.nY = at.y;
        marker.nZ = at.z;
        marker.nDirX = ToFixed((b.x - a.x) / step);
        marker.nDirZ = ToFixed((b.z - a.z) / step);
        marker.uNumber = static_cast<std::uint16_t>(markers.size());
        markers.push_back(marker);
    }
    for (int split = 0; split < kSplitMarkers && markers.size() > 1; ++split)
        markers[static_cast<std::size_t>(split) * (markers.size() - 1) / (kSplitMarkers - 1)].uSplit = 1;
    if (markers.size() > 1)
        markers[1].uNoReset = 1;
    return markers;
}

std::vector<TRACK_CAMERA> MakeCameras(const SchoolCourse& course)
{
    std::vector<TRACK_CAMERA> cameras;
    const std::size_t count = 4;
    for (std::size_t k = 0; k < count; ++k) {
        const CoursePoint p = course.path[k * (course.path.size() - 1) / (count - 1)];
        const CoursePoint at = {p.x + (k % 2 == 0 ? 14.0 : -14.0), p.z};
        const QV_VECTOR place = OnGround(at, 4.0);
        cameras.push_back({place.x, place.y, place.z, static_cast<std::uint8_t>(k % 3), 0, -1});
    }
    return cameras;
}

CAR_START_SET MakeStartSet(CoursePoint first, std::int16_t heading)
{
    CAR_START_SET set{};
    for (int car = 0; car < 2; ++car) {
        set.avPosition[car] = OnGround({first.x + 3.0 * car, first.z}, 1.0);
        set.aAngles[car] = {0, heading, 0, 0};
    }
    return set;
}

// The barrier round the pad's edge, each side laid so that the pad lies on the side its lines face.
std::vector<BarrierRun> PadBarriers()
{
    const CoursePoint corners[] = {{kPadLow, kPadLow}, {kPadHigh, kPadLow}, {kPadHigh, kPadHigh}, {kPadLow, kPadHigh}};
    const int sections = static_cast<int>((kPadHigh - kPadLow) / kBarrierSection);
    std::vector<BarrierRun> runs;
    for (std::size_t side = 0; side < std::size(corners); ++side) {
        const CoursePoint a = corners[side];
        const CoursePoint b = corners[(side + 1) % std::size(corners)];
        const auto at = [&](int k) {
            const double t = static_cast<double>(k) / sections;
            return OnGround({a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t});
        };
        for (int k = 0; k < sections; ++k)
            runs.push_back({at(k), at(k + 1), kWallSparkBarrier});
    }
    return runs;
}

std::vector<WallLineSpec> MakeLines(const SchoolCourse& course)
{
    std::vector<WallLineSpec> walls;
    for (std::size_t id = 0; id < course.lines.size(); ++id) {
        const CourseLine& line = course.lines[id];
        WallLineSpec wall{OnGround(line.end0), OnGround(line.end1)};
        wall.end0.y = wall.end1.y = 0;
        wall.parameter = static_cast<std::int32_t>(id);
        wall.kind = kWallSchoolLine;
        wall.twoSided = 1;
        AppendLineInBlocks(walls, wall, kSchoolGrid);
    }
    for (const BarrierRun& run : PadBarriers())
        AppendLineInBlocks(walls, Barrier(run.end0, run.end1, run.kind), kSchoolGrid);
    return walls;
}

// The finish line's gate, each part placed with its x axis along the line.
void AddFinishGate(C3dModelSpec& model, const CourseLine& finish, const std::uint8_t colour[4])
{
    enum : std::int16_t { kPostPaint = 1, kBannerPaint };
    model.textures.push_back({"GATEPAINT", MakeSpeckledPicture({232, 232, 228}).Bmp()});
    model.textures.push_back({"FINISH", MakeFinishBannerPicture().Bmp()});
    const auto post = static_cast<std::uint16_t>(model.shapes.size());
    C3dShapeSpec shape;
    shape.name = "gatepost";
    AddC3dBox(shape, {0, kGatePostHalf.y, 0}, kGatePostHalf, kPostPaint, colour, kC3dDaylight);
    FitC3dBounds(shape);
    model.shapes.push_back(shape);
    shape = {};
    shape.name = "banner";
    // The banner's -z side faces the car coming to the finish; its far side, mirrored, reads the
    // same way round from beyond the gate.
    const C3dBoxSide plain = {kPostPaint, 0.0, 0.0, 1.0, 1.0};
    const C3dBoxSide words = {kBannerPaint, 0.0, 0.0, 1.0, 1.0};
    const C3dBoxSide mirrored = {kBannerPaint, 1.0, 0.0, 0.0, 1.0};
    AddC3dPaintedBox(shape, {0, 0, 0}, {ToFixed(kGatePostReach), ToFixed(kBannerHalfHeight), kOne / 12},
                     {mirrored, words, plain, plain, plain, plain}, colour, kC3dEvenLight);
    FitC3dBounds(shape);
    model.shapes.push_back(shape);

    const FinishGate gate = GateAt(finish);
    const CoursePoint along = gate.along;
    auto placed = [&](CoursePoint at, double rise, std::uint16_t level) {
        const QV_VECTOR ground = OnGround(at, rise);
        C3dObjectSpec object;
        object.matrix = C3dPlacement(ground.x, ground.y, ground.z);
        object.matrix.m[0][0] = ToFixed(along.x);
        object.matrix.m[0][2] = ToFixed(along.z);
        object.matrix.m[2][0] = ToFixed(-along.z);
        object.matrix.m[2][2] = ToFixed(along.x);
        object.id = kFixedObject | kMetalKind;
        object.levels = {level};
        model.objects.push_back(object);
    };
    for (const CoursePoint at : gate.posts)
        placed(at, 0.0, post);
    placed(gate.middle, kBannerHeight, static_cast<std::uint16_t>(post + 1));
}

C3dModelSpec MakeScenery(const SchoolCourse& course)
{
    constexpr std::uint8_t kDaylit[4] = {255, 255, 255, 255};
    C3dModelSpec model;
    model.textures = {{"CONEPAINT", MakeSpeckledPicture({236, 110, 30}).Bmp()}};
    C3dShapeSpec cone;
    cone.name = "cone";
    AddC3dBox(cone, {0, kConeHalf.y, 0}, kConeHalf, 0, kDaylit, kC3dDaylight);
    FitC3dBounds(cone);
    model.shapes.push_back(cone);
    if (course.kind == LessonKind::Loop)
        AddFinishGate(model, course.lines.back(), kDaylit);
    const auto wood = static_cast<std::int16_t>(model.textures.size());
    model.textures.push_back({"BARK", MakeSpeckledPicture({112, 84, 56}).Bmp()});
    model.textures.push_back({"TAPE", MakeTapePicture().Bmp()});
    const auto panel = static_cast<std::uint16_t>(model.shapes.size());
    model.shapes.push_back(MakeBarrierShape(BarrierLook::Tape, {wood, static_cast<std::int16_t>(wood + 1), wood}));
    AddBarrierPanels(model, BarrierLook::Tape, panel, PadBarriers());
    for (const CoursePoint& p : course.cones) {
        C3dObjectSpec object;
        const QV_VECTOR at = OnGround(p);
        object.matrix = C3dPlacement(at.x, at.y, at.z);
        object.id = kLightClass | kConeRestFaces | kPlasticKind;
        object.levels = {0};
        model.objects.push_back(object);
    }
    return model;
}

}  // namespace

SchoolCourse LessonCourse(int level, int task)
{
    SchoolCourse course;
    if (level < 0 || level >= kSchoolLevels || task < 0 || task >= static_cast<int>(kLevels[level].size())) {
        course.problem = "no such lesson";
        return course;
    }
    const LessonSpec& spec = kLevels[level][static_cast<std::size_t>(task)];
    const STAGE_CONDITION& conditions = *SchoolTableEntry(level, task);
    course.kind = spec.kind;
    course.surface = MixKindSurface(conditions.auSurfaces[0] & 0x0F);
    course.night = conditions.uTimeOfDay == kTimeOfDayNight;
    course.pad = spec.kind == LessonKind::Loop;
    if (spec.kind == LessonKind::Loop)
        BuildLoop(course, spec, level, task);
    else
        BuildPass(course, spec, level, task);
    if (course.valid && !OnGrid(course.path))
        Fail(course, "the drive leaves the school's grid");
    return course;
}

std::vector<std::uint8_t> MakeCourseReference(const SchoolCourse& course)
{
    std::vector<std::uint8_t> bytes(sizeof course.time + course.crossings.size() * sizeof(RALLY_SCHOOL_LINE));
    std::memcpy(bytes.data(), &course.time, sizeof course.time);
    if (!course.crossings.empty())
        std::memcpy(bytes.data() + sizeof course.time, course.crossings.data(),
                    course.crossings.size() * sizeof(RALLY_SCHOOL_LINE));
    return bytes;
}

bool WriteSchoolCourse(const std::string& dataFolder, const std::string& base, const SchoolCourse& course)
{
    if (!course.valid) {
        std::fprintf(stderr, "mkdata: lesson %s: %s\n", base.c_str(), course.problem.c_str());
        return false;
    }
    const std::filesystem::path stem = std::filesystem::path(dataFolder) / base;
    std::error_code error;
    std::filesystem::create_directories(stem.parent_path(), error);
    if (error) {
        std::fprintf(stderr, "mkdata: can't make %s\n", stem.parent_path().c_str());
        return false;
    }
    auto file = [&](const char* extension) { return std::filesystem::path(stem.string() + extension); };
    const GroundLook& look = DemoGroundLook(course.surface);
    RoadPlan road = {CentreLine(course), HalfWidth(course), course.pad ? 4.0 * (kPadHigh - kPadLow) : kBankOffset, look};
    road.firstZ = kPadLow;
    road.lastZ = kPadHigh;
    const HORIZON_SETTINGS horizon = {GroundHeight(0, ToFixed(kPadLow)) - 5 * kOne, 150 * kOne, 200 * kOne,
                                      100 * kOne};
    SPLIT_TARGETS targets{};
    const auto time = static_cast<std::uint32_t>(course.time);
    targets.uFastest = time;
    targets.uSlowest = time * 2;
    targets.uMiddle = time * 3 / 2;
    for (int split = 0; split < kSplitMarkers; ++split)
        targets.auSplit[split] = time * static_cast<std::uint32_t>(split) / (kSplitMarkers - 1);
    const std::string animations[] = {"water"};
    const std::uint8_t surfaces[] = {course.surface, kGrassSurface};
    const CAR_START_SET sets[2] = {MakeStartSet(kSchoolStart, kAlongZ), MakeStartSet(kSchoolStart, kAlongZ)};
    const bool ok =
        WriteC3dFile(file(".c3d").c_str(), MakeRoadTrackC3d(kGridBlocks, kGridBlocks, kBlockSize, road, kGridStart + kBlockSize / 2)) &&
        HpcWriteFile(file(".hpc").string(), MakeGround(course)) && WriteFileInFolders(file(".srf"), MakeSurfaceFile(surfaces)) &&
        WriteFileInFolders(file(".shp"), MakeSunFile(StageSunColour(course.night), 0.8, 2.4)) && WriteFileInFolders(file(".dat"), MakeWallLineFile(MakeLines(course))) &&
        WriteC3dFile(file(".obj").c_str(), MakeScenery(course)) &&
        WriteFileInFolders(file(".ars"), MakeHorizonSettingsFile(horizon)) &&
        WriteC3dFile(file(".hzn").c_str(), MakeHorizonC3d(1.0 / 8, MeadowHorizon(look.grass), course.night)) &&
        WriteFileInFolders(file(".tsc"), MakeTrackCameraFile(MakeCameras(course))) &&
        WriteFileInFolders(file(".csp"), MakeStartPositionFile(sets)) && WriteFileInFolders(file(".cat"), MakeCatsEyeFile(MakeMarkers(course))) &&
        WriteFileInFolders(file("n.cjp"), MakeSplitTargetFile(targets)) && WriteFileInFolders(file("i.cjp"), MakeSplitTargetFile(targets)) &&
        WriteFileInFolders(file("e.cjp"), MakeSplitTargetFile(targets)) && WriteFileInFolders(file(".anm"), MakeAnimationFile(animations)) &&
        WriteFileInFolders(file(".rsf"), MakeCourseReference(course));
    if (!ok)
        std::fprintf(stderr, "mkdata: lesson %s not written whole\n", base.c_str());
    return ok;
}

std::vector<std::uint8_t> SchoolGroundBytes(std::uint8_t surface)
{
    SchoolCourse pad;
    pad.pad = true;
    pad.surface = surface;
    return HpcBytes(MakeGround(pad));
}

CAR_START_SET SchoolPanStart()
{
    return MakeStartSet(kPanStart, kAlongZ);
}

}  // namespace mkdata
