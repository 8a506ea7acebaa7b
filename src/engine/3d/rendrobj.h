// The model-drawing half of the renderer: the track pass, the object pass with its view
// triangles, level of detail and late list, cars with their reflection layer, camera-facing
// objects, the horizon and the whole-table pass of a scene without track blocks.
#pragma once

#include "engine/3d/actor.h"
#include "engine/3d/ff.h"

#include <cstdint>

constexpr int QV_MAX_LATE_OBJECTS = 25;
constexpr std::uint32_t QV_REFLECTION_ACTOR_ID = 111;

// What the frame sets up before the passes and they read while they run.
struct QV_FRAME_STATE {
    QV_ACTOR* camera = nullptr;
    QV_VECTOR cameraPosition{};
    std::int32_t objectDistance = 0;
    int lastMaterial = -2;
    int materialCleared = 1;
    QV_VECTOR forward{};  // unit ground direction of the view
    QV_VECTOR side{};     // (f.z, 0, -f.x)
    std::int32_t inner[3][2]{};  // view triangles in (x, z)
    std::int32_t outer[3][2]{};
    QV_ACTOR* car = nullptr;
    QV_ACTOR* car2 = nullptr;
};
extern QV_FRAME_STATE gFrame;

// Sets the frame's camera, position, ground direction, side vector and view triangles.
void QvBeginFrameState(QV_ACTOR* camera);

void DrawObject(QV_ACTOR* actor, int viewport);
void DrawObjectRecursive(QV_ACTOR* first, int viewport);
void QvDrawObjectFacing(QV_ACTOR* actor, const QV_VECTOR* side, int viewport);
void QvDrawHorizon(QV_ACTOR* horizon, int viewport);
void DrawCar(QV_ACTOR* actor, int viewport);
void DrawCarRecursive(QV_ACTOR* first, int viewport);
void QvSortBlockActorsByDistance(QV_VECTOR camera, int visibleIndex);
int QvPointInTriangle(const std::int32_t point[2], const std::int32_t triangle[3][2]);
void QvDrawAllActors(QV_VECTOR side);
void QvRenderTrackPass();
void QvRenderObjectPass(int viewport);
