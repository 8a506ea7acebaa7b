/*
 * Checks what ends up in pixels: locks, blits with colour keys, clipping and stretching, fills,
 * flips, palettes and device contexts. Surface tests run in an 8-bit mode, write small
 * system-memory surfaces with Paint or Fill, and compare what Pixels reads back with rows written
 * out by hand. Flip tests work on a primary surface and its back buffer, and look at the frame the
 * headless backend kept. That frame lives outside the fixtures and outlasts a test, so it must be
 * forgotten before a step whose presenting is to be checked.
 */
#include "ddraw_fixture.h"

#include "host/backend/headless.h"

#include <array>
#include <string>

namespace {

using Rows = std::vector<std::vector<DWORD>>;

// The headless backend keeps the frame presented last; an empty frame stands for none since.
void ForgetPresentedFrame()
{
    HeadlessKeepFrame(HostFrame{});
}

bool FramePresented()
{
    // Relies on an empty HostFrame having width 0, which no shown frame has.
    return HeadlessLastFrame().width != 0;
}

std::uint32_t PresentedPixel(int x, int y)
{
    const HostFrame& frame = HeadlessLastFrame();
    // Frame rows are packed with no padding. In a 320x240 frame, pixel (319, 239) is 239 x 320 +
    // 319 = 76799, the last one.
    return frame.pixels[static_cast<std::size_t>(y) * frame.width + x];
}

} // namespace

class SurfaceTest : public DirectDrawTest {
protected:
    // With an 8-bit display, Plain without a depth gives 8-bit surfaces throughout these tests.
    void SetUp() override { Open(320, 240, 8); }
};

