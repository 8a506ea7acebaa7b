// Scrapes on a small body texture: how many barrier hits make one and over how long, where it is
// drawn, the limit of ten a corner, a side never read, and the scrape colour in each texture format.
#include "game/fx/muddyscrape.h"

#include "engine/3d/3dinit.h"
#include "engine/sys/displaycaps.h"
#include "game/fx/dirt_fixture.h"
#include "host/winmm/timer.h"
#include "support/whole_second.h"

#include <gtest/gtest.h>

namespace {

constexpr DWORD kScrape = 0x52CB;  // (80, 88, 88) in 5-6-5 RGB
constexpr DWORD kEightTicks = 8 * 40;  // milliseconds at 25 ticks a second

class Scrapes : public DirtFixture {
protected:
    void SetUp() override
    {
        DirtFixture::SetUp();
        // The passes are timed to the millisecond.
        StartOnAWholeSecond();
        m_body = Body();
        SetKestraDirtLayout(gCarDirtState[0]);
        gCarDirtState[0].uScrapeColour = kScrape;
    }

    void Hit(int corner, int times)
    {
        for (int i = 0; i < times; ++i)
            MuddyUp_CountHit(0, corner, 0);
    }

    // A scrape pass eight ticks after the last one, as when every displayed frame takes a tick.
    static void Pass()
    {
        HostAdvanceVirtualClock(kEightTicks);
        MuddyUp_PaintScrapes(nullptr, nullptr, 0);
    }

    int Scraped() const { return PaintedIn(m_body, kPaint).count; }

    QV_SURFACE* m_body = nullptr;
};

TEST_F(Scrapes, ThreeHitsBetweenPassesMakeAScrapeAndFewerAreForgotten)
{
    Hit(0, 2);
    Pass();
    Hit(0, 1);
    Pass();
    EXPECT_EQ(Scraped(), 0) << "two hits, then one: never three at a pass";
    EXPECT_EQ(gCarDirtState[0].anScrapes[0], 0);
    Hit(0, 3);
    Pass();
    EXPECT_GE(Scraped(), 15) << "a line of 15 columns or more";
    EXPECT_EQ(gCarDirtState[0].anScrapes[0], 1);
    EXPECT_EQ(gCarDirtState[0].anHits[0], 0);
    EXPECT_EQ(gCarDirtState[0].uDirty, 1);
}

// Passes that come sooner, at a higher frame rate, leave the hits to gather: a corner kept against a
// barrier for three ticks out of eight is scraped however many frames were drawn meanwhile.
TEST_F(Scrapes, PassesWithinEightTicksLeaveTheHitsToGather)
{
    Pass();
    for (int tick = 0; tick < 3; ++tick) {
        Hit(0, 1);
        HostAdvanceVirtualClock(kEightTicks / 8);
        for (int frame = 0; frame < 4; ++frame)
            MuddyUp_PaintScrapes(nullptr, nullptr, 0);
    }
    EXPECT_EQ(Scraped(), 0);
    EXPECT_EQ(gCarDirtState[0].anHits[0], 3);
    HostAdvanceVirtualClock(kEightTicks - 3 * kEightTicks / 8);
    MuddyUp_PaintScrapes(nullptr, nullptr, 0);
    EXPECT_EQ(gCarDirtState[0].anScrapes[0], 1);
    EXPECT_GE(Scraped(), 15);
}

// Each corner's scrapes stay on its own side's scrape region: corners 0 and 2 on the left side,
// 1 and 3 on the right.
TEST_F(Scrapes, ACornersScrapesStayOnItsSide)
{
    const MUDDY_RECT& left = gCarDirtState[0].aScrapeRegion[REGION_LEFT_SIDE];
    const MUDDY_RECT& right = gCarDirtState[0].aScrapeRegion[REGION_RIGHT_SIDE];
    for (int corner = 0; corner < kMuddyCorners; ++corner) {
        SCOPED_TRACE(corner);
        Fill(m_body->lpSurface, kPaint);
        for (int scrape = 0; scrape < 10; ++scrape) {
            Hit(corner, 3);
            Pass();
        }
        const MUDDY_RECT& side = corner % 2 == 0 ? left : right;
        const Painted p = PaintedIn(m_body, kPaint);
        EXPECT_GT(p.count, 0);
        EXPECT_GE(p.left, side.nLeft);
        EXPECT_LE(p.right, side.nRight);
        EXPECT_GE(p.top, side.nTop);
        EXPECT_LE(p.bottom, side.nBottom);
        EXPECT_EQ(PaintedIn(m_body, kPaint, side.nLeft, side.nTop, side.nRight + 1, side.nBottom + 1).count, p.count);
    }
}

TEST_F(Scrapes, TheEleventhScrapeOfACornerAndAScrapeOnASideNeverReadAreNotDrawn)
{
    gCarDirtState[0].anScrapes[1] = 10;
    Hit(1, 5);
    Pass();
    EXPECT_EQ(Scraped(), 0);
    EXPECT_EQ(gCarDirtState[0].anScrapes[1], 10);
    EXPECT_EQ(gCarDirtState[0].anHits[1], 0) << "the hits are spent";

    gCarDirtState[0].aScrapeRegion[REGION_LEFT_SIDE] = {};
    Hit(0, 3);
    Pass();
    EXPECT_EQ(Scraped(), 0);
}

TEST_F(Scrapes, TheScrapeColourIsTheNearestPaletteIndexOrThePackedTexel)
{
    QV_SURFACE* body = gCarDirtState[0].pBodySurface;
    for (PALETTEENTRY& entry : body->Palette)
        entry = {250, 250, 250, 0};
    body->Palette[37] = {82, 86, 90, 0};
    body->Palette[38] = {82, 86, 90, 0};
    const auto savedHardware = d3d->boHardware;
    const int savedClass = QvGetHardwareClass();
    // The software device draws 8-bit textures.
    d3d->boHardware = 0;
    InitialiseScrapeCar(0);
    EXPECT_EQ(gCarDirtState[0].uScrapeColour, 37) << "an 8-bit texture: the first nearest index";

    struct Case {
        MUDDY_TEXEL_FORMAT format;
        std::uint16_t packed;
    };
    const Case cases[] = {{{0, 1, 1}, 10 << 11 | 22 << 5 | 11}, {{1, 1, 0x800}, 11 << 11 | 22 << 5 | 10},
                          {{0, 0, 1}, 10 << 10 | 11 << 5 | 11}};
    d3d->boHardware = 1;
    QvSetHardwareClass(1);
    for (const Case& c : cases) {
        gMuddyTexelFormat = c.format;
        gCarDirtState[0].anScrapes[2] = 4;
        InitialiseScrapeCar(0);
        EXPECT_EQ(gCarDirtState[0].uScrapeColour, c.packed);
        EXPECT_EQ(gCarDirtState[0].anScrapes[2], 0);
    }
    d3d->boHardware = savedHardware;
    QvSetHardwareClass(savedClass);
}

}  // namespace
