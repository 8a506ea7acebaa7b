/*
 * Fills, reads back and empties the renderer's material and texture tables on a device fixture.
 * Each test opens the display and then calls QvInit3D before it makes anything, because the tables
 * hang from d3d and materials are created on its device. Counts are compared with the value at the
 * start of the test instead of with a fixed number. Material contents are read back through
 * Direct3D, so the checks cover what the device was given.
 */
#include "engine/3d/2dtri.h"
#include "engine/3d/3dbmp.h"
#include "engine/3d/device_fixture.h"
#include "engine/3d/line.h"
#include "engine/3d/pblt.h"
#include "engine/3d/shad.h"
#include "engine/3d/tri.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "host/win32/registry.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

namespace {

constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};
constexpr std::uint8_t kBlack[4] = {0, 0, 0, 0};

// Returns the slot taken, but a refused call returns 0 as well, which is also the first slot. Only
// the report and the pointer left unset tell the two apart.
std::int16_t MakeMaterial(QV_MATERIAL** material, QV_TEXTURE* texture, std::int32_t textured)
{
    return QvCreateMaterial(material, texture, textured, kWhite, kWhite, kBlack, 20.0f, 1);
}

} // namespace

TEST_F(DeviceTest, MaterialTableTakesFirstFreeSlotsAndRefusesThe2049th)
{
    OpenDisplay(16, true, true);
    QvInit3D();
    const std::uint32_t before = guNumMaterials;
    std::vector<QV_MATERIAL*> made;
    for (int i = 0; i < QV_MAX_MATERIALS; ++i) {
        QV_MATERIAL* material = nullptr;
        ASSERT_EQ(MakeMaterial(&material, nullptr, 0), i);
        made.push_back(material);
    }
    // A marker address that is only compared, never followed. It shows that a refused call does
    // not write to the caller's pointer.
    QV_MATERIAL* untouched = reinterpret_cast<QV_MATERIAL*>(0x1);
    {
        ReportCapture reports;
        EXPECT_EQ(MakeMaterial(&untouched, nullptr, 0), 0);
        EXPECT_TRUE(reports.Has("QvCreateMaterial() : Unable to allocate memory for material!"));
    }
    EXPECT_EQ(untouched, reinterpret_cast<QV_MATERIAL*>(0x1));
    EXPECT_EQ(d3d->Materials[0], made[0]);
    EXPECT_EQ(d3d->Materials[QV_MAX_MATERIALS - 1], made.back());
    // Asks Direct3D for the handle again and compares it with the stored one, using the material
    // in the very last slot.
    D3DMATERIALHANDLE handle = 0;
    ASSERT_EQ(made.back()->lpD3DMaterial2->GetHandle(d3d->lpD3DDevice2, &handle), D3D_OK);
    EXPECT_EQ(handle, made.back()->hMaterial);

    EXPECT_EQ(MaterialDestructor(), 1);
    EXPECT_EQ(guNumMaterials, before);
    for (QV_MATERIAL* entry : d3d->Materials) {
        EXPECT_EQ(entry, nullptr);
    }
}

TEST_F(DeviceTest, AMaterialTakesItsTextureOnlyWhenTextured)
{
    OpenDisplay(16, true, true);
    QvInit3D();
    QV_TEXTURE* texture = QvAllocateTexture();
    ASSERT_NE(texture, nullptr);
    // No image is loaded; 77 is just a recognisable handle to look for in the material data.
    texture->hTexture = 77;
    QV_MATERIAL* plain = nullptr;
    QV_MATERIAL* textured = nullptr;
    // Both calls pass the same texture, so the textured flag alone decides whether the handle ends
    // up in the material.
    MakeMaterial(&plain, texture, 0);
    MakeMaterial(&textured, texture, 1);
    D3DMATERIAL data{};
    // Direct3D expects dwSize to be filled in before it writes to the structure.
    data.dwSize = sizeof(data);
    ASSERT_EQ(plain->lpD3DMaterial2->GetMaterial(&data), D3D_OK);
    EXPECT_EQ(data.hTexture, 0u);
    EXPECT_FLOAT_EQ(data.dvPower, 20.0f);
    ASSERT_EQ(textured->lpD3DMaterial2->GetMaterial(&data), D3D_OK);
    EXPECT_EQ(data.hTexture, 77u);
    // Colour bytes become floats from 0 to 1: 255 reads back as 1.0 and 0 as 0.0.
    EXPECT_FLOAT_EQ(data.diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(data.specular.a, 0.0f);
}

TEST_F(DeviceTest, TextureTableHolds2048AndLooksUpOnlyInsideIt)
{
    OpenDisplay(16, true, true);
    QvInit3D();
    const std::uint32_t before = guNumTextures;
    for (int i = 0; i < QV_MAX_TEXTURES; ++i) {
        QV_TEXTURE* texture = QvAllocateTexture();
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->nSlot, i);
    }
    EXPECT_EQ(QvAllocateTexture(), nullptr);
    EXPECT_EQ(guNumTextures, before + QV_MAX_TEXTURES);
    // One below the table, the first slot past its end, and one far beyond. Both lookups must give
    // null instead of reading outside the arrays.
    for (int slot : {-1, QV_MAX_TEXTURES, 0x7FFF}) {
        EXPECT_EQ(QvGetTexture(slot), nullptr) << slot;
        EXPECT_EQ(QvGetMaterial(slot), nullptr) << slot;
    }
    EXPECT_EQ(QvGetTexture(5), d3d->Textures[5]);

    // Despite its name, it empties the texture table as well, which the count and the lookup below
    // confirm.
    MaterialDestructor();
    EXPECT_EQ(guNumTextures, before);
    EXPECT_EQ(QvGetTexture(5), nullptr);
}

