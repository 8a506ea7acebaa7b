// Vertex fog worked out by the engine: a factor from each vertex's ground distance to the
// camera, written into the alpha byte of the vertex's specular colour (255 = no fog).
#pragma once

#include "host/d3d/d3dcore.h"

#include <cstdint>

void QvSetFog(std::int32_t start, std::int32_t end, D3DCOLOR colour);
void QvDisableFog();
void QvSetFogMaximum(float strength);
void QvSetFogMode(std::int32_t amount);
std::int32_t QvGetFogMode();
std::int32_t QvIsFogEnabled();
// The 16.16 factor for a ground distance.
std::int32_t QvFogFactor(std::int32_t distance);
// Distance 0: each vertex by its own ground distance to the camera; else one factor for all.
void QvApplyFogToVertices(D3DLVERTEX* vertices, std::uint32_t count, std::int32_t distance, std::int32_t cameraX,
                          std::int32_t ignored, std::int32_t cameraZ);
