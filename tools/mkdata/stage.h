// Writers of a stage's own files (surfaces, sun, wall lines, horizon settings, animations, track
// cameras, start positions, track markers, split targets, replays) and the demo stages built
// from them: one per country folder, each a road of its own shape and surface.
#pragma once

#include "game/car/movingscenery.h"
#include "game/flow/replay.h"
#include "game/flow/schoollines.h"
#include "game/flow/stagefiles.h"
#include "game/flow/trackcams.h"
#include "game/hud/catseyes.h"
#include "mkdata/c3d.h"
#include "mkdata/paint.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mkdata {

struct WallLineSpec {
    QV_VECTOR end0;
    QV_VECTOR end1;
    std::int32_t parameter = 0;
    std::int32_t block = 0;
    std::int8_t kind = 2;
    std::int8_t twoSided = 0;
};

constexpr std::int8_t kWallCoDriverCall = 0;
constexpr std::int8_t kWallSplitLine = 1;
constexpr std::int8_t kWallSchoolLine = 3;
constexpr std::int8_t kWallSoundBarrier = 12;
// A barrier that throws sparks while a car scrapes along it.
constexpr std::int8_t kWallSparkBarrier = 14;

std::vector<std::uint8_t> MakeSurfaceFile(std::span<const std::uint8_t> surfaces);
std::vector<std::uint8_t> MakeSunFile(const std::uint8_t colour[3], double azimuth, double downward);
// The colour of a stage's sun file: the sun's by day, the moon's at night.
const std::uint8_t* StageSunColour(bool night);
// Each line's plane normal is the horizontal unit vector to the left of end 0 -> end 1.
std::vector<std::uint8_t> MakeWallLineFile(std::span<const WallLineSpec> lines);
std::vector<std::uint8_t> MakeHorizonSettingsFile(const HORIZON_SETTINGS& settings);
std::vector<std::uint8_t> MakeAnimationFile(std::span<const std::string> names);
std::vector<std::uint8_t> MakeTrackCameraFile(std::span<const TRACK_CAMERA> cameras);
std::vector<std::uint8_t> MakeStartPositionFile(std::span<const CAR_START_SET> sets);
std::vector<std::uint8_t> MakeCatsEyeFile(std::span<const CATS_EYE> markers);
std::vector<std::uint8_t> MakeSplitTargetFile(const SPLIT_TARGETS& targets);
std::vector<std::uint8_t> MakeMovingSceneryFile(std::span<const MOVING_SCENERY> records);

// A replay image of n scenes of m frames: the header as given (addresses rebuilt), the
// snapshots zeroed, the frames and the frame counts as given (missing ones zero).
std::vector<std::uint8_t> MakeReplayFile(const REPLAY_HEADER& header, std::span<const REPLAY_FRAME_STATESAVE> frames,
                                         std::span<const std::int16_t> frameCounts);

// The colours of a demo stage's ground by its road's surface.
const GroundLook& DemoGroundLook(std::uint8_t surface);

// A rally's own look: the ground beside its roads (grass, verge and the banks along the
// barriers); the earth its roads' surfaces lean towards, and how far; its rocks; its trees (the
// conifers' needles, the broad-leaved trees' leaves and bark, the share of conifers among them
// and how many stand beside each side of a stretch of road); the share of rocks among the
// roadside things; where its sun stands; the surface of its ground; and its horizon.
struct RallyLook {
    Rgb grass;
    Rgb verge;
    Rgb bank;
    Rgb earth;
    double earthShare;
    Rgb rock;
    Rgb needles;
    Rgb leaves;
    Rgb bark;
    double pineShare;
    int treesPerSide;
    double rockShare;
    double sunAzimuth;
    double sunDownward;
    std::uint8_t ground;  // the surface of the ground beside the road
    HorizonLook horizon;
};

