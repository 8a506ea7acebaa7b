// The stage effects as the game flow drives them: particles, the sky and the screen
// tint.
#pragma once

#include "game/car/carrecords.h"

#include <cstdint>

struct QV_ACTOR;
struct QV_RECT;
struct QV_TEXTURE;

// The sixteen surface-effect weights, in the order the wheels and the stage totals keep them.
enum EFFECT_WEIGHT {
    WEIGHT_MUD,
    WEIGHT_WET,
    WEIGHT_DUST,
    WEIGHT_LOOSE_SAND,
    WEIGHT_SOLID_SAND,
    WEIGHT_DRY_SNOW,
    WEIGHT_GRASS1,
    WEIGHT_GRASS2,
    WEIGHT_YELLOW_GRASS,
    WEIGHT_LEAVES,
    WEIGHT_MULCH,
    WEIGHT_DRY_MUD,
    WEIGHT_GREY_GRAVEL,
    WEIGHT_RED_GRAVEL,
    WEIGHT_GREY_GRAVEL_DUST,
    WEIGHT_RED_GRAVEL_DUST,
    kEffectWeights
};

// The stage's sixteen surface totals: how much of each kind of surface effect the stage's
// surfaces carry.
constexpr int kStageEffectTotals = kEffectWeights;
constexpr int kDrySnowTotal = WEIGHT_DRY_SNOW;
extern std::int32_t gaStageEffectTotals[kStageEffectTotals];

// What each wheel of a player car throws up, kept by the emission on the game tick.
struct EFFECT_CAR {
    std::int32_t aaWeight[kCarWheels][kEffectWeights];
};
extern EFFECT_CAR gaEffectCar[kMaxCars];

// The effect images the stage loads, by set; the car dirt stamps with the first clot set and the
// car dust.
enum EFFECT_IMAGE_SET {
    IMAGES_DUST,
    IMAGES_CLOD_A,
    IMAGES_CLOD_B,
    IMAGES_CAR_DUST,
    IMAGES_DRY_SNOW,
    IMAGES_SNOW_CLOUD,
    IMAGES_LOOSE_SAND,
    IMAGES_WATER_SPLASH,
    IMAGES_GRASS1,
    IMAGES_GRASS2,
    IMAGES_YELLOW_GRASS,
    IMAGES_LEAVES,
    IMAGES_MULCH,
    IMAGES_GREY_GRAVEL,
    IMAGES_DRY_MUD,
    IMAGES_RED_GRAVEL,
    IMAGES_GREY_GRAVEL_DUST,
    IMAGES_RED_GRAVEL_DUST,
    kEffectImageSets
};
constexpr int kMaxImagesPerSet = 32;
extern QV_TEXTURE* gapEffectImages[kEffectImageSets][kMaxImagesPerSet];

// The weather's shared table of random fractions (16.16, 0..1) and the index of the next one.
constexpr int kWeatherRandoms = 23;
struct WEATHER_STATE {
    std::int32_t anRandom[kWeatherRandoms];
    int nRandomIndex;
};
extern WEATHER_STATE gWeather;

// 1 when glow sprites may be drawn.
extern std::int32_t gboGlowEffects;

void SetGlowEffectsEnabled();
void InitialiseStageEffects(int weather);
void TickStageEffects();
void UpdateStageEffects();
void DrawSkyEffects(QV_ACTOR* camera, int viewport);
void DrawSceneEffects(int viewport);
void DrawScreenTint(CAR_DYNAMICS* dynamics, CAR_MECHANICS* mechanics, QV_RECT* rect);
void InterpolateSkyState(std::int32_t fraction);
void UpdateAllEffects();
void InterpolateEffectParticles(int car, std::int32_t fraction);
// Every effect particle and sprite of the eight cars, and the wheels' emission history, gone.
void KillAllEffectStuff();
void ResetWheelEmitters();
// The lightning's thunder: 1 in the frame in which it is due; then which to play (0 and 1 claps,
// 2 and 3 rumbles) and how loud (0..32767).
int GetLightningState();
void GetThunderSound(int* sample, int* volume);
