/*
 * Tests how a model's vertex and face lists become drawable data in two forms: chains of groups
 * with their own vertices and indices, and records written into an execute buffer. For the first,
 * MakeModel fills the lists and QvCreateDrawPrimModel builds the groups, rewriting colours and
 * texture coordinates in the model's own vertex list where the vertex kind asks for it. For the
 * second, the writers append at a cursor and ExpectRecords reads the bytes back in order. The last
 * test computes vertex normals from the faces.
 */
#include "engine/3d/drawprim.h"

#include "engine/3d/c3d_fake.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint8_t kGreen[4] = {10, 200, 30, 128};

// The model keeps bare pointers into vertexList and faceList, so both must outlive its use and
// must not be resized after MakeModel. Calling MakeModel again refills them, and an earlier model
// then no longer matches its lists.
class DrawPrim : public C3dTest {
protected:
    // Vertex i has x = i, tu = 1.0, tv = 0.5 and the normal (0, 1, i).
    void MakeModel(int vertices, const std::vector<std::array<int, 4>>& faces)
    {
        vertexList.assign(static_cast<std::size_t>(vertices), D3DVERTEX{});
        for (int i = 0; i < vertices; ++i)
            vertexList[i] = D3DVERTEX{static_cast<float>(i), 0, 0, 0, 1.0f, static_cast<float>(i), 1.0f, 0.5f};
        faceList.clear();
        // Entry 0 of f is the texture slot, -1 for a face that is only coloured; entries 1 to 3
        // are its vertices.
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

    // D3DVERTEX and D3DLVERTEX are both 32 bytes long. The lit colour lies where the normal's y
    // was, the specular colour where z was and the reserved field where x was, so the colour is
    // copied out as bytes and not read as a float.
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
    // The second run of slot 3 does not join the first, because the coloured face stands between
    // them. Each group numbers its vertices afresh in order of first use: the first two faces
    // share four vertices, and the last face's 5, 6, 0 become 0, 1, 2.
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
    // This is kGreen packed as alpha, red, green, blue: in hexadecimal 128 is 80, 10 is 0A, 200 is
    // C8 and 30 is 1E.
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
    // Texture 1 has 64 - 32 = 32 columns of picture, so tu goes from 1.0 to 0.5, and fitting
    // vertex 0 a second time would give 0.25. Vertex 3 must reach 0.5 too, so meeting texture 2
    // first does not count as its fitting. tv was 0.5 from the start and has no padding to allow
    // for.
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
    // Vertices 0 to 2 exist, so the 3 in the middle face is one past the end. The faces on either
    // side still form one run: one group with two faces and six indices.
    MakeModel(3, {{-1, 0, 1, 2}, {-1, 0, 1, 3}, {-1, 2, 1, 0}});
    ReportCapture capture;
    QvCreateDrawPrimModel(model, 0, QV_VERTEX_KIND_LVERTEX, 0);
    EXPECT_EQ(ReportCapture::Count(capture.Text(), "Face 1 names a vertex beyond the model's 3"), 1);
    const auto groups = Groups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->uNumIndices, 6u);
}

}  // namespace

namespace {

// A buffer of 8-byte aligned storage and a cursor into it.
struct ExecuteBuffer {
    // The storage is size / 8 + 1 words, a little more than the limit given to the cursor, and is
    // filled with a pattern so that stray writes show. The cursor points into words, so a copied
    // ExecuteBuffer would still write into the first one's storage.
    explicit ExecuteBuffer(DWORD size, DWORD at = 0) : words(size / 8 + 1, 0xA5A5A5A5A5A5A5A5ull)
    {
        cursor = QV_EB_CURSOR{reinterpret_cast<BYTE*>(words.data()), at, size};
    }

    template <typename Record>
    Record At(DWORD offset) const
    {
        Record record;
        std::memcpy(&record, cursor.pBuffer + offset, sizeof record);
        return record;
    }

