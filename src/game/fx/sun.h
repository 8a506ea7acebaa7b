// The stage's sun, from its sun file: its colour, the direction it shines from (a point 100.0
// from the origin) and how strongly it casts shadows, which falls as it climbs.
#pragma once

#include "engine/3d/ff.h"

#include <cstdint>

struct STAGE_SUN {
    std::uint8_t auColour[4];
    std::int32_t nFactor;   // 0 .. 1.5: 0 casts no shadow sideways
    QV_VECTOR vPosition;
};

constexpr int kSunFileSize = 44;

extern STAGE_SUN gStageSun;

// Without a file, or with one too short to hold the angles, the sun stands high in the default
// place and keeps its colour.
void SetSunLight(const void* image, std::uint32_t size);
