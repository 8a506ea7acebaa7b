// What the player cars' wheels throw up: per car a pool of 100 particles (dust and gravel dust
// clouds, sand, snow, mud, stones, dry mud, grass, leaves and mulch, water spray), emitted each
// tick from the surface under each wheel and how it spins and slides, moved and aged each tick,
// and copied between the last two ticks for the display.
#pragma once

#include "engine/3d/ff.h"
#include "game/car/carrecords.h"
#include "game/fx/effectimages.h"
#include "game/fx/effectparams.h"

#include <cstdint>

constexpr int kEffectParticles = 100;

enum EFFECT_KIND : std::uint8_t {
    EFFECT_NONE = 0,
    EFFECT_DUST = 1,
    EFFECT_MUD = 2,
    EFFECT_LOOSE_SAND = 6,
    EFFECT_POWDER_SNOW = 7,
    EFFECT_SNOW_CLOUD = 8,
    EFFECT_SPRAY = 11,
    EFFECT_VEGETATION = 12,
    EFFECT_GREY_STONE = 21,
    EFFECT_GREY_GRAVEL_DUST = 22,
    EFFECT_RED_STONE = 23,
    EFFECT_RED_GRAVEL_DUST = 24,
    EFFECT_DRY_MUD = 26,
};

// What the flung-dirt spawner is asked for: a kind, or one of these which become another kind.
enum FLUNG_TYPE {
    FLUNG_GRASS1 = 13,
    FLUNG_GRASS2 = 14,
    FLUNG_YELLOW_GRASS = 15,
    FLUNG_LEAVES = 16,
    FLUNG_MULCH = 17,
    FLUNG_BIG_GREY_STONE = 25,
};

constexpr std::uint8_t PARTICLE_LIVE = 0x01;
constexpr std::uint8_t PARTICLE_FIRST_WHEEL = 0x02;  // a cloud particle of its axle's first wheel
constexpr std::uint8_t SPRITE_DRAW = 0x01;

// Spray's side marker: wheels 0 and 2, wheels 1 and 3.
constexpr std::uint8_t kSprayLeftSide = 33;
constexpr std::uint8_t kSprayRightSide = 34;

constexpr int kNoImageSet = -1;

struct EFFECT_PARTICLE {
    QV_VECTOR vPosition;
    QV_VECTOR vPrevious;
    QV_VECTOR vOrigin;
    QV_VECTOR vVelocity;
    std::int32_t nReserved;
    std::int32_t nSize;
    std::int32_t nTime;
    std::int32_t nTicks;
    std::int32_t nImageSet;  // EFFECT_IMAGE_SET, or kNoImageSet
    std::uint8_t uVariant;
    std::int16_t nIntensity;
    std::int16_t nFadeStep;
    std::uint8_t uKind;
    std::uint8_t uBrightness;
    std::uint8_t uFlags;
};

// The display's copy of a particle, placed between the last two ticks.
struct EFFECT_SPRITE {
    QV_VECTOR vPosition;
    std::int32_t nReserved;
    std::int32_t nSize;
    std::int32_t nTime;
    std::int32_t nTicks;
    std::int32_t nImageSet;
    std::uint8_t uVariant;
    std::uint8_t uKind;
    std::uint8_t uBrightness;
    std::uint8_t uFlags;
    std::uint8_t uIntensity;
};

// Where one wheel meets the ground and the body above it, this tick and the last.
struct WHEEL_STATE {
    QV_VECTOR vGround;
    QV_VECTOR vBody;
    QV_VECTOR vLastGround;
    QV_VECTOR vLastBody;
    std::int32_t boLastContact;
    std::int16_t nLastSurface;
    std::int32_t nContactRun;  // consecutive ticks on the ground with the corner above touching
};

// A car scraping an invisible barrier asks for a puff of snow at the corner that touched it.
struct BARRIER_REQUEST {
    std::int32_t boSet;
    std::int32_t nCorner;
    std::int32_t nValue;
};

struct EFFECT_CAR {
    EFFECT_PARTICLE aParticle[kEffectParticles];
    EFFECT_SPRITE aSprite[kEffectParticles];
    // Set by the drawing (main thread) and served by the next copy, which the display takes
    // inside the no-interrupt section: the pool itself is only ever written there or by the tick.
    std::uint8_t aboFreeRequest[kEffectParticles];
    int nNext;
    std::int32_t aaWeight[kCarWheels][kEffectWeights];
    WHEEL_STATE aWheel[kCarWheels];
    int nWheelsOnGround;
    // Where the wheels sit along the body box, front and back: near + far = 1.0.
    std::int32_t nNearFactor;
    std::int32_t nFarFactor;
    BARRIER_REQUEST Barrier;
};

extern EFFECT_CAR gaEffectCar[kMaxCars];
// Counts each car's emission passes; its tyre marks are stamped with it, so that marks laid on
// following ticks join however many cars emit in a tick.
extern std::int32_t ganEmissionTick[kMaxCars];
// The models' tint as the display last left it (red, green, blue in the low bytes): the light the
// tick gives new particles and marks. The display writes it inside the no-interrupt section.
extern std::uint32_t guEffectTint;

// Time units a tick.
constexpr std::int32_t kEffectTimePerTick = EffectsFixed(EP_FUNC_TIME_PERIOD);

// 1 when the surface effects run for this stage (decided at the stage start).
extern std::int32_t gboEffectsOn;
// Flung clods of dark or stormy stages take this brightness instead of the stage's light.
extern std::int32_t gboFixedMudBrightness;
extern std::uint8_t guFixedMudBrightness;

void EmitAllEffects();
void UpdateAllEffects();
void InterpolateEffectParticles(int car, std::int32_t fraction);
// Every effect particle and sprite of the eight cars gone.
void KillAllEffectStuff();
void RequestWheelEffect(int car, int corner, std::int32_t value);
void FreeEffectParticle(int car, int slot);
// Every wheel weight of every car 0, and every pool's next slot the first.
void ResetWheelWeights();

// The steps of one car's emission and motion, each once per tick.
void ComputeWheelPoints(int car);
void EmitCarEffects(int car);
void StepCarEffects(int car);
void UpdateWheelWeights(int car, int wheel);
// The weight table's row for a surface id; ids of 120 and above have weights of 0.
std::int32_t SurfaceWeight(int table, int surface);