    std::vector<std::uint64_t> words;
    QV_EB_CURSOR cursor;
};

// One record as the test expects to read it back: an instruction, a state or a triangle.
struct Expected {
    // The kind decides what a to d hold: opcode, record size and count for an instruction, state
    // and value for a state, three vertices and the flags for a triangle.
    enum Kind { Instruction, State, Triangle } kind;
    DWORD a, b, c, d;
};

// Records follow each other without gaps, 4 bytes for an instruction and 8 for a state or a
// triangle, so the offset advances by the size just read. The final check catches anything written
// beyond the expected records.
void ExpectRecords(const ExecuteBuffer& buffer, DWORD offset, const std::vector<Expected>& records)
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        const Expected& e = records[i];
        if (e.kind == Expected::Instruction) {
            const auto r = buffer.At<D3DINSTRUCTION>(offset);
            EXPECT_EQ(r.bOpcode, e.a);
            EXPECT_EQ(r.bSize, e.b);
            EXPECT_EQ(r.wCount, e.c);
            offset += sizeof r;
        } else if (e.kind == Expected::State) {
            const auto r = buffer.At<D3DSTATE>(offset);
            EXPECT_EQ(r.dwState, e.a);
            EXPECT_EQ(r.dwArg, e.b);
            offset += sizeof r;
        } else {
            const auto r = buffer.At<D3DTRIANGLE>(offset);
            EXPECT_EQ(r.v1, e.a);
            EXPECT_EQ(r.v2, e.b);
            EXPECT_EQ(r.v3, e.c);
            EXPECT_EQ(r.wFlags, e.d);
            offset += sizeof r;
        }
    }
    EXPECT_EQ(buffer.cursor.uOffset, offset) << "the cursor ends after the last record";
}

constexpr Expected Op(DWORD opcode, DWORD size, DWORD count)
{
    return {Expected::Instruction, opcode, size, count, 0};
}
constexpr Expected State(DWORD state, DWORD value)
{
    return {Expected::State, state, value, 0, 0};
}
constexpr Expected Tri(DWORD v1, DWORD v2, DWORD v3)
{
    return {Expected::Triangle, v1, v2, v3, D3DTRIFLAG_EDGEENABLETRIANGLE};
}

}  // namespace

TEST_F(DrawPrim, TrianglesAreWrittenWithATextureStatePerRun)
{
    // A textured run of two faces, a coloured face, then the first texture again.
    MakeModel(7, {{3, 0, 1, 2}, {3, 2, 1, 3}, {-1, 3, 4, 5}, {3, 5, 6, 0}});
    AddTexture(3, 64, 0, true);
    services.Slot(3)->handle = 1003;
    // The offset is added to each vertex index: the last face 5, 6, 0 is written as 15, 16, 10.
    model->uEBVertexOffset = 10;
    const std::vector<Expected> records = {
        Op(D3DOP_STATERENDER, 8, 1), State(D3DRENDERSTATE_TEXTUREHANDLE, 1003), Op(D3DOP_TRIANGLE, 8, 2),
        Tri(10, 11, 12),             Tri(12, 11, 13),                           Op(D3DOP_STATERENDER, 8, 1),
        State(D3DRENDERSTATE_TEXTUREHANDLE, 0), Op(D3DOP_TRIANGLE, 8, 1),      Tri(13, 14, 15),
        Op(D3DOP_STATERENDER, 8, 1), State(D3DRENDERSTATE_TEXTUREHANDLE, 1003), Op(D3DOP_TRIANGLE, 8, 1),
        Tri(15, 16, 10),
    };
    // Triangle data starts on a multiple of 8: at 4 past one an empty triangle instruction pads.
    for (DWORD start : {DWORD{0}, DWORD{4}, DWORD{16}}) {
        SCOPED_TRACE(start);
        ExecuteBuffer buffer(256, start);
        ASSERT_EQ(QvWriteTrianglesToEB(model, &buffer.cursor), 1);
        std::vector<Expected> expected = records;
        // A run needs 4 + 8 + 4 = 16 bytes before its triangles and 8 for each of them, so a start
        // on a multiple of 8 keeps the later runs aligned as well. From 4, the 4-byte empty
        // instruction moves the start to 8, and that one pad serves the whole model.
        if (start % 8 != 0)
            expected.insert(expected.begin(), Op(D3DOP_TRIANGLE, 8, 0));
        ExpectRecords(buffer, start, expected);
    }
}

