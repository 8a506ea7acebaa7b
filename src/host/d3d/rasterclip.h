// Clipping of triangles and lines: against the near, far and w > 0 planes in homogeneous space
// before the divide, and against a guard band around the screen after it, so that the fixed-point
// edge arithmetic never sees coordinates it cannot hold.
#pragma once

#include <cstdint>

// A vertex after the world, view and projection transforms. Colours and fog are 0..255.
struct ClipVertex {
    float x, y, z, w;
    float u, v;
    float r, g, b, a, fog;
};

// A vertex in screen pixels. uw and vw are u and v times rhw (or u and v for affine mapping).
struct ScreenVertex {
    float x, y, z, rhw;
    float uw, vw;
    float r, g, b, a, fog;
};

// Enough for a triangle cut by three homogeneous planes and then four guard-band edges.
constexpr int kMaxClipVertices = 16;

// Bits of the homogeneous planes a vertex lies outside.
constexpr std::uint32_t kOutNear = 1;
constexpr std::uint32_t kOutFar = 2;
constexpr std::uint32_t kOutW = 4;

std::uint32_t HomogeneousOutcode(const ClipVertex& v);

// Clips a convex polygon of n vertices (n <= 3) to the homogeneous planes. Returns the vertex
// count of the result in out (0 when nothing is left). A point on an edge shared by two
// triangles is computed the same way for both, so clipped neighbours stay watertight.
int ClipPolygonHomogeneous(const ClipVertex* in, int n, ClipVertex* out);

// Clips the segment a-b in place; false when nothing is left.
bool ClipSegmentHomogeneous(ClipVertex* a, ClipVertex* b);

struct GuardBand {
    float minX, minY, maxX, maxY;
};

// The fixed guard band: far enough outside any surface that clipping to it is rare, near
// enough that 28.4 fixed-point products fit in 64 bits.
constexpr GuardBand kGuardBand{-8192.0f, -8192.0f, 8192.0f, 8192.0f};

bool InsideGuardBand(const ScreenVertex& v, const GuardBand& band);

// Clips a convex screen polygon of n vertices (n <= 10) to the band; returns the count in out.
int ClipPolygonToGuardBand(const ScreenVertex* in, int n, ScreenVertex* out, const GuardBand& band);

bool ClipSegmentToGuardBand(ScreenVertex* a, ScreenVertex* b, const GuardBand& band);
