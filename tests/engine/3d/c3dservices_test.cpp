/*
 * Runs small C3D files, built in memory, through QvProcessC3dObject and checks what a load leaves
 * in the device's texture, material, model and animation tables. A test picks a display depth and
 * hardware class with Open, which must come before Load because textures and materials are made on
 * that device. The tests then follow the loaded models to the texture slots their groups draw
 * with. The tables are global and grow from load to load within a test, so a slot number shows
 * which load a texture came from.
 */
#include "engine/3d/c3dservices.h"

#include "engine/3d/animtex.h"
#include "engine/3d/device_fixture.h"
#include "engine/3d/tblk.h"
#include "mkdata/bmp.h"
#include "mkdata/c3d.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

constexpr std::uint8_t kRed[4] = {200, 10, 10, 255};

// A file of one object whose single box level is textured with entry `faceTexture`.
C3dModelSpec BoxFile(std::vector<C3dTextureSpec> textures, const std::string& shapeName, std::int16_t faceTexture)
{
    C3dModelSpec spec;
    spec.textures = std::move(textures);
    spec.shapes.push_back(MakeC3dBox(shapeName, QV_VECTOR{QV_FIXED_ONE, QV_FIXED_ONE, QV_FIXED_ONE}, faceTexture, kRed));
    C3dObjectSpec object;
    object.matrix = C3dPlacement(0, 0, 0);
    object.levels = {0};
    spec.objects.push_back(object);
    return spec;
}

std::string NameOf(const QV_TEXTURE* texture)
{
    // A name that fills the whole array may have no terminator, so the search for its end is
    // bounded by the size of the field.
    return std::string(texture->Name, strnlen(texture->Name, sizeof texture->Name));
}

// The loader with the program's own services on a display and device set up as a stage does.
class ProgramLoaderTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        QvSetC3dServices(nullptr);
    }

    // The order matters. The 3D set-up works on the display that OpenDisplay has just made, and
    // the scene and the animation rows are emptied before the root is created, so that the new
    // root is not swept away with the old scene. Load hangs what it makes under this root.
    void Open(DWORD bits, bool hardware, int hardwareClass)
    {
        OpenDisplay(bits, true, hardware, hardwareClass);
        QvInit3D();
        QvBuildTrigTables();
        ObjectsDestructor();
        QvClearAnimatedTextures();
        root = QvCreateWorldActor();
    }

    void TearDown() override
    {
        // The scene goes while the display is still open, since DeviceTest::TearDown closes the
        // device and resets the heap.
        ObjectsDestructor();
        DeviceTest::TearDown();
    }

    // The copy is freed on return, so whatever a test reads afterwards must have been built
    // outside the file image. The result is null for a track, whose blocks are found in
    // gTrackBlocks instead.
    QV_ACTOR* Load(const std::vector<std::uint8_t>& image, int type)
    {
        // A block of exactly the image's size, so that a read past its end is caught.
        auto copy = std::make_unique<std::uint8_t[]>(image.size());
        std::memcpy(copy.get(), image.data(), image.size());
        return QvProcessC3dObject(copy.get(), static_cast<std::uint32_t>(image.size()), type, root, 1, 2);
    }

    // The texture slots the first group chain of the model's level 0 draws with.
    static std::set<int> GroupSlots(const QV_MODEL* model)
    {
        // A set drops repeats: a texture drawn by several separate runs counts once.
        std::set<int> slots;
        for (const QV_MATERIAL_GROUP* g = model->Detail[0].pFirstGroup; g; g = g->pNext)
            slots.insert(g->nTexture);
        return slots;
    }

    QV_ACTOR* root = nullptr;
};

} // namespace

TEST_F(ProgramLoaderTest, SceneryLoadsIntoTheDeviceTextureAndMaterialTables)
{
    Open(16, true, 5);
    QV_ACTOR* first = Load(WriteC3d(MakeSceneryC3d()), QV_C3D_SCENERY);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->uId, kC3dSceneryPostId);

    ASSERT_EQ(guNumTextures, 1u);
    const QV_TEXTURE* sign = d3d->Textures[0];
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(NameOf(sign), "SIGN");
    // The literal is 12 bytes long with its own terminator, so a lookup that compares a padded,
    // fixed-length name still reads inside it.
    EXPECT_EQ(QvFindTexture("SIGN\0\0\0\0\0\0\0"), sign);
    EXPECT_NE(sign->lpTexture, nullptr) << "a hardware texture has its device surface";
    EXPECT_NE(sign->pSourceSurface, nullptr) << "the loader keeps the source surface";
    EXPECT_NE(sign->hTexture, 0u);

    // The first new texture of a load on the hardware device gets a textured white material.
    const QV_MATERIAL* own = QvGetMaterial(sign->nMaterial);
    ASSERT_NE(own, nullptr);
    D3DMATERIAL data{};
    data.dwSize = sizeof data;
    ASSERT_EQ(own->lpD3DMaterial2->GetMaterial(&data), D3D_OK);
    EXPECT_EQ(data.hTexture, sign->hTexture);
    EXPECT_FLOAT_EQ(data.diffuse.r, 1.0f);
    EXPECT_EQ(data.dwRampSize, 16u);
    // Coloured faces of the tree and the posts made materials of their own colours.
    EXPECT_GE(guNumMaterials, 3u);

    const QV_ACTOR* board = first->pChild;
    ASSERT_NE(board, nullptr);
    ASSERT_NE(board->pModel, nullptr);
    EXPECT_EQ(GroupSlots(static_cast<const QV_MODEL*>(board->pModel)), std::set<int>{0});
}

