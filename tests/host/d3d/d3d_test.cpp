/*
 * Checks the Direct3D layer that sits on the DirectDraw objects: device enumeration, device
 * creation, clearing, textured drawing, handles, statistics and execute buffers. Most tests call
 * Open3D first, which builds the flip chain, depth surface or palette, device and viewport that
 * the other fixture helpers rely on. Texture makes a surface, HandleOf turns it into a handle for
 * the device, and DrawTexturedSquare draws with that handle into the back buffer, whose pixels are
 * then compared one by one. Reference counts are part of what is tested, so TearDown expects the
 * device and the Direct3D object to reach zero.
 */
#include "host/d3d/d3d.h"
#include "host/d3d/rasterfixture.h"
#include "host/ddraw/ddraw_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds copies rather than the callback's pointers, so the results can be examined after the
// enumeration has returned.
struct SeenDevice {
    GUID guid;
    std::string name;
    D3DDEVICEDESC hardware;
    D3DDEVICEDESC emulation;
};

// The context is the caller's vector, and its type must match the cast here. Returning
// D3DENUMRET_OK asks for the next device; D3DENUMRET_CANCEL would end the list early.
HRESULT CollectDevice(GUID* guid, LPSTR description, LPSTR name, D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation,
                      LPVOID context)
{
    static_cast<std::vector<SeenDevice>*>(context)->push_back({*guid, name, *hardware, *emulation});
    return D3DENUMRET_OK;
}

// Collects pixel formats in the order they are offered, which the test of the format list depends
// on. The context must be a vector of DDPIXELFORMAT.
HRESULT CollectFormat(DDSURFACEDESC* format, LPVOID context)
{
    static_cast<std::vector<DDPIXELFORMAT>*>(context)->push_back(format->ddpfPixelFormat);
    return D3DENUMRET_OK;
}

// Fields not set here stay zero. For a palettised format the colour masks are passed as zero,
// since its texels are indices and not colours.
DDPIXELFORMAT TextureFormat(DWORD flags, DWORD bits, DWORD red, DWORD green, DWORD blue, DWORD alpha = 0)
{
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(format);
    format.dwFlags = flags;
    format.dwRGBBitCount = bits;
    format.dwRBitMask = red;
    format.dwGBitMask = green;
    format.dwBBitMask = blue;
    format.dwRGBAlphaBitMask = alpha;
    return format;
}

// A full-screen flip chain able to take a 3D device, its Z surface, the Direct3D object and a
// device with a current viewport covering the screen.
class Direct3DTest : public DirectDrawTest {
protected:
    // With 8 bits the target gets a palette and no depth surface; with other depths it gets a
    // 16-bit depth surface and no palette. An ASSERT that fails in here leaves this method only,
    // not the test that called it, so members after the failing step stay null.
    void Open3D(DWORD bits, const GUID& identity)
    {
        Open(320, 240, bits);
        // The chain must carry the 3D-device capability from the start, because CreateDevice
        // refuses a target made without it.
        DDSURFACEDESC desc = FlipChainDesc(DDSCAPS_3DDEVICE);
        ASSERT_EQ(dd2_->CreateSurface(&desc, &primary_, nullptr), DD_OK);
        DDSCAPS caps{DDSCAPS_BACKBUFFER};
        ASSERT_EQ(primary_->GetAttachedSurface(&caps, &back_), DD_OK);
        if (bits == 8) {
            // Indices 5 to 255 are magenta, unlike the five colours below, which tests use by
            // their index.
            std::vector<PALETTEENTRY> entries(256, PALETTEENTRY{255, 0, 255, 0});
            entries[0] = {0, 0, 0, 0};
            entries[1] = {255, 0, 0, 0};
            entries[2] = {0, 255, 0, 0};
            entries[3] = {0, 0, 255, 0};
            entries[4] = {255, 255, 255, 0};
            ASSERT_EQ(dd2_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries.data(), &palette_, nullptr), DD_OK);
            ASSERT_EQ(back_->SetPalette(palette_), DD_OK);
        } else {
            // The depth surface has the target's size and is attached before the device is created
            // on that target.
            DDSURFACEDESC zDesc = SurfaceDesc(320, 240, DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY);
            zDesc.dwFlags |= DDSD_ZBUFFERBITDEPTH;
            zDesc.dwZBufferBitDepth = 16;
            ASSERT_EQ(dd2_->CreateSurface(&zDesc, &z_, nullptr), DD_OK);
            ASSERT_EQ(back_->AddAttachedSurface(z_), DD_OK);
            // 0xFFFF is the far end of the 16-bit depth range, so nothing drawn later is hidden by
            // what the surface held before.
            Fill(z_, 0xFFFF);
        }
        ASSERT_EQ(dd2_->QueryInterface(IID_IDirect3D2, reinterpret_cast<LPVOID*>(&d3d2_)), DD_OK);
        ASSERT_EQ(d3d2_->CreateDevice(identity, back_, &device_), D3D_OK);
        ASSERT_EQ(d3d2_->CreateViewport(&viewport_, nullptr), D3D_OK);
        // A viewport has to belong to the device before it can be made the current one.
        ASSERT_EQ(device_->AddViewport(viewport_), D3D_OK);
        // After the pixel rectangle come the clip volume's left edge -1, top 1, width 2 and height
        // 2, then the depth range 0 to 1.
        D3DVIEWPORT2 data{sizeof(D3DVIEWPORT2), 0, 0, 320, 240, -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
        ASSERT_EQ(viewport_->SetViewport2(&data), D3D_OK);
        ASSERT_EQ(device_->SetCurrentViewport(viewport_), D3D_OK);
    }

