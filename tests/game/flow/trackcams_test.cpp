// Track cameras and start positions loaded from generated files, the marker links, the nearest
// camera and the look-at matrix.
#include "game/flow/trackcams.h"

#include "stagefixture.h"

#include "common/gamedata.h"
#include "engine/3d/actor.h"
#include "engine/sys/destruct.h"
#include "engine/sys/heap.h"
#include "game/car/carrecords.h"
#include "game/car/gamebits.h"
#include "game/hud/catseyes.h"
#include "mkdata/qvpr.h"
#include "mkdata/stage.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// 1.0 in the 16.16 fixed point of positions and matrices, so 40960 stands for 0.625. A signed
// 32-bit value holds whole units only up to 32767.
constexpr std::int32_t kOne = 65536;

// Both cars of a set share the given z, so a test can tell from the first position's z which set
// of a file was taken.
CAR_START_SET StartSet(std::int32_t z)
{
    CAR_START_SET set{};
    set.avPosition[0] = {kOne, 0, z};
    set.avPosition[1] = {-kOne, 0, z};
    set.aAngles[0] = {0, 3072, 0, 0};
    return set;
}

// The marker globals are borrowed pointers here: tests aim them at vectors on their own stack.
// Each test therefore starts with no markers, and one that sets them must clear them before its
// vector goes.
class TrackCams : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        gnNumCatsEyes = 0;
        gpCatsEyes = nullptr;
    }

    // The extra bytes follow the whole cameras, so a count smaller than one camera makes a file
    // that ends inside a camera. Linking is left to the test, as it needs the markers in place
    // first.
    void LoadCameras(const std::vector<TRACK_CAMERA>& cameras, std::size_t extra = 0)
    {
        std::vector<std::uint8_t> bytes = mkdata::MakeTrackCameraFile(cameras);
        bytes.resize(bytes.size() + extra, 0xAA);
        Write("st0.tsc", bytes);
        LoadTrackCameras(Path());
    }

    void LoadStarts(std::vector<std::uint8_t> bytes)
    {
        Write("st0.csp", bytes);
        LoadCarStartPositions(Path());
    }

};

// A file that ends inside a camera was cut short: it gives no cameras and damns the stage.
TEST_F(TrackCams, BadKindsAreTakenAsLookingAtTheCarAndAFileEndingInsideACameraIsDamaged)
{
    {
        // The inner block ends this capture before the second begins, so the count of one belongs
        // to the unknown kind 9 alone. That kind is mended to 1 and leaves the stage undamaged.
        ReportCapture reports;
        LoadCameras({{0, 0, 0, 1, 0, -1}, {0, 0, 0, 9, 0, -1}});
        EXPECT_EQ(gnNumTrackCameras, 2);
        EXPECT_EQ(gnLastSearchedCamera, 2);
        EXPECT_EQ(gpTrackCameras[1].uKind, 1);
        EXPECT_EQ(reports.Count(), 1);
        EXPECT_EQ(DamagedStageFile(), nullptr);
    }
    ReportCapture reports;
    LoadCameras({{0, 0, 0, 1, 0, -1}, {0, 0, 0, 1, 0, -1}}, 15);
    EXPECT_EQ(gnNumTrackCameras, 0);
    EXPECT_EQ(gpTrackCameras, nullptr);
    EXPECT_NE(DamagedStageFile(), nullptr);
    // The damage outlives the load that found it, so it is cleared here rather than left for the
    // next test.
    ForgetDamagedStageFile();
}

TEST_F(TrackCams, KindTwoLinksToTheFarthestMarkerWithinReach)
{
    // From the first camera at the origin the markers lie 10, 60, 75 and 80 units away over the
    // ground. The farthest one under 75 is marker 1, whose height of 500 would rule it out if it
    // counted.
    std::vector<CATS_EYE> markers(4);
    markers[0].nX = 10 * kOne;
    markers[1].nX = 60 * kOne;
    markers[1].nY = 500 * kOne;  // height does not count
    markers[2].nX = 75 * kOne;   // exactly 75 is out of reach
    markers[3].nZ = 80 * kOne;
    gpCatsEyes = markers.data();
    gnNumCatsEyes = 4;
    ReportCapture reports;
    // The second and third cameras stand 420 units from the nearest marker, so only the file's
    // link is left to them. Link 3 is valid among four markers; link 40 is not, which turns that
    // camera to kind 1 with the single report. The last camera's link 7 names no marker either,
    // but kind 0 is not checked.
    LoadCameras({{0, 0, 0, 2, 0, 3}, {0, 0, 500 * kOne, 2, 0, 3}, {0, 0, 500 * kOne, 2, 0, 40}, {0, 0, 0, 0, 0, 7}});
    LinkTrackCameras();
    EXPECT_EQ(gpTrackCameras[0].nLink, 1);
    EXPECT_EQ(gpTrackCameras[1].nLink, 3) << "no marker near: the file's link stays";
    EXPECT_EQ(gpTrackCameras[1].uKind, 2);
    EXPECT_EQ(gpTrackCameras[2].uKind, 1) << "a link to no marker is not followed";
    EXPECT_EQ(gpTrackCameras[3].nLink, 7) << "other kinds keep theirs";
    EXPECT_EQ(reports.Count(), 1);
    gpCatsEyes = nullptr;
    gnNumCatsEyes = 0;
}

