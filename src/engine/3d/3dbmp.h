// 3D bitmaps: camera-facing textured quads in the world (glows, particles), queued in batches
// that share one texture and drawn once per frame.
#pragma once

#include "engine/3d/actor.h"
#include "engine/3d/ff.h"

#include <cstdint>

struct QV_TEXTURE;

constexpr int QV_MAX_3D_BITMAPS = 600;
constexpr int QV_MAX_3D_BITMAP_BATCHES = 600;
constexpr int QV_3D_BITMAP_INDEXED_QUADS = 400;

constexpr std::uint8_t QV_3DBMP_UPRIGHT = 0x01;
constexpr std::uint8_t QV_3DBMP_SCREEN = 0x02;
constexpr std::uint8_t QV_3DBMP_GLOW = 0x04;

struct QV_3D_BITMAP {
    QV_VECTOR Position;
    std::int32_t Extent[6];  // a, b, c, d, e, f; c and f are not read
    QV_ACTOR* pActor;
    QV_3D_BITMAP* pNext;
    std::uint32_t uUnused;
    std::uint32_t uColour1;  // normal: alpha; glow: grey
    std::uint32_t uCopied;
    std::uint32_t uColour2;  // normal: grey
};

void QvInitialise3DBitmaps();
int QvDestroy3DBitmaps();
void QvDraw3DBitmap(const QV_3D_BITMAP* first, int count, QV_TEXTURE* texture, std::uint8_t type, int mirror);
void QvProcess3DBitmaps(QV_ACTOR* camera);
void QvSet3DBitmapsEnabled(int enabled);
int QvGet3DBitmapsEnabled();
int QvCount3DBitmaps();
