/*
 * Prepares a model's vertices and cuts its faces into groups by texture slot for indexed drawing,
 * and also writes vertices, triangles and process records into execute buffers.
 * QvCreateDrawPrimModel saves the file's normals first, because colouring the vertices overwrites
 * part of them; QvBuildMaterialGroups then feeds the faces in order to a GroupBuilder and closes a
 * group at each change of slot. The execute-buffer writers share a cursor and check the room for a
 * whole write before its first byte. The triangle writers add the vertex offset that the vertex
 * copies store in the model, so the copy comes first.
 */
#include "engine/3d/drawprim.h"

#include "engine/3d/c3d.h"
#include "engine/3d/ff.h"
#include "engine/3d/matrixop.h"
#include "engine/sys/debug.h"
#include "engine/sys/heap.h"
#include "host/d3d/d3dcore.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/DrawPrim";
constexpr int kTextureSlots = 2048;
constexpr DWORD kOpaqueBlack = 0xFF000000;

// VertexBytes steps through the list by this one size for both kinds, and GroupBuilder copies a
// model vertex straight into a D3DLVERTEX.
static_assert(sizeof(D3DVERTEX) == sizeof(D3DLVERTEX), "a vertex is taken over in place");

void* Allocate(std::size_t bytes)
{
    // The heap takes a 32-bit size, so a larger request fails here instead of being cut to its low
    // 32 bits.
    void* block = bytes <= UINT32_MAX ? QvHeapAlloc(static_cast<DWORD>(bytes)) : nullptr;
    if (!block)
        QvTryBoolFailed("ERROR (QvBuildMaterialGroups): Unable to allocate memory", __LINE__, kSource);
    return block;
}

QV_MATERIAL_GROUP* AllocateGroup()
{
    void* block = Allocate(sizeof(QV_MATERIAL_GROUP));
    return block ? new (block) QV_MATERIAL_GROUP{} : nullptr;
}

// Vertex numbers from a face index the model's list and the working arrays directly, so a face is
// tested here before its vertices are touched.
bool FaceFits(const QV_MODEL* model, const QV_FACE& face)
{
    for (std::uint16_t v : face.uVertex)
        if (v >= model->uNumVertices)
            return false;
    return true;
}

// The model's vertex list as 32-byte records, whichever kind they hold.
std::uint8_t* VertexBytes(const QV_MODEL* model, std::uint32_t v)
{
    return static_cast<std::uint8_t*>(model->pVertexList) + std::size_t{v} * sizeof(D3DVERTEX);
}

// A kind-2 vertex keeps its first normal component in the reserved field; its colour and
// specular colour replace the second and third.
void SetVertexColours(const QV_MODEL* model, std::uint16_t v, DWORD colour)
{
    std::memcpy(VertexBytes(model, v) + offsetof(D3DLVERTEX, color), &colour, sizeof colour);
    std::memcpy(VertexBytes(model, v) + offsetof(D3DLVERTEX, specular), &kOpaqueBlack, sizeof kOpaqueBlack);
}

DWORD PackColour(const std::uint8_t rgba[4])
{
    // Red, green, blue, alpha bytes become one ARGB value: {0x10, 0x20, 0x30, 0xFF} gives
    // 0xFF102030.
    return DWORD{rgba[3]} << 24 | DWORD{rgba[0]} << 16 | DWORD{rgba[1]} << 8 | rgba[2];
}

// Texture coordinates scaled to the part of a padded surface that the image fills, once per
// vertex, by the first face that reaches it with a texture keeping its source surface.
void FitFace(const QV_MODEL* model, const QV_FACE& face, std::vector<bool>& fitted)
{
    const QV_C3D_SERVICES* s = QvGetC3dServices();
    if (face.nTexture < 0 || face.nTexture >= kTextureSlots)
        return;
    const QV_TEXTURE* texture = s->TextureInSlot(face.nTexture);
    float across = 1.0f;
    float down = 1.0f;
    // Nothing is marked as fitted on this way out, so a later face whose texture does have a fit
    // can still scale the shared vertices.
    if (!texture || !s->SourceSurfaceFit(texture, &across, &down))
        return;
    for (std::uint16_t v : face.uVertex) {
        // Scaling twice would shrink the image: with across 0.75 a tu of 1.0 becomes 0.75, and a
        // second pass would make it 0.5625.
        if (fitted[v])
            continue;
        D3DVERTEX vertex;
        std::memcpy(&vertex, VertexBytes(model, v), sizeof vertex);
        vertex.tu *= across;
        vertex.tv *= down;
        std::memcpy(VertexBytes(model, v), &vertex, sizeof vertex);
        fitted[v] = true;
    }
}