TEST_F(TrackCams, NearestCameraTakesTheFirstOfEqualsAndGivesTheDistance)
{
    // The last two cameras are both 30 units away over the ground, and the first of them wins
    // although it is 4 units higher. Height is thus left out of the choice, yet it counts in the
    // distance handed back, about 30.27.
    LoadCameras({{0, 0, 1000 * kOne, 1, 0, 0}, {30 * kOne, 4 * kOne, 0, 1, 0, 0}, {-30 * kOne, 0, 0, 1, 0, 0}});
    std::int32_t distance = 0;
    EXPECT_EQ(FindNearestTrackCamera(0, &distance), 1);
    EXPECT_NEAR(distance, 30 * kOne + 17476, 200);  // sqrt(900 + 16)
    // The nearest camera is now 4000 units off. The distance pointer may be null when the caller
    // wants only the index.
    gaCarDynamics[0].vPosition = {0, 0, 5000 * kOne};
    EXPECT_EQ(FindNearestTrackCamera(0, nullptr), -1) << "nothing within a thousand units";
    EXPECT_EQ(FindNearestTrackCamera(8, nullptr), -1);
}

// Points at opposite ends of the 32-bit range are as far apart as they look, not neighbours
// round the range.
TEST_F(TrackCams, OppositeEndsOfTheRangeAreFarApart)
{
    // This is 32752.0. The gap between the two ends is 65504.0, which wrapped to 32 bits would
    // read as -32.0, well inside a marker's reach of 75 and a camera's of a thousand.
    constexpr std::int32_t kEnd = 0x7FF00000;
    std::vector<CATS_EYE> markers(1);
    markers[0].nX = kEnd;
    gpCatsEyes = markers.data();
    gnNumCatsEyes = 1;
    ReportCapture reports;
    // Link 5 names no marker, so the first camera can stay kind 2 only if the far marker is
    // wrongly taken as near.
    LoadCameras({{-kEnd, kEnd, 0, 2, 0, 5}, {kEnd, 0, 0, 1, 0, 0}});
    LinkTrackCameras();
    EXPECT_EQ(gpTrackCameras[0].uKind, 1) << "the marker is out of the camera's reach";
    gaCarDynamics[0].vPosition = {-kEnd, -kEnd, 0};
    std::int32_t distance = -1;
    EXPECT_EQ(FindNearestTrackCamera(0, &distance), 0) << "straight below the first camera";
    // The height between car and camera is the full 65504.0, more than a signed 32-bit distance
    // can hold, so the result must be limited rather than turn negative.
    EXPECT_GE(distance, 0);
    // Starting the search at index 1 leaves out the camera overhead, so the far one is judged
    // alone. The start is shared state and is put back below.
    gnFirstSearchedCamera = 1;
    EXPECT_EQ(FindNearestTrackCamera(0, nullptr), -1) << "the second camera is at the far end";
    gnFirstSearchedCamera = 0;
    gpCatsEyes = nullptr;
    gnNumCatsEyes = 0;
}

