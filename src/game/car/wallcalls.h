// The neighbouring services that the wall lines call (co-driver calls, collision sounds, sparks,
// wheel effects, force feedback, impact damage and the rally school), under
// their own names and signatures. Their definitions here are stand-ins until the owning modules
// provide them.
#pragma once

#include "engine/3d/ff.h"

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

void CoDriver_QueueCall(int call, int player);
void PrangSnd_Bump(int kind, const QV_VECTOR* position);
void PrangSnd_Collision(std::int32_t strength, const QV_VECTOR* point, int kind);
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