TEST_F(DrawPrim, ShadedTrianglesDarkenTheVerticesOfMarkedFaces)
{
    MakeModel(5, {{-1, 0, 1, 2}, {-1, 2, 3, 4}});
    faceList[1].uTrackValue = 0x8001;
    std::vector<D3DLVERTEX> lit(5, D3DLVERTEX{0, 0, 0, 0, 0xFFFFFFFF, 0, 0, 0});
    ExecuteBuffer buffer(128);
    ASSERT_EQ(QvWriteShadedTrianglesToEB(model, &buffer.cursor, lit.data()), 1);
    // Vertex 2 belongs to both faces and is darkened because the marked one reaches it. The colour
    // bytes go from FF to 32 while alpha stays at FF.
    const DWORD expected[5] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFF323232, 0xFF323232, 0xFF323232};
    for (int v = 0; v < 5; ++v)
        EXPECT_EQ(lit[v].color, expected[v]) << v;
    ExpectRecords(buffer, 0,
                  {Op(D3DOP_STATERENDER, 8, 1), State(D3DRENDERSTATE_TEXTUREHANDLE, 0), Op(D3DOP_TRIANGLE, 8, 2),
                   Tri(0, 1, 2), Tri(2, 3, 4)});
}

TEST_F(DrawPrim, VertexCopiesNoteWhereTheyLieInTheBuffer)
{
    MakeModel(3, {{-1, 0, 1, 2}});
    ExecuteBuffer buffer(256, 8);
    ASSERT_EQ(QvCopyVerticesToEB(model, &buffer.cursor, 4), 3u);
    EXPECT_EQ(model->uEBVertexPosition, 8u);
    EXPECT_EQ(model->uEBVertexOffset, 4u);
    EXPECT_EQ(0, std::memcmp(buffer.cursor.pBuffer + 8, vertexList.data(), 3 * sizeof(D3DVERTEX)));
    EXPECT_EQ(buffer.cursor.uOffset, 8u + 3 * 32);

    // This copy starts at 8 + 96 = 104, where the first one ended, and the model's two fields then
    // describe it instead of the first.
    ASSERT_EQ(QvCopyLitVerticesToEB(model, &buffer.cursor, 7), 3u);
    EXPECT_EQ(model->uEBVertexPosition, 8u + 3 * 32);
    EXPECT_EQ(model->uEBVertexOffset, 7u);
    for (int v = 0; v < 3; ++v) {
        const auto lit = buffer.At<D3DLVERTEX>(8 + 3 * 32 + 32 * v);
        EXPECT_EQ(lit.x, static_cast<float>(v));
        EXPECT_EQ(lit.color, 0xFF969696u);
        EXPECT_EQ(lit.dwReserved, 0u);
        EXPECT_EQ(lit.specular, 0xFF000000u);
        EXPECT_EQ(lit.tu, 1.0f);
        EXPECT_EQ(lit.tv, 0.5f);
    }
}

TEST_F(DrawPrim, TransformInstructionsAskToLightOrOnlyToTransform)
{
    using Writer = int (*)(const void*, QV_EB_CURSOR*);
    const std::pair<Writer, DWORD> cases[] = {{QvWriteTransformLightToEB, D3DPROCESSVERTICES_TRANSFORMLIGHT},
                                              {QvWriteTransformToEB, D3DPROCESSVERTICES_TRANSFORM}};
    for (const auto& [writer, flags] : cases) {
        ExecuteBuffer buffer(64);
        ASSERT_EQ(writer(nullptr, &buffer.cursor), 1);
        // The 32 bytes are an instruction of 4, a light state of 8, a second instruction of 4 and
        // one process record of 16, which puts them at 0, 4, 12 and 16.
        EXPECT_EQ(buffer.cursor.uOffset, 32u);
        const auto light = buffer.At<D3DINSTRUCTION>(0);
        EXPECT_EQ(light.bOpcode, D3DOP_STATELIGHT);
        EXPECT_EQ(buffer.At<D3DSTATE>(4).dwState, DWORD{D3DLIGHTSTATE_MATERIAL});
        const auto process = buffer.At<D3DINSTRUCTION>(12);
        EXPECT_EQ(process.bOpcode, D3DOP_PROCESSVERTICES);
        EXPECT_EQ(process.bSize, 16);
        EXPECT_EQ(process.wCount, 1);
        const auto record = buffer.At<D3DPROCESSVERTICES>(16);
        EXPECT_EQ(record.dwFlags, flags);
        EXPECT_EQ(record.dwCount, 0u);
    }
}