// Camera files that broke the aiming when fuzzed: cameras thousands of units above the car look
// along a vector too long for the 32-bit sum of squares, which normalises to any components at
// all, and turning such a direction round or pulling back along it wrapped. The aiming works in
// 32 bits as the vector routines do (the sanitizer build checks the arithmetic).
TEST_F(TrackCams, CameraFilesSeenByFuzzingAimWithoutFault)
{
    const std::vector<std::vector<std::uint8_t>> kFiles = {
        {0x00, 0x00, 0x00, 0x00, 0x00, 0xf9, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x0e, 0x66, 0x6f, 0x6e, 0x02, 0x00, 0x00,
         0x00, 0x01, 0x00, 0x00, 0x00, 0x1e, 0x00, 0x02, 0x00, 0x00, 0x00, 0x3c, 0x00, 0x04, 0x04, 0x00, 0x00, 0x00},
        {0x00, 0x05, 0x00, 0x00, 0xcf, 0xff, 0x00, 0x00, 0x00, 0xf7, 0x00, 0x3f, 0x00, 0x02, 0x00, 0x5d, 0x00, 0x00,
         0x05, 0x00, 0x00, 0xcf, 0xff, 0x00, 0x00, 0x00, 0x00, 0x3f, 0x00, 0x02, 0x00, 0x5d, 0x00, 0x00, 0x25, 0x00,
         0x00, 0xcf, 0xff, 0x00, 0x00, 0x00, 0x00, 0x3f, 0x00, 0x02, 0x00, 0x5d, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04,
         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7f, 0xff, 0x5b, 0xd3, 0xfb, 0x3a, 0x00, 0x00, 0x00, 0x01, 0x00,
         0x00, 0x00, 0x00, 0x01, 0x28, 0x00, 0x0e, 0x00, 0x00, 0x2e, 0x66, 0x6f, 0x6e, 0x00, 0x00, 0x00, 0x00, 0xcf,
         0x02, 0x00},
    };
    // Eight markers 20.0 apart, from z 0 to 140.0, each with a direction along z, give linked
    // cameras something valid to aim by.
    std::vector<CATS_EYE> markers(8);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        markers[i].nZ = static_cast<std::int32_t>(i) * 20 * kOne;
        markers[i].nDirZ = kOne;
    }
    gpCatsEyes = markers.data();
    gnNumCatsEyes = static_cast<std::int32_t>(markers.size());
    for (const std::vector<std::uint8_t>& file : kFiles) {
        ReportCapture reports;
        Write("st0.tsc", file);
        LoadTrackCameras(Path());
        LinkTrackCameras();
        for (const QV_VECTOR car : {QV_VECTOR{0, 0, 0}, QV_VECTOR{10 * kOne, 2 * kOne, 70 * kOne}}) {
            gaCarDynamics[0].vPosition = car;
            CAMERA_RECORD record{};
            // The search may give -1, and the aiming is called with it all the same: having no
            // camera must be harmless too. Only a record with a camera has its matrix checked.
            record.nTrackCamera = static_cast<std::int16_t>(FindNearestTrackCamera(0, nullptr));
            TrackCam_Set(&record, &car);
            if (record.nTrackCamera >= 0) {
                EXPECT_EQ(record.mWorld.m[3][3], kOne);
            }
        }
    }
    gpCatsEyes = nullptr;
    gnNumCatsEyes = 0;
}

TEST_F(TrackCams, StartPositionsNeedAWholeSetForTheStageDirection)
{
    // A set takes 40 bytes: two positions of 12 and two angle records of 8. The differing z
    // values, 5.0 and 90.0, show which set was picked.
    const CAR_START_SET two[] = {StartSet(5 * kOne), StartSet(90 * kOne)};
    struct Case {
        const char* name;
        std::size_t bytes;
        bool reversed;
        bool loaded;
        std::int32_t z;
    };
    const Case cases[] = {
        {"forward set", 40, false, true, 5 * kOne},
        {"one set on a reversed stage is kept", 40, true, true, 5 * kOne},
        {"two sets on a reversed stage", 80, true, true, 90 * kOne},
        {"two sets forward", 80, false, true, 5 * kOne},
        {"short", 39, false, false, 0},
        {"half a second set on a reversed stage", 60, true, false, 0},
    };
    for (const Case& c : cases) {
        // The direction must be set before loading, because it decides how much of the file is
        // needed. Of 80 bytes a reversed stage takes the second set; with exactly 40 it falls back
        // on the first, but 60 are refused although the first set is whole.
        SetBonus(37, 3, c.reversed);
        std::vector<std::uint8_t> bytes = mkdata::MakeStartPositionFile(two);
        bytes.resize(c.bytes);
        ReportCapture reports;
        LoadStarts(bytes);
        EXPECT_EQ(gboCarStartPositions != 0, c.loaded) << c.name;
        EXPECT_EQ(reports.Has("holds no whole set"), !c.loaded) << c.name;
        if (c.loaded)
            EXPECT_EQ(gpCarStartSet->avPosition[0].z, c.z) << c.name;
        else
            EXPECT_EQ(gpCarStartSet, nullptr) << c.name;
    }
}

// A car placed beyond the world's edge would take its arithmetic outside 32 bits.
TEST_F(TrackCams, StartPositionsBeyondTheWorldsEdgeAreRefused)
{
    // One value is a single fixed-point step past the edge at 2^30, the other lies near the
    // negative end of the range, so both signs are tested.
    for (const std::int32_t z : {16384 * kOne + 1, -0x7FFFFF00}) {
        CAR_START_SET set = StartSet(z);
        ReportCapture reports;
        LoadStarts(mkdata::MakeStartPositionFile({&set, 1}));
        EXPECT_TRUE(reports.Has("A start position lies beyond the world's edge")) << z;
        EXPECT_EQ(gpCarStartSet, nullptr) << z;
    }
    CAR_START_SET edge = StartSet(16384 * kOne);
    LoadStarts(mkdata::MakeStartPositionFile({&edge, 1}));
    EXPECT_NE(gpCarStartSet, nullptr) << "the edge itself is inside";
}