// Faces are taken in order, so a vertex shared by several ends with the colour of the last one
// that names it, while its texture scaling comes from the first that has a fit.
void PrepareVertices(QV_MODEL* model, int kind)
{
    std::vector<bool> fitted(model->uNumVertices, false);
    for (std::uint32_t f = 0; f < model->uNumFaces; ++f) {
        const QV_FACE& face = model->pFaces[f];
        if (!FaceFits(model, face))
            continue;
        // Kind 1 is lit from the normals, so its coloured faces leave the vertices as they are.
        if (kind == QV_VERTEX_KIND_LVERTEX)
            for (int k = 0; k < 3; ++k)
                SetVertexColours(model, face.uVertex[k], face.nTexture < 0 ? kOpaqueBlack : PackColour(face.Colour[k]));
        if (face.nTexture >= 0)
            FitFace(model, face, fitted);
    }
}

// The working arrays of one group, sized from the model.
struct GroupBuilder {
    explicit GroupBuilder(const QV_MODEL* model) : position(model->uNumVertices, -1) {}

    std::vector<std::int32_t> position;  // of each model vertex in the group, -1 = not in it
    std::vector<std::uint16_t> members;
    std::vector<D3DLVERTEX> vertices;
    std::vector<D3DVECTOR> normals;
    std::vector<std::uint16_t> indices;

    // Gives each model vertex a place in the group the first time a face names it and reuses that
    // place afterwards. Faces (5, 9, 2) and (9, 2, 7) give the indices 0, 1, 2, 1, 2, 3 and four
    // vertices.
    void Add(const QV_MODEL* model, const QV_FACE& face, const D3DVECTOR* savedNormals)
    {
        for (std::uint16_t v : face.uVertex) {
            if (position[v] < 0) {
                position[v] = static_cast<std::int32_t>(vertices.size());
                members.push_back(v);
                D3DLVERTEX copy;
                std::memcpy(&copy, VertexBytes(model, v), sizeof copy);
                vertices.push_back(copy);
                // Taken from the saved normals, since the vertex itself may by now hold colours
                // where its normal was.
                normals.push_back(savedNormals[v]);
            }
            // The cast loses nothing: members are distinct 16-bit vertex numbers, so a place is at
            // most 65535.
            indices.push_back(static_cast<std::uint16_t>(position[v]));
        }
    }

    // Hands the arrays to the group at their exact sizes and starts afresh.
    bool Close(QV_MATERIAL_GROUP* group, std::int32_t slot)
    {
        *group = QV_MATERIAL_GROUP{};
        group->nTexture = slot;
        // Reached when no face of the model was usable; the group then stays without arrays, which
        // counts as success.
        if (vertices.empty())
            return true;
        group->uNumVertices = static_cast<std::uint32_t>(vertices.size());
        group->uNumIndices = static_cast<std::uint32_t>(indices.size());
        group->pIndices = static_cast<std::uint16_t*>(Allocate(indices.size() * sizeof(std::uint16_t)));
        group->pVertices = static_cast<D3DLVERTEX*>(Allocate(vertices.size() * sizeof(D3DLVERTEX)));
        group->pNormals = static_cast<D3DVECTOR*>(Allocate(normals.size() * sizeof(D3DVECTOR)));
        const bool allocated = group->pIndices && group->pVertices && group->pNormals;
        if (allocated) {
            std::memcpy(group->pIndices, indices.data(), indices.size() * sizeof(std::uint16_t));
            std::memcpy(group->pVertices, vertices.data(), vertices.size() * sizeof(D3DLVERTEX));
            std::memcpy(group->pNormals, normals.data(), normals.size() * sizeof(D3DVECTOR));
        } else {
            // With any of the three arrays missing, the counts go to zero so that they never
            // promise data that was not copied.
            group->uNumVertices = group->uNumIndices = 0;
        }
        // Only the vertices this group used are reset, so closing a group costs its own size and
        // not the whole model's.
        for (std::uint16_t v : members)
            position[v] = -1;
        members.clear();
        vertices.clear();
        normals.clear();
        indices.clear();
        return allocated;
    }
};

