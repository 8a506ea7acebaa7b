// The neighbouring services that the wall lines call (co-driver calls, collision sounds, sparks,
// wheel effects, force feedback, impact damage and the rally school), under their own names and
// signatures. The definitions here are stand-ins until the owning modules provide them; the
// co-driver's and the collision sounds' come from their own headers.
#pragma once

#include "engine/3d/ff.h"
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
void ForceFeedbackJolt(int slot, std::int32_t strength, std::int32_t decay);
void ForceFeedbackImpact(int slot, const QV_VECTOR* direction, std::int32_t strength, std::int32_t duration,
                         int flag);
// The smash kind goes to *smashKind; returns the impact strength, 0 to 1.0.
std::int32_t ApplyImpactDamage(CAR_DYNAMICS* car, int* smashKind);
void RallySchoolLineCrossed(int lineId);
// The lesson is recording its line crossings.
int IsSchoolLineRecording();

