/*
 * Turns BMP and TIM images into textures and checks the surfaces, slots, handles, palettes and
 * drawn pixels that result. Images are built as bytes in memory or written below a CD path in a
 * temporary home. A test opens a display and then calls QvInit3D, without which there is no
 * texture format to convert to; tests that loop over displays close one before opening the next.
 * Refusals are checked by a null result and by guNumTextures, because a maker that fails must not
 * use up a slot.
 */
#include "engine/sys/texmaker.h"

#include "engine/3d/device_fixture.h"
#include "engine/3d/rendr.h"
#include "host/d3d/rasterfixture.h"
#include "host/win32/registry.h"
#include "mkdata/bmp.h"
#include "engine/sys/file.h"
#include "engine/sys/image.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

namespace {

// An uncompressed 8-bit BMP: rows given top-down, stored bottom-up at a multiple of 4 bytes.
std::vector<BYTE> Bmp8(const std::vector<std::vector<BYTE>>& rows, const std::vector<PALETTEENTRY>& colours)
{
    // The width comes from the first row alone, so there must be at least one row and the others
    // must have the same length.
    const DWORD width = DWORD(rows[0].size());
    const DWORD height = DWORD(rows.size());
    // Rounds up to a multiple of 4: a width of 2 gives 4 bytes, 30 gives 32, and 64 stays 64.
    const DWORD rowBytes = (width + 3) / 4 * 4;
    // The file header takes 14 bytes and the info header 40, followed by four bytes for each
    // colour. With four colours the pixels begin at byte 70.
    const DWORD pixelOffset = 54 + 4 * DWORD(colours.size());
    // Starting from zeros sets the fields not written below, among them the compression field,
    // where 0 means uncompressed, as well as the bytes that pad each row.
    std::vector<BYTE> file(pixelOffset + rowBytes * height, 0);
    const auto put32 = [&](std::size_t at, DWORD value) {
        for (int i = 0; i < 4; ++i) {
            file[at + i] = BYTE(value >> (8 * i));
        }
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, DWORD(file.size()));
    put32(10, pixelOffset);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    // One colour plane, then 8 bits per pixel.
    file[26] = 1;
    file[28] = 8;
    put32(46, DWORD(colours.size()));
    // A BMP colour is stored as blue, green, red and a spare byte, the reverse of the PALETTEENTRY
    // order.
    for (std::size_t i = 0; i < colours.size(); ++i) {
        file[54 + 4 * i] = colours[i].peBlue;
        file[55 + 4 * i] = colours[i].peGreen;
        file[56 + 4 * i] = colours[i].peRed;
    }
    for (DWORD y = 0; y < height; ++y) {
        // Row 0 goes to the end of the file, at height - 1 rows behind the first pixel.
        std::copy(rows[y].begin(), rows[y].end(), file.begin() + pixelOffset + (height - 1 - y) * rowBytes);
    }
    return file;
}

// Grey levels: entry i is (i, i, i), as the fixture's 8-bit display palette.
std::vector<PALETTEENTRY> Greys(int count)
{
    std::vector<PALETTEENTRY> colours;
    for (int i = 0; i < count; ++i) {
        colours.push_back({BYTE(i), BYTE(i), BYTE(i), 0});
    }
    return colours;
}

class TextureMakerTest : public DeviceTest {
protected:
    // Draws the texture over the square (0, 0)-(size, size) with texels copied as they are.
    void DrawSquare(const QV_TEXTURE* texture, float size)
    {
        std::vector<D3DTLVERTEX> vertices = {Tl(0, 0, 0.5f, 0xFFFFFFFF, 0, 0), Tl(size, 0, 0.5f, 0xFFFFFFFF, 1, 0),
                                             Tl(0, size, 0.5f, 0xFFFFFFFF, 0, 1),
                                             Tl(size, size, 0.5f, 0xFFFFFFFF, 1, 1)};
        // Two triangles share the edge between corners 1 and 2. Culling is turned off below, so
        // their winding does not matter.
        std::vector<WORD> indices = {0, 1, 2, 2, 1, 3};
        IDirect3DDevice2* device = d3d->lpD3DDevice2;
        device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, texture->hTexture);
        device->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_COPY);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        // Nearest filtering keeps neighbouring texels from blending, so a 4x4 texture drawn at
        // size 4 puts one unchanged texel on each pixel.
        device->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_NEAREST);
        device->SetRenderState(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_NEAREST);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, vertices.data(), 4, indices.data(),
                                               6, D3DDP_WAIT),
                  D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
    }
};

} // namespace