// Each of the renderer's queues makes one material of its own colours when it is set up, though
// its drawing never uses it, so that the materials made after them take the slots they should.
TEST_F(DeviceTest, EachQueueMakesItsMaterialWhenSetUp)
{
    // A data disc without the shadow's images: their texture is refused, its material made all the same.
    TempHome home;
    home.Write(kRegistryFileName, "CDPath = d:\\\n");
    home.Write("d/game/objects/cars/kestra.c3d", "car");
    QvSetCDPath("d:\\game");
    OpenDisplay(16, true, true);
    QvInit3D();
    // The set-ups run one after another in the same session, so their materials pile up in
    // consecutive slots and none is freed between cases.
    struct Case {
        const char* name;
        void (*setUp)();
        std::uint8_t diffuse[4];
        std::uint8_t ambient[4];
        std::uint8_t specular[3];
    } const cases[] = {
        {"free triangles", [] { QvInitialiseTriangles(); }, {100, 100, 100, 255}, {64, 64, 64, 255}, {250, 250, 250}},
        {"polygon blits", QvInitialisePolyBlits, {200, 200, 200, 100}, {200, 200, 200, 100}, {200, 200, 200}},
        {"3D bitmaps", QvInitialise3DBitmaps, {200, 200, 200, 200}, {64, 64, 64, 200}, {64, 64, 64}},
        {"shadows", QvInitialiseShadows, {100, 100, 100, 170}, {0, 0, 0, 255}, {0, 0, 0}},
        {"2D triangles", [] { QvInitialised2DTriangles(); }, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255}},
        {"3D lines", QvInitialiseLines, {100, 100, 100, 255}, {64, 64, 64, 255}, {250, 250, 250}},
    };
    // Compares a stored float with its byte divided by 255, so 100 is looked for as about 0.392.
    const auto near = [](float value, std::uint8_t byte) { return std::abs(value - byte / 255.0f) < 1e-6f; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t before = guNumMaterials;
        {
            // Lasts only for the set-up call, so the reports about missing shadow images are
            // caught here.
            ReportCapture reports;
            c.setUp();
        }
        ASSERT_EQ(guNumMaterials, before + 1);
        // The table has been filled without gaps, so the count before the call is also the slot
        // that the new material takes.
        QV_MATERIAL* made = QvGetMaterial(static_cast<int>(before));
        ASSERT_NE(made, nullptr);
        D3DMATERIAL data{};
        data.dwSize = sizeof data;
        ASSERT_EQ(made->lpD3DMaterial2->GetMaterial(&data), D3D_OK);
        EXPECT_TRUE(near(data.diffuse.r, c.diffuse[0]) && near(data.diffuse.a, c.diffuse[3])) << data.diffuse.a;
        EXPECT_TRUE(near(data.ambient.g, c.ambient[1]) && near(data.ambient.a, c.ambient[3])) << data.ambient.a;
        EXPECT_TRUE(near(data.specular.b, c.specular[2])) << data.specular.b;
        EXPECT_EQ(data.dvPower, 20.0f);
        EXPECT_EQ(data.dwRampSize, 16u);
        EXPECT_EQ(data.hTexture, 0u);
    }
    // Called by hand at the end of the body, while the temporary home and the display are still
    // there.
    QvCallAllDestructors();
}
