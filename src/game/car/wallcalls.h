// The neighbouring services that the wall lines and the collisions call (sparks, wheel effects,
// broken lamps and the rally school), under their own names and signatures. Their definitions
// here are stand-ins until the owning modules provide them; the co-driver's and the collision
// sounds' and the rally school's come from their own headers.
#pragma once

#include "engine/3d/ff.h"
#include "game/flow/schoollines.h"
#include "game/flow/schoolspeech.h"
#include "game/fx/codriver.h"
#include "game/fx/prangsnd.h"

#include <cstdint>

struct CAR_DYNAMICS;

// One per car slot; the mechanics step clears them every tick.
struct SPARK_EMITTER {
    std::int32_t nIntensity;
    QV_VECTOR vDirection;
    QV_VECTOR vContactPoint;
    QV_VECTOR vCarMotion;
    std::int32_t boActive;
};
extern SPARK_EMITTER gaSparkEmitter[8];

void MuddyUp_CountHit(int player, int corner, int unused);
void RequestWheelEffect(int player, int corner, std::int32_t value);
// After an impact at night: breaks the lamp nearest the impact once the front has taken enough.
void BreakCarLight(CAR_DYNAMICS* car);

