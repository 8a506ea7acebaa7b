/*
 * Pins chosen entries of the surface and tyre tables to their exact stored integers. The tables
 * are read directly, with no fixture or set-up, and share the surface kind as an index, so a row
 * inserted or moved in one of them shows up as a mismatch here.
 */
#include "game/car/surfaces.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Surfaces, NamesRunFromDryTarmacToNo119)
{
    EXPECT_STREQ(gapszSurfaceName[DRY_TARMAC], "DRY_TARMAC");
    EXPECT_STREQ(gapszSurfaceName[SEA], "SEA");
    EXPECT_STREQ(gapszSurfaceName[119], "NO_119");
}

// The expected numbers are decimals times 65536 with the fraction dropped, not rounded: 0.24 gives
// 15728.64 and is stored as 15728, and 1.6 gives 104857.6 and is stored as 104857.
TEST(Surfaces, ValuesAreTruncatedSixteenSixteen)
{
    struct Case {
        SURFACE_KIND surface;
        std::int32_t along, across, sideways, drag, steer;
        std::uint8_t leanStarts, fullLean;
    };
    const Case cases[] = {
        {DRY_TARMAC, 15728, 13107, 3 * 65536, 0, 13107, 75, 100},
        {ICE, 13107, 10485, 72089, 0, 9830, 80, 140},
        {SEA, 15728, 13107, 137625, 5 * 65536, 32768, 75, 100},
        {DRY_ROCK, 15728, 13107, 137625, 0, 32768, 20, 50},
        {COLLIDE_TREE, 15728, 13107, 104857, 0, 13107, 75, 100},
    };
    for (const Case& c : cases) {
        const SURFACE_PHYSICS& p = gaSurfacePhysics[c.surface];
        EXPECT_EQ(p.along.nStatic, c.along) << gapszSurfaceName[c.surface];
        EXPECT_EQ(p.across.nStatic, c.across) << gapszSurfaceName[c.surface];
        // One sideways factor is expected in both the along and the across entry of a surface.
        EXPECT_EQ(p.along.nSideways, c.sideways) << gapszSurfaceName[c.surface];
        EXPECT_EQ(p.across.nSideways, c.sideways) << gapszSurfaceName[c.surface];
        EXPECT_EQ(SURFACE_DRAG[c.surface], c.drag) << gapszSurfaceName[c.surface];
        EXPECT_EQ(SURFACE_STEER_FACTOR[c.surface], c.steer) << gapszSurfaceName[c.surface];
        EXPECT_EQ(SURFACE_ROLL_THRESHOLDS[c.surface][0], c.leanStarts) << gapszSurfaceName[c.surface];
        EXPECT_EQ(SURFACE_ROLL_THRESHOLDS[c.surface][1], c.fullLean) << gapszSurfaceName[c.surface];
    }
}

TEST(Surfaces, TyreRowsSayHowEachTyreSuitsASurface)
{
    EXPECT_EQ(TYRE_GRIP_TABLE[0][DRY_TARMAC][0], 0);
    EXPECT_EQ(TYRE_GRIP_TABLE[0][DRY_TARMAC][2], 0);
    // Tyre 3 has 0.1 (6553.6, cut to 6553) and 0.6 (39321.6, cut to 39321) here, where tyre 0 has
    // zero in both columns.
    EXPECT_EQ(TYRE_GRIP_TABLE[3][DRY_TARMAC][0], 6553);
    EXPECT_EQ(TYRE_GRIP_TABLE[3][DRY_TARMAC][2], 39321);
    EXPECT_EQ(TYRE_GRIP_TABLE[1][WET_GRASS1][0], 655);
    EXPECT_EQ(TYRE_GRIP_TABLE[1][WET_GRASS1][2], 32768);
    // The middle column is checked for every tyre and surface, so a value that slips over from a
    // neighbouring column is caught.
    for (int tyre = 0; tyre < kTyreTypeCount; ++tyre)
        for (int surface = 0; surface < kSurfaceCount; ++surface)
            EXPECT_EQ(TYRE_GRIP_TABLE[tyre][surface][1], 0) << tyre << " " << surface;
}

}  // namespace