    // Goes from the objects that use others to the ones they use, ending with the base class. The
    // null checks let it clean up after an Open3D that stopped half-way. A count other than zero
    // for the device or the Direct3D object means that a test kept a reference.
    void TearDown() override
    {
        if (viewport_ != nullptr) {
            viewport_->Release();
        }
        if (device_ != nullptr) {
            EXPECT_EQ(device_->Release(), 0u);
        }
        if (d3d2_ != nullptr) {
            EXPECT_EQ(d3d2_->Release(), 0u);
        }
        // GetAttachedSurface gave the back buffer a reference of its own, so it is released here
        // as well as the primary surface.
        for (IDirectDrawSurface* surface : {z_, back_, primary_}) {
            if (surface != nullptr) {
                surface->Release();
            }
        }
        if (palette_ != nullptr) {
            palette_->Release();
        }
        DirectDrawTest::TearDown();
    }

    // A texture surface of the format with its pixels written row by row.
    IDirectDrawSurface* Texture(const DDPIXELFORMAT& format, const std::vector<std::vector<DWORD>>& rows)
    {
        // The first row sets the width, so there must be at least one row, and the rows should be
        // equally long.
        DDSURFACEDESC desc = SurfaceDesc(DWORD(rows[0].size()), DWORD(rows.size()),
                                         DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY);
        desc.dwFlags |= DDSD_PIXELFORMAT;
        desc.ddpfPixelFormat = format;
        IDirectDrawSurface* surface = nullptr;
        EXPECT_EQ(dd2_->CreateSurface(&desc, &surface, nullptr), DD_OK);
        if (surface != nullptr) {
            // The surface is entered in the fixture's list and the caller gets a plain pointer; a
            // test that releases the surface itself must take it out of the list too.
            surfaces_.push_back(surface);
            Paint(surface, rows);
        }
        return surface;
    }

