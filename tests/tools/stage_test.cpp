// The demo stages read back through the game's own loaders: markers with nine splits, start
// positions on the road's surface, split lines at the split markers, a co-driver call, linked
// track cameras, barriers with a barrier to see along each, scenery with knock-able objects; and
// every model the stage draws carries its pictures.
#include "mkdata/stage.h"
#include "mkdata/rallystages.h"

#include "common/gamedata.h"
#include "engine/3d/c3d.h"
#include "engine/3d/ff.h"
#include "engine/3d/matrixop.h"
#include "engine/sys/destruct.h"
#include "engine/sys/heap.h"
#include "game/car/gamebits.h"
#include "game/car/heightdata.h"
#include "game/car/movingscenery.h"
#include "game/car/walllines.h"
#include "mkdata/c3d.h"
#include "support/report_capture.h"
#include "support/temp_home.h"
#include "treecrowns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <set>
#include <string>

namespace {

constexpr std::int32_t kOne = 65536;

class DemoStages : public testing::Test {
protected:
    void SetUp() override
    {
        QvBuildTrigTables();
        QvInitialiseTempHeap(1 << 20);
        QvInitialiseHeap(4 << 20);
        std::memset(&m_gameData, 0, sizeof m_gameData);
        m_saved = gpGame_Data;
        gpGame_Data = &m_gameData;
        gnNumViewports = 1;
        gboInRallySchool = 0;
    }
    void TearDown() override
    {
        QvCallAllDestructors();
        gpGame_Data = m_saved;
    }

    char* PathOf(const mkdata::DemoStageShape& shape, const char* extension)
    {
        std::string base = mkdata::DemoStageBase(shape);
        for (char& c : base)
            c = c == '/' ? '\\' : c;
        std::snprintf(m_path, sizeof m_path, "d:\\game\\%s%s", base.c_str(), extension);
        return m_path;
    }

    GAME_DATA m_gameData;
    GAME_DATA* m_saved = nullptr;
    TempHome home;
    char m_path[128] = {};
};

std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::uint8_t buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(file);
    }
    return bytes;
}

// Where the stage's ground ends, going straight on from a point along a marker's direction (or
// against it).
QV_VECTOR GroundEnd(QV_VECTOR from, const CATS_EYE& direction, int sign)
{
    for (int found = 1; found;) {
        from.x += sign * direction.nDirX;
        from.z += sign * direction.nDirZ;
        std::int16_t surface = -1;
        std::int16_t cached = -1;
        QV_VECTOR normal{};
        found = 0;
        HeightData_GroundUnder(&from, &normal, &surface, &cached, from.y, &found);
    }
    return from;
}

// Whether the path from a to b passes the line, seen from above; a path through the joint of two
// lines in a row passes one of them.
bool Crosses(const WALL_LINE& line, const QV_VECTOR& a, const QV_VECTOR& b)
{
    auto side = [](const QV_VECTOR& p, const QV_VECTOR& q, const QV_VECTOR& r) {
        const double cross = (static_cast<double>(q.x) - p.x) * (static_cast<double>(r.z) - p.z) -
                             (static_cast<double>(q.z) - p.z) * (static_cast<double>(r.x) - p.x);
        return cross > 0 ? 1 : cross < 0 ? -1 : 0;
    };
    return (side(a, b, line.vEnd0) > 0) != (side(a, b, line.vEnd1) > 0) &&
           side(line.vEnd0, line.vEnd1, a) * side(line.vEnd0, line.vEnd1, b) < 0;
}

