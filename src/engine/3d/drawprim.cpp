#include "engine/3d/drawprim.h"

#include "engine/3d/c3d.h"
#include "engine/sys/debug.h"
#include "engine/sys/heap.h"
#include "host/d3d/d3dcore.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/DrawPrim";
constexpr int kTextureSlots = 2048;
constexpr DWORD kOpaqueBlack = 0xFF000000;

static_assert(sizeof(D3DVERTEX) == sizeof(D3DLVERTEX), "a vertex is taken over in place");

void* Allocate(std::size_t bytes)
{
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
    if (!texture || !s->SourceSurfaceFit(texture, &across, &down))
        return;
    for (std::uint16_t v : face.uVertex) {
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

    void Add(const QV_MODEL* model, const QV_FACE& face, const D3DVECTOR* savedNormals)
    {
        for (std::uint16_t v : face.uVertex) {
            if (position[v] < 0) {
                position[v] = static_cast<std::int32_t>(vertices.size());
                members.push_back(v);
                D3DLVERTEX copy;
                std::memcpy(&copy, VertexBytes(model, v), sizeof copy);
                vertices.push_back(copy);
                normals.push_back(savedNormals[v]);
            }
            indices.push_back(static_cast<std::uint16_t>(position[v]));
        }
    }

    // Hands the arrays to the group at their exact sizes and starts afresh.
    bool Close(QV_MATERIAL_GROUP* group, std::int32_t slot)
    {
        *group = QV_MATERIAL_GROUP{};
        group->nTexture = slot;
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
            group->uNumVertices = group->uNumIndices = 0;
        }
        for (std::uint16_t v : members)
            position[v] = -1;
        members.clear();
        vertices.clear();
        normals.clear();
        indices.clear();
        return allocated;
    }
};

}  // namespace

void QvCreateDrawPrimModel(QV_MODEL* model, int level, int vertexKind, std::uint8_t renderFlags)
{
    if (!model || level < 0 || level >= QV_MAX_DETAIL_LEVELS) {
        QvTryBoolFailed("QvCreateDrawPrimModel(): No model or no such level", __LINE__, kSource);
        return;
    }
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
    detail.pFirstGroup = nullptr;
    if (model->uNumFaces == 0)
        return;
    auto* first = AllocateGroup();
    if (!first)
        return;
    detail.pFirstGroup = first;
    QvBuildMaterialGroups(model, first, savedNormals.data());
}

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
            continue;
        }
        if (started && face.nTexture != slot) {
            if (!builder.Close(group, slot))
                return;
            auto* next = AllocateGroup();
            if (!next)
                return;
            group->pNext = next;
            group = next;
        }
        started = true;
        slot = face.nTexture;
        builder.Add(model, face, savedNormals);
    }
    builder.Close(group, slot);
}