    // The texture interface is released before returning and the handle still works, because it is
    // tied to the surface, not to this reference. It is good for as long as the surface lives.
    D3DTEXTUREHANDLE HandleOf(IDirectDrawSurface* surface)
    {
        IDirect3DTexture2* texture = nullptr;
        EXPECT_EQ(surface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<LPVOID*>(&texture)), DD_OK);
        D3DTEXTUREHANDLE handle = 0;
        EXPECT_EQ(texture->GetHandle(device_, &handle), D3D_OK);
        texture->Release();
        return handle;
    }

    // The textured square (x, y)-(x + size, y + size) as two indexed triangles, drawn in a scene
    // with texels copied as they are.
    HRESULT DrawTexturedSquare(D3DTEXTUREHANDLE texture, float x, float y, float size)
    {
        // The corners run top left, top right, bottom left, bottom right, with texture coordinates
        // from 0 to 1, so the whole texture is stretched over the square. Depth is 0.5 and the
        // vertex colour is white.
        std::vector<D3DTLVERTEX> vertices = {Tl(x, y, 0.5f, 0xFFFFFFFF, 0, 0), Tl(x + size, y, 0.5f, 0xFFFFFFFF, 1, 0),
                                             Tl(x, y + size, 0.5f, 0xFFFFFFFF, 0, 1),
                                             Tl(x + size, y + size, 0.5f, 0xFFFFFFFF, 1, 1)};
        // The triangles share the diagonal between corners 1 and 2. Pixels along it must be
        // neither left out nor spoilt, which the pixel comparisons would show.
        std::vector<WORD> indices = {0, 1, 2, 2, 1, 3};
        // These states stay set on the device after the call, so a test that draws something else
        // afterwards inherits them.
        device_->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, texture);
        device_->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_COPY);
        device_->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        // The helper opens its own scene and must not be called inside another. EndScene runs even
        // when the draw fails, so the device is left ready for the next call, and the draw's own
        // result is what the caller gets.
        EXPECT_EQ(device_->BeginScene(), D3D_OK);
        const HRESULT result = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, vertices.data(),
                                                             DWORD(vertices.size()), indices.data(),
                                                             DWORD(indices.size()), D3DDP_WAIT);
        EXPECT_EQ(device_->EndScene(), D3D_OK);
        return result;
    }

    // These are null until Open3D fills them. z_ stays null on an 8-bit target and palette_ on any
    // other.
    IDirectDrawSurface* primary_ = nullptr;
    IDirectDrawSurface* back_ = nullptr;
    IDirectDrawSurface* z_ = nullptr;
    IDirectDrawPalette* palette_ = nullptr;
    IDirect3D2* d3d2_ = nullptr;
    IDirect3DDevice2* device_ = nullptr;
    IDirect3DViewport2* viewport_ = nullptr;
};

const DDPIXELFORMAT kRgb565 = TextureFormat(DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F);
// The texels' colours come from a palette set on the surface, so the format itself has no masks.
const DDPIXELFORMAT kPalette8 = TextureFormat(DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0);

} // namespace

TEST(Direct3DObject, ComesFromTheDirectDrawObjectAndKeepsItAlive)
{
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    IDirect3D* first = nullptr;
    IDirect3D2* second = nullptr;
    // The second interface is asked of the first, not of the DirectDraw object, so the chain of
    // queries is tested as well.
    ASSERT_EQ(dd->QueryInterface(IID_IDirect3D, reinterpret_cast<LPVOID*>(&first)), DD_OK);
    ASSERT_EQ(first->QueryInterface(IID_IDirect3D2, reinterpret_cast<LPVOID*>(&second)), D3D_OK);
    // Both pointers name one object, which therefore has one count: with two references out, the
    // releases below return 1 and then 0.
    EXPECT_EQ(static_cast<IDirect3D*>(second), first);

    // The test's own reference is gone after this, and dd must not be used again; the 1 that
    // remains belongs to the Direct3D object.
    EXPECT_EQ(dd->Release(), 1u) << "the Direct3D object holds the DirectDraw object";
    EXPECT_EQ(second->Release(), 1u);
    EXPECT_EQ(first->Release(), 0u);
}

TEST(Direct3DObject, EnumeratesTheHardwareDeviceThenTheRampDevice)
{
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    IDirect3D2* d3d = nullptr;
    ASSERT_EQ(dd->QueryInterface(IID_IDirect3D2, reinterpret_cast<LPVOID*>(&d3d)), DD_OK);
    std::vector<SeenDevice> seen;
    ASSERT_EQ(d3d->EnumDevices(CollectDevice, &seen), D3D_OK);
    // The order matters as well as the number, since the checks below take the hardware device at
    // 0 and the ramp device at 1.
    ASSERT_EQ(seen.size(), 2u);

    EXPECT_TRUE(seen[0].guid == IID_IDirect3DHALDevice);
    const D3DDEVICEDESC& hal = seen[0].hardware;
    EXPECT_NE(hal.dwFlags, 0u);
    EXPECT_EQ(hal.dcmColorModel, D3DCOLOR_RGB);
    EXPECT_EQ(hal.dwDeviceZBufferBitDepth, DDBD_16);
    // Masking two bits and comparing with one checks both: textures may be in video memory, and
    // system memory must not be claimed.
    EXPECT_EQ(hal.dwDevCaps & (D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY),
              D3DDEVCAPS_TEXTUREVIDEOMEMORY);
    EXPECT_EQ(hal.dpcTriCaps.dwTextureFilterCaps & (D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR),
              D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR);
    // The same kind of check: alpha in textures is offered, and the limit to square textures must
    // be absent.
    EXPECT_EQ(hal.dpcTriCaps.dwTextureCaps & (D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_SQUAREONLY),
              D3DPTEXTURECAPS_ALPHA);
    EXPECT_EQ(hal.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_ZBUFFERLESSHSR, 0u);
    // Zero flags mark a description as empty. The hardware device fills the first one and the ramp
    // device the second.
    EXPECT_EQ(seen[0].emulation.dwFlags, 0u);

    EXPECT_TRUE(seen[1].guid == IID_IDirect3DRampDevice);
    EXPECT_EQ(seen[1].hardware.dwFlags, 0u) << "the ramp device has no hardware description";
    EXPECT_EQ(seen[1].emulation.dcmColorModel, D3DCOLOR_MONO);
    // The ramp device may name several depths in these masks, so just the needed bit is tested,
    // while the hardware device's depth above is compared whole.
    EXPECT_NE(seen[1].emulation.dwDeviceZBufferBitDepth & DDBD_16, 0u);
    EXPECT_NE(seen[1].emulation.dwDeviceRenderBitDepth & DDBD_8, 0u);

    d3d->Release();
    dd->Release();
}