// The engine normalises in fixed point, a few units short of 1.0.
TEST(LookAt, RowsAreTheViewAxesAndPullMovesTheEyeToTheTarget)
{
    // With the target straight along z the view axes are the world's own, so rows 0 to 2 come out
    // as the identity and row 3 holds the eye.
    QV_MATRIX m{};
    const QV_VECTOR eye = {0, 0, 0};
    const QV_VECTOR target = {0, 0, 20 * kOne};
    BuildLookAtMatrix(&m, &eye, &target, nullptr);
    EXPECT_NEAR(m.m[2][2], kOne, 128);
    EXPECT_NEAR(m.m[0][0], kOne, 128);
    EXPECT_NEAR(m.m[1][1], kOne, 128);
    EXPECT_NEAR(m.m[3][2], 0, 128);
    // The pull is the distance kept from the target, not the distance moved: 20.0 less 6.0 puts
    // the eye at 14.0. A null pull leaves the eye where it was.
    const std::int32_t pull = 6 * kOne;
    BuildLookAtMatrix(&m, &eye, &target, &pull);
    EXPECT_NEAR(m.m[3][2], 14 * kOne, 128);
}

TEST(LookAt, AnActorLooksFromTheEyeAndIsUpdatedInTheWorld)
{
    TestScreen screen;
    screen.Enter();
    QvCreateWorldActor();
    QV_ACTOR* actor = QvCreateActor(gpWorldActor);
    const QV_VECTOR eye = {0, 0, 0};
    const QV_VECTOR target = {20 * kOne, 0, 0};
    // The target lies along x this time, so the facing row 2 has its 1.0 in the x column. The last
    // argument only switches the pull on, with 6.0 as its length.
    TrackCam_LookAt(actor, &eye, &target, 1);
    EXPECT_NEAR(actor->LocalMatrix.m[2][0], kOne, 128) << "it faces the target";
    EXPECT_NEAR(actor->LocalMatrix.m[3][0], 14 * kOne, 128) << "pulled back to 6.0 short of it";
    // Aiming writes the local matrix, and this update carries it into the world matrix.
    QvUpdateActorAndAncestors(actor);
    EXPECT_NEAR(actor->WorldMatrix.m[3][0], 14 * kOne, 128);
    TrackCam_LookAt(actor, &eye, &target, 0);
    EXPECT_EQ(actor->LocalMatrix.m[3][0], 0);
    // No fixture clears up after this test, so it disposes of its actors itself.
    ObjectsDestructor();
}

TEST_F(TrackCams, AimingFromAKindFourPointZoomsWithDistance)
{
    // The zeroed record selects camera 0, of kind 4; camera 1 is of kind 0. Both stand at the
    // origin, so only the kind accounts for the different zoom and eye position.
    LoadCameras({{0, 0, 0, 4, 0, 0}, {0, 0, 0, 0, 0, 0}});
    CAMERA_RECORD record{};
    const QV_VECTOR car = {0, 0, 75 * kOne};
    TrackCam_Set(&record, &car);
    EXPECT_NEAR(record.anView[3], 3 * kOne, 64);
    EXPECT_EQ(record.anView[1], kOne);
    EXPECT_EQ(record.anView[2], 7 * kOne);
    EXPECT_NEAR(record.nGroundDistance, 75 * kOne, 1024);  // the engine's square root
    record.nTrackCamera = 1;
    TrackCam_Set(&record, &car);
    EXPECT_EQ(record.anView[3], 40960);
    EXPECT_NEAR(record.mWorld.m[3][2], 69 * kOne, 1024) << "kind 0 sits 6.0 short of the car";
    SetBonus(39, 1, false);
    record.nTrackCamera = 0;
    const QV_VECTOR moved = {0, 0, 100 * kOne};
    // One step of following leaves the target strictly between the car's earlier 75.0 and its new
    // 100.0.
    TrackCam_Follow(&record, &moved);
    EXPECT_GT(gaCameraTarget[0].z, 75 * kOne);
    EXPECT_LT(gaCameraTarget[0].z, 100 * kOne);
    SetBonus(39, 1, true);
    TrackCam_Follow(&record, &moved);
    EXPECT_EQ(gaCameraTarget[0].z, 100 * kOne) << "the bonus mode snaps to the car";
}

}  // namespace
