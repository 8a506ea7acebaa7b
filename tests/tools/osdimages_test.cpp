// The display's generated pictures: every gauge piece the display takes from a sheet is painted
// inside it at every screen class, and the count-down digits fill the cells they are cut from.
#include "mkdata/osdimages.h"

#include "game/hud/osdlayout.h"

#include <gtest/gtest.h>

namespace {

int Painted(const mkdata::Picture& picture, const QV_BLIT_RECT& r)
{
    int painted = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            painted += picture.pixels[static_cast<std::size_t>(y) * picture.width + x] != 0;
    return painted;
}

TEST(OsdImages, EveryGaugePieceIsPaintedInsideItsSheet)
{
    for (int c = 0; c < OSD_CLASSES; ++c) {
        const mkdata::Picture sheet = mkdata::MakeModernGaugeSheet(c);
        for (const OSD_GAUGE_PIECE& at640 : kModernGauge640) {
            const QV_BLIT_RECT r = OsdGaugePiece(at640, static_cast<OSD_SCREEN_CLASS>(c)).source;
            ASSERT_LE(r.x + r.width, sheet.width) << "class " << c;
            ASSERT_LE(r.y + r.height, sheet.height) << "class " << c;
            EXPECT_GT(r.width, 0);
            EXPECT_GT(Painted(sheet, r), 0) << "class " << c << " piece at " << at640.x;
        }
    }
}

TEST(OsdImages, TheCountdownDigitsFillTheirCells)
{
    const mkdata::Picture countdown = mkdata::MakeCountdownPicture();
    constexpr QV_BLIT_RECT kCells[] = {{0, 0, 44, 64}, {51, 0, 50, 64}, {104, 0, 46, 64}, {157, 0, 47, 64}, {213, 0, 35, 64}};
    for (const QV_BLIT_RECT& cell : kCells)
        EXPECT_GT(Painted(countdown, cell), cell.width * cell.height / 5) << cell.x;
    EXPECT_EQ(Painted(countdown, {45, 0, 5, 64}), 0) << "the gaps between the cells stay clear";
}

}  // namespace