TEST_F(TextureMakerTest, HardwareTextureIsLoadedIntoItsDeviceSurfaceAndDrawnExactly)
{
    OpenDisplay(16, true, true, 0);
    QvInit3D();
    const std::vector<PALETTEENTRY> colours = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}};
    const std::vector<BYTE> file = Bmp8({{1, 2, 1, 2}, {3, 0, 3, 0}, {1, 2, 1, 2}, {3, 0, 3, 0}}, colours);
    QV_TEXTURE* texture = QvBmpToTexture(file.data(), DWORD(file.size()), 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(d3d->Textures[texture->nSlot], texture);
    EXPECT_NE(texture->lpTexture, nullptr);
    EXPECT_NE(texture->hTexture, 0u);
    // The image goes into a source texture first and is loaded from there into the device's own,
    // so the two handles must differ.
    EXPECT_NE(texture->hSourceTexture, texture->hTexture);
    EXPECT_EQ(texture->pSourceSurface, nullptr) << "source dropped without the keep flag";
    EXPECT_EQ(texture->nMaterial, 0) << "no material of its own on the hardware device";

    QvClearViewport();
    QvClearZBuffer();
    DrawSquare(texture, 4);
    const auto pixels = Pixels(d2d->BackSurface.lpSurface);
    const DWORD red = Rgb565(255, 0, 0), green = Rgb565(0, 255, 0), blue = Rgb565(0, 0, 255);
    // The colour that QvClearViewport leaves, given as its raw 5, 6 and 5-bit channels.
    const DWORD background = (22u << 11) | (51u << 5) | 28u;
    // The fifth pixel lies just outside the square, so it must still show the background.
    EXPECT_EQ(std::vector<DWORD>(pixels[0].begin(), pixels[0].begin() + 5),
              (std::vector<DWORD>{red, green, red, green, background}));
    EXPECT_EQ(std::vector<DWORD>(pixels[1].begin(), pixels[1].begin() + 5),
              (std::vector<DWORD>{blue, background, blue, background, background}))
        << "palette entry 0 is the colour key";
}

TEST_F(TextureMakerTest, ShapesArePaddedToASquareWhereTheDeviceNeedsIt)
{
    struct Case {
        bool hardware;
        int width, height;
        int surfaceWidth, surfaceHeight, extraWidth, extraHeight;
    };
    // An extra size is one more than the padding: 64 widened to 128 gives 128 - 64 + 1 = 65. On
    // the hardware device the tall image is padded and the wide one is not, while the software
    // device pads the wide one too. The rows of 30 pixels, stored as 32 bytes, give a surface 32
    // wide with no extra width counted.
    constexpr Case kCases[] = {
        {true, 64, 128, 128, 128, 65, 0},
        {true, 128, 64, 128, 64, 0, 0},
        {false, 128, 64, 128, 128, 0, 65},
        {true, 30, 20, 32, 20, 0, 0},
    };
    for (const Case& c : kCases) {
        OpenDisplay(c.hardware ? 16 : 8, true, c.hardware, c.hardware ? 0 : 6);
        QvInit3D();
        const std::vector<BYTE> file =
            Bmp8(std::vector<std::vector<BYTE>>(c.height, std::vector<BYTE>(c.width, 1)), Greys(2));
        // The source has to be kept because the sizes are read from it; without the flag it is
        // dropped once the hardware texture is loaded.
        QV_TEXTURE* texture = QvBmpToTexture(file.data(), DWORD(file.size()), QVTF_KEEP_SOURCE);
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(texture->pSourceSurface, nullptr);
        const QV_SURFACE& source = *texture->pSourceSurface;
        EXPECT_EQ(source.Rect.width, c.surfaceWidth) << c.width << "x" << c.height;
        EXPECT_EQ(source.Rect.height, c.surfaceHeight) << c.width << "x" << c.height;
        EXPECT_EQ(source.ExtraWidth, c.extraWidth) << c.width << "x" << c.height;
        EXPECT_EQ(source.ExtraHeight, c.extraHeight) << c.width << "x" << c.height;
        CloseDisplay();
    }
}

