// Tyre marks: the surfaces that take them, what a wheel must do before it leaves one, how a car's
// marks join from tick to tick, and how a mark fades at the end of its life.
#include "game/fx/tyremarks.h"

#include "game/car/surfaces.h"
#include "game/flow/stagecond.h"
#include "game/flow/stagefixture.h"
#include "game/fx/particles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// One unit in the game's fixed-point numbers; the lengths, slides and directions below are
// multiples or fractions of it.
constexpr std::int32_t kOne = QV_FIXED_ONE;
// The tests reach a chosen intensity by adding to this threshold, because only the part of a slide
// above it counts.
constexpr std::int32_t kSlideStart = 39322;  // 0.6

// Puts car 0 level and upright on dry tarmac, with every wheel on the ground and effects on. A
// test then has only to supply the slide and the ticks before marks appear.
class TyreMarks : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        // Clears spins, slides and surfaces left in the global by an earlier test; the fields a
        // mark depends on are filled in again below, so this has to come first.
        std::memset(gaCarMechanics, 0, sizeof gaCarMechanics);
        InitStageConditions();
        gaEffectCar[0] = EFFECT_CAR{};
        gaEffectCar[0].nNearFactor = kOne * 3 / 4;
        gaEffectCar[0].nFarFactor = kOne / 4;
        gboEffectsOn = 1;
        ResetWheelEmitters();
        CAR_DYNAMICS& car = gaCarDynamics[0];
        car.avRow[1] = {0, kOne, 0};
        for (int w = 0; w < kCarWheels; ++w)
            car.aboWheelOnGround[w] = 1;
        CAR_MECHANICS& mechanics = gaCarMechanics[0];
        mechanics.boUpright = 1;
        // Both axles point sideways along +x while Pass drives along +z, so a mark's width can be
        // read from x alone.
        mechanics.vFrontLateralDir = mechanics.vRearLateralDir = {kOne, 0, 0};
        Surface(DRY_TARMAC);
    }

    void Surface(int surface)
    {
        for (std::int16_t& s : gaCarMechanics[0].anSurface)
            s = static_cast<std::int16_t>(surface);
    }

    // Gives every wheel the same spin difference. The side speeds stay at the zero left by SetUp,
    // so this is the whole slide.
    void Slide(std::int32_t along)
    {
        for (std::int32_t& a : gaCarMechanics[0].anSpinDiff)
            a = along;
    }

    // One emission pass with the car a little further along +z; the marks laid by wheel 0 so far.
    int Pass()
    {
        CAR_DYNAMICS& car = gaCarDynamics[0];
        for (int c = 0; c < kCarCorners; ++c) {
            // The corner's number picks its place: odd is right, below 4 is ground level, and the
            // first two of each four are in front. Corner 0 is therefore at (-1, 0, 2 + m_z).
            car.avCorner[c] = {c % 2 ? kOne : -kOne, c < 4 ? 0 : kOne, (c % 4 < 2 ? 2 : -2) * kOne + m_z};
            car.avPrevCorner[c] = car.avCorner[c];
        }
        m_z += kOne / 2;
        ComputeWheelPoints(0);
        EmitCarEffects(0);
        int laid = 0;
        // Adds up the whole ring, so the result is a running total: a pass that lays nothing
        // returns the same number as the pass before.
        for (const TYRE_MARK& mark : gaTyreMarks[0][0].aMark)
            laid += mark.boLive;
        return laid;
    }

    std::int32_t m_z = 0;
};

TEST_F(TyreMarks, TarmacWetGrassAndMudTakeMarksOtherSurfacesNone)
{
    for (int surface : {DRY_TARMAC, WET_TARMAC, DUSTY_TARMAC, WET_GRASS1, THICK_WET_GRASS, DRY_MUD1, WET_MUD2,
                        WET_MUD1_AND_WET_YELLOW_GRASS, DRY_DUSTY_MUD})
        EXPECT_TRUE(TyreMarkSurface(surface).boAllowed) << gapszSurfaceName[surface];
    // The casts give the list a single type, as enumerators and plain numbers are mixed. The
    // message prints the number, since -1 could not index the table of names.
    for (int surface : {int{DRY_GRASS1}, int{DRY_GREY_GRAVEL_ROAD}, int{LIGHT_SNOW_ON_ICE}, int{SHALLOW_WATER}, 119, 120, -1})
        EXPECT_FALSE(TyreMarkSurface(surface).boAllowed) << surface;
    EXPECT_EQ(TyreMarkSurface(DRY_DUSTY_MUD).auColour[0], 170) << "pale dust outside Australia";
    m_gameData.uRallyStage = 3;
    // The rally has changed since SetUp, so the emitters are reset again before the colour is
    // read.
    ResetWheelEmitters();
    EXPECT_EQ(TyreMarkSurface(DRY_DUSTY_MUD).auColour[0], 140) << "red dust there";
}

