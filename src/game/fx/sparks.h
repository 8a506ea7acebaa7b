// Sparks from a car scraping along an invisible barrier: one ring of 100 short bright streaks
// shared by all cars, emitted, moved and drawn by the display's per-viewport steps, each living
// eight of them; and the back-fire flames' slots, set up at the stage start.
#pragma once

#include "engine/3d/3dbmp.h"
#include "engine/3d/ff.h"
#include "game/car/wallcalls.h"

#include <cstdint>

constexpr int kSparks = 100;
constexpr int kBackFires = 8;

struct SPARK {
    QV_VECTOR vPosition;
    QV_VECTOR vStreak;    // from the position to the drawn line's other end
    QV_VECTOR vVelocity;
    std::uint8_t uCounter;
};
static_assert(sizeof(SPARK) == 40);

struct SPARK_RING {
    SPARK aSpark[kSparks];
    std::uint8_t uWrite;
    std::uint8_t uOldest;
    std::uint8_t uLive;
    std::uint8_t auColour[4];
};

struct BACK_FIRE {
    QV_3D_BITMAP aFlame[kBackFires];
    std::int32_t anCounter[kBackFires];
    std::int32_t nCoolDown;
    std::int32_t nSecondCoolDown;
};

extern SPARK_RING gSparkRing;
extern BACK_FIRE gBackFire;

void InitialiseSparks();
// The mechanics step's start: no car scrapes a barrier until the wall lines say so.
void ClearSparkEmitters();
// Reads the display's copy of the car's emitter (taken inside the no-interrupt section); its
// strength is stored back clamped there.
void Sparks_Emit(int car);
void Sparks_Update();
void Sparks_Draw(int car);
void InitBackFires();
