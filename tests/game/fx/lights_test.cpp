// The stage's lights and the car lamps: the ambient states and the scene light, the sun from its
// file, the lamps' glow places and colours, which side of a car a camera sees and how brightly,
// the flicker of damaged electrics, the spot lamps broken by impacts, and the outlines queued for
// each lamp a car shows.
#include "game/fx/lights.h"

#include "common/gamedata.h"
#include "engine/3d/3dbmp.h"
#include "engine/3d/actor.h"
#include "engine/3d/light.h"
#include "engine/3d/recording_device.h"
#include "engine/3d/renderdevice.h"
#include "engine/3d/tri.h"
#include "engine/sys/displaycaps.h"
#include "game/car/damage.h"
#include "game/flow/gamecam.h"
#include "game/flow/race.h"
#include "game/flow/stagecond.h"
#include "game/flow/stagefixture.h"
#include "game/fx/effects.h"
#include "game/fx/sun.h"
#include "game/fx/weather.h"
#include "game/testscreen.h"
#include "mkdata/stage.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>
#include <numbers>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;

TEST(StageLights, TheStagesLightColoursBecomeTheAmbientStates)
{
    ClearInGameData(gpGame_Data);
    InitialiseStageLights();
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ(std::memcmp(QvGetAmbientColour(kind), gaTrackLightColours[kind], 4), 0) << kind;
}

TEST(StageLights, TheSceneLightIsOneWhitePointLightUnderTheWorld)
{
    TestScreen screen;
    screen.Enter();
    QvCreateWorldActor();
    const std::uint32_t before = guNumLights;
    CreateSceneLight();
    ASSERT_EQ(guNumLights, before + 1);
    QV_ACTOR* light = gpWorldActor->pChild;
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->LocalMatrix.m[3][0], 100 << 16);
    EXPECT_EQ(light->LocalMatrix.m[3][1], 100 << 16);
    EXPECT_EQ(light->LocalMatrix.m[3][2], 100 << 16);
}

TEST(StageSun, TheSunFileGivesColourDirectionAndShadowStrength)
{
    constexpr std::uint8_t kColour[3] = {250, 200, 100};
    constexpr double kPi = std::numbers::pi;
    struct Case {
        const char* what;
        double azimuth, downward;
        std::int32_t factor;
        double x, y, z;
    };
    const Case cases[] = {
        {"on the horizon", 0.0, kPi, 3 * kOne / 2, 100.0, 0.0, 0.0},
        {"overhead", 0.0, kPi / 2, 0, 0.0, 100.0, 0.0},
        {"at 15 degrees, a quarter turn round", kPi / 2, kPi * 165 / 180, 3 * kOne / 2, 0.0, 25.9, 96.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> file = mkdata::MakeSunFile(kColour, c.azimuth, c.downward);
        SetSunLight(file.data(), static_cast<std::uint32_t>(file.size()));
        EXPECT_NEAR(gStageSun.nFactor, c.factor, 2);
        EXPECT_NEAR(gStageSun.vPosition.x / 65536.0, c.x, 0.1);
        EXPECT_NEAR(gStageSun.vPosition.y / 65536.0, c.y, 0.1);
        EXPECT_NEAR(gStageSun.vPosition.z / 65536.0, c.z, 0.1);
        EXPECT_EQ(std::memcmp(gStageSun.auColour, kColour, 3), 0);
        EXPECT_EQ(gStageSun.auColour[3], 255);
    }
    const std::vector<std::uint8_t> file = mkdata::MakeSunFile(kColour, 0.0, kPi);
    for (std::uint32_t size : {0u, 43u}) {
        SCOPED_TRACE(size);
        SetSunLight(size == 0 ? nullptr : file.data(), size);
        EXPECT_EQ(gStageSun.nFactor, kOne) << "no file, or one too short for its angles";
        EXPECT_EQ(gStageSun.vPosition.x, 50 * kOne);
        EXPECT_EQ(gStageSun.vPosition.y, 75 * kOne);
        EXPECT_EQ(gStageSun.vPosition.z, 75 * kOne);
        EXPECT_EQ(gStageSun.auColour[0], kColour[0]) << "the colour stays";
    }
}

// One car slot with a car actor at the origin facing +x, and the first viewport's camera.
class CarLamps : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        // By day, not an earlier test's night stage, whose spot lamps would add their glows.
        InitStageConditions();
        QvBuildTrigTables();
        QvCreateWorldActor();
        RegisterMaterialCleanUp();
        QvInitialiseTriangles();
        m_car = QvCreateActor(gpWorldActor);
        ASSERT_NE(m_car, nullptr);
        std::memset(&gaDamage[0], 0, sizeof gaDamage[0]);
        std::memset(&gCarLights[0], 0, sizeof gCarLights[0]);
        // No glow pictures: an earlier test's would stand in a heap that is gone.
        gpHeadGlowTexture = nullptr;
        gpBrakeGlowTexture = nullptr;
        gaCarDynamics[0].uCarActor = RefOfActor(m_car);
        m_savedClass = QvGetHardwareClass();
        QvSetHardwareClass(5);
        LookAlong(kOne, 0);
    }

    void TearDown() override
    {
        QvSetHardwareClass(m_savedClass);
        gpCameraActor[0] = nullptr;
        StageFixture::TearDown();
    }

    // The first viewport's camera looks along (x, 0, z).
    static void LookAlong(std::int32_t x, std::int32_t z)
    {
        QV_MATRIX& m = gDisplayedCamera[0].mMatrix;
        m = QV_MATRIX{};
        SetViewRow(m, 2, QV_VECTOR{x, 0, z});
    }

    CAR_DYNAMICS& Car(int type)
    {
        CAR_DYNAMICS& car = gaCarDynamics[0];
        car.nCarType = static_cast<std::int8_t>(type);
        InitialiseAllLights(&car, 0);
        return car;
    }

    int TrianglesDrawn(CAR_DYNAMICS& car)
    {
        const int before = QvCountActorTriangles();
        DrawCarLightBeams(&car, &gaCarMechanics[0], 0);
        return QvCountActorTriangles() - before;
    }

    QV_ACTOR* m_car = nullptr;
    int m_savedClass = 0;
};

