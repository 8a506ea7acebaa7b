// Sparks off a scraped barrier: the emitter's strength, the ring of 100 that emission cannot
// overfill, each spark's eight steps of life of which seven are drawn, and the viewports that
// show none.
#include "game/fx/sparks.h"

#include "engine/3d/line.h"
#include "engine/sys/rand.h"
#include "game/flow/stagefixture.h"
#include "game/fx/effects.h"
#include "game/testscreen.h"

#include <gtest/gtest.h>

namespace {

// Drives the spark ring through emission, ageing and drawing, and judges it by its live count, its
// indices and the number of lines queued. The fixture sets up one active emitter on car 0 and a
// fixed random seed. Most tests advance by FrameStep, whose order of emit, update and draw decides
// in which step a spark is first seen.
constexpr std::int32_t kOne = QV_FIXED_ONE;

class Sparks : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        RegisterMaterialCleanUp();
        QvInitialiseLines();
        InitialiseSparks();
        QvSrand(3);
        gaEffectCarView[0].boCarCamera = 0;
        SPARK_EMITTER& emitter = gaEffectCarView[0].Sparks;
        emitter = SPARK_EMITTER{};
        emitter.nIntensity = kOne / 2;
        emitter.vDirection = {kOne, 0, 0};
        emitter.vContactPoint = {0, kOne, 0};
        emitter.boActive = 1;
    }

    // One viewport frame's share of the sparks: emit, move, draw; the lines drawn.
    int FrameStep(bool emit)
    {
        gaEffectCarView[0].Sparks.boActive = emit ? 1 : 0;
        Sparks_Emit(0);
        Sparks_Update();
        const int before = QvCountLines();
        Sparks_Draw(0);
        return QvCountLines() - before;
    }
};

TEST_F(Sparks, EachSparkIsDrawnForSevenStepsFromTheStepAfterItsBirth)
{
    EXPECT_EQ(FrameStep(true), 0) << "not in the step of its birth";
    const int born = gSparkRing.uLive;
    ASSERT_GE(born, 1);
    ASSERT_LE(born, 9);
    for (int step = 0; step < 7; ++step)
        EXPECT_EQ(FrameStep(false), born) << step;
    // The eighth step after birth ages the sparks out before drawing, so no line is added and the
    // two indices meet again.
    EXPECT_EQ(FrameStep(false), 0);
    EXPECT_EQ(gSparkRing.uLive, 0) << "retired in the step after";
    EXPECT_EQ(gSparkRing.uOldest, gSparkRing.uWrite);
}

TEST_F(Sparks, TheRingNeverHoldsMoreThanAHundredAndAFullRingIsDrawnWhole)
{
    // Claims 95 slots without emitting into them, which leaves five free, fewer than the nine
    // sparks one emission may bring.
    gSparkRing.uLive = 95;
    gSparkRing.uWrite = 95;
    Sparks_Emit(0);
    EXPECT_LE(gSparkRing.uLive, 100);
    for (int i = 0; i < 10; ++i)
        Sparks_Emit(0);
    ASSERT_EQ(gSparkRing.uLive, 100);
    // The claimed slots never had a life of their own, so each spark is given a counter in
    // mid-life, at which it is drawn.
    for (SPARK& spark : gSparkRing.aSpark)
        spark.uCounter = 3;
    const int before = QvCountLines();
    Sparks_Draw(0);
    EXPECT_EQ(QvCountLines() - before, 100);
}

TEST_F(Sparks, TheStrengthIsKeptBetweenAQuarterAndOne)
{
    // The limited strength is written back to the emitter and also scales the streak: 0.1 becomes
    // 0.25 and gives a length of 0.075, while 3 becomes 1 and gives 0.3.
    for (const auto& [given, kept] : {std::pair{kOne / 10, kOne / 4}, std::pair{3 * kOne, kOne}}) {
        InitialiseSparks();
        gaEffectCarView[0].Sparks.nIntensity = given;
        Sparks_Emit(0);
        EXPECT_EQ(gaEffectCarView[0].Sparks.nIntensity, kept);
        const SPARK& spark = gSparkRing.aSpark[0];
        EXPECT_NEAR(QvVecLength(&spark.vStreak), QvFixedMul(kOne * 3 / 10, kept), 64) << "the streak's length";
    }
}

TEST_F(Sparks, NoneAreDrawnForACarWhosePlayerLooksFromInsideIt)
{
    FrameStep(true);
    gaEffectCarView[0].boCarCamera = 1;
    EXPECT_EQ(FrameStep(false), 0);
    gaEffectCarView[0].boCarCamera = 0;
    // The sparks kept ageing while hidden, but are still within their seven drawn steps here.
    EXPECT_GT(FrameStep(false), 0);
}

}  // namespace
