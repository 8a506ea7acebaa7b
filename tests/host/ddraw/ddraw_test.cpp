/*
 * Exercises the DirectDraw object itself: device and mode enumeration, reference counts,
 * cooperative levels, surface creation, video memory accounting, z-buffer attachment and palettes.
 * The callbacks at the top pass what an enumeration reports back to the test through its context
 * pointer. Tests of creation and cooperative levels build their own objects, because they need
 * states that the fixture's exclusive mode would hide. The others call Open first, and hand the
 * surfaces they keep to surfaces_ so that teardown releases them even when an assertion ends the
 * test early.
 */
#include "ddraw_fixture.h"

#include <string>
#include <tuple>

namespace {

BOOL CountDevice(GUID* guid, LPSTR description, LPSTR name, LPVOID context)
{
    // The context must point to exactly this vector type, since the cast is unchecked. The
    // description is copied into a string, so it outlives the callback, and TRUE asks for the next
    // device.
    auto* seen = static_cast<std::vector<std::tuple<GUID*, std::string>>*>(context);
    seen->emplace_back(guid, description);
    return TRUE;
}

HRESULT CollectMode(DDSURFACEDESC* mode, LPVOID context)
{
    // Copies the whole description, so the list does not depend on the pointer after the callback
    // returns.
    static_cast<std::vector<DDSURFACEDESC>*>(context)->push_back(*mode);
    return DDENUMRET_OK;
}

HRESULT StopAtFirst(DDSURFACEDESC* mode, LPVOID context)
{
    // Counts the call and then cancels, so a final count above 1 would mean the enumeration
    // ignored the result.
    ++*static_cast<int*>(context);
    return DDENUMRET_CANCEL;
}

} // namespace

TEST(DirectDrawDevice, EnumeratesOnePrimaryDeviceAndCreatesOnlyThatOne)
{
    std::vector<std::tuple<GUID*, std::string>> seen;
    ASSERT_EQ(DirectDrawEnumerateA(CountDevice, &seen), DD_OK);
    ASSERT_EQ(seen.size(), 1u);
    // The primary device is reported with a null GUID, the same value that DirectDrawCreate takes
    // to select it.
    EXPECT_EQ(std::get<0>(seen[0]), nullptr);

    GUID other = IID_IDirectDraw;
    // Starts from a non-null value so that the null check below proves the failed call cleared the
    // pointer.
    IDirectDraw* dd = reinterpret_cast<IDirectDraw*>(1);
    EXPECT_EQ(DirectDrawCreate(&other, &dd, nullptr), DDERR_INVALIDDIRECTDRAWGUID);
    EXPECT_EQ(dd, nullptr);
}

TEST(DirectDrawDevice, BothInterfacesShareOneReferenceCount)
{
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    IDirectDraw2* dd2 = nullptr;
    ASSERT_EQ(dd->QueryInterface(IID_IDirectDraw2, reinterpret_cast<LPVOID*>(&dd2)), DD_OK);
    LPVOID other = reinterpret_cast<LPVOID>(1);
    EXPECT_EQ(dd->QueryInterface(IID_IDirectDrawSurface, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // Creation and the successful query gave one reference each, and the refused query gave none.
    // The count of 2 therefore drops to 1 here and to 0 through the other interface.
    EXPECT_EQ(dd2->Release(), 1u);
    EXPECT_EQ(dd->Release(), 0u);
}

TEST_F(DirectDrawTest, ListsFourSizesAtEightAndSixteenBits)
{
    Open(640, 480, 16);
    std::vector<DDSURFACEDESC> modes;
    // DDEDM_REFRESHRATES makes the modes carry their rate, 60 here. Without the flag the rate is
    // reported as 0, as the last check of this test shows.
    ASSERT_EQ(dd2_->EnumDisplayModes(DDEDM_REFRESHRATES, nullptr, &modes, CollectMode), DD_OK);
    ASSERT_EQ(modes.size(), 8u);
    int eight = 0;
    for (const DDSURFACEDESC& mode : modes) {
        SCOPED_TRACE(std::to_string(mode.dwWidth) + "x" + std::to_string(mode.dwHeight));
        EXPECT_EQ(mode.dwRefreshRate, 60u);
        // Tests the 4:3 shape without division: for 640x480 both sides are 1920.
        EXPECT_EQ(mode.dwWidth * 3, mode.dwHeight * 4);
        if (mode.ddpfPixelFormat.dwRGBBitCount == 8) {
            ++eight;
            EXPECT_NE(mode.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8, 0u);
        } else {
            EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
            // This green mask has six bits, the middle of a 5-6-5 pixel.
            EXPECT_EQ(mode.ddpfPixelFormat.dwGBitMask, 0x07E0u);
        }
    }
    // Four of the eight modes have 8 bits, so the other four are the 16-bit ones.
    EXPECT_EQ(eight, 4);

    int calls = 0;
    ASSERT_EQ(dd2_->EnumDisplayModes(0, nullptr, &calls, StopAtFirst), DD_OK);
    EXPECT_EQ(calls, 1);

    DDSURFACEDESC wide{};
    wide.dwSize = sizeof(wide);
    // Only the width and the pixel depth act as the filter. Of the eight modes, 800 wide at 16
    // bits leaves just 800x600.
    wide.dwFlags = DDSD_WIDTH | DDSD_PIXELFORMAT;
    wide.dwWidth = 800;
    wide.ddpfPixelFormat.dwRGBBitCount = 16;
    // CollectMode appends, so without this the eight earlier modes would still be counted.
    modes.clear();
    ASSERT_EQ(dd2_->EnumDisplayModes(0, &wide, &modes, CollectMode), DD_OK);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].dwHeight, 600u);
    EXPECT_EQ(modes[0].dwRefreshRate, 0u);
}