TEST_F(TextureMakerTest, SoftwareTextureKeepsIndicesAndGetsAMaterial)
{
    OpenDisplay(8, true, false, 6);
    QvInit3D();
    // The display's palette, as setting it stores it; the image's colours are the same.
    QvStorePalette(Greys(256).data());
    const std::vector<BYTE> file =
        Bmp8({{10, 20, 30, 40}, {11, 21, 31, 41}, {12, 22, 32, 42}, {13, 23, 33, 43}}, Greys(256));
    QV_TEXTURE* texture = QvBmpToTexture(file.data(), DWORD(file.size()), 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->lpTexture, nullptr);
    EXPECT_EQ(texture->pSurface, texture->pSourceSurface) << "the software device draws from the source";
    // nMaterial is resolved through QvGetMaterial, and the material found must carry the handle of
    // this very texture.
    QV_MATERIAL* material = QvGetMaterial(texture->nMaterial);
    ASSERT_NE(material, nullptr);
    D3DMATERIAL data{};
    data.dwSize = sizeof(data);
    ASSERT_EQ(material->lpD3DMaterial2->GetMaterial(&data), D3D_OK);
    EXPECT_EQ(data.hTexture, texture->hTexture);

    QvClearViewport();
    QvClearZBuffer();
    DrawSquare(texture, 4);
    const auto pixels = Pixels(d2d->BackSurface.lpSurface);
    // The back buffer holds palette indices at 8 bits, so the indices of the image can be compared
    // directly, without going through colours.
    EXPECT_EQ(std::vector<DWORD>(pixels[0].begin(), pixels[0].begin() + 4), (std::vector<DWORD>{10, 20, 30, 40}));
    EXPECT_EQ(std::vector<DWORD>(pixels[3].begin(), pixels[3].begin() + 4), (std::vector<DWORD>{13, 23, 33, 43}));
}

