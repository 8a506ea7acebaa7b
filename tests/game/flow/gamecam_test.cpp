/*
 * Drives the game's cameras tick by tick against cars at known poses and compares eye, direction,
 * blend and draw distance with figures worked out by hand. The first tests turn and blend bare
 * matrices; the rest share a fixture that stands two cars and a private track camera list in the
 * game's globals and sets the cameras up from them. A test asks for a view through a mode switch,
 * a view cycle or a director target, and the answer appears in the displayed view after the next
 * camera update. Frame interpolation then places the camera actor between the last two ticks.
 * Since the state is global, the tests put back what the next one could trip over.
 */
#include "game/flow/gamecam.h"

#include "engine/3d/actor.h"
#include "engine/3d/rendr.h"
#include "engine/sys/display2d.h"
#include "engine/sys/menu.h"
#include "game/car/damageparts.h"
#include "game/car/heightstage.h"
#include "game/flow/carcams.h"
#include "game/flow/cockpit.h"
#include "game/flow/gamedisp.h"
#include "game/flow/mechanics.h"
#include "game/flow/pause.h"
#include "game/flow/race.h"
#include "game/flow/stagefiles.h"
#include "game/flow/stagestart.h"
#include "game/flow/trackcams.h"
#include "game/fx/surfacenoise.h"
#include "mkdata/hpc.h"
#include "mkdata/stage.h"
#include "stagefixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Lengths, axes and fractions here are 16.16 fixed point, so half is 32768 and the sine of 45
// degrees comes to 46341.
constexpr std::int32_t kOne = QV_FIXED_ONE;

// Rows 0 to 2 take the axes and row 3 the position. The last column stays zero but for m[3][3],
// which a blend has to keep at one.
QV_MATRIX Pose(const std::int32_t rows[3][3], QV_VECTOR position)
{
    QV_MATRIX m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] = rows[r][c];
    m.m[3][0] = position.x;
    m.m[3][1] = position.y;
    m.m[3][2] = position.z;
    m.m[3][3] = kOne;
    return m;
}

constexpr std::int32_t kFacingZ[3][3] = {{kOne, 0, 0}, {0, kOne, 0}, {0, 0, kOne}};
// A quarter turn about the vertical.
constexpr std::int32_t kFacingX[3][3] = {{0, 0, -kOne}, {0, kOne, 0}, {kOne, 0, 0}};

// Expected result of blending from facing z at the origin to facing x at x 10. Row 0 and the x
// position are enough to tell how far the blend has gone.
struct BLEND_CASE {
    const char* name;
    std::int32_t fraction;
    std::int32_t row0[3];
    std::int32_t positionX;
};

class MatrixBlend : public testing::TestWithParam<BLEND_CASE> {};

