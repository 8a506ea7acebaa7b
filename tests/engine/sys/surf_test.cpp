/*
 * Exercises the 2D surface code on a 640x480, 8-bit DirectDraw display that the fixture builds by
 * hand: creating, listing and destroying surfaces, blitting, filling, remapping and writing a TIM
 * file. Pixel tests paint known palette indices through a lock, make a call and read the result
 * back through another lock. Refusals are judged by the return value, often together with the text
 * captured from stderr. The tests share the global d2d, whose surface list records what they
 * create, so the display must be in place before the first creation and the list emptied before
 * the display goes.
 */
#include "engine/sys/surf.h"

#include "engine/3d/3dinit.h"
#include "engine/sys/display2d.h"
#include "host/ddraw/ddraw_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<BYTE>>;

// Owns the display record and points d2d at it for the length of one test. Surfaces made by
// QvCreateNewSurface enter that record's list, so a test can leave them for TearDown to destroy.
class SurfTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A display without 3D hardware, and, as the display set-up leaves it, without a 3D device.
        gbo3DInitialised = 0;
        d3d->boHardware = d3d->boHardwareDevice = 0;
        device_ = std::make_unique<QV_2D_DEVICE>();
        ASSERT_EQ(DirectDrawCreate(nullptr, &device_->lpDD, nullptr), DD_OK);
        // The second interface holds a reference of its own, so TearDown releases both lpDD2 and
        // lpDD.
        ASSERT_EQ(device_->lpDD->QueryInterface(IID_IDirectDraw2, reinterpret_cast<LPVOID*>(&device_->lpDD2)), DD_OK);
        // Exclusive full-screen access comes first, because DirectDraw requires it for a flipping
        // primary surface.
        ASSERT_EQ(device_->lpDD2->SetCooperativeLevel(TestWindow(),
                                                      DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE),
                  DD_OK);
        ASSERT_EQ(device_->lpDD2->SetDisplayMode(640, 480, 8, 0, 0), DD_OK);
        DDSURFACEDESC chain = FlipChainDesc();
        ASSERT_EQ(device_->lpDD2->CreateSurface(&chain, &device_->PrimarySurface.lpSurface, nullptr), DD_OK);
        // The back buffer came into being with the chain and is just looked up here. The lookup
        // adds a reference, which TearDown gives back.
        DDSCAPS back = {DDSCAPS_BACKBUFFER};
        ASSERT_EQ(device_->PrimarySurface.lpSurface->GetAttachedSurface(&back, &device_->BackSurface.lpSurface), DD_OK);
        device_->Width = 640;
        device_->Height = 480;
        // A surface asked for with depth 0 takes this depth, as the first test checks.
        device_->Depth = 8;
        device_->PrimarySurface.Rect = {0, 0, 640, 480};
        device_->BackSurface.Rect = {0, 0, 640, 480};
        d2d = device_.get();
    }

    // The order matters. The listed surfaces are destroyed while d2d still points at the record,
    // then the interfaces are released in the reverse of the order they were obtained. d2d is
    // cleared last, before device_ frees the record it pointed to.
    void TearDown() override
    {
        DestroyAllCreated2DSurfaces();
        device_->BackSurface.lpSurface->Release();
        device_->PrimarySurface.lpSurface->Release();
        device_->lpDD2->Release();
        device_->lpDD->Release();
        d2d = nullptr;
    }

    // Copies row by row because lPitch, the distance in bytes from one row to the next, can exceed
    // the width. Pixels beyond the given rows keep their values. The rows must fit the surface, as
    // no size is compared here.
    static void Paint(QV_SURFACE* surface, const Rows& rows)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        ASSERT_EQ(surface->lpSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        for (std::size_t y = 0; y < rows.size(); ++y) {
            std::memcpy(static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch, rows[y].data(), rows[y].size());
        }
        ASSERT_EQ(surface->lpSurface->Unlock(nullptr), DD_OK);
    }

    // The top-left width x height pixels.
    static Rows Pixels(QV_SURFACE* surface, int width, int height)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        Rows rows;
        // EXPECT is used because gtest's ASSERT macros return without a value and so do not
        // compile in a function that returns Rows.
        EXPECT_EQ(surface->lpSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < height; ++y) {
            const BYTE* row = static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch;
            rows.emplace_back(row, row + width);
        }
        EXPECT_EQ(surface->lpSurface->Unlock(nullptr), DD_OK);
        return rows;
    }

    // The value goes into the pixels as it is, with no palette lookup, and the null destination
    // rectangle means the whole surface.
    static void Clear(QV_SURFACE* surface, BYTE value)
    {
        DDBLTFX fx{};
        fx.dwSize = sizeof(fx);
        fx.dwFillColor = value;
        ASSERT_EQ(surface->lpSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    }

    std::unique_ptr<QV_2D_DEVICE> device_;
};

