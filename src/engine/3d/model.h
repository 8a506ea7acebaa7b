// Models (the drawable geometry of an actor, in up to four detail levels of material groups)
// and fixed models (static scenery that is no actor: a centre and a private model, linked into
// its track block), with their two fixed tables.
#pragma once

#include "engine/3d/ff.h"
#include "host/d3d/d3dtypes.h"

#include <cstdint>

constexpr int MAXMODELS = 8196;
constexpr int MAXFIXEDMODELS = 1024;
constexpr int QV_MAX_DETAIL_LEVELS = 4;

struct QV_FACE;

// One run of consecutive faces of a detail level that share a texture slot.
struct QV_MATERIAL_GROUP {
    std::int32_t nTexture;  // slot in the device's texture table; -1 = coloured faces
    D3DVECTOR* pNormals;    // the file's normal of each group vertex
    std::uint32_t uNumVertices;
    D3DLVERTEX* pVertices;
    std::uint32_t uNumIndices;
    std::uint16_t* pIndices;  // three per triangle
    QV_MATERIAL_GROUP* pNext;
};

struct QV_DETAIL_LEVEL {
    std::uint8_t uFlags;  // bit 0: no back-face culling; bit 2: a camera-facing quad
    char szShapeName[15];
    std::int32_t nVertexKind;
    QV_MATERIAL_GROUP* pFirstGroup;
};

struct QV_MODEL {
    void* pVertexList;  // the loader's 32-byte vertices, beginning with float x, y, z
    void* pSavedVertexLists[2];
    std::uint32_t uNumVertices;
    std::uint32_t uNumFaces;
    std::uint32_t uEBVertexOffset;
    QV_FACE* pFaces;
    std::uint32_t uEBVertexPosition;
    QV_DETAIL_LEVEL Detail[QV_MAX_DETAIL_LEVELS];
    std::uint8_t uCurrentDetail;
    std::uint8_t uNumDetails;
    QV_VECTOR Centre;  // all three -1.0: the vertices are already in world space
    QV_VECTOR Extent;
    std::int32_t nBoundingRadius;
};

struct QV_FIXED_MODEL {
    QV_VECTOR Centre;
    QV_MODEL* pModel;  // private: not entered in the model table
    QV_FIXED_MODEL* pNext;  // next fixed model of the same track block
};

extern QV_MODEL* gpModels[MAXMODELS];
extern std::uint32_t guNumModels;
extern QV_FIXED_MODEL* gpFixedModels[MAXFIXEDMODELS];
extern std::uint32_t guNumFixedModels;

QV_MODEL* QvCreateModel();
void QvDeleteModel(QV_MODEL* model);
QV_FIXED_MODEL* QvCreateFixedModel();
void QvDeleteFixedModel(QV_FIXED_MODEL* fixedModel);
// Levels 0 to 2 only; the low 8 bits of alpha become the top byte of every vertex colour.
void QvSetModelAlpha(QV_MODEL* model, int alpha);
