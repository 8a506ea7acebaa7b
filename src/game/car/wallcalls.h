// The neighbouring services that the wall lines and the collisions call (sparks, wheel effects,
// scrapes, broken lamps, the co-driver, the collision sounds and the rally school), under their
// own names and signatures; the effects, the sounds and the rally school define them.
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

