#include "engine/3d/drawprim.h"

#include "engine/3d/c3d_fake.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::uint8_t kGreen[4] = {10, 200, 30, 128};

class DrawPrim : public C3dTest {
protected:
    // Vertex i has x = i, tu = 1.0, tv = 0.5 and the normal (0, 1, i).
    void MakeModel(int vertices, const std::vector<std::array<int, 4>>& faces)
    {
        vertexList.assign(static_cast<std::size_t>(vertices), D3DVERTEX{});
        for (int i = 0; i < vertices; ++i)
            vertexList[i] = D3DVERTEX{static_cast<float>(i), 0, 0, 0, 1.0f, static_cast<float>(i), 1.0f, 0.5f};
        faceList.clear();
        for (const auto& f : faces) {
            QV_FACE face{};
            face.nTexture = f[0];
            for (int k = 0; k < 3; ++k)
                face.uVertex[k] = static_cast<std::uint16_t>(f[k + 1]);
            for (auto& colour : face.Colour)
                std::memcpy(colour, kGreen, 4);
            faceList.push_back(face);
        }
        model = QvCreateModel();
        model->pVertexList = vertexList.data();
        model->uNumVertices = static_cast<std::uint32_t>(vertices);
        model->pFaces = faceList.data();
        model->uNumFaces = static_cast<std::uint32_t>(faceList.size());
    }

    void AddTexture(int slot, int width, int extraWidth, bool keepsSource)
    {
        auto texture = std::make_unique<FakeTexture>();
        texture->slot = slot;
        texture->width = width;
        texture->height = width;
        texture->extraWidth = extraWidth;
        texture->keepsSource = keepsSource;
        services.textures[static_cast<std::size_t>(slot)] = std::move(texture);
        ++services.numTextures;
    }

    std::vector<const QV_MATERIAL_GROUP*> Groups(int level = 0) const
    {
        std::vector<const QV_MATERIAL_GROUP*> groups;
        for (const QV_MATERIAL_GROUP* g = model->Detail[level].pFirstGroup; g; g = g->pNext)
            groups.push_back(g);
        return groups;
    }

    static DWORD Colour(const D3DVERTEX& v)
    {
        DWORD colour;
        std::memcpy(&colour, reinterpret_cast<const std::uint8_t*>(&v) + offsetof(D3DLVERTEX, color), 4);
        return colour;
    }

    std::vector<D3DVERTEX> vertexList;
    std::vector<QV_FACE> faceList;
    QV_MODEL* model = nullptr;
};

TEST_F(DrawPrim, GroupsFollowTheRunsOfOneTextureSlot)
{
    MakeModel(7, {{3, 0, 1, 2}, {3, 2, 1, 3}, {-1, 3, 4, 5}, {3, 5, 6, 0}});
    QvCreateDrawPrimModel(model, 1, QV_VERTEX_KIND_LVERTEX, 0x05);
    EXPECT_EQ(model->Detail[1].uFlags, 0x05);
    EXPECT_EQ(model->Detail[1].nVertexKind, QV_VERTEX_KIND_LVERTEX);
    const auto groups = Groups(1);
    ASSERT_EQ(groups.size(), 3u);
    const std::int32_t slots[3] = {3, -1, 3};
    const std::vector<std::vector<std::uint16_t>> indices = {{0, 1, 2, 2, 1, 3}, {0, 1, 2}, {0, 1, 2}};
    const std::vector<std::vector<float>> xs = {{0, 1, 2, 3}, {3, 4, 5}, {5, 6, 0}};
    for (std::size_t g = 0; g < 3; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(groups[g]->nTexture, slots[g]);
        ASSERT_EQ(groups[g]->uNumIndices, indices[g].size());
        EXPECT_EQ(std::vector<std::uint16_t>(groups[g]->pIndices, groups[g]->pIndices + groups[g]->uNumIndices),
                  indices[g]);
        ASSERT_EQ(groups[g]->uNumVertices, xs[g].size());
        for (std::size_t v = 0; v < xs[g].size(); ++v) {
            EXPECT_EQ(groups[g]->pVertices[v].x, xs[g][v]);
            // The file's normal, saved before the colours took its place.
            EXPECT_EQ(groups[g]->pNormals[v].z, xs[g][v]);
            EXPECT_EQ(groups[g]->pNormals[v].y, 1.0f);
        }
    }
}

TEST_F(DrawPrim, LitVerticesTakeTheColourOfTheLastFaceThatReachesThem)
{
    // Vertex 0: textured, then coloured. Vertex 3: coloured, then textured.
    MakeModel(5, {{-1, 3, 4, 1}, {2, 0, 1, 3}, {-1, 0, 4, 2}});
    QvCreateDrawPrimModel(model, 0, QV_VERTEX_KIND_LVERTEX, 0);
    constexpr DWORD kGreenArgb = 0x800AC81E;
    EXPECT_EQ(Colour(vertexList[0]), 0xFF000000u);
    EXPECT_EQ(Colour(vertexList[3]), kGreenArgb);
    DWORD specular;
    std::memcpy(&specular, reinterpret_cast<const std::uint8_t*>(&vertexList[3]) + offsetof(D3DLVERTEX, specular), 4);
    EXPECT_EQ(specular, 0xFF000000u);
    EXPECT_EQ(vertexList[3].nx, 0.0f);  // the reserved field keeps the first normal component
}

TEST_F(DrawPrim, PaddedTexturesFitEachVertexOnce)
{
    AddTexture(1, 64, 32, true);
    AddTexture(2, 64, 0, false);
    // Vertex 0 is shared by two faces of texture 1; vertex 3 is met first with a texture that
    // keeps no source surface.
    MakeModel(5, {{1, 0, 1, 2}, {1, 0, 2, 4}, {2, 3, 4, 1}, {1, 3, 2, 0}});
    QvCreateDrawPrimModel(model, 0, QV_VERTEX_KIND_LVERTEX, 0);
    for (int v : {0, 1, 2, 3, 4}) {
        EXPECT_FLOAT_EQ(vertexList[v].tu, 0.5f) << v;
        EXPECT_FLOAT_EQ(vertexList[v].tv, 0.5f) << v;
    }
}

TEST_F(DrawPrim, UnsupportedAndDeviceLitKindsLeaveTheVerticesAlone)
{
    struct Case {
        int kind;
        int reports;
    };
    for (const Case c : {Case{QV_VERTEX_KIND_TLVERTEX, 1}, Case{QV_VERTEX_KIND_VERTEX, 0}}) {
        MakeModel(3, {{-1, 0, 1, 2}});
        ReportCapture capture;
        QvCreateDrawPrimModel(model, 0, c.kind, 0);
        const std::string text = capture.Text();
        EXPECT_EQ(ReportCapture::Count(text, "TLVERTICES not yet supported in DRAWPRIMITIVE creation"), c.reports);
        EXPECT_EQ(model->Detail[0].nVertexKind, c.kind);
        const auto groups = Groups();
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0]->pVertices[2].color, 0x3F800000u);  // the normal's y, 1.0, untouched
    }
}

TEST_F(DrawPrim, AFaceNamingAMissingVertexIsReportedAndLeftOut)
{
    MakeModel(3, {{-1, 0, 1, 2}, {-1, 0, 1, 3}, {-1, 2, 1, 0}});
    ReportCapture capture;
    QvCreateDrawPrimModel(model, 0, QV_VERTEX_KIND_LVERTEX, 0);
    EXPECT_EQ(ReportCapture::Count(capture.Text(), "Face 1 names a vertex beyond the model's 3"), 1);
    const auto groups = Groups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->uNumIndices, 6u);
}

}  // namespace
