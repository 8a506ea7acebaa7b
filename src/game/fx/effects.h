// The stage effects as the game flow drives them: particles, the sky and the screen
// tint.
#pragma once

#include <cstdint>

struct QV_ACTOR;
struct QV_RECT;
struct CAR_DYNAMICS;
struct CAR_MECHANICS;

// The stage's sixteen surface totals: how much of each kind of surface effect the stage's
// surfaces carry (mud, wet, dust, loose sand, solid sand, dry snow, ...).
constexpr int kStageEffectTotals = 16;
constexpr int kDrySnowTotal = 5;
extern std::int32_t gaStageEffectTotals[kStageEffectTotals];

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
// Every effect particle and sprite of the eight cars, and the wheels' emission history, gone.
void KillAllEffectStuff();
void ResetWheelEmitters();
void CleanWheels(int player);
// The scrapes and the muddy wheels of a player's car.
void InitialiseScrapeCar(int player);
void InitialiseMuddyWheels(int player);
// The lightning's thunder: 1 in the frame in which it is due; then which to play (0 and 1 claps,
// 2 and 3 rumbles) and how loud (0..32767).
int GetLightningState();
void GetThunderSound(int* sample, int* volume);
