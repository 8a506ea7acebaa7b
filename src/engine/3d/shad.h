// Car shadows: a dark quad under each car, optionally with a soft fringe, queued by the game
// and drawn right after the track blocks.
#pragma once

#include "engine/3d/ff.h"

#include <cstdint>

constexpr int QV_MAX_SHADOWS = 8;
constexpr int QV_SHADOW_VERTICES = 15;

struct QV_SHADOW {
    QV_VECTOR Points[11];
    std::int32_t nKind;  // 0 quad; 1 quad and six-point fringe; 2 quad and ten-point fringe
};
static_assert(sizeof(QV_SHADOW) == 136);

void QvInitialiseShadows();
void QvDrawShadow(const QV_SHADOW* shadow);
void QvProcessShadows();
int QvDestroyShadows();
int QvCountShadows();