constexpr DWORD kLitGrey = 0xFF969696;
constexpr DWORD kShadedGrey = 0xFF323232;
constexpr std::uint16_t kShadedFace = 0x8000;
// Stands for "no face yet". It differs from -1, the slot of an untextured face, so a model that
// begins with such faces still gets a texture state for its first run.
constexpr std::int32_t kFirstSlot = -2;

// Room for `bytes` more at the cursor; a write that does not fit is reported.
bool Fits(const QV_EB_CURSOR* cursor, std::uint64_t bytes, const char* caller)
{
    // The offset is compared with the size first, because the unsigned subtraction after it would
    // wrap to a huge room if the cursor lay past the end.
    if (cursor != nullptr && cursor->pBuffer != nullptr && cursor->uOffset <= cursor->uSize &&
        bytes <= cursor->uSize - cursor->uOffset)
        return true;
    QvTryBoolFailed(QvFormatString("%s : The execute buffer is too small", caller), __LINE__, kSource);
    return false;
}

// Tests the address and not the offset, since the buffer's own start need not be a multiple of 8.
// The cursor must already have passed Fits.
bool TriangleDataAligned(const QV_EB_CURSOR* cursor)
{
    return reinterpret_cast<std::uintptr_t>(cursor->pBuffer + cursor->uOffset) % 8 == 0;
}

// The faces from `first` on that share its texture slot.
std::uint32_t RunLength(const QV_MODEL* model, std::uint32_t first)
{
    std::uint32_t end = first + 1;
    while (end < model->uNumFaces && model->pFaces[end].nTexture == model->pFaces[first].nTexture)
        ++end;
    return end - first;
}

// The exact size WriteTriangles will need, counted with the same test for a new run; the two must
// change together. A run costs two 4-byte instructions and an 8-byte state, a face 8 bytes: slots
// 3, 3, 7, 7, 7 make 2 * 16 + 5 * 8 = 72.
std::uint64_t TriangleBytes(const QV_MODEL* model)
{
    std::uint64_t bytes = 0;
    std::int32_t previous = kFirstSlot;
    for (std::uint32_t f = 0; f < model->uNumFaces; ++f) {
        if (model->pFaces[f].nTexture != previous)
            bytes += 2 * sizeof(D3DINSTRUCTION) + sizeof(D3DSTATE);
        previous = model->pFaces[f].nTexture;
        bytes += sizeof(D3DTRIANGLE);
    }
    return bytes;
}

DWORD TextureHandleOf(std::int32_t slot)
{
    // Handle 0 makes the device draw the run without a texture.
    if (slot < 0)
        return 0;
    const QV_C3D_SERVICES* s = QvGetC3dServices();
    const QV_TEXTURE* texture = s->TextureInSlot(slot);
    return texture != nullptr ? s->TextureHandle(texture) : 0;
}

