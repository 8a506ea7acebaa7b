#include "mkdata/stage.h"

#include "game/car/surfaces.h"
#include "mkdata/c3d.h"
#include "mkdata/cardata.h"
#include "mkdata/fixed.h"
#include "mkdata/hpc.h"
#include "mkdata/qvpr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <numbers>
#include <system_error>

namespace mkdata {

namespace {

constexpr std::int32_t kOne = 65536;
constexpr std::int32_t kBlockSize = 64 * kOne;
constexpr int kGridColumns = 4;
constexpr std::int32_t kGridStart = -32 * kOne;
constexpr std::int32_t kRoadStartZ = 16 * kOne;
// The barriers stand this far beyond the road's edges. On the rallies' stages they close the
// road this far behind its first marker and, leaving room to stop after the finish, this far
// beyond its last; the test tracks are closed by a barrier round their ground, this far inside
// its edge.
constexpr std::int32_t kBarrierMargin = 2 * kOne;
constexpr double kStartBarrierReach = 14.0;
constexpr double kGroundEdgeMargin = 8.0;
// The cars start this far (16.16) behind the first marker, or beyond the last on a reversed stage.
constexpr std::int32_t kStartBehindMarker = 6 * kOne;
constexpr double kRunOut = 200.0;
constexpr std::int32_t kCellSize = 8 * kOne;
constexpr std::uint8_t kGrassSurface = 20;
constexpr std::int16_t kStartHeading = 3072;  // the car's forward axis along +z
constexpr std::uint32_t kKnockableClass = 2u << 16;
constexpr std::uint32_t kLightClass = 3u << 16;
constexpr std::uint32_t kVeryHeavyClass = 1u << 16;
constexpr std::uint32_t kNeverMovable = 1u << 29;
// Rest faces in the top bits of the id: on row 0 either way (bits 31 and 28), upright on row 1
// (bit 30).
constexpr std::uint32_t kConeRestFaces = (1u << 31) | (1u << 30) | (1u << 28);
constexpr std::uint32_t kConeKind = 1;

// The sun of the Australian stages stands low ahead of the cars, so that they drive into its
// glare. The third Indian stage is a wet road crossed by streams and the second Swedish stage a
// snowy road: their conditions are rain and snow. After the first stage of every country come
// the stages the front end's idle demo drives, then the obstacle course, then the last rally's
// super-special stage and its podium stage: straight roads for two cars side by side.
constexpr double kSunAhead = std::numbers::pi / 2 - 0.26;
constexpr double kLowSun = std::numbers::pi - 0.2;
constexpr std::array<DemoStageShape, 15> kShapes = {{
    {"NZ", 0, 400 * kOne, 20 * kOne, 200 * kOne, 10},
    {"GR", 0, 360 * kOne, 28 * kOne, 120 * kOne, 16},
    {"MC", 0, 320 * kOne, 12 * kOne, 80 * kOne, 0},
    {"AU", 0, 440 * kOne, 8 * kOne, 300 * kOne, 16, kNoCrossings, kSunAhead, kLowSun},
    {"SW", 0, 380 * kOne, 24 * kOne, 160 * kOne, 51},
    {"CO", 0, 340 * kOne, 30 * kOne, 140 * kOne, 0},
    {"IN", 0, 420 * kOne, 16 * kOne, 100 * kOne, 30},
    {"UK", 0, 360 * kOne, 22 * kOne, 180 * kOne, 1},
    {"NZ", 1, 360 * kOne, 26 * kOne, 150 * kOne, 10},
    {"AU", 4, 400 * kOne, 14 * kOne, 220 * kOne, 16},
    {"SW", 1, 240 * kOne, 14 * kOne, 200 * kOne, 51},
    {"IN", 2, 240 * kOne, 10 * kOne, 160 * kOne, 1, 83},
    {"AU", 1, 440 * kOne, 8 * kOne, 300 * kOne, 16, kNoCrossings, kSunAhead, kLowSun, true},
    {"UK", kSuperSpecialStageIndex, 240 * kOne, 0, 200 * kOne, 1},
    {"UK", kPodiumStageIndex, 240 * kOne, 0, 200 * kOne, 1, kNoCrossings, 0.8, 2.4, false, nullptr, 0, true},
}};
// Crossing bands begin a little way past the start and come every third cell row.
constexpr double kCrossingsFrom = 40.0;
constexpr int kCrossingPeriod = 3;

// The colours of the ground by the road's surface: road, ruts, verge, grass, banks, lines.
struct SurfaceLook {
    std::uint8_t surface;
    GroundLook look;
};

constexpr GroundLook kGreyGravelLook = {
    {156, 150, 138}, {122, 116, 106}, {138, 126, 98}, {88, 138, 56}, {98, 88, 62}, {0, 0, 0}, false};
constexpr GroundLook kRedGravelLook = {
    {184, 114, 72}, {154, 90, 56}, {174, 134, 84}, {138, 142, 70}, {132, 88, 56}, {0, 0, 0}, false};
constexpr GroundLook kSnowOnRoadLook = {
    {176, 182, 196}, {128, 136, 152}, {244, 246, 252}, {228, 234, 242}, {206, 212, 224}, {0, 0, 0}, false};

constexpr SurfaceLook kSurfaceLooks[] = {
    {DRY_GREY_GRAVEL_ROAD, kGreyGravelLook},
    {DRY_TARMAC, {{92, 92, 98}, {74, 74, 80}, {128, 116, 88}, {84, 134, 54}, {74, 98, 42}, {232, 232, 222}, true}},
    {WET_TARMAC, {{64, 66, 74}, {52, 54, 62}, {104, 96, 74}, {66, 120, 50}, {60, 88, 40}, {206, 206, 200}, true}},
    {DRY_DUSTY_RED_GRAVEL, kRedGravelLook},
    {DUSTY_ROCKY_RED_GRAVEL, kRedGravelLook},
    {MEDIUM_SNOW_ON_ROAD, kSnowOnRoadLook},
    {PACKED_DEEP_SNOW, kSnowOnRoadLook},
    {DRY_MUD1, {{124, 94, 62}, {98, 72, 46}, {112, 104, 62}, {72, 128, 46}, {84, 72, 42}, {0, 0, 0}, false}},
    {DUSTY_TARMAC, {{118, 112, 104}, {96, 92, 88}, {140, 126, 96}, {96, 134, 60}, {90, 96, 52}, {226, 222, 206}, true}},
    {WET_GREY_GRAVEL_ROAD,
     {{112, 110, 104}, {84, 82, 78}, {108, 100, 78}, {70, 124, 48}, {80, 72, 52}, {0, 0, 0}, false}},
    {DRY_DUSTY_GREY_GRAVEL_ROAD,
     {{182, 174, 156}, {150, 142, 126}, {166, 150, 116}, {120, 140, 70}, {120, 106, 76}, {0, 0, 0}, false}},
    {WET_MUD1, {{92, 70, 48}, {70, 52, 36}, {96, 90, 54}, {60, 114, 40}, {70, 58, 36}, {0, 0, 0}, false}},
    {WET_MUD2, {{80, 64, 46}, {62, 48, 34}, {88, 84, 52}, {56, 108, 38}, {64, 54, 34}, {0, 0, 0}, false}},
    {INDONESIA_WET_MUD, {{132, 84, 50}, {104, 64, 38}, {90, 96, 48}, {46, 116, 40}, {90, 60, 36}, {0, 0, 0}, false}},
    {LIGHT_SNOW_ON_ROAD,
     {{150, 150, 156}, {104, 104, 112}, {236, 240, 248}, {226, 232, 242}, {204, 210, 222}, {0, 0, 0}, false}},
    {LIGHT_SNOW_ON_ICE,
     {{196, 210, 228}, {160, 176, 200}, {240, 244, 250}, {228, 234, 244}, {208, 214, 228}, {0, 0, 0}, false}},
    {ICE, {{188, 206, 226}, {150, 170, 196}, {236, 240, 248}, {226, 232, 242}, {204, 210, 222}, {0, 0, 0}, false}},
    {TRACK_SAND, {{208, 184, 134}, {180, 156, 108}, {184, 164, 114}, {150, 152, 82}, {164, 134, 92}, {0, 0, 0}, false}},
    {WET_GRASS2, {{86, 126, 54}, {68, 102, 42}, {104, 118, 62}, {58, 112, 40}, {72, 88, 42}, {0, 0, 0}, false}},
    {COBBLE_STONES,
     {{128, 122, 114}, {104, 98, 92}, {132, 122, 98}, {88, 132, 56}, {96, 90, 70}, {0, 0, 0}, false}},
};

template <typename T>
std::vector<std::uint8_t> RecordBytes(std::span<const T> records)
{
    std::vector<std::uint8_t> bytes(records.size_bytes());
    if (!bytes.empty())
        std::memcpy(bytes.data(), records.data(), bytes.size());
    return bytes;
}

std::int32_t GridCentreX()
{
    return (kGridColumns - 1) * kBlockSize / 2;
}

// The demo track's ground, as the track model shapes it: it climbs along the road by 1/8 of z
// and lies level across it, so that a car left to itself does not slide off the road.
std::int32_t GroundHeight(std::int32_t, std::int32_t z)
{
    return z / 8;
}

// The point of the ground at (x, z).
QV_VECTOR GroundPoint(double x, double z)
{
    const std::int32_t fx = ToFixed(x);
    const std::int32_t fz = ToFixed(z);
    return QV_VECTOR{fx, GroundHeight(fx, fz), fz};
}

// The ground's climb along z, as GroundHeight gives it, for the horizon to lie along.
constexpr double kGroundGrade = 1.0 / 8;

double BarrierOffset(const DemoStageShape& shape)
{
    return ToDouble(shape.halfWidth + kBarrierMargin);
}

// The main swing, sharpened by the shape's straightness into straights joined by quick bends,
// and the second swing over its own wavelength.
double RoadX(const DemoStageShape& shape, double z)
{
    const double phase = 2.0 * std::numbers::pi * z / ToDouble(shape.wavelength) + shape.phase;
    const double swing = shape.straightness > 0.0
                             ? std::tanh(shape.straightness * std::sin(phase)) / std::tanh(shape.straightness)
                             : std::sin(phase);
    const double second =
        shape.amplitude2 != 0
            ? ToDouble(shape.amplitude2) * std::sin(2.0 * std::numbers::pi * z / ToDouble(shape.wavelength2) + 1.3 * shape.phase)
            : 0.0;
    return ToDouble(GridCentreX()) + ToDouble(shape.amplitude) * swing + second;
}

double RoadSlope(const DemoStageShape& shape, double z)
{
    constexpr double kStep = 1e-3;
    return (RoadX(shape, z + kStep) - RoadX(shape, z - kStep)) / (2 * kStep);
}

// How sharply the road bends at z (the inverse of the bend's radius): positive where it turns
// towards +x. Where the road runs across z its slope changes faster than it turns.
double RoadBend(const DemoStageShape& shape, double z)
{
    constexpr double kStep = 0.5;
    const double change = (RoadX(shape, z + kStep) - 2 * RoadX(shape, z) + RoadX(shape, z - kStep)) / (kStep * kStep);
    const double slope = RoadSlope(shape, z);
    return change / std::pow(1.0 + slope * slope, 1.5);
}

int GridRows(const DemoStageShape& shape)
{
    const std::int32_t runOut = shape.look != nullptr ? ToFixed(kRunOut) : 0;
    return (kRoadStartZ + shape.length + runOut) / kBlockSize + 2;
}

bool Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    if (WriteBytes(path.string(), bytes))
        return true;
    std::fprintf(stderr, "mkdata: can't write %s\n", path.c_str());
    return false;
}

int FloorDiv(std::int32_t a, std::int32_t b)
{
    return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b));
}

