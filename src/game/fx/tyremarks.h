// The dark marks a sliding player car leaves behind each wheel: per wheel a ring of 80 marks,
// each a pair of points across the wheel's track, laid by the tick and joined into quads on the
// ground by the display; a mark keeps its strength for 1240 ticks and then fades.
#pragma once

#include "engine/3d/ff.h"
#include "game/car/carrecords.h"

#include <cstdint>

constexpr int kTyreMarks = 80;

struct TYRE_MARK {
    QV_VECTOR vLeft;
    QV_VECTOR vRight;
    std::int32_t nAge;
    std::uint8_t uIntensity;
    std::int32_t boLive;
    std::int32_t nStamp;
    std::uint8_t auColour[4];
};
static_assert(sizeof(TYRE_MARK) == 44);

struct TYRE_MARK_RING {
    TYRE_MARK aMark[kTyreMarks];
    int nNewest;
};

struct TYRE_MARK_SURFACE {
    std::int32_t boAllowed;
    std::uint8_t auColour[4];
};

extern TYRE_MARK_RING gaTyreMarks[kMaxCars][kCarWheels];

void ResetWheelEmitters();
void LayTyreMarks(int car);
// The display's copy of a car's rings, taken inside the no-interrupt section.
void SnapshotTyreMarks(int car);
void DrawTyreMarks(int car);

// Whether marks are laid on a surface, and their colour there (ids outside 0..119: none).
TYRE_MARK_SURFACE TyreMarkSurface(int surface);
// How dark a mark is drawn at its age: its intensity, fading out over ten ticks after its life.
int TyreMarkAlpha(const TYRE_MARK& mark);
