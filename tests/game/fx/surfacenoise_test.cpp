// Surface noise: the classes a stage's surfaces load, the two loose classes under the wheels on
// their channel pairs, skids and the slide feeding a roll, the per-wheel tarmac skids and the
// dusty roll, the fades, the views, and the wet surfaces.
#include "game/fx/surfacenoise.h"

#include "mkdata/stage.h"
#include "soundfixture.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace sound_fixture;

// 55 miles an hour.
constexpr std::int32_t kSpeed55 = 53746;
// A slide of 0.7: 0.5 past the threshold.
constexpr std::int32_t kSlide = 45875;
constexpr const char* kStage = "d:\\game\\T\\T1.c3d";

class SurfaceNoise : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        ASSERT_TRUE(mkdata::WriteSurfaceSounds(DataFolder()));
    }

    // Loads the surface noise of a stage of these surfaces, or of one without a surface list;
    // returns how many samples it took.
    int Load(const std::vector<std::uint8_t>& surfaces, bool listed = true)
    {
        const std::vector<std::uint8_t> file = mkdata::MakeSurfaceFile(surfaces);
        mHome.Write("d/game/T/T1.srf", std::string(file.begin(), file.end()));
        if (!listed)
            std::filesystem::remove(mHome.path() + "/d/game/T/T1.srf");
        SurfaceNoise_Destroy();
        mFirstChannel = QvGetNumQChannels();
        mFirstSample = QvGetNumQSamples();
        SurfaceNoise_Load(kStage);
        return QvGetNumQSamples() - mFirstSample;
    }

    static void Wheels(std::int16_t s0, std::int16_t s1, std::int16_t s2, std::int16_t s3)
    {
        const std::int16_t surfaces[] = {s0, s1, s2, s3};
        for (int w = 0; w < 4; ++w)
            gaCarMechanics[0].anSurface[w] = surfaces[w];
    }

    static void Slide(std::int32_t side)
    {
        for (int w = 0; w < 4; ++w)
            gaCarMechanics[0].anSideSpeed[w] = side;
    }

    int Sample(int channel) const
    {
        const int sample = PlayingSample(mFirstChannel + channel);
        return sample < 0 ? -1 : sample - mFirstSample;
    }
    int Volume(int channel) const { return QvGetQChannelVolume(mFirstChannel + channel); }

    int mFirstChannel = 0;
    int mFirstSample = 0;
};