// The block of a grid that holds a point: the track model numbers its rows from the far end of
// the grid.
std::int32_t BlockAt(const BlockGrid& grid, double x, double z)
{
    const int column = std::clamp(FloorDiv(ToFixed(x) - grid.start, kBlockSize), 0, grid.columns - 1);
    const int row = std::clamp(FloorDiv(ToFixed(z) - grid.start, kBlockSize), 0, grid.rows - 1);
    return (grid.rows - 1 - row) * grid.columns + column;
}

void AppendInBlocks(std::vector<WallLineSpec>& lines, const WallLineSpec& line, int rows)
{
    AppendLineInBlocks(lines, line, {kGridStart, kGridColumns, rows});
}

// The test tracks keep their own suns; the rallies' stand where their rally's look puts them.
double SunAzimuth(const DemoStageShape& shape)
{
    return shape.look != nullptr ? shape.look->sunAzimuth : shape.sunAzimuth;
}

double SunDownward(const DemoStageShape& shape)
{
    return shape.look != nullptr ? shape.look->sunDownward : shape.sunDownward;
}

// The rallies' long stages take ground pictures of half the test tracks' detail, so that the
// whole championship stays a modest size on disc.
constexpr int kRallyGroundTexels = 64;

// A point on the road's centre line at z, as a marker holds it.
CATS_EYE RoadPoint(const DemoStageShape& shape, double z)
{
    const double slope = RoadSlope(shape, z);
    const double norm = std::hypot(slope, 1.0);
    CATS_EYE m{};
    m.nX = ToFixed(RoadX(shape, z));
    m.nZ = ToFixed(z);
    m.nY = GroundHeight(m.nX, m.nZ);
    m.nDirX = ToFixed(slope / norm);
    m.nDirZ = ToFixed(1.0 / norm);
    return m;
}

// The pace note of a bend of the given sharpness: its corner number, from the gentlest, 1,
// through 5 to the tightest (a hairpin, 7), as the call icons show them, and its direction
// (1 right, 2 left), as the co-driver's call word holds them; 0 for a bend too gentle to call.
std::int32_t BendCall(double bend)
{
    constexpr struct {
        double radius;
        std::int32_t corner;
    } kCorners[] = {{30.0, 7}, {55.0, 5}, {85.0, 4}, {130.0, 3}, {200.0, 2}, {320.0, 1}};
    const double radius = 1.0 / std::max(std::fabs(bend), 1e-9);
    for (const auto& entry : kCorners) {
        if (radius < entry.radius)
            return entry.corner << 3 | (bend > 0 ? 1 : 2) << 7;
    }
    return 0;
}

constexpr std::int32_t kCallOverFinish = 5 << 9;
// The co-driver calls a bend this many markers before its sharpest point, and a stage's finish
// this many markers before its last marker.
constexpr std::size_t kCallLead = 4;
constexpr std::size_t kFinishCallLead = 5;

// The pace notes of a stage: a call before every bend worth calling (at its sharpest point),
// never two on one marker, and the finish.
std::vector<std::pair<std::size_t, std::int32_t>> PaceNotes(const DemoStageShape& shape,
                                                            const std::vector<CATS_EYE>& markers)
{
    std::vector<std::pair<std::size_t, std::int32_t>> notes;
    auto bend = [&](std::size_t i) { return RoadBend(shape, ToDouble(markers[i].nZ)); };
    for (std::size_t i = 1; i + 1 < markers.size(); ++i) {
        const double here = std::fabs(bend(i));
        const std::int32_t call = BendCall(bend(i));
        if (call == 0 || here < std::fabs(bend(i - 1)) || here <= std::fabs(bend(i + 1)))
            continue;
        const std::size_t at = i > kCallLead + 1 ? i - kCallLead : 1;
        if (notes.empty() || notes.back().first < at)
            notes.emplace_back(at, call);
    }
    if (markers.size() > kFinishCallLead + 1) {
        const std::size_t at = markers.size() - 1 - kFinishCallLead;
        while (!notes.empty() && notes.back().first >= at)
            notes.pop_back();
        notes.emplace_back(at, kCallOverFinish);
    }
    return notes;
}

// A point `offset` (16.16) across the road from a marker, to one side or, negative, the other,
// and `rise` above the ground.
QV_VECTOR SidePoint(const CATS_EYE& m, std::int32_t offset, std::int32_t rise)
{
    const QV_VECTOR side = {m.nDirZ, 0, -m.nDirX};
    const std::int32_t x = m.nX + static_cast<std::int32_t>((static_cast<std::int64_t>(side.x) * offset) >> 16);
    const std::int32_t z = m.nZ + static_cast<std::int32_t>((static_cast<std::int64_t>(side.z) * offset) >> 16);
    return QV_VECTOR{x, GroundHeight(x, z) + rise, z};
}

// The rails run on behind the start and beyond the finish, where a barrier across the road
// closes them; faced towards the road like the rails.
void AddEndBarriers(std::vector<BarrierRun>& runs, const DemoStageShape& shape, const std::vector<CATS_EYE>& markers)
{
    const double offset = BarrierOffset(shape);
    auto side = [&](double z, double across) {
        const CATS_EYE m = RoadPoint(shape, z);
        return GroundPoint(ToDouble(m.nX) + ToDouble(m.nDirZ) * across, z - ToDouble(m.nDirX) * across);
    };
    auto rail = [&](double from, double to) {
        constexpr double kSection = kDemoMarkerSpacing;
        for (double z = from; z < to; z += kSection) {
            const double next = std::min(z + kSection, to);
            runs.push_back({side(z, offset), side(next, offset), kWallSparkBarrier});
            runs.push_back({side(next, -offset), side(z, -offset), kWallSparkBarrier});
        }
    };
    const double first = ToDouble(markers.front().nZ);
    const double last = ToDouble(markers.back().nZ);
    rail(first - kStartBarrierReach, first);
    rail(last, last + kRunOut);
    runs.push_back({side(first - kStartBarrierReach, -offset), side(first - kStartBarrierReach, offset),
                    kWallSparkBarrier});
    runs.push_back({side(last + kRunOut, offset), side(last + kRunOut, -offset), kWallSparkBarrier});
}