TEST_F(DirectDrawTest, SetsOnlyListedModes)
{
    Open(320, 240, 8);
    struct Case {
        DWORD width, height, bits, refresh;
        HRESULT expected;
    };
    // A refresh rate of 0 states no preference, and 60 matches the listed rate while 75 does not.
    // The refused sizes and depths are ordinary ones that are absent from the list, such as
    // 1024x768.
    constexpr Case kCases[] = {
        {512, 384, 8, 0, DD_OK},           {800, 600, 16, 60, DD_OK},
        {1024, 768, 16, 0, DDERR_INVALIDMODE}, {640, 480, 32, 0, DDERR_INVALIDMODE},
        {640, 480, 16, 75, DDERR_INVALIDMODE}, {640, 400, 8, 0, DDERR_INVALIDMODE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bits));
        EXPECT_EQ(dd2_->SetDisplayMode(c.width, c.height, c.bits, c.refresh, 0), c.expected);
    }
}

TEST(DirectDrawCooperation, OneObjectAtATimeHoldsExclusiveMode)
{
    IDirectDraw* first = nullptr;
    IDirectDraw* second = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
    ASSERT_EQ(DirectDrawCreate(nullptr, &second, nullptr), DD_OK);

    // Exclusive and full-screen are accepted only as a pair, with a window, and not together with
    // DDSCL_NORMAL. Each of these four calls breaks one of those rules.
    EXPECT_EQ(first->SetCooperativeLevel(TestWindow(), DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
    EXPECT_EQ(first->SetCooperativeLevel(TestWindow(), DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS);
    EXPECT_EQ(first->SetCooperativeLevel(nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
    EXPECT_EQ(first->SetCooperativeLevel(TestWindow(), DDSCL_NORMAL | DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN),
              DDERR_INVALIDPARAMS);

    const DWORD exclusive = DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX;
    ASSERT_EQ(first->SetCooperativeLevel(TestWindow(), exclusive), DD_OK);
    // The holder is tracked across objects, so the second one is refused although its own
    // arguments are valid.
    EXPECT_EQ(second->SetCooperativeLevel(TestWindow(), exclusive), DDERR_EXCLUSIVEMODEALREADYSET);
    // Going back to the normal level gives up exclusive mode without releasing the object.
    ASSERT_EQ(first->SetCooperativeLevel(TestWindow(), DDSCL_NORMAL), DD_OK);
    EXPECT_EQ(second->SetCooperativeLevel(TestWindow(), exclusive), DD_OK);

    // Releasing the holder gives the display back.
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(first->SetCooperativeLevel(TestWindow(), exclusive), DD_OK);
    EXPECT_EQ(first->Release(), 0u);
}

TEST(DirectDrawCooperation, SurfacesNeedACooperativeLevelAndFlippingNeedsExclusiveMode)
{
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    DDSURFACEDESC plain = SurfaceDesc(8, 8, DDSCAPS_OFFSCREENPLAIN);
    IDirectDrawSurface* surface = nullptr;
    // The description is valid, so the refusal comes only from the missing cooperative level.
    EXPECT_EQ(dd->CreateSurface(&plain, &surface, nullptr), DDERR_NOCOOPERATIVELEVELSET);

    ASSERT_EQ(dd->SetCooperativeLevel(TestWindow(), DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC chain = FlipChainDesc();
    EXPECT_EQ(dd->CreateSurface(&chain, &surface, nullptr), DDERR_NOEXCLUSIVEMODE);

    // A windowed program's primary surface is the desktop.
    DDSURFACEDESC primary{};
    primary.dwSize = sizeof(primary);
    // No size is flagged, so the surface takes the desktop's: 640 wide at 16 bits, with no display
    // mode ever set by this test.
    primary.dwFlags = DDSD_CAPS;
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    ASSERT_EQ(dd->CreateSurface(&primary, &surface, nullptr), DD_OK);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(surface->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 640u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 16u);
    // This primary was made without a back buffer, so there is nothing to flip to.
    EXPECT_EQ(surface->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
    surface->Release();
    dd->Release();
}

TEST_F(DirectDrawTest, PrimaryChainHasTheModeSizeAndOneBackBuffer)
{
    Open(512, 384, 8);
    // The 3D cap is asked for on the primary, and the search below expects the back buffer to
    // carry it too.
    DDSURFACEDESC chain = FlipChainDesc(DDSCAPS_3DDEVICE);
    IDirectDrawSurface* primary = nullptr;
    ASSERT_EQ(dd2_->CreateSurface(&chain, &primary, nullptr), DD_OK);
    // Handed to the fixture before the next assertion, since a failed ASSERT returns at once and
    // would leak it.
    surfaces_.push_back(primary);

    IDirectDrawSurface* again = nullptr;
    EXPECT_EQ(dd2_->CreateSurface(&chain, &again, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);

    DDSCAPS wanted = {DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE};
    IDirectDrawSurface* back = nullptr;
    ASSERT_EQ(primary->GetAttachedSurface(&wanted, &back), DD_OK);
    // GetAttachedSurface returns a counted reference, so the back buffer needs a release of its
    // own besides the primary's.
    surfaces_.push_back(back);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(back->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 512u);
    EXPECT_EQ(desc.dwHeight, 384u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 8u);

    DDSCAPS zCaps = {DDSCAPS_ZBUFFER};
    IDirectDrawSurface* none = nullptr;
    EXPECT_EQ(primary->GetAttachedSurface(&zCaps, &none), DDERR_NOTFOUND);
}

TEST_F(DirectDrawTest, SurfacesCountAgainstEightMegabytesOfVideoMemory)
{
    Open(640, 480, 16);
    constexpr DWORD kCard = 8u * 1024u * 1024u;
    // 640 x 480 x 2 is 614400 bytes, which leaves 7774208 of the card's 8388608.
    constexpr DWORD kScreen = 640u * 480u * 2u;
    DDSCAPS local = {DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM};
    DWORD total = 0;
    DWORD free = 0;
    ASSERT_EQ(dd2_->GetAvailableVidMem(&local, &total, &free), DD_OK);
    // The visible screen is taken off the total rather than off the free amount, so both are equal
    // before any surface exists.
    EXPECT_EQ(total, kCard - kScreen);
    EXPECT_EQ(free, total);

    // 30 pixels of 16 bits make 60 bytes, kept as rows of 64.
    DDSURFACEDESC video = SurfaceDesc(30, 10, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
    IDirectDrawSurface* surface = nullptr;
    ASSERT_EQ(dd2_->CreateSurface(&video, &surface, nullptr), DD_OK);
    ASSERT_EQ(dd2_->GetAvailableVidMem(&local, nullptr, &free), DD_OK);
    // Ten rows of 64 bytes make 640. Counting the bare 60 bytes per row would give 600.
    EXPECT_EQ(free, total - 640u);
    DDCAPS caps{};
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(dd2_->GetCaps(&caps, nullptr), DD_OK);
    EXPECT_EQ(caps.dwVidMemTotal, total);
    EXPECT_EQ(caps.dwVidMemFree, free);
    surface->Release();
    ASSERT_EQ(dd2_->GetAvailableVidMem(&local, nullptr, &free), DD_OK);
    // Releasing the surface returns its whole share, padding included.
    EXPECT_EQ(free, total);

    DDSURFACEDESC system = SurfaceDesc(64, 64, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    ASSERT_EQ(dd2_->CreateSurface(&system, &surface, nullptr), DD_OK);
    ASSERT_EQ(dd2_->GetAvailableVidMem(&local, nullptr, &free), DD_OK);
    // Surfaces in system memory do not count against the card.
    EXPECT_EQ(free, total);
    surface->Release();
}

TEST_F(DirectDrawTest, SurfaceThatDoesNotFitVideoMemoryFallsBackOnlyWhenAllowed)
{
    Open(640, 480, 16);
    // A 2048x1536 16-bit surface takes 6 MB: the first fits, a second does not.
    DDSURFACEDESC big = SurfaceDesc(2048, 1536, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
    IDirectDrawSurface* first = nullptr;
    ASSERT_EQ(dd2_->CreateSurface(&big, &first, nullptr), DD_OK);
    surfaces_.push_back(first);
    IDirectDrawSurface* second = nullptr;
    // The first surface takes 6291456 of the 7774208 free bytes, leaving 1482752. Because the caps
    // insist on video memory, the second fails instead of moving to system memory.
    EXPECT_EQ(dd2_->CreateSurface(&big, &second, nullptr), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(second, nullptr);

    // Neither memory is named here, so the surface may go in either. It needs 2048 x 1024 x 2 =
    // 4194304 bytes, more than remains on the card, and lands in system memory.
    DDSURFACEDESC anywhere = SurfaceDesc(2048, 1024, DDSCAPS_OFFSCREENPLAIN);
    ASSERT_EQ(dd2_->CreateSurface(&anywhere, &second, nullptr), DD_OK);
    surfaces_.push_back(second);
    DDSCAPS caps{};
    // The caps read back tell where the surface really went, not merely what was asked for.
    ASSERT_EQ(second->GetCaps(&caps), DD_OK);
    EXPECT_NE(caps.dwCaps & DDSCAPS_SYSTEMMEMORY, 0u);
    EXPECT_EQ(caps.dwCaps & DDSCAPS_VIDEOMEMORY, 0u);
}

TEST_F(DirectDrawTest, RefusesSurfacesItCannotHold)
{
    Open(640, 480, 8);
    struct Case {
        const char* name;
        DDSURFACEDESC desc;
        HRESULT expected;
    };
    DDSURFACEDESC noWidth = SurfaceDesc(16, 16, DDSCAPS_OFFSCREENPLAIN);
    // The field still holds 16, but without its flag the width counts as not given.
    noWidth.dwFlags &= ~DDSD_WIDTH;
    DDSURFACEDESC fourBit = SurfaceDesc(16, 16, DDSCAPS_OFFSCREENPLAIN);
    fourBit.dwFlags |= DDSD_PIXELFORMAT;
    fourBit.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED4;
    fourBit.ddpfPixelFormat.dwRGBBitCount = 4;
    DDSURFACEDESC deepZ = SurfaceDesc(16, 16, DDSCAPS_ZBUFFER);
    deepZ.dwFlags |= DDSD_ZBUFFERBITDEPTH;
    deepZ.dwZBufferBitDepth = 24;
    DDSURFACEDESC badSize = SurfaceDesc(16, 16, DDSCAPS_OFFSCREENPLAIN);
    // DirectDraw checks dwSize to recognise the structure, so a wrong value is refused before the
    // rest can matter.
    badSize.dwSize = 12;
    // Each entry breaks one rule and is otherwise valid, so the expected code can come only from
    // that rule.
    const Case cases[] = {
        {"zero width", SurfaceDesc(0, 16, DDSCAPS_OFFSCREENPLAIN), DDERR_INVALIDPARAMS},
        {"no width", noWidth, DDERR_INVALIDPARAMS},
        {"too wide", SurfaceDesc(4097, 16, DDSCAPS_OFFSCREENPLAIN), DDERR_TOOBIGWIDTH},
        {"too high", SurfaceDesc(16, 4097, DDSCAPS_OFFSCREENPLAIN), DDERR_TOOBIGHEIGHT},
        {"both memories", SurfaceDesc(16, 16, DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY), DDERR_INVALIDCAPS},
        {"four bits", fourBit, DDERR_INVALIDPIXELFORMAT},
        {"24-bit z", deepZ, DDERR_INVALIDPIXELFORMAT},
        {"wrong size", badSize, DDERR_INVALIDPARAMS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const and CreateSurface takes a pointer to a mutable description, so each
        // case works on a copy.
        DDSURFACEDESC desc = c.desc;
        IDirectDrawSurface* surface = nullptr;
        EXPECT_EQ(dd2_->CreateSurface(&desc, &surface, nullptr), c.expected);
        EXPECT_EQ(surface, nullptr);
    }
}

TEST_F(DirectDrawTest, AttachesOneZBufferOfTheSameSize)
{
    Open(320, 240, 16);
    IDirectDrawSurface* back = Plain(320, 240);
    DDSURFACEDESC z = SurfaceDesc(320, 240, DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY);
    z.dwFlags |= DDSD_ZBUFFERBITDEPTH;
    z.dwZBufferBitDepth = 16;
    IDirectDrawSurface* zBuffer = nullptr;
    ASSERT_EQ(dd2_->CreateSurface(&z, &zBuffer, nullptr), DD_OK);
    surfaces_.push_back(zBuffer);
    // The same description at half the width gives a z-buffer that fails to match in size alone.
    z.dwWidth = 160;
    IDirectDrawSurface* small = nullptr;
    ASSERT_EQ(dd2_->CreateSurface(&z, &small, nullptr), DD_OK);
    surfaces_.push_back(small);

    EXPECT_EQ(back->AddAttachedSurface(small), DDERR_CANNOTATTACHSURFACE);
    // This one has the right size but is no z-buffer, so it cannot be attached either.
    EXPECT_EQ(back->AddAttachedSurface(Plain(320, 240)), DDERR_CANNOTATTACHSURFACE);
    ASSERT_EQ(back->AddAttachedSurface(zBuffer), DD_OK);
    // The two refusals above left nothing attached. This one comes from the z-buffer already being
    // in place.
    EXPECT_EQ(back->AddAttachedSurface(zBuffer), DDERR_SURFACEALREADYATTACHED);

    DDSCAPS wanted = {DDSCAPS_ZBUFFER};
    IDirectDrawSurface* found = nullptr;
    ASSERT_EQ(back->GetAttachedSurface(&wanted, &found), DD_OK);
    EXPECT_EQ(found, zBuffer);
    // Gives back the reference from GetAttachedSurface. The one from creation is still in
    // surfaces_.
    found->Release();
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(zBuffer->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwZBufferBitDepth, 16u);
    // 320 pixels of 2 bytes make 640, with no padding needed.
    EXPECT_EQ(desc.lPitch, 640);
}

TEST_F(DirectDrawTest, PaletteEntriesStayInsideTheTable)
{
    Open(640, 480, 8);
    PALETTEENTRY entries[256] = {};
    IDirectDrawPalette* palette = nullptr;
    // A 16-entry palette is refused even with valid entries; the table is always 256 long.
    EXPECT_EQ(dd2_->CreatePalette(DDPCAPS_4BIT, entries, &palette, nullptr), DDERR_UNSUPPORTED);
    EXPECT_EQ(dd2_->CreatePalette(DDPCAPS_8BIT, nullptr, &palette, nullptr), DDERR_INVALIDPARAMS);
    // Marks the last entry, so that the read at the end of the table can be recognised.
    entries[255] = {1, 2, 3, 0};
    ASSERT_EQ(dd2_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_INITIALIZE, entries, &palette,
                                  nullptr),
              DD_OK);
    PALETTEENTRY two[2] = {{9, 9, 9, 0}, {8, 8, 8, 0}};
    // Start 255 with count 2 would end at 257, one past the table. The next call starts beyond the
    // last index, 255.
    EXPECT_EQ(palette->SetEntries(0, 255, 2, two), DDERR_INVALIDPARAMS);
    EXPECT_EQ(palette->SetEntries(0, 256, 1, two), DDERR_INVALIDPARAMS);
    // In 32 bits 0xFFFFFFFF + 2 wraps to 1, so a check on the sum alone would let this through.
    EXPECT_EQ(palette->GetEntries(0, 0xFFFFFFFFu, 2, two), DDERR_INVALIDPARAMS);
    // Entries 254 and 255 are the last legal pair. The marker lands in two[1], which also shows
    // that the refused SetEntries calls did not write to entry 255.
    ASSERT_EQ(palette->GetEntries(0, 254, 2, two), DD_OK);
    EXPECT_EQ(two[1].peBlue, 3);
    EXPECT_EQ(palette->Release(), 0u);
}
