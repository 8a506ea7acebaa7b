// The demo car on a generated gravel stage, loaded through the game's car loading and drawn by the
// renderer: clean at the start; dusty and muddy after the painting driver has taken what its
// wheels threw up over a stage; scraped after barrier hits; and at night with its lamps lit and a
// spot lamp broken. The frames are sampled where the paint, the scrapes and the glows must show;
// with QV_KEEP_DIRT_FRAMES set to a folder they are also kept there as BMPs.
#include "engine/3d/generated_stage.h"
#include "engine/3d/frame_pixels.h"

#include "common/gamedata.h"
#include "engine/sys/rand.h"
#include "engine/3d/fog.h"
#include "engine/3d/matrixop.h"
#include "game/car/carrecords.h"
#include "game/car/damage.h"
#include "game/car/damageparts.h"
#include "game/car/gamebits.h"
#include "game/flow/carload.h"
#include "game/flow/gamecam.h"
#include "game/flow/race.h"
#include "game/flow/stagecond.h"
#include "game/flow/trackcams.h"
#include "game/fx/effectimages.h"
#include "game/fx/effects.h"
#include "game/fx/lights.h"
#include "game/fx/muddypaint.h"
#include "game/fx/muddyscrape.h"
#include "game/fx/muddywheels.h"
#include "game/fx/muddyup.h"
#include "game/fx/particles.h"
#include "host/backend/headless.h"
#include "host/winmm/timer.h"
#include "mkdata/bmp.h"
#include "support/temp_home.h"
#include "support/whole_second.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using frame_pixels::At;
using frame_pixels::CountIn;
using frame_pixels::Rgb;

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr int kAustralia = 3;

// A brush of the effect images: a round blob of one colour on transparent black.
QV_TEXTURE* Blob(int side, double radius, PALETTEENTRY colour)
{
    std::vector<PALETTEENTRY> palette(256, PALETTEENTRY{0, 0, 0, 0});
    palette[1] = colour;
    std::vector<std::uint8_t> pixels;
    const double middle = (side - 1) / 2.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            pixels.push_back(std::hypot(x - middle, y - middle) < radius ? 1 : 0);
    const std::vector<std::uint8_t> bmp = mkdata::MakeBmp(side, side, 8, palette, pixels);
    return QvImageToTexture(bmp.data(), static_cast<DWORD>(bmp.size()), QVTF_BMP | QVTF_KEEP_SOURCE);
}

class CarDirtFrames : public testing::Test {
protected:
    void SetUp() override
    {
        // The demo's class: body textures of 16 bits.
        stage.hardwareClass = 0;
        stage.programHeap = true;
        m_saved = gpGame_Data;
        // Without the run's demo home the stage writes one here, and the data writer's trial
        // drives go through the race's car controls: no earlier test's stage may hold the car at
        // its count-down or brake it as finished.
        ResetRaceStageState();
        ASSERT_TRUE(stage.Open()) << stage.failed;
        std::memset(&m_gameData, 0, sizeof m_gameData);
        gpGame_Data = &m_gameData;
        m_gameData.Options.Graphics.uCarResolution = 2;
        m_gameData.uRallyStage = kAustralia;
        gnNumViewports = 1;
        gboInRallySchool = FALSE;
        boThisIsPodiumStage = FALSE;
        ClearAllCarRecords();
        ResetCarDirtState();
        std::memset(gaEffectCar, 0, sizeof gaEffectCar);
        gboDoInterior = TRUE;
        // The stage's own car makes way for the game's, far behind the camera.
        const QV_VECTOR away{50 * kOne, 0, -400 * kOne};
        QvSetActorPosition(stage.car, &away);
        m_starts.avPosition[0] = {50 * kOne, kOne, 18 * kOne};
        gpCarStartSet = &m_starts;
        ASSERT_EQ(LoadCars(1), 1);
        for (int k = 0; k < kMudBrushes; ++k)
            gapEffectImages[IMAGES_CLOD_A][k] = Blob(32, 6.0 + k, PALETTEENTRY{96, 64, 34, 0});
        gapEffectImages[IMAGES_CAR_DUST][0] = Blob(32, 14.0, PALETTEENTRY{255, 255, 255, 0});
        SetGlowEffectsEnabled();
        LoadHeadGlowTextures();
        InitialiseAllLights(&gaCarDynamics[0], 0);
        gpCameraActor[0] = stage.camera;
        PlaceCar();
        QvSrand(1);
        View(-4.0, 2.0, -4.5);
        m_start = Render("start");
    }

