// The wheels of the demo car loaded through the game's car loading: the tyre groups and tread
// vertices found, the looks a wheel goes through with what it picks up, and its tread tiles.
#include "game/fx/muddywheels.h"
#include "game/fx/particles.h"

#include "engine/3d/model.h"
#include "game/flow/demo_car.h"
#include "game/fx/effects.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Loads the demo car through the game's own loader, sets by hand what its wheels have picked up,
// and reads back the tyre textures and tread coordinates they then show. A test writes weights
// into gaEffectCar, runs MuddyUp_UpdateWheels for car 0, and compares the wheel groups in
// gCarDirtState with the looks kept in gMuddyWheels. Load has to come before Texture, which
// follows group pointers that are set only once the wheels have been found.
class MuddyWheels : public DemoCarTest {
protected:
    void SetUp() override
    {
        DemoCarTest::SetUp();
        // The weights are global and outlive a test, so they are cleared on both sides of it; mud
        // left behind would colour the first pass of the next one.
        std::memset(gaEffectCar, 0, sizeof gaEffectCar);
    }

    void TearDown() override
    {
        std::memset(gaEffectCar, 0, sizeof gaEffectCar);
        DemoCarTest::TearDown();
    }

    void Load()
    {
        WriteKestra();
        ASSERT_EQ(LoadCars(1), 1);
        ASSERT_EQ(gCarDirtState[0].boWheelsReady, 1);
    }

    static std::int32_t Texture(int wheel, int blur) { return gCarDirtState[0].apWheelGroup[wheel][blur]->nTexture; }
    static std::int16_t Look(WHEEL_LOOK look, int blur) { return gMuddyWheels[0].aanLook[look][blur]; }
    // Points into the live weights, so an assignment through it is what the next update reads.
    static std::int32_t* Weights(int wheel) { return gaEffectCar[0].aaWeight[wheel]; }
};

TEST_F(MuddyWheels, EachWheelHasItsTyreGroupsAndItsTreadCornersAndStartsClean)
{
    Load();
    const MUDDY_WHEELS& wheels = gMuddyWheels[0];
    for (int look = 0; look < kWheelLooks; ++look)
        for (int blur = 0; blur < 2; ++blur)
            EXPECT_NE(wheels.aanLook[look][blur], 0) << "the low-profile tyre pictures: " << look << blur;
    for (int w = 0; w < kCarWheels; ++w) {
        SCOPED_TRACE(w);
        ASSERT_NE(gCarDirtState[0].apWheelGroup[w][0], nullptr);
        ASSERT_NE(gCarDirtState[0].apWheelGroup[w][1], nullptr);
        // The modulo pairs wheel 3 with wheel 0; a group shared by two neighbours would change
        // both looks at once.
        EXPECT_NE(gCarDirtState[0].apWheelGroup[w][0], gCarDirtState[0].apWheelGroup[(w + 1) % 4][0])
            << "every wheel's look changes alone";
        EXPECT_EQ(Texture(w, 0), Look(LOOK_CLEAN, 0));
        EXPECT_EQ(Texture(w, 1), Look(LOOK_CLEAN, 1));
        ASSERT_NE(wheels.aWheel[w].pTread, nullptr);
        // Four tread faces round the rim, each with one vertex at each corner of its tile.
        for (int corner = 0; corner < kTreadCorners; ++corner)
            EXPECT_EQ(wheels.aWheel[w].anTread[corner], 4) << corner;
        EXPECT_EQ(wheels.aWheel[w].uClean, 1);
    }
    EXPECT_NE(wheels.anTreadTexture[0], 0);
    EXPECT_EQ(wheels.anTreadTexture[3], wheels.anTreadTexture[0]) << "one tread texture for every level";
}

TEST_F(MuddyWheels, AWheelModelWithoutItsBlurredTyreGetsNoWheelDirt)
{
    // The file name x only serves to obtain the folder.
    const std::filesystem::path cars = std::filesystem::path(home.Make("d/game/objects/cars/x")).parent_path();
    WriteKestra();
    C3dModelSpec car = MakeCarC3d();
    car.textures[kC3dCarBody].name = mkdata::CarBodyTextureName(0, false);
    // Only the blurred tyre's texture is renamed. The car still loads, but its wheels are reported
    // and left without dirt.
    car.textures[kC3dCarTyreBlur].name = "WHLSPIN";
    ASSERT_TRUE(mkdata::WriteBytes((cars / "KESDAY.C3D").string(), WriteC3d(car)));
    ReportCapture reports;
    ASSERT_EQ(LoadCars(1), 1);
    EXPECT_TRUE(reports.Has("Failed to locate wheel segments no wheel texture switches"));
    EXPECT_EQ(gCarDirtState[0].boWheelsReady, 0);
}