// Each run of one texture slot: its texture state, then one triangle instruction counting the
// run's faces. Every field is written, so nothing of what the buffer held before is left in it.
int WriteTriangles(const QV_MODEL* model, QV_EB_CURSOR* cursor, D3DLVERTEX* shaded, const char* caller)
{
    // Asking for 0 bytes checks the cursor and its buffer before the alignment test reads through
    // them.
    if (model == nullptr || !Fits(cursor, 0, caller))
        return 0;
    // A run's header is 16 bytes and each triangle 8, so triangle records start on 8-byte
    // addresses as long as the first header does. When the cursor stands 4 bytes off, an empty
    // triangle instruction of 4 bytes moves it on to such an address; those 4 bytes are counted in
    // the room asked for.
    const bool aligned = TriangleDataAligned(cursor);
    if (!Fits(cursor, TriangleBytes(model) + (aligned ? 0 : sizeof(D3DINSTRUCTION)), caller))
        return 0;
    if (!aligned)
        QvPutEBInstruction(cursor, D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), 0);
    std::int32_t previous = kFirstSlot;
    for (std::uint32_t f = 0; f < model->uNumFaces; ++f) {
        const QV_FACE& face = model->pFaces[f];
        // The darkened vertices are indexed by the model's own vertex numbers; the buffer offset
        // is added only to the numbers written into the triangles below.
        if (shaded != nullptr && (face.uTrackValue & kShadedFace) != 0 && FaceFits(model, face))
            for (std::uint16_t v : face.uVertex)
                shaded[v].color = kShadedGrey;
        if (face.nTexture != previous) {
            QvPutEBInstruction(cursor, D3DOP_STATERENDER, sizeof(D3DSTATE), 1);
            QvPutEBRecord(cursor, D3DSTATE{D3DRENDERSTATE_TEXTUREHANDLE, TextureHandleOf(face.nTexture)});
            // The count is written ahead of the records, so RunLength looks forward to the next
            // change of slot; the loop then writes those same faces.
            QvPutEBInstruction(cursor, D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), static_cast<WORD>(RunLength(model, f)));
        }
        previous = face.nTexture;
        // Moves the model's vertex numbers to where its vertices start in the buffer: with an
        // offset of 100 the face (0, 1, 2) is written as (100, 101, 102).
        const auto offset = model->uEBVertexOffset;
        QvPutEBRecord(cursor, D3DTRIANGLE{static_cast<WORD>(face.uVertex[0] + offset), static_cast<WORD>(face.uVertex[1] + offset),
                                static_cast<WORD>(face.uVertex[2] + offset), D3DTRIFLAG_EDGEENABLETRIANGLE});
    }
    return 1;
}

int WriteProcessVertices(QV_EB_CURSOR* cursor, DWORD flags, const char* caller)
{
    // Both instructions and their records are checked as one block of 32 bytes, so the light state
    // is never written without the process record.
    if (!Fits(cursor, 2 * sizeof(D3DINSTRUCTION) + sizeof(D3DSTATE) + sizeof(D3DPROCESSVERTICES), caller))
        return 0;
    QvPutEBInstruction(cursor, D3DOP_STATELIGHT, sizeof(D3DSTATE), 1);
    QvPutEBRecord(cursor, D3DSTATE{D3DLIGHTSTATE_MATERIAL, 0});
    QvPutEBInstruction(cursor, D3DOP_PROCESSVERTICES, sizeof(D3DPROCESSVERTICES), 1);
    QvPutEBRecord(cursor, D3DPROCESSVERTICES{flags, 0, 0, 0, 0});
    return 1;
}

// Notes where the model's vertices go; false when they do not fit.
bool StartVertexCopy(QV_MODEL* model, QV_EB_CURSOR* cursor, DWORD vertexOffset, const char* caller)
{
    // The count is widened to 64 bits before it is multiplied, so a huge count cannot wrap to a
    // small size that seems to fit. On failure the model's earlier position and offset stay.
    if (model == nullptr || !Fits(cursor, std::uint64_t{model->uNumVertices} * sizeof(D3DVERTEX), caller))
        return false;
    // Stored before the caller moves the cursor, so it is the offset of the model's first vertex.
    model->uEBVertexPosition = cursor->uOffset;
    model->uEBVertexOffset = vertexOffset;
    return true;
}

QV_VECTOR FixedPosition(const D3DVERTEX& vertex)
{
    return QV_VECTOR{QvFloatToFixed(vertex.x), QvFloatToFixed(vertex.y), QvFloatToFixed(vertex.z)};
}

// Adds each face's normal to its three vertices and leaves the sums unscaled. The caller zeroes
// the normals before and brings them to unit length after.
void AddFaceNormals(QV_MODEL* model, D3DVERTEX* vertices)
{
    for (std::uint32_t f = 0; f < model->uNumFaces; ++f) {
        const QV_FACE& face = model->pFaces[f];
        if (!FaceFits(model, face))
            continue;
        const QV_VECTOR p1 = FixedPosition(vertices[face.uVertex[0]]);
        const QV_VECTOR p2 = FixedPosition(vertices[face.uVertex[1]]);
        const QV_VECTOR p3 = FixedPosition(vertices[face.uVertex[2]]);
        QV_VECTOR normal{};
        QvTriangleNormal(&normal, &p1, &p2, &p3);
        for (std::uint16_t v : face.uVertex) {
            // QvTriangleNormal works in 16.16, so its result is divided by 65536 to return to
            // floats.
            vertices[v].nx += normal.x / 65536.0f;
            vertices[v].ny += normal.y / 65536.0f;
            vertices[v].nz += normal.z / 65536.0f;
        }
    }
}