TEST_F(ProgramLoaderTest, ATextureNamedAgainIsSharedOnlyWhenItsImageIsTheSame)
{
    Open(16, true, 5);
    const auto check = MakeC3dBmp(16, 16, 200, 30);
    ASSERT_NE(Load(WriteC3d(BoxFile({{"SIGN", check}}, "FIRST", 0)), QV_C3D_SCENERY), nullptr);
    QV_ACTOR* same = Load(WriteC3d(BoxFile({{"SIGN", check}}, "SECOND", 0)), QV_C3D_SCENERY);
    QV_ACTOR* other = Load(WriteC3d(BoxFile({{"SIGN", MakeC3dBmp(16, 16, 30, 200)}}, "THIRD", 0)), QV_C3D_SCENERY);
    ASSERT_NE(same, nullptr);
    ASSERT_NE(other, nullptr);

    // Each repeated name is converted again and stays in the table.
    EXPECT_EQ(guNumTextures, 3u);
    // The second load's image takes slot 1, yet its faces point back at slot 0 because the
    // pictures match. The third picture differs, so its faces keep their own slot 2.
    EXPECT_EQ(GroupSlots(static_cast<const QV_MODEL*>(same->pModel)), std::set<int>{0});
    EXPECT_EQ(GroupSlots(static_cast<const QV_MODEL*>(other->pModel)), std::set<int>{2});
}