// What wheel 0 picks up, pass after pass, and the look it then shows.
TEST_F(MuddyWheels, AWheelTurnsDustyOnlyFromCleanMuddyFromEitherAndCleanOnlyInWater)
{
    Load();
    struct Step {
        const char* what;
        std::int32_t mud, dust, gravelDust, wet;
        WHEEL_LOOK look;
    };
    // The steps build on each other, since the look is not reset between them. Dust of 30 leaves
    // the wheel clean, 30 + 20 = 50 turns it dusty, and the later 60 cannot turn a muddy wheel
    // back.
    const Step steps[] = {
        {"a little dust: still clean", 0, 30, 0, 0, LOOK_CLEAN},
        {"dust and gravel dust reach level 2", 0, 30, 20, 0, LOOK_DUSTY},
        {"mud over the dust", 50, 0, 0, 0, LOOK_MUDDY},
        {"dust again: a muddy wheel stays muddy", 0, 60, 0, 0, LOOK_MUDDY},
        {"water washes it", 0, 0, 0, 1, LOOK_CLEAN},
        {"mud of level 2 on a clean wheel", 25, 0, 0, 0, LOOK_MUDDY},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // All four weights are written at every step, so only the wheel's look carries over from
        // the step before.
        Weights(0)[WEIGHT_MUD] = step.mud;
        Weights(0)[WEIGHT_DUST] = step.dust;
        Weights(0)[WEIGHT_GREY_GRAVEL_DUST] = step.gravelDust;
        Weights(0)[WEIGHT_WET] = step.wet;
        MuddyUp_UpdateWheels(0);
        EXPECT_EQ(Texture(0, 0), Look(step.look, 0));
        EXPECT_EQ(Texture(0, 1), Look(step.look, 1));
        EXPECT_EQ(Texture(1, 0), Look(LOOK_CLEAN, 0)) << "the other wheels picked up nothing";
    }
}

TEST_F(MuddyWheels, TheTreadTakesTheTileOfItsMudLevelAVertexAPassAfterTheFirst)
{
    Load();
    const TREAD_LAYOUT& layout = kTreadLayouts[0];
    // Levels count from 1 and tiles from 0, so level 4 reads tiles[3]; the division brings the
    // tile's edge to the scale of the vertex coordinate.
    auto lowV = [&](int level) { return layout.tiles[level - 1].lowV / static_cast<float>(kTreadTileScale); };
    auto topLeftV = [](int wheel, int i) { return gMuddyWheels[0].aWheel[wheel].aapTread[0][i]->tv; };

    Weights(0)[WEIGHT_MUD] = 60;  // mud level 3: the muddiest tile
    Weights(1)[WEIGHT_MUD] = 60;
    MuddyUp_UpdateWheels(0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(topLeftV(0, i), lowV(4)) << "the first wheel's first pass moves its whole tread";
    int moved = 0;
    for (int i = 0; i < 4; ++i)
        moved += topLeftV(1, i) == lowV(4);
    // Wheel 1 has the same mud as wheel 0, yet only one of its four vertices at this corner has
    // reached the new tile.
    EXPECT_EQ(moved, 1) << "the other wheels move one vertex a pass";
    // Three more passes make four, one for each vertex at the corner.
    for (int pass = 0; pass < 3; ++pass)
        MuddyUp_UpdateWheels(0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(topLeftV(1, i), lowV(4)) << i;

    struct Case {
        std::int32_t mud, dust;
        int level;
    };
    // The tread follows the present weights both ways: with no mud or dust it drops from tile 4 to
    // tile 2 without any water, and dust of 50 takes it to tile 1, below the clean one.
    for (const Case c : {Case{0, 0, 2}, Case{25, 0, 3}, Case{0, 50, 1}}) {
        SCOPED_TRACE(c.level);
        Weights(1)[WEIGHT_MUD] = c.mud;
        Weights(1)[WEIGHT_DUST] = c.dust;
        for (int pass = 0; pass < 4; ++pass)
            MuddyUp_UpdateWheels(0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(topLeftV(1, i), lowV(c.level)) << i;
    }
}

}  // namespace