// Round a test track's ground, a little inside its edge, as round the rally school's pad: the
// road's rails end at its markers, and a car that leaves the road past either end stays on the
// ground.
void AddGroundEdgeBarriers(std::vector<BarrierRun>& runs, const DemoStageShape& shape)
{
    const double low = ToDouble(kGridStart) + kGroundEdgeMargin;
    const double right = ToDouble(kGridStart + kGridColumns * kBlockSize) - kGroundEdgeMargin;
    const double far = ToDouble(kGridStart + GridRows(shape) * kBlockSize) - kGroundEdgeMargin;
    const double corners[][2] = {{low, low}, {right, low}, {right, far}, {low, far}};
    for (std::size_t c = 0; c < std::size(corners); ++c) {
        const double* a = corners[c];
        const double* b = corners[(c + 1) % std::size(corners)];
        const int sections = static_cast<int>(std::ceil(std::hypot(b[0] - a[0], b[1] - a[1]) / kDemoMarkerSpacing));
        for (int k = 0; k < sections; ++k) {
            const double t0 = static_cast<double>(k) / sections;
            const double t1 = static_cast<double>(k + 1) / sections;
            runs.push_back({GroundPoint(a[0] + (b[0] - a[0]) * t0, a[1] + (b[1] - a[1]) * t0),
                            GroundPoint(a[0] + (b[0] - a[0]) * t1, a[1] + (b[1] - a[1]) * t1), kWallSparkBarrier});
        }
    }
}

// Rails along the road that throw sparks when a car scrapes them; every fourth section is a
// barrier of another crash sound that throws none. The rallies' stages close them at both ends,
// the test tracks close their ground round its edge: no car leaves the stage's ground.
std::vector<BarrierRun> DemoBarriers(const DemoStageShape& shape, const std::vector<CATS_EYE>& markers)
{
    std::vector<BarrierRun> runs;
    const std::int32_t offset = ToFixed(BarrierOffset(shape));
    for (std::size_t i = 0; i + 1 < markers.size(); ++i) {
        const std::int8_t kind = i % 4 == 3 ? kWallSoundBarrier : kWallSparkBarrier;
        runs.push_back({SidePoint(markers[i], offset, 0), SidePoint(markers[i + 1], offset, 0), kind});
        runs.push_back({SidePoint(markers[i + 1], -offset, 0), SidePoint(markers[i], -offset, 0), kind});
    }
    if (shape.look != nullptr)
        AddEndBarriers(runs, shape, markers);
    else
        AddGroundEdgeBarriers(runs, shape);
    return runs;
}

std::vector<WallLineSpec> MakeDemoWallLines(const DemoStageShape& shape, const std::vector<CATS_EYE>& markers, int rows)
{
    std::vector<WallLineSpec> lines;
    for (const BarrierRun& run : DemoBarriers(shape, markers))
        AppendInBlocks(lines, Barrier(run.end0, run.end1, run.kind), rows);
    const std::int32_t offset = ToFixed(BarrierOffset(shape));
    for (std::size_t i = 0; i < markers.size(); ++i) {
        if (markers[i].uSplit == 0)
            continue;
        AppendInBlocks(lines, {SidePoint(markers[i], -offset, -kOne), SidePoint(markers[i], offset, 3 * kOne),
                         static_cast<std::int32_t>(i), 0, kWallSplitLine, 0}, rows);
    }
    std::vector<std::pair<std::size_t, std::int32_t>> notes = {{std::min<std::size_t>(2, markers.size() - 1), 1}};
    if (shape.paceNotes)
        notes = PaceNotes(shape, markers);
    for (const auto& [at, call] : notes) {
        const CATS_EYE& m = markers[at];
        AppendInBlocks(lines, {SidePoint(m, -offset, -kOne), SidePoint(m, offset, 3 * kOne), call, 0,
                               kWallCoDriverCall, 0}, rows);
    }
    return lines;
}

// The podium's cameras watch the cars onto their places: a camera that looks along the road would
// leave them at the edge of its view.
std::vector<TRACK_CAMERA> MakeDemoCameras(const DemoStageShape& shape, const std::vector<CATS_EYE>& markers)
{
    constexpr std::uint8_t kLookAtCar = 1;
    const std::int32_t offset = ToFixed(BarrierOffset(shape) + 3.0);
    std::vector<TRACK_CAMERA> cameras;
    for (std::size_t i = 2; i < markers.size(); i += 5) {
        const CATS_EYE& m = markers[i];
        const std::int32_t x = m.nX + offset * (i % 2 == 0 ? 1 : -1);
        const std::uint8_t kind = shape.fixedScenery ? kLookAtCar : static_cast<std::uint8_t>(i % 3);
        cameras.push_back({x, GroundHeight(x, m.nZ) + 4 * kOne, m.nZ, kind, 0, -1});
    }
    return cameras;
}

// The scenery's shapes, by index.
enum DemoSceneryShape : std::uint16_t {
    kSignShape,
    kBaleShape,
    kPineShape,
    kBirchShape,
    kLeftBendShape,
    kRightBendShape,
    kConeShape,
    kRockShape,
    kVaneShape,
    kArmShape,
    kBarrierShape,
    kPondShape,
};

// The scenery's textures, by entry.
enum DemoSceneryTexture : std::int16_t {
    kLeftBendTexture,
    kRightBendTexture,
    kPostTexture,
    kStrawTexture,
    kBarkTexture,
    kPineTexture,
    kBirchBarkTexture,
    kLeavesTexture,
    kGreyTexture,
    kConeTexture,
    kRockTexture,
    kTapeTexture,
    kFirstWaterTexture,
    kWaterTexture = kFirstWaterTexture + 4,
};
// The water's frames, each shown for this many game ticks; the stage's animation file names the
// animated texture.
constexpr int kWaterFrames = kWaterTexture - kFirstWaterTexture;
constexpr std::uint8_t kWaterFrameTicks = 4;
const char* const kWaterName = "water";

constexpr std::uint8_t kDaylit[4] = {255, 255, 255, 255};

// The trees' crowns, from the lowest: half width and height. A track-side camera keeps clear of
// the widest crown's corners by a margin beyond the view's near plane.
constexpr std::array<std::array<double, 2>, 3> kPineCrowns = {{{2.2, 2.6}, {1.6, 2.4}, {0.9, 2.0}}};
constexpr std::array<std::array<double, 2>, 1> kBirchCrowns = {{{1.8, 3.4}}};
constexpr double kCameraTreeClearance = 2.2 * std::numbers::sqrt2 + 1.5;

C3dShapeSpec MakeTreeShape(const char* name, std::span<const std::array<double, 2>> crowns, std::int16_t trunk,
                           std::int16_t leaves)
{
    C3dShapeSpec shape;
    shape.name = name;
    AddC3dBox(shape, {0, kOne, 0}, {kOne / 4, kOne, kOne / 4}, trunk, kDaylit, kC3dDaylight);
    double base = 1.5;
    for (const auto& [halfWidth, height] : crowns) {
        const QV_VECTOR half = {ToFixed(halfWidth), ToFixed(height / 2), ToFixed(halfWidth)};
        AddC3dBox(shape, {0, ToFixed(base + height / 2), 0}, half, leaves, kDaylit, kC3dDaylight);
        base += height * 0.8;
    }
    FitC3dBounds(shape);
    return shape;
}

// A bend marker: a board of chevrons on a post, the board upright in the model's x-y plane.
C3dShapeSpec MakeBendShape(const char* name, std::int16_t texture)
{
    C3dShapeSpec shape;
    shape.name = name;
    AddC3dBox(shape, {0, kOne, 0}, {kOne / 12, kOne, kOne / 12}, kGreyTexture, kDaylit, kC3dDaylight);
    AddC3dBox(shape, {0, ToFixed(2.2), 0}, {ToFixed(1.3), ToFixed(0.5), kOne / 16}, texture, kDaylit, kC3dEvenLight);
    FitC3dBounds(shape);
    return shape;
}

// A box whose base is the model's origin, so that it stands on the ground where it is placed.
C3dShapeSpec MakeStandingBox(const char* name, QV_VECTOR half, std::int16_t texture)
{
    C3dShapeSpec shape;
    shape.name = name;
    AddC3dBox(shape, {0, half.y, 0}, half, texture, kDaylit, kC3dDaylight);
    FitC3dBounds(shape);
    return shape;
}

C3dShapeSpec MakeLitBox(const char* name, QV_VECTOR half, std::int16_t texture)
{
    C3dShapeSpec shape;
    shape.name = name;
    AddC3dBox(shape, {0, 0, 0}, half, texture, kDaylit, kC3dDaylight);
    FitC3dBounds(shape);
    return shape;
}

// The least distance from a point to the road's centre line.
double DistanceToRoad(const DemoStageShape& shape, double x, double z)
{
    constexpr double kSearch = 40.0;
    double best = kSearch;
    for (double dz = -kSearch; dz <= kSearch; dz += 0.5)
        best = std::min(best, std::hypot(x - RoadX(shape, z + dz), dz));
    return best;
}