TEST_F(TextureMakerTest, SoftwareTexturesAreMappedOntoTheDisplayPalette)
{
    OpenDisplay(8, true, false, 6);
    QvInit3D();
    QvStorePalette(Greys(256).data());
    // Entry 0 (red here) is the transparent colour and stays 0; black goes to grey 1, not to 0;
    // (30, 60, 90) is nearest to grey 60.
    const std::vector<PALETTEENTRY> colours = {{200, 0, 0, 0}, {0, 0, 0, 0}, {100, 100, 100, 0}, {30, 60, 90, 0},
                                               {255, 255, 255, 0}};
    const std::vector<BYTE> file = Bmp8({{0, 1, 2, 3}, {4, 3, 2, 1}, {0, 0, 4, 4}, {2, 2, 2, 2}}, colours);
    struct Case {
        DWORD flags;
        std::vector<DWORD> firstRow, secondRow;
    };
    // The squared distance from (30, 60, 90) to a grey is least at their mean, (30 + 60 + 90) / 3
    // = 60, so index 3 becomes 60. Index 2 is grey 100 and index 4 is white, 255. With
    // QVTF_KEEP_INDICES the numbers of the file arrive unchanged.
    const Case cases[] = {
        {0, {0, 1, 100, 60}, {255, 60, 100, 1}},
        {QVTF_KEEP_INDICES, {0, 1, 2, 3}, {4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        QV_TEXTURE* texture = QvBmpToTexture(file.data(), DWORD(file.size()), c.flags);
        ASSERT_NE(texture, nullptr);
        const auto pixels = Pixels(texture->pSurface->lpSurface);
        EXPECT_EQ(std::vector<DWORD>(pixels[0].begin(), pixels[0].begin() + 4), c.firstRow) << c.flags;
        EXPECT_EQ(std::vector<DWORD>(pixels[1].begin(), pixels[1].begin() + 4), c.secondRow) << c.flags;
    }
}

TEST_F(TextureMakerTest, KeyColourReachesPalettisedHardwareTexturesOnlyWithTheirOwnFlag)
{
    const std::vector<BYTE> file = Bmp8({{0, 1}, {1, 0}}, {{10, 20, 30, 0}, {255, 255, 255, 0}});
    constexpr PALETTEENTRY kImageColour{10, 20, 30, 0}, kKeyGreen{48, 55, 1, 0};
    struct Case {
        DWORD flags;
        PALETTEENTRY entry0;
    };
    // Covers the four combinations of the two flags. Either flag alone leaves the image's own
    // colour in entry 0.
    const Case cases[] = {
        {0, kImageColour},
        {QVTF_KEY_COLOUR, kImageColour},
        {QVTF_KEY_COLOUR_8BIT, kImageColour},
        {QVTF_KEY_COLOUR | QVTF_KEY_COLOUR_8BIT, kKeyGreen},
    };
    OpenDisplay(16, true, true, 5);
    QvInit3D();
    ASSERT_NE(d3d->pStandardTextureFormat->boPalettised, 0) << "hardware class 5 takes palettised textures";
    for (const Case& c : cases) {
        QV_TEXTURE* texture = QvBmpToTexture(file.data(), DWORD(file.size()), c.flags);
        ASSERT_NE(texture, nullptr);
        IDirectDrawPalette* palette = nullptr;
        ASSERT_EQ(texture->pSurface->lpSurface->GetPalette(&palette), DD_OK);
        PALETTEENTRY entry0{};
        ASSERT_EQ(palette->GetEntries(0, 0, 1, &entry0), DD_OK);
        // GetPalette adds a reference, which has to be given back.
        palette->Release();
        // Compares the three colour channels and leaves peFlags out.
        EXPECT_EQ(std::tie(entry0.peRed, entry0.peGreen, entry0.peBlue),
                  std::tie(c.entry0.peRed, c.entry0.peGreen, c.entry0.peBlue))
            << c.flags;
        const auto pixels = Pixels(texture->pSurface->lpSurface);
        EXPECT_EQ(std::vector<DWORD>(pixels[0].begin(), pixels[0].begin() + 2), (std::vector<DWORD>{0, 1}))
            << "indices are copied on 3D hardware";
    }
}

TEST_F(TextureMakerTest, BrokenImagesAreRefusedBeforeATextureSlotIsTaken)
{
    OpenDisplay(16, true, true, 0);
    QvInit3D();
    const std::vector<BYTE> good = Bmp8({{1, 2}, {3, 4}}, Greys(8));
    struct Case {
        const char* what;
        std::vector<BYTE> file;
        const char* report;
    };
    std::vector<Case> cases;
    // One missing byte at the end is enough: the pixel rows no longer reach the length that the
    // header asks for.
    cases.push_back({"cut short", std::vector<BYTE>(good.begin(), good.end() - 1), "BMP is too short"});
    // Twenty bytes do not even hold the 54 bytes of headers, so the length must be checked before
    // the fields behind it are read.
    cases.push_back({"header cut", std::vector<BYTE>(good.begin(), good.begin() + 20), "BMP is too short"});
    std::vector<BYTE> noSignature = good;
    noSignature[0] = 'X';
    cases.push_back({"no signature", noSignature, "Not a .BMP!"});
    std::vector<BYTE> compressed = good;
    // Byte 30 is the low byte of the compression field, which is 0 in an uncompressed file.
    compressed[30] = 1;
    cases.push_back({"compressed", compressed, "BMP is compressed !!!"});
    std::vector<BYTE> huge = good;
    // Byte 23 is the second byte of the height, so the header now claims 0x4002 = 16386 rows while
    // the file still holds two.
    huge[23] = 0x40;
    cases.push_back({"huge", huge, "is not supported"});
    const std::vector<std::uint8_t> deep = mkdata::MakeBmp(4, 2, 24, {}, std::vector<std::uint8_t>(24, 9));
    cases.push_back({"24-bit", {deep.begin(), deep.end()}, "Can only handle 4-bit & 8-bit source data"});
    const std::uint32_t before = guNumTextures;
    for (const Case& c : cases) {
        // A capture for each case keeps the report of an earlier image from satisfying the check.
        ReportCapture reports;
        EXPECT_EQ(QvBmpToTexture(c.file.data(), DWORD(c.file.size()), 0), nullptr) << c.what;
        EXPECT_TRUE(reports.Has(c.report)) << c.what;
    }
    EXPECT_EQ(guNumTextures, before);
}

namespace {

// A TIM of the mode (0 4-bit, 1 8-bit) with a colour table of 5-5-5 entries (red low) and the
// rows of raw pixel bytes, `units` 16-bit units wide.
std::vector<BYTE> Tim(int mode, const std::vector<WORD>& colours, int units, const std::vector<std::vector<BYTE>>& rows)
{
    std::vector<BYTE> file;
    const auto put16 = [&](DWORD value) {
        file.push_back(BYTE(value));
        file.push_back(BYTE(value >> 8));
    };
    const auto put32 = [&](DWORD value) {
        put16(value & 0xFFFF);
        put16(value >> 16);
    };
    put32(0x10);
    // Bit 3 says that a colour table follows, so the flags are 8 for 4-bit and 9 for 8-bit pixels.
    put32(DWORD(mode) | 8);
    const int count = mode == 0 ? 16 : 256;
    // The length counts the 12 bytes of the block's own header: 12 + 2 * 16 = 44 for 16 colours,
    // 12 + 2 * 256 = 524 for 256.
    put32(12 + 2 * count);
    // Position x and y, then the width and height of the table, which is a single row of colours.
    put16(0), put16(0), put16(count), put16(1);
    for (int i = 0; i < count; ++i) {
        // The table is written at its full size whatever the caller gives, and colours not given
        // are 0.
        put16(i < int(colours.size()) ? colours[i] : 0);
    }
    // Each row must hold 2 * units bytes, or the length written here does not match the data. One
    // unit and one row give 14.
    put32(12 + 2 * units * DWORD(rows.size()));
    put16(0), put16(0), put16(units), put16(DWORD(rows.size()));
    for (const auto& row : rows) {
        file.insert(file.end(), row.begin(), row.end());
    }
    return file;
}

} // namespace

TEST_F(TextureMakerTest, TimPixelsAndColoursReachTheSourceSurface)
{
    // 4-bit pixels hold the left pixel in the low nibble; red 31 packs to 5-6-5 red.
    const std::vector<BYTE> file = Tim(0, {0, 0x001F, 0x7C00}, 1, {{0x21, 0x12}});
    // The bytes 0x21 and 0x12 hold the indices 1, 2 and 2, 1. Hardware class 5 has a palettised
    // format and keeps them. Class 0 gets packed colours: 0x001F is red in the TIM and becomes
    // 0xF800, and 0x7C00 is blue and becomes 0x001F.
    for (const auto& [hardwareClass, expected] :
         {std::pair{5, std::vector<DWORD>{1, 2, 2, 1}}, std::pair{0, std::vector<DWORD>{0xF800, 0x001F, 0x001F, 0xF800}}}) {
        OpenDisplay(16, true, true, hardwareClass);
        // A 5-5-5 display must not decide how texels of the 5-6-5 texture format are packed.
        d2d->GreenBits = 5;
        QvInit3D();
        QV_TEXTURE* texture = QvImageToTexture(file.data(), DWORD(file.size()), QVTF_TIM | QVTF_KEEP_SOURCE);
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(texture->pSourceSurface, nullptr);
        EXPECT_NE(texture->hTexture, 0u);
        const auto pixels = Pixels(texture->pSurface->lpSurface);
        EXPECT_EQ(std::vector<DWORD>(pixels[0].begin(), pixels[0].begin() + 4), expected) << hardwareClass;
        CloseDisplay();
    }
}

TEST_F(TextureMakerTest, TimsThatCannotBeMadeTakeNoSlot)
{
    OpenDisplay(16, true, true, 0);
    QvInit3D();
    struct Case {
        const char* what;
        std::vector<BYTE> file;
        const char* report;
    };
    std::vector<BYTE> deep = Tim(1, {}, 2, {{1, 2, 3, 4}});
    // Byte 4 is the low byte of the flags. The value 3 sets the 24-bit mode and clears the colour
    // table bit.
    deep[4] = 3;
    const std::vector<BYTE> good = Tim(1, {}, 2, {{1, 2, 3, 4}});
    // At 8 bits a unit holds two pixels, so 48 units are 96 pixels, which is not a power of 2. The
    // last image is intact and fails for its flags alone.
    const std::vector<Case> cases = {
        {"48 units wide", Tim(1, {}, 48, {std::vector<BYTE>(96, 1)}), "Bitmap is not a power of 2"},
        {"24-bit", deep, "24 bit images unsupported"},
        {"cut short", std::vector<BYTE>(good.begin(), good.end() - 1), "shorter than its header says"},
        {"no type", good, "Data type for image data is incorrect"},
    };
    const std::uint32_t before = guNumTextures;
    for (const Case& c : cases) {
        ReportCapture reports;
        // Without QVTF_TIM the call does not say what kind of image it passes, and that is what
        // gets refused.
        const DWORD flags = std::string(c.what) == "no type" ? 0 : QVTF_TIM;
        EXPECT_EQ(QvImageToTexture(c.file.data(), DWORD(c.file.size()), flags), nullptr) << c.what;
        EXPECT_TRUE(reports.Has(c.report)) << c.what;
    }
    EXPECT_EQ(guNumTextures, before);
}

// A screen change takes the device's texture formats with it; a texture asked for on the next
// screen before its 3D set-up is refused with a report, and neither a slot nor the display
// palette is touched.
TEST_F(TextureMakerTest, NoTextureIsMadeBetweenAScreenChangeAndTheNext3DSetUp)
{
    // The first display is set up fully and then closed, so the formats have existed once and must
    // be gone again on the second.
    OpenDisplay(8, true, false, 6);
    QvInit3D();
    CloseDisplay();
    OpenDisplay(8, true, false, 6);
    ASSERT_EQ(d3d->pStandardTextureFormat, nullptr);
    const std::vector<BYTE> bmp = Bmp8({{1, 2, 1, 2}, {2, 1, 2, 1}, {1, 2, 1, 2}, {2, 1, 2, 1}}, Greys(4));
    const std::vector<BYTE> tim = Tim(1, {}, 2, {{1, 2, 3, 4}});
    const std::uint32_t textures = guNumTextures;
    PALETTEENTRY before[256];
    // Read from the DirectDraw palette itself, so a change made there is noticed even if no record
    // in d2d shows it.
    ASSERT_EQ(d2d->lpDDPal->GetEntries(0, 0, 256, before), DD_OK);
    const struct {
        const char* maker;
        std::function<void()> make;
    } kCases[] = {
        {"QvBmpToTexture()", [&] { EXPECT_EQ(QvBmpToTexture(bmp.data(), DWORD(bmp.size()), QVTF_BMP), nullptr); }},
        {"QvTimToTexture()", [&] { EXPECT_EQ(QvImageToTexture(tim.data(), DWORD(tim.size()), QVTF_TIM), nullptr); }},
        {"QvBuildSharedPalette()", [] { QvBuildSharedPalette(); }},
    };
    for (const auto& c : kCases) {
        ReportCapture reports;
        c.make();
        EXPECT_TRUE(reports.Has(std::string(c.maker) + " : No texture format to convert to")) << c.maker;
    }
    EXPECT_EQ(guNumTextures, textures) << "no texture slot was taken";
    PALETTEENTRY after[256];
    ASSERT_EQ(d2d->lpDDPal->GetEntries(0, 0, 256, after), DD_OK);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0) << "the display palette was left as it was";
}

namespace {

// Texture makers that read their images from the CD path of a home of their own.
class AlphaTextureTest : public TextureMakerTest {
protected:
    void SetUp() override
    {
        TextureMakerTest::SetUp();
        QvInitialiseTempHeap(1u << 16);
        home.Write(kRegistryFileName, "CDPath = d:\\\n");
        // The disc probe looks for this car file below the data path. It has to exist, but its
        // contents do not matter.
        home.Write("d/game/objects/cars/kestra.c3d", "the disc is in");
        QvSetCDPath("d:\\game");
    }

    // The name is relative to the CD path, d:\game, which lies at d/game in the home. Building the
    // string from a range keeps the zero bytes of the image.
    void WriteImage(const std::string& name, const std::vector<std::uint8_t>& bmp) const
    {
        home.Write("d/game/" + name, std::string(bmp.begin(), bmp.end()));
    }

    TempHome home;
};

} // namespace

TEST_F(AlphaTextureTest, ColourAndAlphaImagesArePackedIntoTheAlphaFormat)
{
    OpenDisplay(16, true, true);
    QvInit3D();
    ASSERT_NE(d3d->pAlphaTextureFormat, nullptr);
    ASSERT_EQ(d3d->pAlphaTextureFormat->uAlphaBits, 4);
    // Top row red, green, blue, white over alphas 0x00, 0x40, 0x80, 0xFF; bottom row black at 0x10.
    std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    // Grows the 12 bytes of the top row to 24, which makes the bottom row black.
    rgb.resize(24, 0);
    WriteImage("shadow.bmp", mkdata::MakeBmp(4, 2, 24, {}, rgb));
    // The palette is a grey ramp, so each index is also the alpha level it stands for.
    WriteImage("shadowa.bmp", mkdata::MakeBmp(4, 2, 8, Greys(256), {0x00, 0x40, 0x80, 0xFF, 0x10, 0x10, 0x10, 0x10}));

    QV_TEXTURE* texture = QvBmpToAlphaTexture("shadow.bmp", "shadowa.bmp", 4, 2);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(d3d->Textures[texture->nSlot], texture);
    EXPECT_NE(texture->lpTexture, nullptr);
    EXPECT_NE(texture->hTexture, 0u);
    EXPECT_EQ(texture->pSourceSurface, nullptr) << "the source is dropped once loaded";
    const auto texels = Pixels(texture->pSurface->lpSurface);
    // A texel holds four bits each of alpha, red, green and blue, from the top down. Alpha 0x40
    // keeps its upper digit, so green becomes 0x40F0, and red with alpha 0 becomes 0x0F00.
    EXPECT_EQ(std::vector<DWORD>(texels[0].begin(), texels[0].begin() + 4),
              (std::vector<DWORD>{0x0F00, 0x40F0, 0x800F, 0xFFFF}));
    EXPECT_EQ(std::vector<DWORD>(texels[1].begin(), texels[1].begin() + 4),
              (std::vector<DWORD>{0x1000, 0x1000, 0x1000, 0x1000}));
}

TEST_F(AlphaTextureTest, NothingIsMadeWithoutAnAlphaFormatOrAnImage)
{
    OpenDisplay(16, true, true);
    QvInit3D();
    WriteImage("shadow.bmp", mkdata::MakeBmp(4, 2, 24, {}, std::vector<std::uint8_t>(24, 9)));
    QV_TEXTURE_FORMAT* alpha = d3d->pAlphaTextureFormat;
    d3d->pAlphaTextureFormat = nullptr;
    EXPECT_EQ(QvBmpToAlphaTexture("shadow.bmp", "shadow.bmp", 4, 2), nullptr);
    // The format is put back before the next calls, so those fail because of the missing image and
    // the zero width and not for lack of a format.
    d3d->pAlphaTextureFormat = alpha;
    {
        ReportCapture reports;
        EXPECT_EQ(QvBmpToAlphaTexture("shadow.bmp", "missing.bmp", 4, 2), nullptr);
        EXPECT_EQ(QvBmpToAlphaTexture("shadow.bmp", "shadow.bmp", 0, 2), nullptr);
    }
    EXPECT_EQ(guNumTextures, 0u) << "no texture slot was taken";
}

TEST_F(TextureMakerTest, SharedPaletteHoldsTheColoursTheTexturesUseMost)
{
    OpenDisplay(8, true, false, 6);
    QvInit3D();
    ASSERT_EQ(d3d->pStandardTextureFormat->boPalettised, 1);
    // Each palette counts up to the first entry of its final run of one colour: black, 100 of
    // one colour, then one green.
    const auto palette = [](PALETTEENTRY colour) {
        // Entries 101 to 255 stay green and form the final run, which counts as a single entry.
        std::vector<PALETTEENTRY> entries(256, PALETTEENTRY{0, 255, 0, 0});
        entries[0] = {0, 0, 0, 0};
        for (int i = 1; i <= 100; ++i) {
            entries[i] = colour;
        }
        return entries;
    };
    // The pixels use entry 1 alone, and there are just 16 of them, so a count of 100 has to come
    // from the palette entries.
    const std::vector<std::vector<BYTE>> pixels(4, std::vector<BYTE>(4, 1));
    for (PALETTEENTRY colour : {PALETTEENTRY{250, 3, 3, 0}, PALETTEENTRY{0, 0, 255, 0}}) {
        const std::vector<BYTE> file = Bmp8(pixels, palette(colour));
        ASSERT_NE(QvBmpToTexture(file.data(), DWORD(file.size()), QVTF_BMP), nullptr);
    }

    QvBuildSharedPalette();
    PALETTEENTRY shared[256];
    ASSERT_EQ(d2d->lpDDPal->GetEntries(0, 0, 256, shared), DD_OK);
    // Red and blue tie at 100; blue's bin comes first. Green was counted once in each palette.
    const PALETTEENTRY expected[5] = {{0, 0, 0, 0}, {0, 0, 240, 0}, {240, 0, 0, 0}, {0, 240, 0, 0}, {0, 0, 0, 0}};
    // Colours come back with the top four bits of each channel: 250 and 255 become 240, and 3
    // becomes 0. Entry 4 is black because no further colour was counted.
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(shared[k].peRed, expected[k].peRed);
        EXPECT_EQ(shared[k].peGreen, expected[k].peGreen);
        EXPECT_EQ(shared[k].peBlue, expected[k].peBlue);
    }
}