// Measures the normal in 16.16 through the square root table, then divides the float components by
// that length. For (0, 3, 4) the squares add up to 25.0 and the table gives about 5.0007, so the
// result is only nearly of unit length.
void MakeUnitLength(D3DVERTEX& vertex)
{
    std::uint64_t squared = 0;
    for (float component : {vertex.nx, vertex.ny, vertex.nz}) {
        const std::int64_t a = QvFloatToFixed(component);
        // The product of two 16.16 values carries 32 fraction bits; the shift brings it back to
        // 16.
        squared += static_cast<std::uint64_t>((a * a) >> 16);
    }
    // The sum is held at the largest 32-bit value, because a plain cast would wrap a long normal
    // to a short length.
    const std::uint32_t root = QvFixedSqrt(static_cast<std::uint32_t>(std::min<std::uint64_t>(squared, UINT32_MAX)));
    // A vertex without a normal to scale stays as it is instead of being divided by zero.
    if (root == 0)
        return;
    const float length = root / 65536.0f;
    vertex.nx /= length;
    vertex.ny /= length;
    vertex.nz /= length;
}

}  // namespace

IDirect3DExecuteBuffer* gpExecuteBuffers[MAXEXECUTEBUFFERS];
std::uint32_t guNumExecuteBuffers;

// Slots are searched from the start, so one that has been emptied is used again before later ones.
// On -1 the table has not taken the buffer and the count is unchanged.
int QvAddExecuteBuffer(IDirect3DExecuteBuffer* buffer)
{
    for (int slot = 0; slot < MAXEXECUTEBUFFERS; ++slot) {
        if (gpExecuteBuffers[slot] == nullptr) {
            gpExecuteBuffers[slot] = buffer;
            ++guNumExecuteBuffers;
            return slot;
        }
    }
    QvTryBoolFailed("QvAddExecuteBuffer() : No more array space for execute buffers", __LINE__, kSource);
    return -1;
}

void QvCreateDrawPrimModel(QV_MODEL* model, int level, int vertexKind, std::uint8_t renderFlags)
{
    if (!model || level < 0 || level >= QV_MAX_DETAIL_LEVELS) {
        QvTryBoolFailed("QvCreateDrawPrimModel(): No model or no such level", __LINE__, kSource);
        return;
    }
    // Must come before PrepareVertices, which for kind 2 writes colours over the second and third
    // normal components.
    std::vector<D3DVECTOR> savedNormals(model->uNumVertices);
    for (std::uint32_t v = 0; v < model->uNumVertices; ++v) {
        D3DVERTEX vertex;
        std::memcpy(&vertex, VertexBytes(model, v), sizeof vertex);
        savedNormals[v] = D3DVECTOR{vertex.nx, vertex.ny, vertex.nz};
    }
    QV_DETAIL_LEVEL& detail = model->Detail[level];
    if (vertexKind == QV_VERTEX_KIND_VERTEX || vertexKind == QV_VERTEX_KIND_LVERTEX) {
        detail.uFlags = renderFlags;
        PrepareVertices(model, vertexKind);
    } else if (vertexKind == QV_VERTEX_KIND_TLVERTEX) {
        QvTryBoolFailed("TLVERTICES not yet supported in DRAWPRIMITIVE creation", __LINE__, kSource);
    }
    detail.nVertexKind = vertexKind;
    // Set before the early returns below, so a model without faces or a failed allocation leaves
    // an empty chain and not an old pointer.
    detail.pFirstGroup = nullptr;
    if (model->uNumFaces == 0)
        return;
    auto* first = AllocateGroup();
    if (!first)
        return;
    detail.pFirstGroup = first;
    QvBuildMaterialGroups(model, first, savedNormals.data());
}

