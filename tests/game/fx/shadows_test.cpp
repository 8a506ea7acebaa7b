// A car's shadow: the footprint where the sun casts none sideways, the sweep and roof of a low
// sun, the shadow of a car on its side or high in the air, its easing onto the ground, its pull
// toward the camera and the viewports that do not show it; an object's shadow as wide as its box.
#include "game/fx/shadows.h"

#include "engine/3d/actor.h"
#include "engine/3d/model.h"
#include "engine/3d/recording_device.h"
#include "engine/3d/renderdevice.h"
#include "engine/3d/shad.h"
#include "game/car/carrecords.h"
#include "game/car/damageparts.h"
#include "game/flow/gamecam.h"
#include "game/flow/race.h"
#include "game/flow/stagecond.h"
#include "game/flow/stagefixture.h"
#include "game/fx/effects.h"
#include "game/fx/sun.h"
#include "game/testscreen.h"
#include "mkdata/c3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;

// Objects that cast shadows, seen from a camera high above, and every shadow drawn, each as its
// vertices; the shadows' images come from the data disc, which must be in.
struct ObjectShadows : RecordingDevice {
    std::vector<std::vector<D3DLVERTEX>> drawn;
    QvRenderDevice* saved = QvGetRenderDevice();
    QV_ACTOR* world = nullptr;
    std::vector<std::unique_ptr<QV_MODEL>> models;

    ObjectShadows()
    {
        QvSetRenderDevice(this);
        RegisterMaterialCleanUp();
        QvInitialiseShadows();
        world = QvCreateWorldActor();
        gpCameraActor[0] = QvCreateActor(world);
        gpCameraActor[0]->WorldMatrix.m[3][1] = 100 * kOne;
    }
    ~ObjectShadows() override
    {
        gpCameraActor[0] = nullptr;
        QvSetRenderDevice(saved);
    }

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, D3DVERTEXTYPE vt, const void* v, DWORD n, DWORD f) override
    {
        drawn.emplace_back(static_cast<const D3DLVERTEX*>(v), static_cast<const D3DLVERTEX*>(v) + n);
        return RecordingDevice::DrawPrimitive(t, vt, v, n, f);
    }

    // An object of unit scale standing at height 1, whose shadow box (part 6) is a box of the given
    // half sizes, its model's extent as the data writer stores it.
    QV_ACTOR* Object(QV_VECTOR half)
    {
        constexpr std::uint8_t kGrey[4] = {128, 128, 128, 255};
        models.push_back(std::make_unique<QV_MODEL>());
        models.back()->Extent = MakeC3dBox("box", half, -1, kGrey).extent;
        QV_ACTOR* object = QvCreateActor(world);
        object->WorldMatrix = QV_MATRIX{};
        object->WorldMatrix.m[0][0] = kOne;
        object->WorldMatrix.m[1][1] = kOne;
        object->WorldMatrix.m[2][2] = kOne;
        object->WorldMatrix.m[3][1] = kOne;
        QV_ACTOR* part = QvCreateActor(object);
        part->uId = 6;
        QvSetActorModel(part, QV_ACTOR_MODEL, models.back().get());
        return object;
    }
};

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

// The podium's objects cast their box's own footprint: a box 3 long and 1 wide, as the data writer
// stores it, on an actor scaled by 2 across, casts a shadow 3 by 2.
TEST_F(CarShadows, AnObjectsShadowIsAsWideAsItsBox)
{
    InsertDataDisc();
    ObjectShadows shadows;
    QV_ACTOR* object = shadows.Object({3 * kOne / 2, kOne, kOne / 2});
    object->WorldMatrix.m[2][2] = 2 * kOne;
    DrawObjectShadow(object, 0);
    QvProcessShadows();
    ASSERT_EQ(shadows.drawn.size(), 1u);
    ASSERT_EQ(shadows.drawn[0].size(), 4u);
    float low[2] = {1e9f, 1e9f};
    float high[2] = {-1e9f, -1e9f};
    for (const D3DLVERTEX& v : shadows.drawn[0]) {
        low[0] = std::min(low[0], v.x);
        high[0] = std::max(high[0], v.x);
        low[1] = std::min(low[1], v.z);
        high[1] = std::max(high[1], v.z);
        EXPECT_NEAR(v.y, 1.0f, 0.02f) << "on the ground under the object, pulled towards the camera";
    }
    EXPECT_NEAR(high[0] - low[0], 3.0f, 0.05f);
    EXPECT_NEAR(high[1] - low[1], 2.0f, 0.05f);
}

// The finale drives every podium run with car slot 0, bound to the place's own actor set in turn;
// the records of slots 1 and 2 hold no car. Each place whose run has begun casts its shadow under
// its own car, which stays where its run ended, and no place before its run.
TEST_F(CarShadows, EachPodiumPlaceCastsItsShadowUnderItsOwnCarOnceItsRunHasBegun)
{
    InsertDataDisc();
    ObjectShadows shadows;
    gnNumMechCars = 0;
    boThisIsPodiumStage = TRUE;
    for (int place = 0; place < 3; ++place) {
        gaCarActorSets[place].pCar = shadows.Object({2 * kOne, kOne / 2, kOne});
        gaCarActorSets[place].pCar->WorldMatrix.m[3][0] = 10 * (place + 1) * kOne;
    }
    const struct {
        int running;  // the place whose run is under way, the third's first
        std::vector<float> centres;
    } cases[] = {{2, {30}}, {1, {30, 20}}, {0, {30, 20, 10}}};
    for (const auto& c : cases) {
        gaboFinaleReplayStarted[c.running] = TRUE;
        gaCarDynamics[0].uCarActor = RefOfActor(gaCarActorSets[c.running].pCar);
        shadows.drawn.clear();
        DrawSceneEffects(0);
        QvProcessShadows();
        ASSERT_EQ(shadows.drawn.size(), c.centres.size()) << "place " << c.running << " under way";
        for (std::size_t i = 0; i < c.centres.size(); ++i) {
            float x = 0;
            for (const D3DLVERTEX& v : shadows.drawn[i])
                x += v.x / static_cast<float>(shadows.drawn[i].size());
            EXPECT_NEAR(x, c.centres[i], 0.5f) << "pulled a little towards the camera; place " << c.running << " under way, shadow " << i;
        }
    }
    for (int place = 0; place < 3; ++place) {
        gaboFinaleReplayStarted[place] = FALSE;
        gaCarActorSets[place] = {};
    }
    boThisIsPodiumStage = FALSE;
}

}  // namespace
