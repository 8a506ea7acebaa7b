// Flat-coloured screen triangles: a normal list drawn between the middle and the front polygon
// blits, and an on-top list drawn last of all.
#pragma once

#include <cstdint>

constexpr int MAX_2DTRI = 2047;

int QvInitialised2DTriangles();
int QvDestroy2DTriangles();
// Points are two 16.16 values (x, y); colour is r, g, b, a; depth a float.
void QvDraw2DTriangle(const std::int32_t* a, const std::int32_t* b, const std::int32_t* c,
                      const std::uint8_t* colour, float depth);
void QvDraw2DTriangleOnTop(const std::int32_t* a, const std::int32_t* b, const std::int32_t* c,
                           const std::uint8_t* colour, float depth);
void QvProcess2DTriangles();
void QvProcess2DTrianglesOnTop();
int QvCount2DTriangles(int onTop);