TEST_F(Direct3DTest, DevicesAnswerTheirOwnDescriptionAndBothInterfaces)
{
    Open3D(16, IID_IDirect3DHALDevice);
    IDirect3DDevice* first = nullptr;
    ASSERT_EQ(device_->QueryInterface(IID_IDirect3DDevice, reinterpret_cast<LPVOID*>(&first)), D3D_OK);
    D3DDEVICEDESC hardware{};
    D3DDEVICEDESC emulation{};
    // A caller states the size of the structure it passes; here both sizes are still zero.
    EXPECT_EQ(first->GetCaps(&hardware, &emulation), DDERR_INVALIDPARAMS) << "descriptions without their size";
    hardware.dwSize = emulation.dwSize = sizeof(D3DDEVICEDESC);
    ASSERT_EQ(first->GetCaps(&hardware, &emulation), D3D_OK);
    EXPECT_NE(hardware.dwFlags, 0u);
    EXPECT_EQ(emulation.dwFlags, 0u);
    std::vector<DDPIXELFORMAT> formats;
    ASSERT_EQ(first->EnumTextureFormats(CollectFormat, &formats), D3D_OK);
    // The formats come in a fixed order: 8-bit palettised, then 16-bit with five bits of each
    // colour, then 5-6-5, then one with four bits of alpha. The red masks 0x7C00 and 0xF800 tell
    // the middle two apart.
    ASSERT_EQ(formats.size(), 4u);
    EXPECT_NE(formats[0].dwFlags & DDPF_PALETTEINDEXED8, 0u);
    EXPECT_EQ(formats[1].dwRBitMask, 0x7C00u);
    EXPECT_EQ(formats[2].dwRBitMask, 0xF800u);
    EXPECT_EQ(formats[3].dwRGBAlphaBitMask, 0xF000u);
    // The older interface belongs to the same device object, so the fixture's reference is the one
    // left.
    EXPECT_EQ(first->Release(), 1u);
}

TEST_F(Direct3DTest, TheHardwareDeviceRefusesEightBitTargets)
{
    Open3D(8, IID_IDirect3DRampDevice);
    // Starts as a value that is not null, so the check below proves that a refused call writes
    // null to it.
    IDirect3DDevice2* hal = reinterpret_cast<IDirect3DDevice2*>(1);
    EXPECT_EQ(d3d2_->CreateDevice(IID_IDirect3DHALDevice, back_, &hal), DDERR_INVALIDPIXELFORMAT);
    EXPECT_EQ(hal, nullptr);
    // This device is not among the two that are enumerated, so its identity is refused as a bad
    // parameter, whatever the target.
    EXPECT_EQ(d3d2_->CreateDevice(IID_IDirect3DRGBDevice, back_, &hal), DDERR_INVALIDPARAMS);
    IDirectDrawSurface* plain = Plain(8, 8);
    EXPECT_EQ(d3d2_->CreateDevice(IID_IDirect3DRampDevice, plain, &hal), DDERR_INVALIDCAPS)
        << "a surface made without the 3D-device capability";
}