TEST_F(CarLamps, TheGlowsSitInTheMiddleOfTheirOutlinesAndTheirPartnersAcrossTheCar)
{
    Car(0);
    const CAR_LAMPS& lamps = CarLampsOf(0);
    const CAR_LIGHT_STATE& lights = gCarLights[0];
    // The first car type's brake glow sits among its brake and tail outlines together, as does its
    // tail glow.
    std::int64_t z = 0;
    for (const LAMP_OUTLINE* outline : {&lamps.Brake, &lamps.Tail})
        for (int i = 0; i < outline->nPoints; ++i)
            z += outline->avPoint[i].z;
    EXPECT_EQ(lights.avRearLamp[LAMP_BRAKE].z, z / (lamps.Brake.nPoints + lamps.Tail.nPoints));
    EXPECT_EQ(lights.avRearLamp[LAMP_TAIL].x, lights.avRearLamp[LAMP_BRAKE].x);
    EXPECT_EQ(lights.avRearLamp[LAMP_REVERSING_MIRRORED].z, -lights.avRearLamp[LAMP_REVERSING].z);
    EXPECT_EQ(lights.avRearLamp[LAMP_REVERSING_MIRRORED].y, lights.avRearLamp[LAMP_REVERSING].y);
    EXPECT_EQ(lights.aauColour[COLOUR_TAIL][0], 180);
    EXPECT_EQ(lights.aauColour[COLOUR_TAIL][1], 10);

    Car(5);
    EXPECT_EQ(gCarLights[0].aauColour[COLOUR_TAIL][1], 200) << "the fifth car type's tail lamps are white";
    EXPECT_EQ(gCarLights[0].apGlow[GLOW_TAIL], gpHeadGlowTexture);
}