C3dObjectSpec PlacedObject(std::uint16_t shape, std::uint32_t id, const QV_MATRIX& matrix)
{
    C3dObjectSpec object;
    object.matrix = matrix;
    object.id = id;
    object.levels = {shape};
    return object;
}

// A fixed model standing on the ground at (x, z), its model z axis turned to (dirX, 0, dirZ).
C3dObjectSpec StandingObject(std::uint16_t shape, double x, double z, double dirX = 0.0, double dirZ = 1.0)
{
    const std::int32_t fx = ToFixed(x);
    const std::int32_t fz = ToFixed(z);
    QV_MATRIX m = C3dPlacement(fx, GroundHeight(fx, fz), fz);
    m.m[0][0] = ToFixed(dirZ);
    m.m[0][2] = ToFixed(-dirX);
    m.m[2][0] = ToFixed(dirX);
    m.m[2][2] = ToFixed(dirZ);
    return PlacedObject(shape, kNeverMovable, m);
}

// The demo's own look, for the test tracks and the lessons.
constexpr RallyLook kDemoLook = {.grass = {88, 138, 56},
                                 .verge = {138, 126, 98},
                                 .bank = {98, 88, 62},
                                 .earth = {138, 126, 98},
                                 .earthShare = 0.0,
                                 .rock = {160, 160, 160},
                                 .needles = {40, 104, 48},
                                 .leaves = {100, 160, 60},
                                 .bark = {222, 218, 204},
                                 .pineShare = 0.7,
                                 .treesPerSide = 3,
                                 .rockShare = 0.0,
                                 .sunAzimuth = 0.8,
                                 .sunDownward = 2.4,
                                 .ground = kGrassSurface,
                                 .horizon = kMeadowHorizon};

const RallyLook& LookOf(const DemoStageShape& shape)
{
    return shape.look != nullptr ? *shape.look : kDemoLook;
}

// A pond beside the road ahead of the start, beyond the barrier on the right, in view from the
// start line: a rectangle square to the world's axes from `zLow` to `zHigh` and from `xLow`, as
// near the road as keeps it `gap` from the road's centre line wherever the road passes it, to
// `xHigh`. Square to the axes, the box round its water is the pond itself, which no car reaches
// behind the barrier.
struct Pond {
    double zLow, zHigh, xLow, xHigh;

    // Whether (x, z) lies within `margin` of the pond.
    bool Covers(double x, double z, double margin) const
    {
        return z > zLow - margin && z < zHigh + margin && x > xLow - margin && x < xHigh + margin;
    }
};

// The podium's view over its fixed scenery is the finale's own: no pond there.
bool HasPond(const DemoStageShape& shape)
{
    return !shape.fixedScenery;
}

Pond PondOf(const DemoStageShape& shape, const std::vector<CATS_EYE>& markers)
{
    constexpr double kAhead = 20.0;
    constexpr double kLength = 40.0;
    constexpr double kWidth = 20.0;
    const double gap = BarrierOffset(shape) + 3.0;
    const double zLow = ToDouble(markers.front().nZ) + kAhead;
    double xLow = -std::numeric_limits<double>::infinity();
    for (double z = zLow - gap; z <= zLow + kLength + gap; z += 1.0) {
        const double slope = RoadSlope(shape, z);
        xLow = std::max(xLow, RoadX(shape, z) + gap * std::sqrt(1.0 + slope * slope));
    }
    return {zLow, zLow + kLength, xLow, xLow + kWidth};
}

// The pond's water a little above the ground, laid out round the pond's middle, which its object
// stands on.
C3dShapeSpec MakePondShape(const Pond& pond)
{
    constexpr std::int32_t kAboveGround = kOne / 10;
    const QV_VECTOR middle = GroundPoint((pond.xLow + pond.xHigh) / 2, (pond.zLow + pond.zHigh) / 2);
    const QV_VECTOR world[4] = {GroundPoint(pond.xLow, pond.zHigh), GroundPoint(pond.xHigh, pond.zHigh),
                                GroundPoint(pond.xHigh, pond.zLow), GroundPoint(pond.xLow, pond.zLow)};
    QV_VECTOR corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = {world[i].x - middle.x, world[i].y - middle.y + kAboveGround, world[i].z - middle.z};
    C3dShapeSpec shape;
    shape.name = "pond";
    AddC3dGroundQuad(shape, corners, kWaterTexture, kDaylit);
    FitC3dBounds(shape);
    return shape;
}

C3dObjectSpec PondObject(const Pond& pond)
{
    const std::int32_t x = ToFixed((pond.xLow + pond.xHigh) / 2);
    const std::int32_t z = ToFixed((pond.zLow + pond.zHigh) / 2);
    return PlacedObject(kPondShape, kNeverMovable, C3dPlacement(x, GroundHeight(x, z), z));
}

bool NearCamera(const std::vector<TRACK_CAMERA>& cameras, double x, double z)
{
    return std::any_of(cameras.begin(), cameras.end(), [&](const TRACK_CAMERA& camera) {
        return std::hypot(x - ToDouble(camera.nX), z - ToDouble(camera.nZ)) < kCameraTreeClearance;
    });
}

// Trees (and rocks, where the rally's land is rocky) along both sides, clear of the road, the
// barriers and the track-side cameras, and a bend marker on the outside of every sharp bend.
void AddRoadsideScenery(C3dModelSpec& model, const DemoStageShape& shape, const std::vector<CATS_EYE>& markers,
                        int rows)
{
    const std::vector<TRACK_CAMERA> cameras = MakeDemoCameras(shape, markers);
    const double clearance = BarrierOffset(shape) + 3.0;
    constexpr double kSharpBend = 0.012;
    const double bendMarkerOffset = BarrierOffset(shape) + 1.5;
    const RallyLook& look = LookOf(shape);
    const double xLow = ToDouble(kGridStart) + 2.0;
    const double xHigh = ToDouble(kGridStart + kGridColumns * kBlockSize) - 2.0;
    const double zLow = ToDouble(kGridStart) + 2.0;
    const double zHigh = ToDouble(kGridStart + rows * kBlockSize) - 2.0;
    const Pond pond = PondOf(shape, markers);
    constexpr double kCrownReach = 2.5;
    std::uint32_t seed = 12345u + shape.surface + static_cast<std::uint32_t>(shape.phase * 1000.0);
    auto random = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) & 0xFFFF) / 65536.0;
    };
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const CATS_EYE& m = markers[i];
        const double dirX = ToDouble(m.nDirX);
        const double dirZ = ToDouble(m.nDirZ);
        for (const double side : {-1.0, 1.0})
            for (int k = 0; k < look.treesPerSide; ++k) {
                const double along = (random() - 0.5) * kDemoMarkerSpacing;
                const double out = side * (clearance + 2.0 + 22.0 * random());
                const double x = ToDouble(m.nX) + dirX * along + dirZ * out;
                const double z = ToDouble(m.nZ) + dirZ * along - dirX * out;
                const double pick = random();
                const auto kind = static_cast<std::uint16_t>(
                    pick < look.rockShare ? kRockShape : pick < look.rockShare + look.pineShare ? kPineShape : kBirchShape);
                if (x > xLow && x < xHigh && z > zLow && z < zHigh && !NearCamera(cameras, x, z) &&
                    DistanceToRoad(shape, x, z) > clearance && !(HasPond(shape) && pond.Covers(x, z, kCrownReach)))
                    model.objects.push_back(StandingObject(kind, x, z));
            }
    }
    auto bend = [&](std::size_t i) { return RoadBend(shape, ToDouble(markers[i].nZ)); };
    for (std::size_t i = 1; i + 1 < markers.size(); ++i) {
        const double here = bend(i);
        if (std::fabs(here) < kSharpBend || std::fabs(here) < std::fabs(bend(i - 1)) ||
            std::fabs(here) <= std::fabs(bend(i + 1)))
            continue;
        // The road turns towards +x where it bends positive; the marker stands on the other side.
        const CATS_EYE& m = markers[i];
        const double dirX = ToDouble(m.nDirX);
        const double dirZ = ToDouble(m.nDirZ);
        const double out = here > 0 ? -bendMarkerOffset : bendMarkerOffset;
        model.objects.push_back(StandingObject(here > 0 ? kRightBendShape : kLeftBendShape,
                                               ToDouble(m.nX) + dirZ * out, ToDouble(m.nZ) - dirX * out, dirX, dirZ));
    }
}

// The first car's start, the line the course lies along.
double CourseX(const DemoStageShape& shape)
{
    return RoadX(shape, ToDouble(kRoadStartZ) - 6.0) - 1.5;
}

MOVING_SCENERY CourseRecord(const DemoStageShape& shape, double z, double rise, std::int32_t kind)
{
    MOVING_SCENERY record{};
    record.nX = ToFixed(RoadX(shape, z) - 13.0);
    record.nZ = ToFixed(z);
    record.nY = GroundHeight(record.nX, record.nZ) + ToFixed(rise);
    record.nKind = kind;
    return record;
}