TEST_F(Direct3DTest, ClearFillsTheViewportPartOfEachRectangleWithTheBackground)
{
    Open3D(16, IID_IDirect3DHALDevice);
    IDirect3DMaterial2* material = nullptr;
    ASSERT_EQ(d3d2_->CreateMaterial(&material, nullptr), D3D_OK);
    D3DMATERIAL data{};
    data.dwSize = sizeof(data);
    // The background takes the material's diffuse colour, here magenta.
    data.diffuse = {1.0f, 0.0f, 1.0f, 0.0f};
    ASSERT_EQ(material->SetMaterial(&data), D3D_OK);
    D3DMATERIALHANDLE handle = 0;
    ASSERT_EQ(material->GetHandle(device_, &handle), D3D_OK);
    // A handle that no material was given must be refused; the good one is set straight after.
    EXPECT_EQ(viewport_->SetBackground(handle + 1000), DDERR_INVALIDPARAMS);
    ASSERT_EQ(viewport_->SetBackground(handle), D3D_OK);

    // Starts at column 2, row 1 and is 4 by 3, so it covers columns 2 to 5 and rows 1 to 3.
    D3DVIEWPORT2 small{sizeof(D3DVIEWPORT2), 2, 1, 4, 3, -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
    ASSERT_EQ(viewport_->SetViewport2(&small), D3D_OK);
    // A depth that a clear does not write, so untouched places can be told from cleared ones.
    Fill(z_, 0x1234);
    // The rectangle is the full screen; what limits the clear is the viewport.
    D3DRECT whole{0, 0, 320, 240};
    ASSERT_EQ(viewport_->Clear(1, &whole, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), D3D_OK);

    const auto colour = Pixels(back_);
    const auto depth = Pixels(z_);
    // The 8 by 6 area takes in the viewport and a margin on all four sides, so a clear that is one
    // pixel too wide or too high fails. Cleared depth is 0xFFFF, the far end.
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
            EXPECT_EQ(colour[y][x], inside ? Rgb565(255, 0, 255) : 0u) << x << "," << y;
            EXPECT_EQ(depth[y][x], inside ? 0xFFFFu : 0x1234u) << x << "," << y;
        }
    }
    material->Release();
}

TEST_F(Direct3DTest, IndexedTexturedSquareSamplesEachTexelIntoSixteenBits)
{
    Open3D(16, IID_IDirect3DHALDevice);
    const DWORD red = Rgb565(255, 0, 0), green = Rgb565(0, 255, 0), blue = Rgb565(0, 0, 255),
                white = Rgb565(255, 255, 255);
    IDirectDrawSurface* texels = Texture(kRgb565, {{red, green}, {blue, white}});
    Fill(back_, 0);
    // A 2 by 2 texture on a 4 by 4 square gives each texel a block of 2 by 2 pixels: columns 4 and
    // 5 show the left texel, 6 and 7 the right one. Column 8 and row 8 stay 0 because the square's
    // right and bottom edges are not part of it.
    ASSERT_EQ(DrawTexturedSquare(HandleOf(texels), 4, 4, 4), D3D_OK);
    const auto pixels = Pixels(back_);
    const std::vector<std::vector<DWORD>> expected = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0},           {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0},           {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, red, red, green, green, 0}, {0, 0, 0, 0, red, red, green, green, 0},
        {0, 0, 0, 0, blue, blue, white, white, 0}, {0, 0, 0, 0, blue, blue, white, white, 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (int y = 0; y < 9; ++y) {
        EXPECT_EQ(std::vector<DWORD>(pixels[y].begin(), pixels[y].begin() + 9), expected[y]) << "row " << y;
    }
    // Half of 0xFFFF is 32767.5, which is stored rounded up as 0x8000.
    EXPECT_EQ(Pixels(z_)[5][5], 0x8000u) << "depth 0.5 written";
}

TEST_F(Direct3DTest, PalettisedTextureKeepsItsIndicesOnAnEightBitTarget)
{
    Open3D(8, IID_IDirect3DRampDevice);
    // The four indices differ, so a swapped row or column would show.
    IDirectDrawSurface* texels = Texture(kPalette8, {{1, 2}, {3, 4}});
    // Texture and target share one palette. The target is expected to hold the texture's own
    // indices, 1 to 4, rather than shades chosen anew.
    ASSERT_EQ(texels->SetPalette(palette_), DD_OK);
    Fill(back_, 0);
    ASSERT_EQ(DrawTexturedSquare(HandleOf(texels), 2, 2, 2), D3D_OK);
    const auto pixels = Pixels(back_);
    // The square is 2 pixels wide at (2, 2), one texel to a pixel. The zeros at column 4 and in
    // row 4 show that it does not spill over.
    EXPECT_EQ(std::vector<DWORD>(pixels[2].begin(), pixels[2].begin() + 5), (std::vector<DWORD>{0, 0, 1, 2, 0}));
    EXPECT_EQ(std::vector<DWORD>(pixels[3].begin(), pixels[3].begin() + 5), (std::vector<DWORD>{0, 0, 3, 4, 0}));
    EXPECT_EQ(std::vector<DWORD>(pixels[4].begin(), pixels[4].begin() + 5), (std::vector<DWORD>{0, 0, 0, 0, 0}));
}

