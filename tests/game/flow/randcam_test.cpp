// The fixed-offset, random-shot and random-offset replay cameras.
#include "game/flow/randcam.h"

#include "engine/3d/matrixop.h"
#include "engine/sys/rand.h"
#include "game/flow/superspecial.h"
#include "stagefixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// One unit in 16.16 fixed point: positions, offsets and view values below are multiples or
// fractions of it, so 40960 is 0.625.
constexpr std::int32_t kOne = 65536;

// Holds one camera record and one target matrix for the tests to pass to the camera functions; the
// resulting shot is then read from the global gaRandomCam[0].
class ReplayCams : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        gboFiftyHertz = 0;
        // The target is unrotated and its position sits in row 3, at (100, 5, -40), so expected
        // camera positions can be worked out by plain addition.
        MatrixIdentity(&m_target);
        m_target.m[3][0] = 100 * kOne;
        m_target.m[3][1] = 5 * kOne;
        m_target.m[3][2] = -40 * kOne;
        // A fixed seed makes the draws repeat from run to run, which the tests on sets and ranges
        // of random shots rely on.
        QvSrand(7);
    }
    void TearDown() override
    {
        gboFiftyHertz = 0;
        StageFixture::TearDown();
    }

    // Starts the random camera again for each draw and collects the kinds it chose. Comparing the
    // set for equality checks both that each listed kind turns up and that no other does, so the
    // number of draws must be large enough to reach them all.
    std::set<int> DrawnKinds(int draws)
    {
        std::set<int> kinds;
        for (int i = 0; i < draws; ++i) {
            RandomCam_Init(&m_camera, &m_target);
            kinds.insert(gaRandomCam[0].uShotKind);
        }
        return kinds;
    }

    CAMERA_RECORD m_camera{};
    QV_MATRIX m_target{};
};

TEST_F(ReplayCams, ShotKindsFollowTheStageRules)
{
    struct Case {
        int country;
        int stage;
        std::set<int> kinds;
    };
    const Case cases[] = {
        {0, 0, {0, 1, 2, 3}},
        {5, 2, {1, 2}},
        {5, 3, {1, 2}},
        {5, 4, {0, 1, 2, 3}},
        {3, 4, {1, 2}},
        {6, 4, {0, 1}},
    };
    for (const Case& c : cases) {
        // The country fills the low four bits and the stage the bits above: country 5, stage 2
        // packs to 5 + 32 = 37.
        m_gameData.uRallyStage = static_cast<BYTE>(c.country | (c.stage << 4));
        EXPECT_EQ(DrawnKinds(400), c.kinds) << c.country << "/" << c.stage;
    }
}

// On a super-special stage every shot is one of the two side shots, the one for the side of the
// course the filmed car started on.
TEST_F(ReplayCams, SuperSpecialShotsFollowTheFilmedCarsSide)
{
    struct Case {
        int car;
        int playersSide;
        int kind;
    };
    // Kind 4 goes with side 1 and kind 5 with side 0. The cars take opposite sides, so for {1, 1,
    // 5} car 1 is on side 1 - 1 = 0 and gets kind 5.
    const Case cases[] = {{0, 1, 4}, {0, 0, 5}, {1, 1, 5}, {1, 0, 4}};
    m_gameData.uRallyStage = static_cast<BYTE>(1 | (6 << 4));
    for (const Case& c : cases) {
        gauSuperSpecialCarSide[0] = static_cast<std::uint8_t>(c.playersSide);
        gauSuperSpecialCarSide[1] = static_cast<std::uint8_t>(1 - c.playersSide);
        m_camera.uTarget = static_cast<std::uint8_t>(c.car);
        EXPECT_EQ(DrawnKinds(20), std::set<int>{c.kind}) << "car " << c.car << ", side " << c.playersSide;
    }
    gauSuperSpecialCarSide[0] = gauSuperSpecialCarSide[1] = 0;
}

TEST_F(ReplayCams, ShotEasesToTheRestPositionInThreeSeconds)
{
    for (bool fifty : {false, true}) {
        gboFiftyHertz = fifty;
        RandomCam_Init(&m_camera, &m_target);
        // Three seconds at 50 or 25 ticks a second.
        const int ticks = fifty ? 150 : 75;
        for (int tick = 0; tick < ticks; ++tick)
            RandomCam_Follow(&m_camera, &m_target);
        EXPECT_EQ(gaRandomCam[0].nShotTimer, 0);
        RandomCam_Follow(&m_camera, &m_target);
        // The car's height of 5 plus 2 gives 7; the tolerance of 64 is about a thousandth of a
        // unit. The position is read after one more follow with the timer already at zero.
        EXPECT_NEAR(m_camera.mWorld.m[3][1], 7 * kOne, 64) << "2.0 above the car";
        EXPECT_EQ(m_camera.anView[4], 10 * kOne);
        EXPECT_EQ(m_camera.anView[3], 40960);
    }
}