TEST_F(SurfaceNoise, AStageLoadsTheSamplesOfItsSurfacesClassesOnce)
{
    struct Case {
        std::vector<std::uint8_t> surfaces;
        int samples;
        bool wet;
    };
    const Case kCases[] = {
        {{10}, 6, false},         // gravel: three outside rolls, an inside roll, a skid of each
        {{10, 14, 15}, 6, false}, // quarry rolls on gravel's skids; another gravel adds nothing
        {{14}, 2, false},
        {{30, 42}, 6, false},     // mud ditch rolls on red gravel's skids
        {{0, 1, 200}, 8, true},   // tarmac skids only; an id beyond the table is no surface
        {{18, 11}, 10, true},
        {{}, 0, false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(Load(c.surfaces), c.samples) << c.surfaces.size();
        EXPECT_EQ(QvGetNumQChannels(), mFirstChannel + 4);
        EXPECT_EQ(SurfaceNoise_StageIsWet(), c.wet ? 1 : 0) << c.samples;
    }
    EXPECT_EQ(Load({10}, false), 0) << "no surface list, no sound";
}

TEST_F(SurfaceNoise, TwoLooseClassesRollOnTheirPairsByWheelsAndSpeedAndTheViewChoosesTheSamples)
{
    // Gravel (class 10) loads samples 0-5, grass (class 20) 6-9.
    ASSERT_EQ(Load({10, 18}), 10);
    struct Case {
        int cameraKind;
        std::set<int> gravelRolls;
        std::set<int> grassRolls;
        int gravelVolume;
    };
    const Case kCases[] = {
        {kCameraKindFarChase, {0, 1, 2}, {6}, 8000 * 75 * 8 / 1000},
        {kCameraKindNearChase, {0, 1, 2}, {6}, 8000 * 75 * 8 / 1000},
        {kCameraKindCockpit, {3}, {7, 8, 9}, 8000 * 100 * 8 / 1000},
    };
    for (const Case& c : kCases) {
        SurfaceNoise_SetView(0, c.cameraKind);
        EXPECT_EQ(Sample(0), -1) << "a new view stops the channels";
        gaCarDynamics[0].nSpeed = kSpeed55;
        Wheels(10, 10, 18, 18);
        SurfaceNoise_Update();
        EXPECT_EQ(c.gravelRolls.count(Sample(0)), 1u) << c.cameraKind << ": " << Sample(0);
        EXPECT_EQ(c.grassRolls.count(Sample(2)), 1u) << c.cameraKind << ": " << Sample(2);
        EXPECT_EQ(Sample(1), -1) << "no slide, no skid";
        EXPECT_EQ(Sample(3), -1);
        EXPECT_EQ(Volume(0), c.gravelVolume) << "two wheels at 55 mph";
        EXPECT_EQ(Volume(2), 12000 * 75 * 8 / 1000) << "three: the second wheel on the same surface counts twice";
    }
    SurfaceNoise_SetView(1, kCameraKindFarChase);
    EXPECT_NE(Sample(0), -1) << "the second player's views change nothing";
}

TEST_F(SurfaceNoise, SlidingWheelsSkidOnAClassWithSkidsAndLoudenTheRollOfOneWithout)
{
    ASSERT_EQ(Load({10, 18}), 10);
    SurfaceNoise_SetView(0, kCameraKindFarChase);
    gaCarDynamics[0].nSpeed = kSpeed55;
    Wheels(10, 10, 18, 18);
    Slide(kSlide);
    SurfaceNoise_Update();
    EXPECT_EQ(Sample(1), 4) << "gravel's outside skid";
    EXPECT_EQ(Volume(1), 8000 * 75 * 8 / 1000);
    EXPECT_EQ(Volume(2), (12000 + 8000) * 75 * 8 / 1000) << "grass has no skid: the slide adds to its roll";
    Slide(0);
    SurfaceNoise_Update();
    EXPECT_EQ(Sample(1), -1) << "a skid fading to 8000 or less ends";
    EXPECT_EQ(Volume(2), 12000 * 75 * 8 / 1000);

    Wheels(10, 10, 10, 10);
    const int faded[] = {7200 * 7 / 8, 7200 * 7 / 8 * 7 / 8};
    for (const int volume : faded) {
        SurfaceNoise_Update();
        EXPECT_EQ(Volume(2), volume) << "the grass fades when its wheels leave it";
    }
}

TEST_F(SurfaceNoise, OnTarmacEachWheelSkidsOnItsOwnChannelAndALoneLooseWheelIsNotHeard)
{
    ASSERT_EQ(Load({0, 18}), 12);
    SurfaceNoise_SetView(0, kCameraKindFarChase);
    gaCarDynamics[0].nSpeed = kSpeed55;
    Wheels(18, 0, 90, 0);
    Slide(kSlide);
    SurfaceNoise_Update();
    EXPECT_EQ(Sample(0), -1) << "one wheel on grass";
    EXPECT_EQ(gaCarMechanics[0].anSurface[2], 0) << "cobbles are tarmac";
    std::set<int> skids;
    for (int w = 1; w < 4; ++w) {
        EXPECT_GE(Sample(w), 0) << w;
        EXPECT_LT(Sample(w), 4) << "tarmac's outside skids";
        EXPECT_EQ(Volume(w), 12000 * 100 * 8 / 1000);
        skids.insert(Sample(w));
    }
    EXPECT_EQ(skids.size(), 3u) << "each wheel its own skid";
    gaCarDynamics[0].auCornerClear[3] = 1;
    SurfaceNoise_Update();
    EXPECT_EQ(Sample(3), -1) << "a wheel in the air stops skidding";
    Slide(0);
    SurfaceNoise_Update();
    EXPECT_EQ(Sample(1), -1);
}

TEST_F(SurfaceNoise, DustyTarmacSkidsThreeWheelsAndRollsOnTheFourthChannel)
{
    // Dusty tarmac (class 2): outside roll 0, inside roll 1, outside skids 2-7, inside 8-13.
    ASSERT_EQ(Load({2}), 14);
    SurfaceNoise_SetView(0, kCameraKindFarChase);
    gaCarDynamics[0].nSpeed = kSpeed55;
    Wheels(2, 4, 2, 2);
    Slide(kSlide);
    SurfaceNoise_Update();
    EXPECT_EQ(gaCarMechanics[0].anSurface[1], 2) << "surface 4 is dusty tarmac";
    for (int w = 0; w < 3; ++w) {
        EXPECT_GE(Sample(w), 2) << w;
        EXPECT_LE(Sample(w), 7) << w;
    }
    EXPECT_EQ(Sample(3), 0) << "the dusty roll";
    EXPECT_EQ(Volume(3), 16000 * 100 * 8 / 1000) << "as loud as four wheels";
    Wheels(0, 0, 0, 0);
    Slide(0);
    SurfaceNoise_Update();
    EXPECT_EQ(Volume(3), 12800 * 7 / 8) << "the roll fades off dusty tarmac";
}

// A stage's surface noise starts silent: the last stage's dusty roll, fading as it ended, does
// not set the fourth channel over this stage's skid of the fourth wheel.
TEST_F(SurfaceNoise, ANewStageCarriesNoFadeOfTheLastStagesRoll)
{
    ASSERT_EQ(Load({2}), 14);
    SurfaceNoise_SetView(0, kCameraKindFarChase);
    gaCarDynamics[0].nSpeed = kSpeed55;
    Wheels(2, 2, 2, 2);
    SurfaceNoise_Update();
    ASSERT_EQ(Sample(3), 0) << "the dusty roll";
    QvQSoundDestructor();
    QvInitQSound();
    ASSERT_EQ(Load({0}), 8);
    Wheels(0, 0, 0, 0);
    Slide(kSlide);
    SurfaceNoise_Update();
    EXPECT_EQ(Volume(3), 12000 * 100 * 8 / 1000) << "the fourth wheel's skid";
}

// A split-screen stage loads no surface noise: a view change there leaves alone the channels the
// surface sounds had in the stage before, which other sounds have taken.
TEST_F(SurfaceNoise, AViewChangeInASplitScreenStageLeavesTheChannelsOfTheStageBeforeAlone)
{
    ASSERT_EQ(Load({2}), 14);
    SurfaceNoise_Destroy();
    QvPlayQSample(mFirstSample, mFirstChannel, -1);
    SurfaceNoise_SetView(0, kCameraKindFarChase);
    EXPECT_EQ(Sample(0), 0);
}

TEST_F(SurfaceNoise, TheHoverBonusIsSilentAndWetSurfacesAreToldApart)
{
    ASSERT_EQ(Load({10, 11}), 6);
    SurfaceNoise_SetView(0, kCameraKindFarChase);
    gaCarDynamics[0].nSpeed = kSpeed55;
    Wheels(10, 10, 10, 10);
    gpGame_Data->auBonus[38 - 35] |= 1 << 1;
    SurfaceNoise_Update();
    EXPECT_EQ(Sample(0), -1);
    EXPECT_EQ(SurfaceNoise_WheelsOnWet(), 0);
    Wheels(10, 10, 11, 10);
    EXPECT_EQ(SurfaceNoise_WheelsOnWet(), 1);
}

}  // namespace
