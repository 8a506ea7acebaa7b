// Turns a freshly loaded detail level of a model into the indexed triangle lists the renderer
// draws: the model's vertices prepared for the level's vertex kind, and its faces cut into
// material groups (runs of consecutive faces with one texture slot), each with its own vertex,
// normal and index arrays on the main heap.
#pragma once

#include "engine/3d/model.h"

#include <cstdint>

// Vertex kinds (Direct3D vertex types).
constexpr int QV_VERTEX_KIND_VERTEX = 1;   // lit by the device from the normals
constexpr int QV_VERTEX_KIND_LVERTEX = 2;  // lit by the engine through the vertex colours
constexpr int QV_VERTEX_KIND_TLVERTEX = 3;  // not supported

// The model holds the level's vertex list, vertex count, face list and face count.
void QvCreateDrawPrimModel(QV_MODEL* model, int level, int vertexKind, std::uint8_t renderFlags);
// Fills the chain of groups that starts at `first` from the model's faces; `savedNormals` holds
// the file's normal of every model vertex.
void QvBuildMaterialGroups(QV_MODEL* model, QV_MATERIAL_GROUP* first, const D3DVECTOR* savedNormals);
