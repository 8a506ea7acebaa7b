// The per-surface effect weights, the stage's totals over the surfaces its surface file names,
// the image sets those totals load, and where each set's files are looked for.
#include "game/fx/effectimages.h"

#include "engine/sys/file.h"
#include "game/car/surfaces.h"
#include "game/flow/stagefixture.h"
#include "game/fx/particles.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Surface numbers lead to weights, weights to stage totals, and totals to the image sets that get
// loaded; the tests follow that path one stage at a time. SetTrackSurfaceEffects fills
// gaStageEffectTotals and gaboSurfacePresent, which are globals that outlive a test, so it has to
// run before LoadEffectImages and before any total is read. EffectImageName is checked apart from
// this, as its answer depends on its arguments.
TEST(SurfaceEffectWeights, EachTableHoldsItsSurfaces)
{
    struct Case {
        int table;
        int surface;
        int weight;
    };
    const Case cases[] = {
        {WEIGHT_MUD, INDONESIA_WET_MUD, 25}, {WEIGHT_MUD, DAMP_MUD, 6},          {WEIGHT_MUD, DRY_MUD1, 0},
        {WEIGHT_WET, WET_TARMAC, 4},         {WEIGHT_WET, SHALLOW_WATER, 50},    {WEIGHT_WET, NO_19, 99},
        {WEIGHT_WET, NO_87, 99},             {WEIGHT_WET, COLLIDE_WOOD, 99},     {WEIGHT_WET, COLLIDE_WIRE, 0},
        {WEIGHT_WET, DRY_TARMAC, 0},         {WEIGHT_DUST, NO_4, 13},            {WEIGHT_DUST, DUSTY_TARMAC, 7},
        {WEIGHT_LOOSE_SAND, BEACH_SAND, 13}, {WEIGHT_DRY_SNOW, GRAVEL_AND_SNOW_ROAD, 3},
        {WEIGHT_GRASS1, QUARRY_AND_GRASS, 3}, {WEIGHT_GRASS2, WET_GRASS2, 15},   {WEIGHT_LEAVES, DRY_LEAVES_ON_DRY_GRASS_1, 15},
        {WEIGHT_MULCH, MULCH, 20},           {WEIGHT_GREY_GRAVEL, DRY_GRASS1_AND_BIG_GREY_GRAVEL, 30},
        {WEIGHT_RED_GRAVEL, QUARRY_ROAD_MERGE, 20}, {WEIGHT_GREY_GRAVEL_DUST, DRY_DUSTY_GREY_GRAVEL_ROAD, 10},
        {WEIGHT_RED_GRAVEL_DUST, DUSTY_ROCKY_RED_GRAVEL, 7},
    };
    // A sample of rows is enough to catch a table shifted by an entry or two tables swapped, since
    // the rows pick surfaces spread over the list and include zeros.
    for (const Case& c : cases)
        EXPECT_EQ(SURFACE_EFFECT_WEIGHTS[c.table][c.surface], c.weight) << c.table << " " << gapszSurfaceName[c.surface];
    for (int surface = 0; surface < kSurfaceCount; ++surface)
        EXPECT_EQ(SURFACE_EFFECT_WEIGHTS[WEIGHT_SOLID_SAND][surface], 0) << "no surface is solid sand";
}

TEST(SurfaceEffectWeights, TheStageTotalsAddEachSurfaceItUsesOnce)
{
    // Dusty tarmac is listed twice but must count once: 7 for it and 7 for the dry grass make 14,
    // where counting the repeat would give 21. The closing 200 must add nothing to the totals
    // checked below.
    const std::vector<std::uint8_t> surfaces = {DRY_TARMAC, DUSTY_TARMAC, DUSTY_TARMAC, DRY_GRASS1, 200};
    SetTrackSurfaceEffects(surfaces.data(), static_cast<std::uint32_t>(surfaces.size()));
    EXPECT_EQ(gaStageEffectTotals[WEIGHT_DUST], 7 + 7) << "dusty tarmac once, dry grass once";
    EXPECT_EQ(gaStageEffectTotals[WEIGHT_GRASS1], 15);
    EXPECT_EQ(gaStageEffectTotals[WEIGHT_WET], 0);
    EXPECT_TRUE(gaboSurfacePresent[DUSTY_TARMAC]);
    EXPECT_FALSE(gaboSurfacePresent[WET_TARMAC]);

    // The second call runs on the totals and flags the first one left, so it shows that they are
    // cleared and not added to.
    const std::uint8_t tarmac[] = {DRY_TARMAC};
    SetTrackSurfaceEffects(tarmac, 1);
    for (int table = 0; table < kStageEffectTotals; ++table)
        EXPECT_EQ(gaStageEffectTotals[table], 0) << "a stage of dry tarmac throws nothing; each stage starts again";
    EXPECT_FALSE(gaboSurfacePresent[DUSTY_TARMAC]);
}