TEST_F(TextureMakerTest, LowTextureDetailShrinksTexturesThatMayBeShrunk)
{
    struct Case {
        bool lowDetail;
        BOOL conversion;
        DWORD flags;
        int width, height;
        int surfaceWidth, surfaceHeight;
    };
    // Quartering turns 64 into 16 but leaves a 32x32 image alone, and it wins when both flags are
    // set. Image conversion works without a flag and with low detail off, and takes 32 down to 8.
    constexpr Case kCases[] = {
        {true, FALSE, QVTF_MAY_QUARTER, 64, 64, 16, 16},
        {true, FALSE, QVTF_MAY_QUARTER, 32, 32, 32, 32},
        {true, FALSE, QVTF_MAY_HALVE, 128, 64, 64, 32},
        {true, FALSE, QVTF_MAY_QUARTER | QVTF_MAY_HALVE, 64, 64, 16, 16},
        {false, FALSE, QVTF_MAY_QUARTER, 64, 64, 64, 64},
        {false, TRUE, 0, 32, 32, 8, 8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " flags " << c.flags);
        OpenDisplay(16, true, true, 0);
        QvInit3D();
        QvSetLowTextureDetail(c.lowDetail ? 1 : 0);
        QvSetImageConversion(c.conversion);
        const std::vector<BYTE> file = Bmp8(std::vector<std::vector<BYTE>>(c.height, std::vector<BYTE>(c.width, 1)),
                                            {{0, 0, 0, 0}, {255, 255, 255, 0}});
        QV_TEXTURE* texture = QvBmpToTexture(file.data(), DWORD(file.size()), QVTF_KEEP_SOURCE | c.flags);
        // Both settings are put back right after the call, ahead of the assertion, so a failure
        // here does not carry them into later tests.
        QvSetImageConversion(FALSE);
        QvSetLowTextureDetail(0);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->pSourceSurface->Rect.width, c.surfaceWidth);
        EXPECT_EQ(texture->pSourceSurface->Rect.height, c.surfaceHeight);
        const auto texels = Pixels(texture->pSourceSurface->lpSurface);
        EXPECT_EQ(texels[c.surfaceHeight - 1][c.surfaceWidth - 1], 0xFFFFu)
            << "the image is converted at the size its surface was made for";
        CloseDisplay();
    }
}