C3dObjectSpec CourseObject(std::uint16_t shape, std::uint32_t id, double x, double z, double rise = 0.0)
{
    const std::int32_t fx = ToFixed(x);
    const std::int32_t fz = ToFixed(z);
    return PlacedObject(shape, id, C3dPlacement(fx, GroundHeight(fx, fz) + ToFixed(rise), fz));
}

}  // namespace

std::vector<MOVING_SCENERY> MakeCourseScenery(const DemoStageShape& shape)
{
    MOVING_SCENERY vane = CourseRecord(shape, 30.0, 1.0, MOVING_SCENERY_SLIDE_BACK);
    vane.nPeriod = 6;
    vane.nSpinY = -3;
    MOVING_SCENERY arm = CourseRecord(shape, 50.0, 1.0, MOVING_SCENERY_SLIDE_BACK);
    arm.nPeriod = 4;
    arm.nDistance = 2 * kOne;
    arm.nDirection = 1024;  // toward the road
    MOVING_SCENERY circling = CourseRecord(shape, 70.0, 5.0, MOVING_SCENERY_CIRCLE_UP);
    circling.nPeriod = 8;
    circling.nDistance = 6 * kOne;
    circling.nSpinX = 2;
    return {vane, arm, circling};
}

namespace {

// Cones across the first car's path, a straw bale behind them and a rock that stops it; beside
// the road a spinning vane, a gate arm that slides out and back and a vane circling overhead.
void AddObstacleCourse(C3dModelSpec& model, const DemoStageShape& shape)
{
    const double x = CourseX(shape);
    for (int row = 0; row < 3; ++row)
        for (const double across : {-1.2, 0.0, 1.2})
            model.objects.push_back(CourseObject(kConeShape, kLightClass | kConeRestFaces | kConeKind, x + across + row * 0.3,
                                                 ToDouble(kCourseConesZ) + row * 3.0));
    model.objects.push_back(CourseObject(kBaleShape, kKnockableClass, x + 0.5, ToDouble(kCourseBaleZ)));
    model.objects.push_back(CourseObject(kRockShape, kNeverMovable, x, ToDouble(kCourseRockZ)));
    for (const MOVING_SCENERY& record : MakeCourseScenery(shape)) {
        const std::uint16_t look = record.nKind == MOVING_SCENERY_SLIDE_BACK && record.nDistance > 0 ? kArmShape : kVaneShape;
        C3dObjectSpec object = PlacedObject(look, kVeryHeavyClass, C3dPlacement(record.nX, record.nY, record.nZ));
        model.objects.push_back(object);
    }
}

// One panel of a barrier, as long as kBarrierPanel along the model's x axis and centred on its
// origin, with a post at its start: wooden stakes strung with tape, a fence of two rails, or straw
// bales; each as deep as twice its half depth.
constexpr double kBarrierPanel = 10.0;

double BarrierHalfDepth(BarrierLook look)
{
    switch (look) {
    case BarrierLook::Tape:
        return 0.05;
    case BarrierLook::Fence:
        return 0.08;
    case BarrierLook::Bales:
        return 0.6;
    }
    return 0.0;
}

C3dModelSpec MakeDemoScenery(const DemoStageShape& shape, const std::vector<CATS_EYE>& markers, int rows)
{
    const RallyLook& look = LookOf(shape);
    C3dModelSpec model;
    model.textures = {{"CHEVL", MakeChevronPicture(true).Bmp()},
                      {"CHEVR", MakeChevronPicture(false).Bmp()},
                      {"POSTPAINT", MakeSpeckledPicture({220, 210, 60}).Bmp()},
                      {"STRAW", MakeSpeckledPicture({206, 174, 84}).Bmp()},
                      {"BARK", MakeSpeckledPicture({112, 84, 56}).Bmp()},
                      {"PINE", MakeSpeckledPicture(look.needles).Bmp()},
                      {"BIRCHBARK", MakeSpeckledPicture(look.bark).Bmp()},
                      {"LEAVES", MakeSpeckledPicture(look.leaves).Bmp()},
                      {"GREYPAINT", MakeSpeckledPicture({160, 160, 160}).Bmp()},
                      {"CONEPAINT", MakeSpeckledPicture({236, 110, 30}).Bmp()},
                      {"ROCK", MakeSpeckledPicture(look.rock).Bmp()},
                      {"TAPE", MakeTapePicture().Bmp()}};
    std::vector<C3dFrameSpec> water;
    for (int frame = 0; frame < kWaterFrames; ++frame) {
        model.textures.push_back({"WATER" + std::to_string(frame), MakeWaterPicture(frame, kWaterFrames).Bmp()});
        water.push_back({static_cast<std::uint16_t>(kFirstWaterTexture + frame), kWaterFrameTicks});
    }
    model.textures.push_back({kWaterName, MakeC3dAnimation(water)});
    model.shapes.push_back(MakeLitBox("sign", {kOne / 4, 2 * kOne, kOne / 4}, kPostTexture));
    model.shapes.push_back(MakeLitBox("bale", {kOne, kOne / 2, kOne}, kStrawTexture));
    model.shapes.push_back(MakeTreeShape("pine", kPineCrowns, kBarkTexture, kPineTexture));
    model.shapes.push_back(MakeTreeShape("birch", kBirchCrowns, kBirchBarkTexture, kLeavesTexture));
    model.shapes.push_back(MakeBendShape("bendleft", kLeftBendTexture));
    model.shapes.push_back(MakeBendShape("bendright", kRightBendTexture));
    model.shapes.push_back(MakeStandingBox("cone", {kOne / 4, kOne / 2, kOne / 4}, kConeTexture));
    model.shapes.push_back(MakeStandingBox("rock", kCourseRockHalf, kRockTexture));
    model.shapes.push_back(MakeStandingBox("vane", {3 * kOne / 2, kOne / 2, 0}, kPostTexture));
    model.shapes.push_back(MakeStandingBox("arm", {2 * kOne, kOne / 8, 0}, kLeftBendTexture));
    model.shapes.push_back(MakeBarrierShape(shape.barrier, {kBarkTexture, kTapeTexture, kStrawTexture}));
    const Pond pond = PondOf(shape, markers);
    model.shapes.push_back(MakePondShape(pond));
    if (HasPond(shape))
        model.objects.push_back(PondObject(pond));
    for (std::size_t i = 3; i < markers.size(); i += 4) {
        const CATS_EYE& m = markers[i];
        const bool knockable = !shape.fixedScenery && i % 8 == 3;
        const std::int32_t x = shape.look == nullptr ? m.nX + (knockable ? 7 : -12) * kOne
                               : m.nX + (knockable ? shape.halfWidth + kOne : -ToFixed(BarrierOffset(shape) + 1.0));
        model.objects.push_back(PlacedObject(knockable ? kBaleShape : kSignShape,
                                             knockable ? kKnockableClass : kNeverMovable,
                                             C3dPlacement(x, GroundHeight(x, m.nZ), m.nZ)));
    }
    AddRoadsideScenery(model, shape, markers, rows);
    AddBarrierPanels(model, shape.barrier, kBarrierShape, DemoBarriers(shape, markers));
    if (shape.obstacleCourse)
        AddObstacleCourse(model, shape);
    return model;
}

// A car cannot pass the barriers, so the rallies' long stages keep their ground only in a
// corridor along the road reaching a few cells beyond the barriers.
void KeepCorridor(const DemoStageShape& shape, HpcMesh& mesh, int cellsX)
{
    const double reach = BarrierOffset(shape) + 3.0 * ToDouble(kCellSize);
    constexpr std::uint16_t kUnused = 0xFFFF;
    std::vector<std::uint16_t> renumbered(mesh.vertices.size(), kUnused);
    std::vector<HpcVertex> vertices;
    std::vector<HpcTriangle> kept;
    auto keep = [&](std::uint16_t& vertex) {
        if (renumbered[vertex] == kUnused) {
            renumbered[vertex] = static_cast<std::uint16_t>(vertices.size());
            vertices.push_back(mesh.vertices[vertex]);
        }
        vertex = renumbered[vertex];
    };
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const int cell = static_cast<int>(t / 2);
        const double x = ToDouble(kGridStart + (cell % cellsX) * kCellSize + kCellSize / 2);
        const double z = ToDouble(kGridStart + (cell / cellsX) * kCellSize + kCellSize / 2);
        if (std::fabs(x - RoadX(shape, z)) >= reach)
            continue;
        HpcTriangle triangle = mesh.triangles[t];
        keep(triangle.a);
        keep(triangle.b);
        keep(triangle.c);
        kept.push_back(triangle);
    }
    mesh.vertices = std::move(vertices);
    mesh.triangles = std::move(kept);
}