// The camera's view heading against the car's nose: behind the car it sees the rear lamps at
// their brightest, beside it at nothing, and in front the nose.
TEST_F(CarLamps, TheCameraSeesTheRearOrTheNoseAndTheLampsDimTowardsTheSide)
{
    CAR_DYNAMICS& car = Car(1);
    car.boHeadlights = 1;
    struct Case {
        const char* what;
        std::int32_t x, z;
        bool rear;
        std::int32_t intensity;
    };
    const Case cases[] = {
        {"behind", kOne, 0, true, 90 * 720},
        {"beside", 0, kOne, true, 0},
        {"ahead", -kOne, 0, false, 90 * 720},
        {"half way round behind", kOne, kOne, true, 45 * 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LookAlong(c.x, c.z);
        UpdateCarLights(&car, &gaCarMechanics[0], 0);
        EXPECT_EQ(gCarLights[0].aboRearSeen[0], c.rear ? 1 : 0);
        EXPECT_EQ(gCarLights[0].aboFrontSeen[0], c.rear ? 0 : 1);
        EXPECT_NEAR(gCarLights[0].anIntensity[0], c.intensity, 720);
    }
    car.boHeadlights = 0;
    LookAlong(kOne, 0);
    UpdateCarLights(&car, &gaCarMechanics[0], 0);
    EXPECT_EQ(gCarLights[0].aboRearSeen[0], 0) << "no lamp on: nothing to see";
}

TEST_F(CarLamps, DamagedElectricsFlickerInBurstsBetweenSteadySpells)
{
    CAR_DYNAMICS& car = Car(1);
    car.boHeadlights = 1;
    gaDamage[0].DamageLevel[ELECTRICS] = kOne / 5;
    std::memset(&gWeather, 0, sizeof gWeather);
    gWeather.anRandom[0] = kOne / 2;
    // Five frames dim, then a steady spell of 500 x 0.5 x (1.2 - 0.2) = 250 frames.
    for (int frame = 0; frame < 5; ++frame) {
        UpdateCarLights(&car, &gaCarMechanics[0], 0);
        EXPECT_EQ(gCarLights[0].boFlicker, 1) << frame;
    }
    EXPECT_EQ(gCarLights[0].nFlickerCounter, 250);
    EXPECT_EQ(gWeather.nRandomIndex, 1) << "the weather's table moves on";
    EXPECT_NEAR(gCarLights[0].anIntensity[0], 90 * 360, 360) << "a flickering lamp shines at half";
    UpdateCarLights(&car, &gaCarMechanics[0], 0);
    EXPECT_EQ(gCarLights[0].boFlicker, 0);
    EXPECT_NEAR(gCarLights[0].anIntensity[0], 90 * 720, 720);
    gaDamage[0].DamageLevel[ELECTRICS] = 0;
    gCarLights[0].nFlickerCounter = -2;
    UpdateCarLights(&car, &gaCarMechanics[0], 0);
    EXPECT_EQ(gCarLights[0].boFlicker, 0) << "undamaged electrics never flicker";
}

TEST_F(CarLamps, ImpactsBreakTheSpotLampNearestAtEachOfTwoThresholds)
{
    CAR_DYNAMICS& car = Car(0);
    const CAR_LAMPS& lamps = CarLampsOf(0);
    DAMAGE& damage = gaDamage[0];
    damage.uFrontPart = 3;
    // Impacts at the third spot lamp, then at the first.
    const QV_VECTOR third = lamps.avFront[lamps.nHeadlamps + 2];
    const QV_VECTOR first = lamps.avFront[lamps.nHeadlamps];
    struct Step {
        std::int32_t level;
        QV_VECTOR impact;
        int broken;
        int lamp;  // the one that breaks, or -1
    };
    const Step steps[] = {
        {kOne / 10, third, 0, -1},     {kOne / 4, third, 1, 2}, {kOne * 3 / 10, first, 1, -1},
        {kOne * 9 / 20, third, 2, 1}, {kOne * 9 / 10, first, 2, -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.level);
        int before[kMaxSpotLamps];
        std::copy(std::begin(damage.LampBroken), std::end(damage.LampBroken), before);
        damage.PartDamage[3] = step.level;
        car.vImpactPoint = step.impact;
        BreakCarLight(&car);
        EXPECT_EQ(damage.nLampsBroken, step.broken);
        for (int i = 0; i < kMaxSpotLamps; ++i)
            EXPECT_EQ(damage.LampBroken[i], before[i] + (i == step.lamp ? 1 : 0)) << i;
    }
}

// The outline triangles each lamp queues: 2 for 4 corners, 3 for 5, 4 for 6 and 6 for 8, on
// each side of the car.
TEST_F(CarLamps, EachLitLampQueuesItsOutlineOnEachSide)
{
    struct Case {
        const char* what;
        int type;
        bool brake, tail, reversing;
        int triangles;
    };
    const Case cases[] = {
        {"brake lamps of 4 corners", 1, true, false, false, 4},
        {"tail lamps", 1, false, true, false, 4},
        {"tail hidden while braking", 1, true, true, false, 4},
        {"tail shown while braking", 3, true, true, false, 8},
        {"the first type's brake lamp takes its tail outline too", 0, true, false, false, 16},
        {"a centre lamp with the brakes", 2, true, false, false, 6},
        {"brake lamps of 8 corners", 12, true, false, false, 12},
        {"5 corners and a centre lamp", 11, true, false, false, 8},
        {"white tail lamps: one reversing lamp", 5, false, false, true, 2},
        {"a centre pair with the tail lamps", 6, false, true, false, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAR_DYNAMICS& car = Car(c.type);
        car.boBrakeLights = c.brake;
        car.boHeadlights = c.tail;
        car.boReversingLights = c.reversing;
        EXPECT_EQ(TrianglesDrawn(car), c.triangles);
    }
}

// Seen from ahead, a car with its tail lamps on shows its headlamp glows, also a car whose white
// tail lamps stand in for its reversing lamps while it reverses.
TEST_F(CarLamps, TheHeadlampsGlowWhateverTheRearLampsShow)
{
    {
        // Without a device the queue's material is refused; the queue counts all the same.
        ReportCapture quiet;
        QvInitialise3DBitmaps();
    }
    gpCameraActor[0] = QvCreateActor(gpWorldActor);
    ASSERT_NE(gpCameraActor[0], nullptr);
    const QV_VECTOR ahead{10 * kOne, 0, 0};
    QvSetActorPosition(gpCameraActor[0], &ahead);
    LookAlong(-kOne, 0);
    QV_TEXTURE glow{};
    glow.hTexture = 1;
    gpHeadGlowTexture = &glow;
    gboGlowEffects = 1;
    struct Case {
        const char* what;
        int type;
        bool brake, reversing;
    };
    const Case cases[] = {
        {"tail lamps", 1, false, false},
        {"tail lamps while braking", 1, true, false},
        {"tail lamps while reversing", 1, false, true},
        {"white tail lamps", 5, false, false},
        {"white tail lamps while reversing", 5, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAR_DYNAMICS& car = Car(c.type);
        car.boHeadlights = 1;
        car.boBrakeLights = c.brake;
        car.boReversingLights = c.reversing;
        UpdateCarLights(&car, &gaCarMechanics[0], 0);
        const int before = QvCount3DBitmaps();
        DrawCarLightBeams(&car, &gaCarMechanics[0], 0);
        EXPECT_EQ(QvCount3DBitmaps() - before, 4) << "a large and a small glow on each of two headlamps";
    }
    gboGlowEffects = 0;
    gpHeadGlowTexture = nullptr;
}

TEST_F(CarLamps, ABrokenSideAndTheCasesWithoutLampsDrawLess)
{
    CAR_DYNAMICS& car = Car(1);
    car.boBrakeLights = 1;
    DAMAGE& damage = gaDamage[0];
    damage.uHeadlightPart[0] = 4;
    damage.PartSmashed[4] = 1;
    EXPECT_EQ(TrianglesDrawn(car), 2) << "the smashed side's lamps are gone";
    damage.PartSmashed[4] = 0;
    QvSetHardwareClass(6);
    EXPECT_EQ(TrianglesDrawn(car), 0) << "no brake outlines on the software class";
    QvSetHardwareClass(5);
    car.nNightEvent = 10;
    EXPECT_EQ(TrianglesDrawn(car), 0) << "not while the night event holds the car";
    car.nNightEvent = 0;
    boThisIsPodiumStage = TRUE;
    EXPECT_EQ(TrianglesDrawn(car), 0) << "not on the podium";
    boThisIsPodiumStage = FALSE;
}

// In the half-size mode the first car shrinks to half size over the count-down, in the car's frame
// about its middle and raised by its body height x (scale - 0.5): its lamps' outlines and glows
// shrink with it. The camera stands 10 behind the car; the outlines are pulled 1.0 of the full-size
// car towards it.
TEST_F(CarLamps, TheHalfSizeCarsLampsShrinkWithItsBodyOverTheCountDown)
{
    struct Capture : RecordingDevice {
        std::vector<D3DLVERTEX> vertices;
        HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, D3DVERTEXTYPE vt, const void* v, DWORD n, DWORD f) override
        {
            if (vt == D3DVT_LVERTEX)
                vertices.insert(vertices.end(), static_cast<const D3DLVERTEX*>(v),
                                static_cast<const D3DLVERTEX*>(v) + n);
            return RecordingDevice::DrawPrimitive(t, vt, v, n, f);
        }
    } capture;
    QvRenderDevice* saved = QvGetRenderDevice();
    QvSetRenderDevice(&capture);
    gpCameraActor[0] = QvCreateActor(gpWorldActor);
    ASSERT_NE(gpCameraActor[0], nullptr);
    gpCameraActor[0]->WorldMatrix.m[3][0] = -10 * kOne;
    m_gameData.auBonus[37 - 35] |= 1 << 2;
    CAR_DYNAMICS& car = Car(1);
    car.vHalfBox = {kOne, kOne / 2, kOne / 2};
    car.boBrakeLights = 1;
    const LAMP_OUTLINE& brake = CarLampsOf(1).Brake;
    struct Case {
        std::int32_t startFraction;
        double scale;
    };
    for (const Case& c : {Case{kOne, 1.0}, Case{kOne / 2, 0.75}, Case{0, 0.5}}) {
        SCOPED_TRACE(c.scale);
        gnStartFraction[0] = c.startFraction;
        const double lift = 1.0 * (c.scale - 0.5);
        // Where each corner of both brake outlines should show: pulled 1.0 towards the camera in
        // the full-size car's frame, then shrunk and raised with the body.
        const double eye[3] = {-10.0 / c.scale, -lift / c.scale, 0.0};
        std::vector<std::array<double, 3>> corners;
        double glowX = 0;
        double glowY = 0;
        for (int i = 0; i < brake.nPoints; ++i) {
            for (const double side : {1.0, -1.0}) {
                const double p[3] = {brake.avPoint[i].x / 65536.0, brake.avPoint[i].y / 65536.0,
                                     side * brake.avPoint[i].z / 65536.0};
                const double d[3] = {eye[0] - p[0], eye[1] - p[1], eye[2] - p[2]};
                const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                corners.push_back({(p[0] + d[0] / length) * c.scale, (p[1] + d[1] / length) * c.scale + lift,
                                   (p[2] + d[2] / length) * c.scale});
            }
            glowX += brake.avPoint[i].x / 65536.0 / brake.nPoints;
            glowY += brake.avPoint[i].y / 65536.0 / brake.nPoints;
        }
        UpdateCarLights(&car, &gaCarMechanics[0], 0);
        EXPECT_NEAR(gCarLights[0].avLamp[LAMP_BRAKE].x / 65536.0, glowX * c.scale, 0.01) << "the brake glow";
        EXPECT_NEAR(gCarLights[0].avLamp[LAMP_BRAKE].y / 65536.0, glowY * c.scale + lift, 0.01);
        capture.vertices.clear();
        DrawCarLightBeams(&car, &gaCarMechanics[0], 0);
        {
            // The recording device has no materials to set.
            ReportCapture quiet;
            QvProcessTriangles(nullptr);
        }
        ASSERT_EQ(capture.vertices.size(), 12u) << "two brake outlines of two triangles";
        for (const D3DLVERTEX& v : capture.vertices) {
            double nearest = 1e9;
            for (const auto& corner : corners)
                nearest = std::min(nearest, std::hypot(v.x - corner[0], v.y - corner[1], v.z - corner[2]));
            EXPECT_LT(nearest, 0.01) << v.x << ", " << v.y << ", " << v.z;
        }
    }
    m_gameData.auBonus[37 - 35] &= ~(1 << 2);
    gnStartFraction[0] = kOne;
    QvSetRenderDevice(saved);
}

}  // namespace
