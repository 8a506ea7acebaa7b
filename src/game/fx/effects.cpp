#include "game/fx/effects.h"

#include "common/standin.h"

QV_STAND_IN std::int32_t gaStageEffectTotals[kStageEffectTotals] = {};

QV_STAND_IN EFFECT_CAR gaEffectCar[kMaxCars] = {};

QV_STAND_IN QV_TEXTURE* gapEffectImages[kEffectImageSets][kMaxImagesPerSet] = {};

QV_STAND_IN WEATHER_STATE gWeather = {};

QV_STAND_IN std::int32_t gboGlowEffects = 1;

QV_STAND_IN void SetGlowEffectsEnabled() {}

QV_STAND_IN void InitialiseStageEffects(int weather) {}

QV_STAND_IN void TickStageEffects() {}

QV_STAND_IN void UpdateStageEffects() {}

QV_STAND_IN void DrawSkyEffects(QV_ACTOR* camera, int viewport) {}

QV_STAND_IN void DrawSceneEffects(int viewport) {}

QV_STAND_IN void DrawScreenTint(CAR_DYNAMICS* dynamics, CAR_MECHANICS* mechanics, QV_RECT* rect) {}

QV_STAND_IN void InterpolateSkyState(std::int32_t fraction) {}

QV_STAND_IN void UpdateAllEffects() {}

QV_STAND_IN void InterpolateEffectParticles(int car, std::int32_t fraction) {}

QV_STAND_IN void KillAllEffectStuff() {}

QV_STAND_IN void ResetWheelEmitters() {}

QV_STAND_IN int GetLightningState()
{
    return 0;
}

QV_STAND_IN void GetThunderSound(int* sample, int* volume)
{
    *sample = 0;
    *volume = 0;
}
