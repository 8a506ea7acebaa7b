/*
 * Tests the C3D loader from end to end: a test describes a model file as a spec, turns it into a
 * byte image with WriteC3d and passes it to the fixture's Load with a load type. The results are
 * then read from the places the loader writes: the track block, fixed model and actor tables, the
 * actor tree under root, and the fake services that record textures, materials, lights and
 * animations. The fixture supplies a world actor before the test body runs, so loaded actors start
 * at gpActors[1]. Settings such as the night flag, default colours or device kind must be set
 * before Load, because they are used during it. Error paths are checked by capturing the report
 * text and by confirming that a refused file leaves nothing behind.
 */
#include "engine/3d/c3d.h"

#include "engine/3d/drawprim.h"
#include "engine/3d/light.h"

#include "engine/3d/c3d_fake.h"
#include "game/car/surfaces.h"
#include "support/report_capture.h"
#include "mkdata/c3d.h"
#include "mkdata/stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// One unit in fixed point. Positions are written as multiples of it and come out as plain floats
// in the vertices: a centre at 10 * kOne lies at 10.0f.
constexpr std::int32_t kOne = QV_FIXED_ONE;
// The channel values differ enough to show halving and doubling: 200 halves to 100 and doubles to
// 400, which wraps to 144 in a byte.
constexpr std::uint8_t kRed[4] = {200, 10, 10, 255};
constexpr std::uint8_t kBlue[4] = {10, 10, 200, 255};

const D3DVERTEX* VerticesOf(const QV_MODEL* model)
{
    return static_cast<const D3DVERTEX*>(model->pVertexList);
}

// Counts direct children by walking the sibling list, so grandchildren are left out; an actor
// without children gives 0.
int CountChildren(const QV_ACTOR* actor)
{
    int n = 0;
    for (const QV_ACTOR* child = actor->pChild; child; child = child->pNext)
        ++n;
    return n;
}

// A file of one object with one box level, its faces textured with entry 0 of the given textures.
C3dModelSpec BoxFile(std::vector<C3dTextureSpec> textures, const std::string& shapeName = "BOX")
{
    C3dModelSpec spec;
    spec.textures = std::move(textures);
    // Emptiness is asked of spec.textures because the parameter was moved from on the line above.
    // With no textures the faces get index -1, which makes them coloured faces in kRed.
    spec.shapes.push_back(MakeC3dBox(shapeName, QV_VECTOR{kOne, kOne, kOne}, spec.textures.empty() ? -1 : 0, kRed));
    C3dObjectSpec object;
    object.matrix = C3dPlacement(0, 0, 0);
    // A single level, naming shape 0, the box pushed above.
    object.levels = {0};
    spec.objects.push_back(object);
    return spec;
}

using Tracks = C3dTest;

TEST_F(Tracks, AGeneratedTrackLoadsOneBlockPerObjectAfterTheFirst)
{
    const C3dModelSpec spec = MakeTrackC3d(4, 3, 10 * kOne);
    EXPECT_EQ(Load(WriteC3d(spec), QV_C3D_TRACK_DAY, 0), nullptr);  // a track makes no actors

    // 4 columns times 3 rows.
    ASSERT_EQ(guNumTrackBlocks, 12u);
    EXPECT_EQ(gboNightTrack, 0);
    ASSERT_NE(gpGrassTexture, nullptr);
    EXPECT_EQ(std::string(FakeC3dServices::Of(gpGrassTexture)->name, 5), "GRASS");
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
            // Blocks are stored row by row with the column running fastest: row 2, column 1 is
            // block 9.
            const QV_TRACK_BLOCK& block = gTrackBlocks[row * 4 + column];
            SCOPED_TRACE(row * 4 + column);
            EXPECT_EQ(block.Centre.x, column * 10 * kOne);
            // Rows run against z: row 0 lies at z 20 units and row 2, the last, at z 0.
            EXPECT_EQ(block.Centre.z, (2 - row) * 10 * kOne);
            ASSERT_NE(block.pModel, nullptr);
            EXPECT_EQ(block.pModel->uNumDetails, 1);
            EXPECT_EQ(block.pModel->uNumFaces, 2u);
            // Placed in world space by the block's matrix.
            const D3DVERTEX* v = VerticesOf(block.pModel);
            // The first vertex is the corner at low x and high z of a tile 10 units wide around
            // its centre: for row 0, column 1 that is x 5 and z 25.
            EXPECT_FLOAT_EQ(v[0].x, column * 10.0f - 5.0f);
            EXPECT_FLOAT_EQ(v[0].z, (2 - row) * 10.0f + 5.0f);
            for (std::uint32_t i = 0; i < block.pModel->uNumVertices; ++i) {
                EXPECT_GE(v[i].tv, 0.0f);
                EXPECT_LE(v[i].tv, 1.0f);
            }
            // The two outer columns are grass and the two inner ones road. Texture 0 is the road
            // and texture 1 the grass, so both the track value and the texture index must switch
            // together.
            const bool grass = column == 0 || column == 3;
            const QV_FACE& face = block.pModel->pFaces[0];
            EXPECT_EQ(face.uTrackValue, grass ? kC3dTrackGrassValue : kC3dTrackRoadValue);
            EXPECT_EQ(face.nTexture, grass ? 1 : 0);
            EXPECT_EQ(0, std::memcmp(face.Colour[2], services.ambient[QV_AMBIENT_TRACK].data(), 4));
        }
    for (int b = 0; b < 12; ++b) {
        EXPECT_EQ(gTrackBlocks[b].pModel->Detail[0].nVertexKind, QV_VERTEX_KIND_LVERTEX);
        ASSERT_NE(gTrackBlocks[b].pModel->Detail[0].pFirstGroup, nullptr);
        // Two triangles of three indices each, all in the first group, as a tile uses one texture.
        EXPECT_EQ(gTrackBlocks[b].pModel->Detail[0].pFirstGroup->uNumIndices, 6u);
    }
    // One for the whole load, not one for each of the 12 blocks.
    EXPECT_EQ(services.pumps, 1);
}

