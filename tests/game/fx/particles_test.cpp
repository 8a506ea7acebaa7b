// What a player car's wheels throw up: the weights a wheel keeps from the surfaces under it, the
// emission they lead to, the pool that wraps over its oldest particle, the motion and ageing of
// each kind, and the display's copy.
#include "game/fx/particles.h"

#include "engine/sys/rand.h"
#include "game/car/surfaces.h"
#include "game/flow/stagecond.h"
#include "game/flow/stagefixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Runs the wheel effects on a hand-built car in slot 0: weights gathered from the surface,
// particles thrown into a pool, their ageing, and the copy made for display. The stages share
// gaCarDynamics, gaCarMechanics and gaEffectCar, which the fixture fills before each test. Emit
// computes the wheel points and then emits, while Stepped ages the pool without adding to it, so a
// test can look at one stage alone. Lengths, speeds and factors are fixed point, with kOne as 1.
constexpr std::int32_t kOne = QV_FIXED_ONE;

class Particles : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        std::memset(gaCarMechanics, 0, sizeof gaCarMechanics);
        gaEffectCar[0] = EFFECT_CAR{};
        // The near and far factors add up to kOne, so together they share out one whole.
        gaEffectCar[0].nNearFactor = 52429;
        gaEffectCar[0].nFarFactor = kOne - 52429;
        gboEffectsOn = 1;
        gboFixedMudBrightness = 0;
        // A fixed seed makes the random parts of the emission repeat from run to run.
        QvSrand(7);
        // The weather of the fixture's own stages, not of an earlier test's podium.
        boThisIsPodiumStage = FALSE;
        SetStage(0, 0);
        // A car standing on the ground along +z: corners 0 and 1 at the front.
        CAR_DYNAMICS& car = gaCarDynamics[0];
        // A box 2 wide, 1 high and 4 long: corners 0 to 3 are the bottom and 4 to 7 the top, each
        // layer running front pair first and -x before +x. Tests tell front from rear by the sign
        // of z.
        const QV_VECTOR corners[8] = {{-kOne, 0, 2 * kOne},  {kOne, 0, 2 * kOne},  {-kOne, 0, -2 * kOne},
                                      {kOne, 0, -2 * kOne},  {-kOne, kOne, 2 * kOne}, {kOne, kOne, 2 * kOne},
                                      {-kOne, kOne, -2 * kOne}, {kOne, kOne, -2 * kOne}};
        // The previous corners equal the present ones, so the car starts without any movement
        // between ticks.
        for (int c = 0; c < 8; ++c)
            car.avCorner[c] = car.avPrevCorner[c] = corners[c];
        car.avRow[1] = {0, kOne, 0};
        for (int w = 0; w < kCarWheels; ++w)
            car.aboWheelOnGround[w] = 1;
        CAR_MECHANICS& mechanics = gaCarMechanics[0];
        mechanics.vFrontForwardDir = mechanics.vRearForwardDir = {0, 0, kOne};
        mechanics.vFrontLateralDir = mechanics.vRearLateralDir = {kOne, 0, 0};
    }

    void SetStage(int rally, int stage)
    {
        // The rally sits in the low four bits and the stage above them: rally 6, stage 2 gives 6 |
        // 32 = 38. The conditions are worked out again afterwards, or the old stage's weather
        // would stay in force.
        m_gameData.uRallyStage = static_cast<BYTE>(rally | stage << 4);
        InitStageConditions();
    }

    void DriveOn(int surface)
    {
        // Puts the same surface under every wheel; the weights change only at the next update or
        // emission.
        for (std::int16_t& s : gaCarMechanics[0].anSurface)
            s = static_cast<std::int16_t>(surface);
    }

    void Emit(int passes = 1)
    {
        for (int i = 0; i < passes; ++i) {
            ComputeWheelPoints(0);
            EmitCarEffects(0);
        }
    }

    int Live(std::uint8_t kind) const
    {
        int n = 0;
        // A slot counts only while its live flag is set, whatever kind it holds.
        for (const EFFECT_PARTICLE& p : gaEffectCar[0].aParticle)
            n += (p.uFlags & PARTICLE_LIVE) && p.uKind == kind;
        return n;
    }

    std::int32_t Weight(int wheel, int table) const { return gaEffectCar[0].aaWeight[wheel][table]; }

    // Puts a particle of the kind straight into slot 0.
    EFFECT_PARTICLE& Place(std::uint8_t kind, QV_VECTOR velocity)
    {
        EFFECT_PARTICLE& p = gaEffectCar[0].aParticle[0];
        // Clearing the slot first starts the particle at the origin with age, intensity and fade
        // step at zero. The reference returned is the pool slot itself, so a test can go on
        // changing it.
        p = EFFECT_PARTICLE{};
        p.uFlags = PARTICLE_LIVE;
        p.uKind = kind;
        p.vVelocity = velocity;
        return p;
    }

    bool Stepped(int ticks)
    {
        // Ticks add up over successive calls, and the result speaks for slot 0 alone.
        for (int i = 0; i < ticks; ++i)
            StepCarEffects(0);
        return (gaEffectCar[0].aParticle[0].uFlags & PARTICLE_LIVE) != 0;
    }
};

