// The weather a stage shows: its fog, whether it counts as wet, the cube of rain or snow with the
// number of drops, their fall and the camera's moves, the lightning and the thunder after it.
#include "game/fx/weather.h"

#include "engine/3d/actor.h"
#include "engine/3d/fog.h"
#include "engine/sys/file.h"
#include "game/flow/stagecond.h"
#include "game/flow/stagefixture.h"
#include "game/flow/welcome.h"
#include "game/fx/effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;

class Weather : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        RegisterMaterialCleanUp();
        camera = QvCreateActor(QvCreateWorldActor());
        camera->WorldMatrix = QV_MATRIX{{{kOne, 0, 0, 0}, {0, kOne, 0, 0}, {0, 0, kOne, 0}, {0, 0, 0, kOne}}};
        gWeather = WEATHER_STATE{};
        // The fixture's own stage by day, not an earlier test's podium or night stage, and no
        // earlier screen's fade still running, which holds the lightning back.
        boThisIsPodiumStage = FALSE;
        InitStageConditions();
        FadeIn(0);
        // The views the effects copy from the cars and cameras each tick: no earlier stage's
        // camera cut, which would hide the camera's move from the streaks.
        std::fill(std::begin(gaEffectCarView), std::end(gaEffectCarView), EFFECT_CAR_VIEW{});
    }

    void SetStage(int rally, int stage)
    {
        m_gameData.uRallyStage = static_cast<BYTE>(rally | stage << 4);
        InitStageConditions();
    }

    // The weather as the set-up leaves it once its flake image is found.
    void Start(int kind, int severity)
    {
        gWeather.nKind = kind;
        gWeather.nSeverity = severity;
        gWeather.boSetUp = true;
        for (int i = 0; i < kWeatherRandoms; ++i)
            gWeather.anRandom[i] = (i * 2851) % kOne;
        InitialiseWeatherParticles(camera, 0);
    }

    QV_ACTOR* camera = nullptr;
};

