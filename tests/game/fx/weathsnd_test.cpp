// The weather channel: rain on the roof in the inside views, faster and quieter with speed; tyre
// spray on wet surfaces outside; the views switching between them.
#include "game/fx/weathsnd.h"

#include "game/flow/stagecond.h"
#include "game/fx/surfacenoise.h"
#include "mkdata/stage.h"
#include "soundfixture.h"

#include <string>
#include <vector>

namespace {

using namespace sound_fixture;

// 55 miles an hour.
constexpr std::int32_t kSpeed55 = 53746;

class WeatherSound : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        ASSERT_TRUE(mkdata::WriteWeatherSounds(DataFolder()));
    }

    // A stage of the given weather whose surfaces include wet tarmac.
    void Load(int weather, int cameraKind)
    {
        ASSERT_TRUE(FindStage(weather));
        InitStageConditions();
        const std::vector<std::uint8_t> file = mkdata::MakeSurfaceFile(std::vector<std::uint8_t>{0, 1});
        mHome.Write("d/game/T/T1.srf", std::string(file.begin(), file.end()));
        SurfaceNoise_Load("d:\\game\\T\\T1.c3d");
        PlaceCamera(cameraKind, {0, 0, 0});
        mChannel = QvGetNumQChannels();
        mFirstSample = QvGetNumQSamples();
        WeatherNoise_Load();
    }

    // Points the game at a stage of the weather.
    static bool FindStage(int weather)
    {
        for (int rally = 0; rally < 8; ++rally) {
            for (int stage = 0; stage < 7; ++stage) {
                if (LookUpStageWeather(rally, stage) == weather) {
                    gpGame_Data->uRallyStage = static_cast<BYTE>(rally | stage << 4);
                    return true;
                }
            }
        }
        return false;
    }

    int Sample() const
    {
        const int sample = PlayingSample(mChannel);
        return sample < 0 ? -1 : sample - mFirstSample;
    }
    int Volume() const { return QvGetQChannelVolume(mChannel); }

    int mChannel = 0;
    int mFirstSample = 0;
};

TEST_F(WeatherSound, RainOnTheRoofRisesInPitchAndFallsToATenthWithSpeed)
{
    Load(3, kCameraKindCockpit);
    EXPECT_EQ(QvGetNumQSamples(), mFirstSample + 2) << "rain and spray";
    EXPECT_EQ(Sample(), 0) << "the rain starts at once inside the car";
    gaCarMechanics[0].nEngineSoundScale = kOne;
    struct Case {
        std::int32_t speed;
        int volume;
        int pitch;
    };
    const Case kCases[] = {
        {0, 25600 * 66 / 100, 22050},
        {kOne / 2, 25600 * 55 / 100 * 66 / 100, 33075},
        {2 * kOne, 25600 * 10 / 100 * 66 / 100, 44100},
    };
    for (const Case& c : kCases) {
        gaCarDynamics[0].nSpeed = c.speed;
        WeatherSounds();
        EXPECT_EQ(Volume(), c.volume) << c.speed;
        EXPECT_EQ(QvGetQChannelFrequency(mChannel), c.pitch) << c.speed;
    }
}

