// The weather a stage shows: fog by country, weather and severity; a cube of rain streaks or
// snow flakes travelling with each viewport's camera, drifting with a gusting wind and thickening
// and thinning over time; and at the highest severity lightning over the screen, followed by
// thunder whose delay tells the crowd which sample to play.
#pragma once

#include "engine/3d/3dbmp.h"
#include "engine/3d/ff.h"
#include "host/win32/windef.h"

#include <cstdint>

struct QV_ACTOR;
struct QV_TEXTURE;

constexpr int kWeatherViewports = 2;
constexpr int kWeatherParticles = 400;
constexpr int kWeatherRandoms = 23;
constexpr int kFlashSteps = 6;

enum WEATHER_KIND { WEATHER_SUN = 1, WEATHER_CLOUD = 2, WEATHER_RAIN = 3, WEATHER_SNOW = 4, WEATHER_FOG = 5 };

struct RAIN_SNOW_SET {
    int nBase;      // the set's first entry in the particle table
    int nCount;     // the particles drawn
    QV_VECTOR vLastCentre;
    QV_VECTOR vMove;  // how far the cube moved against the camera this frame, with the drift
};

struct WEATHER_STATE {
    int nKind;
    int nSeverity;
    std::int32_t anRandom[kWeatherRandoms];
    int nRandomIndex;
    bool boSetUp;  // the flake image was found: the weather runs
    RAIN_SNOW_SET aSet[kWeatherViewports];
    int nCapacity;
    QV_VECTOR avParticle[kWeatherParticles];
    std::uint8_t auAlpha[kWeatherParticles];
    int nBaseCount;
    int nTargetCount;
    int nDensityTimer;
    QV_VECTOR vFall;
    // The wind: gusts and calms of random lengths, eased toward their strength and heading.
    int nWindFrames;
    int nCalmLength;
    int nGustLength;
    int boCalm;
    int nSettle;
    std::int32_t nTargetStrength;
    std::int32_t nStrength;
    std::int16_t nTargetHeading;
    std::int16_t nHeading;
    QV_VECTOR vWind;
    QV_VECTOR vDrift;
    // Lightning: a flash of six frames, then a wait; the thunder follows the flash's end.
    int boFlash;
    std::int16_t nFlashCounter;
    int nPattern;
    std::int16_t nThunderCountdown;
    std::uint8_t aauPattern[2][kFlashSteps];
    QV_TEXTURE* pFlake;
    QV_3D_BITMAP Flake;
    std::uint8_t auDrop[4];
};

extern WEATHER_STATE gWeather;
// The stage's weather falls at its heaviest: the cockpit's wipers sweep at full speed. Set at
// every stage's start, clear when the weather is not shown.
extern BOOL gboHeavyRain;

void InitialiseWeather(QV_ACTOR* camera, int kind, int severity);
void InitialiseWeatherParticles(QV_ACTOR* camera, int set);
void UpdateWindGusts();
void UpdateWeatherDensity();
void UpdateLightning();
void UpdateWeatherParticles(QV_ACTOR* camera, int viewport);
void DrawWeatherParticles(int viewport);
void DrawLightningFlash();
int GetLightningState();
void GetThunderSound(int* sample, int* volume);
int IsRainOrSnowStage();
// The fog of a stage: start and end distance, the strongest share of the fog colour and the
// distance the horizon is fogged at; false when the stage has no fog.
struct STAGE_FOG {
    std::int32_t nStart;
    std::int32_t nEnd;
    float fMaximum;
    std::int32_t nHorizon;
};
bool WeatherFog(int kind, int severity, bool night, STAGE_FOG* fog);