TEST_F(Tracks, ANightTrackLeavesItsFacesUncolouredAndSetsTheNightFlag)
{
    Load(WriteC3d(MakeTrackC3d(2, 2, 10 * kOne)), QV_C3D_TRACK_NIGHT, 0);
    EXPECT_EQ(gboNightTrack, 1);
    const std::uint8_t zero[4] = {};
    // By day this colour would be the track ambient; at night all four bytes stay zero, alpha
    // included.
    EXPECT_EQ(0, std::memcmp(gTrackBlocks[0].pModel->pFaces[0].Colour[0], zero, 4));
}

// At night a car's lamp lights the ground vertex by vertex within 22 units of a point 21 units
// ahead of it: a generated road must give that pool vertices to light wherever the car drives.
TEST_F(Tracks, TheCarLampsLightAGeneratedRoadWhereverTheCarIs)
{
    constexpr std::int32_t kBlock = 64 * kOne;
    // The road's middle is at x 64 for any argument. The car below stands at x 43, and the lamp's
    // offset of 21 units brings the pool to 43 + 21 = 64, right on that middle.
    const mkdata::RoadPlan road = {[](double) { return 64.0; }, 8.0, 10.0, mkdata::DemoGroundLook(DRY_GREY_GRAVEL_ROAD)};
    Load(WriteC3d(MakeRoadTrackC3d(3, 4, kBlock, road)), QV_C3D_TRACK_NIGHT, 0);
    ASSERT_EQ(gboNightTrack, 1);
    // The visible list is filled by hand with all the blocks, since no visibility pass runs in
    // this test. The indices fit in 16 bits, as the table holds 4096 blocks at most.
    guNumVisibleTrackBlocks = guNumTrackBlocks;
    for (std::uint32_t b = 0; b < guNumTrackBlocks; ++b)
        gnVisibleTrackBlocks[b] = static_cast<std::int16_t>(b);
    QV_ACTOR* car = QvCreateActor(root);
    // The offset is kept from the first lamp a program makes: an earlier test's may differ.
    QvSetSlotLightOffset(21 * kOne);
    ASSERT_NE(QvCreateSlotLight(car, 22 * kOne, 0), nullptr);
    // The lamp's pool along the road's middle, between the grid's points and on them.
    for (int z = 40; z <= 150; z += 5) {
        SCOPED_TRACE(testing::Message() << "pool at z " << z);
        const QV_VECTOR at{43 * kOne, 0, z * kOne};
        // The order matters: the car is moved, then the lamp is updated together with the actors
        // above it so that it follows the car, and the scene is lit last. Lighting before the
        // update would use the pool's previous place.
        QvSetActorPosition(car, &at);
        QvUpdateActorAndAncestors(QvGetSlotLight(0));
        QvLightScene(0);
        int lit = 0;
        int brightest = 0;
        for (std::uint32_t b = 0; b < guNumTrackBlocks; ++b) {
            for (QV_MATERIAL_GROUP* group = gTrackBlocks[b].pModel->Detail[0].pFirstGroup; group; group = group->pNext) {
                for (std::uint32_t i = 0; i < group->uNumVertices; ++i) {
                    // Red alone stands for the brightness, read from the vertex colour that the
                    // lighting pass has just written.
                    const int grey = RGBA_GETRED(group->pVertices[i].color);
                    // A vertex brighter than 40 counts as lit. One that is repeated in several
                    // groups is counted once for each of them.
                    lit += grey > 40 ? 1 : 0;
                    brightest = std::max(brightest, grey);
                }
            }
        }
        EXPECT_GE(lit, 4);
        EXPECT_GE(brightest, 128) << "a point of the ground within half the pool's reach";
    }
}

TEST_F(Tracks, LoadFlagOneBuildsVertexKindOneAndLeavesTheNightFlag)
{
    // Cleared first so that the check below means something: the night type would set the flag to
    // 1, as the test above shows, but with this load flag it must stay 0.
    gboNightTrack = 0;
    Load(WriteC3d(MakeTrackC3d(2, 1, 10 * kOne)), QV_C3D_TRACK_NIGHT, 0, QV_C3D_VERTEX_KIND_1);
    EXPECT_EQ(gboNightTrack, 0);
    EXPECT_EQ(gTrackBlocks[0].pModel->Detail[0].nVertexKind, QV_VERTEX_KIND_VERTEX);
}

TEST_F(Tracks, BlocksBeyondTheTableAreReportedAndLeftOut)
{
    ReportCapture capture;
    // One row with one tile more than the table holds. The surplus block is dropped and reported
    // once by each of two messages, while the count stops at the table size and the blocks before
    // it are kept.
    Load(WriteC3d(MakeTrackC3d(MAXTRACKBLOCKS + 1, 1, kOne)), QV_C3D_TRACK_DAY, 0);
    const std::string text = capture.Text();
    EXPECT_EQ(guNumTrackBlocks, static_cast<std::uint32_t>(MAXTRACKBLOCKS));
    EXPECT_EQ(ReportCapture::Count(text, "More than 4096 track blocks"), 1);
    EXPECT_EQ(ReportCapture::Count(text, "MAX_SHAPES too small for this C3D object file!"), 1);
}

using Scenery = C3dTest;