TEST_F(Particles, EachSurfaceFeedsItsWeightsAsAccumulatorsOrAsTheyAre)
{
    struct Case {
        const char* name;
        int rally;      // the stage's country decides whether grass is dusty
        int surface;
        int ticks;
        int table;
        std::int32_t weight;
    };
    // Accumulators lose a share each tick: dust is 6 after one tick but 11, not 12, after two.
    // Weights taken as they are, such as the gravel's 20, stay the same however many ticks are
    // run.
    const Case cases[] = {
        {"gravel is taken as it is", 0, DRY_GREY_GRAVEL_ROAD, 3, WEIGHT_GREY_GRAVEL, 20},
        {"dust gathers and decays by a tenth", 1, DUSTY_TARMAC, 1, WEIGHT_DUST, 6},
        {"and keeps gathering", 1, DUSTY_TARMAC, 2, WEIGHT_DUST, 11},
        {"mud gathers and decays by a fifth", 0, WET_MUD1, 2, WEIGHT_MUD, 28},
        {"wetness loses three fifths", 0, STREAM, 1, WEIGHT_WET, 12},
        {"wet tarmac is barely wet", 0, WET_TARMAC, 1, WEIGHT_WET, 1},
        {"grass is dusty in a dry country", 1, DRY_GRASS1, 1, WEIGHT_DUST, 6},
        {"but green in the first", 0, DRY_GRASS1, 1, WEIGHT_DUST, 0},
        {"and its blades are taken as they are", 0, DRY_GRASS1, 1, WEIGHT_GRASS1, 15},
        {"no ground surface is soaking", 0, NO_5, 1, WEIGHT_WET, 39},
        {"an id beyond the table has no weights", 0, 130, 1, WEIGHT_WET, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh car the accumulators would carry one case's dust, mud or wetness into
        // the next.
        gaEffectCar[0] = EFFECT_CAR{};
        SetStage(c.rally, 0);
        DriveOn(c.surface);
        for (int i = 0; i < c.ticks; ++i)
            UpdateWheelWeights(0, 0);
        EXPECT_EQ(Weight(0, c.table), c.weight);
    }
}

TEST_F(Particles, AWheelOffTheGroundKeepsOnlyItsMudAndDryMud)
{
    DriveOn(DRY_MUD1);
    UpdateWheelWeights(0, 0);
    // Wet mud follows dry mud to show the difference on the ground: the dry mud weight is
    // replaced, here by 0, while mud gathers.
    DriveOn(WET_MUD1);
    UpdateWheelWeights(0, 0);
    ASSERT_EQ(Weight(0, WEIGHT_MUD), 16);
    ASSERT_EQ(Weight(0, WEIGHT_DRY_MUD), 0) << "wet mud has none";
    DriveOn(DRY_MUD1);
    UpdateWheelWeights(0, 0);
    // Taken just before the wheel leaves the ground, because the expected value is four fifths of
    // it, rounded down.
    const std::int32_t mud = Weight(0, WEIGHT_MUD);
    gaCarDynamics[0].aboWheelOnGround[0] = 0;
    UpdateWheelWeights(0, 0);
    EXPECT_EQ(Weight(0, WEIGHT_MUD), mud * 4 / 5) << "mud still decays in the air";
    EXPECT_EQ(Weight(0, WEIGHT_DRY_MUD), 20) << "dry mud is kept";
    EXPECT_EQ(Weight(0, WEIGHT_GRASS1), 0);
}

TEST_F(Particles, RainAndSnowStagesRaiseNoDust)
{
    const struct {
        int rally, stage;
        std::int32_t dust;
    } stages[] = {{1, 0, 6}, {6, 2, 0}, {4, 1, 0}};  // sunny, rain, snow
    for (const auto& stage : stages) {
        // Starting from zero makes the sunny stage's 6 the dust of exactly one tick.
        gaEffectCar[0] = EFFECT_CAR{};
        SetStage(stage.rally, stage.stage);
        DriveOn(DUSTY_TARMAC);
        UpdateWheelWeights(0, 0);
        EXPECT_EQ(Weight(0, WEIGHT_DUST), stage.dust) << stage.rally;
    }
}

TEST_F(Particles, TheLeadingWheelsThrowSprayOnlyWhereItIsWetEnough)
{
    gaCarDynamics[0].nSpeed = kOne;
    DriveOn(WET_TARMAC);
    Emit();
    EXPECT_EQ(Live(EFFECT_SPRAY), 0) << "a wetness of 1 throws no spray";
    // One pass only, since each further pass could add spray and spoil the count of six.
    DriveOn(STREAM);
    Emit();
    ASSERT_EQ(Live(EFFECT_SPRAY), 6) << "three from each front wheel";
    for (const EFFECT_PARTICLE& p : gaEffectCar[0].aParticle) {
        if (p.uKind == EFFECT_SPRAY) {
            EXPECT_GT(p.vPosition.z, 0) << "at the front";
        }
    }
    // Empties the pool, so that spray thrown at the front earlier is not taken for the reversing
    // car's.
    KillAllEffectStuff();
    gaCarMechanics[0].nGear = kGearReverse;
    Emit();
    for (const EFFECT_PARTICLE& p : gaEffectCar[0].aParticle) {
        if (p.uFlags & PARTICLE_LIVE) {
            EXPECT_LT(p.vPosition.z, 0) << "in reverse the rear wheels lead";
        }
    }
}

TEST_F(Particles, ABarrierScrapeThrowsOneSnowPuffATickAndThePoolOverwritesItsOldest)
{
    DriveOn(DRY_TARMAC);
    // One pass more than the pool holds: the first 100 fill slots 0 to 99, and the last wraps
    // round to slot 0 and leaves nNext at 1.
    for (int pass = 0; pass < kEffectParticles + 1; ++pass) {
        // A request serves one emission, so it is made again for each pass. Corner 2 is at the
        // rear, at z = -2.
        RequestWheelEffect(0, 2, 0);
        Emit();
    }
    // A puff may be of either kind, so only their sum is fixed.
    EXPECT_EQ(Live(EFFECT_POWDER_SNOW) + Live(EFFECT_SNOW_CLOUD), kEffectParticles);
    EXPECT_EQ(gaEffectCar[0].nNext, 1) << "the 101st took the first slot";
    const EFFECT_PARTICLE& newest = gaEffectCar[0].aParticle[0];
    EXPECT_EQ(newest.nIntensity, 200);
    EXPECT_EQ(newest.vPosition.z, -2 * kOne) << "up the edge of the rear corner";
    EXPECT_GT(newest.vPosition.y, kOne / 5);
    EXPECT_FALSE(gaEffectCar[0].Barrier.boSet) << "served";
    Emit();
    EXPECT_EQ(gaEffectCar[0].nNext, 1) << "no request, no puff";
}

TEST_F(Particles, EachKindMovesAndGoesByItsOwnRule)
{
    struct Case {
        const char* name;
        std::uint8_t kind;
        QV_VECTOR velocity;
        std::int16_t intensity;
        int liveAfter;   // still live after these ticks
        int goneAfter;   // and freed by these
    };
    // A fading particle outlives the tick that brings it to zero: dust goes 9, 6, 3, 0 in three
    // ticks and is freed on the fourth; snow goes 4, 2, 0 and is freed on the third.
    const Case cases[] = {
        {"a clod flies up and comes down through its launch height", EFFECT_MUD, {0, kOne / 2, 0}, 0, 13, 14},
        {"a dust cloud fades by three a tick", EFFECT_DUST, {}, 9, 3, 4},
        {"a snow puff fades by two", EFFECT_POWDER_SNOW, {}, 4, 2, 3},
        {"spray falls twenty below its start", EFFECT_SPRAY, {0, -6 * kOne, 0}, 0, 8, 9},
        {"grass that stays put lives five thousand ticks", EFFECT_VEGETATION, {}, 0, 5000, 5001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EFFECT_PARTICLE& p = Place(c.kind, c.velocity);
        p.nIntensity = c.intensity;
        p.nFadeStep = c.kind == EFFECT_DUST ? 3 : 2;
        EXPECT_TRUE(Stepped(c.liveAfter));
        // Only the remaining ticks are run here, as the slot has already aged by liveAfter.
        EXPECT_FALSE(Stepped(c.goneAfter - c.liveAfter));
        EXPECT_EQ(p.vPosition.y, -100 * kOne) << "a free slot lies far below";
    }
}

TEST_F(Particles, TheDisplayCopyBlendsOnlyParticlesOlderThanOneTick)
{
    EFFECT_PARTICLE& p = Place(EFFECT_DUST, {});
    p.vPrevious = {0, 0, 0};
    p.vPosition = {0, 0, 4 * kOne};
    p.nIntensity = 300;
    InterpolateEffectParticles(0, kOne / 4);
    // A reference, so each later copy shows through it without being fetched again.
    const EFFECT_SPRITE& sprite = gaEffectCar[0].aSprite[0];
    EXPECT_EQ(sprite.vPosition.z, 4 * kOne) << "a newborn particle is shown where it is";
    // The sprite keeps only the low byte of the intensity: 300 becomes 44.
    EXPECT_EQ(sprite.uIntensity, 300 & 0xFF);
    p.nTicks = 2;
    InterpolateEffectParticles(0, kOne / 4);
    // A quarter of the way from z = 0 to z = 4 is 1.
    EXPECT_EQ(sprite.vPosition.z, kOne);
    EXPECT_TRUE(sprite.uFlags & SPRITE_DRAW);
    // The request goes by slot number and reaches the particle through the copy, which drops the
    // sprite and frees the slot.
    gaEffectCar[0].aboFreeRequest[0] = 1;
    InterpolateEffectParticles(0, kOne / 4);
    EXPECT_FALSE(sprite.uFlags & SPRITE_DRAW) << "the drawing's request to free it is served by the copy";
    EXPECT_FALSE(p.uFlags & PARTICLE_LIVE);
}

TEST_F(Particles, TheSameTicksThrowTheSameParticles)
{
    CAR_MECHANICS& mechanics = gaCarMechanics[0];
    gaCarDynamics[0].nSpeed = kOne;
    gaCarDynamics[0].vVelocity = {0, 0, kOne};
    for (int w = 0; w < kCarWheels; ++w) {
        // Spin, side speed and rolling make the wheels slide, which brings stones as well as dust.
        mechanics.anSpinDiff[w] = 2 * kOne;
        mechanics.anSideSpeed[w] = 3 * kOne;
        mechanics.anRolling[w] = 4 * kOne;
    }
    SetStage(3, 0);
    DriveOn(DUSTY_ROCKY_RED_GRAVEL);
    const auto run = [&] {
        gaEffectCar[0] = EFFECT_CAR{};
        // The reset just above wiped the factors too, so they are set again to give both runs the
        // same start.
        gaEffectCar[0].nNearFactor = 52429;
        gaEffectCar[0].nFarFactor = kOne - 52429;
        QvSrand(99);
        Emit(10);
        // Ageing after the emission brings the motion into the comparison too.
        for (int i = 0; i < 5; ++i)
            StepCarEffects(0);
        std::vector<std::int32_t> seen;
        for (const EFFECT_PARTICLE& p : gaEffectCar[0].aParticle)
            seen.insert(seen.end(), {p.uKind, p.uFlags, p.vPosition.x, p.vPosition.y, p.vPosition.z, p.nSize});
        return seen;
    };
    const auto first = run();
    // Has to come before the second run, which replaces the pool; it also shows that the runs
    // compare real particles and not two empty pools.
    EXPECT_GT(Live(EFFECT_RED_STONE), 0) << "a sliding wheel throws stones";
    EXPECT_GT(Live(EFFECT_RED_GRAVEL_DUST), 0);
    EXPECT_EQ(run(), first);
}

}  // namespace
