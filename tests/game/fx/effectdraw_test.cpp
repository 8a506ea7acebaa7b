// How each kind of particle is drawn: its size and shape, its strength, the image its age has
// reached and the age at which it runs out of images and goes; where the wheels sit on the body.
#include "game/fx/effectdraw.h"

#include "engine/3d/actor.h"
#include "game/flow/stagecond.h"
#include "game/flow/stagefixture.h"
#include "game/fx/particles.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

namespace {

// Each test fills in the input by hand, makes one call and checks the plain values that come back,
// so nothing is rendered here. Most go through LookOfSprite, which turns a particle, its distance,
// a facing flag and a strength multiplier into a SPRITE_LOOK holding image, corners, alpha and the
// drawn and freed flags. The last test instead writes a wheel actor and body corners into car slot
// 0 and reads the factors SetupWheelFactors leaves in gaEffectCar. Distances, sizes and times are
// 16.16 fixed point, while ticks and alpha are plain integers.
constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr std::int32_t kNear = 10 * kOne;

// Fields not named here start at zero, among them size, variant and intensity. A dust cloud of
// zero intensity counts as too faint to draw, so tests that expect one to show must set uIntensity
// themselves.
EFFECT_SPRITE Sprite(std::uint8_t kind, int imageSet, std::int32_t time, int ticks)
{
    EFFECT_SPRITE sprite{};
    sprite.uKind = kind;
    sprite.nImageSet = imageSet;
    sprite.nTime = time;
    sprite.nTicks = ticks;
    sprite.uFlags = SPRITE_DRAW;
    return sprite;
}

class SpriteLooks : public StageFixture {
protected:
    // The stage conditions decide how strong a cloud looks, so they are worked out afresh for each
    // test, after the base fixture has set up the stage.
    void SetUp() override
    {
        StageFixture::SetUp();
        InitStageConditions();
    }
};

TEST_F(SpriteLooks, EachKindShowsTheImageOfItsAgeAndGoesWhenItsSetRunsOut)
{
    struct Case {
        const char* name;
        EFFECT_SPRITE sprite;
        int imageSet;  // of the look
        int image;     // -1: the particle goes
    };
    // Clods and stones carry no image set of their own: the look picks it from the kind and, for
    // mud, from the variant. At 23 ticks the clod is on its last image, 23 / 3 = 7, and one tick
    // later it has none left.
    EFFECT_SPRITE mudB = Sprite(EFFECT_MUD, kNoImageSet, 0, 23);
    mudB.uVariant = 1;
    // Rows come in pairs around a limit where they can. Grass at time 22 gives 22 x 0.7 = 15.4,
    // image 15, and at 23 gives 16.1, past its sixteen images. Spray at 12 gives 12 x 2.5 = 30,
    // and at 13 gives 32.5, past its 32.
    const Case cases[] = {
        {"a cloud's image follows its ticks", Sprite(EFFECT_DUST, IMAGES_DUST, 0, 5), IMAGES_DUST, 5},
        {"and stays on the last", Sprite(EFFECT_DUST, IMAGES_DUST, 0, 30), IMAGES_DUST, 7},
        {"loose sand jumps to its last image", Sprite(EFFECT_LOOSE_SAND, IMAGES_LOOSE_SAND, 0, 1), IMAGES_LOOSE_SAND, 7},
        {"a clod of the second variant", mudB, IMAGES_CLOD_B, 7},
        {"goes after 24 ticks", Sprite(EFFECT_MUD, kNoImageSet, 0, 24), IMAGES_CLOD_A, -1},
        {"a stone lasts 64 ticks", Sprite(EFFECT_GREY_STONE, kNoImageSet, 0, 63), IMAGES_GREY_GRAVEL, 7},
        {"and goes then", Sprite(EFFECT_RED_STONE, kNoImageSet, 0, 64), IMAGES_RED_GRAVEL, -1},
        {"dry mud shows a new image each tick", Sprite(EFFECT_DRY_MUD, kNoImageSet, 0, 15), IMAGES_DRY_MUD, 15},
        {"for 16 ticks", Sprite(EFFECT_DRY_MUD, kNoImageSet, 0, 16), IMAGES_DRY_MUD, -1},
        {"leaves follow their time", Sprite(EFFECT_VEGETATION, IMAGES_LEAVES, 16 * kOne - 1, 0), IMAGES_LEAVES, 15},
        {"to 16", Sprite(EFFECT_VEGETATION, IMAGES_LEAVES, 16 * kOne, 0), IMAGES_LEAVES, -1},
        {"grass takes seven tenths of it", Sprite(EFFECT_VEGETATION, IMAGES_GRASS1, 22 * kOne, 0), IMAGES_GRASS1, 15},
        {"to 16", Sprite(EFFECT_VEGETATION, IMAGES_GRASS1, 23 * kOne, 0), IMAGES_GRASS1, -1},
        {"powder snow half its time", Sprite(EFFECT_POWDER_SNOW, IMAGES_DRY_SNOW, 31 * kOne, 0), IMAGES_DRY_SNOW, 15},
        {"a snow cloud has eight images", Sprite(EFFECT_SNOW_CLOUD, IMAGES_SNOW_CLOUD, 16 * kOne, 0), IMAGES_SNOW_CLOUD, -1},
        {"spray two and a half times its time", Sprite(EFFECT_SPRAY, IMAGES_WATER_SPLASH, 12 * kOne, 0), IMAGES_WATER_SPLASH, 30},
        {"to 32", Sprite(EFFECT_SPRAY, IMAGES_WATER_SPLASH, 13 * kOne, 0), IMAGES_WATER_SPLASH, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EFFECT_SPRITE sprite = c.sprite;
        // Strong enough that no cloud is dropped for being faint, which leaves age as the one
        // reason for a particle not to be drawn. kNear likewise lies inside the range where flung
        // pieces show.
        sprite.uIntensity = 100;
        const SPRITE_LOOK look = LookOfSprite(sprite, kNear, true, 1);
        EXPECT_EQ(look.freed, c.image < 0);
        EXPECT_EQ(look.drawn, c.image >= 0);
        // The image set is expected even for a particle that goes, whereas the image number means
        // something only while it lives.
        EXPECT_EQ(look.imageSet, c.imageSet);
        if (c.image >= 0) {
            EXPECT_EQ(look.image, c.image);
        }
    }
}

TEST_F(SpriteLooks, FlungPiecesAreDrawnOnlyBetweenThreeAndAHundredUnitsWhileCloudsAlwaysAre)
{
    for (std::uint8_t kind : {EFFECT_MUD, EFFECT_GREY_STONE, EFFECT_VEGETATION, EFFECT_POWDER_SNOW}) {
        // 58982 is 0.9 in 16.16, so the near case is 2.9 units, just short of three. The far case
        // is exactly 100, which already counts as too far.
        for (std::int32_t distance : {2 * kOne + 58982, 100 * kOne}) {
            // 100 ticks is beyond the life of a clod (24) and of a stone (64), yet neither is
            // freed: out of range, the look reports the piece as not drawn without ending it.
            const SPRITE_LOOK look = LookOfSprite(Sprite(kind, IMAGES_LEAVES, 0, 100), distance, true, 1);
            EXPECT_FALSE(look.drawn) << int(kind) << " at " << distance;
            EXPECT_FALSE(look.freed) << "it still ages and falls";
        }
    }
    EFFECT_SPRITE dust = Sprite(EFFECT_DUST, IMAGES_DUST, 0, 0);
    dust.uIntensity = 50;
    EXPECT_TRUE(LookOfSprite(dust, kOne, true, 1).drawn);
    // Spray needs no intensity to show, since its alpha is a fixed 110.
    EXPECT_TRUE(LookOfSprite(Sprite(EFFECT_SPRAY, IMAGES_WATER_SPLASH, 0, 0), 200 * kOne, true, 1).drawn);
}

TEST_F(SpriteLooks, ACloudGrowsAndShowsItsIntensityStrongerOnTheSmallestDisplayAndAtNight)
{
    EFFECT_SPRITE dust = Sprite(EFFECT_DUST, IMAGES_DUST, 10 * kOne, 3);
    // Growth per time unit: 10 units at 0.02 add 0.2 to the starting 0.2, so 0.4 is expected. kOne
    // / 50 truncates to 1310, and ten times that is 7 short of kOne / 5, hence the tolerance of
    // 16.
    dust.nSize = kOne / 50;
    dust.uIntensity = 60;
    SPRITE_LOOK look = LookOfSprite(dust, kNear, true, 1);
    EXPECT_EQ(look.alpha, 60);
    EXPECT_NEAR(look.cornerB[0], kOne / 5 + kOne / 5, 16) << "0.2 to start with and 0.02 a time unit";
    EXPECT_EQ(look.position.y, look.cornerB[0]) << "lifted by its size";
    // The last argument multiplies the intensity, 60 x 3 = 180. Below, 100 x 3 = 300 is held at
    // 255, the most an alpha can be.
    EXPECT_EQ(LookOfSprite(dust, kNear, true, 3).alpha, 180);
    dust.uIntensity = 100;
    EXPECT_EQ(LookOfSprite(dust, kNear, true, 3).alpha, 255);
    dust.uIntensity = 4;
    EXPECT_FALSE(LookOfSprite(dust, kNear, true, 1).drawn) << "too faint";
    // Uncapped, the cloud would be 0.2 + 1000 x 0.02 = 20.2 units. The size is worked out even
    // though intensity 4 leaves the cloud undrawn.
    dust.nTime = 1000 * kOne;
    EXPECT_EQ(LookOfSprite(dust, kNear, true, 1).cornerB[0], 2 * kOne) << "no bigger than 2.0";

    // The conditions have to be worked out again after the bonus is set, because the fixture did
    // so before it. The intensity is still 4, so the 80 expected next comes from the night minimum
    // alone.
    SetBonus(37, 7, true);
    InitStageConditions();
    EXPECT_EQ(LookOfSprite(dust, kNear, true, 1).alpha, 80) << "at night never fainter than 80";
    EXPECT_TRUE(LookOfSprite(dust, kNear, true, 1).drawn);
}

TEST_F(SpriteLooks, SprayLeansAwayFromTheCameraByItsSide)
{
    struct Case {
        bool facing;
        std::uint8_t side;
        std::int32_t a, b;  // corner A's and B's heights, in sizes
        int mirror;
    };
    // B stands four sizes above A in every row, and the camera's facing and the spray's side move
    // that span up or down and choose the mirroring. With a size of 0.25 the first row runs from
    // -1.0 to 0.
    const Case cases[] = {
        {true, kSprayLeftSide, -4, 0, 0},
        {true, kSprayRightSide, 0, 4, 1},
        {false, kSprayLeftSide, -1, 3, 1},
        {false, kSprayRightSide, -3, 1, 0},
    };
    for (const Case& c : cases) {
        EFFECT_SPRITE spray = Sprite(EFFECT_SPRAY, IMAGES_WATER_SPLASH, 0, 0);
        spray.nSize = kOne / 4;
        spray.uVariant = c.side;
        const SPRITE_LOOK look = LookOfSprite(spray, kNear, c.facing, 1);
        EXPECT_EQ(look.cornerA[1], c.a * spray.nSize) << c.facing << " " << int(c.side);
        EXPECT_EQ(look.cornerB[1], c.b * spray.nSize);
        EXPECT_EQ(look.cornerB[0], 6 * spray.nSize);
        EXPECT_EQ(look.mirror, c.mirror);
        EXPECT_EQ(look.alpha, 110);
    }
}

TEST_F(SpriteLooks, TheWheelsSitWhereTheWheelActorLiesAlongTheBox)
{
    // The wheel hangs directly under the world actor, with its place in row 3 of the local matrix.
    // The box runs along x from corner 2 at -2 to corner 0 at 2, so a wheel at 1 lies (1 + 2) / 4
    // = 3/4 of the way to corner 0, leaving 1/4 for the far factor.
    QV_ACTOR* wheel = QvCreateActor(QvCreateWorldActor());
    wheel->LocalMatrix.m[3][0] = kOne;
    gaCarDynamics[0].auWheelActor[0] = RefOfActor(wheel);
    gaCarDynamics[0].avBodyCorner[0].x = 2 * kOne;
    gaCarDynamics[0].avBodyCorner[2].x = -2 * kOne;
    SetupWheelFactors(0);
    EXPECT_EQ(gaEffectCar[0].nNearFactor, kOne * 3 / 4);
    EXPECT_EQ(gaEffectCar[0].nFarFactor, kOne / 4);

    // Both corners now share one x, so the box has no length to divide by. The function reports
    // this and falls back on fixed factors of about 0.78 and 0.22.
    gaCarDynamics[0].avBodyCorner[2].x = 2 * kOne;
    ReportCapture reports;
    SetupWheelFactors(0);
    EXPECT_TRUE(reports.Has("Could not determine wheel contact factors"));
    EXPECT_EQ(gaEffectCar[0].nNearFactor, 51118);
    EXPECT_EQ(gaEffectCar[0].nFarFactor, 14417);

    gaCarDynamics[0].auWheelActor[0] = kNoRef;
    SetupWheelFactors(0);
    EXPECT_EQ(gaEffectCar[0].nNearFactor, 51118) << "without a wheel the factors stay";
}

}  // namespace