TEST_F(Scenery, FixedModelsComeFirstThenActorsFromTheFirstParentlessObject)
{
    QV_ACTOR* first = Load(WriteC3d(MakeSceneryC3d()), QV_C3D_SCENERY);

    ASSERT_EQ(guNumFixedModels, 2u);
    EXPECT_EQ(gpFixedModels[0]->Centre.x, 50 * kOne);
    EXPECT_EQ(gpFixedModels[1]->Centre.z, 20 * kOne);
    // A fixed model's vertices are placed in the world by the object that placed it.
    EXPECT_FLOAT_EQ(VerticesOf(gpFixedModels[1]->pModel)[0].x, 79.0f);

    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->uId, kC3dSceneryPostId);
    EXPECT_EQ(first->pParent, root);
    // The two posts. The board hangs under the first post, so it isn't counted here.
    EXPECT_EQ(CountChildren(root), 2);
    ASSERT_NE(first->pChild, nullptr);
    EXPECT_EQ(first->pChild->uId, kC3dSceneryBoardId);
    EXPECT_EQ(first->Scale[0], static_cast<std::int32_t>(QvFixedSqrt(kOne)));  // the row length, by the table root
    EXPECT_EQ(first->LocalMatrix.m[3][0], 30 * kOne);

    // The second post takes the first post's level by shape name; its own name stays empty.
    const QV_ACTOR* second = first->pNext;
    ASSERT_NE(second, nullptr);
    const auto* a = static_cast<const QV_MODEL*>(first->pModel);
    const auto* b = static_cast<const QV_MODEL*>(second->pModel);
    EXPECT_NE(a, b);
    // The models are separate but point to the same vertex list and the same material groups.
    // Writing to one post's vertices therefore changes the other, and neither model can be treated
    // as the sole owner of them.
    EXPECT_EQ(b->pVertexList, a->pVertexList);
    EXPECT_EQ(b->Detail[0].pFirstGroup, a->Detail[0].pFirstGroup);
    EXPECT_EQ(b->Detail[0].szShapeName[0], '\0');
    for (const QV_FIXED_MODEL* fixed : {gpFixedModels[0], gpFixedModels[1]})
        EXPECT_NE(fixed->pModel->Detail[0].pFirstGroup, nullptr);

    // Scenery faces take the scenery ambient colour with alpha 150.
    EXPECT_EQ(a->pFaces[0].Colour[0][0], services.ambient[QV_AMBIENT_SCENERY][0]);
    EXPECT_EQ(a->pFaces[0].Colour[1][3], 150);
    // The radius is the widest horizontal reach of the level's vertices.
    EXPECT_NEAR(a->nBoundingRadius, QvFixedSqrt(2 * (kOne / 100)), 64);
}

TEST_F(Scenery, DefaultColoursKeepTheFacesOwnColours)
{
    // Must come before Load, which settles the face colours; otherwise the scenery ambient colour
    // would replace the red of the file.
    QvSetC3dDefaultColours(1);
    Load(WriteC3d(BoxFile({})), QV_C3D_SCENERY);
    const auto* model = static_cast<const QV_MODEL*>(gpActors[1]->pModel);
    EXPECT_EQ(model->pFaces[0].Colour[0][0], kRed[0]);
    // The alpha doesn't come from the file even now: the 255 of kRed becomes 150.
    EXPECT_EQ(model->pFaces[0].Colour[0][3], 150);
}

TEST_F(Scenery, ShtObjectsArePlacedInTheWorldByTheirOwnMatrix)
{
    C3dModelSpec spec = BoxFile({});
    spec.objects[0].matrix = C3dPlacement(10 * kOne, 0, 0);
    QV_ACTOR* actor = Load(WriteC3d(spec), QV_C3D_SHT_OBJECTS);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->LocalMatrix.m[3][0], 10 * kOne);
    // The offset ends up in both places, the actor's matrix and the vertices themselves: the box
    // side at x -1 is stored at 10 - 1 = 9.
    EXPECT_FLOAT_EQ(VerticesOf(static_cast<const QV_MODEL*>(actor->pModel))[0].x, 9.0f);
    EXPECT_EQ(0, std::memcmp(static_cast<const QV_MODEL*>(actor->pModel)->pFaces[0].Colour[0],
                             services.ambient[QV_AMBIENT_SHT].data(), 4));
}

TEST_F(Scenery, ShtObjectsOnTheSoftwareDeviceGetEveryFaceTwiceTurnedOver)
{
    // The device kind has to be set before the load, since the faces are doubled while the model
    // is built.
    services.hardware = false;
    Load(WriteC3d(BoxFile({})), QV_C3D_SHT_OBJECTS);
    const auto* model = static_cast<const QV_MODEL*>(gpActors[1]->pModel);
    // The box has 12 triangles, so the copies fill indices 12 to 23 in the same order as the
    // originals. Swapping corners 0 and 1 reverses the winding, which makes the copy visible from
    // the other side.
    ASSERT_EQ(model->uNumFaces, 24u);
    for (int f = 0; f < 12; ++f) {
        EXPECT_EQ(model->pFaces[12 + f].uVertex[0], model->pFaces[f].uVertex[1]);
        EXPECT_EQ(model->pFaces[12 + f].uVertex[1], model->pFaces[f].uVertex[0]);
        EXPECT_EQ(model->pFaces[12 + f].uVertex[2], model->pFaces[f].uVertex[2]);
    }
}

TEST_F(Scenery, CalledByNameTheNewestModelIsNeverFound)
{
    QV_MODEL* older = QvCreateModel();
    // The name sits on level 1 and in mixed case, yet it is found as POST: the search looks past
    // level 0 and ignores case, unlike the search for textures.
    std::strcpy(older->Detail[1].szShapeName, "Post");
    QV_MODEL* newest = QvCreateModel();
    std::strcpy(newest->Detail[0].szShapeName, "NEWEST");
    // The padding makes the literal a full twelve bytes, 4 letters, 7 zeros and the closing zero,
    // so a compare over a fixed-length name stays inside it. Callers that pass a shorter string
    // don't give that guarantee.
    EXPECT_EQ(QvFindModelByShapeName("POST\0\0\0\0\0\0\0"), older);
    // The name matches exactly, so the nullptr comes from the model's place as the newest one and
    // not from its name.
    EXPECT_EQ(QvFindModelByShapeName("NEWEST\0\0\0\0\0"), nullptr);
}

TEST_F(Scenery, ColouredFacesShareAMaterialPerRunOfOneColour)
{
    C3dModelSpec spec = BoxFile({});
    // Three runs from two colours: faces 0 and 1 red, 2 and 3 blue, 4 to 11 red again.
    const std::uint8_t* colours[12] = {kRed, kRed, kBlue, kBlue, kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed};
    for (int f = 0; f < 12; ++f)
        for (auto& c : spec.shapes[0].faces[f].Colour)
            std::memcpy(c, colours[f], 4);
    // Without this the ambient colour would go over all the faces and leave a single run.
    QvSetC3dDefaultColours(1);
    Load(WriteC3d(spec), QV_C3D_SHT_OBJECTS);
    // A material belongs to a run and not to a colour, so the second stretch of red gets a
    // material of its own instead of going back to the first.
    ASSERT_EQ(services.materials.size(), 3u);
    const FakeMaterial& red = services.materials[0];
    EXPECT_EQ(red.textured, 0);
    EXPECT_EQ(red.diffuse, (std::array<std::uint8_t, 4>{200, 10, 10, 255}));
    // Half of the diffuse colour in whole numbers, alpha included: 255 / 2 gives 127.
    EXPECT_EQ(red.ambient, (std::array<std::uint8_t, 4>{100, 5, 5, 127}));
    EXPECT_EQ(red.specular, (std::array<std::uint8_t, 3>{144, 20, 20}));  // doubled modulo 256
    EXPECT_EQ(services.materials[1].diffuse[2], 200);
    EXPECT_EQ(services.materials[2].diffuse[0], 200);
}