TEST_F(WeatherSound, OutsideTheWetWheelsSprayByTheirSpeedAndTheViewsSwitchRainAndSpray)
{
    Load(3, kCameraKindFarChase);
    EXPECT_EQ(Sample(), -1) << "no rain on the roof outside";
    gaCarDynamics[0].nSpeed = kSpeed55;
    for (int w = 0; w < 4; ++w)
        gaCarMechanics[0].anSurface[w] = 1;
    WeatherSounds();
    EXPECT_EQ(Sample(), 1) << "the spray, after the rain";
    EXPECT_EQ(Volume(), 16000 * 66 / 100);
    gaCarMechanics[0].anSideSpeed[2] = 45875;
    WeatherSounds();
    EXPECT_EQ(Volume(), 32767 * 66 / 100) << "a sliding wheel sprays more, up to the mixer's full volume";
    gaCarMechanics[0].anSideSpeed[2] = 0;

    WeatherNoise_SetView(0, kCameraKindCockpit);
    EXPECT_EQ(Sample(), 0) << "inside: the rain";
    WeatherNoise_SetView(0, kCameraKindNearChase);
    EXPECT_EQ(Sample(), -1);
    WeatherSounds();
    EXPECT_EQ(Sample(), 1) << "outside again: the spray on the next tick";
    WeatherNoise_SetView(1, kCameraKindCockpit);
    EXPECT_EQ(Sample(), 1) << "the second player's views change nothing";

    for (int w = 0; w < 4; ++w)
        gaCarMechanics[0].anSurface[w] = 0;
    WeatherSounds();
    EXPECT_EQ(Volume(), 16000 * 7 / 8 * 66 / 100) << "the spray fades off the wet";
    SurfaceNoise_StopAll();
    EXPECT_EQ(Sample(), -1) << "stopping the surface noise stops the weather";
}

// A pause stops the weather channel with the surface noise; inside the car the rain is heard on
// the roof again from the first tick after it, the view unchanged.
TEST_F(WeatherSound, TheRainOnTheRoofComesBackAfterAPause)
{
    Load(3, kCameraKindCockpit);
    WeatherSounds();
    ASSERT_EQ(Sample(), 0) << "the rain";
    SurfaceNoise_StopAll();
    ASSERT_EQ(Sample(), -1) << "silent in the pause";
    WeatherSounds();
    EXPECT_EQ(Sample(), 0) << "the rain after the pause";
    EXPECT_EQ(Volume(), 25600 * 66 / 100) << "at the car's standstill volume";
}

TEST_F(WeatherSound, ADryStageLoadsNoRainAndADryRoadNoSpray)
{
    Load(1, kCameraKindCockpit);
    EXPECT_EQ(QvGetNumQSamples(), mFirstSample + 1) << "the spray only: the surfaces are wet";
    EXPECT_EQ(Sample(), -1);
    WeatherNoise_SetView(0, kCameraKindCockpit);
    EXPECT_EQ(Sample(), -1);
}

// A split-screen stage loads no weather noise: after a rainy stage, the first player's views
// neither stop nor start anything on the channel the rain had, which another sound has taken, and
// nor does the stage's end.
TEST_F(WeatherSound, ASplitScreenStageLeavesTheChannelOfTheRainyStageBeforeAlone)
{
    Load(3, kCameraKindCockpit);
    ASSERT_EQ(Sample(), 0) << "the rain";
    WeatherNoise_Destroy();
    QvPlayQSample(mFirstSample + 1, mChannel, -1);
    WeatherNoise_SetView(0, kCameraKindCockpit);
    EXPECT_EQ(Sample(), 1);
    WeatherNoise_SetView(0, kCameraKindNearChase);
    EXPECT_EQ(Sample(), 1);
    WeatherNoise_Stop();
    EXPECT_EQ(Sample(), 1);
}

// Each player's wipers are switched on while it rains and the player sits in the car, in split
// screen too, where the weather channel does not play.
TEST_F(WeatherSound, TheViewsSwitchEachPlayersWipersInTheRain)
{
    struct Case {
        const char* name;
        int weather;
        int player;
        int cameraKind;
        BOOL on;
    };
    const Case kCases[] = {
        {"rain, the cockpit", 3, 0, kCameraKindCockpit, TRUE},
        {"rain, the second player's cockpit", 3, 1, kCameraKindCockpit, TRUE},
        {"rain, outside", 3, 0, kCameraKindNearChase, FALSE},
        {"dry, the cockpit", 1, 0, kCameraKindCockpit, FALSE},
    };
    for (const Case& c : kCases) {
        ASSERT_TRUE(FindStage(c.weather));
        InitStageConditions();
        gboWiperSwitch[c.player] = !c.on;
        WeatherNoise_SetView(c.player, c.cameraKind);
        EXPECT_EQ(gboWiperSwitch[c.player], c.on) << c.name;
    }
    gboWiperSwitch[0] = gboWiperSwitch[1] = FALSE;
}

}  // namespace