// A 16 x 16 grey image, flat but for one row of another grey.
std::vector<std::uint8_t> ImageWithRow(int row, std::uint8_t grey)
{
    std::vector<PALETTEENTRY> greys(256);
    // Palette entry i is grey i, so two images differ in colour exactly where their pixel indices
    // differ.
    for (int i = 0; i < 256; ++i)
        greys[static_cast<std::size_t>(i)] = PALETTEENTRY{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    std::vector<std::uint8_t> pixels(16 * 16, 90);
    std::fill_n(pixels.begin() + row * 16, 16, grey);
    return mkdata::MakeBmp(16, 16, 8, greys, pixels);
}

TEST_F(ProgramLoaderTest, ATextureNamedAgainIsNotSharedWhenAnyRowOfItsImageDiffers)
{
    // Hardware class 3 takes 16-bit textures, two bytes a pixel: the rows of the lower half lie
    // beyond the first width x height bytes.
    Open(16, true, 3);
    ASSERT_EQ(d3d->pStandardTextureFormat->boPalettised, 0);
    for (int row : {0, 7, 8, 15}) {
        SCOPED_TRACE(row);
        // A new name for each row keeps the textures of earlier rounds out of the comparison. At
        // two bytes a pixel a row takes 32 bytes, so row 7 ends at byte 256, which is 16 x 16:
        // comparing that many bytes would miss a change in row 8 or 15.
        const std::string name = "ROW" + std::to_string(row);
        const std::string shape = "SHAPE" + std::to_string(row);
        QV_ACTOR* first = Load(WriteC3d(BoxFile({{name, ImageWithRow(row, 30)}}, shape + "A", 0)), QV_C3D_SCENERY);
        QV_ACTOR* second = Load(WriteC3d(BoxFile({{name, ImageWithRow(row, 200)}}, shape + "B", 0)), QV_C3D_SCENERY);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        const std::set<int> firstSlots = GroupSlots(static_cast<const QV_MODEL*>(first->pModel));
        const std::set<int> secondSlots = GroupSlots(static_cast<const QV_MODEL*>(second->pModel));
        ASSERT_EQ(secondSlots.size(), 1u);
        EXPECT_NE(secondSlots, firstSlots);
        EXPECT_EQ(*secondSlots.begin(), static_cast<int>(guNumTextures) - 1) << "the second conversion";
    }
}

TEST_F(ProgramLoaderTest, TrackLoadFindsItsGrassAmongTheDeviceTextures)
{
    Open(16, true, 5);
    // A track load returns null even when it works; its result is the block table, here 3 x 2 = 6
    // blocks.
    EXPECT_EQ(Load(WriteC3d(MakeTrackC3d(3, 2, 10 * QV_FIXED_ONE)), QV_C3D_TRACK_DAY), nullptr);
    ASSERT_EQ(guNumTrackBlocks, 6u);
    ASSERT_NE(gpGrassTexture, nullptr);
    EXPECT_EQ(NameOf(gpGrassTexture), "GRASS");
    EXPECT_EQ(d3d->Textures[gpGrassTexture->nSlot], gpGrassTexture);
    for (std::uint32_t b = 0; b < guNumTrackBlocks; ++b)
        for (int slot : GroupSlots(gTrackBlocks[b].pModel)) {
            ASSERT_NE(QvGetTexture(slot), nullptr) << "block " << b;
            EXPECT_NE(QvGetTexture(slot)->hTexture, 0u);
        }
}

TEST_F(ProgramLoaderTest, AnimatedTextureRowStepsThroughTheDeviceHandlesOfItsFrames)
{
    Open(16, true, 5);
    // The box's faces name entry 2, the animation. The first number of each pair in it picks an
    // entry of this same file, so frame 0 is entry 0 and frame 1 is entry 1. The texture table was
    // empty before, so file entries and device slots agree.
    C3dModelSpec spec = BoxFile({{"FRAME0", MakeC3dBmp(16, 16, 1, 2)},
                                 {"FRAME1", MakeC3dBmp(32, 32, 3, 4)},
                                 {"FLAG", MakeC3dAnimation({{0, 2}, {1, 3}})}},
                                "FLAGPOLE", 2);
    ASSERT_NE(Load(WriteC3d(spec), QV_C3D_SCENERY), nullptr);

    ASSERT_EQ(QvNumAnimatedTextures(), 1);
    const QV_ANIMATED_TEXTURE& row = *QvGetAnimatedTexture(0);
    EXPECT_STREQ(row.szName, "FLAG");
    const QV_TEXTURE* flag = QvGetTexture(row.uTextureSlot);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->nSlot, 2);
    EXPECT_EQ(flag->lpTexture, nullptr) << "an animated texture has no image of its own";
    ASSERT_EQ(row.uNumFrames, 2);
    EXPECT_EQ(row.FrameSlot[0], 0);
    EXPECT_EQ(row.FrameSlot[1], 1);
    EXPECT_EQ(row.FrameHandle[0], d3d->Textures[0]->hTexture);
    EXPECT_EQ(row.FrameHandle[1], d3d->Textures[1]->hTexture);
    EXPECT_EQ(row.FrameWidth[0], 16);
    EXPECT_EQ(row.FrameHeight[1], 32);
    EXPECT_EQ(flag->hTexture, row.FrameHandle[0]);

    // The flag's handle is compared after both the updates and the show call. Two updates are
    // enough to pass from frame 0 to frame 1.
    ASSERT_EQ(QvStartTextureAnimation("FLAG", QV_ANIM_LOOP), 1);
    QvUpdateAnimatedTextures();
    QvUpdateAnimatedTextures();
    QvShowAnimatedTextureFrames();
    EXPECT_EQ(flag->hTexture, row.FrameHandle[1]);
}

TEST_F(ProgramLoaderTest, SoftwareDeviceFitsCoordinatesToThePaddedTextureAndDoublesShtFaces)
{
    Open(8, false, 6);
    // 32 x 16 is padded to 32 x 32 on the software device: the image fills 15/32 of its height.
    const C3dModelSpec spec = BoxFile({{"WIDE", MakeC3dBmp(32, 16, 5, 9)}}, "PLANK", 0);
    ASSERT_NE(Load(WriteC3d(spec), QV_C3D_SHT_OBJECTS), nullptr);
    ASSERT_EQ(guNumTextures, 1u);
    const QV_SURFACE* source = d3d->Textures[0]->pSourceSurface;
    ASSERT_NE(source, nullptr);
    // The extra height is 17 and not 16, which leaves 32 - 17 = 15 rows and gives the 15/32 used
    // below.
    EXPECT_EQ(source->ExtraHeight, 17);

    const QV_MODEL* model = nullptr;
    for (const QV_MODEL* m : gpModels)
        if (m && m->uNumFaces > 0)
            model = m;
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->uNumFaces, 24u) << "faces doubled with the other winding";
    const float fitted = 15.0f / 32.0f;
    bool sawFitted = false;
    for (const QV_MATERIAL_GROUP* g = model->Detail[0].pFirstGroup; g; g = g->pNext)
        for (std::uint32_t v = 0; v < g->uNumVertices; ++v) {
            const float tv = g->pVertices[v].tv;
            // The exact comparison works because 15/32 has an exact binary form.
            EXPECT_TRUE(tv == 0.0f || tv == fitted) << tv;
            sawFitted |= tv == fitted;
        }
    EXPECT_TRUE(sawFitted);
}
