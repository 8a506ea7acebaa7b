// The sound volumes, the car's listener and what is built on it: distance factors and scaled
// volumes, the pans of points around the listener (a point a sixteenth of a turn off centre pans
// to 39 degrees), the facing balance of the engine's front and rear, and the half-size pitch.
#include "game/fx/soundmix.h"

#include "soundfixture.h"

#include <vector>

namespace {

using namespace sound_fixture;

using SoundMix = SoundTest;

TEST_F(SoundMix, EachCategorysPercentageScalesTheChannelsSetThroughItsSetter)
{
    struct Case {
        void (*setPercent)(int);
        void (*setChannel)(int, int);
        int percent;
        int volume;
        int heard;
    };
    const Case kCases[] = {
        {SetEffectsVolume, SetEffectsChannelVolume, 100, 32767, 32767},
        {SetEffectsVolume, SetEffectsChannelVolume, 60, 10000, 6000},
        {SetEffectsVolume, SetEffectsChannelVolume, 0, 32767, 0},
        {SetSpeechVolume, SetSpeechChannelVolume, 20, 32000, 6400},
        {SetSpeechVolume, SetSpeechChannelVolume, 0, 32000, 0},
        {SetMusicVolume, SetMusicChannelVolume, 80, 30001, 24000},
    };
    QvOpenQChannel(0);
    for (const Case& c : kCases) {
        c.setPercent(c.percent);
        c.setChannel(0, c.volume);
        EXPECT_EQ(QvGetQChannelVolume(0), c.heard) << c.percent << " " << c.volume;
        c.setPercent(100);
    }
    SetSpeechVolume(0);
    SetEffectsChannelVolume(0, 20000);
    EXPECT_EQ(QvGetQChannelVolume(0), 20000) << "each category keeps its own percentage";
}

TEST_F(SoundMix, DistanceFactorsFallToNothingAtTwentyUnitsAndVolumesNeverBelowAThird)
{
    struct Case {
        QV_VECTOR camera;
        std::int32_t middle;
        int scaled;  // 30000 scaled by distance
    };
    const Case kCases[] = {
        {{0, 0, 0}, 1000, 30000},
        {{10 * kOne, 0, 0}, 750, 22500},
        {{0, 12 * kOne, 0}, 640, 19200},
        {{0, 0, -17 * kOne}, 277, 10000},
        {{20 * kOne, 0, 0}, 0, 10000},
        {{-500 * kOne, 0, 9000 * kOne}, 0, 10000},
    };
    gaCarDynamics[0].vHalfBox.x = 2 * kOne;
    for (const Case& c : kCases) {
        PlaceCamera(kCameraKindNearChase, c.camera);
        EXPECT_EQ(gaCarSoundListener[0].nMiddleFactor, c.middle) << c.camera.x << "," << c.camera.z;
        EXPECT_EQ(ScaleVolumeByDistance(0, 30000), c.scaled);
    }
    PlaceCamera(kCameraKindNearChase, {0, 0, -10 * kOne});
    EXPECT_EQ(gaCarSoundListener[0].nFrontFactor, 640) << "the front point is two units farther";
    EXPECT_EQ(gaCarSoundListener[0].nRearFactor, 840);
}

TEST_F(SoundMix, APointPansByItsAngleAroundTheListenerPushedOutwardsNearAnEighth)
{
    struct Case {
        QV_VECTOR point;
        int degrees;
    };
    const Case kCases[] = {
        {{0, 0, 10 * kOne}, 0},    {{0, 0, -10 * kOne}, 0},     {{10 * kOne, 0, 0}, 90},
        {{-10 * kOne, 0, 0}, -90}, {{10 * kOne, 0, 10 * kOne}, 90}, {{-7 * kOne, 0, -7 * kOne}, -90},
        {{542901, 0, 20 * kOne}, 39}, {{3000 * kOne, 0, 0}, 90},   {{0, 40 * kOne, 10 * kOne}, 0},
    };
    // In the far chase the camera is the listener; it looks along +z.
    PlaceCamera(kCameraKindFarChase, {0, 0, 0});
    for (const Case& c : kCases) {
        QV_VECTOR point = c.point;
        // The engine's roots and arc sines are tables: a right angle may come out a degree short.
        EXPECT_NEAR(ComputeSoundDirection(0, &point), c.degrees, 1) << c.point.x << "," << c.point.z;
    }
    // In the other views the car is the listener, wherever the camera is.
    gaCarDynamics[0].vPosition = {50 * kOne, 0, 0};
    PlaceCamera(kCameraKindNearChase, {0, 0, 0});
    QV_VECTOR point = {50 * kOne, 0, 30 * kOne};
    EXPECT_EQ(ComputeSoundDirection(0, &point), 0);
    EXPECT_NEAR(point.x, kOne, 32) << "the point becomes the side vector it was measured against";
    EXPECT_EQ(point.z, 0);
}

TEST_F(SoundMix, ChaseViewsMoveAFifthOfTheEngineFromFrontToRearTheCarsOwnViewsDoNot)
{
    // Right behind the car, looking where it goes: the facing cosine is 1.0.
    PlaceCamera(kCameraKindFarChase, {0, 0, -40 * kOne});
    EXPECT_NEAR(gnFacingCosine, kOne, 16);
    EXPECT_NEAR(ScaleFrontEngineVolume(0, 30000), 8000, 1) << "a third of the volume far away, less a fifth";
    EXPECT_NEAR(ScaleRearEngineVolume(0, 30000), 12000, 1);
    EXPECT_EQ(ScaleRearEngineVolume(0, 90000), 32767) << "kept within the mixer's range";
    // Looking back at the car from in front of it.
    gDisplayedCamera[0].mMatrix.m[2][2] = -kOne;
    gDisplayedCamera[0].mMatrix.m[3][2] = 40 * kOne;
    UpdateCarSoundPositions(0);
    EXPECT_NEAR(gnFacingCosine, -kOne, 16);
    EXPECT_NEAR(ScaleFrontEngineVolume(0, 30000), 12000, 1);
    EXPECT_NEAR(ScaleRearEngineVolume(0, 30000), 8000, 1);

    PlaceCamera(kCameraKindCockpit, {kOne / 2, 0, 0});
    EXPECT_EQ(ScaleFrontEngineVolume(0, 30000), ScaleRearEngineVolume(0, 30000));
    EXPECT_EQ(GetFrontSoundAzimuth(0), 0) << "no pan from inside the car";
    EXPECT_EQ(GetRearSoundAzimuth(0), 0);
}

TEST_F(SoundMix, TheHalfSizeBonusRaisesEveryEnginePitchBy2000Hz)
{
    EXPECT_EQ(AdjustEnginePitch(0, 11025), 11025);
    gpGame_Data->auBonus[37 - 35] |= 1 << 2;
    EXPECT_EQ(AdjustEnginePitch(0, 11025), 13025);
    EXPECT_EQ(AdjustEnginePitch(1, 44100), 46100);
}

}  // namespace