    void TearDown() override
    {
        std::memset(gapEffectImages, 0, sizeof gapEffectImages);
        std::memset(gaEffectCar, 0, sizeof gaEffectCar);
        gpCameraActor[0] = nullptr;
        gpCarStartSet = nullptr;
        gpGame_Data = m_saved;
        stage.Close();
        UnregisterClass("Generated Stage", nullptr);
    }

    // The camera at (x, y, z) from the car, looking at it.
    void View(double x, double y, double z)
    {
        const QV_VECTOR car = CarPosition();
        const double length = std::sqrt(x * x + y * y + z * z);
        const double f[3] = {-x / length, -y / length, -z / length};
        // Right = up x forward, up = forward x right: rows of the camera's frame.
        const double flat = std::hypot(f[0], f[2]);
        const double r[3] = {f[2] / flat, 0.0, -f[0] / flat};
        const double u[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
        QV_MATRIX& m = stage.camera->LocalMatrix;
        for (int i = 0; i < 3; ++i) {
            m.m[0][i] = static_cast<std::int32_t>(r[i] * kOne);
            m.m[1][i] = static_cast<std::int32_t>(u[i] * kOne);
            m.m[2][i] = static_cast<std::int32_t>(f[i] * kOne);
        }
        const QV_VECTOR eye{car.x + static_cast<std::int32_t>(x * kOne), car.y + static_cast<std::int32_t>(y * kOne),
                            car.z + static_cast<std::int32_t>(z * kOne)};
        QvSetActorPosition(stage.camera, &eye);
        QvUpdateActorAndAncestors(stage.camera);
        gDisplayedCamera[0].mMatrix = stage.camera->WorldMatrix;
    }

    // The car on the road, as the display places it: its body dummy there, the car square on it.
    static void PlaceCar()
    {
        QV_ACTOR* car = ActorOfRef(gaCarDynamics[0].uCarActor);
        QV_ACTOR* body = ActorOfRef(gaCarDynamics[0].uBodyDummyActor);
        MatrixIdentity(&car->LocalMatrix);
        MatrixIdentity(&body->LocalMatrix);
        const QV_VECTOR onRoad{50 * kOne, 2 * kOne / 5, 18 * kOne};
        QvSetActorPosition(body, &onRoad);
        QvMarkActorDirty(car);
        QvUpdateActorAndAncestors(car);
        QvAddActorToTrackBlock(body);
    }

    static QV_VECTOR CarPosition()
    {
        const QV_ACTOR* car = ActorOfRef(gaCarDynamics[0].uCarActor);
        return {car->WorldMatrix.m[3][0], car->WorldMatrix.m[3][1], car->WorldMatrix.m[3][2]};
    }

    HostFrame Render(const char* name)
    {
        stage.RenderFrame();
        const HostFrame& frame = HeadlessLastFrame();
        if (const char* keep = std::getenv("QV_KEEP_DIRT_FRAMES"))
            HostWriteBmp(std::string(keep) + "/" + name + ".bmp", frame);
        return frame;
    }

    // What the wheels throw up over a stage, tick by tick, painted on every displayed frame.
    static void Drive(int frames, void (*add)(int, int, int, std::int32_t), int amount)
    {
        for (int frame = 0; frame < frames; ++frame) {
            for (int wheel = 0; wheel < kCarWheels; ++wheel)
                add(0, wheel, amount, kOne + kOne / 5);
            MuddyUp_PaintSpread();
        }
    }

    // The pixels of the car's paint in the clean frame: red, far redder than the road.
    std::vector<std::pair<int, int>> PaintPixels() const
    {
        std::vector<std::pair<int, int>> paint;
        for (int y = 0; y < m_start.height; ++y)
            for (int x = 0; x < m_start.width; ++x) {
                const Rgb c = At(m_start, x, y);
                if (c.r > 120 && c.r > 3 * c.g && c.r > 3 * c.b)
                    paint.emplace_back(x, y);
            }
        return paint;
    }

    // Night: the stage's time of day, and a dark haze over the scene in which the lamps stand out.
    static void SetNight()
    {
        const BYTE saved = gpGame_Data->auBonus[BONUS_NIGHT.byte - 35];
        gpGame_Data->auBonus[BONUS_NIGHT.byte - 35] |= 1 << BONUS_NIGHT.bit;
        InitStageConditions();
        gpGame_Data->auBonus[BONUS_NIGHT.byte - 35] = saved;
        ASSERT_EQ(GetStageTimeOfDay(), kTimeOfDayNight);
        QvSetFog(0, 12 * kOne, RGB_MAKE(4, 6, 16));
        QvSetFogMaximum(0.9f);
    }

    // The lamps brought up to date for the camera and queued, then the frame.
    HostFrame RenderLamps(const char* name)
    {
        UpdateCarLights(&gaCarDynamics[0], &gaCarMechanics[0], 0);
        DrawCarLightBeams(&gaCarDynamics[0], &gaCarMechanics[0], 0);
        return Render(name);
    }

    struct Point {
        int x, y;
    };
    // Where a spot lamp of the car lies in the view.
    Point SpotOnScreen(int spot) const
    {
        std::int32_t out[2];
        const QV_VECTOR& lamp = gCarLights[0].avLamp[kRearLamps + CarLampsOf(0).nHeadlamps + spot];
        QvProjectPointToScreen(out, &lamp, stage.camera);
        return {out[0] >> 16, out[1] >> 16};
    }

    // The brightest channel summed over the 3 x 3 pixels round a point.
    static int Brightness(const HostFrame& frame, Point p)
    {
        int sum = 0;
        for (int y = p.y - 1; y <= p.y + 1; ++y)
            for (int x = p.x - 1; x <= p.x + 1; ++x) {
                const Rgb c = At(frame, x, y);
                sum += std::max({c.r, c.g, c.b});
            }
        return sum / 9;
    }

    template <typename Test>
    int PaintThat(const HostFrame& frame, Test test) const
    {
        int n = 0;
        for (const auto& [x, y] : PaintPixels())
            n += test(At(frame, x, y)) ? 1 : 0;
        return n;
    }

    TempHome home;
    generated_stage::Stage stage;
    GAME_DATA m_gameData;
    GAME_DATA* m_saved = nullptr;
    CAR_START_SET m_starts{};
    HostFrame m_start;
};

TEST_F(CarDirtFrames, AGravelStageLeavesTheCarAndItsWheelsDusty)
{
    const std::size_t paint = PaintPixels().size();
    ASSERT_GT(paint, 2000u) << "the clean car's paint fills a good part of the view";
    for (int wheel = 0; wheel < kCarWheels; ++wheel) {
        gaEffectCar[0].aaWeight[wheel][WEIGHT_DUST] = 30;
        gaEffectCar[0].aaWeight[wheel][WEIGHT_RED_GRAVEL_DUST] = 20;
    }
    Drive(400, MuddyUp_AddWheelDirt, 4);
    const HostFrame end = Render("gravel");
    // The Australian dust (144, 86, 6) has moved the red paint towards itself.
    const int dusty = PaintThat(end, [](const Rgb& c) { return c.g > 40 && c.r < 225; });
    EXPECT_GT(dusty, static_cast<int>(paint) / 2);
    EXPECT_NE(gCarDirtState[0].apWheelGroup[0][0]->nTexture, gMuddyWheels[0].aanLook[LOOK_CLEAN][0]);
    EXPECT_EQ(gMuddyWheels[0].aWheel[0].uDusty, 1);
}

TEST_F(CarDirtFrames, AMuddyStageLeavesClotsOnTheSidesAndTheRearAndMudsTheWheels)
{
    for (int wheel = 0; wheel < kCarWheels; ++wheel)
        gaEffectCar[0].aaWeight[wheel][WEIGHT_MUD] = 60;
    Drive(240, MuddyUp_AddBodyDirt, 3);
    const HostFrame end = Render("mud");
    const int clots = PaintThat(end, [](const Rgb& c) { return c.r < 130 && c.r > c.g && c.g >= 28 && c.b < 40; });
    EXPECT_GT(clots, 300);
    EXPECT_EQ(gMuddyWheels[0].aWheel[0].uMuddy, 1);
}

TEST_F(CarDirtFrames, BarrierHitsScrapeTheSides)
{
    // The passes are timed to the millisecond.
    StartOnAWholeSecond();
    // The right side's corners, the side in view.
    for (int round = 0; round < 10; ++round) {
        for (int corner : {1, 3})
            for (int hit = 0; hit < 3; ++hit)
                MuddyUp_CountHit(0, corner, 0);
        // Eight frames of a tick each.
        HostAdvanceVirtualClock(8 * 40);
        for (int frame = 0; frame < 8; ++frame)
            MuddyUp_PaintSpread();
    }
    // The passes take turns by a frame count that earlier frames left anywhere: eight more frames
    // show the body texture as the last scrape pass left it.
    for (int frame = 0; frame < 8; ++frame)
        MuddyUp_PaintSpread();
    const HostFrame end = Render("scraped");
    const int grey = PaintThat(end, [](const Rgb& c) {
        return c.r > 50 && c.r < 120 && std::abs(c.r - c.g) < 24 && std::abs(c.g - c.b) < 24;
    });
    EXPECT_GT(grey, 40) << "grey lines over the red paint";
}

// At night from behind the lit lamps add their red outlines and glows; from the front a broken
// spot lamp leaves its place dark while the others shine on.
TEST_F(CarDirtFrames, AtNightTheLampsShineAndABrokenSpotLampIsDark)
{
    SetNight();
    CAR_DYNAMICS& car = gaCarDynamics[0];
    View(-4.5, 0.8, -1.0);
    const HostFrame unlit = Render("night-unlit");
    car.boHeadlights = 1;
    car.boBrakeLights = 1;
    const HostFrame rear = RenderLamps("night-rear");
    auto red = [](const Rgb& c) { return c.r > 160 && c.g < 110 && c.b < 110; };
    EXPECT_GT(CountIn(rear, 0, 0, rear.width, rear.height, red),
              CountIn(unlit, 0, 0, unlit.width, unlit.height, red) + 150);

    View(6.0, 1.0, 1.0);
    const HostFrame whole = RenderLamps("night-front");
    const CAR_LAMPS& lamps = CarLampsOf(0);
    const int broken = 2;
    DAMAGE& damage = gaDamage[0];
    damage.uFrontPart = 0;
    damage.PartDamage[0] = kOne / 4;
    car.vImpactPoint = lamps.avFront[lamps.nHeadlamps + broken];
    BreakCarLight(&car);
    ASSERT_EQ(damage.LampBroken[broken], 1);
    const HostFrame front = RenderLamps("night-front-broken");
    for (int spot = 0; spot < lamps.nSpotLamps; ++spot) {
        SCOPED_TRACE(spot);
        const int before = Brightness(whole, SpotOnScreen(spot));
        const int after = Brightness(front, SpotOnScreen(spot));
        if (spot == broken)
            EXPECT_LT(after, before - 60) << "the broken lamp's glow is gone";
        else
            EXPECT_GT(after, before - 30);
    }
}

}  // namespace