TEST_F(DemoStages, EveryCountryStageReadsBackWhole)
{
    const std::string data = home.path() + "/d/game";
    std::set<std::string> countries;
    for (const mkdata::DemoStageShape& shape : mkdata::DemoStageShapes()) {
        SCOPED_TRACE(shape.country);
        countries.insert(shape.country);
        ASSERT_TRUE(mkdata::WriteDemoStage(data, shape));
        ReportCapture reports;

        LoadCatsEyes(PathOf(shape, ".cat"));
        ASSERT_EQ(gnNumCatsEyes, shape.length / (mkdata::kDemoMarkerSpacing * kOne) + 1);
        int splits = 0;
        for (int i = 0; i < gnNumCatsEyes; ++i)
            splits += gpCatsEyes[i].uSplit == 255;
        EXPECT_EQ(splits, 9);
        EXPECT_EQ(gpCatsEyes[0].uSplit, 255);
        EXPECT_EQ(gpCatsEyes[gnNumCatsEyes - 1].uSplit, 255);
        EXPECT_GT(gSplitTargets.uFastest, 0u);

        const std::vector<std::uint8_t> heights = FileBytes(data + "/" + mkdata::DemoStageBase(shape) + ".hpc");
        ASSERT_EQ(HeightData_Init(heights.data(), heights.size()), 1);
        LoadCarStartPositions(PathOf(shape, ".csp"));
        ASSERT_TRUE(gboCarStartPositions);
        for (const QV_VECTOR& start : gpCarStartSet->avPosition) {
            EXPECT_GT(CatsEyeSide(gpCatsEyes[0], start), 0) << "the cars start behind the first marker";
            std::int16_t surface = -1;
            std::int16_t cached = -1;
            QV_VECTOR normal{};
            int found = 0;
            HeightData_GroundUnder(&start, &normal, &surface, &cached, start.y, &found);
            EXPECT_EQ(found, 1);
            EXPECT_EQ(surface, shape.surface);
        }

        // A line is stacked once per block a car could touch it from: count the places.
        LoadWallLines(PathOf(shape, ".dat"));
        const auto* lines = reinterpret_cast<const WALL_LINE*>(gpStageWallLines);
        int splitLines = 0;
        int calls = 0;
        int barriers = 0;
        // Straight back from the start and straight on from the finish, as far as the ground
        // reaches.
        const CATS_EYE& first = gpCatsEyes[0];
        const CATS_EYE& last = gpCatsEyes[gnNumCatsEyes - 1];
        const QV_VECTOR behind[2] = {gpCarStartSet->avPosition[0], GroundEnd(gpCarStartSet->avPosition[0], first, -1)};
        const QV_VECTOR finish{last.nX, 0, last.nZ};
        const QV_VECTOR beyond[2] = {finish, GroundEnd(finish, last, 1)};
        int acrossBehindStart = 0;
        int acrossBeyondFinish = 0;
        for (std::uint32_t i = 0; i < gnNumStageWallLines; ++i) {
            const WALL_LINE& line = lines[i];
            EXPECT_GE(line.nBlock, 0);
            const bool stacked = i > 0 && line.vEnd0.x == lines[i - 1].vEnd0.x && line.vEnd0.z == lines[i - 1].vEnd0.z &&
                                 line.vEnd1.x == lines[i - 1].vEnd1.x && line.vEnd1.z == lines[i - 1].vEnd1.z;
            if (stacked) {
                EXPECT_NE(line.nBlock, lines[i - 1].nBlock);
                continue;
            }
            switch (line.nKind) {
            case mkdata::kWallSplitLine:
                ASSERT_GE(line.nParameter, 0);
                ASSERT_LT(line.nParameter, gnNumCatsEyes);
                EXPECT_EQ(gpCatsEyes[line.nParameter].uSplit, 255);
                ++splitLines;
                break;
            case mkdata::kWallCoDriverCall:
                ++calls;
                break;
            default:
                ++barriers;
                for (const QV_VECTOR* end : {&line.vEnd0, &line.vEnd1}) {
                    std::int16_t surface = -1;
                    std::int16_t cached = -1;
                    QV_VECTOR normal{};
                    int found = 0;
                    HeightData_GroundUnder(end, &normal, &surface, &cached, end->y, &found);
                    EXPECT_EQ(found, 1) << "a barrier stands on the stage's ground";
                }
                acrossBehindStart += Crosses(line, behind[0], behind[1]);
                acrossBeyondFinish += Crosses(line, beyond[0], beyond[1]);
            }
        }
        EXPECT_EQ(splitLines, 9);
        EXPECT_EQ(calls, 1);
        EXPECT_GT(barriers, 2 * (gnNumCatsEyes - 1)) << "rails along the road, and on beyond both ends";
        EXPECT_EQ(acrossBehindStart, 1) << "a car reversing from the start meets a barrier";
        EXPECT_EQ(acrossBeyondFinish, 1) << "a car driving on past the finish meets a barrier";

        LoadTrackCameras(PathOf(shape, ".tsc"));
        LinkTrackCameras();
        EXPECT_GT(gnNumTrackCameras, 2);
        EXPECT_EQ(reports.Count(), 0) << reports.Text();
        // Without a 3D device the projection it sets is reported; the settings are what counts.
        LoadHorizonSettings(PathOf(shape, ".ars"));
        EXPECT_EQ(gHorizonSettings.nTrackClipDistance, 200 * kOne);
        EXPECT_FALSE(reports.Has("horizon/clip distance e.t.c. data invalid"));
        QvCallAllDestructors();
        QvInitialiseTempHeap(1 << 20);
        QvInitialiseHeap(4 << 20);
    }
    EXPECT_EQ(countries.size(), 8u);
}