TEST_F(Scenery, AGeneratedHorizonIsOneActorWithTheHorizonColour)
{
    const C3dModelSpec spec = MakeHorizonC3d();
    QV_ACTOR* horizon = Load(WriteC3d(spec), QV_C3D_HORIZON);
    ASSERT_NE(horizon, nullptr);
    EXPECT_EQ(horizon->pChild, nullptr);
    const auto* model = static_cast<const QV_MODEL*>(horizon->pModel);
    ASSERT_EQ(spec.shapes.size(), 1u);
    // Compared with the spec rather than a fixed number, so the generator may change its mesh
    // without breaking this test.
    EXPECT_EQ(model->uNumFaces, spec.shapes[0].faces.size());
    // Every face is textured: the horizon's colours are all in its pictures.
    for (std::uint32_t f = 0; f < model->uNumFaces; ++f)
        EXPECT_GE(model->pFaces[f].nTexture, 0) << f;
    EXPECT_EQ(0, std::memcmp(model->pFaces[0].Colour[1], services.ambient[QV_AMBIENT_HORIZON].data(), 4));
    EXPECT_EQ(std::string(model->Detail[0].szShapeName), "HORIZON");
}

using Cars = C3dTest;

TEST_F(Cars, AGeneratedCarHasItsBodyPartsAndWheels)
{
    QV_ACTOR* car = Load(WriteC3d(MakeCarC3d()), QV_C3D_CAR, 1, QV_C3D_DAYLIGHT_CAR);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->pParent, root);
    EXPECT_EQ(gboDaylightCarLoaded, 1);

    QV_ACTOR* body = QvFindActorById(car, kC3dCarBodyId);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->nType, QV_ACTOR_DUMMY);
    // Checked before the loop below, which would pass without testing anything if the body had no
    // children.
    EXPECT_EQ(CountChildren(body), kC3dCarParts);
    std::uint32_t id = kC3dCarFirstPartId;
    // The id advances with the sibling list, so this checks the order as well as the ids: a
    // missing or swapped part fails at its own place.
    for (QV_ACTOR* part = body->pChild; part; part = part->pNext, ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(part->uId, id);
        ASSERT_EQ(part->nType, QV_ACTOR_MODEL);
        const auto* model = static_cast<const QV_MODEL*>(part->pModel);
        EXPECT_EQ(model->uNumDetails, 3);
        for (int level = 0; level < 3; ++level)
            EXPECT_NE(model->Detail[level].pFirstGroup, nullptr);
        // Levels 0 and 1 keep copies of their vertices for the damage code.
        ASSERT_NE(model->pSavedVertexLists[0], nullptr);
        ASSERT_NE(model->pSavedVertexLists[1], nullptr);
        // A copy in separate memory; if the pointers were equal, changes to the live vertices
        // would also change the saved ones.
        EXPECT_NE(model->pSavedVertexLists[0], model->pVertexList);
    }
    for (std::uint32_t wheel = 1; wheel <= 4; ++wheel) {
        QV_ACTOR* actor = QvFindActorById(car, wheel);
        ASSERT_NE(actor, nullptr);
        // The wheels are siblings of the car, not its children, yet the search that starts at the
        // car finds them. It therefore goes on to the actors beside its starting point, and moving
        // the car's actor doesn't by itself move the wheels.
        EXPECT_EQ(actor->pParent, root);
    }
    ASSERT_FALSE(services.carLights.empty());
    EXPECT_EQ(services.carLights[0], (std::array<std::uint8_t, 4>{150, 150, 150, 150}));
}

TEST_F(Cars, ACarFileAlwaysMakesItsOwnTextures)
{
    const C3dModelSpec spec = MakeCarC3d();
    const std::vector<std::uint8_t> image = WriteC3d(spec);
    Load(image, QV_C3D_CAR);
    Load(image, QV_C3D_CAR);
    // The same image is loaded twice and the count still doubles: for a car, neither an equal name
    // nor equal pixels leads to sharing, unlike the scenery load tested under Textures.
    EXPECT_EQ(services.numTextures, 2 * spec.textures.size());
}

TEST_F(Cars, NightCarsAreLitDimmer)
{
    // The car load reads the flag that a night track load sets, so a track has to be loaded before
    // its cars for them to be lit to match.
    gboNightTrack = 1;
    Load(WriteC3d(BoxFile({})), QV_C3D_CAR);
    ASSERT_FALSE(services.carLights.empty());
    // 40 in place of the 150 used by day; the fourth value stays at 150.
    EXPECT_EQ(services.carLights.back(), (std::array<std::uint8_t, 4>{40, 40, 40, 150}));
}

// Image flags by load type for a BMP texture met for the first time, transparency on.
struct ImageFlagsCase {
    int type;
    bool medium;
    int hardwareClass;
    int loadFlags;
    int expected;
};

// Combines the loader fixture with a test parameter, so that each row of the table below starts
// from a fresh scene and fresh services.
class ImageFlags : public C3dTest, public testing::WithParamInterface<ImageFlagsCase> {};

TEST_P(ImageFlags, FollowTheLoadType)
{
    const ImageFlagsCase& c = GetParam();
    services.mediumDetail = c.medium;
    services.hardwareClass = c.hardwareClass;
    Load(WriteC3d(BoxFile({{"T", MakeC3dBmp(8, 8, 1, 2)}})), c.type, 1, c.loadFlags);
    // Slot 0 holds the file's single texture, as nothing was loaded before it. The assertion keeps
    // the next line from reading through a null slot.
    ASSERT_NE(services.Slot(0), nullptr);
    EXPECT_EQ(services.Slot(0)->imageFlags, c.expected);
}