// One part of a road's surface mix: the surface and its share in tenths.
struct SurfaceShare {
    std::uint8_t surface = 0;
    std::uint8_t tenths = 0;
};
constexpr int kSurfaceParts = 3;
// The mix repeats every this many block rows, each part taking its share of the rows.
constexpr int kMixPeriodRows = 10;

constexpr std::uint8_t kNoCrossings = 0xFF;

// What stands along a stage's barriers, so that a car stopped by one is seen to be: posts strung
// with red and white tape, a wooden fence of two rails, or a row of straw bales.
enum class BarrierLook { Tape, Fence, Bales };

// A barrier as it stands: its ends on the ground, laid so that the road lies on the side its
// wall line faces, and the kind of wall line that stops a car there.
struct BarrierRun {
    QV_VECTOR end0;
    QV_VECTOR end1;
    std::int8_t kind;
};
// A line's heights make one band over its whole length: a barrier between two points on the
// ground reaches from below the lower one's ground to above the higher one's, so that it stops a
// car anywhere along a road that climbs.
WallLineSpec Barrier(QV_VECTOR end0, QV_VECTOR end1, std::int8_t kind);
// The model's textures a barrier's panels are painted with.
struct BarrierPaint {
    std::int16_t wood;
    std::int16_t tape;
    std::int16_t straw;
};
// One panel of a barrier of that look: the wall line stops the car, the panel only shows where.
C3dShapeSpec MakeBarrierShape(BarrierLook look, const BarrierPaint& paint);
// Panels of the model's shape along every run, a little beyond its line on the side away from the
// road.
void AddBarrierPanels(C3dModelSpec& model, BarrierLook look, std::uint16_t panelShape, std::span<const BarrierRun> runs);

// The shape of a demo road: it runs along +z from the start, swinging sideways by amplitude
// (16.16) over each wavelength, and is driven on one surface, crossed at regular steps by bands
// of a second one (streams over a road) where one is given. The sun stands in the direction of
// the azimuth and the downward angle (radians, as the stage's sun file holds them). An obstacle
// course puts cones, a straw bale and a rock on the road ahead of the first car, and moving
// scenery beside it.
struct DemoStageShape {
    const char* country;
    int stage;  // the index within the country
    std::int32_t length;
    std::int32_t amplitude;
    std::int32_t wavelength;
    std::uint8_t surface;
    std::uint8_t crossings = kNoCrossings;
    double sunAzimuth = 0.8;
    double sunDownward = 2.4;
    bool obstacleCourse = false;
    // A rally-school lesson's stage: its own base path, and school lines across the road every
    // kSchoolLineSpacing from kSchoolFirstLineZ, with the reference run over them.
    const char* base = nullptr;
    int schoolLines = 0;
    // Nothing a car could knock over: the podium stage, whose recorded runs snapshot no objects.
    bool fixedScenery = false;
    // The first lesson is marked by where the car stops: its reference run's first record is the
    // stopping point a little past the last line instead of the first line.
    bool schoolStop = false;
    // The rallies' stages: the road's half width; the swing sharpened into straights joined by
    // quick bends (0 keeps the plain swing); a second swing over its own wavelength; where the
    // swings stand at the start (radians); the surface mix by block rows (none: the one surface
    // above); the rally's look (none: the demo's); pace notes before every bend worth a call; a
    // night sky; what stands along the barriers.
    std::int32_t halfWidth = 9 << 16;
    double straightness = 0.0;
    std::int32_t amplitude2 = 0;
    std::int32_t wavelength2 = 1 << 16;
    double phase = 0.0;
    std::array<SurfaceShare, kSurfaceParts> mix{};
    const RallyLook* look = nullptr;
    bool paceNotes = false;
    bool night = false;
    BarrierLook barrier = BarrierLook::Tape;
};

// The stage indexes of a rally's super-special stage and of its podium stage.
constexpr int kSuperSpecialStageIndex = 6;
constexpr int kPodiumStageIndex = 7;