HpcImage MakeDemoHeights(const DemoStageShape& shape)
{
    const int cellsX = kGridColumns * kBlockSize / kCellSize;
    const int cellsZ = GridRows(shape) * kBlockSize / kCellSize;
    HpcMesh mesh = HpcGridMesh(
        kGridStart, kGridStart, cellsX, cellsZ, kCellSize, GroundHeight, [&](int column, int row) {
            const double x = ToDouble(kGridStart + column * kCellSize + kCellSize / 2);
            const double z = ToDouble(kGridStart + row * kCellSize + kCellSize / 2);
            // Where a narrow road runs steeply across the cells, a cell its centre line crosses is
            // road even when the cell's middle lies off it.
            const double cell = ToDouble(kCellSize);
            const double reach = shape.look != nullptr
                                     ? std::max(ToDouble(shape.halfWidth), (std::fabs(RoadSlope(shape, z)) + 1.0) * cell / 2 + 1.0)
                                     : ToDouble(shape.halfWidth);
            const bool road = std::fabs(x - RoadX(shape, z)) < reach;
            return static_cast<std::int16_t>(road ? DemoRoadSurface(shape, z) : LookOf(shape).ground);
        });
    if (shape.look == nullptr)
        return HpcBuild(mesh);
    // Boxes of 16 units hold about two dozen of the corridor's triangles; finer boxes would cost
    // more on disc than they save a car's look-up.
    constexpr int kRallyLeafTriangles = 24;
    KeepCorridor(shape, mesh, cellsX);
    return HpcBuild(mesh, kRallyLeafTriangles);
}

// The heading that turns a car's nose along the road at z, the way the markers run or against
// it: a whole turn is 4096, and a heading past kStartHeading turns the nose towards +x. The test
// tracks keep the straight start along +z that the whole-program tests' scripted drives are laid
// for.
std::int16_t StartHeading(const DemoStageShape& shape, double z, bool reversed)
{
    constexpr double kUnitsPerRadian = 4096 / (2 * std::numbers::pi);
    const double turn = shape.look != nullptr ? std::atan(RoadSlope(shape, z)) : 0.0;
    const int along = kStartHeading + static_cast<int>(std::lround(turn * kUnitsPerRadian));
    return static_cast<std::int16_t>((along + (reversed ? 2048 : 0)) & 4095);
}

CAR_START_SET MakeStartSet(const DemoStageShape& shape, const std::vector<CATS_EYE>& markers, bool reversed)
{
    const CATS_EYE& start = reversed ? markers.back() : markers.front();
    const std::int32_t z = start.nZ + (reversed ? kStartBehindMarker : -kStartBehindMarker);
    const double roadX = RoadX(shape, ToDouble(z));
    // The rallies' cars start in the middle of their lanes; the test tracks' close together.
    const double lane = shape.look != nullptr ? ToDouble(shape.halfWidth) / 3 : 1.5;
    const std::int16_t heading = StartHeading(shape, ToDouble(z), reversed);
    CAR_START_SET set{};
    for (int car = 0; car < 2; ++car) {
        const std::int32_t x = ToFixed(roadX + (car == 0 ? -lane : lane));
        set.avPosition[car] = {x, GroundHeight(x, z) + kOne, z};
        set.aAngles[car] = {0, heading, 0, 0};
    }
    return set;
}

}  // namespace

std::vector<std::uint8_t> MakeSurfaceFile(std::span<const std::uint8_t> surfaces)
{
    return {surfaces.begin(), surfaces.end()};
}

std::vector<std::uint8_t> MakeSunFile(const std::uint8_t colour[3], double azimuth, double downward)
{
    std::vector<std::uint8_t> bytes(44, 0);
    std::memcpy(bytes.data() + 4, colour, 3);
    std::memcpy(bytes.data() + 28, &azimuth, sizeof azimuth);
    std::memcpy(bytes.data() + 36, &downward, sizeof downward);
    return bytes;
}

const std::uint8_t* StageSunColour(bool night)
{
    // The night's light is the moon's, low and pale.
    static constexpr std::uint8_t kDaySun[3] = {255, 240, 200};
    static constexpr std::uint8_t kMoon[3] = {120, 130, 170};
    return night ? kMoon : kDaySun;
}

std::vector<std::uint8_t> MakeWallLineFile(std::span<const WallLineSpec> lines)
{
    std::vector<std::uint8_t> bytes(lines.size() * kWallLineSize, 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const WallLineSpec& line = lines[i];
        const QV_VECTOR along = {line.end1.x - line.end0.x, 0, line.end1.z - line.end0.z};
        const double length = std::hypot(ToDouble(along.x), ToDouble(along.z));
        const std::int32_t normal[3] = {length > 0 ? ToFixed(-ToDouble(along.z) / length) : 0, 0,
                                        length > 0 ? ToFixed(ToDouble(along.x) / length) : 0};
        std::uint8_t* record = bytes.data() + i * kWallLineSize;
        std::memcpy(record + 0, &line.end0, 12);
        std::memcpy(record + 12, &line.end1, 12);
        std::memcpy(record + 24, normal, 12);
        std::memcpy(record + 36, &line.parameter, 4);
        std::memcpy(record + 40, &line.block, 4);
        record[44] = static_cast<std::uint8_t>(line.kind);
        record[45] = static_cast<std::uint8_t>(line.twoSided);
    }
    return bytes;
}

std::vector<std::uint8_t> MakeHorizonSettingsFile(const HORIZON_SETTINGS& settings)
{
    return RecordBytes(std::span(&settings, 1));
}

std::vector<std::uint8_t> MakeAnimationFile(std::span<const std::string> names)
{
    std::vector<std::uint8_t> bytes(names.size() * kAnimationRecordSize, 0);
    for (std::size_t i = 0; i < names.size(); ++i)
        std::memcpy(bytes.data() + i * kAnimationRecordSize, names[i].data(),
                    std::min(names[i].size(), kAnimationRecordSize - 1));
    return bytes;
}

std::vector<std::uint8_t> MakeTrackCameraFile(std::span<const TRACK_CAMERA> cameras)
{
    return RecordBytes(cameras);
}

std::vector<std::uint8_t> MakeStartPositionFile(std::span<const CAR_START_SET> sets)
{
    return RecordBytes(sets);
}

std::vector<std::uint8_t> MakeCatsEyeFile(std::span<const CATS_EYE> markers)
{
    return RecordBytes(markers);
}

std::vector<std::uint8_t> MakeSplitTargetFile(const SPLIT_TARGETS& targets)
{
    return RecordBytes(std::span(&targets, 1));
}

std::vector<std::uint8_t> MakeMovingSceneryFile(std::span<const MOVING_SCENERY> records)
{
    return RecordBytes(records);
}

std::vector<std::uint8_t> MakeReplayFile(const REPLAY_HEADER& header, std::span<const REPLAY_FRAME_STATESAVE> frames,
                                         std::span<const std::int16_t> frameCounts)
{
    const std::int64_t size = ReplayBlockSize(header.nMaxScenes, header.nMaxFrames);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size > 64 ? size : 64), 0);
    auto* block = reinterpret_cast<REPLAY_HEADER*>(bytes.data());
    *block = header;
    // A header without room for a scene (the tests' malformed files) gets no body.
    if (header.nMaxScenes <= 0 || header.nMaxFrames <= 0)
        return bytes;
    ReplayFixPointers(block);
    const std::size_t frameRoom = static_cast<std::size_t>(header.nMaxScenes) * header.nMaxFrames;
    if (!frames.empty())
        std::memcpy(ReplayFrame(block, 0), frames.data(),
                    std::min(frames.size(), frameRoom) * sizeof(REPLAY_FRAME_STATESAVE));
    if (!frameCounts.empty())
        std::memcpy(ReplayFrameCounts(block), frameCounts.data(),
                    std::min<std::size_t>(frameCounts.size(), header.nMaxScenes) * sizeof(std::int16_t));
    return bytes;
}

const GroundLook& DemoGroundLook(std::uint8_t surface)
{
    for (const SurfaceLook& entry : kSurfaceLooks)
        if (entry.surface == surface)
            return entry.look;
    return kGreyGravelLook;
}

std::uint8_t DemoRoadSurface(const DemoStageShape& shape, double z)
{
    if (shape.mix[0].tenths != 0) {
        const int row = FloorDiv(ToFixed(z) - kGridStart, kBlockSize) % kMixPeriodRows;
        int upTo = 0;
        for (const SurfaceShare& part : shape.mix) {
            upTo += part.tenths;
            if (row < upTo)
                return part.surface;
        }
        return shape.mix[0].surface;
    }
    const double along = z - ToDouble(kRoadStartZ) - kCrossingsFrom;
    const bool crossing = shape.crossings != kNoCrossings && along >= 0.0 &&
                          static_cast<int>(along / ToDouble(kCellSize)) % kCrossingPeriod == 0;
    return crossing ? shape.crossings : shape.surface;
}

std::string DemoStageBase(const DemoStageShape& shape)
{
    if (shape.base != nullptr)
        return shape.base;
    const std::string number = std::to_string(shape.stage + 1);
    return std::string(shape.country) + "/" + number + "/" + shape.country + number;
}