// Two rows can be read as a pair: the car rows differ just in medium detail, and 0x45 becomes
// 0x05, so medium detail drops bit 0x40. The second scenery row changes both the hardware class
// and the load flags, so its result can't be put down to one of them alone.
INSTANTIATE_TEST_SUITE_P(
    C3d, ImageFlags,
    testing::Values(ImageFlagsCase{QV_C3D_TRACK_DAY, false, 1, 2, 0x2D}, ImageFlagsCase{QV_C3D_SCENERY, false, 1, 2, 0xAD},
                    ImageFlagsCase{QV_C3D_SCENERY, false, 3, 0x12, 0x3D},
                    ImageFlagsCase{QV_C3D_CAR, false, 1, 2, 0x45}, ImageFlagsCase{QV_C3D_CAR, true, 1, 2, 0x05},
                    ImageFlagsCase{QV_C3D_CAR_CONVERTED, false, 1, 2, 0x25},
                    ImageFlagsCase{QV_C3D_FRONT_END_CAR, false, 1, 2, 0x05}),
    [](const testing::TestParamInfo<ImageFlagsCase>& info) {
        // GoogleTest needs names that are unique and made of letters, digits and underscores, so
        // all four inputs go into the name. Numbers are written in decimal: load flags 0x12 appear
        // as Flags18.
        return "Type" + std::to_string(info.param.type) + (info.param.medium ? "Medium" : "") + "Class" +
               std::to_string(info.param.hardwareClass) + "Flags" + std::to_string(info.param.loadFlags);
    });

TEST_F(Cars, TheConvertedCarTypeRaisesTheImageConversionFlagForItsLoadOnly)
{
    std::vector<std::uint8_t> image = WriteC3d(BoxFile({}));
    Load(image, QV_C3D_CAR_CONVERTED);
    // The recorded values in order: raised to 1 for the load, then put back to 0.
    EXPECT_EQ(services.conversionFlag, (std::vector<int>{1, 0}));
    image[4] = 99;  // a refused file leaves the flag as it was
    ReportCapture capture;
    Load(image, QV_C3D_CAR_CONVERTED);
    capture.Text();
    // Still the two entries of the first load: the version check refuses the file before the flag
    // is touched.
    EXPECT_EQ(services.conversionFlag.size(), 2u);
}

using Textures = C3dTest;

TEST_F(Textures, FindTextureStopsAfterTheCountedEntries)
{
    Load(WriteC3d(BoxFile({{"ONE", MakeC3dBmp(8, 8, 1, 2)}, {"TWO", MakeC3dBmp(8, 8, 1, 3)}})), QV_C3D_SCENERY);
    EXPECT_EQ(FakeC3dServices::Of(QvFindTexture("TWO\0\0\0\0\0\0\0\0")), services.Slot(1));
    EXPECT_EQ(QvFindTexture("two\0\0\0\0\0\0\0\0"), nullptr);  // case counts
    // TWO is still in slot 1, but lowering the count hides it: the count ends the search, not an
    // empty slot.
    services.numTextures = 1;
    EXPECT_EQ(QvFindTexture("TWO\0\0\0\0\0\0\0\0"), nullptr);
}

TEST_F(Textures, ANameMetAgainSharesTheTextureOnlyWhenTheImageIsTheSame)
{
    const std::vector<std::uint8_t> sameImage = MakeC3dBmp(8, 8, 1, 2);
    Load(WriteC3d(BoxFile({{"ROCK", sameImage}})), QV_C3D_SCENERY);
    FakeTexture* first = services.Slot(0);
    // The shape gets a new name on purpose. A shape whose name is already loaded can be taken over
    // from the earlier model, and then the faces checked here would not come from this file.
    Load(WriteC3d(BoxFile({{"ROCK", sameImage}}, "OTHER")), QV_C3D_SCENERY);
    const QV_FACE& shared = static_cast<QV_MODEL*>(gpActors[2]->pModel)->pFaces[0];
    // The faces use slot 0 from the first load, although the second load converted the image again
    // into slot 1.
    EXPECT_EQ(shared.nTexture, first->slot);
    EXPECT_EQ(services.Slot(1)->imageFlags, 0x0D);  // converted again with the repeat flags
    Load(WriteC3d(BoxFile({{"ROCK", MakeC3dBmp(8, 8, 3, 4)}}, "THIRD")), QV_C3D_SCENERY);
    const QV_FACE& own = static_cast<QV_MODEL*>(gpActors[3]->pModel)->pFaces[0];
    // Same name but other pixels, so the texture is kept as its own. It lands in slot 2 because
    // slot 1 is still taken by the repeated conversion.
    EXPECT_EQ(own.nTexture, 2);
}

TEST_F(Textures, TheFirstNewTextureOfAHardwareLoadGetsAMaterial)
{
    Load(WriteC3d(BoxFile({{"A", MakeC3dBmp(8, 8, 1, 2)}, {"B", MakeC3dBmp(8, 8, 1, 3)}})), QV_C3D_HEAD);
    // Two new textures but one material: the second texture is loaded, as its name in slot 1
    // shows, without getting a material here.
    ASSERT_EQ(services.materials.size(), 1u);
    EXPECT_EQ(services.materials[0].textureSlot, 0);
    EXPECT_EQ(services.materials[0].textured, 1);
    EXPECT_EQ(services.Slot(0)->material, 0);
    EXPECT_TRUE(services.Slot(0)->colourKey);  // heads are keyed on black
    EXPECT_EQ(std::string(services.Slot(1)->name), "B");
}

TEST_F(Textures, ATimImageIsWarnedAboutAndConverted)
{
    ReportCapture capture;
    // Four bytes are enough, since the tag at the start is what marks the image as TIM.
    Load(WriteC3d(BoxFile({{"TIMMY", {QV_C3D_TIM_TAG, 0, 0, 0}}})), QV_C3D_SCENERY);
    EXPECT_EQ(ReportCapture::Count(capture.Text(), "WARNING: Texture 'TIMMY' is in TIM format"), 1);
    EXPECT_EQ(services.Slot(0)->imageFlags, 6);
}