// Only neighbouring faces share a group: the slots 3, 3, 7, 3 make three groups, the first and
// last both for slot 3. The chain therefore keeps the order of the faces.
void QvBuildMaterialGroups(QV_MODEL* model, QV_MATERIAL_GROUP* first, const D3DVECTOR* savedNormals)
{
    GroupBuilder builder(model);
    QV_MATERIAL_GROUP* group = first;
    bool started = false;
    std::int32_t slot = -1;
    for (std::uint32_t f = 0; f < model->uNumFaces; ++f) {
        const QV_FACE& face = model->pFaces[f];
        if (!FaceFits(model, face)) {
            QvTryBoolFailed(QvFormatString("QvBuildMaterialGroups(): Face %d names a vertex beyond the model's %d",
                                           f, model->uNumVertices),
                            __LINE__, kSource);
            // A skipped face does not end the run; the next usable face is compared with the last
            // usable one.
            continue;
        }
        if (started && face.nTexture != slot) {
            if (!builder.Close(group, slot))
                return;
            auto* next = AllocateGroup();
            if (!next)
                return;
            // Linked only after Close, which resets the whole group and would wipe an earlier
            // pNext. If a step above fails, the chain simply ends at this group.
            group->pNext = next;
            group = next;
        }
        started = true;
        slot = face.nTexture;
        builder.Add(model, face, savedNormals);
    }
    // The loop closes a group only when the slot changes, so the last one is still open here.
    builder.Close(group, slot);
}

DWORD QvCopyVerticesToEB(QV_MODEL* model, QV_EB_CURSOR* cursor, DWORD vertexOffset)
{
    if (!StartVertexCopy(model, cursor, vertexOffset, "QvCopyVerticesToEB()"))
        return 0;
    const std::size_t bytes = std::size_t{model->uNumVertices} * sizeof(D3DVERTEX);
    std::memcpy(cursor->pBuffer + cursor->uOffset, model->pVertexList, bytes);
    cursor->uOffset += static_cast<DWORD>(bytes);
    return model->uNumVertices;
}

DWORD QvCopyLitVerticesToEB(QV_MODEL* model, QV_EB_CURSOR* cursor, DWORD vertexOffset)
{
    if (!StartVertexCopy(model, cursor, vertexOffset, "QvCopyLitVerticesToEB()"))
        return 0;
    for (std::uint32_t v = 0; v < model->uNumVertices; ++v) {
        D3DVERTEX in;
        std::memcpy(&in, VertexBytes(model, v), sizeof in);
        QvPutEBRecord(cursor, D3DLVERTEX{in.x, in.y, in.z, 0, kLitGrey, kOpaqueBlack, in.tu, in.tv});
    }
    return model->uNumVertices;
}

int QvWriteTrianglesToEB(const QV_MODEL* model, QV_EB_CURSOR* cursor)
{
    return WriteTriangles(model, cursor, nullptr, "QvWriteTrianglesToEB()");
}

int QvWriteShadedTrianglesToEB(const QV_MODEL* model, QV_EB_CURSOR* cursor, D3DLVERTEX* vertices)
{
    return WriteTriangles(model, cursor, vertices, "QvWriteShadedTrianglesToEB()");
}

int QvWriteTransformLightToEB(const void*, QV_EB_CURSOR* cursor)
{
    return WriteProcessVertices(cursor, D3DPROCESSVERTICES_TRANSFORMLIGHT, "QvWriteTransformLightToEB()");
}

int QvWriteTransformToEB(const void*, QV_EB_CURSOR* cursor)
{
    return WriteProcessVertices(cursor, D3DPROCESSVERTICES_TRANSFORM, "QvWriteTransformToEB()");
}

// Reads and writes the vertices as D3DVERTEX, so it belongs before they are prepared as kind 2,
// whose colours lie in the same bytes as ny and nz.
void QvComputeVertexNormals(int count, QV_MODEL* models)
{
    for (int m = 0; m < count; ++m) {
        QV_MODEL& model = models[m];
        auto* vertices = static_cast<D3DVERTEX*>(model.pVertexList);
        if (vertices == nullptr)
            continue;
        // Cleared first because AddFaceNormals adds to whatever is there.
        for (std::uint32_t v = 0; v < model.uNumVertices; ++v)
            vertices[v].nx = vertices[v].ny = vertices[v].nz = 0.0f;
        AddFaceNormals(&model, vertices);
        for (std::uint32_t v = 0; v < model.uNumVertices; ++v)
            MakeUnitLength(vertices[v]);
    }
}
