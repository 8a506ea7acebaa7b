// A car's shadow: the footprint where the sun casts none sideways, the sweep and roof of a low
// sun, the shadow of a car on its side or high in the air, its easing onto the ground, its pull
// toward the camera and the viewports that do not show it.
#include "game/fx/shadows.h"

#include "engine/3d/actor.h"
#include "engine/3d/shad.h"
#include "game/car/damageparts.h"
#include "game/flow/gamecam.h"
#include "game/flow/stagecond.h"
#include "game/flow/stagefixture.h"
#include "game/fx/effects.h"
#include "game/fx/sun.h"
#include "game/testscreen.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;

class CarShadows : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        gnNumMechCars = 1;
        m_gameData.uRallyStage = 1;  // Greece's first stage: sunny, by day
        boThisIsPodiumStage = FALSE;   // not an earlier test's podium, whose night casts no sun
        InitStageConditions();
        gStageSun.nFactor = kOne;
        gStageSun.vPosition = {0, 50 * kOne, 100 * kOne};  // ahead of a car driving along +z
        gaCarDynamics[0].nCarType = 0;
        gCarShadows[0] = CAR_SHADOW{};
        InitialiseShadows();
        Stand(0, {0, kOne, 0});
    }

    // The car's display pose: along +z with the given up axis, its box 4 long, 2 wide, 1 high,
    // its lowest corners `lift` above ground at height 0.
    void Stand(std::int32_t lift, QV_VECTOR up)
    {
        EFFECT_CAR_VIEW& car = gaEffectCarView[0];
        car = EFFECT_CAR_VIEW{};
        car.vPosition = {0, lift + kOne / 2, 0};
        car.vForward = {0, 0, kOne};
        car.vUp = car.vPhysicsUp = up;
        car.vGroundNormal = {0, kOne, 0};
        for (int c = 0; c < kCarCorners; ++c) {
            car.avCorner[c] = {c % 2 ? kOne : -kOne, lift + (c < 4 ? 0 : kOne), (c % 4 < 2 ? 2 : -2) * kOne};
            car.auCornerClear[c] = lift > 0;
        }
    }

    const SHADOW_OUTLINE& Outline() const { return gCarShadows[0].Outline; }

    std::int32_t Spread(int axis) const
    {
        std::int32_t low = 0;
        std::int32_t high = 0;
        for (int i = 0; i < (Outline().nMode == 0 ? 4 : Outline().nMode == 1 ? 7 : 11); ++i) {
            const std::int32_t v = axis == 0 ? Outline().avPoint[i].x : Outline().avPoint[i].z;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        return high - low;
    }
};

TEST_F(CarShadows, WhereTheSunCastsNoneSidewaysTheShadowIsTheCarsFootprint)
{
    const struct {
        const char* name;
        int rally, stage;
        std::int32_t sunFactor;
    } cases[] = {{"night", 2, 3, kOne}, {"rain", 6, 2, kOne}, {"a sun overhead", 1, 0, 0}};
    for (const auto& c : cases) {
        m_gameData.uRallyStage = static_cast<BYTE>(c.rally | c.stage << 4);
        SetBonus(37, 7, c.rally == 2);
        InitStageConditions();
        gStageSun.nFactor = c.sunFactor;
        UpdateCarShadow(0);
        EXPECT_EQ(Outline().nMode, 0) << c.name;
        EXPECT_NEAR(Spread(0), 2 * kOne, 128) << c.name;
        EXPECT_NEAR(Spread(2), 4 * kOne, 128) << c.name;
    }
}

TEST_F(CarShadows, ALowSunSweepsTheShadowBackAndCastsTheRoofBeyondIt)
{
    UpdateCarShadow(0);
    EXPECT_EQ(Outline().nMode, 2);
    EXPECT_GT(Spread(2), 4 * kOne) << "longer than the car";
    for (const QV_VECTOR& point : Outline().avPoint)
        EXPECT_LE(point.z, 2 * kOne) << "away from the sun ahead";

    Stand(0, {kOne, kOne / 8, 0});
    UpdateCarShadow(0);
    EXPECT_EQ(Outline().nMode, 1) << "a car on its side casts no roof";
}

TEST_F(CarShadows, ACarHighUpCastsAShadowShrunkToFourTenths)
{
    gStageSun.nFactor = 0;
    Stand(12 * kOne, {0, kOne, 0});
    UpdateCarShadow(0);
    EXPECT_NEAR(Spread(2), 4 * kOne * 4 / 10, 128);
    Stand(6 * kOne, {0, kOne, 0});
    UpdateCarShadow(0);
    EXPECT_NEAR(Spread(2), 4 * kOne * 7 / 10, 128);
}

TEST_F(CarShadows, APointWhoseGroundLiesTwoUnitsBelowSinksHalfAUnit)
{
    gStageSun.nFactor = 0;
    for (std::int32_t& height : gaEffectCarView[0].anGroundHeight)
        height = 2 * kOne;
    UpdateCarShadow(0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Outline().avPoint[i].y, 3 * kOne / 2) << "the ground found under it lies at 0";
}

TEST_F(CarShadows, TheShadowIsPulledTowardTheCameraOneStepAtATime)
{
    SHADOW_OUTLINE outline{};
    outline.avPoint[0] = {0, 0, 10 * kOne};
    outline.avPoint[1] = {0, 0, kOne};
    PullShadowTowardCamera(outline, QV_VECTOR{}, false);
    EXPECT_NEAR(outline.avPoint[0].z, 9 * kOne, 64);
    EXPECT_EQ(outline.avPoint[1].z, kOne) << "within 2.0 it stays";
    outline.avPoint[0] = {0, 0, 10 * kOne};
    PullShadowTowardCamera(outline, QV_VECTOR{}, true);
    EXPECT_NEAR(outline.avPoint[0].z, 8 * kOne, 64) << "a footprint in split screen moves two";
}

TEST_F(CarShadows, TheViewportsOwnCarHasNoShadowSeenFromInsideIt)
{
    InsertDataDisc();
    RegisterMaterialCleanUp();
    QvInitialiseShadows();
    gpCameraActor[0] = QvCreateActor(QvCreateWorldActor());
    UpdateCarShadows();
    const int before = QvCountShadows();
    DrawCarShadows(0);
    EXPECT_EQ(QvCountShadows(), before + 1);
    gaEffectCarView[0].boCarCamera = 1;
    DrawCarShadows(0);
    EXPECT_EQ(QvCountShadows(), before + 1);
    gpCameraActor[0] = nullptr;
}

}  // namespace