TEST_F(Textures, AFailedImageIsReportedAndItsFacesAreColoured)
{
    services.failImages = true;
    ReportCapture capture;
    Load(WriteC3d(BoxFile({{"BAD", MakeC3dBmp(8, 8, 1, 2)}})), QV_C3D_SCENERY);
    EXPECT_EQ(ReportCapture::Count(capture.Text(), "Error loading Texture : BAD"), 1);
    // The object still loads; its faces fall back to -1, the same index as in a file without
    // textures.
    EXPECT_EQ(static_cast<QV_MODEL*>(gpActors[1]->pModel)->pFaces[0].nTexture, -1);
}

// Builds a box file whose last texture entry is an animation named FLAG over the given frames. The
// images come first because a frame may only name an earlier entry, so FLAG's index equals the
// number of images. Their widths are 8, 16, 32 and so on, which lets a test tell the frames apart.
// The faces use entry 0, a plain image; a test that needs them animated has to change them.
C3dModelSpec AnimatedFile(const std::vector<C3dFrameSpec>& frames, int images = 3)
{
    std::vector<C3dTextureSpec> textures;
    for (int i = 0; i < images; ++i)
        textures.push_back({"F" + std::to_string(i), MakeC3dBmp(8 << i, 8, 1, static_cast<std::uint8_t>(i))});
    textures.push_back({"FLAG", MakeC3dAnimation(frames)});
    return BoxFile(textures);
}

TEST_F(Textures, AnAnimatedTextureRecordsItsFrames)
{
    Load(WriteC3d(AnimatedFile({{0, 4}, {1, 4}, {2, 8}})), QV_C3D_SCENERY);
    ASSERT_EQ(services.animations.size(), 1u);
    const QV_C3D_ANIMATION& row = services.animations[0];
    EXPECT_STREQ(row.Name, "FLAG");
    // Three images take slots 0 to 2, so the animation gets slot 3.
    EXPECT_EQ(row.uTextureSlot, 3);
    ASSERT_EQ(row.uNumFrames, 3);
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(row.FrameSlot[f], f);
        EXPECT_EQ(row.FrameHandle[f], services.Slot(f)->handle);
        EXPECT_EQ(row.FrameWidth[f], 8 << f);
        EXPECT_EQ(row.FrameHeight[f], 8);
    }
    EXPECT_EQ(row.FrameDuration[2], 8);
    // The animation has no image of its own and starts by borrowing the handle of its first frame.
    EXPECT_EQ(services.Slot(3)->handle, services.Slot(0)->handle);
    EXPECT_FALSE(services.Slot(3)->hasImage);
    // Three images and the animation's own entry.
    EXPECT_EQ(services.numTextures, 4u);
}

TEST_F(Textures, FramesAndAnimationsBeyondTheLimitsAreReportedAndSkipped)
{
    // One frame over the limit of 16, all showing entry 0 except the faulty one set below.
    std::vector<C3dFrameSpec> frames(QV_MAX_ANIMATION_FRAMES + 1, C3dFrameSpec{0, 1});
    frames[1] = {5, 1};  // not an earlier entry
    {
        ReportCapture capture;
        Load(WriteC3d(AnimatedFile(frames, 1)), QV_C3D_SCENERY);
        const std::string text = capture.Text();
        EXPECT_EQ(ReportCapture::Count(text, "has more than 16 frames"), 1);
        EXPECT_EQ(ReportCapture::Count(text, "ERROR : Frame has higher index in c3d texture list than Animated Texture"), 1);
    }
    ASSERT_EQ(services.animations.size(), 1u);
    // 15, not 16: the limit cuts the list to the first 16 frames, one of those is skipped as
    // faulty, and the 17th doesn't move up to fill the gap.
    EXPECT_EQ(services.animations[0].uNumFrames, QV_MAX_ANIMATION_FRAMES - 1);

    // Fills the table up to its limit directly, which is quicker than loading that many files; the
    // next animation has no row left.
    services.animations.resize(QV_MAX_ANIMATED_TEXTURES);
    const std::uint32_t textures = services.numTextures;
    ReportCapture capture;
    Load(WriteC3d(AnimatedFile({{0, 1}}, 1)), QV_C3D_CAR);
    EXPECT_EQ(ReportCapture::Count(capture.Text(), "Can't load any more animated textures"), 1);
    EXPECT_EQ(services.numTextures, textures + 1);  // the frame's image only
}

TEST_F(Textures, AFacingObjectHandsItsVerticesToItsAnimation)
{
    C3dModelSpec spec = AnimatedFile({{0, 2}}, 1);
    // BoxFile pointed the faces at entry 0, the still image. With one image the animation is entry
    // 1, and the faces must use it for the vertices to be handed over.
    for (C3D_FACE& face : spec.shapes[0].faces)
        face.nTexture = 1;
    Load(WriteC3d(spec), QV_C3D_FACING);
    ASSERT_EQ(services.attachedVertices.size(), 1u);
    EXPECT_EQ(services.attachedVertices[0].second, 0);
    // The pointer is to the group's live vertices and not to a copy, so the animation's link holds
    // only as long as that group exists.
    EXPECT_EQ(services.attachedVertices[0].first, static_cast<QV_MODEL*>(gpActors[1]->pModel)->Detail[0].pFirstGroup->pVertices);
}

using BrokenFiles = C3dTest;