TEST_F(Direct3DTest, TextureColourKeyIsCarriedByLoadAndHonoured)
{
    Open3D(16, IID_IDirect3DHALDevice);
    const DWORD red = Rgb565(255, 0, 0);
    const DWORD key = Rgb565(48, 55, 1);
    IDirectDrawSurface* source = Texture(kRgb565, {{key, red}, {red, key}});
    // Low and high ends are equal, so the key is one colour and not a range.
    DDCOLORKEY colourKey{key, key};
    ASSERT_EQ(source->SetColorKey(DDCKEY_SRCBLT, &colourKey), DD_OK);
    // The destination starts blank and is given no key by the test, so whatever key it has when
    // drawn came with Load.
    IDirectDrawSurface* dest = Texture(kRgb565, {{0, 0}, {0, 0}});
    IDirect3DTexture2* from = nullptr;
    IDirect3DTexture2* to = nullptr;
    ASSERT_EQ(source->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<LPVOID*>(&from)), DD_OK);
    ASSERT_EQ(dest->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<LPVOID*>(&to)), DD_OK);
    ASSERT_EQ(to->Load(from), D3D_OK);
    IDirectDrawSurface* other = Texture(kPalette8, {{0, 0}, {0, 0}});
    IDirect3DTexture2* wrongFormat = nullptr;
    ASSERT_EQ(other->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<LPVOID*>(&wrongFormat)), DD_OK);
    // Load copies between textures of one format; it does not turn 16-bit texels into palette
    // indices.
    EXPECT_EQ(wrongFormat->Load(from), D3DERR_TEXTURE_LOAD_FAILED);

    device_->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
    // Blue is neither the key nor the red texel, so a skipped pixel can be told from a drawn one.
    Fill(back_, Rgb565(0, 0, 255));
    ASSERT_EQ(DrawTexturedSquare(HandleOf(dest), 0, 0, 2), D3D_OK);
    const auto pixels = Pixels(back_);
    EXPECT_EQ(pixels[0][0], Rgb565(0, 0, 255)) << "keyed texel left the target alone";
    EXPECT_EQ(pixels[0][1], red);
    EXPECT_EQ(pixels[1][0], red);
    EXPECT_EQ(pixels[1][1], Rgb565(0, 0, 255));
    // The textures' interfaces were queried by this test and are released here; the surfaces
    // themselves are in the fixture's list.
    for (IDirect3DTexture2* texture : {from, to, wrongFormat}) {
        texture->Release();
    }
}

TEST_F(Direct3DTest, HandlesAreStableDistinctAndDieWithTheirObjects)
{
    Open3D(16, IID_IDirect3DHALDevice);
    IDirect3DMaterial2* a = nullptr;
    IDirect3DMaterial2* b = nullptr;
    ASSERT_EQ(d3d2_->CreateMaterial(&a, nullptr), D3D_OK);
    ASSERT_EQ(d3d2_->CreateMaterial(&b, nullptr), D3D_OK);
    D3DMATERIALHANDLE first = 0, again = 0, other = 0;
    ASSERT_EQ(a->GetHandle(device_, &first), D3D_OK);
    // Asking twice must give the same handle, while the second material has to get a different
    // one.
    ASSERT_EQ(a->GetHandle(device_, &again), D3D_OK);
    ASSERT_EQ(b->GetHandle(device_, &other), D3D_OK);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    // Accepted while the material lives. The same call after its release is refused, which shows
    // that handles are looked up and not merely stored.
    EXPECT_EQ(device_->SetLightState(D3DLIGHTSTATE_MATERIAL, other), D3D_OK);
    b->Release();
    EXPECT_EQ(device_->SetLightState(D3DLIGHTSTATE_MATERIAL, other), DDERR_INVALIDPARAMS);
    a->Release();

    // A texture handle kept after its surface is gone draws untextured instead of reading freed
    // texels.
    IDirectDrawSurface* texels = Texture(kRgb565, {{Rgb565(255, 0, 0)}});
    const D3DTEXTUREHANDLE stale = HandleOf(texels);
    // Taken off the list first, so that the list does not keep a pointer to a surface that is
    // about to go.
    surfaces_.pop_back();
    // A count of zero also shows that neither the handle nor HandleOf holds a reference to the
    // surface.
    EXPECT_EQ(texels->Release(), 0u);
    Fill(back_, 0);
    ASSERT_EQ(DrawTexturedSquare(stale, 0, 0, 2), D3D_OK);
    // White is the colour of the square's vertices; the lost texture's texel was red, so red here
    // would mean that it was still being read.
    EXPECT_EQ(Pixels(back_)[0][0], Rgb565(255, 255, 255));
}

