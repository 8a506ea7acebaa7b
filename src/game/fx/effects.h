// The single door between the game flow and everything a stage shows around the cars: set up at
// the end of the stage load, stepped each game tick, and per viewport of every frame an update,
// a sky layer and a scene layer of late items (sparks, particles, rain, beams, shadows, the
// lightning flash); with the recovery tint and the screen projection of the network name tags.
#pragma once

#include "engine/3d/ff.h"
#include "game/car/carrecords.h"
#include "game/car/wallcalls.h"

#include <cstdint>

struct QV_ACTOR;
struct QV_RECT;

// 1 when glow and flare sprites may be drawn.
extern std::int32_t gboGlowEffects;
extern std::int32_t gnInverseScreenWidth;
extern std::int32_t gnInverseScreenHeight;

// What the frame's effects read of a car that the tick writes, copied inside the no-interrupt
// section: the display's pose, the ground under the corners, the spark emitter and the night
// event; and for a player's car the player's camera: its heading, whether it is mounted on the
// car and whether it cut to a new view in the last tick.
struct EFFECT_CAR_VIEW {
    QV_VECTOR vPosition;
    QV_VECTOR vForward;
    QV_VECTOR vUp;
    QV_VECTOR vPhysicsUp;
    QV_VECTOR vGroundNormal;
    QV_VECTOR avCorner[kCarCorners];
    std::int32_t anGroundHeight[kCarCorners];
    std::uint8_t auCornerClear[kCarCorners];
    std::int32_t nGroundHeight;  // under the wheels
    std::int32_t nSpeed;
    std::int16_t nNightEvent;
    SPARK_EMITTER Sparks;
    std::int16_t nCameraHeading;
    std::int32_t boCarCamera;
    std::int32_t boCameraCut;
};
extern EFFECT_CAR_VIEW gaEffectCarView[kMaxCars];

void SetGlowEffectsEnabled();
void InitialiseStageEffects(QV_ACTOR* camera);
void TickStageEffects();
// Inside the display's no-interrupt section, after the cars are placed for the frame.
void SnapshotStageEffects(std::int32_t fraction);
void UpdateStageEffects();
void DrawSkyEffects(QV_ACTOR* camera, int viewport);
void DrawScreenTint(CAR_DYNAMICS* dynamics, CAR_MECHANICS* mechanics, QV_RECT* rect);
void DrawSceneEffects(int viewport);
// The actor's position plus the offset as fractions of the screen (16.16) in out, and its depth
// along the camera's view; -9999.0 without both actors.
std::int32_t ProjectPointToScreen(const QV_ACTOR* actor, const QV_ACTOR* camera, std::int32_t out[2],
                                  const QV_VECTOR* offset);
void DrawNetworkDebugLines();