TEST_F(BrokenFiles, TheHeaderChecksRefuseTheFile)
{
    const std::vector<std::uint8_t> good = WriteC3d(BoxFile({}));
    struct Case {
        std::size_t at;
        std::uint8_t value;
        const char* report;
    };
    // The first four bytes are the identifier, tested one at a time so that a check of just some
    // of them would fail; byte 4 belongs to the version.
    const Case cases[] = {
        {0, 'x', "*** Identifier not QV3D!"},  {1, 'x', "*** Identifier not QV3D!"},
        {2, 'x', "*** Identifier not QV3D!"},  {3, 'x', "*** Identifier not QV3D!"},
        {4, 101, "ERROR (Loading C3D File): Incorrect c3d version"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one byte is wrong at a time and the expected report
        // can be traced to it.
        std::vector<std::uint8_t> image = good;
        image[c.at] = c.value;
        ReportCapture capture;
        EXPECT_EQ(Load(image, QV_C3D_SCENERY), nullptr);
        EXPECT_EQ(ReportCapture::Count(capture.Text(), c.report), 1) << c.at;
    }
    ReportCapture capture;
    EXPECT_EQ(Load({}, QV_C3D_SCENERY), nullptr);
    EXPECT_EQ(ReportCapture::Count(capture.Text(), "FILE DOESN'T EXIST"), 1);
    // Just the world actor of the fixture is left: none of the refused loads made an actor.
    EXPECT_EQ(guNumActors, 1u);
}

TEST_F(BrokenFiles, EveryShortenedFileIsRefusedBeforeAnythingIsMade)
{
    const std::vector<std::uint8_t> good =
        WriteC3d(AnimatedFile({{0, 1}, {1, 2}}, 2));  // textures, an animation, a shape and an object
    // Tries every length from 0 up to one byte short of the whole file, so the cut falls inside
    // each kind of record as well as between records.
    for (std::size_t size = 0; size < good.size(); ++size) {
        // The copy is exactly as long as the cut. A read past the end therefore leaves the
        // vector's elements, where a sanitizer can see it, instead of landing in the rest of the
        // good file.
        const std::vector<std::uint8_t> image(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        ReportCapture capture;
        ASSERT_EQ(Load(image, QV_C3D_SCENERY), nullptr) << size;
        capture.Text();
    }
    // Checked after the loop because the counters add up: something left behind by any one of the
    // lengths would show here.
    EXPECT_EQ(guNumActors, 1u);
    EXPECT_EQ(guNumModels, 0u);
    EXPECT_EQ(services.numTextures, 0u);
    // Proves that the refusals above come from the missing bytes and not from a fault in the file
    // itself.
    EXPECT_NE(Load(good, QV_C3D_SCENERY), nullptr);
}

TEST_F(BrokenFiles, OffsetsAndLengthsOutsideTheFileAreRefused)
{
    const std::vector<std::uint8_t> good = WriteC3d(BoxFile({{"T", MakeC3dBmp(8, 8, 1, 2)}}));
    C3D_HEADER header;
    // Copied out because a byte vector's contents can't portably be read through a struct pointer.
    // The offsets then locate the first record of each kind.
    std::memcpy(&header, good.data(), sizeof header);
    const auto textureAt = static_cast<std::size_t>(header.nTextureOffset);
    const auto shapeAt = static_cast<std::size_t>(header.nShapeOffset);
    const auto objectAt = static_cast<std::size_t>(header.nObjectOffset);
    struct Case {
        const char* what;
        std::size_t at;
        std::int32_t value;
        const char* report;
    };
    // The values aim at the ways a range check can go wrong. Negative ones pass a test that looks
    // only at the upper end. 0x7FFFFFF0 wraps to a negative number if 16 or more is added to it in
    // 32 bits. The file size itself is the first offset past the end, and lengths of 48 and 80 lie
    // inside the file but are too short for what the record says it holds. Texture and shape
    // records keep their size after a 12-byte name, objects at their start.
    const Case cases[] = {
        {"texture offset negative", offsetof(C3D_HEADER, nTextureOffset), -16, "Texture entry 0 is outside"},
        {"texture offset past the end", offsetof(C3D_HEADER, nTextureOffset), 0x7FFFFFF0, "Texture entry 0 is outside"},
        {"texture size negative", textureAt + 12, -1, "Texture entry 0 runs past"},
        {"texture size past the end", textureAt + 12, 0x7FFFFFFF, "Texture entry 0 runs past"},
        {"shape offset past the end", offsetof(C3D_HEADER, nShapeOffset), static_cast<std::int32_t>(good.size()),
         "Shape 0 is outside"},
        {"shape length short of its vertices", shapeAt + 12, 48, "Shape 0 does not fit"},
        {"shape length negative", shapeAt + 12, -48, "Shape 0 does not fit"},
        {"shape length past the end", shapeAt + 12, 0x7FFFFFFF, "Shape 0 does not fit"},
        {"object offset negative", offsetof(C3D_HEADER, nObjectOffset), -1, "Object 0 is outside"},
        {"object length short of its levels", objectAt, 80, "Object 0 does not fit"},
        {"object length past the end", objectAt, 1 << 30, "Object 0 does not fit"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> image = good;
        std::memcpy(image.data() + c.at, &c.value, sizeof c.value);
        ReportCapture capture;
        EXPECT_EQ(Load(image, QV_C3D_SCENERY), nullptr) << c.what;
        EXPECT_EQ(ReportCapture::Count(capture.Text(), c.report), 1) << c.what;
    }
    // Zero even for the object cases, whose fault lies in the last kind of record: the whole file
    // is checked before the first texture is made. A check moved into the building step would
    // break this.
    EXPECT_EQ(services.numTextures, 0u);
    EXPECT_EQ(guNumModels, 0u);
}

TEST_F(BrokenFiles, BadIndicesAreReportedAndLeftOut)
{
    C3dModelSpec spec = BoxFile({{"T", MakeC3dBmp(8, 8, 1, 2)}});
    // Valid indices run from 0 to 23, so 24 is the first one out of range.
    spec.shapes[0].faces[0].uVertex[2] = 24;  // the box has 24 vertices
    spec.shapes[0].faces[1].nTexture = 7;
    spec.shapes[0].faces[2].nTexture = -5;
    C3dObjectSpec child;
    child.parent = 5;  // not an earlier object
    child.matrix = C3dPlacement(0, 0, 0);
    // The file has a single shape, so 3 names none.
    child.levels = {3, QV_C3D_NO_SHAPE};
    spec.objects.push_back(child);

    ReportCapture capture;
    QV_ACTOR* first = Load(WriteC3d(spec), QV_C3D_SCENERY);
    const std::string text = capture.Text();
    EXPECT_EQ(ReportCapture::Count(text, "names vertex 24"), 1);
    EXPECT_EQ(ReportCapture::Count(text, "names texture 7"), 1);
    EXPECT_EQ(ReportCapture::Count(text, "names texture -5"), 1);
    EXPECT_EQ(ReportCapture::Count(text, "Object 1 names parent 5"), 1);
    EXPECT_EQ(ReportCapture::Count(text, "names shape 3"), 1);

    ASSERT_NE(first, nullptr);
    const auto* model = static_cast<const QV_MODEL*>(first->pModel);
    // A face with a bad vertex is dropped, 12 - 1 = 11, while a face with a bad texture is kept
    // and merely loses its texture. The faces after the dropped one move down by one place.
    ASSERT_EQ(model->uNumFaces, 11u);
    EXPECT_EQ(model->pFaces[0].nTexture, -1);  // the file's second face
    EXPECT_EQ(model->pFaces[1].nTexture, -1);
    // The file's fourth face, the first with nothing wrong, keeps its texture.
    EXPECT_EQ(model->pFaces[2].nTexture, 0);

    // The bad parent becomes the caller's actor; the skipped levels still count.
    QV_ACTOR* second = first->pNext;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->pParent, root);
    EXPECT_EQ(static_cast<const QV_MODEL*>(second->pModel)->uNumDetails, 2);
    EXPECT_EQ(static_cast<const QV_MODEL*>(second->pModel)->Detail[0].pFirstGroup, nullptr);
}

// Every byte of a small file of every record kind, set to each of a few values, loads or is
// refused without a read outside the file (the sanitizer build checks the reads).
TEST_F(BrokenFiles, AnyCorruptedByteIsSurvived)
{
    C3dModelSpec spec;
    // Four arbitrary bytes stand in for an image to keep the file short, as the loops below load
    // it three times for each of its bytes and each load type.
    spec.textures = {{"IMAGE", {1, 2, 3, 4}}, {"ANIM", MakeC3dAnimation({{0, 2}})}};
    C3dShapeSpec triangle;
    triangle.name = "TRI";
    triangle.vertices = {C3D_VERTEX{}, C3D_VERTEX{kOne, 0, 0, 0, 0, 0, 0, 0}, C3D_VERTEX{0, 0, kOne, 0, 0, 0, 0, 0}};
    C3D_FACE face{};
    face.uVertex[1] = 1;
    face.uVertex[2] = 2;
    // Entry 1 is the animation, so the facing type also goes through the code that hands vertices
    // to an animation.
    face.nTexture = 1;
    triangle.faces = {face};
    spec.shapes = {triangle};
    C3dObjectSpec object;
    object.matrix = C3dPlacement(0, 0, 0);
    object.levels = {0};
    spec.objects = {object, object};
    // Gives the file a valid parent link, so that the corrupted bytes include one that is in use.
    spec.objects[1].parent = 0;
    const std::vector<std::uint8_t> good = WriteC3d(spec);

    for (int type : {QV_C3D_TRACK_DAY, QV_C3D_SCENERY, QV_C3D_FACING})
        for (std::size_t at = 0; at < good.size(); ++at)
            for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0x7F}, std::uint8_t{0xFF}}) {
                std::vector<std::uint8_t> image = good;
                image[at] = value;
                ReportCapture capture;
                // The result is ignored because both outcomes are right: many changed bytes, such
                // as a coordinate, still leave a file that loads.
                Load(image, type);
                capture.Text();
                // Puts everything back by hand, since the fixture does it once per test and not
                // once per pass. The world actor goes with the other objects, so a new one has to
                // be made after the heap reset, or the next load would get a stale parent.
                // Clearing the textures and animations keeps later passes from finding earlier
                // names or running into the animation limit.
                ObjectsDestructor();
                ResetTrack();
                QvResetHeap();
                root = QvCreateWorldActor();
                services.textures = {};
                services.numTextures = 0;
                services.animations.clear();
            }
}