TEST_F(TyreMarks, AMarkNeedsElevenTicksOnTheGroundAndASlideStrongerThanEighty)
{
    // 20818 / 65536 x 255 is just over 81; one step less, used below, is just under 81 and is cut
    // to 80.
    Slide(kSlideStart + 20818);  // an intensity of 81
    for (int pass = 1; pass <= 11; ++pass)
        EXPECT_EQ(Pass(), 0) << pass;
    EXPECT_EQ(Pass(), 1) << "the twelfth tick";
    // The first mark goes into slot 1, not 0. The pass refused below uses up no slot, so the next
    // mark is in slot 2.
    EXPECT_EQ(gaTyreMarks[0][0].aMark[1].uIntensity, 81);
    Slide(kSlideStart + 20817);
    EXPECT_EQ(Pass(), 1) << "an intensity of 80 lays none";
    Slide(2 * kOne);
    EXPECT_EQ(Pass(), 2);
    // The slide is 1.4 past the threshold, which would give 357; the intensity stops at 255.
    EXPECT_EQ(gaTyreMarks[0][0].aMark[2].uIntensity, 255);
    const TYRE_MARK& mark = gaTyreMarks[0][0].aMark[2];
    EXPECT_NEAR(std::abs(mark.vRight.x - mark.vLeft.x), 2 * 7864, 64) << "0.12 to each side, across the track";
    EXPECT_EQ(mark.vLeft.y, -131 * 4) << "wheel 0's marks a little below the ground";
}

TEST_F(TyreMarks, LeavingTheTarmacStopsTheMarksAtOnce)
{
    Slide(2 * kOne);
    for (int pass = 0; pass < 12; ++pass)
        Pass();
    // The twelfth pass of the loop laid the first mark, so this thirteenth one makes two.
    ASSERT_EQ(Pass(), 2);
    Surface(DRY_GREY_GRAVEL_ROAD);
    EXPECT_EQ(Pass(), 2);
    Surface(DRY_TARMAC);
    EXPECT_EQ(Pass(), 2) << "the last tick's surface must take marks too";
    // One tick back on tarmac is enough: the eleven ticks on the ground are not asked for again
    // after a change of surface.
    EXPECT_EQ(Pass(), 3);
}

// In split screen both cars emit every tick; a car's marks of following ticks must still join.
TEST_F(TyreMarks, MarksOfFollowingTicksJoinWhileTheOtherCarEmitsToo)
{
    Slide(2 * kOne);
    for (int pass = 0; pass < 14; ++pass) {
        Pass();
        EmitCarEffects(1);
    }
    const TYRE_MARK_RING& ring = gaTyreMarks[0][0];
    const TYRE_MARK& newer = ring.aMark[ring.nNewest];
    // Adding kTyreMarks before taking the remainder keeps the index in range when the newest mark
    // is in slot 0.
    const TYRE_MARK& older = ring.aMark[(ring.nNewest + kTyreMarks - 1) % kTyreMarks];
    ASSERT_TRUE(newer.boLive && older.boLive);
    // A stamp counted for each car's emission would be two apart here, and the marks would not
    // join.
    EXPECT_EQ(newer.nStamp, older.nStamp + 1);
}

TEST_F(TyreMarks, AMarkFadesOverTenTicksAfterItsLifeAndNeverBelowNothing)
{
    struct Case {
        int age;
        int alpha;
    };
    // Between 1240 and 1250 the intensity shrinks by a tenth a tick: at 1245, 200 x 5 / 10 = 100.
    // At 1300 the same sum would be negative, so it has to stop at 0.
    for (const Case& c : {Case{0, 200}, Case{1240, 200}, Case{1245, 100}, Case{1250, 0}, Case{1300, 0}}) {
        TYRE_MARK mark{};
        mark.uIntensity = 200;
        mark.nAge = c.age;
        EXPECT_EQ(TyreMarkAlpha(mark), c.alpha) << c.age;
    }
}

}  // namespace