TEST_F(DrawPrim, WritersRefuseWhatDoesNotFitAndLeaveTheBufferAlone)
{
    MakeModel(4, {{-1, 0, 1, 2}, {-1, 1, 2, 3}});
    // The triangles need 16 + 2 x 8 bytes, the vertices 4 x 32, the transform 32.
    ExecuteBuffer buffer(64, 40);
    const std::vector<std::uint64_t> before = buffer.words;
    ReportCapture reports;
    EXPECT_EQ(QvWriteTrianglesToEB(model, &buffer.cursor), 0);
    EXPECT_EQ(QvCopyVerticesToEB(model, &buffer.cursor, 0), 0u);
    EXPECT_EQ(QvCopyLitVerticesToEB(model, &buffer.cursor, 0), 0u);
    EXPECT_EQ(QvWriteTransformToEB(nullptr, &buffer.cursor), 0);
    EXPECT_EQ(reports.Occurrences("The execute buffer is too small"), 4);
    EXPECT_EQ(buffer.cursor.uOffset, 40u);
    EXPECT_EQ(buffer.words, before);
    // From 32 there are 32 bytes left: 16 for the state and the two instructions and 16 for two
    // triangles. A limit check that refused an exact fit would fail here.
    buffer.cursor.uOffset = 32;
    EXPECT_EQ(QvWriteTrianglesToEB(model, &buffer.cursor), 1) << "exactly the room it needs";
    EXPECT_EQ(buffer.cursor.uOffset, 64u);
}

namespace {

// A roof: the ridge (vertices 0 and 1) one above the eaves (2 on the left, 3 on the right);
// vertex 4 belongs to no face.
struct Roof {
    // The normals start as 9, 9, 9 so that a vertex the computation skips would stand out; even
    // vertex 4, which has no face, must come back as zero.
    std::vector<D3DVERTEX> vertices = {{0, 1, 0, 9, 9, 9, 0, 0},
                                       {0, 1, 1, 9, 9, 9, 0, 0},
                                       {-1, 0, 0, 9, 9, 9, 0, 0},
                                       {1, 0, 0, 9, 9, 9, 0, 0},
                                       {5, 5, 5, 9, 9, 9, 0, 0}};
    std::vector<QV_FACE> faces;
    QV_MODEL model{};

    Roof(float scale)
    {
        for (D3DVERTEX& v : vertices) {
            v.x *= scale;
            v.y *= scale;
            v.z *= scale;
        }
        // The faces wind so that their normals point up and out: the cross product of the edges
        // gives (-1, 1, 0) for 2, 1, 0 and (1, 1, 0) for 3, 0, 1.
        for (const auto& f : {std::array<std::uint16_t, 3>{2, 1, 0}, std::array<std::uint16_t, 3>{3, 0, 1}}) {
            QV_FACE face{};
            std::memcpy(face.uVertex, f.data(), sizeof face.uVertex);
            faces.push_back(face);
        }
        model.pVertexList = vertices.data();
        model.uNumVertices = 5;
        model.pFaces = faces.data();
        model.uNumFaces = 2;
    }
};

}  // namespace

TEST_F(DrawPrim, VertexNormalsAverageTheFacesAroundEachVertex)
{
    // Two roofs of different sizes, one record after the other.
    Roof small(1.0f);
    Roof large(40.0f);
    // The records are copies, but their pointers still lead to each roof's own lists, so the
    // results are read from the roofs.
    QV_MODEL models[2] = {small.model, large.model};
    QvComputeVertexNormals(2, models);
    // Each slope rises at 45 degrees, so the parts of its unit normal are sqrt(0.5) in size. At
    // the ridge the two x parts cancel, and the sum (0, 2h, 0) is scaled back to (0, 1, 0). The
    // large roof's faces have 1600 times the area and must still give the same unit normals.
    const float h = std::sqrt(0.5f);
    const float expected[5][3] = {{0, 1, 0}, {0, 1, 0}, {-h, h, 0}, {h, h, 0}, {0, 0, 0}};
    for (const Roof* roof : {&small, &large})
        for (int v = 0; v < 5; ++v) {
            SCOPED_TRACE(v);
            EXPECT_NEAR(roof->vertices[v].nx, expected[v][0], 2e-3);
            EXPECT_NEAR(roof->vertices[v].ny, expected[v][1], 2e-3);
            EXPECT_NEAR(roof->vertices[v].nz, expected[v][2], 2e-3);
        }
}
