// The wheels of a player car: each shows a clean, muddy or dusty tyre picture (a sharp and a
// blurred one), switched by writing texture slots into the wheel model's groups, and its tread
// faces show one of four tiles of a tread texture that get muddier with the mud the wheel picks
// up. Water washes a wheel clean.
#pragma once

#include "game/car/carrecords.h"
#include "game/car/cartypes.h"

#include <cstdint>

struct D3DLVERTEX;
struct QV_MATERIAL_GROUP;

constexpr int kTreadLevels = 4;
constexpr int kTreadCorners = 4;  // top-left, top-right, bottom-left, bottom-right
constexpr int kTreadVertices = 20;
constexpr int kTreadTileScale = 128;

// A tread tile in 128ths of its texture.
struct TREAD_TILE {
    std::uint8_t lowU, highU, lowV, highV;
};

// Per car type: the wheel picture folder's code, the tread texture names of the wheel model
// ("X": none) and the tiles of the four tread levels, cleanest first.
struct TREAD_LAYOUT {
    const char* code;
    const char* name1;
    const char* name2;
    TREAD_TILE tiles[kTreadLevels];
};

constexpr TREAD_LAYOUT kTreadLayouts[kCarTypeCount] = {
    {"KES", "DKESGLA2", "X", {{58, 78, 29, 45}, {58, 78, 47, 63}, {58, 78, 65, 81}, {58, 78, 83, 99}}},
    {"LUM", "DLUMGLA2", "X", {{60, 80, 31, 46}, {60, 80, 48, 63}, {60, 80, 65, 80}, {60, 80, 82, 97}}},
    {"BRE", "DBREGLAS", "X", {{2, 20, 30, 45}, {22, 40, 30, 45}, {42, 60, 30, 45}, {62, 80, 30, 45}}},
    {"TRI", "TRIDDGLA", "X", {{45, 63, 29, 50}, {65, 83, 29, 50}, {85, 103, 29, 50}, {105, 123, 29, 50}}},
    {"TR3", "TR3DGLAS", "X", {{89, 106, 2, 20}, {89, 106, 22, 40}, {109, 126, 2, 20}, {109, 126, 22, 40}}},
    {"MK2", "DVESGLAS", "X", {{45, 63, 33, 51}, {65, 83, 33, 51}, {85, 103, 33, 51}, {105, 123, 33, 51}}},
    {"SOR", "DSORGLAS", "X", {{48, 66, 35, 55}, {68, 86, 35, 55}, {88, 106, 35, 55}, {108, 126, 35, 55}}},
    {"KV", "KVDGLASS", "X", {{29, 49, 30, 45}, {52, 72, 30, 45}, {75, 95, 30, 45}, {98, 118, 30, 45}}},
    {"VLC", "DVLCGLAS", "X", {{2, 18, 34, 52}, {22, 38, 34, 52}, {42, 58, 34, 52}, {62, 78, 34, 52}}},
    {"KAI", "DCVNGLA2", "X", {{42, 62, 61, 81}, {64, 84, 61, 81}, {86, 106, 61, 81}, {108, 128, 61, 81}}},
    {"TUN", "TUNDGLAS", "X", {{47, 68, 27, 44}, {47, 68, 46, 63}, {47, 68, 65, 82}, {47, 68, 84, 101}}},
    {"VOL", "DVOLGLA2", "X", {{44, 64, 30, 45}, {44, 64, 47, 62}, {44, 64, 64, 79}, {44, 64, 81, 96}}},
    {"M4R", "M4RGLASS", "M4RDGLAS", {{83, 103, 29, 49}, {105, 125, 29, 49}, {83, 103, 29, 49}, {105, 125, 29, 49}}},
    {"ZEP", "DZEPGLAS", "ZEPGLASS", {{77, 96, 85, 104}, {53, 72, 85, 104}, {53, 72, 85, 104}, {77, 96, 85, 104}}},
};

// The tyre pictures of a wheel folder, by look: the sharp one, then the blurred one.
enum WHEEL_LOOK { LOOK_CLEAN, LOOK_MUDDY, LOOK_DUSTY, kWheelLooks };

struct MUDDY_WHEEL {
    QV_MATERIAL_GROUP* pTread;
    D3DLVERTEX* aapTread[kTreadCorners][kTreadVertices];
    int anTread[kTreadCorners];
    std::uint32_t uCounter;  // passes of this wheel, which pick the tread vertex to move
    std::uint8_t uClean;
    std::uint8_t uMuddy;
    std::uint8_t uDusty;
};

struct MUDDY_WHEELS {
    MUDDY_WHEEL aWheel[kCarWheels];
    // Texture slots of each look, sharp and blurred; 0 where no picture was loaded.
    std::int16_t aanLook[kWheelLooks][2];
    std::int16_t anTreadTexture[kTreadLevels];
    float aafTile[kTreadLevels][4];  // low u, high u, low v, high v
};

extern MUDDY_WHEELS gMuddyWheels[kMaxCars];

// The tyre pictures for the car's tyre type, the wheels' groups and tread vertices; the slot's
// wheels ready flag is set when the first wheel has both tyre groups.
void InitialiseMuddyWheels(int player);
// All four wheels back to the clean look.
void CleanWheels(int player);
// Every painting call: each wheel's look and tread from what it picked up.
void MuddyUp_UpdateWheels(int player);