TEST_F(Direct3DTest, DrawingNeedsAScene)
{
    Open3D(16, IID_IDirect3DHALDevice);
    D3DTLVERTEX vertices[3] = {Tl(0, 0), Tl(4, 0), Tl(0, 4)};
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, vertices, 3, 0), D3DERR_SCENE_NOT_IN_SCENE);
    EXPECT_EQ(device_->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    // A second BeginScene is refused without closing the first, as the draw that follows still
    // succeeds.
    EXPECT_EQ(device_->BeginScene(), D3DERR_SCENE_IN_SCENE);
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, vertices, 3, 0), D3D_OK);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
}

// The statistics count what was drawn: a list's triangles by threes, a strip's after its first
// two vertices, lines by pairs, every vertex given; a refused draw counts nothing.
TEST_F(Direct3DTest, StatisticsCountTheTrianglesLinesAndVerticesDrawn)
{
    Open3D(16, IID_IDirect3DHALDevice);
    D3DSTATS stats{};
    // The record's size is still zero at this point.
    EXPECT_EQ(device_->GetStats(&stats), DDERR_INVALIDPARAMS) << "a record of another size";
    stats.dwSize = sizeof stats;
    ASSERT_EQ(device_->GetStats(&stats), D3D_OK);
    EXPECT_EQ(stats.dwTrianglesDrawn, 0u);
    EXPECT_EQ(stats.dwVerticesProcessed, 0u);

    D3DTLVERTEX vertices[6] = {Tl(0, 0), Tl(4, 0), Tl(0, 4), Tl(4, 4), Tl(8, 0), Tl(8, 4)};
    WORD indices[9] = {0, 1, 2, 2, 1, 3, 1, 4, 3};
    // The arguments are good and just the scene is missing. Were this draw counted, the first case
    // below would show too many triangles, as its difference is taken from the zeros read above.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, vertices, 6, 0), D3DERR_SCENE_NOT_IN_SCENE);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    struct Case {
        D3DPRIMITIVETYPE type;
        DWORD vertexCount;
        DWORD indexCount;  // 0: not indexed
        DWORD triangles, lines;
    };
    // Worked out: 6 vertices as a list are 2 triangles and as a strip 6 - 2 = 4; a strip of 2
    // gives none, not a negative number; 5 vertices as lines make 2, with one left over; 9 indices
    // as a list are 3 triangles, and 3 as a strip are 1.
    const Case kCases[] = {
        {D3DPT_TRIANGLELIST, 6, 0, 2, 0}, {D3DPT_TRIANGLESTRIP, 6, 0, 4, 0}, {D3DPT_TRIANGLESTRIP, 2, 0, 0, 0},
        {D3DPT_LINELIST, 5, 0, 0, 2},     {D3DPT_TRIANGLELIST, 5, 9, 3, 0},  {D3DPT_TRIANGLESTRIP, 6, 3, 1, 0},
    };
    D3DSTATS before = stats;
    for (const Case& c : kCases) {
        const HRESULT result =
            c.indexCount == 0
                ? device_->DrawPrimitive(c.type, D3DVT_TLVERTEX, vertices, c.vertexCount, 0)
                : device_->DrawIndexedPrimitive(c.type, D3DVT_TLVERTEX, vertices, c.vertexCount, indices,
                                                c.indexCount, 0);
        ASSERT_EQ(result, D3D_OK) << c.type << " " << c.vertexCount;
        ASSERT_EQ(device_->GetStats(&stats), D3D_OK);
        EXPECT_EQ(stats.dwTrianglesDrawn - before.dwTrianglesDrawn, c.triangles) << c.type << " " << c.vertexCount;
        EXPECT_EQ(stats.dwLinesDrawn - before.dwLinesDrawn, c.lines) << c.type << " " << c.vertexCount;
        // Vertices are counted by the number passed in, not by the indices: the case with 5
        // vertices and 9 indices adds 5.
        EXPECT_EQ(stats.dwVerticesProcessed - before.dwVerticesProcessed, c.vertexCount) << c.type;
        // The counters add up over the device's life, so each case is measured from the one
        // before.
        before = stats;
    }
    // Indexed drawing without indices is refused and, as the totals below show, counts nothing.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, vertices, 6, nullptr, 3, 0),
              DDERR_INVALIDPARAMS);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    ASSERT_EQ(device_->GetStats(&stats), D3D_OK);
    // The sum of the table: 2 + 4 + 0 + 0 + 3 + 1 triangles, and 6 + 6 + 2 + 5 + 5 + 6 vertices.
    // Ending the scene does not reset them.
    EXPECT_EQ(stats.dwTrianglesDrawn, 10u);
    EXPECT_EQ(stats.dwVerticesProcessed, 30u);
    EXPECT_EQ(stats.dwSize, sizeof stats);
}