TEST_P(MatrixBlend, BlendsTheAxesAndThePositionByTheFraction)
{
    const BLEND_CASE& c = GetParam();
    const QV_MATRIX a = Pose(kFacingZ, {0, 0, 0});
    const QV_MATRIX b = Pose(kFacingX, {10 * kOne, 0, 0});
    QV_MATRIX out;
    // One fraction goes in for all three shares, so the axes and the position advance together: at
    // a half, x is 5 and the view has turned by 45 degrees.
    InterpolateMatrix(&out, &a, &b, c.fraction, c.fraction, c.fraction, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(out.m[0][i], c.row0[i], 4) << i;
    EXPECT_EQ(out.m[3][0], c.positionX);
    EXPECT_NEAR(out.m[1][1], kOne, 2) << "the up axis stays up";
    EXPECT_EQ(out.m[3][3], kOne);
    // The product of two 16.16 values near one is about 2 to the 32nd, too large for 32 bits,
    // hence the 64-bit sum.
    const std::int64_t dot = static_cast<std::int64_t>(out.m[1][0]) * out.m[2][0] +
                             static_cast<std::int64_t>(out.m[1][1]) * out.m[2][1] +
                             static_cast<std::int64_t>(out.m[1][2]) * out.m[2][2];
    // Dividing by kOne once turns the dot product back into 16.16 units, so the tolerance of 4
    // means 4/65536, the rounding of the blended rows.
    EXPECT_NEAR(static_cast<double>(dot) / kOne, 0.0, 4.0) << "rows 1 and 2 stay at right angles";
}

INSTANTIATE_TEST_SUITE_P(
    Fractions, MatrixBlend,
    testing::Values(BLEND_CASE{"None", 0, {kOne, 0, 0}, 0},
                    // Half way round: row 0 is rebuilt from the normalised rows 1 and 2.
                    BLEND_CASE{"Half", kOne / 2, {46341, 0, -46341}, 5 * kOne},
                    BLEND_CASE{"Whole", kOne, {0, 0, -kOne}, 10 * kOne}),
    [](const testing::TestParamInfo<BLEND_CASE>& info) { return info.param.name; });

// A plain TEST may share the suite's name, since the parameterised cases register under the
// Fractions/ prefix. With output and first input the same matrix, a blend that wrote a row before
// it had finished reading would mix its own results into the rest.
TEST(MatrixBlend, MayWriteOverItsFirstInput)
{
    QV_MATRIX a = Pose(kFacingZ, {0, 0, 0});
    const QV_MATRIX b = Pose(kFacingX, {10 * kOne, 0, 0});
    InterpolateMatrix(&a, &a, &b, kOne, kOne, kOne, 0);
    EXPECT_NEAR(a.m[0][2], -kOne, 2);
    EXPECT_EQ(a.m[3][0], 10 * kOne);
}

// Angles count 4096 to the turn, so 1024 is 90 degrees: up (0,1,0) becomes (0,0,1) and the view
// (0,0,1) becomes (0,-1,0). The position must come through untouched.
TEST(MatrixFromHeading, PitchesAboutTheOwnXAxis)
{
    QV_MATRIX m = Pose(kFacingZ, {3 * kOne, 4 * kOne, 5 * kOne});
    MatrixFromHeading(&m, 1024);
    EXPECT_EQ(m.m[1][2], kOne) << "a quarter turn brings the up axis onto the old view direction";
    EXPECT_EQ(m.m[2][1], -kOne) << "and the view direction points down";
    EXPECT_EQ(m.m[3][0], 3 * kOne);
}

// A car at (100, 5, 200) facing along z, level, at rest on a stage that runs.
class GameCameras : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        gboFiftyHertz = 0;
        gnEndCountdown[0] = gnEndCountdown[1] = 100;
        for (int k = 0; k < 2; ++k) {
            CAR_DYNAMICS& car = gaCarDynamics[k];
            car.mCar = Pose(kCar, {100 * kOne, 5 * kOne, 200 * kOne});
            car.vPosition = {100 * kOne, 5 * kOne, 200 * kOne};
            car.boAtRest = 1;
        }
        // The globals are saved before they are pointed at the fixture's own array, which starts
        // empty; a test adds the cameras it needs.
        m_savedCameras = gpTrackCameras;
        m_savedCount = gnNumTrackCameras;
        gpTrackCameras = m_trackCameras;
        gnNumTrackCameras = 0;
        gnFirstSearchedCamera = 0;
        gnLastSearchedCamera = 0;
        // Comes last, because the starting views are placed from the car poses set above.
        InitCameras();
    }
    void TearDown() override
    {
        // The track camera pointer leads into this object, so it has to be put back before the
        // fixture is destroyed.
        gpTrackCameras = m_savedCameras;
        gnNumTrackCameras = m_savedCount;
        gboFiftyHertz = 0;
        // The cameras stand outside a world tree: they go as a stage's objects go at its end.
        ObjectsDestructor();
        // The actors have just been destroyed; the pointers are cleared so that no later set-up
        // takes them for living ones.
        gpCameraActor[0] = gpCameraActor[1] = nullptr;
        StageFixture::TearDown();
    }

    // Places a camera 8 up at the next free index, so the order of the calls gives the numbers the
    // tests expect: first 0, then 1. The array holds four, and nothing here checks for a fifth.
    void AddTrackCamera(std::int32_t x, std::int32_t z)
    {
        m_trackCameras[gnNumTrackCameras] = TRACK_CAMERA{x, 8 * kOne, z, 1, 0, -1};
        // The searched range grows with the count; a camera added without this would lie outside
        // the part of the list the search is told to look at.
        gnLastSearchedCamera = ++gnNumTrackCameras;
    }

    // A network race's end-of-stage replay following player two's remote car, its pose last sent
    // at x -300, between track cameras at x 110 and -310 and one by the world's middle. Gives back
    // the slot's pose, for the test to put back.
    QV_MATRIX FollowRemoteCar()
    {
        gboNetworkGame = 1;
        m_gameData.NetPlayers.aPlayers[1].uActive = 1;
        // Player index 1 drives car slot 2 here. The slot's pose outlives the fixture, so the
        // caller must write the returned copy back.
        const QV_MATRIX saved = gaBodyPose[2][kPoseCurrent];
        gaBodyPose[2][kPoseCurrent] = Pose(kCar, {-300 * kOne, 5 * kOne, 0});
        // Each camera answers for one place the director might look: number 0 is 10 from the local
        // car at (100, 200), number 1 is 10 from the remote car, and number 2 would win if the
        // position were taken as the origin. Only 1 is right.
        AddTrackCamera(110 * kOne, 200 * kOne);
        AddTrackCamera(-310 * kOne, 0);
        AddTrackCamera(0, 10 * kOne);
        // The third argument is the viewport and the last the car slot to follow. The second, when
        // set, has the director pick its shot on the next update instead of letting the present
        // one run on.
        SetCameraTarget(1, 1, 0, 2);
        UpdateCamera(0);
        return saved;
    }

    // Switches without a blend and runs the tick that shows the new view.
    void CutTo(int kind)
    {
        // The third argument asks for a blend, here none; the fourth is a track camera's number,
        // with -1 for no number.
        SetCameraMode(0, kind, 0, 0);
        UpdateCamera(0);
    }

    // Fixed point to whole units. A double holds any 32-bit value exactly, so the conversion adds
    // no error of its own.
    static double Value(std::int32_t v) { return static_cast<double>(v) / kOne; }

    // Forward along z, up along y, side (row 2) toward minus x.
    static constexpr std::int32_t kCar[3][3] = {{0, 0, kOne}, {0, kOne, 0}, {-kOne, 0, 0}};
    // Backs gpTrackCameras while a test runs.
    TRACK_CAMERA m_trackCameras[4] = {};
    TRACK_CAMERA* m_savedCameras = nullptr;
    std::int32_t m_savedCount = 0;
};

// Blend ticks of -1 mean that no blend is running; 0 would already be the first tick of one.
TEST_F(GameCameras, EveryStageStartsOnTheNearChase)
{
    EXPECT_EQ(gDisplayedCamera[0].nKind, kCameraKindNearChase);
    EXPECT_EQ(GetCameraView(0), 0);
    EXPECT_EQ(gnCameraBlendTicks[0], -1);
}

// Expected view in whole units, for the car at (100, 5, 200) looking along z. The test compares
// them after conversion from fixed point.
struct KIND_CASE {
    const char* name;
    int kind;
    double x, y, z;           // eye position
    double dirX, dirY, dirZ;  // view direction
    double seeThrough;
    double liftWeight;
};

class CameraKinds : public GameCameras, public testing::WithParamInterface<KIND_CASE> {};

TEST_P(CameraKinds, PlaceTheEyeForACarAtAKnownPose)
{
    const KIND_CASE& c = GetParam();
    // The fixture starts on the near chase, so without this detour the near chase row would ask
    // for the view already shown and prove nothing about switching to it.
    CutTo(kCameraKindBonnet);
    CutTo(c.kind);
    const CAMERA_VIEW& view = gDisplayedCamera[0];
    EXPECT_EQ(view.nKind, c.kind);
    EXPECT_NEAR(Value(view.mMatrix.m[3][0]), c.x, 0.001);
    EXPECT_NEAR(Value(view.mMatrix.m[3][1]), c.y, 0.001);
    EXPECT_NEAR(Value(view.mMatrix.m[3][2]), c.z, 0.001);
    // A camera looks along its row 2, whereas the car's forward axis is its row 0; the two
    // matrices can't be compared row by row.
    EXPECT_NEAR(Value(view.mMatrix.m[2][0]), c.dirX, 0.001);
    EXPECT_NEAR(Value(view.mMatrix.m[2][1]), c.dirY, 0.001);
    EXPECT_NEAR(Value(view.mMatrix.m[2][2]), c.dirZ, 0.001);
    // Looking back turns the view half way round, so its right-hand axis points to minus x.
    EXPECT_NEAR(view.mMatrix.m[0][0], c.dirZ > 0 ? kOne : -kOne, 4) << "x is to the right of the view";
    EXPECT_NEAR(Value(view.nSeeThrough), c.seeThrough, 0.0001);
    EXPECT_NEAR(Value(view.nCarLiftWeight), c.liftWeight, 0.0001);
    EXPECT_EQ(view.nFieldOfView, 0xA000);
}

