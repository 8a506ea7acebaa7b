// The mud, snow and dust painting on small texture fixtures: how a stamp is clipped, which texels
// it may change and to what, the thinning of the rear stamps across the seam, and the passes'
// reach, dead zone, reverse gear and caps.
#include "game/fx/muddypaint.h"

#include "game/car/carrecords.h"
#include "game/fx/dirt_fixture.h"

#include <gtest/gtest.h>

namespace {

using DirtStamps = DirtFixture;

// One stamp and the box it should leave. The stamp is x, y, width and height and may hang over the
// texture; the limits and the box are in texels of the 64-wide body.
struct ClipCase {
    const char* what;
    int brushSide;
    MUDDY_STAMP stamp;
    // First row a rear stamp may paint. The plain stamp takes no top limit, so the rows that use
    // it leave this at 0.
    int top;
    // Exclusive: with a limit of 20 the last painted row is 19.
    int bottom;
    bool rear;
    int left, upper, right, lower;  // the painted box; right < left when nothing is painted
};

TEST_F(DirtStamps, AStampIsClippedToTheTextureItsLimitsAndItsBrush)
{
    // A stamp at x -16 and 32 wide spans columns -16 to 15, so 0 to 15 remain. The rear stamp
    // spans rows 5 to 36 and loses those above 20. The 16-texel brush is neither tiled nor
    // stretched over its 32-texel stamp: from 8 it ends at 23.
    const ClipCase cases[] = {
        {"centred on column 0: only the right half", 32, {-16, 10, 32, 32}, 0, 64, false, 0, 10, 15, 41},
        {"over the texture's far corner", 32, {50, 40, 32, 32}, 0, 64, false, 50, 40, 63, 63},
        {"down to the bottom limit", 32, {10, 10, 32, 32}, 0, 20, false, 10, 10, 41, 19},
        {"a rear stamp from its top limit down", 32, {10, 5, 32, 32}, 20, 64, true, 10, 20, 41, 36},
        {"a brush smaller than the stamp", 16, {8, 8, 32, 32}, 0, 64, false, 8, 8, 23, 23},
        {"wholly left of the texture", 32, {-40, 0, 32, 32}, 0, 64, false, 0, 0, -1, -1},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new body for each case, so that paint from the case before can't widen the measured
        // box.
        QV_SURFACE* body = Body(0, 16, 64);
        QV_SURFACE* brush = Surface(c.brushSide, c.brushSide, 16, kMud);
        // The two zeros give the rear stamp an empty seam band, so nothing is thinned and the
        // clipping alone decides the result.
        if (c.rear)
            MuddyUp_StampMudRear(brush, 0, c.stamp, c.top, 0, 0, c.bottom);
        else
            MuddyUp_StampMud(brush, 0, c.stamp, c.bottom);
        const Painted p = PaintedIn(body, kPaint);
        // With nothing painted there is no box to compare, so only the count is checked.
        if (c.right < c.left) {
            EXPECT_EQ(p.count, 0);
            continue;
        }
        EXPECT_EQ(p.left, c.left);
        EXPECT_EQ(p.top, c.upper);
        EXPECT_EQ(p.right, c.right);
        EXPECT_EQ(p.bottom, c.lower);
        // The four edges alone would also fit a box with holes. The first case needs 16 x 32 = 512
        // texels.
        EXPECT_EQ(p.count, (c.right - c.left + 1) * (c.lower - c.upper + 1)) << "every texel of the box";
        EXPECT_EQ(At(body, c.left, c.upper), kMud) << "mud is the brush's own value";
    }
}

TEST_F(DirtStamps, TransparentBrushTexelsAndAMissingBrushOrBodyPaintNothing)
{
    QV_SURFACE* body = Body(0, 16, 64);
    QV_SURFACE* brush = Surface(32, 32, 16, 0);
    MuddyUp_StampMud(brush, 0, {0, 0, 32, 32}, 64);
    EXPECT_EQ(PaintedIn(body, kPaint).count, 0) << "brush texel 0 is transparent";
    EXPECT_EQ(gCarDirtState[0].uDirty, 1) << "the slot waits for an upload all the same";
    MuddyUp_StampMud(nullptr, 0, {0, 0, 32, 32}, 64);
    // Only the slot lets go of the surface; the local pointer still reads it, so the last check
    // covers both the missing brush and the missing body.
    gCarDirtState[0].pBodySurface = nullptr;
    MuddyUp_StampMud(Surface(32, 32, 16, kMud), 0, {0, 0, 32, 32}, 64);
    EXPECT_EQ(PaintedIn(body, kPaint).count, 0);
}

// Every stamp over a row of each texel value: the protected ones stay as they are.
TEST_F(DirtStamps, ProtectedTexelsAreNeverChanged)
{
    struct Case {
        const char* what;
        DWORD bits;
        MUDDY_TEXEL_FORMAT format;
        // Values that mud, snow and dust must all leave alone. In the 16-bit cases the nonzero one
        // equals the third number of the format.
        std::vector<DWORD> kept;
        // An unprotected value that must change, which shows that the stamp did reach the row. In
        // both RGB layouts 0x800 is a dark red, and 1 is the same in BGR.
        DWORD painted;
    };
    const Case cases[] = {
        {"8-bit: indices 0 to 4", 8, {0, 0, 1}, {0, 1, 2, 3, 4}, 5},
        {"5-6-5 RGB: 0 and 1", 16, {0, 1, 1}, {0, 1}, 0x800},
        {"5-6-5 BGR: 0 and 0x800", 16, {1, 1, 0x800}, {0, 0x800}, 1},
        {"5-5-5: 0 and 1", 16, {0, 0, 1}, {0, 1}, 0x800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gMuddyTexelFormat = c.format;
        // Table entries run from 200 to 249, so an 8-bit texel that goes through a table can't
        // come out as one of the low indices under test.
        for (MUDDY_CAR& car : gCarDirtState)
            for (int i = 0; i < kMuddyPalette; ++i)
                car.auSnowTable[i] = car.auDustTable[i] = static_cast<std::uint8_t>(200 + i % 50);
        // Full-scale colours lie far from the dark test texels. A texel already close to the
        // colour would stay put and look protected.
        gauSnowColour[0] = gauSnowColour[1] = gauSnowColour[2] = 31;
        gauDustColour[0] = gauDustColour[1] = gauDustColour[2] = 31;
        QV_SURFACE* brush = Surface(8, 8, c.bits, c.bits == 8 ? 9 : kMud);
        // Writes the kept values from column 0 of the top row with the paintable one after them,
        // and returns the row's length. Five kept indices give 6, so the paintable texel is in
        // column 5.
        auto protectedRow = [&](QV_SURFACE* body) {
            std::vector<DWORD> row = c.kept;
            row.push_back(c.painted);
            Paint(body->lpSurface, {row});
            return row.size();
        };
        // 0 is mud, 1 snow and 2 dust. Each gets its own body, because the stamp before has
        // already changed the paintable texel.
        for (int stamp = 0; stamp < 3; ++stamp) {
            QV_SURFACE* body = Body(0, c.bits, 8, c.bits == 8 ? 9 : kPaint);
            const std::size_t n = protectedRow(body);
            if (stamp == 0)
                MuddyUp_StampMud(brush, 0, {0, 0, 8, 8}, 8);
            else
                MuddyUp_StampTint(brush, 0, {0, 0, 8, 8}, 8, stamp == 1 ? TINT_SNOW : TINT_DUST);
            for (std::size_t x = 0; x < c.kept.size(); ++x)
                EXPECT_EQ(At(body, static_cast<int>(x), 0), c.kept[x]) << "stamp " << stamp;
            EXPECT_NE(At(body, static_cast<int>(n - 1), 0), c.painted) << "stamp " << stamp;
        }
    }
}

// The table is indexed by the texel already on the body, not by the brush: 7 gives 107 for snow
// and 157 for dust, and a second snow stamp looks up 107 and gives 207.
TEST_F(DirtStamps, EightBitSnowAndDustTakeTheSlotsTables)
{
    QV_SURFACE* body = Body(0, 8, 8, 7);
    for (int i = 0; i < kMuddyPalette; ++i) {
        gCarDirtState[0].auSnowTable[i] = static_cast<std::uint8_t>(i + 100);
        gCarDirtState[0].auDustTable[i] = static_cast<std::uint8_t>(i + 150);
    }
    QV_SURFACE* brush = Surface(8, 8, 8, 1);
    MuddyUp_StampTint(brush, 0, {0, 0, 8, 4}, 8, TINT_SNOW);
    MuddyUp_StampTint(brush, 0, {0, 4, 8, 4}, 8, TINT_DUST);
    EXPECT_EQ(At(body, 3, 1), 107u);
    EXPECT_EQ(At(body, 3, 6), 157u);
    MuddyUp_StampTint(brush, 0, {0, 0, 8, 4}, 8, TINT_SNOW);
    EXPECT_EQ(At(body, 3, 1), 207u) << "each stamp one more step";
}

// Snow (112, 120, 104) in the channel widths, stamped once on a texel.
TEST_F(DirtStamps, SixteenBitTexelsStepTowardTheColourInEachLayout)
{
    struct Case {
        const char* what;
        MUDDY_TEXEL_FORMAT format;
        std::uint8_t colour[3];
        DWORD texel;
        DWORD expected;
    };
    // A step is 6 units along the line to the colour, each channel cut toward zero. In 5-6-5 red
    // and blue differences are doubled to match green's six bits: red (14 - 31) x 2 = -34, and -34
    // x 6 / (2 x 52) is -1, so 31 becomes 30. In 5-5-5 nothing is doubled: -17 x 6 / 26 is -3, so
    // 31 becomes 28. The last texel is 3 away, too near to move.
    const Case cases[] = {
        // d = (-34, 30, 26), distance 52: red -204/104, green 180/52, blue 156/104.
        {"5-6-5 RGB red", {0, 1, 1}, {14, 30, 13}, 0xF800, 30u << 11 | 3u << 5 | 1},
        {"5-6-5 BGR red", {1, 1, 0x800}, {14, 30, 13}, 0x001F, 1u << 11 | 3u << 5 | 30},
        // d = (-17, 15, 13), distance 26.
        {"5-5-5 red", {0, 0, 1}, {14, 15, 13}, 0x7C00, 28u << 10 | 3u << 5 | 3},
        {"within 5 of the colour", {0, 1, 1}, {14, 30, 13}, 14u << 11 | 27u << 5 | 13, 14u << 11 | 27u << 5 | 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gMuddyTexelFormat = c.format;
        std::memcpy(gauSnowColour, c.colour, 3);
        QV_SURFACE* body = Body(0, 16, 8, c.texel);
        MuddyUp_StampTint(Surface(8, 8, 16, kMud), 0, {0, 0, 8, 8}, 8, TINT_SNOW);
        EXPECT_EQ(At(body, 4, 4), c.expected);
    }
}

// The seam band of a rear stamp: rows strictly inside it thin out.
TEST_F(DirtStamps, RearStampsThinOutInTheSeamBand)
{
    QV_SURFACE* brush = Surface(32, 32, 16, kMud);
    {
        SCOPED_TRACE("mud keeps the texels whose offsets multiply to a multiple of 32");
        QV_SURFACE* body = Body(0, 16, 64);
        // The stamp starts exactly on the band's first row, so it isn't dropped as one starting
        // inside would be. At row offset 4 the columns 0, 8, 16 and 24 survive, hence 4 texels.
        MuddyUp_StampMudRear(brush, 0, {0, 10, 32, 32}, 0, 10, 20, 64);
        // Row offsets 1 to 9 lie in the band: 1, 2, 1, 4, 1, 2, 1, 8, 1 painted texels of 32.
        EXPECT_EQ(PaintedIn(body, kPaint, 0, 11, 64, 20).count, 1 + 2 + 1 + 4 + 1 + 2 + 1 + 8 + 1);
        // The stamp covers rows 10 to 41, which leaves 22 rows from row 20 on.
        EXPECT_EQ(PaintedIn(body, kPaint, 0, 20, 64, 64).count, 32 * 22) << "rows from the band's edge paint fully";
        EXPECT_EQ(PaintedIn(body, kPaint, 0, 10, 64, 11).count, 32) << "the band's own edge row paints fully";
    }
    {
        SCOPED_TRACE("snow and dust paint one candidate in 34 in the band's rows, edges included");
        QV_SURFACE* body = Body(0, 16, 64);
        MuddyUp_StampTintRear(brush, 0, {0, 10, 32, 32}, 0, 10, 20, 64, TINT_DUST);
        // Here both edge rows are thinned, unlike with mud: rows 10 to 20 are 11 rows, or 352
        // candidates. 352 / 34 is 10, and one more may fall in, depending on where the count of 34
        // stands at the start.
        const int painted = PaintedIn(body, kPaint, 0, 10, 64, 21).count;
        EXPECT_GE(painted, 11 * 32 / 34);
        EXPECT_LE(painted, 11 * 32 / 34 + 1);
        EXPECT_EQ(PaintedIn(body, kPaint, 0, 21, 64, 64).count, 32 * 21);
    }
    {
        SCOPED_TRACE("a stamp that starts inside the band is mostly dropped");
        int kept = 0;
        // Whether a stamp is kept is a matter of chance, so 200 tries should keep about 20; the
        // bounds are wide enough to allow for the spread.
        for (int i = 0; i < 200; ++i) {
            QV_SURFACE* body = Body(0, 16, 64);
            MuddyUp_StampMudRear(brush, 0, {0, 12, 32, 32}, 0, 10, 20, 64);
            kept += PaintedIn(body, kPaint).count > 0;
        }
        EXPECT_GT(kept, 5) << "one in ten is kept";
        EXPECT_LT(kept, 40);
    }
}

// Runs whole passes on a laid-out body: a test adds dirt to a corner, calls the pass, then reads
// the splat counts and the painted areas. Adding only stores the amount; the pass spends it.
class DirtPasses : public DirtFixture {
protected:
    void SetUp() override
    {
        DirtFixture::SetUp();
        m_body = Body();
        Brushes();
        SetKestraDirtLayout(gCarDirtState[0]);
        // The snow pass holds its amount back while its flag is clear, so the tables count as
        // built from the start.
        gCarDirtState[0].boSnowReady = 1;
        gCarDirtState[0].boDustReady = 1;
        gMuddyBudgets = {800, 3, 500, 8, 1600, 170, 4, 20, 8, 50};
    }

    MUDDY_DIRT& Dirt(int corner, int kind) { return gCarDirtState[0].aDirt[corner][kind]; }
    Painted LeftSide() const { return PaintedIn(m_body, kPaint, 0, 0, 256, 64); }
    Painted FloorPan() const { return PaintedIn(m_body, kPaint, 0, 96, 256, 164); }
    // Starts 4 rows above the rear's top edge at 200, so that paint spilling over the edge is seen
    // and not cut off by the window.
    Painted Rear() const { return PaintedIn(m_body, kPaint, 0, 196, 256, 256); }

    // The steer is given as a fraction of full and turned into fixed point here.
    void Mud(int corner, int amount, double steer)
    {
        MuddyUp_AddBodyDirt(0, corner, amount, static_cast<std::int32_t>(steer * QV_FIXED_ONE));
    }

    QV_SURFACE* m_body = nullptr;
    // Zeroed, which the passes don't take for reverse; a test that needs reverse sets the gear
    // itself.
    CAR_MECHANICS m_mechanics{};
};

TEST_F(DirtPasses, BelowHalfASteerTheSidesTakeNoMudAndFromHalfTheyDo)
{
    Mud(0, 60, 0.49);
    MuddyUp_PaintMud(&m_mechanics, nullptr, 0);
    EXPECT_EQ(LeftSide().count, 0) << "dead zone";
    EXPECT_EQ(Dirt(0, DIRT_MUD).nSplats, 0);
    EXPECT_EQ(Dirt(0, DIRT_MUD).nAmount, 0) << "the amount is spent all the same";

    // The first pass left no amount behind, so the 10 splats below come from this 60 alone.
    Mud(0, 60, 0.5);
    MuddyUp_PaintMud(&m_mechanics, nullptr, 0);
    const Painted side = LeftSide();
    EXPECT_GT(side.count, 0);
    EXPECT_EQ(Dirt(0, DIRT_MUD).nSplats, 10) << "one splat for every 6 of the amount";
    // The reach is 80 x 0.5 / 0.7 = 57 texels from the front edge at 150; a stamp reaches 16
    // either side of its centre and jitters by 8 at most.
    EXPECT_GE(side.left, 150 - 24);
    EXPECT_LE(side.right, 150 + 57 + 24);
    EXPECT_LE(side.bottom, 60) << "nothing below the sill";
}

TEST_F(DirtPasses, InReverseTheSideMudFallsOutsideItsWindowAndTheRearTakesNone)
{
    m_mechanics.nGear = kGearReverse;
    Mud(0, 60, 1.0);
    Mud(2, 60, 1.0);
    MuddyUp_PaintMud(&m_mechanics, nullptr, 0);
    EXPECT_EQ(LeftSide().count, 0);
    EXPECT_EQ(Dirt(0, DIRT_MUD).nSplats, 10) << "the splats count though none lands";
    EXPECT_EQ(Rear().count, 0);
    EXPECT_EQ(Dirt(2, DIRT_MUD).nSplats, 0);
}

// A side 20 texels wide never reaches 32: its corner's count then only tells the floor pan.
TEST_F(DirtPasses, TheCapsEndTheMudOfASideAndOfTheFloorPan)
{
    // The count is the corner's splats before the pass. The floor pan stops at 170 and the side at
    // 240, so each pair of cases stands just below and just at one cap. By the reach rule above,
    // 20 x 1 / 0.7 is 28, short of the 32 a side needs.
    struct Case {
        int count;
        int sideWidth;
        bool side;
        bool floor;
    };
    const Case cases[] = {{169, 20, false, true}, {170, 20, false, false}, {239, 80, true, false},
                          {240, 80, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // The body and the corner's count are shared by the cases, so both are set afresh before
        // each pass.
        Fill(m_body->lpSurface, kPaint);
        gCarDirtState[0].aRegion[REGION_LEFT_SIDE].nRight = 150 + c.sideWidth;
        Dirt(0, DIRT_MUD).nSplats = c.count;
        Mud(0, 60, 1.0);
        MuddyUp_PaintMud(&m_mechanics, nullptr, 0);
        EXPECT_EQ(LeftSide().count > 0, c.side);
        EXPECT_EQ(FloorPan().count > 0, c.floor);
        EXPECT_EQ(Dirt(0, DIRT_MUD).nAmount, 0) << "mud past the cap is thrown away";
    }
}

TEST_F(DirtPasses, TheRearTakesMudFromItsBottomUpAndSnowWaitsForItsTable)
{
    Mud(2, 60, 1.0);
    Mud(3, 60, 1.0);
    MuddyUp_PaintMud(&m_mechanics, nullptr, 0);
    const Painted rear = Rear();
    EXPECT_GT(rear.count, 0);
    // The measured window begins at row 196, so this can fail if mud climbs past the edge.
    EXPECT_GE(rear.top, 200) << "nothing above the rear's top edge";
    EXPECT_EQ(Dirt(2, DIRT_MUD).nSplats, 10);

    gCarDirtState[0].boSnowReady = 0;
    MuddyUp_AddSprayDirt(0, 0, 30, QV_FIXED_ONE);
    MuddyUp_PaintSnow(&m_mechanics, nullptr, 0);
    EXPECT_EQ(Dirt(0, DIRT_SNOW).nAmount, 30) << "kept until the table is built";
    gCarDirtState[0].boSnowReady = 1;
    // Wipes off the mud, so that the last count can come only from the snow. Its 30 make 10
    // splats, one for every 3, where mud takes 6.
    Fill(m_body->lpSurface, kPaint);
    MuddyUp_PaintSnow(&m_mechanics, nullptr, 0);
    EXPECT_EQ(Dirt(0, DIRT_SNOW).nAmount, 0);
    EXPECT_EQ(Dirt(0, DIRT_SNOW).nSplats, 10);
    EXPECT_GT(PaintedIn(m_body, kPaint).count, 0);
}

TEST_F(DirtPasses, ARegionNeverReadTakesNoSplats)
{
    // An all-zero region stands for one that was not read.
    std::memset(gCarDirtState[0].aRegion, 0, sizeof gCarDirtState[0].aRegion);
    // Every corner gets all three kinds of dirt at full steer, so neither the dead zone nor an
    // empty amount can explain a clean body. The mud counts must stay 0 too: unlike side mud in
    // reverse, these splats don't use up the cap.
    for (int corner = 0; corner < kMuddyCorners; ++corner) {
        Mud(corner, 60, 1.0);
        MuddyUp_AddSprayDirt(0, corner, 60, QV_FIXED_ONE);
        MuddyUp_AddWheelDirt(0, corner, 60, QV_FIXED_ONE);
    }
    MuddyUp_PaintMud(&m_mechanics, nullptr, 0);
    MuddyUp_PaintSnow(&m_mechanics, nullptr, 0);
    MuddyUp_PaintDust(&m_mechanics, nullptr, 0);
    EXPECT_EQ(PaintedIn(m_body, kPaint).count, 0);
    for (int corner = 0; corner < kMuddyCorners; ++corner)
        EXPECT_EQ(Dirt(corner, DIRT_MUD).nSplats, 0) << corner;
}

}  // namespace
