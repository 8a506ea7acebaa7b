// The stage effects as the game flow drives them: particles, the sky and the screen
// tint.
#pragma once

#include "host/win32/windef.h"

struct QV_ACTOR;
struct QV_RECT;
struct CAR_DYNAMICS;
struct CAR_MECHANICS;

extern BOOL gboCarDirtBlocked[2];

void LoadHeadGlowTextures();
void SetGlowEffectsEnabled();
void InitialiseStageEffects(int weather);
void TickStageEffects();
void UpdateStageEffects();
void DrawSkyEffects(QV_ACTOR* camera, int viewport);
void DrawSceneEffects(int viewport);
void DrawScreenTint(CAR_DYNAMICS* dynamics, CAR_MECHANICS* mechanics, QV_RECT* rect);
void InterpolateSkyState(std::int32_t fraction);
void UpdateAllEffects();
void InterpolateEffectParticles(int car, std::int32_t fraction);
void StoreCleanCar(int player);