// The driver's eye of car type 0 is pitched down by 113/4096 of a turn.
const double kEyePitch = 113.0 / 4096.0 * 2.0 * 3.14159265358979;

// The near chase stands 6 behind and 1.5 above the car, the far chase 10 behind and 2 above, the
// look back 6 in front; the see-through distance is one less than that gap, 5 or 9. The driver's
// eye starts 1.0 up and about 0.3 forward and is turned by the pitch of some 9.9 degrees: y is 5 +
// 0.985 - 0.052 = 5.933 and z is 200 + 0.172 + 0.295 = 200.468.
INSTANTIATE_TEST_SUITE_P(
    Table, CameraKinds,
    testing::Values(
        KIND_CASE{"NearChase", kCameraKindNearChase, 100, 6.5, 194, 0, 0, 1, 5.0, 0},
        KIND_CASE{"FarChase", kCameraKindFarChase, 100, 7, 190, 0, 0, 1, 9.0, 0},
        KIND_CASE{"LookBack", kCameraKindLookBack, 100, 6, 206, 0, 0, -1, 5.0, 0},
        KIND_CASE{"Bonnet", kCameraKindBonnet, 100, 5.5, 200 + 0x1EF7C / 65536.0, 0, 0, 1, 0, 0},
        KIND_CASE{"DriversEye", kCameraKindEye, 100,
                  5 + std::cos(kEyePitch) * 1.0 - std::sin(kEyePitch) * (0x4CCC / 65536.0),
                  200 + std::sin(kEyePitch) * 1.0 + std::cos(kEyePitch) * (0x4CCC / 65536.0), 0,
                  -std::sin(kEyePitch), std::cos(kEyePitch), 0, 1.0}),
    [](const testing::TestParamInfo<KIND_CASE>& info) { return info.param.name; });

TEST_F(GameCameras, AFarChaseKeepsTheLaggedOrientationButTheLookBackStartsFacingTheCar)
{
    gaCarDynamics[0].boAtRest = 0;
    // The car now faces along x while the view still looks along z, which leaves a quarter turn
    // for the chase view to catch up on.
    const std::int32_t turned[3][3] = {{kOne, 0, 0}, {0, kOne, 0}, {0, 0, kOne}};
    gaCarDynamics[0].mCar = Pose(turned, {100 * kOne, 5 * kOne, 200 * kOne});
    UpdateCamera(0);
    const std::int32_t lagged = gDisplayedCamera[0].mMatrix.m[2][2];
    ASSERT_GT(lagged, 0) << "one tick turns the view only a little toward the car's new heading";
    CutTo(kCameraKindFarChase);
    // The tolerance is about 0.04. The far chase carries on from the direction the near chase had
    // reached, so the cut causes no jump in heading.
    EXPECT_NEAR(gDisplayedCamera[0].mMatrix.m[2][2], lagged, 0x51E * 2);
    CutTo(kCameraKindLookBack);
    // The look back takes its direction straight from the car: it looks along minus x from 6 in
    // front, at x 106.
    EXPECT_NEAR(Value(gDisplayedCamera[0].mMatrix.m[2][0]), -1.0, 0.001);
    EXPECT_NEAR(Value(gDisplayedCamera[0].mMatrix.m[3][0]), 106.0, 0.001);
}

TEST_F(GameCameras, TheNearChaseDropsBackAsTheCarSpeedsUp)
{
    gaCarDynamics[0].vVelocity = {0, 0, 20 * kOne};
    gaCarDynamics[0].boAtRest = 0;
    UpdateCamera(0);
    // The car has speed but has not moved, so the change comes from the speed alone: 26 behind the
    // car at 200, against 6 at rest.
    EXPECT_EQ(gDisplayedCamera[0].mMatrix.m[3][2], 174 * kOne);
}

TEST_F(GameCameras, CarTypeTwelveLooksDownTwiceAsSteeply)
{
    const std::int32_t angles[2] = {113, 227};
    for (int type : {0, 12}) {
        gaCarDynamics[0].nCarType = static_cast<std::int8_t>(type);
        // Going through the bonnet view makes each pass enter the driver's eye anew with the car
        // type just set. The downward part of the view is 0.172 for type 0 and 0.341 for type 12.
        CutTo(kCameraKindBonnet);
        CutTo(kCameraKindEye);
        EXPECT_NEAR(Value(gDisplayedCamera[0].mMatrix.m[2][1]), -std::sin(angles[type == 12] * 2 * 3.14159265 / 4096),
                    0.001)
            << type;
    }
}

// ticks is the blend length expected at the row's rate: a chase takes one second, 25 or 50 ticks,
// and a track camera two, 50 or 100.
struct BLEND_LENGTH_CASE {
    const char* name;
    bool fiftyHertz;
    int kind;
    int trackCameras;
    int ticks;
};

class BlendLengths : public GameCameras, public testing::WithParamInterface<BLEND_LENGTH_CASE> {};