// What a demo model file asks of the card: its texels (8 bits each), and its faces without a
// texture, which the game draws black.
struct ModelNeeds {
    std::size_t texels = 0;
    int untexturedFaces = 0;
};

ModelNeeds NeedsOf(const std::vector<std::uint8_t>& file)
{
    ModelNeeds needs;
    C3D_HEADER header;
    if (file.size() < sizeof header)
        return needs;
    std::memcpy(&header, file.data(), sizeof header);
    std::size_t at = static_cast<std::size_t>(header.nTextureOffset);
    for (int t = 0; t < header.uNumTextures && at + sizeof(C3D_TEXTURE_ENTRY) <= file.size(); ++t) {
        C3D_TEXTURE_ENTRY entry;
        std::memcpy(&entry, file.data() + at, sizeof entry);
        at += sizeof entry;
        std::int32_t size[2] = {};
        if (at + 26 <= file.size() && file[at] == 'B')
            std::memcpy(size, file.data() + at + 18, sizeof size);
        needs.texels += static_cast<std::size_t>(size[0]) * static_cast<std::size_t>(size[1]);
        at += static_cast<std::size_t>(entry.nSize);
    }
    at = static_cast<std::size_t>(header.nShapeOffset);
    for (int s = 0; s < header.uNumShapes && at + sizeof(C3D_SHAPE) <= file.size(); ++s) {
        C3D_SHAPE shape;
        std::memcpy(&shape, file.data() + at, sizeof shape);
        const std::size_t faces = at + sizeof shape + shape.uNumVertices * sizeof(C3D_VERTEX);
        for (int f = 0; f < shape.uNumFaces && faces + (f + 1) * sizeof(C3D_FACE) <= file.size(); ++f) {
            C3D_FACE face;
            std::memcpy(&face, file.data() + faces + f * sizeof(C3D_FACE), sizeof face);
            needs.untexturedFaces += face.nTexture < 0;
        }
        at += static_cast<std::size_t>(shape.nLength);
    }
    return needs;
}

// Every face of a stage's track, scenery, horizon and car carries a picture, and all their
// pictures together take a small part of the card's texture memory.
TEST_F(DemoStages, EveryModelIsTexturedWithinTheTextureMemory)
{
    constexpr std::size_t kTexelBudget = 1 << 20;
    const std::string data = home.path() + "/d/game";
    const ModelNeeds car = NeedsOf(WriteC3d(MakeCarC3d()));
    EXPECT_EQ(car.untexturedFaces, 0);
    for (const mkdata::DemoStageShape& shape : mkdata::DemoStageShapes()) {
        SCOPED_TRACE(shape.country);
        ASSERT_TRUE(mkdata::WriteDemoStage(data, shape));
        std::size_t texels = car.texels;
        for (const std::string extension : {".c3d", ".obj", ".hzn"}) {
            const ModelNeeds needs = NeedsOf(FileBytes(data + "/" + mkdata::DemoStageBase(shape) + extension));
            EXPECT_EQ(needs.untexturedFaces, 0) << extension;
            EXPECT_GT(needs.texels, 0u) << extension;
            texels += needs.texels;
        }
        EXPECT_LE(texels, kTexelBudget);
    }
}