TEST_F(Weather, FogFollowsTheWeatherAndItsSeverity)
{
    struct Case {
        int kind;
        int severity;
        bool night;
        bool fog;
        std::int32_t end;
        float maximum;
        std::int32_t horizon;
    };
    const Case cases[] = {
        {WEATHER_RAIN, 1, false, true, 140 * kOne, 0.2f, 20 * kOne},
        {WEATHER_RAIN, 3, false, true, 140 * kOne, 0.6f, 60 * kOne},
        {WEATHER_SNOW, 2, false, true, 80 * kOne, 0.6f, 60 * kOne},
        {WEATHER_FOG, 1, true, true, 80 * kOne, 0.8f, 70 * kOne},
        {WEATHER_RAIN, 2, true, false, 0, 0, 0},
        {WEATHER_SUN, 1, false, false, 0, 0, 0},
        {WEATHER_CLOUD, 3, false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        STAGE_FOG fog{};
        EXPECT_EQ(WeatherFog(c.kind, c.severity, c.night, &fog), c.fog) << c.kind << " " << c.severity;
        if (!c.fog)
            continue;
        EXPECT_EQ(fog.nStart, 10 * kOne);
        EXPECT_EQ(fog.nEnd, c.end);
        EXPECT_FLOAT_EQ(fog.fMaximum, c.maximum);
        EXPECT_EQ(fog.nHorizon, c.horizon);
    }
}

TEST_F(Weather, OnlyHardRainAndSnowByDayAndFogCountAsWet)
{
    struct Case {
        int rally, stage;
        bool fogBonus;
        int wet;
    };
    const Case cases[] = {
        {6, 2, false, 1},  // rain, severity 3
        {0, 2, false, 0},  // rain, severity 1
        {4, 1, false, 1},  // snow, severity 2
        {6, 3, false, 0},  // rain at night
        {0, 0, false, 0},  // cloud
        {0, 0, true, 1},   // fog
    };
    for (const Case& c : cases) {
        SetBonus(37, 6, c.fogBonus);
        SetStage(c.rally, c.stage);
        EXPECT_EQ(IsRainOrSnowStage(), c.wet) << c.rally << " " << c.stage;
    }
}

TEST_F(Weather, TheCubeHoldsDropsBySeverityAndHalvesThemForEachOfTwoViewports)
{
    Start(WEATHER_RAIN, 1);
    EXPECT_EQ(gWeather.aSet[0].nCount, 50);
    EXPECT_EQ(gWeather.vFall.y, -39322) << "light rain falls 0.6 a frame";
    Start(WEATHER_RAIN, 3);
    EXPECT_EQ(gWeather.aSet[0].nCount, 200);
    EXPECT_EQ(gWeather.nCapacity, 200);

    m_gameData.uMode = static_cast<BYTE>(1 << MODE_ARRANGEMENT_SHIFT);
    Start(WEATHER_SNOW, 3);
    EXPECT_EQ(gWeather.nCapacity, 100);
    EXPECT_EQ(gWeather.aSet[0].nCount, 100);
    EXPECT_NEAR(gWeather.vFall.y, -17466, 4) << "0.2 + 0.2 x 0.00665 x 50";
    InitialiseWeatherParticles(camera, 1);
    EXPECT_EQ(gWeather.aSet[1].nBase, 100);
    for (int i = 0; i < kWeatherParticles / 2; ++i) {
        const QV_VECTOR& p = gWeather.avParticle[i];
        EXPECT_LE(std::abs(p.x), 6 * kOne);
        EXPECT_LE(std::abs(p.z - 10 * kOne), 6 * kOne) << "in a cube ten ahead of the camera";
    }
}

TEST_F(Weather, DropsWrapAroundTheCubeAndACameraJumpDoesNotSmearThem)
{
    Start(WEATHER_RAIN, 2);
    UpdateWindGusts();
    camera->WorldMatrix.m[3][0] = kOne;
    UpdateWeatherParticles(camera, 0);
    EXPECT_EQ(gWeather.aSet[0].vMove.x, -kOne + gWeather.vDrift.x) << "the streak shows the camera's move";
    camera->WorldMatrix.m[3][0] = 20 * kOne;
    UpdateWeatherParticles(camera, 0);
    EXPECT_EQ(gWeather.aSet[0].vMove.x, gWeather.vDrift.x) << "a jump of more than 4.0 counts as none";
    for (int i = 0; i < gWeather.nCapacity; ++i)
        EXPECT_LE(std::abs(gWeather.avParticle[i].x - 20 * kOne), 6 * kOne) << "the drops came along";
}

TEST_F(Weather, LightningFlashesAfterTheFadeAndThunderFollowsWithinAHundredFrames)
{
    Start(WEATHER_SNOW, 3);
    UpdateLightning();
    ASSERT_TRUE(gWeather.boFlash) << "the first flash comes at once";
    int flashFrames = 0;
    while (gWeather.boFlash) {
        ++flashFrames;
        UpdateLightning();
    }
    EXPECT_EQ(flashFrames, kFlashSteps);
    const int left = gWeather.nThunderCountdown;  // frames from the flash's end to the thunder
    ASSERT_LE(left, 99);
    int thunderFrame = GetLightningState() ? 0 : -1;
    int thunder = thunderFrame == 0 ? 1 : 0;
    for (int frame = 1; frame <= 100; ++frame) {
        UpdateLightning();
        if (GetLightningState()) {
            thunderFrame = frame;
            ++thunder;
        }
    }
    EXPECT_EQ(thunder, 1);
    EXPECT_EQ(thunderFrame, left);
    const int delay = left + 1;
    int sample = -1;
    int volume = 0;
    GetThunderSound(&sample, &volume);
    EXPECT_EQ(sample >= 2, delay > 12) << "a near strike claps, a far one rumbles";
    EXPECT_GE(volume, 22767);
    EXPECT_LE(volume, 32767);
}

// Only the heaviest weather is heavy rain; a stage whose weather is not shown has none, whatever
// the stage before it had.
TEST_F(Weather, TheHeaviestSeverityIsHeavyRain)
{
    InsertDataDisc();
    for (int severity = 1; severity <= 3; ++severity) {
        InitialiseWeather(camera, WEATHER_RAIN, severity);
        EXPECT_EQ(gboHeavyRain, severity == 3) << severity;
    }
    m_gameData.Options.Graphics.uDisplayBits &= ~GRAPHICS_WEATHER_EFFECTS;
    InitialiseStageEffects(camera);
    EXPECT_FALSE(gboHeavyRain);
}

// A storm stage that ends on its thunderclap, with a flash frozen by the final fade, and a stage
// after it without weather: neither the flash nor the thunder goes on there.
TEST_F(Weather, AStageWithoutWeatherCarriesNoFlashOrThunderOfTheStormBefore)
{
    InsertDataDisc();
    Start(WEATHER_RAIN, 3);
    for (int frame = 0; frame < 200 && !GetLightningState(); ++frame)
        UpdateLightning();
    ASSERT_TRUE(GetLightningState());
    gWeather.boFlash = 1;
    gWeather.nFlashCounter = 2;
    m_gameData.Options.Graphics.uDisplayBits &= ~GRAPHICS_WEATHER_EFFECTS;
    InitialiseStageEffects(camera);
    EXPECT_FALSE(GetLightningState());
    EXPECT_FALSE(gWeather.boSetUp) << "the flash is drawn only over a stage's own weather";
}

TEST_F(Weather, WithoutItsFlakeImageAStageKeepsNoWeatherAndItsFog)
{
    InsertDataDisc();
    const std::int32_t fog = QvIsFogEnabled();
    InitialiseWeather(camera, WEATHER_RAIN, 3);
    EXPECT_FALSE(gWeather.boSetUp);
    EXPECT_EQ(QvIsFogEnabled(), fog);
    UpdateWeatherParticles(camera, 0);
    EXPECT_EQ(gWeather.aSet[0].nCount, 0);
}

}  // namespace
