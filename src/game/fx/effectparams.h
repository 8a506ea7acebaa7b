// The surface effects' parameters: one built-in table of thirty named values (a 16.16 column and
// an integer column) from which the particles, their drawing and the tyre marks take their
// constants, and a writer that puts the table and the surface weights into a text file for
// whoever tunes them. Nothing reads such a file back: the built-in values are the ones used.
#pragma once

#include <cstdint>

struct EFFECTS_PARAMETER {
    char szName[32];
    std::int32_t nFixed;  // 16.16
    std::int32_t nValue;
};
static_assert(sizeof(EFFECTS_PARAMETER) == 40);

enum EFFECTS_PARAMETER_ROW {
    EP_GAS_PER_WHEEL,
    EP_TRAIL_PER,
    EP_SOLID_PER_WHEEL,
    EP_DIRTY_WHEELS,
    EP_LIQUID_PER,
    EP_NOT_USED,
    EP_TYRE_MARK_WHEELS,
    EP_GRAVITY_SOLID,
    EP_FUNC_GRAVITY_SOLID,
    EP_FUNC_AIR_FRIC_SOLID,
    EP_FUNC_V_INFINITY,
    EP_FUNC_TIME_PERIOD,
    EP_INITIAL_DUST_SIZE,
    EP_INITIAL_FOLLOW_SIZE,
    EP_FOLLOW_SIZE_GROWTH,
    EP_ABIT,
    EP_WHEEL_WIDTH,
    EP_MIN_DIRT_VERTICAL,
    EP_GAS_ALPHA_DELTA,
    EP_SMOKE_ALPHA_DELTA,
    EP_DRY_SNOW_ALPHA_DELTA,
    EP_LOOSE_SAND_ALPHA_DELTA,
    EP_MAX_DUST_SIZE,
    EP_DRAW_DIRT_MY_VIEWPORT,
    EP_DRAW_DIRT_OTHER_VIEWPORT,
    EP_MINIMUM_SEPARATION,
    EP_SPRAY_WETNESS,
    EP_SPLASH_WETNESS,
    EP_TRACK_DECAY_LIFE,
    EP_TRACK_DECAY_RATE,
    kEffectsParameters
};

// The 16.16 column holds the values of rows 7 to 17, 22 and 25, the integer column the others.
inline constexpr EFFECTS_PARAMETER gaEffectsParameter[kEffectsParameters] = {
    {"Gas_per_wheel", 0, 2},
    {"Trail_per", 0, 1},
    {"Solid_per_wheel", 0, 2},
    {"Dirty_wheels", 0, 4},
    {"Liquid_per", 0, 8},
    {"Not used", 0, 30},
    {"Tyre_mark_wheels", 0, 4},
    {"Gravity_solid", -19661, 0},       // -0.3
    {"FUNC_Gravity_solid", 642253, 0},  // 9.8
    {"FUNC_Air_fric_solid", 655, 0},    // 0.01
    {"FUNC_V_Infinity", -163840, 0},    // -2.5
    {"FUNC_time_period", 52429, 0},     // 0.8
    {"Initial_dust_size", 13107, 0},    // 0.2
    {"Initial_follow_size", 13107, 0},  // 0.2
    {"Follow_size_growth", 1311, 0},    // 0.02
    {"ABIT", 131, 0},                   // 0.002
    {"Wheel_width", 13107, 0},          // 0.2
    {"Min_dirt_vertical", 9830, 0},     // 0.15
    {"Gas_alpha_delta", 0, 3},
    {"Smoke_alpha_delta", 0, 2},
    {"Dry_snow_alpha_delta", 0, 2},
    {"Loose_sand_alpha_delta", 0, 3},
    {"Max_dust_size", 131072, 0},       // 2.0
    {"Draw_dirt_my_viewport", 0, 100},
    {"Draw_dirt_other_viewport", 0, 30},
    {"Minimum_separation", -7209, 0},   // -0.11
    {"Spray_wetness", 0, 8},
    {"Splash_wetness", 0, 40},
    {"Track_Decay_Life", 0, 1240},
    {"Track_Decay_RATE", 0, 124},
};

constexpr std::int32_t EffectsFixed(EFFECTS_PARAMETER_ROW row)
{
    return gaEffectsParameter[row].nFixed;
}

constexpr std::int32_t EffectsValue(EFFECTS_PARAMETER_ROW row)
{
    return gaEffectsParameter[row].nValue;
}

// Writes the table (all rows but the tyre marks' two) and, for every surface, its mud, dust, wet,
// loose sand, solid sand and dry snow weights; false when the file could not be written.
bool SaveEffectFile(const char* path);