TEST(EffectImages, EachSetIsLookedForInItsCountryOrInItsCommonFolder)
{
    struct Case {
        int set;
        int index;
        int country;
        bool fallback;
        const char* name;  // null: the set has no such name
    };
    // File numbers do not all start alike: dust index 3 is file 3, but clod index 0 is clota1 and
    // gravel index 0 is 01. The fallback flag asks for the second place to look, and a set with a
    // single place, such as the clods, answers false. For red gravel the country changes the first
    // place too.
    const Case cases[] = {
        {IMAGES_DUST, 3, 3, false, "images\\AU\\Dust\\Dstcors3.bmp"},
        {IMAGES_DUST, 3, 3, true, "images\\Dust\\Dstcors3.bmp"},
        {IMAGES_CLOD_A, 0, 0, false, "images\\clota1.bmp"},
        {IMAGES_CLOD_B, 7, 0, false, "images\\clotb8.bmp"},
        {IMAGES_CLOD_B, 7, 0, true, nullptr},
        {IMAGES_WATER_SPLASH, 31, 0, false, "images\\Wsplsh9\\31.bmp"},
        {IMAGES_GRASS2, 4, 0, false, "images\\Grass1\\Grass04.bmp"},
        {IMAGES_MULCH, 15, 8, false, "images\\SP\\MlchScrb\\Mulch15.bmp"},
        {IMAGES_GREY_GRAVEL, 0, 4, false, "images\\SW\\Grav\\SWGrav01.bmp"},
        {IMAGES_GREY_GRAVEL, 0, 4, true, "images\\NzGravel\\NzGrav01.bmp"},
        {IMAGES_RED_GRAVEL, 1, 0, false, "images\\NZ\\Grav\\NZGrav02.bmp"},
        {IMAGES_RED_GRAVEL, 1, 5, false, "images\\AusGravel\\AusGrv02.bmp"},
        {IMAGES_RED_GRAVEL, 1, 5, true, "images\\Gr\\RedGrav\\GrRedGrav02.bmp"},
        {IMAGES_RED_GRAVEL_DUST, 0, 6, false, "images\\IN\\Dust\\Dstcors0.bmp"},
    };
    for (const Case& c : cases) {
        char name[128] = {};
        const bool named = EffectImageName(name, sizeof name, c.set, c.index, c.country, c.fallback);
        EXPECT_EQ(named, c.name != nullptr) << c.set;
        // When no name is expected, the return value is all that counts and the buffer's content
        // is left unchecked.
        if (c.name != nullptr) {
            EXPECT_STREQ(name, c.name);
        }
    }
}

class EffectImageLoading : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        InsertDataDisc();
    }
};

TEST_F(EffectImageLoading, OnlyTheSetsTheStagesSurfacesNeedAreLookedFor)
{
    const std::uint8_t surfaces[] = {WET_TARMAC};
    SetTrackSurfaceEffects(surfaces, 1);
    // A leftover weight, planted so that the last check can show the load clearing it.
    gaEffectCar[0].aaWeight[0][WEIGHT_WET] = 9;
    // The capture must exist before the load, because the reports are the evidence: each splash
    // image that is looked for and missed leaves one.
    ReportCapture reports;
    LoadEffectImages();
    EXPECT_EQ(reports.Occurrences("Could not find images\\Wsplsh9\\"), 32) << "the splash set of the wet tarmac";
    // The shorter text matches a miss in any folder. Both counts being 32 therefore means that no
    // set but the splash was asked for.
    EXPECT_EQ(reports.Occurrences("Could not find"), 32) << "and no other set";
    EXPECT_EQ(gaEffectCar[0].aaWeight[0][WEIGHT_WET], 0) << "the wheels start dry";
}

}  // namespace