TEST_F(Direct3DTest, ExecuteBuffersHoldTheirBytesAndCheckTheirDescription)
{
    Open3D(16, IID_IDirect3DHALDevice);
    D3DEXECUTEBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    // The flag says that the size field is filled in, while the field is still zero.
    desc.dwFlags = D3DDEB_BUFSIZE;
    IDirect3DExecuteBuffer* buffer = nullptr;
    EXPECT_EQ(device_->CreateExecuteBuffer(&desc, &buffer, nullptr), D3DERR_EXECUTE_CREATE_FAILED) << "no size";
    // One byte over the limit is refused; the limit itself is not tried here.
    desc.dwBufferSize = kMaxExecuteBufferSize + 1;
    EXPECT_EQ(device_->CreateExecuteBuffer(&desc, &buffer, nullptr), D3DERR_EXECUTE_CREATE_FAILED);
    desc.dwBufferSize = 64;
    ASSERT_EQ(device_->CreateExecuteBuffer(&desc, &buffer, nullptr), D3D_OK);

    D3DEXECUTEBUFFERDESC locked{};
    locked.dwSize = sizeof(locked);
    ASSERT_EQ(buffer->Lock(&locked), D3D_OK);
    EXPECT_EQ(locked.dwBufferSize, 64u);
    ASSERT_NE(locked.lpData, nullptr);
    // A buffer can be locked once at a time, and a refused second lock leaves the first in force,
    // so the Unlock below succeeds.
    EXPECT_EQ(buffer->Lock(&locked), D3DERR_EXECUTE_LOCKED);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(buffer->Unlock(), D3DERR_EXECUTE_NOT_LOCKED);

    struct Case {
        DWORD instructionOffset, instructionLength, vertexOffset, vertexCount;
        HRESULT expected;
    };
    // The buffer has 64 bytes. 32 + 32 just fits and 32 + 33 is one too many. A vertex takes 32
    // bytes, so one at offset 40 would end at 72. In the last row 0xFFFFFFF0 + 0x20 wraps round to
    // 0x10 in 32 bits, so a check that simply added the two would let it pass.
    constexpr Case kCases[] = {
        {32, 32, 0, 1, D3D_OK},
        {32, 33, 0, 1, DDERR_INVALIDPARAMS},
        {0, 0, 40, 1, DDERR_INVALIDPARAMS},
        {0xFFFFFFF0u, 0x20, 0, 0, DDERR_INVALIDPARAMS},
    };
    // The good description must come first: the check after the loop needs it to have been stored
    // before the three refusals.
    for (const Case& c : kCases) {
        D3DEXECUTEDATA data{};
        data.dwSize = sizeof(data);
        data.dwInstructionOffset = c.instructionOffset;
        data.dwInstructionLength = c.instructionLength;
        data.dwVertexOffset = c.vertexOffset;
        data.dwVertexCount = c.vertexCount;
        EXPECT_EQ(buffer->SetExecuteData(&data), c.expected) << c.instructionOffset << "+" << c.instructionLength;
    }
    D3DEXECUTEDATA kept{};
    kept.dwSize = sizeof(kept);
    ASSERT_EQ(buffer->GetExecuteData(&kept), D3D_OK);
    EXPECT_EQ(kept.dwInstructionLength, 32u) << "a refused description leaves the last good one";
    // The buffer was unlocked above and this is its one reference, so the count falls to zero
    // before TearDown releases the device.
    EXPECT_EQ(buffer->Release(), 0u);
}
