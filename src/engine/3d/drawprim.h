// Turns a freshly loaded detail level of a model into the indexed triangle lists the renderer
// draws: the model's vertices prepared for the level's vertex kind, and its faces cut into
// material groups (runs of consecutive faces with one texture slot), each with its own vertex,
// normal and index arrays on the main heap.
#pragma once

#include "engine/3d/model.h"
#include "host/d3d/d3d.h"

#include <cstdint>
#include <cstring>

// Vertex kinds (Direct3D vertex types).
constexpr int QV_VERTEX_KIND_VERTEX = 1;   // lit by the device from the normals
constexpr int QV_VERTEX_KIND_LVERTEX = 2;  // lit by the engine through the vertex colours
constexpr int QV_VERTEX_KIND_TLVERTEX = 3;  // not supported

// The model holds the level's vertex list, vertex count, face list and face count.
void QvCreateDrawPrimModel(QV_MODEL* model, int level, int vertexKind, std::uint8_t renderFlags);
// Fills the chain of groups that starts at `first` from the model's faces; `savedNormals` holds
// the file's normal of every model vertex.
void QvBuildMaterialGroups(QV_MODEL* model, QV_MATERIAL_GROUP* first, const D3DVECTOR* savedNormals);

// A place in a locked execute buffer. The writers never write past its end: a write that does
// not fit is reported, nothing of it is written and the cursor stays where it was.
struct QV_EB_CURSOR {
    BYTE* pBuffer;    // the buffer's first byte
    DWORD uOffset;    // where the next write goes
    DWORD uSize;      // the buffer's length
};

// Writes a record at the cursor and moves past it; the caller has made sure that it fits.
template <typename Record>
void QvPutEBRecord(QV_EB_CURSOR* cursor, const Record& record)
{
    std::memcpy(cursor->pBuffer + cursor->uOffset, &record, sizeof record);
    cursor->uOffset += sizeof record;
}

inline void QvPutEBInstruction(QV_EB_CURSOR* cursor, D3DOPCODE opcode, BYTE size, WORD count)
{
    QvPutEBRecord(cursor, D3DINSTRUCTION{opcode, size, count});
}

// The execute buffers the engine keeps: each holds the table's reference until the objects'
// kill-off at a screen change releases it.
constexpr int MAXEXECUTEBUFFERS = 8192;
extern IDirect3DExecuteBuffer* gpExecuteBuffers[MAXEXECUTEBUFFERS];
extern std::uint32_t guNumExecuteBuffers;
// Files the buffer in the first free slot: the slot, or -1 after a report when every slot is taken.
int QvAddExecuteBuffer(IDirect3DExecuteBuffer* buffer);

// The execute-buffer writers of the engine's earlier drawing path. The copies note in the model
// where its vertices lie in the buffer (as an offset) and which vertex number they start at.
// The vertex count, or 0 when the vertices do not fit.
DWORD QvCopyVerticesToEB(QV_MODEL* model, QV_EB_CURSOR* cursor, DWORD vertexOffset);
// Each vertex as a D3DLVERTEX of its position and texture coordinates, colour 0xFF969696.
DWORD QvCopyLitVerticesToEB(QV_MODEL* model, QV_EB_CURSOR* cursor, DWORD vertexOffset);
// The model's triangles, a texture state before each run of one texture slot. 1, or 0 when they
// do not fit.
int QvWriteTrianglesToEB(const QV_MODEL* model, QV_EB_CURSOR* cursor);
// The same; a face whose track value has bit 15 set first darkens its three vertices in
// `vertices` (the model's vertex count of D3DLVERTEX records) to 0xFF323232.
int QvWriteShadedTrianglesToEB(const QV_MODEL* model, QV_EB_CURSOR* cursor, D3DLVERTEX* vertices);
// The light state's material and the process-vertices record, to transform and light or only to
// transform. The first argument is not used.
int QvWriteTransformLightToEB(const void* unused, QV_EB_CURSOR* cursor);
int QvWriteTransformToEB(const void* unused, QV_EB_CURSOR* cursor);
// Smooth normals for each of `count` models lying one after another: the sum of the normals of
// the faces that share a vertex, made unit length. A vertex no face uses keeps (0, 0, 0).
void QvComputeVertexNormals(int count, QV_MODEL* models);