// The surface of the road at a distance z along the demo road: its own, or a crossing band.
std::uint8_t DemoRoadSurface(const DemoStageShape& shape, double z);

constexpr std::int32_t kSchoolFirstLineZ = 25 << 16;
constexpr std::int32_t kSchoolLineSpacing = 15 << 16;
// The reference run of a school stage: its time and, per line crossed, the reference driver's
// place and speed there; record 0 is the stopping point a little past the last line when the
// shape asks for one.
std::vector<std::uint8_t> MakeSchoolReferenceFile(const DemoStageShape& shape, std::int32_t time,
                                                  std::int32_t speed);

// Where the obstacle course puts its things, along the first car's straight path from the start
// (16.16 z) and the half size of the rock that ends it.
constexpr std::int32_t kCourseConesZ = 26 << 16;
constexpr std::int32_t kCourseBaleZ = 42 << 16;
constexpr std::int32_t kCourseRockZ = 62 << 16;
constexpr QV_VECTOR kCourseRockHalf{3 << 15, 5 << 14, 1 << 16};

constexpr int kDemoMarkerSpacing = 20;
constexpr int kDemoSplitMarkers = 9;
// The stage base path under the data folder: the stage number is the index + 1, e.g. "NZ/1/NZ1".
std::string DemoStageBase(const DemoStageShape& shape);
std::vector<CATS_EYE> MakeDemoMarkers(const DemoStageShape& shape);
// The obstacle course's moving scenery beside the road: a spinning vane, a gate arm sliding out
// and back, a vane circling overhead; each record's start point is where its object stands.
std::vector<MOVING_SCENERY> MakeCourseScenery(const DemoStageShape& shape);
// A grid of track blocks of the demo stages' size: the x and z (16.16) of its corner of least x
// and z, its columns along x and its rows along z.
struct BlockGrid {
    std::int32_t start;
    int columns;
    int rows;
};
// Adds the line once for every block of the grid from which a car could touch it.
void AppendLineInBlocks(std::vector<WallLineSpec>& lines, WallLineSpec line, const BlockGrid& grid);
// Writes every file of one stage under dataFolder; false with a message when one fails.
bool WriteDemoStage(const std::string& dataFolder, const DemoStageShape& shape);
// The short test tracks: the first stage of every country folder, the stages the idle demo
// drives, the obstacle course, the last rally's super-special and podium stages.
std::span<const DemoStageShape> DemoStageShapes();
// Every shape given, and the demo car for every car code.
bool WriteDemoStages(const std::string& dataFolder, std::span<const DemoStageShape> shapes);
// The split targets of a stage at a skill level (0-2): the rivals' fastest, middle and slowest
// finishing times and the fastest times at the splits, in hundredths. The test tracks keep one
// set for every level.
SPLIT_TARGETS DemoSplitTargets(const DemoStageShape& shape, int skill);
// The record holder's run over a stage: the shares of its stage time at which it passes the
// seven split markers between the start and the finish, driving from a standing start as fast as
// the road's bends allow.
constexpr int kRecordSplits = kDemoSplitMarkers - 2;
std::array<double, kRecordSplits> RecordSplitShares(const DemoStageShape& shape);
// The road's length measured along its centre line from the first marker to the last.
double RoadLength(const DemoStageShape& shape);
// The z extent (16.16) to give a shape so that its road is `metres` long along its centre line.
std::int32_t ExtentForRoadLength(DemoStageShape shape, double metres);
// The stage's height data, as its ".hpc" file holds it.
std::vector<std::uint8_t> DemoHeightBytes(const DemoStageShape& shape);
// The two cars side by side on the road, six units behind its first marker.
CAR_START_SET DemoStartSet(const DemoStageShape& shape);
// The two cars side by side six units beyond the road's last marker, facing back along it.
CAR_START_SET DemoEndSet(const DemoStageShape& shape);


}  // namespace mkdata