std::vector<CATS_EYE> MakeDemoMarkers(const DemoStageShape& shape)
{
    const int count = shape.length / (kDemoMarkerSpacing * kOne) + 1;
    std::vector<CATS_EYE> markers(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        CATS_EYE& m = markers[static_cast<std::size_t>(i)];
        m = RoadPoint(shape, ToDouble(kRoadStartZ) + i * kDemoMarkerSpacing);
        m.uNumber = static_cast<std::uint16_t>(i);
    }
    for (int split = 0; split < kDemoSplitMarkers; ++split)
        markers[static_cast<std::size_t>(split * (count - 1) / (kDemoSplitMarkers - 1))].uSplit = 1;
    markers[1].uNoReset = 1;
    return markers;
}

bool WriteDemoStage(const std::string& dataFolder, const DemoStageShape& shape)
{
    const std::filesystem::path base = std::filesystem::path(dataFolder) / DemoStageBase(shape);
    std::error_code error;
    std::filesystem::create_directories(base.parent_path(), error);
    if (error) {
        std::fprintf(stderr, "mkdata: can't make %s\n", base.parent_path().c_str());
        return false;
    }
    auto file = [&](const char* extension) { return std::filesystem::path(base.string() + extension); };
    const std::vector<CATS_EYE> markers = MakeDemoMarkers(shape);
    std::vector<WallLineSpec> walls = MakeDemoWallLines(shape, markers, GridRows(shape));
    for (int k = 0; k < shape.schoolLines; ++k) {
        const std::int32_t z = kSchoolFirstLineZ + k * kSchoolLineSpacing;
        const double x = RoadX(shape, ToDouble(z));
        const double reach = ToDouble(shape.halfWidth) + 2;
        WallLineSpec line{{ToFixed(x - reach), 0, z}, {ToFixed(x + reach), 0, z}};
        line.parameter = k;
        line.kind = kWallSchoolLine;
        line.twoSided = 1;
        AppendInBlocks(walls, line, GridRows(shape));
    }
    const std::vector<TRACK_CAMERA> cameras = MakeDemoCameras(shape, markers);
    const CAR_START_SET sets[2] = {MakeStartSet(shape, markers, false), MakeStartSet(shape, markers, true)};
    const RallyLook& rally = LookOf(shape);
    std::vector<std::uint8_t> surfaces = {shape.surface, rally.ground};
    if (shape.crossings != kNoCrossings)
        surfaces.push_back(shape.crossings);
    for (const SurfaceShare& part : shape.mix) {
        if (part.tenths != 0 && std::find(surfaces.begin(), surfaces.end(), part.surface) == surfaces.end())
            surfaces.push_back(part.surface);
    }
    const std::uint8_t* sun = StageSunColour(shape.night);
    const HORIZON_SETTINGS horizon = {GroundHeight(kGridStart, kGridStart) - 5 * kOne, 150 * kOne, 200 * kOne,
                                      100 * kOne};
    const std::string animations[] = {kWaterName};
    const GroundLook& look = DemoGroundLook(shape.surface);
    RoadPlan road = {[shape](double z) { return RoadX(shape, z); }, ToDouble(shape.halfWidth), BarrierOffset(shape), look};
    if (shape.look != nullptr) {
        road.lookAlong = [shape](double z) {
            GroundLook here = DemoGroundLook(DemoRoadSurface(shape, z));
            here.road = Mix(here.road, shape.look->earth, shape.look->earthShare);
            here.ruts = Mix(here.ruts, shape.look->earth, shape.look->earthShare);
            here.grass = shape.look->grass;
            here.verge = shape.look->verge;
            here.bank = shape.look->bank;
            return here;
        };
        road.texels = kRallyGroundTexels;
    }
    const C3dModelSpec track = MakeRoadTrackC3d(kGridColumns, GridRows(shape), kBlockSize, road);
    const HorizonLook horizonLook = shape.look != nullptr ? shape.look->horizon : MeadowHorizon(look.grass);
    const bool ok = WriteC3dFile(file(".c3d").c_str(), track) &&
                    HpcWriteFile(file(".hpc").string(), MakeDemoHeights(shape)) &&
                    Write(file(".srf"), MakeSurfaceFile(surfaces)) && Write(file(".shp"), MakeSunFile(sun, SunAzimuth(shape), SunDownward(shape))) &&
                    Write(file(".dat"), MakeWallLineFile(walls)) &&
                    WriteC3dFile(file(".obj").c_str(), MakeDemoScenery(shape, markers, GridRows(shape))) &&
                    Write(file(".ars"), MakeHorizonSettingsFile(horizon)) &&
                    WriteC3dFile(file(".hzn").c_str(), MakeHorizonC3d(kGroundGrade, horizonLook, shape.night)) &&
                    Write(file(".tsc"), MakeTrackCameraFile(cameras)) &&
                    Write(file(".csp"), MakeStartPositionFile(sets)) && Write(file(".cat"), MakeCatsEyeFile(markers)) &&
                    Write(file("n.cjp"), MakeSplitTargetFile(DemoSplitTargets(shape, 0))) &&
                    Write(file("i.cjp"), MakeSplitTargetFile(DemoSplitTargets(shape, 1))) &&
                    Write(file("e.cjp"), MakeSplitTargetFile(DemoSplitTargets(shape, 2))) &&
                    Write(file(".anm"), MakeAnimationFile(animations)) &&
                    (!shape.obstacleCourse || Write(file(".moj"), MakeMovingSceneryFile(MakeCourseScenery(shape)))) &&
                    (shape.schoolLines == 0 || Write(file(".rsf"), MakeSchoolReferenceFile(shape, 3000, 5 << 16)));
    if (!ok)
        std::fprintf(stderr, "mkdata: stage %s not written whole\n", base.c_str());
    return ok;
}

std::vector<std::uint8_t> DemoHeightBytes(const DemoStageShape& shape)
{
    return HpcBytes(MakeDemoHeights(shape));
}

CAR_START_SET DemoStartSet(const DemoStageShape& shape)
{
    return MakeStartSet(shape, MakeDemoMarkers(shape), false);
}

CAR_START_SET DemoEndSet(const DemoStageShape& shape)
{
    return MakeStartSet(shape, MakeDemoMarkers(shape), true);
}

std::span<const DemoStageShape> DemoStageShapes()
{
    return kShapes;
}

SPLIT_TARGETS DemoSplitTargets(const DemoStageShape& shape, int skill)
{
    // The rivals' fastest average speed over a rally's stage by skill level, in units a second:
    // a little below the records' pace at the highest level, faster where the road is straight.
    constexpr double kFastestPace[3] = {21.0, 24.0, 26.0};
    constexpr double kStraightRoadGain = 4.0;
    std::uint32_t fastest = static_cast<std::uint32_t>(shape.length / kOne) * 6;
    if (shape.look != nullptr) {
        const double pace = kFastestPace[std::clamp(skill, 0, 2)] + (shape.amplitude == 0 ? kStraightRoadGain : 0.0);
        fastest = static_cast<std::uint32_t>(std::lround(RoadLength(shape) / pace * 100.0));
    }
    SPLIT_TARGETS targets{};
    targets.uFastest = fastest;
    targets.uSlowest = shape.look != nullptr ? fastest * 7 / 5 : fastest * 2;
    targets.uMiddle = shape.look != nullptr ? fastest * 23 / 20 : fastest * 3 / 2;
    for (int split = 0; split < kDemoSplitMarkers; ++split)
        targets.auSplit[split] = fastest * static_cast<std::uint32_t>(split) / (kDemoSplitMarkers - 1);
    return targets;
}

std::array<double, kRecordSplits> RecordSplitShares(const DemoStageShape& shape)
{
    // The record holder's car in units (metres) and seconds: its top speed, the sideways pull its
    // tyres hold in a bend, and how quickly it gathers and sheds speed.
    constexpr double kTopSpeed = 45.0;
    constexpr double kCornering = 8.0;
    constexpr double kAccelerating = 4.0;
    constexpr double kBraking = 8.0;
    constexpr double kStep = 0.5;
    const std::vector<CATS_EYE> markers = MakeDemoMarkers(shape);
    const double from = ToDouble(markers.front().nZ - kStartBehindMarker);
    const auto steps = static_cast<std::size_t>(std::ceil((ToDouble(markers.back().nZ) - from) / kStep));
    // Each step's length along the road and the speed its bend allows; the run starts standing.
    std::vector<double> length(steps);
    std::vector<double> speed(steps + 1);
    for (std::size_t i = 0; i < steps; ++i) {
        const double z = from + static_cast<double>(i) * kStep;
        length[i] = std::hypot(RoadX(shape, z + kStep) - RoadX(shape, z), kStep);
        speed[i + 1] = std::min(kTopSpeed, std::sqrt(kCornering / std::max(std::fabs(RoadBend(shape, z + kStep)), 1e-9)));
    }
    speed[0] = 0.0;
    for (std::size_t i = 0; i < steps; ++i)
        speed[i + 1] = std::min(speed[i + 1], std::sqrt(speed[i] * speed[i] + 2 * kAccelerating * length[i]));
    for (std::size_t i = steps; i-- > 1;)
        speed[i] = std::min(speed[i], std::sqrt(speed[i + 1] * speed[i + 1] + 2 * kBraking * length[i]));
    // The times at the split markers between the first and the last, then at the last.
    std::array<double, kRecordSplits + 1> times{};
    std::size_t split = 0;
    double time = 0.0;
    for (std::size_t i = 0; i < steps && split < times.size(); ++i) {
        time += 2 * length[i] / std::max(speed[i] + speed[i + 1], 1e-9);
        const double z = from + static_cast<double>(i + 1) * kStep;
        const std::size_t marker = (split + 1) * (markers.size() - 1) / (kDemoSplitMarkers - 1);
        if (z >= ToDouble(markers[marker].nZ))
            times[split++] = time;
    }
    std::array<double, kRecordSplits> shares{};
    for (std::size_t k = 0; k < shares.size(); ++k)
        shares[k] = times[k] / times.back();
    return shares;
}