// Looks through the whole list instead of stopping at the first null, because a destroyed surface
// leaves a hole between slots still in use.
int ListedSurfaces()
{
    int count = 0;
    for (const QV_SURFACE* surface : d2d->SurfaceList) {
        count += surface != nullptr;
    }
    return count;
}

} // namespace

TEST_F(SurfTest, CreatedSurfaceIsListedWithItsRectangleAndDisplayDepth)
{
    QV_SURFACE* surface = QvCreateNewSurface(30, 20, 0, 0);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(d2d->SurfaceList[0], surface);
    EXPECT_EQ(surface->Rect.width, 30);
    EXPECT_EQ(surface->Rect.height, 20);
    EXPECT_EQ(surface->Depth, 8);
    EXPECT_EQ(surface->ExtraWidth, 0);

    // Without 3D hardware every surface is a texture surface in system memory.
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(surface->lpSurface->GetSurfaceDesc(&desc), DD_OK);
    // The mask leaves other capability bits free to differ; just these two must be set.
    EXPECT_EQ(desc.ddsCaps.dwCaps & (DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY), DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 8u);

    // The flag comes with a depth that differs from the display's 8 bits. The green mask 0x07E0
    // covers bits 5 to 10, six bits, so the format is 5-6-5 and not 5-5-5.
    QV_SURFACE* sixteen = QvCreateNewSurface(4, 4, 16, QVCS_PIXEL_FORMAT);
    ASSERT_NE(sixteen, nullptr);
    ASSERT_EQ(sixteen->lpSurface->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 16u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwGBitMask, 0x07E0u);
}

TEST_F(SurfTest, DestroyingTwiceReportsTheSecondTime)
{
    QV_SURFACE* surface = QvCreateNewSurface(8, 8, 0, 0);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(QvDestroySurface(surface, "Game/C_Files/menu", 12), TRUE);
    // A destroyed record is marked through Rect.x. The test relies on the record staying readable,
    // because the same pointer is handed in again below.
    EXPECT_EQ(surface->Rect.x, 0x6666);
    EXPECT_EQ(ListedSurfaces(), 0);

    testing::internal::CaptureStderr();
    // The surface has left the list, so the second call finds no slot. The report quotes the name
    // and line passed by this call, hence 13 and not 12.
    EXPECT_EQ(QvDestroySurface(surface, "Game/C_Files/menu", 13), FALSE);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("QvDestroySurface() : Surface not in list!\nCall made in Game/C_Files/menu, line 13"),
              std::string::npos);
    EXPECT_EQ(QvReleaseSurface(nullptr), FALSE);
}

