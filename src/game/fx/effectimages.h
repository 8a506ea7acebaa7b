// What each ground surface throws up when a wheel runs over it (sixteen weight tables by
// surface), the stage's totals of those weights over the surfaces it uses, and the effect
// image sets loaded for the stage because of them.
#pragma once

#include "game/car/surfaces.h"

#include <array>
#include <cstdint>

struct QV_TEXTURE;

// The weight tables, in the order the wheels and the stage totals keep them.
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

using SurfaceWeightTables = std::array<std::array<std::uint8_t, kSurfaceCount>, kEffectWeights>;
extern const SurfaceWeightTables SURFACE_EFFECT_WEIGHTS;

// The image sets, in the order they are loaded.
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

// The stage's totals (kept under the name the car dirt reads them by) and which surfaces it uses.
constexpr int kStageEffectTotals = kEffectWeights;
constexpr int kDrySnowTotal = WEIGHT_DRY_SNOW;
extern std::int32_t gaStageEffectTotals[kStageEffectTotals];
extern std::int32_t gaboSurfacePresent[kSurfaceCount];

// One image of a set, null when it was not loaded.
extern QV_TEXTURE* gapEffectImages[kEffectImageSets][kMaxImagesPerSet];
int EffectImageCount(int set);

// Ids of 120 and above name no surface: they are left out.
void SetTrackSurfaceEffects(const std::uint8_t* surfaces, std::uint32_t size);
void LoadEffectImages();
// The data folder name of a country 0..8 as the effect images use it.
const char* EffectCountryCode(int country);
// The file image `index` (0 .. count - 1) of a set is looked for under in a country, first or
// (with `fallback`) when that file is missing; false when the set has no such name.
bool EffectImageName(char* name, int size, int set, int index, int country, bool fallback);