TEST_F(DemoStages, SceneryHoldsKnockableAndFixedObjects)
{
    const mkdata::DemoStageShape& shape = mkdata::DemoStageShapes()[0];
    ASSERT_TRUE(mkdata::WriteDemoStage(home.path() + "/d/game", shape));
    const std::vector<std::uint8_t> file = FileBytes(home.path() + "/d/game/" + mkdata::DemoStageBase(shape) + ".obj");
    ASSERT_GE(file.size(), sizeof(C3D_HEADER));
    C3D_HEADER header;
    std::memcpy(&header, file.data(), sizeof header);
    int knockable = 0;
    int fixed = 0;
    std::size_t at = static_cast<std::size_t>(header.nObjectOffset);
    for (std::uint32_t i = 0; i < header.uNumObjects; ++i) {
        C3D_OBJECT object;
        ASSERT_LE(at + sizeof object, file.size());
        std::memcpy(&object, file.data() + at, sizeof object);
        ASSERT_GT(object.nLength, 0);
        at += static_cast<std::size_t>(object.nLength);
        knockable += (object.uId & (1u << 29)) == 0 && ((object.uId >> 16) & 3) != 0;
        fixed += (object.uId & (1u << 29)) != 0;
    }
    EXPECT_GE(knockable, 2);
    EXPECT_GE(fixed, 2);
}

// The obstacle course: light cones and a bale on the first car's path with a rock behind them,
// and every moving-scenery record starting where a movable object stands.
TEST_F(DemoStages, TheObstacleCourseStandsOnThePathAndItsSceneryCanBeBound)
{
    const mkdata::DemoStageShape* course = nullptr;
    for (const mkdata::DemoStageShape& shape : mkdata::DemoStageShapes())
        course = shape.obstacleCourse ? &shape : course;
    ASSERT_NE(course, nullptr);
    ASSERT_TRUE(mkdata::WriteDemoStage(home.path() + "/d/game", *course));
    const std::vector<std::uint8_t> file = FileBytes(home.path() + "/d/game/" + mkdata::DemoStageBase(*course) + ".obj");
    ASSERT_GE(file.size(), sizeof(C3D_HEADER));
    C3D_HEADER header;
    std::memcpy(&header, file.data(), sizeof header);
    std::vector<C3D_OBJECT> objects;
    std::size_t at = static_cast<std::size_t>(header.nObjectOffset);
    for (std::uint32_t i = 0; i < header.uNumObjects && at + sizeof(C3D_OBJECT) <= file.size(); ++i) {
        C3D_OBJECT& object = objects.emplace_back();
        std::memcpy(&object, file.data() + at, sizeof object);
        at += static_cast<std::size_t>(object.nLength);
    }
    auto count = [&](std::uint32_t movable, std::int32_t z) {
        int n = 0;
        for (const C3D_OBJECT& object : objects)
            n += ((object.uId >> 16) & 3) == movable && (object.uId & (1u << 29)) == 0 &&
                 std::abs(object.Matrix.m[3][2] - z) < 8 * kOne;
        return n;
    };
    EXPECT_EQ(count(3, mkdata::kCourseConesZ + 3 * kOne), 9) << "light cones";
    EXPECT_EQ(count(2, mkdata::kCourseBaleZ), 1) << "a heavy bale";

    const std::vector<MOVING_SCENERY> scenery = mkdata::MakeCourseScenery(*course);
    MovingScenery_Load(PathOf(*course, ".moj"));
    EXPECT_EQ(gnNumMovingScenery, static_cast<int>(scenery.size()));
    for (const MOVING_SCENERY& record : scenery) {
        int standing = 0;
        for (const C3D_OBJECT& object : objects)
            standing += object.Matrix.m[3][0] == record.nX && object.Matrix.m[3][2] == record.nZ &&
                        ((object.uId >> 16) & 3) != 0;
        EXPECT_EQ(standing, 1) << record.nKind;
    }
    gnNumMovingScenery = 0;
}