double RoadLength(const DemoStageShape& shape)
{
    constexpr double kStep = 1.0;
    const double from = ToDouble(kRoadStartZ);
    const double to = from + (shape.length / (kDemoMarkerSpacing * kOne)) * kDemoMarkerSpacing;
    double length = 0.0;
    for (double z = from; z < to; z += kStep) {
        const double dz = std::min(kStep, to - z);
        length += std::hypot(RoadX(shape, z + dz) - RoadX(shape, z), dz);
    }
    return length;
}

std::int32_t ExtentForRoadLength(DemoStageShape shape, double metres)
{
    // The road is longer than its extent by a share that hardly changes with the extent: two
    // rounds of scaling settle it to within a marker.
    shape.length = ToFixed(metres);
    for (int round = 0; round < 3; ++round) {
        const double scale = metres / RoadLength(shape);
        shape.length = ToFixed(ToDouble(shape.length) * scale);
    }
    return (shape.length / (kDemoMarkerSpacing * kOne)) * kDemoMarkerSpacing * kOne;
}

bool WriteDemoStages(const std::string& dataFolder, std::span<const DemoStageShape> shapes)
{
    for (const DemoStageShape& shape : shapes) {
        if (!WriteDemoStage(dataFolder, shape))
            return false;
    }
    return WriteDemoCars(dataFolder);
}

std::vector<std::uint8_t> MakeSchoolReferenceFile(const DemoStageShape& shape, std::int32_t time, std::int32_t speed)
{
    std::vector<std::uint8_t> bytes(4 + sizeof(RALLY_SCHOOL_LINE) * static_cast<std::size_t>(shape.schoolLines));
    std::memcpy(bytes.data(), &time, 4);
    for (int k = 0; k < shape.schoolLines; ++k) {
        const bool stop = shape.schoolStop && k == 0;
        const std::int32_t z = stop ? kSchoolFirstLineZ + shape.schoolLines * kSchoolLineSpacing
                                    : kSchoolFirstLineZ + k * kSchoolLineSpacing;
        const std::int32_t x = ToFixed(RoadX(shape, ToDouble(z)));
        RALLY_SCHOOL_LINE line{};
        line.vPosition = {x, GroundHeight(x, z) + kOne, z};
        line.nSpeed = speed;
        line.nGear = 2;
        line.nLineId = static_cast<std::int8_t>(k);
        std::memcpy(bytes.data() + 4 + sizeof line * static_cast<std::size_t>(k), &line, sizeof line);
    }
    return bytes;
}

// A line's heights make one band over its whole length: a barrier between two points on the
// ground reaches from below the lower one's ground to above the higher one's, so that it stops a
// car anywhere along a road that climbs.
WallLineSpec Barrier(QV_VECTOR end0, QV_VECTOR end1, std::int8_t kind)
{
    const std::int32_t low = std::min(end0.y, end1.y) - kOne;
    const std::int32_t high = std::max(end0.y, end1.y) + 3 * kOne;
    end0.y = low;
    end1.y = high;
    return {end0, end1, 0, 0, kind, 0};
}

// The wall line stops the car and the panels only show where: the shape claims no depth, which
// makes it no collision object, so that a car pressed against the line is not pushed by a panel
// as well.
C3dShapeSpec MakeBarrierShape(BarrierLook look, const BarrierPaint& paint)
{
    constexpr double kHalf = kBarrierPanel / 2;
    const double depth = BarrierHalfDepth(look);
    C3dShapeSpec shape;
    shape.name = "barrier";
    const auto box = [&](double x, double y, double halfX, double halfY, double halfZ, std::int16_t texture) {
        AddC3dBox(shape, {ToFixed(x), ToFixed(y), 0}, {ToFixed(halfX), ToFixed(halfY), ToFixed(halfZ)}, texture, kDaylit,
                  kC3dDaylight);
    };
    switch (look) {
    case BarrierLook::Tape:
        box(-kHalf + depth, 0.55, depth, 0.55, depth, paint.wood);
        box(0.0, 0.95, kHalf, 0.07, 0.01, paint.tape);
        break;
    case BarrierLook::Fence:
        box(-kHalf + depth, 0.6, depth, 0.6, depth, paint.wood);
        box(0.0, 0.45, kHalf, 0.06, depth / 2, paint.wood);
        box(0.0, 0.95, kHalf, 0.06, depth / 2, paint.wood);
        break;
    case BarrierLook::Bales:
        for (double x = -kHalf + 1.0; x < kHalf; x += 2.0)
            box(x, 0.45, 0.95, 0.45, depth, paint.straw);
        break;
    }
    FitC3dBounds(shape);
    shape.extent.z = 0;
    return shape;
}

// Panels along every barrier, a little beyond its line on the side away from the road, so that a
// car stopped by the line stands against them; each barrier's panels share its length evenly
// and lean with the ground's climb. The panels shrunk least come first: the model loader sizes a
// shared shape by the first object that uses it.
void AddBarrierPanels(C3dModelSpec& model, BarrierLook look, std::uint16_t panelShape, std::span<const BarrierRun> runs)
{
    const double setBack = BarrierHalfDepth(look) + 0.1;
    std::vector<std::pair<double, C3dObjectSpec>> panels;
    for (const BarrierRun& run : runs) {
        const double x0 = ToDouble(run.end0.x);
        const double z0 = ToDouble(run.end0.z);
        const double dx = ToDouble(run.end1.x) - x0;
        const double dz = ToDouble(run.end1.z) - z0;
        const double dy = ToDouble(run.end1.y) - ToDouble(run.end0.y);
        const double flat = std::hypot(dx, dz);
        if (flat <= 0.0)
            continue;
        const int count = static_cast<int>(std::ceil(flat / kBarrierPanel));
        const double length = std::sqrt(flat * flat + dy * dy);
        const double scale = length / count / kBarrierPanel;
        // Along the panel (with the climb), across it (level) and up, as the model's x, z and y.
        const double along[3] = {dx / length, dy / length, dz / length};
        const double across[3] = {-dz / flat, 0.0, dx / flat};
        const double up[3] = {across[1] * along[2] - across[2] * along[1], across[2] * along[0] - across[0] * along[2],
                              across[0] * along[1] - across[1] * along[0]};
        for (int i = 0; i < count; ++i) {
            const double t = (i + 0.5) / count;
            const double x = x0 + dx * t + across[0] * -setBack;
            const double z = z0 + dz * t + across[2] * -setBack;
            const std::int32_t fx = ToFixed(x);
            const std::int32_t fz = ToFixed(z);
            QV_MATRIX m = C3dPlacement(fx, GroundHeight(fx, fz), fz);
            for (int c = 0; c < 3; ++c) {
                m.m[0][c] = ToFixed(along[c] * scale);
                m.m[1][c] = ToFixed(up[c]);
                m.m[2][c] = ToFixed(across[c]);
            }
            panels.emplace_back(scale, PlacedObject(panelShape, kNeverMovable, m));
        }
    }
    std::stable_sort(panels.begin(), panels.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [scale, panel] : panels)
        model.objects.push_back(std::move(panel));
}

// A car tests only the lines of the block its centre stands in, so a line is stacked once in
// every block from which a car could touch it: stacked copies share their place, and the game
// counts and marks them as one line.
void AppendLineInBlocks(std::vector<WallLineSpec>& lines, WallLineSpec line, const BlockGrid& grid)
{
    constexpr double kReach = 3.0;
    const double x0 = ToDouble(line.end0.x);
    const double z0 = ToDouble(line.end0.z);
    const double dx = ToDouble(line.end1.x) - x0;
    const double dz = ToDouble(line.end1.z) - z0;
    const int steps = static_cast<int>(std::ceil(std::hypot(dx, dz))) + 1;
    std::vector<std::int32_t> blocks;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        for (const double ox : {-kReach, 0.0, kReach})
            for (const double oz : {-kReach, 0.0, kReach}) {
                const std::int32_t block = BlockAt(grid, x0 + t * dx + ox, z0 + t * dz + oz);
                if (std::find(blocks.begin(), blocks.end(), block) == blocks.end())
                    blocks.push_back(block);
            }
    }
    for (const std::int32_t block : blocks) {
        line.block = block;
        lines.push_back(line);
    }
}

}  // namespace mkdata
