// World-space lines, queued during a tick or frame and drawn once per 3D frame, each fading
// from its colour at the first end to transparent at the second.
#pragma once

#include "engine/3d/actor.h"
#include "engine/3d/ff.h"

#include <cstdint>

constexpr int QV_MAX_LINES = 10000;

void QvInitialiseLines();
void QvDrawLine(const QV_VECTOR* p, const QV_VECTOR* q, const std::uint8_t* colour, QV_ACTOR* actor);
void QvProcessLines(QV_ACTOR* camera);
// The same queue drawn as unlit vertices whose normals face the camera.
void QvProcessLinesFloat(QV_ACTOR* camera);
int QvLineDestructor();
int QvCountLines();