// The car's nose as the game turns it by a start position's heading (its forward axis is the
// model's x axis), as an angle from +z towards +x.
double NoseAngle(const QV_ANGLES& angles)
{
    const QV_VECTOR up = {0, kOne, 0};
    QV_MATRIX turn;
    QvAxisAngleMatrix(&turn, &up, angles.y);
    QV_VECTOR nose = {kOne, 0, 0};
    MatrixTransformPoint(&nose, &nose, &turn);
    return std::atan2(nose.x, nose.z);
}

// The road's direction at the start between the two cars: over the few units from there to
// the road's end marker the road runs nearly on a circle, whose chord halves the turn.
double StartRoadAngle(const CAR_START_SET& set, const CATS_EYE& end, bool reversed)
{
    const double x = (set.avPosition[0].x / 2.0 + set.avPosition[1].x / 2.0);
    const double z = set.avPosition[0].z;
    const double chord = reversed ? std::atan2(x - end.nX, z - end.nZ) : std::atan2(end.nX - x, end.nZ - z);
    const double there = reversed ? std::atan2(-end.nDirX, -end.nDirZ) : std::atan2(end.nDirX, end.nDirZ);
    return there + 2 * std::remainder(chord - there, 2 * std::numbers::pi);
}

// Both cars of every stage a player drives, forwards and reversed, start with their noses along
// the road, not towards its barriers where the road leaves the start at an angle.
TEST_F(DemoStages, EveryStartFacesAlongTheRoad)
{
    const double kMostAngle = 3.0 * std::numbers::pi / 180.0;
    for (const mkdata::DemoStageShape& shape : mkdata::AllStageShapes(mkdata::StageLengths::Table)) {
        SCOPED_TRACE(mkdata::DemoStageBase(shape));
        const std::vector<CATS_EYE> markers = mkdata::MakeDemoMarkers(shape);
        for (const bool reversed : {false, true}) {
            const CAR_START_SET set = reversed ? mkdata::DemoEndSet(shape) : mkdata::DemoStartSet(shape);
            const double road = StartRoadAngle(set, reversed ? markers.back() : markers.front(), reversed);
            for (const QV_ANGLES& angles : set.aAngles)
                EXPECT_LT(std::fabs(std::remainder(NoseAngle(angles) - road, 2 * std::numbers::pi)), kMostAngle)
                    << "heading " << angles.y << " against the road's " << road << " radians";
        }
    }
}

// The short homes' stages too: no track-side camera stands inside a roadside tree.
TEST_F(DemoStages, NoTrackCameraStandsInATree)
{
    const std::string data = home.path() + "/d/game";
    for (const mkdata::DemoStageShape& shape : mkdata::AllStageShapes(mkdata::StageLengths::Short)) {
        SCOPED_TRACE(mkdata::DemoStageBase(shape));
        ASSERT_TRUE(mkdata::WriteDemoStage(data, shape));
        const std::vector<std::uint8_t> cameras = FileBytes(data + "/" + mkdata::DemoStageBase(shape) + ".tsc");
        ASSERT_FALSE(cameras.empty());
        std::vector<TRACK_CAMERA> records(cameras.size() / sizeof(TRACK_CAMERA));
        std::memcpy(records.data(), cameras.data(), records.size() * sizeof(TRACK_CAMERA));
        const std::vector<TreeBox> trees = TreeBoxes(FileBytes(data + "/" + mkdata::DemoStageBase(shape) + ".obj"));
        EXPECT_EQ(CamerasInTrees(records, trees), 0);
    }
}