TEST_P(BlendLengths, LastOneOrTwoSecondsAtEitherTickRate)
{
    const BLEND_LENGTH_CASE& c = GetParam();
    // Set before the switch, since the switch itself works out the blend's length from the tick
    // rate.
    gboFiftyHertz = c.fiftyHertz;
    if (c.trackCameras > 0)
        AddTrackCamera(110 * kOne, 210 * kOne);
    const std::int32_t before = gDisplayedCamera[0].mMatrix.m[3][1];
    // A switch returns the kind it leaves, and during a blend that is the blend itself, which is
    // how a refused request shows.
    EXPECT_EQ(SetCameraMode(0, c.kind, 1, 0), kCameraKindNearChase);
    EXPECT_EQ(gnCameraBlendLength[0], c.ticks);
    UpdateCamera(0);
    EXPECT_EQ(gDisplayedCamera[0].nKind, kCameraKindBlend);
    EXPECT_EQ(gDisplayedCamera[0].mMatrix.m[3][1], before) << "the first blended tick shows the old view";
    EXPECT_EQ(SetCameraMode(0, kCameraKindBonnet, 1, 0), kCameraKindBlend) << "no switch while a blend runs";
    std::int32_t last = 0;
    // With 25 ticks, the update above showed step 0 and this loop shows steps 1 to 24; the update
    // after it, the 26th, is the first to show the new kind.
    for (int t = 1; t < c.ticks; ++t) {
        UpdateCamera(0);
        ASSERT_EQ(gDisplayedCamera[0].nKind, kCameraKindBlend) << t;
        // The far chase eye climbs from 6.5 to 7, so its height may not fall on the way. The track
        // camera rows make no such promise here.
        if (c.kind == kCameraKindFarChase) {
            EXPECT_GE(gDisplayedCamera[0].mMatrix.m[3][1], last) << "the eye rises steadily";
        }
        last = gDisplayedCamera[0].mMatrix.m[3][1];
    }
    UpdateCamera(0);
    EXPECT_EQ(gDisplayedCamera[0].nKind, c.kind == kCameraKindTrack && c.trackCameras == 0 ? kCameraKindOffsetRandom : c.kind);
    EXPECT_EQ(gnCameraBlendTicks[0], -1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlendLengths,
    testing::Values(BLEND_LENGTH_CASE{"FarChase25", false, kCameraKindFarChase, 0, 25},
                    BLEND_LENGTH_CASE{"FarChase50", true, kCameraKindFarChase, 0, 50},
                    BLEND_LENGTH_CASE{"Track25", false, kCameraKindTrack, 1, 50},
                    BLEND_LENGTH_CASE{"Track50", true, kCameraKindTrack, 1, 100}),
    [](const testing::TestParamInfo<BLEND_LENGTH_CASE>& info) { return info.param.name; });

// A blend is asked for in both directions and refused in both. The switch raises the cut flag, and
// the next tick moves it on to the last-tick flag, so a cut is marked for one tick.
TEST_F(GameCameras, TheCockpitIsEnteredAndLeftWithACut)
{
    SetCameraMode(0, kCameraKindCockpit, 1, 0);
    EXPECT_EQ(gnCameraBlendTicks[0], -1);
    EXPECT_EQ(gboCameraCut[0], 1);
    UpdateCamera(0);
    EXPECT_EQ(gDisplayedCamera[0].nKind, kCameraKindCockpit);
    EXPECT_EQ(gboCameraCutLastTick[0], 1);
    EXPECT_EQ(gboCameraCut[0], 0);
    EXPECT_EQ(gaCockpit[0].boInteriorShown, 1);
    SetCameraMode(0, kCameraKindFarChase, 1, 0);
    EXPECT_EQ(gnCameraBlendTicks[0], -1);
    EXPECT_EQ(gaCockpit[0].boInteriorShown, 0) << "leaving the cockpit takes its interior away";
}

// The draw mask has a bit for each viewport: clearing bit 0 turns 0xFF into 0xFE and hides the
// wheel from the first player while others still see it.
TEST_F(GameCameras, AnInCarViewHidesItsCarsBodyWhileItIsCurrentAndTheSoundsFollowTheView)
{
    QV_ACTOR* wheel = QvCreateActor(nullptr);
    ASSERT_NE(wheel, nullptr);
    gaCarDynamics[0].auWheelActor[0] = RefOfActor(wheel);
    wheel->uDrawMask = 0xFF;
    // The surface noise's view set: 0 inside the car, 2 in the far chase.
    gnSurfaceViewSet = 1;
    // The view set was put at 1 beforehand, a value neither view here uses, so reading 0 proves
    // that the switch wrote it.
    CutTo(kCameraKindBonnet);
    EXPECT_EQ(wheel->uDrawMask, 0xFE) << "hidden from its own player's viewport";
    EXPECT_EQ(gnSurfaceViewSet, 0);

    SetCameraMode(0, kCameraKindFarChase, 1, 0);
    EXPECT_EQ(wheel->uDrawMask, 0xFF) << "drawn everywhere again as the blend away begins";
    EXPECT_EQ(gnSurfaceViewSet, 0) << "the sounds change when the blend ends";
    // Twenty-six updates: 25 blended ticks and the one that ends the blend.
    for (int t = 0; t <= 25; ++t)
        UpdateCamera(0);
    ASSERT_EQ(gDisplayedCamera[0].nKind, kCameraKindFarChase);
    EXPECT_EQ(gnSurfaceViewSet, 2);

    SetCameraMode(0, kCameraKindEye, 1, 0);
    UpdateCamera(0);
    // With the update before it this makes 25, the last blended tick. The body may vanish on the
    // 26th and no sooner, or the player would see it go while still outside.
    for (int t = 0; t < 24; ++t)
        UpdateCamera(0);
    EXPECT_EQ(wheel->uDrawMask, 0xFF) << "the body stays while the eye view is blended in";
    UpdateCamera(0);
    ASSERT_EQ(gDisplayedCamera[0].nKind, kCameraKindEye);
    EXPECT_EQ(wheel->uDrawMask, 0xFE);
    // The car lets go of the wheel before the actor is deleted, so that no clean-up follows the
    // reference to something gone.
    gaCarDynamics[0].auWheelActor[0] = kNoRef;
    QvDeleteActorTree(wheel);
}

TEST_F(GameCameras, TheInCarEyeRisesWithTheBody)
{
    struct Case {
        std::int32_t depth, bump;
        bool bouncing;
        std::int16_t night;
        std::int32_t rise;
    };
    // The wheel depth lifts the eye by its full amount. The bump offset counts only while the
    // bouncing bonus is on. The night event lifts past -150: at -160 it is 10 steps beyond, and 10
    // times 0x51E is about 0.2.
    const Case kCases[] = {
        {kOne / 4, 0, false, 0, kOne / 4},
        {0, kOne / 2, false, 0, 0},
        {0, kOne / 2, true, 0, kOne / 2},
        {0, 0, false, -150, 0},
        {0, 0, false, -160, 10 * 0x51E},
    };
    CutTo(kCameraKindBonnet);
    const std::int32_t rest = gDisplayedCamera[0].mMatrix.m[3][1];
    for (const Case& c : kCases) {
        // Every input is written in each round, so no case inherits a rise from the one before;
        // the last also leaves the bonus off.
        CAR_DYNAMICS& car = gaCarDynamics[0];
        car.nWheelTopDepth = c.depth;
        car.anBumpOffset[0] = c.bump;
        car.nNightEvent = c.night;
        SetBonus(38, 1, c.bouncing);
        UpdateCamera(0);
        EXPECT_EQ(gDisplayedCamera[0].mMatrix.m[3][1] - rest, c.rise) << c.depth << " " << c.bump << " " << c.night;
    }
}

TEST_F(GameCameras, AChaseViewLevelsOutOnceTheCarsRollHasBegun)
{
    // The car lies on its side: its up axis along x.
    constexpr std::int32_t kOnItsSide[3][3] = {{0, 0, kOne}, {kOne, 0, 0}, {0, kOne, 0}};
    CAR_DYNAMICS& car = gaCarDynamics[0];
    car.boAtRest = 0;
    car.mCar = Pose(kOnItsSide, {100 * kOne, 5 * kOne, 200 * kOne});
    car.boRolling = 1;
    for (int t = 0; t < 5; ++t)
        UpdateCamera(0);
    // The x part of the view's up axis measures its lean: 0 is level and one is flat on its side.
    // After five ticks it must have passed a tenth.
    EXPECT_GT(gDisplayedCamera[0].mMatrix.m[1][0], kOne / 10) << "a car tumbling without a roll is followed";
    car.mCar = Pose(kCar, {100 * kOne, 5 * kOne, 200 * kOne});
    // Snapping on to the upright car gives the second half a level start; otherwise the lean of
    // the first half would still be easing off.
    SnapCamera(0);
    car.mCar = Pose(kOnItsSide, {100 * kOne, 5 * kOne, 200 * kOne});
    // This flag, and not boRolling, makes the view stop following the car's up axis. Thirty ticks
    // leave ample time for a lean to show if it were still followed.
    car.boRollBegun = 1;
    for (int t = 0; t < 30; ++t)
        UpdateCamera(0);
    EXPECT_NEAR(gDisplayedCamera[0].mMatrix.m[1][1], kOne, 4) << "the view stays level";
}

// The pause menu's split-screen layout switch, while the stage stands still, shows both players'
// cameras placed for where their cars are at once, with nothing left to blend from.
TEST_F(GameCameras, ThePauseLayoutSwitchShowsTheCamerasAtOnce)
{
    const BOOL savedLayout = gboSplitScreenHorizontal;
    gboSplitScreenHorizontal = FALSE;
    m_gameData.uMode = GAME_MODE_SINGLE_RALLY | 1 << MODE_ARRANGEMENT_SHIFT;
    gnNumViewports = 2;
    // Run again after the viewport count has changed, so that the second player's camera is set up
    // for two screens.
    InitCameras();
    ASSERT_LT(Value(gDisplayedCamera[1].mMatrix.m[3][2]), 200.0) << "behind the car at 200";
    for (int k = 0; k < 2; ++k) {
        // The cars jump 30 ahead without a camera update, as nothing ticks in a pause. The cameras
        // are now out of date, and the layout switch alone has to bring them up.
        gaCarDynamics[k].mCar = Pose(kCar, {100 * kOne, 5 * kOne, 230 * kOne});
        gaCarDynamics[k].vPosition = {100 * kOne, 5 * kOne, 230 * kOne};
    }
    ResetPauseState();
    DoPauseMode(0);
    ASSERT_EQ(StartPauseMenu(), 1);
    QV_MENU* view = CurrentPauseMenu()->aItems[1].pSubmenu;
    QV_MENU_ITEM* layout = QvGetMenuItem(view, 4);
    ASSERT_NE(layout, nullptr);
    // The item applies its value as it is drawn, so changing the value and drawing it once stands
    // in for the player's key.
    layout->nValue = 1;
    layout->pDraw(view, layout, 1);
    EXPECT_TRUE(gboSplitScreenHorizontal);
    for (int player = 0; player < 2; ++player) {
        // Each player owns two neighbouring views, and the swap flag tells which is current: for
        // player 1 that is index 3, or 2 when swapped.
        const CAMERA_VIEW& current = gCameraViews[2 * player + (gboCameraSwap[player] ? 0 : 1)];
        EXPECT_GT(Value(gDisplayedCamera[player].mMatrix.m[3][2]), 215.0) << player << ": behind the car at 230";
        EXPECT_EQ(gDisplayedCamera[player].mMatrix.m[3][2], current.mMatrix.m[3][2]) << player;
        // With the previous and displayed views equal, a frame interpolated at any fraction shows
        // the same place.
        EXPECT_EQ(gPreviousCamera[player].mMatrix.m[3][2], gDisplayedCamera[player].mMatrix.m[3][2]) << player;
    }
    PauseResume();
    PauseResumed();
    ResetPauseState();
    gboSplitScreenHorizontal = savedLayout;
}

// Flat ground over the stage fixture's car, at a height the test chooses.
class GroundLift : public GameCameras {
protected:
    // Ten cells of 10 a side cover x 50 to 150 and z 150 to 250, with the car in the middle and
    // the chase eye at z 194 inside. A second call replaces the ground.
    void Ground(std::int32_t height)
    {
        const mkdata::HpcMesh mesh = mkdata::HpcGridMesh(
            50 * kOne, 150 * kOne, 10, 10, 10 * kOne, [height](std::int32_t, std::int32_t) { return height; },
            [](int, int) { return std::int16_t{10}; });
        m_bytes = mkdata::HpcBytes(mkdata::HpcBuild(mesh));
        ASSERT_EQ(m_stage.Load(m_bytes), 1);
    }
    void TearDown() override
    {
        // The ground is left first, before the fixture below takes down the stage it belongs to.
        m_stage.Leave();
        GameCameras::TearDown();
    }

    // Declared before the stage that is loaded from it, so the bytes are destroyed after it.
    std::vector<std::uint8_t> m_bytes;
    HeightStage m_stage;
};

// The eye is at 6.5. Ground at 6 asks for at least 7, hence a lift of 0.5 in the very first frame.
// Once the ground drops to 3 no lift is needed, and each frame keeps 95 per cent of the last:
// 0.475, then 0.45125.
TEST_F(GroundLift, ACameraTooNearTheGroundRisesAtOnceAndSettlesBackOverAFewFrames)
{
    InterpolateCamera(0, kOne);
    EXPECT_EQ(gnCameraLift[0], 0) << "a camera over no ground stays where it is";
    const std::int32_t eye = gDisplayedCamera[0].mMatrix.m[3][1];  // 1.5 over the car

    Ground(6 * kOne);
    InterpolateCamera(0, kOne);
    EXPECT_EQ(gnCameraLift[0], kOne / 2) << "kept 1.0 over the ground";
    EXPECT_EQ(gpCameraActor[0]->LocalMatrix.m[3][1], eye + kOne / 2);
    EXPECT_LT(gpCameraActor[0]->LocalMatrix.m[2][1], 0) << "the lifted view tilts down toward the car";

    Ground(3 * kOne);
    const double kept[] = {0.475, 0.45125};
    for (double lift : kept) {
        InterpolateCamera(0, kOne);
        EXPECT_NEAR(Value(gnCameraLift[0]), lift, 0.0002);
    }
}

TEST_F(GameCameras, ATrackCameraKindWithoutATrackCameraTakesTheRandomOffsetShot)
{
    SetCameraMode(0, kCameraKindTrack, 0, -1);
    UpdateCamera(0);
    EXPECT_EQ(gDisplayedCamera[0].nKind, kCameraKindOffsetRandom);
    // The director is given a car to follow but an empty camera list, so the fallback shot has to
    // stay.
    SetCameraTarget(1, 1, 0, 0);
    UpdateCamera(0);
    EXPECT_EQ(gDisplayedCamera[0].nKind, kCameraKindOffsetRandom) << "the director finds no camera to hold";
}

// The kind a switch leaves is the one the player saw: the random offset shot for a track camera
// without a number, the track camera for one with.
TEST_F(GameCameras, ASwitchReturnsTheKindATrackCameraRequestBecame)
{
    SetCameraMode(0, kCameraKindTrack, 0, -1);
    UpdateCamera(0);
    EXPECT_EQ(SetCameraMode(0, 5, 0, 0), kCameraKindOffsetRandom);
    // The fixture's list is empty here: the number given, not the count of cameras, makes this a
    // track camera shot.
    SetCameraMode(0, kCameraKindTrack, 0, 3);
    UpdateCamera(0);
    EXPECT_EQ(SetCameraMode(0, 5, 0, 0), kCameraKindTrack);
}

TEST_F(GameCameras, SnappingATrackCameraWhenNoneIsNearFallsBackOnTheRandomOffsetShot)
{
    AddTrackCamera(110 * kOne, 210 * kOne);
    CutTo(kCameraKindTrack);
    ASSERT_EQ(gDisplayedCamera[0].nKind, kCameraKindTrack);
    // Emptying the list after the shot has begun makes the snap's own search fail, a different
    // road to the fallback from a request that never had a camera.
    gnNumTrackCameras = 0;
    SnapCamera(0);
    UpdateCamera(0);
    EXPECT_EQ(gDisplayedCamera[0].nKind, kCameraKindOffsetRandom);
}

TEST_F(GameCameras, TheDirectorHoldsTheNearestTrackCamera)
{
    AddTrackCamera(500 * kOne, 500 * kOne);
    AddTrackCamera(110 * kOne, 190 * kOne);
    SetCameraTarget(1, 1, 0, 0);
    UpdateCamera(0);
    EXPECT_EQ(gDisplayedCamera[0].nKind, kCameraKindTrack);
    EXPECT_EQ(gDisplayedCamera[0].nTrackCamera, 1);
    EXPECT_EQ(gnShotTicks[0], -1);
}

// Three seconds at 25 ticks are 75. After 74 updates the chase must still stand; the two that
// follow reach the limit and show camera 0.
TEST_F(GameCameras, TheDirectorCutsToATrackCameraAfterThreeSecondsOfAnotherShot)
{
    SetCameraTarget(1, 0, 0, 0);
    AddTrackCamera(140 * kOne, 200 * kOne);
    for (int t = 0; t < 74; ++t)
        UpdateCamera(0);
    EXPECT_EQ(gDisplayedCamera[0].nKind, kCameraKindNearChase) << "the shot has not run three seconds yet";
    gnLastNearestTrackCam[0] = -1;
    UpdateCamera(0);
    UpdateCamera(0);
    EXPECT_EQ(gDisplayedCamera[0].nKind, kCameraKindTrack);
    EXPECT_EQ(gDisplayedCamera[0].nTrackCamera, 0);
}

TEST_F(GameCameras, TheDirectorIgnoresTrackCamerasBeyondRange)
{
    SetCameraTarget(1, 0, 0, 0);
    AddTrackCamera(150 * kOne, 250 * kOne);  // 50 along each axis: over 75 in a straight line
    // Eighty ticks outlast the 75 after which the director would cut, so distance is what keeps
    // the chase view on.
    for (int t = 0; t < 80; ++t)
        UpdateCamera(0);
    EXPECT_EQ(gDisplayedCamera[0].nKind, kCameraKindNearChase);
}

TEST_F(GameCameras, TheSecondPlayersDirectorWatchesTheSecondCar)
{
    gnNumViewports = 2;
    InitCameras();
    ASSERT_LT(Value(gDisplayedCamera[1].mMatrix.m[3][2]), 200.0) << "behind the car at 200";
    // The car's position is held both as a vector and in its matrix; both are moved so that they
    // agree whichever the camera code reads. Camera 0 stays beside the first car, so choosing it
    // would betray the wrong target.
    gaCarDynamics[1].vPosition = {-300 * kOne, 5 * kOne, 0};
    gaCarDynamics[1].mCar.m[3][0] = -300 * kOne;
    gaCarDynamics[1].mCar.m[3][2] = 0;
    AddTrackCamera(110 * kOne, 200 * kOne);
    AddTrackCamera(-310 * kOne, 0);
    SetCameraTarget(1, 1, 1, 1);
    UpdateCamera(1);
    EXPECT_EQ(gDisplayedCamera[1].nTrackCamera, 1);
    EXPECT_EQ(GetCameraView(1), 1);
}

// The end-of-stage replay of a network race may follow another player's car: it has no physics
// here, only the pose its machine last sent, which the display history of its car slot holds.
TEST_F(GameCameras, TheDirectorFollowsARemoteCarWhereItsMachineSaysItIs)
{
    const QV_MATRIX saved = FollowRemoteCar();
    // Results are copied out first and the globals restored before the checks, so a failing check
    // can't leave the remote pose or the network flag behind.
    const int nearest = FindNearestTrackCamera(2, nullptr);
    const CAMERA_VIEW shown = gDisplayedCamera[0];
    gaBodyPose[2][kPoseCurrent] = saved;
    gboNetworkGame = 0;

    EXPECT_EQ(nearest, 1);
    EXPECT_EQ(GetCameraView(0), 2);
    EXPECT_EQ(shown.nKind, kCameraKindTrack);
    EXPECT_EQ(shown.nTrackCamera, 1);
    EXPECT_GT(shown.mMatrix.m[2][0], kOne / 2) << "the track camera at x -310 looks along +x at the car at -300";
}

// The replay moves off a player who has left only on its next tick: the tick that hears of the
// leaving still places the camera, and it must look where that car was last seen.
TEST_F(GameCameras, TheDirectorKeepsToWhereAPlayerWhoLeftWasLastSeen)
{
    const QV_MATRIX saved = FollowRemoteCar();
    // The player goes inactive while the slot's pose stays, and the next update must still aim by
    // that pose.
    m_gameData.NetPlayers.aPlayers[1].uActive = 0;
    UpdateCamera(0);
    const int nearest = FindNearestTrackCamera(2, nullptr);
    const CAMERA_VIEW shown = gDisplayedCamera[0];
    gaBodyPose[2][kPoseCurrent] = saved;
    gboNetworkGame = 0;

    EXPECT_EQ(nearest, 1);
    EXPECT_EQ(shown.nTrackCamera, 1);
    EXPECT_GT(shown.mMatrix.m[2][0], kOne / 2) << "the track camera at x -310 still looks along +x at -300";
}

// from and to are camera kinds, but the record stores its own codes: 0 near chase, 1 far chase, 2
// eye, 3 bonnet, 4 cockpit. The fixed offset view has none, so reaching it leaves the record
// alone.
struct CYCLE_CASE {
    const char* name;
    bool bonus;
    bool medium;
    int from;
    int to;
    int preferred;  // bits 2-6 of the player record's view byte after the cycle, -1 unchanged
};

class CycleViews : public GameCameras, public testing::WithParamInterface<CYCLE_CASE> {};

TEST_P(CycleViews, StepToTheNextAcceptableKind)
{
    const CYCLE_CASE& c = GetParam();
    SetBonus(37, 2, c.bonus);
    gboMediumDetailCar = c.medium;
    // Bits 0, 1 and 7 are set around an empty preference field, so a careless write would show.
    // With the cockpit, code 4, the byte becomes 0x83 | 0x10 = 0x93.
    m_gameData.aPlayers[0].uViewFlags = 0x83;
    CutTo(c.from);
    CycleCameraView(0);
    UpdateCamera(0);
    UpdateCamera(0);
    // Entering or leaving the cockpit is a cut and is over after the two updates; any other step
    // blends for 25 ticks, which the extra 30 outlast.
    const bool cut = c.from == kCameraKindCockpit || c.to == kCameraKindCockpit;
    for (int t = 0; t < 30 && !cut; ++t)
        UpdateCamera(0);
    EXPECT_EQ(gDisplayedCamera[0].nKind, c.to);
    const int expected = c.preferred < 0 ? 0x83 : 0x83 | (c.preferred << 2);
    EXPECT_EQ(m_gameData.aPlayers[0].uViewFlags, expected) << "the other bits stay";
    gboMediumDetailCar = 0;
}

// From the far chase the cycle wraps to the bonnet, unless bonus 37 puts the fixed offset view in
// between. Medium detail has no cockpit, so the eye steps straight on to the near chase.
INSTANTIATE_TEST_SUITE_P(
    Table, CycleViews,
    testing::Values(CYCLE_CASE{"BonnetToEye", false, false, 1, 2, 2}, CYCLE_CASE{"EyeToCockpit", false, false, 2, 3, 4},
                    CYCLE_CASE{"MediumDetailSkipsTheCockpit", false, true, 2, 5, 0},
                    CYCLE_CASE{"CockpitToNearChase", false, false, 3, 5, 0},
                    CYCLE_CASE{"FarChaseWrapsToBonnet", false, false, 6, 1, 3},
                    CYCLE_CASE{"BonusFarChaseToFixedOffset", true, false, 6, 7, -1},
                    CYCLE_CASE{"BonusFixedOffsetToNearChase", true, false, 7, 5, 0}),
    [](const testing::TestParamInfo<CYCLE_CASE>& info) { return info.param.name; });

// Outside a blend, a cycle from the far chase would store the bonnet's code 3. Here it stores 1,
// and the blend under way ends on the far chase undisturbed.
TEST_F(GameCameras, ACycleDuringABlendStoresThePreferenceOnly)
{
    SetCameraMode(0, kCameraKindFarChase, 1, 0);
    UpdateCamera(0);
    CycleCameraView(0);
    EXPECT_EQ((m_gameData.aPlayers[0].uViewFlags >> 2) & 0x1F, 1) << "from the far chase's slot: far chase";
    for (int t = 0; t < 30; ++t)
        UpdateCamera(0);
    EXPECT_EQ(gDisplayedCamera[0].nKind, kCameraKindFarChase);
}

struct PREFERRED_CASE {
    std::uint8_t preferred;
    bool medium;
    int kind;
};

class PreferredViews : public GameCameras, public testing::WithParamInterface<PREFERRED_CASE> {};

// The stored codes map to kinds in an order of their own. A cockpit preference falls back to the
// eye at medium detail, and codes past the table, such as 9 or 0x1F, give the near chase.
TEST_P(PreferredViews, PutThePlayerOnTheKindOfTheRecord)
{
    const PREFERRED_CASE& c = GetParam();
    gboMediumDetailCar = c.medium;
    m_gameData.aPlayers[0].uViewFlags = static_cast<BYTE>(c.preferred << 2);
    SetCameraForCarState(0, 0);
    UpdateCamera(0);
    EXPECT_EQ(gDisplayedCamera[0].nKind, c.kind);
    gboMediumDetailCar = 0;
}

INSTANTIATE_TEST_SUITE_P(Table, PreferredViews,
                         testing::Values(PREFERRED_CASE{0, false, 5}, PREFERRED_CASE{1, false, 6},
                                         PREFERRED_CASE{2, false, 2}, PREFERRED_CASE{3, false, 1},
                                         PREFERRED_CASE{4, false, 3}, PREFERRED_CASE{4, true, 2},
                                         PREFERRED_CASE{9, false, 5}, PREFERRED_CASE{0x1F, false, 5}));

// The car moves from 200 to 202, so the chase eye goes from 194 to 196 and half way between them
// is 195.
TEST_F(GameCameras, TheFrameIsPlacedBetweenTheLastTwoTicks)
{
    gaCarDynamics[0].boAtRest = 0;
    gaCarDynamics[0].mCar.m[3][2] += 2 * kOne;
    UpdateCamera(0);
    InterpolateCamera(0, kOne / 2);
    ASSERT_NE(gpCameraActor[0], nullptr);
    EXPECT_NEAR(Value(gpCameraActor[0]->LocalMatrix.m[3][2]), 195.0, 0.001);
    EXPECT_EQ(gnCameraNearPlane[0], kOne);
    EXPECT_EQ(gnCameraSeeThrough[0], 5 * kOne);
}

// The draw distance option scales each stage's distances once, however near the new stage's
// distance lies to what the last stage's came to.
TEST_F(GameCameras, EachStagesDrawDistanceIsScaledByTheDetailOption)
{
    // Detail 0, 1 and 2 scale by a half, three quarters and one. In the first two rows the last
    // stage's scaled distance equals the new stage's raw one, 200 x 0.5 = 100 and 200 x 0.75 =
    // 150, so code that took an equal value for one already scaled would fail to scale it.
    const struct {
        BYTE detail;
        std::int32_t lastStage, stage;
        double shown;
    } kCases[] = {{0, 200, 100, 50.0}, {1, 200, 150, 112.5}, {2, 200, 100, 100.0}, {0, 120, 200, 100.0}};
    QV_2D_DEVICE screen{};
    screen.Width = 640;
    screen.Height = 480;
    // The display points at a local variable from here on, so it must be put back before the
    // function returns.
    QV_2D_DEVICE* const savedScreen = std::exchange(d2d, &screen);
    for (const auto& c : kCases) {
        m_gameData.Options.Graphics.auViewDetail[0] = m_gameData.Options.Graphics.auViewDetail[1] = c.detail;
        for (const std::int32_t distance : {c.lastStage, c.stage}) {
            const HORIZON_SETTINGS settings = {0, distance * kOne, distance * kOne, distance * kOne};
            LoadHorizonSettings(Write("st.ars", mkdata::MakeHorizonSettingsFile(settings)));
            CameraFieldOfView(0);
        }
        EXPECT_DOUBLE_EQ(Value(gnTrackClipDistance), c.shown) << c.lastStage << " then " << c.stage;
        EXPECT_DOUBLE_EQ(Value(gnObjectClipDistance), c.shown) << c.lastStage << " then " << c.stage;
    }
    d2d = savedScreen;
}

// The bonnet view rides with the car: over a tick the camera moves as the car did, and the layout
// switch's re-aim, which shows the cameras at once, leaves no movement behind it.
TEST_F(GameCameras, TheCameraMovesOverATickAsTheCarItRidesOn)
{
    CutTo(kCameraKindBonnet);
    gaCarDynamics[0].mCar = Pose(kCar, {103 * kOne, 5 * kOne + kOne / 2, 198 * kOne});
    UpdateCamera(0);
    // Filled with 9s so that a zero read later must have been written, and an untouched vector can
    // be told from a zero one.
    QV_VECTOR motion{9, 9, 9};
    CameraMotion(&motion, 0);
    EXPECT_EQ(motion.x, 3 * kOne);
    EXPECT_EQ(motion.y, kOne / 2);
    EXPECT_EQ(motion.z, -2 * kOne);
    // Re-aiming makes the previous view equal to the displayed one, so the difference over the
    // tick is nil.
    UpdateReplayCamera(0);
    CameraMotion(&motion, 0);
    EXPECT_EQ(motion.x, 0);
    EXPECT_EQ(motion.y, 0);
    EXPECT_EQ(motion.z, 0);
    motion = {9, 9, 9};
    // Viewports are numbered 0 and 1; for any other the vector is left as the caller had it.
    CameraMotion(&motion, 2);
    EXPECT_EQ(motion.x, 9) << "no third viewport";
}

struct HEADING_CASE {
    std::int32_t x, z;
    int heading;
};

class Headings : public GameCameras, public testing::WithParamInterface<HEADING_CASE> {};

// Heading 0 is along z and grows toward plus x, 4096 to the turn: (1, -1) lies at 135 degrees, or
// 1536. Directions toward minus x come out negative, and straight back is 2048.
TEST_P(Headings, FollowTheViewDirection)
{
    const HEADING_CASE& c = GetParam();
    gDisplayedCamera[0].mMatrix.m[2][0] = c.x;
    gDisplayedCamera[0].mMatrix.m[2][1] = 0;
    gDisplayedCamera[0].mMatrix.m[2][2] = c.z;
    std::int16_t heading = 99;
    CameraHeadingToTarget(&heading, 0);
    EXPECT_NEAR(heading, c.heading, 2);
}

INSTANTIATE_TEST_SUITE_P(Table, Headings,
                         testing::Values(HEADING_CASE{0, kOne, 0}, HEADING_CASE{kOne, 0, 1024},
                                         HEADING_CASE{-kOne, 0, -1024}, HEADING_CASE{0, -kOne, 2048},
                                         HEADING_CASE{46341, -46341, 1536}));

}  // namespace