TEST_F(SurfTest, ListHoldsAtMost2048LiveSurfacesUntilTheyAreDestroyed)
{
    for (int i = 0; i < MAX_2D_SURFACES; ++i) {
        ASSERT_NE(QvCreateNewSurface(1, 1, 0, 0), nullptr) << i;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(QvCreateNewSurface(1, 1, 0, 0), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("NO MORE SPACE IN SURFACE LIST!"), std::string::npos);

    // Slot 100 becomes the one hole in a full list, so the next surface has to land there. A list
    // that only ever appended would still refuse it.
    QvDestroySurface(d2d->SurfaceList[100], "test", 1);
    QV_SURFACE* again = QvCreateNewSurface(1, 1, 0, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(d2d->SurfaceList[100], again);
    // TearDown makes the same call again, then on a list that is already empty.
    EXPECT_EQ(DestroyAllCreated2DSurfaces(), TRUE);
    EXPECT_EQ(ListedSurfaces(), 0);
}

TEST_F(SurfTest, InvalidDepthsGiveNoSurface)
{
    struct Case {
        int depth;
        DWORD flags;
        const char* report;
    };
    // Which report appears depends on the flags: 3 is refused as a requested pixel format, 12
    // without that flag.
    const Case cases[] = {
        {3, QVCS_PIXEL_FORMAT, "You have requested an invalid surface depth"},
        {12, 0, "12 is an invalid surface depth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        testing::internal::CaptureStderr();
        EXPECT_EQ(QvCreateNewSurface(8, 8, c.depth, c.flags), nullptr);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.report), std::string::npos);
        // A creation that fails must not leave its record in the list, or repeated failures would
        // use up the slots.
        EXPECT_EQ(ListedSurfaces(), 0);
    }
}

TEST_F(SurfTest, OnlySurfacesThatMayLiveAnywhereGetASecondAttempt)
{
    struct Case {
        const char* name;
        DWORD flags;
        bool secondAttempt;
    };
    const Case cases[] = {
        {"no placement", 0, true},
        {"forced to system memory", QVCS_FORCE_SYSTEM, false},
        {"forced to video memory", QVCS_FORCE_VIDEO, false},
        {"source texture", QVCS_SOURCE_TEXTURE, false},
        {"destination texture without 3D hardware", QVCS_DEST_TEXTURE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        // A width of 5000 is more than DirectDraw accepts here, so the creation fails for each set
        // of flags and the captured text tells whether another attempt was considered.
        EXPECT_EQ(QvCreateNewSurface(5000, 4, 0, c.flags), nullptr);
        const std::string out = testing::internal::GetCapturedStderr();
        // Without 3D hardware the first attempt is already in system memory.
        EXPECT_EQ(out.find("Only VRAM gets a second chance") != std::string::npos, c.secondAttempt);
        EXPECT_NE(out.find("TRYDD failed on line"), std::string::npos);
        EXPECT_NE(out.find("DirectDraw error : Width requested by DirectDraw is too large."), std::string::npos);
        EXPECT_EQ(ListedSurfaces(), 0);
    }
}

TEST_F(SurfTest, BlitIsClippedToTheDestinationByMovingTheSource)
{
    QV_SURFACE* source = QvCreateNewSurface(20, 1, 0, 0);
    QV_SURFACE* dest = QvCreateNewSurface(12, 1, 0, 0);
    Rows columns(1);
    for (BYTE x = 0; x < 20; ++x) {
        // Column x holds x + 1, so no source pixel is 0 and a 0 in the result can only be
        // background.
        columns[0].push_back(x + 1);
    }
    Paint(source, columns);

    struct Case {
        const char* name;
        std::int16_t destX;
        Rows expected;
    };
    // At -10 the first ten columns are cut off, so the result begins with column 10, whose value
    // is 11. The source then ends at 20 - 10 = 10, which leaves the last two pixels at 0. At 4
    // there is room for just 12 - 4 = 8 columns.
    const Case cases[] = {
        {"starts at -10", -10, {{11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 0, 0}}},
        {"runs past the right edge", 4, {{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}}},
        {"starts at the width", 12, {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
        {"ends at 0", -20, {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear(dest, 0);
        QV_RECT from = source->Rect;
        QV_RECT to = {c.destX, 0, 20, 1};
        // A blit that falls wholly outside the destination still returns TRUE: having nothing to
        // draw is not a failure.
        EXPECT_EQ(QvBlitPC(source, &from, dest, &to, 0, 0, FALSE, 0), TRUE);
        EXPECT_EQ(Pixels(dest, 12, 1), c.expected);
    }
}

TEST_F(SurfTest, StretchedBlitScalesIntoTheDestinationRectangle)
{
    QV_SURFACE* source = QvCreateNewSurface(2, 2, 0, 0);
    QV_SURFACE* dest = QvCreateNewSurface(4, 4, 0, 0);
    Paint(source, {{1, 0}, {3, 4}});
    // The background of 9 shows where nothing is written. Each source pixel grows to a 2x2 block,
    // and the source pixel of value 0 leaves its block, the top right one, at 9.
    Clear(dest, 9);
    QV_RECT from = source->Rect;
    QV_RECT to = {0, 0, 4, 4};
    EXPECT_EQ(QvBlitPC(source, &from, dest, &to, 0, 0, TRUE, 0), TRUE);
    EXPECT_EQ(Pixels(dest, 4, 4), (Rows{{1, 1, 9, 9}, {1, 1, 9, 9}, {3, 3, 4, 4}, {3, 3, 4, 4}}));
}

TEST_F(SurfTest, SourceRectangleOutsideTheSourceIsReportedAndRefused)
{
    QV_SURFACE* source = QvCreateNewSurface(4, 4, 0, 0);
    QV_SURFACE* dest = QvCreateNewSurface(8, 8, 0, 0);
    Clear(source, 5);
    Clear(dest, 0);
    // The rectangle reaches 2 + 4 = 6 in a surface 4 wide. Unlike a destination that sticks out,
    // it is not clipped, and the destination keeps its zeros.
    QV_RECT from = {2, 0, 4, 4};
    QV_RECT to = {0, 0, 4, 4};
    testing::internal::CaptureStderr();
    EXPECT_EQ(QvBlitPC(source, &from, dest, &to, 0, 0, FALSE, 0), FALSE);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("source-x+source-width > h-size of src-surface\n(src-x = 2, src-width = 4, src-surf.w = 4)"),
              std::string::npos);
    EXPECT_EQ(Pixels(dest, 8, 1), (Rows{{0, 0, 0, 0, 0, 0, 0, 0}}));

    // A record without a DirectDraw surface behind it is refused on either side, and the report
    // tells which side it was.
    QV_SURFACE empty = {};
    testing::internal::CaptureStderr();
    EXPECT_EQ(QvBlitPC(&empty, &from, dest, &to, 0, 0, FALSE, 0), FALSE);
    EXPECT_EQ(QvBlitPC(source, &from, &empty, &to, 0, 0, FALSE, 0), FALSE);
    const std::string missing = testing::internal::GetCapturedStderr();
    EXPECT_NE(missing.find("QvBlitPC() : No source surface specified"), std::string::npos);
    EXPECT_NE(missing.find("QvBlitPC() : No destination surface specified"), std::string::npos);
}

TEST_F(SurfTest, BlitToBackSurfaceLeavesPixelsOfValueZeroUntouched)
{
    QV_SURFACE* sprite = QvCreateNewSurface(3, 2, 0, 0);
    Paint(sprite, {{0, 7, 0}, {7, 0, 7}});
    Clear(&d2d->BackSurface, 2);
    // At x = 638 two of the sprite's three columns fit. The top row shows 0, 7 and the bottom row
    // 7, 0; the zeros let the background of 2 through.
    EXPECT_EQ(QvBlitToBackSurface(sprite, 638, 0, 0, 0), TRUE);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    // With a locked rectangle lpSurface points at its corner, here x = 636, while lPitch still
    // steps by a full row of the surface.
    RECT corner = {636, 0, 640, 2};
    ASSERT_EQ(d2d->BackSurface.lpSurface->Lock(&corner, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    const BYTE* top = static_cast<const BYTE*>(desc.lpSurface);
    EXPECT_EQ(Rows({{top[0], top[1], top[2], top[3]}, {top[desc.lPitch], top[desc.lPitch + 1], top[desc.lPitch + 2],
                                                       top[desc.lPitch + 3]}}),
              (Rows{{2, 2, 2, 7}, {2, 2, 7, 2}}));
    d2d->BackSurface.lpSurface->Unlock(nullptr);
}

TEST_F(SurfTest, FillBltUsesTheNearestDisplayColourAndDefaultsToThePrimary)
{
    d2d->PrimarySurface.Palette[3] = {200, 0, 0, 0};
    d2d->PrimarySurface.Palette[4] = {0, 200, 0, 0};
    // Entries 4 and 5 hold the same green, so the result also shows that the lower index wins a
    // tie.
    d2d->PrimarySurface.Palette[5] = {0, 200, 0, 0};
    QV_SURFACE* surface = QvCreateNewSurface(4, 2, 0, 0);
    Clear(surface, 0);
    const BYTE greenish[4] = {10, 190, 10, 255};
    // Clipping leaves x 2 to 3 and row 0, because the rectangle covers rows -1 and 0 and runs to x
    // = 6 on a surface 4 wide.
    QV_RECT rect = {2, -1, 5, 2};
    EXPECT_EQ(QvFillRectBlt(surface, &rect, greenish), TRUE);
    EXPECT_EQ(Pixels(surface, 4, 2), (Rows{{0, 0, 4, 4}, {0, 0, 0, 0}}));

    const BYTE red[4] = {255, 0, 0, 0};
    QV_RECT corner = {0, 0, 1, 1};
    EXPECT_EQ(QvFillRectBlt(nullptr, &corner, red), TRUE);
    EXPECT_EQ(Pixels(&d2d->PrimarySurface, 1, 1), (Rows{{3}}));

    testing::internal::CaptureStderr();
    EXPECT_EQ(QvFillRectBlt(surface, nullptr, red), FALSE);
    EXPECT_EQ(QvFillRectBlt(surface, &corner, nullptr), FALSE);
    // Takes the reports off stderr and drops them, since just the return values matter here.
    testing::internal::GetCapturedStderr();
}

TEST_F(SurfTest, ClearSurfaceFillsWithZero)
{
    QV_SURFACE* surface = QvCreateNewSurface(3, 1, 0, 0);
    Clear(surface, 8);
    EXPECT_EQ(QvClearSurface(surface), TRUE);
    EXPECT_EQ(Pixels(surface, 3, 1), (Rows{{0, 0, 0}}));
}

TEST_F(SurfTest, TransparentBoxAddsToFourPixelsAtATimeAndStaysOnTheSurface)
{
    QV_SURFACE* back = &d2d->BackSurface;
    Paint(back, {{0xFF, 1, 2, 3, 4, 5, 6}, {10, 10, 10, 10, 10, 10, 10}});
    QV_RECT box = {0, 0, 6, 2};
    // The four bytes FF 01 02 03 form the little-endian number 0x030201FF. Adding 0x01010101 gives
    // 0x04030300, that is 00 03 03 04. Pixels 4 and 5 lie in the box but make no full group, so
    // they stay.
    QvDrawTransparentBoxPC(&box, 1);
    // Six pixels wide makes one group of four; the carry out of 0xFF runs into the next pixel.
    EXPECT_EQ(Pixels(back, 7, 2), (Rows{{0x00, 3, 3, 4, 4, 5, 6}, {11, 11, 11, 11, 10, 10, 10}}));

    // Each box crosses one edge: the left, the right with 636 + 8 = 644, and the bottom with 479 +
    // 2 = 481. If the first were clipped instead of skipped, pixels 0 to 3 would change.
    for (QV_RECT outside : {QV_RECT{-4, 0, 8, 1}, QV_RECT{636, 0, 8, 1}, QV_RECT{0, 479, 4, 2}}) {
        QvDrawTransparentBoxPC(&outside, 1);
    }
    EXPECT_EQ(Pixels(back, 7, 1), (Rows{{0x00, 3, 3, 4, 4, 5, 6}}));
}

TEST_F(SurfTest, RemapReplacesPixelsInsideTheSurfaceOnly)
{
    QV_SURFACE* surface = QvCreateNewSurface(3, 2, 0, 0);
    Paint(surface, {{1, 2, 3}, {4, 5, 6}});
    BYTE table[256];
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<BYTE>(i + 100);
    }
    // A rectangle that is too large is cut to the surface, so just pixels 5 and 6 of the lower row
    // become 105 and 106.
    EXPECT_EQ(QvRemapSurfaceRect(*surface, QV_RECT{1, 1, 50, 50}, table), TRUE);
    EXPECT_EQ(Pixels(surface, 3, 2), (Rows{{1, 2, 3}, {4, 105, 106}}));

    testing::internal::CaptureStderr();
    // A negative origin, an empty width or a missing table is refused outright, and the pixels
    // must stay as the first remap left them.
    EXPECT_EQ(QvRemapSurfaceRect(*surface, QV_RECT{-1, 0, 2, 2}, table), FALSE);
    EXPECT_EQ(QvRemapSurfaceRect(*surface, QV_RECT{0, 0, 0, 2}, table), FALSE);
    EXPECT_EQ(QvRemapSurfaceRect(*surface, QV_RECT{0, 0, 2, 2}, nullptr), FALSE);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Pixels(surface, 3, 2), (Rows{{1, 2, 3}, {4, 105, 106}}));
}

TEST(SurfTim, WritesAnEightBitTimWithItsTrueBlockLength)
{
    const std::string path = testing::TempDir() + "surf_test.tim";
    const BYTE pixels[4 * 2] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(QvWriteTim(path.c_str(), pixels, 4, 2), TRUE);
    std::ifstream in(path, std::ios::binary);
    const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    // Eight bytes of magic number and flags and the 12-byte header of the colour block come first,
    // followed by 256 colours of two bytes each.
    const std::size_t header = 20 + 512;
    // The size is asserted because the reads below index the bytes without a check of their own.
    ASSERT_EQ(bytes.size(), header + 12 + 8);
    auto read32 = [&bytes](std::size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24;
    };
    EXPECT_EQ(read32(0), 0x10);
    // 9 is mode 1, for 8-bit pixels, with bit 3 set for a colour table.
    EXPECT_EQ(read32(4), 9);
    // Block lengths include their own 12-byte header: 12 + 512 = 524 for the colours and, below,
    // 12 + 8 = 20 for the pixels.
    EXPECT_EQ(read32(8), 524);
    EXPECT_EQ(read32(header), 20);
    // The width is stored in 16-bit units, so four 8-bit pixels count as 2.
    EXPECT_EQ(bytes[header + 8], 2);
    EXPECT_EQ(bytes[header + 10], 2);
    EXPECT_EQ(bytes.back(), 8);
}

// What a developer is told of the surfaces reaches the debugger output even though the log
// writes nothing of it: the list of surfaces, a failed blit, a surface's second attempt, and the
// clean-up's end.
TEST_F(SurfTest, SurfaceLinesForTheDeveloperReachTheDebuggerOutput)
{
    QV_SURFACE* source = QvCreateNewSurface(4, 4, 0, 0);
    QV_SURFACE* dest = QvCreateNewSurface(8, 8, 0, 0);
    QV_RECT outside = {2, 0, 4, 4};
    QV_RECT same = {0, 0, 4, 4};
    QV_RECT larger = {0, 0, 8, 8};
    // A plain function pointer takes just lambdas without captures, so the surfaces and rectangles
    // are passed in as arguments.
    struct Case {
        const char* name;
        void (*run)(QV_SURFACE*, QV_SURFACE*, QV_RECT*, QV_RECT*, QV_RECT*);
        std::vector<std::string> lines;
    };
    // The order matters: the list must still hold just the two surfaces when it is dumped, and the
    // clean-up comes last because it destroys the surfaces that the blits use. The same outside
    // source fails as a fast blit or a stretched one depending on whether the destination has its
    // size.
    const Case cases[] = {
        {"the list",
         [](QV_SURFACE*, QV_SURFACE*, QV_RECT*, QV_RECT*, QV_RECT*) { QvDumpSurfaceList(); },
         {"========= Surface list : Debug dump =========\n", "*** Surface #0 :- \n",
          "SYSTEMMEMORY Surface : 4x4x8 = 16 bytes\n", "DDSCAPS_TEXTURE\n", "*** Surface #1 :- \n",
          "SYSTEMMEMORY Surface : 8x8x8 = 64 bytes\n", "Total VRAM used by surfaces : 0 bytes\n",
          "Total System RAM used by surfaces : 80 bytes\n"}},
        {"a failed fast blit",
         [](QV_SURFACE* s, QV_SURFACE* d, QV_RECT* from, QV_RECT* to, QV_RECT*) { QvBlitPC(s, from, d, to, 0, 0, FALSE, 0); },
         {"*** qvBlit() [FAST] failure!\nSrc (x,y) = 2, 0  width = 4, height = 4\nDest (x,y) = 0, 0\n"}},
        {"a failed stretched blit",
         [](QV_SURFACE* s, QV_SURFACE* d, QV_RECT* from, QV_RECT*, QV_RECT* to) { QvBlitPC(s, from, d, to, 0, 0, FALSE, 0); },
         {"*** qvBlit() [STRETCH] failure!\nSrc (x,y) = 2, 0  width = 4, height = 4\nDest (x,y) = 0, 0  width = 8, "
          "height = 8\n"}},
        {"a surface that fails twice",
         [](QV_SURFACE*, QV_SURFACE*, QV_RECT*, QV_RECT*, QV_RECT*) { QvCreateNewSurface(5000, 4, 0, QVCS_DUMP_LIST); },
         {"QvCreateNewSurface() : Failed to allocate videomemory, trying system RAM\n",
          "QvCreateNewSurface() : 2nd attempt failed!\n", "========= Surface list : Debug dump =========\n"}},
        {"the clean-up",
         [](QV_SURFACE*, QV_SURFACE*, QV_RECT*, QV_RECT*, QV_RECT*) { DestroyAllCreated2DSurfaces(); },
         {"DestroyAllCreated2DSurfaces() Done\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        c.run(source, dest, &outside, &same, &larger);
        const std::string out = testing::internal::GetCapturedStderr();
        std::size_t at = 0;
        for (const std::string& line : c.lines) {
            // Each search starts behind the line found before, so the lines must appear in the
            // given order. A missing line leaves the position alone, and the lines after it are
            // still looked for.
            const std::size_t found = out.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << " in\n" << out;
            at = found == std::string::npos ? at : found + line.size();
        }
    }
}