// A line that stops a car: every kind but the event lines (calls, splits, school lines, the two
// unused kinds, off-course, the draw-distance zones and the night event).
bool StopsACar(int kind)
{
    return kind == 2 || (kind >= 12 && kind != 21);
}

// One panel of a stage's barrier scenery, from end to end along the ground, and its middle.
struct BarrierPanel {
    double x0, z0, x1, z1;
};

double DistanceToPanel(const BarrierPanel& panel, double x, double z)
{
    const double dx = panel.x1 - panel.x0;
    const double dz = panel.z1 - panel.z0;
    const double t = std::clamp(((x - panel.x0) * dx + (z - panel.z0) * dz) / (dx * dx + dz * dz), 0.0, 1.0);
    return std::hypot(x - panel.x0 - t * dx, z - panel.z0 - t * dz);
}

// Whatever stops a car is seen to: along the whole of every barrier line, on the rallies' stages
// as on the test tracks, stands a panel of barrier (tape, fence or bales, drawn at every detail
// level and standing knee high), just beyond the line on the side away from the road. The line
// alone stops the car: a panel claims no depth, which makes it no collision object.
TEST_F(DemoStages, EveryBarrierLineHasABarrierStandingAlongIt)
{
    constexpr double kNear = 1.0;
    constexpr std::int32_t kKneeHigh = kOne * 8 / 10;
    const std::string data = home.path() + "/d/game";
    for (const mkdata::DemoStageShape& shape : mkdata::AllStageShapes(mkdata::StageLengths::Short)) {
        const std::string base = data + "/" + mkdata::DemoStageBase(shape);
        SCOPED_TRACE(mkdata::DemoStageBase(shape));
        ASSERT_TRUE(mkdata::WriteDemoStage(data, shape));
        std::vector<BarrierPanel> panels;
        for (const auto& [object, placed, name] : PlacedShapes(FileBytes(base + ".obj"))) {
            if (name != "barrier")
                continue;
            EXPECT_EQ(object.uDetailClass, 0);
            EXPECT_GE(2 * placed.Extent.y, kKneeHigh);
            EXPECT_EQ(placed.Extent.z, 0);
            const QV_MATRIX& m = object.Matrix;
            const double half = placed.Extent.x / 65536.0;
            const double x = m.m[3][0] / 65536.0;
            const double z = m.m[3][2] / 65536.0;
            const double ax = m.m[0][0] / 65536.0 * half;
            const double az = m.m[0][2] / 65536.0 * half;
            panels.push_back({x - ax, z - az, x + ax, z + az});
        }
        const std::vector<std::uint8_t> file = FileBytes(base + ".dat");
        std::vector<WALL_LINE> lines(file.size() / sizeof(WALL_LINE));
        std::memcpy(lines.data(), file.data(), lines.size() * sizeof(WALL_LINE));
        int barriers = 0;
        int bare = 0;
        for (const WALL_LINE& line : lines) {
            if (!StopsACar(line.nKind))
                continue;
            ++barriers;
            for (const double t : {0.02, 0.25, 0.5, 0.75, 0.98}) {
                const double x = (line.vEnd0.x + t * (line.vEnd1.x - line.vEnd0.x)) / 65536.0;
                const double z = (line.vEnd0.z + t * (line.vEnd1.z - line.vEnd0.z)) / 65536.0;
                const auto nearest = std::min_element(panels.begin(), panels.end(), [&](const auto& a, const auto& b) {
                    return DistanceToPanel(a, x, z) < DistanceToPanel(b, x, z);
                });
                const bool beyond = nearest != panels.end() &&
                                    ((nearest->x0 + nearest->x1) / 2 - x) * line.vNormal.x +
                                            ((nearest->z0 + nearest->z1) / 2 - z) * line.vNormal.z < 0;
                bare += nearest == panels.end() || DistanceToPanel(*nearest, x, z) > kNear || !beyond;
            }
        }
        EXPECT_GT(barriers, 0);
        EXPECT_EQ(bare, 0) << "of " << barriers << " barrier lines' points";
    }
}

}  // namespace
