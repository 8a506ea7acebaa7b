// The 120 ground surfaces of the height data and what each does to a car: grip along and
// across the wheel, rolling drag, key-steering response, the sideways speeds at which the body
// leans, and how well each of the four tyre types suits it.
#pragma once

#include <cstdint>

constexpr int kSurfaceCount = 120;
constexpr int kTyreTypeCount = 4;

enum SURFACE_KIND : std::int16_t {
    DRY_TARMAC = 0,
    WET_TARMAC = 1,
    DUSTY_TARMAC = 2,
    NO_3 = 3,
    NO_4 = 4,
    NO_5 = 5,
    NO_6 = 6,
    NON_EXISTENT = 7,
    NO_8 = 8,
    QUARRY_ROAD_MERGE = 9,
    DRY_GREY_GRAVEL_ROAD = 10,
    WET_GREY_GRAVEL_ROAD = 11,
    DRY_DUSTY_GREY_GRAVEL_ROAD = 12,
    GRAVEL_AND_SNOW_ROAD = 13,
    QUARRY = 14,
    QUARRY_AND_GRASS = 15,
    DRY_DUSTY_RED_GRAVEL = 16,
    DUSTY_ROCKY_RED_GRAVEL = 17,
    DRY_GRASS1_AND_BIG_GREY_GRAVEL = 18,
    NO_19 = 19,
    DRY_GRASS1 = 20,
    DRY_GRASS2 = 21,
    WET_GRASS1 = 22,
    WET_GRASS2 = 23,
    DRY_YELLOW_GRASS = 24,
    WET_YELLOW_GRASS = 25,
    THICK_DRY_GRASS = 26,
    THICK_WET_GRASS = 27,
    DRY_YELLOW_GRASS_AND_DRY_GRASS_1 = 28,
    SCRUB = 29,
    DRY_MUD1 = 30,
    DRY_MUD2 = 31,
    WET_MUD1 = 32,
    WET_MUD2 = 33,
    DAMP_MUD = 34,
    DRY_MUD1_AND_LOOSE_GRAVEL = 35,
    DRY_MUD1_THEN_YELLOW_GRASS = 36,
    DRY_MUD1_THEN_DRY_GRASS1 = 37,
    WET_MUD1_WITH_SNOW_PATCHES = 38,
    WET_MUD2_WITH_SNOW_PATCHES = 39,
    DRY_MUDBANK = 40,
    WET_MUDBANK = 41,
    MUD_DITCH = 42,
    PLOUGHED_MUD = 43,
    DRY_DUSTY_MUD = 44,
    GRASS_DITCH = 45,
    INDONESIA_WET_MUD = 46,
    WET_MUD1_AND_WET_GRAVEL = 47,
    WET_MUD1_AND_WET_GRASS1 = 48,
    WET_MUD1_AND_WET_YELLOW_GRASS = 49,
    LIGHT_SNOW_ON_ROAD = 50,
    MEDIUM_SNOW_ON_ROAD = 51,
    LIGHT_SNOW_ON_ICE = 52,
    MEDIUM_SNOW_ON_ICE = 53,
    LIGHT_SNOW_ON_GRASS = 54,
    MEDIUM_SNOW_ON_GRASS = 55,
    LIGHT_SNOW_ON_WET_MUD1 = 56,
    MEDIUM_SNOW_ON_WET_MUD1 = 57,
    PACKED_DEEP_SNOW = 58,
    POWDER_TERRAIN_SNOW_DEEP = 59,
    ICE = 60,
    MUD_PATCHES_ON_SNOW = 61,
    SLUSH = 62,
    SNOW_BANK_FRONT = 63,
    SNOW_BANK_REAR = 64,
    NO_65 = 65,
    NO_66 = 66,
    NO_67 = 67,
    NO_68 = 68,
    NO_69 = 69,
    TRACK_SAND = 70,
    BEACH_SAND = 71,
    DRY_BEACH_GRASS = 72,
    NO_73 = 73,
    NO_74 = 74,
    NO_75 = 75,
    NO_76 = 76,
    NO_77 = 77,
    NO_78 = 78,
    NO_79 = 79,
    SHALLOW_WATER = 80,
    DEEP_WATER = 81,
    SEA = 82,
    STREAM = 83,
    NO_84 = 84,
    NO_85 = 85,
    NO_86 = 86,
    NO_87 = 87,
    NO_88 = 88,
    NO_89 = 89,
    COBBLE_STONES = 90,
    DRY_ROCK = 91,
    WET_ROCK = 92,
    ROCK_BANK = 93,
    STONE_BRIDGE = 94,
    WOODEN_BRIDGE = 95,
    ARMCO = 96,
    ROCK_FACE = 97,
    CATTLE_GRID = 98,
    MULCH = 99,
    BRACKEN = 100,
    DRY_LEAVES_ON_DRY_GRASS_1 = 101,
    COLLIDE_BUSH = 102,
    COLLIDE_TREE = 103,
    COLLIDE_METAL = 104,
    COLLIDE_ROCK = 105,
    COLLIDE_PLASTIC = 106,
    COLLIDE_RUBBER = 107,
    COLLIDE_CONCRETE = 108,
    COLLIDE_WOOD = 109,
    COLLIDE_WIRE = 110,
    COLLIDE_SNOW = 111,
    NO_112 = 112,
    NO_113 = 113,
    NO_114 = 114,
    NO_115 = 115,
    NO_116 = 116,
    NO_117 = 117,
    NO_118 = 118,
    NO_119 = 119
};

extern const char* const gapszSurfaceName[kSurfaceCount];

// Per surface: {static grip coefficient, sideways grip factor}, 16.16.
struct SURFACE_GRIP {
    std::int32_t nStatic;
    std::int32_t nSideways;
};
struct SURFACE_PHYSICS {
    SURFACE_GRIP along;
    SURFACE_GRIP across;
};
extern const SURFACE_PHYSICS gaSurfacePhysics[kSurfaceCount];
extern const std::int32_t SURFACE_DRAG[kSurfaceCount];
extern const std::int32_t SURFACE_STEER_FACTOR[kSurfaceCount];
// Sideways speeds in miles per hour: the body begins to lean, and leans fully.
extern const std::uint8_t SURFACE_ROLL_THRESHOLDS[kSurfaceCount][2];
constexpr std::int32_t MPH_PER_SPEED_UNIT = 4395368;  // 67.068

// Per tyre type and surface: static grip loss, sliding grip loss, spin factor (fractions of 1.0).
extern const std::uint16_t TYRE_GRIP_TABLE[kTyreTypeCount][kSurfaceCount][3];