TEST_F(SurfaceTest, LockGivesRowsAtThePitchAndTheRectanglesCorner)
{
    IDirectDrawSurface* surface = Plain(30, 4);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // Rows of 30 bytes are padded to 32, while dwWidth still reports 30.
    EXPECT_EQ(desc.lPitch, 32);
    EXPECT_EQ(desc.dwWidth, 30u);
    BYTE* base = static_cast<BYTE*>(desc.lpSurface);
    // Column 5 of row 2 is byte 69. The rectangle lock below must point straight at it.
    base[2 * desc.lPitch + 5] = 77;
    // Locks do not nest: the second is refused even with DDLOCK_WAIT, so one Unlock is enough.
    EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
    EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);

    RECT corner = {5, 2, 8, 4};
    ASSERT_EQ(surface->Lock(&corner, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    EXPECT_EQ(*static_cast<BYTE*>(desc.lpSurface), 77);
    // Comparing with the pointer from the first lock also shows that the pixels stay at the same
    // address between locks.
    EXPECT_EQ(static_cast<BYTE*>(desc.lpSurface) - base, 2 * 32 + 5);
    // A locked surface takes part in no blit.
    EXPECT_EQ(surface->Blt(nullptr, Plain(30, 4), nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
    ASSERT_EQ(surface->Unlock(nullptr), DD_OK);

    // Lock refuses a rectangle instead of clipping it. These go past the left, the right (31 over
    // 30) and the bottom (5 over 4), and the last is empty because left equals right.
    for (RECT outside : {RECT{-1, 0, 4, 4}, RECT{0, 0, 31, 4}, RECT{0, 3, 4, 5}, RECT{4, 0, 4, 4}}) {
        EXPECT_EQ(surface->Lock(&outside, &desc, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
    }
}

TEST_F(SurfaceTest, BlitsCopyOrSkipKeyedPixels)
{
    struct Case {
        const char* name;
        DWORD bits;
        DWORD keyFlags;
        DDCOLORKEY key;
        bool useKey;
        Rows expected;
    };
    // Skipped pixels keep the 9 already in the destination. With DDCKEY_COLORSPACE the key 1..3 is
    // an inclusive range, so 1, 2 and 3 are skipped and 0 and 5 are copied. Without it only the
    // low value counts, so just the 1 is skipped. At 16 bits 0xF801 is copied, as it differs from
    // the key by one.
    const Case cases[] = {
        {"8-bit, no key", 8, DDCKEY_SRCBLT, {0, 0}, false, {{0, 1, 2}, {3, 0, 5}}},
        {"8-bit, key 0", 8, DDCKEY_SRCBLT, {0, 0}, true, {{9, 1, 2}, {3, 9, 5}}},
        {"8-bit, range 1..3", 8, DDCKEY_SRCBLT | DDCKEY_COLORSPACE, {1, 3}, true, {{0, 9, 9}, {9, 0, 5}}},
        {"8-bit, single key ignores high", 8, DDCKEY_SRCBLT, {1, 3}, true, {{0, 9, 2}, {3, 0, 5}}},
        {"16-bit, key 0xF800", 16, DDCKEY_SRCBLT, {0xF800, 0xF800}, true, {{9, 0x07E0, 0xFFFF}, {0x0001, 9, 0xF801}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirectDrawSurface* source = Plain(3, 2, c.bits);
        IDirectDrawSurface* dest = Plain(3, 2, c.bits);
        if (c.bits == 8) {
            Paint(source, {{0, 1, 2}, {3, 0, 5}});
        } else {
            Paint(source, {{0xF800, 0x07E0, 0xFFFF}, {0x0001, 0xF800, 0xF801}});
        }
        DDCOLORKEY key = c.key;
        // The key is set even in the case that does not use it, which shows that a key has no
        // effect until the blit asks for it.
        ASSERT_EQ(source->SetColorKey(c.keyFlags, &key), DD_OK);
        for (bool fast : {true, false}) {
            SCOPED_TRACE(fast ? "BltFast" : "Blt");
            // Refilled before each call, so the result of BltFast cannot pass for that of Blt.
            Fill(dest, 9);
            if (fast) {
                const DWORD trans = DDBLTFAST_WAIT | (c.useKey ? DDBLTFAST_SRCCOLORKEY : DDBLTFAST_NOCOLORKEY);
                ASSERT_EQ(dest->BltFast(0, 0, source, nullptr, trans), DD_OK);
            } else {
                const DWORD flags = DDBLT_WAIT | (c.useKey ? DDBLT_KEYSRC : 0);
                ASSERT_EQ(dest->Blt(nullptr, source, nullptr, flags, nullptr), DD_OK);
            }
            EXPECT_EQ(Pixels(dest), c.expected);
        }
    }
}

TEST_F(SurfaceTest, KeyedBlitWithoutAKeyIsRefusedAndDepthsMustMatch)
{
    IDirectDrawSurface* source = Plain(2, 2);
    IDirectDrawSurface* dest = Plain(2, 2);
    // No key was ever set on the source, so a keyed copy is refused instead of copying everything.
    EXPECT_EQ(dest->BltFast(0, 0, source, nullptr, DDBLTFAST_SRCCOLORKEY), DDERR_NOCOLORKEY);
    EXPECT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_KEYSRC, nullptr), DDERR_NOCOLORKEY);
    // A 16-bit source onto an 8-bit destination is refused; blits do not convert depths.
    EXPECT_EQ(dest->Blt(nullptr, Plain(2, 2, 16), nullptr, DDBLT_WAIT, nullptr), DDERR_NOCOLORCONVHW);

    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    // With DDBLT_KEYSRCOVERRIDE the key comes from here, so the source still needs none of its
    // own. Its two 4s are skipped and leave the 7s.
    fx.ddckSrcColorkey = {4, 4};
    Paint(source, {{4, 1}, {4, 2}});
    Fill(dest, 7);
    ASSERT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_KEYSRCOVERRIDE, &fx), DD_OK);
    EXPECT_EQ(Pixels(dest), (Rows{{7, 1}, {7, 2}}));
}

TEST_F(SurfaceTest, ColourFillWritesOnlyTheClippedRectangle)
{
    IDirectDrawSurface* eight = Plain(4, 3);
    // Only the low 8 bits of the fill colour are used: 0x1FF writes 0xFF.
    Fill(eight, 0x1FF);
    EXPECT_EQ(Pixels(eight), (Rows{{0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}}));

    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 5;
    // Clipped to the 4x3 surface this leaves columns 0 and 1 of rows 1 and 2.
    RECT overhang = {-2, 1, 2, 10};
    ASSERT_EQ(eight->Blt(&overhang, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT | DDBLT_ALPHAEDGEBLEND, &fx), DD_OK);
    EXPECT_EQ(Pixels(eight), (Rows{{0xFF, 0xFF, 0xFF, 0xFF}, {5, 5, 0xFF, 0xFF}, {5, 5, 0xFF, 0xFF}}));
    // Starts at column 4 of a surface 4 wide, so nothing is left after clipping. That counts as
    // success, unlike the reversed rectangle below.
    RECT beyond = {4, 0, 9, 3};
    ASSERT_EQ(eight->Blt(&beyond, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    EXPECT_EQ(Pixels(eight)[0], (std::vector<DWORD>{0xFF, 0xFF, 0xFF, 0xFF}));
    RECT reversed = {3, 0, 1, 3};
    EXPECT_EQ(eight->Blt(&reversed, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);

    IDirectDrawSurface* sixteen = Plain(3, 1, 16);
    // Cut to 16 bits this is 0xF81F. The third pixel lies outside the rectangle and shows that the
    // fill does not spill over.
    fx.dwFillColor = 0x1F81F;
    RECT first2 = {0, 0, 2, 1};
    Fill(sixteen, 0);
    ASSERT_EQ(sixteen->Blt(&first2, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    EXPECT_EQ(Pixels(sixteen), (Rows{{0xF81F, 0xF81F, 0}}));
}

TEST_F(SurfaceTest, StretchPicksNearestSourcePixels)
{
    IDirectDrawSurface* small = Plain(2, 2);
    Paint(small, {{1, 2}, {3, 4}});
    IDirectDrawSurface* large = Plain(4, 4);
    // Destination columns 0 to 3 map to source columns 0, 0, 1, 1, and rows map likewise.
    ASSERT_EQ(large->Blt(nullptr, small, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixels(large), (Rows{{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}}));

    Paint(large, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
    // Halving takes columns and rows 0 and 2, with no averaging: 1, 3, 9 and 11.
    ASSERT_EQ(small->Blt(nullptr, large, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixels(small), (Rows{{1, 3}, {9, 11}}));

    // Clipping a stretched blit keeps the scale of the whole destination rectangle.
    Paint(small, {{1, 2}, {3, 4}});
    Fill(large, 0);
    // The rectangle is 4 wide, and visible columns 0 and 1 are its columns 2 and 3, which both map
    // to source column 1. Rescaling the visible half alone would give 1, 2 instead of 2, 2.
    RECT leftHalfOff = {-2, 0, 2, 4};
    ASSERT_EQ(large->Blt(&leftHalfOff, small, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixels(large), (Rows{{2, 2, 0, 0}, {2, 2, 0, 0}, {4, 4, 0, 0}, {4, 4, 0, 0}}));
}

TEST_F(SurfaceTest, BlitsAreClippedToTheDestinationAndNeverReadOutsideTheSource)
{
    IDirectDrawSurface* source = Plain(3, 3);
    Paint(source, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    IDirectDrawSurface* dest = Plain(3, 3);

    struct Case {
        const char* name;
        RECT destRect;
        Rows expected;
    };
    // Clipping moves the source start by the amount cut off: at left -1, destination column 0
    // shows source column 1. The wholly outside cases only touch an edge; right and bottom are
    // exclusive, so no pixel is shared and the blit succeeds without writing.
    const Case cases[] = {
        {"off the left", {-1, 0, 2, 3}, {{2, 3, 0}, {5, 6, 0}, {8, 9, 0}}},
        {"off the bottom right", {1, 1, 4, 4}, {{0, 0, 0}, {0, 1, 2}, {0, 4, 5}}},
        {"off the top", {0, -2, 3, 1}, {{7, 8, 9}, {0, 0, 0}, {0, 0, 0}}},
        {"wholly right", {3, 0, 6, 3}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"wholly above", {0, -3, 3, 0}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(dest, 0);
        RECT destRect = c.destRect;
        ASSERT_EQ(dest->Blt(&destRect, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
        EXPECT_EQ(Pixels(dest), c.expected);
    }

    Fill(dest, 0);
    // The right edge 4 exceeds the source width 3. Source rectangles are refused, never clipped.
    RECT past = {1, 1, 4, 3};
    EXPECT_EQ(dest->Blt(nullptr, source, &past, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(dest->BltFast(0, 0, source, &past, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    RECT negative = {-1, 0, 2, 3};
    EXPECT_EQ(dest->BltFast(0, 0, source, &negative, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    // BltFast does not clip the destination as Blt does: 3 pixels placed at column 1 would end at
    // 4 on a surface 3 wide.
    EXPECT_EQ(dest->BltFast(1, 0, source, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    // The position is unsigned, and 0xFFFFFFFF + 3 wraps to 2, which would look in range if only
    // the sum were checked.
    EXPECT_EQ(dest->BltFast(0xFFFFFFFFu, 0, source, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    EXPECT_EQ(Pixels(dest), (Rows{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
}

TEST_F(SurfaceTest, OverlappingBlitWithinOneSurfaceReadsTheOriginalPixels)
{
    IDirectDrawSurface* surface = Plain(4, 1);
    // The value 200 occurs nowhere in the row, so the keyed copy must give the same result as the
    // plain one and both are tested for overlap.
    DDCOLORKEY unused = {200, 200};
    ASSERT_EQ(surface->SetColorKey(DDCKEY_SRCBLT, &unused), DD_OK);
    for (DWORD trans : {DDBLTFAST_NOCOLORKEY, DDBLTFAST_SRCCOLORKEY}) {
        SCOPED_TRACE(trans);
        Paint(surface, {{1, 2, 3, 4}});
        RECT from = {0, 0, 3, 1};
        ASSERT_EQ(surface->BltFast(1, 0, surface, &from, trans), DD_OK);
        // Copying in place from left to right would read pixels already overwritten and give 1, 1,
        // 1, 1.
        EXPECT_EQ(Pixels(surface), (Rows{{1, 1, 2, 3}}));
    }
}

class FlipTest : public DirectDrawTest {
protected:
    void OpenChain(DWORD bits)
    {
        Open(320, 240, bits);
        DDSURFACEDESC chain = FlipChainDesc();
        ASSERT_EQ(dd2_->CreateSurface(&chain, &primary_, nullptr), DD_OK);
        DDSCAPS wanted = {DDSCAPS_BACKBUFFER};
        ASSERT_EQ(primary_->GetAttachedSurface(&wanted, &back_), DD_OK);
        // Comes last, so that nothing presented while the chain is being set up can count as a
        // test's frame.
        ForgetPresentedFrame();
    }

    void TearDown() override
    {
        // The surfaces go before the base class releases the DirectDraw object. The primary's
        // count must reach 0, which shows that the test left no reference to it.
        if (back_ != nullptr) {
            back_->Release();
        }
        if (primary_ != nullptr) {
            EXPECT_EQ(primary_->Release(), 0u);
        }
        DirectDrawTest::TearDown();
    }

    // These two each own a reference but stay out of surfaces_, since TearDown here releases them
    // and a second release would be one too many.
    IDirectDrawSurface* primary_ = nullptr;
    IDirectDrawSurface* back_ = nullptr;
};

TEST_F(FlipTest, FlipShowsTheBackBufferAndSwapsTheBuffers)
{
    OpenChain(16);
    Fill(primary_, 0x1111);
    Fill(back_, 0xF800);
    ASSERT_EQ(primary_->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    ASSERT_TRUE(FramePresented());
    EXPECT_EQ(HeadlessLastFrame().width, 320);
    EXPECT_EQ(HeadlessLastFrame().height, 240);
    // Full red in five bits widens to 0xFF, not 0xF8. The last pixel is read to show that the
    // frame is filled to its corner.
    EXPECT_EQ(PresentedPixel(319, 239), 0xFF0000u);
    // The interfaces keep their roles while the pixels change places, so back_ now reads what the
    // primary held before.
    EXPECT_EQ(Pixels(back_)[0][0], 0x1111u);
    EXPECT_EQ(Pixels(primary_)[0][0], 0xF800u);

    ForgetPresentedFrame();
    EXPECT_EQ(back_->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    // A lock on the back buffer blocks the flip, although Flip is called on the primary.
    ASSERT_EQ(back_->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(primary_->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACEBUSY);
    ASSERT_EQ(back_->Unlock(nullptr), DD_OK);
    EXPECT_FALSE(FramePresented());
}

TEST_F(FlipTest, EightBitFrameIsShownThroughThePrimarysPaletteAndAPaletteChangeShowsAtOnce)
{
    OpenChain(8);
    std::array<PALETTEENTRY, 256> colours{};
    colours[7] = {200, 100, 50, 0};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(dd2_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, colours.data(), &palette, nullptr), DD_OK);
    ASSERT_EQ(back_->SetPalette(palette), DD_OK);
    // A palette on the back buffer alone shows nothing. Setting it on the primary presents a frame
    // without a flip.
    EXPECT_FALSE(FramePresented());
    ASSERT_EQ(primary_->SetPalette(palette), DD_OK);
    EXPECT_TRUE(FramePresented());

    Fill(back_, 7);
    ForgetPresentedFrame();
    ASSERT_EQ(primary_->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    ASSERT_TRUE(FramePresented());
    // Index 7 is looked up when the frame is shown: 200, 100, 50 is 0xC86432.
    EXPECT_EQ(PresentedPixel(10, 10), 0xC86432u);

    PALETTEENTRY fade = {20, 10, 5, 0};
    ForgetPresentedFrame();
    // Only the palette changes here. The pixels stay 7, yet a new frame appears with 20, 10, 5,
    // which is 0x140A05.
    ASSERT_EQ(palette->SetEntries(0, 7, 1, &fade), DD_OK);
    ASSERT_TRUE(FramePresented());
    EXPECT_EQ(PresentedPixel(10, 10), 0x140A05u);

    // Once the primary lets go of it, the palette changes nothing on screen.
    ASSERT_EQ(primary_->SetPalette(nullptr), DD_OK);
    ForgetPresentedFrame();
    ASSERT_EQ(palette->SetEntries(0, 7, 1, &fade), DD_OK);
    EXPECT_FALSE(FramePresented());
    // The reference that remains belongs to the back buffer, which was given the palette and never
    // let go of it.
    EXPECT_EQ(palette->Release(), 1u);
}

TEST_F(FlipTest, PaletteIsRefusedOnSixteenBitSurfaces)
{
    OpenChain(16);
    PALETTEENTRY colours[256] = {};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(dd2_->CreatePalette(DDPCAPS_8BIT, colours, &palette, nullptr), DD_OK);
    // A refused palette is neither kept nor counted, so GetPalette finds none and the Release
    // below reaches 0.
    EXPECT_EQ(primary_->SetPalette(palette), DDERR_NOTPALETTIZED);
    IDirectDrawPalette* attached = nullptr;
    EXPECT_EQ(primary_->GetPalette(&attached), DDERR_NOPALETTEATTACHED);
    EXPECT_EQ(palette->Release(), 0u);
}

TEST_F(SurfaceTest, ADeviceContextHoldsTheSurfaceLockedUntilItComesBack)
{
    IDirectDrawSurface* surface = Plain(8, 8);
    HDC dc = nullptr;
    EXPECT_EQ(surface->ReleaseDC(dc), DDERR_NODC);
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    ASSERT_NE(dc, nullptr);

    // Starts non-null, so that the check below proves the refused GetDC cleared it.
    HDC second = reinterpret_cast<HDC>(std::uintptr_t{1});
    EXPECT_EQ(surface->GetDC(&second), DDERR_SURFACEBUSY);
    EXPECT_EQ(second, nullptr);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    // The surface is busy because of the device context, not a lock, so Unlock cannot end that
    // state; only ReleaseDC does.
    EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    EXPECT_NE(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    // A handle other than the one given out is refused and leaves the real one outstanding, so the
    // next call still succeeds.
    EXPECT_EQ(surface->ReleaseDC(reinterpret_cast<HDC>(std::uintptr_t{1})), DDERR_INVALIDPARAMS);

    EXPECT_EQ(surface->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(surface->ReleaseDC(dc), DDERR_NODC);
    EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    HDC whileLocked = reinterpret_cast<HDC>(std::uintptr_t{1});
    // The exclusion works the other way too: while a lock is held, no device context is given out.
    EXPECT_EQ(surface->GetDC(&whileLocked), DDERR_SURFACEBUSY);
    EXPECT_EQ(whileLocked, nullptr);
    EXPECT_EQ(surface->Unlock(nullptr), DD_OK);
}
