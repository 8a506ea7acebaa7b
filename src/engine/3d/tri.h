// Loose coloured triangles of the stage effects: world triangles drawn when flushed, and actor
// triangles placed by their actor's world matrix when processed.
#pragma once

#include "engine/3d/actor.h"
#include "engine/3d/ff.h"

#include <cstdint>

constexpr int QV_MAX_WORLD_TRIANGLE_VERTICES = 3072;
constexpr int QV_MAX_ACTOR_TRIANGLES = 1024;

int QvInitialiseTriangles();
void QvDrawTriangle(const QV_VECTOR* a, const QV_VECTOR* b, const QV_VECTOR* c, const std::uint8_t* colourA,
                    const std::uint8_t* colourB, const std::uint8_t* colourC);
void QvDrawActorTriangle(QV_ACTOR* actor, const QV_VECTOR* a, const QV_VECTOR* b, const QV_VECTOR* c,
                         const std::uint8_t* colour, int mirror);
void QvProcessTriangles(void* camera);
void QvFlushTriangles(void* camera);
int QvTriangleDestructor();
int QvCountWorldTriangleVertices();
int QvCountActorTriangles();
