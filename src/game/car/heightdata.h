// The stage's track height data: a triangle mesh of the drivable ground, each triangle with a
// surface id, indexed by a grid of 256-unit boxes refined down to four more levels. Cars,
// knocked objects, moving scenery, cameras and shadows ask it for the ground under a point.
#pragma once

#include "engine/3d/ff.h"

#include <cstddef>
#include <cstdint>

constexpr int kHeightLevels = 5;
constexpr int kHeightLastLevel = kHeightLevels - 1;
constexpr int kHeightSurfaceCount = 120;
constexpr std::int16_t kHeightBoxSubdivided = -1;

struct HeightBox {
    std::int16_t nCount;  // -1: subdivided; else a leaf covered by nCount triangles
    std::int16_t nUnused;
    std::int32_t nIndex;  // subdivided: first child in the next level; leaf: first list entry
};
static_assert(sizeof(HeightBox) == 8);
static_assert(offsetof(HeightBox, nIndex) == 4);

struct HeightVertex {
    std::int32_t x, y, z;
};
static_assert(sizeof(HeightVertex) == 12);

struct HeightTriangle {
    std::uint16_t a, b, c;
    std::int16_t nSurface;
};
static_assert(sizeof(HeightTriangle) == 8);
static_assert(offsetof(HeightTriangle, nSurface) == 6);

// Byte offsets of the file's fixed head.
constexpr std::size_t kHpcCornerX = 0;
constexpr std::size_t kHpcCornerZ = 4;
constexpr std::size_t kHpcLevelCounts = 8;
constexpr std::size_t kHpcFirstLevel = 20;

// Checks the whole block against its counts and indexes and sets the module up on it. A block
// that fails any check is refused with a report and leaves the module without height data, as
// if the file were missing. The block must stay in place, unchanged, for the stage.
int HeightData_Init(const void* pBlock, std::size_t uSize);
int HeightData_Destroy();
int HeightData_IsLoaded();

// pnFound, when given, is set to 1 when a triangle was found and 0 when the reference height
// came back (the normal and surface are then untouched).
std::int32_t HeightData_GroundUnder(const QV_VECTOR* pPoint, QV_VECTOR* pNormal, std::int16_t* pSurface,
                                    std::int16_t* pCachedTriangle, std::int32_t nReferenceHeight,
                                    int* pnFound = nullptr);
int HeightData_FindTriangle(const QV_VECTOR* pPoint, std::int16_t* pTriangle, std::int32_t nReferenceHeight);
int HeightData_PickTriangle(const QV_VECTOR* pPoint, std::int16_t* pTriangle, std::int32_t nReferenceHeight,
                            int nCount, const std::uint16_t* pList);
int HeightData_PointInTriangle(const QV_VECTOR* pPoint, int nTriangle);
int HeightData_GetTriangle(QV_VECTOR* pVertices, int nTriangle);
std::int32_t HeightData_TriangleHeight(const QV_VECTOR* pPoint, int nTriangle, std::int32_t nReferenceHeight,
                                       QV_VECTOR* pNormal, std::int16_t* pSurface);
std::int32_t HeightData_LowestPoint();