TEST_F(TextureMakerTest, AShrunkTextureKeepsEveryFourthPixelOfEveryFourthRow)
{
    OpenDisplay(8, true, false, 6);
    QvInit3D();
    // Pixels that should be dropped hold 2, while the kept ones follow a pattern of 1, 2 and 3. At
    // (4, 0) the value is 1 + 4 % 3 = 2, at (8, 0) it is 1 + 8 % 3 = 3.
    std::vector<std::vector<BYTE>> rows(64, std::vector<BYTE>(64, 2));
    for (int y = 0; y < 64; y += 4) {
        for (int x = 0; x < 64; x += 4) {
            rows[y][x] = BYTE(1 + (x + y) % 3);
        }
    }
    QvSetLowTextureDetail(1);
    const std::vector<BYTE> file = Bmp8(rows, Greys(256));
    // Keeping the indices lets the raw numbers be compared, with no mapping to the display palette
    // in between.
    QV_TEXTURE* texture = QvBmpToTexture(file.data(), DWORD(file.size()), QVTF_MAY_QUARTER | QVTF_KEEP_INDICES);
    QvSetLowTextureDetail(0);
    ASSERT_NE(texture, nullptr);
    const auto pixels = Pixels(texture->pSurface->lpSurface);
    ASSERT_EQ(pixels.size(), 16u);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Pixel (x, y) must come from (4x, 4y). Neighbours differ in the pattern, so picking a
            // column or row one step off would show.
            EXPECT_EQ(pixels[y][x], DWORD(1 + (4 * x + 4 * y) % 3)) << x << "," << y;
        }
    }
}