TEST(ShotEase, CurvesByEndPoint)
{
    // This test runs without the fixture, so it builds the tables itself before the first ease.
    QvBuildTrigTables();
    // The second argument is where the ease ends. With the end at 1.0, half way gives a quarter;
    // with it at 45875 (0.7), an input of 50000 is past the end and gives exactly 1.0.
    EXPECT_EQ(ShotEase(kOne / 2, kOne), kOne / 4);
    EXPECT_EQ(ShotEase(50000, 45875), kOne);
    EXPECT_NEAR(ShotEase(45875, 45875), kOne, 16);
    EXPECT_EQ(ShotEase(0, 45875), 0);
}

TEST_F(ReplayCams, FixedOffsetCameraHangsTwentyUnitsUpAndAside)
{
    gaCarDynamics[0].vVelocity = {kOne, 0, 0};
    m_camera.uTarget = 0;
    OffsetCam_Init(&m_camera, &m_target, 1);
    const QV_VECTOR offset = gaRandomCam[0].vOffset;
    // An offset of length 20 along (1, 2, 1) has x = 20 / sqrt(6), about 8.165, and y twice that,
    // about 16.33.
    EXPECT_NEAR(offset.x, 535103, 256);  // 20 / sqrt(6), in fixed point
    EXPECT_NEAR(offset.y, 2 * 535103, 512);
    EXPECT_NEAR(m_camera.anView[4], 756740, 256);  // 11.55
    // Besides the car's 100 and the offset, the camera stands 5 units further along the axis of
    // the velocity.
    EXPECT_NEAR(m_camera.mWorld.m[3][0], 100 * kOne + 5 * kOne + offset.x, 8);
    gaCarDynamics[0].vVelocity = {17 * kOne, 0, 0};
    OffsetCam_Follow(&m_camera, &m_target);
    EXPECT_EQ(gaRandomCam[0].vLead.x, 2 * kOne);
}

TEST_F(ReplayCams, RandomOffsetCameraStaysWithinTenUnitsAndLooksAtTheCar)
{
    for (int draw = 0; draw < 50; ++draw) {
        OffsetCam_Init(&m_camera, &m_target, 0);
        const QV_VECTOR& offset = gaRandomCam[0].vOffset;
        const std::uint32_t length = QvVecLength(&offset);
        EXPECT_GE(length, 4 * kOne);
        EXPECT_LE(length, 10 * kOne + 64);
        EXPECT_GT(offset.y, 0);
        // Row 2 of the camera's matrix serves as its view direction, so a camera above the car
        // needs a negative y there.
        EXPECT_LT(m_camera.mWorld.m[2][1], 0) << "it looks down at the car";
    }
}

// The random and offset shots see through near scenery as the track cameras and chase views do:
// only the rally school's first two lessons and the one country keep it all solid. The lesson
// last visited in the school says nothing about a rally stage's cameras.
TEST_F(ReplayCams, ShotsSeeThroughNearSceneryOutsideTheFirstLessons)
{
    struct Case {
        const char* name;
        int inSchool;
        int task;
        int country;
        std::int32_t seeThrough;
    };
    // The second and third cases differ from the school ones only in the flag, so the stored task
    // must count only while it is set. The last uses task 2, leaving the country as the sole
    // reason for zero.
    const Case cases[] = {
        {"a rally stage, the school never visited", 0, 0, 0, 7 * kOne},
        {"a rally stage after the school's second lesson", 0, 1, 0, 7 * kOne},
        {"a rally stage after the school's third lesson", 0, 2, 0, 7 * kOne},
        {"the school's first lesson", 1, 0, 0, 0},
        {"the school's second lesson", 1, 1, 0, 0},
        {"the school's third lesson", 1, 2, 0, 7 * kOne},
        {"the solid country", 0, 2, 8, 0},
    };
    for (const Case& c : cases) {
        gboInRallySchool = c.inSchool;
        // The task sits in the top three bits: the third lesson, task 2, is stored as 64.
        m_gameData.uSchoolState = static_cast<BYTE>(c.task << 5);
        m_gameData.uRallyStage = static_cast<BYTE>(c.country);
        RandomCam_Init(&m_camera, &m_target);
        EXPECT_EQ(m_camera.anView[2], c.seeThrough) << "random shot: " << c.name;
        OffsetCam_Init(&m_camera, &m_target, 0);
        EXPECT_EQ(m_camera.anView[2], c.seeThrough) << "random offset: " << c.name;
    }
    // This class's own TearDown resets only the tick rate, so the school flag is cleared here for
    // the tests that follow.
    gboInRallySchool = 0;
}

}  // namespace