TEST_F(BrokenFiles, TooManyLevelsAreReportedAndTheFirstFourKept)
{
    C3dModelSpec spec = BoxFile({});
    // Five levels, one too many, all naming the same shape. The 5 at the end of the report is the
    // file's count, printed straight after the text.
    spec.objects[0].levels = {0, 0, 0, 0, 0};
    ReportCapture capture;
    QV_ACTOR* actor = Load(WriteC3d(spec), QV_C3D_CAR);
    EXPECT_EQ(ReportCapture::Count(capture.Text(), "QvProcessC3dObject(): Detail level too high!5"), 1);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(static_cast<const QV_MODEL*>(actor->pModel)->uNumDetails, 4);
}

}  // namespace

using SceneCheck = C3dTest;

TEST_F(SceneCheck, ReportsEveryCountThenEveryOccupiedSlot)
{
    Load(WriteC3d(MakeHorizonC3d()), QV_C3D_HORIZON);
    ReportCapture reports;
    // Called while the scene is still loaded, so that there is something to report.
    QvCheckSceneEmpty();
    const std::string& text = reports.Text();
    // The world root and the horizon's actor, and the horizon's model.
    const auto actors = text.find("guNumActors != 0");
    const auto models = text.find("guNumModels != 0");
    const auto firstActor = text.find("Actor 0 is not NULL");
    const auto firstModel = text.find("Model 0 is not NULL");
    // These must come before the order checks: npos is the largest value of its type, so a missing
    // text would count as lying after the others and the last comparison would pass.
    ASSERT_NE(actors, std::string::npos);
    ASSERT_NE(models, std::string::npos);
    ASSERT_NE(firstActor, std::string::npos);
    ASSERT_NE(firstModel, std::string::npos);
    EXPECT_LT(actors, models);
    EXPECT_LT(models, firstActor);
    EXPECT_LT(firstActor, firstModel);
    EXPECT_TRUE(reports.Has("Actor 1 is not NULL"));
    EXPECT_FALSE(reports.Has("guNumCameras"));
    // Two counts that aren't zero, two actors and one model make five.
    EXPECT_EQ(reports.Count(), 5);
}

TEST_F(SceneCheck, AnEmptySceneReportsNothing)
{
    // The fixture's world actor alone would be reported, so even a test without a load has to
    // clear the scene first.
    ObjectsDestructor();
    ReportCapture reports;
    QvCheckSceneEmpty();
    EXPECT_EQ(reports.Count(), 0) << reports.Text();
}
