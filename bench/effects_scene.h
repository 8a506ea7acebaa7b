// The stage effects of eight cars on the generated stage, for the renderer's benchmarks: dust and
// stones off a gravel road, heavy rain, shadows, in one viewport or two.
#pragma once

#include "../tests/engine/3d/generated_stage.h"
#include "common/gamedata.h"
#include "game/car/damageparts.h"
#include "game/car/gamebits.h"
#include "game/flow/gamecam.h"
#include "game/flow/stagecond.h"
#include "game/fx/effectdraw.h"
#include "game/fx/effectimages.h"
#include "game/fx/effects.h"
#include "game/fx/particles.h"
#include "game/fx/shadows.h"
#include "game/fx/weather.h"

#include <benchmark/benchmark.h>

// Eight cars on a dusty red gravel road of the generated stage, driving up it a little each frame
// in heavy rain. Each frame runs a tick's emission and motion for every car (the game emits for
// the players' cars only; here all eight throw dust and stones), takes the display's copies, and
// per viewport moves the rain, builds the shadows and queues the particles, the drops and the
// shadows before the render.
struct EffectsScene {
    static constexpr int kCars = 8;
    static constexpr std::int32_t kOne = 1 << 16;
    GAME_DATA data{};
    QV_ACTOR* cameras[2] = {};
    QV_VIEWPORT_RECT rects[2] = {};
    int viewports = 1;
    int frame = 0;
    // What the last frame queued: particle quads, lines (rain and sparks) and shadows.
    int sprites = 0;
    int lines = 0;
    int shadows = 0;

    void Open(generated_stage::Stage& stage, int players)
    {
        viewports = players;
        data.Options.Graphics.uDisplayBits = GRAPHICS_WEATHER_EFFECTS | GRAPHICS_3D_BITMAPS;
        data.uRallyStage = 1;  // a sunny stage, so that the dust rises
        if (players == 2)
            data.uMode = static_cast<BYTE>(1 << MODE_ARRANGEMENT_SHIFT);
        gpGame_Data = &data;
        InitStageConditions();
        gnNumMechCars = kCars;
        gnNumViewports = players;
        const std::uint8_t gravel[] = {DRY_DUSTY_RED_GRAVEL};
        SetTrackSurfaceEffects(gravel, 1);
        LoadEffectImages();
        gboEffectsOn = 1;
        for (int car = 0; car < kCars; ++car) {
            gaEffectCar[car].nNearFactor = 3 * kOne / 4;
            gaEffectCar[car].nFarFactor = kOne / 4;
            CAR_MECHANICS& mechanics = gaCarMechanics[car];
            mechanics.vFrontForwardDir = mechanics.vRearForwardDir = {0, 0, kOne};
            mechanics.vFrontLateralDir = mechanics.vRearLateralDir = {kOne, 0, 0};
            mechanics.boUpright = 1;
            mechanics.nGear = 2;
            for (int w = 0; w < kCarWheels; ++w) {
                mechanics.anSurface[w] = DRY_DUSTY_RED_GRAVEL;
                mechanics.anRolling[w] = 3 * kOne;
                mechanics.anSpinDiff[w] = 3 * kOne / 2;
                mechanics.anSideSpeed[w] = kOne / 2;
                gaCarDynamics[car].aboWheelOnGround[w] = 1;
            }
            gaCarDynamics[car].nCarType = static_cast<std::int8_t>(car);
        }
        Drive();
        InitialiseShadows();
        cameras[0] = stage.camera;
        rects[0] = stage.rect;
        if (players == 2) {
            const std::int16_t half = static_cast<std::int16_t>(stage.rect.height / 2);
            rects[0].height = half;
            rects[1] = {0, half, stage.rect.width, half};
            const QV_VECTOR eye{46 * kOne, 4 * kOne, 8 * kOne};
            const QV_ANGLES ahead{0, 0, 0, 0};
            cameras[1] = QvCreateCamera(&eye, &ahead, nullptr, stage.root);
        }
        for (int v = 0; v < players; ++v) {
            gpCameraActor[v] = cameras[v];
            QvUpdateActorAndAncestors(cameras[v]);
        }
        gWeather.nKind = WEATHER_RAIN;
        gWeather.nSeverity = 3;
        gWeather.boSetUp = true;
        for (int i = 0; i < kWeatherRandoms; ++i)
            gWeather.anRandom[i] = (i * 2851) % kOne;
        for (int v = 0; v < players; ++v)
            InitialiseWeatherParticles(cameras[v], v);
    }

    // The cars side by side in pairs up the road, a little further each frame.
    void Drive()
    {
        const std::int32_t step = (frame++ % 20) * kOne * 4 / 5;
        for (int car = 0; car < kCars; ++car) {
            CAR_DYNAMICS& dynamics = gaCarDynamics[car];
            const QV_VECTOR at{(46 + (car % 2) * 8) * kOne, kOne / 2, (14 + 4 * car) * kOne + step};
            dynamics.vPosition = dynamics.vPrevPosition = at;
            dynamics.vVelocity = {0, 0, 4 * kOne / 5};
            dynamics.nSpeed = 4 * kOne / 5;
            dynamics.avRow[0] = dynamics.avPrevRow[0] = {0, 0, kOne};
            dynamics.avRow[1] = dynamics.avPrevRow[1] = {0, kOne, 0};
            dynamics.avRow[2] = dynamics.avPrevRow[2] = {kOne, 0, 0};
            dynamics.vGroundNormal = dynamics.vPrevNormal = {0, kOne, 0};
            for (int c = 0; c < kCarCorners; ++c) {
                const QV_VECTOR corner{at.x + (c % 2 ? kOne : -kOne), c < 4 ? 0 : kOne,
                                       at.z + (c % 4 < 2 ? 2 : -2) * kOne};
                dynamics.avCorner[c] = dynamics.avPrevCorner[c] = corner;
            }
        }
    }

    void Frame(generated_stage::Stage& stage)
    {
        Drive();
        for (int car = 0; car < kCars; ++car) {
            ComputeWheelPoints(car);
            EmitCarEffects(car);
            StepCarEffects(car);
        }
        SnapshotStageEffects(kOne / 2);
        for (int v = 0; v < viewports; ++v) {
            UpdateStageEffects();
            UpdateWeatherParticles(cameras[v], v);
            for (int car = 0; car < kCars; ++car)
                DrawCarEffects(v, car);
            DrawWeatherParticles(v);
            DrawCarShadows(v);
            sprites = QvCount3DBitmaps();
            lines = QvCountLines();
            shadows = QvCountShadows();
            QvRender3D(stage.root, cameras[v], &rects[v], stage.car, stage.car, v);
        }
    }

    void Count(benchmark::State& state) const
    {
        state.counters["sprites"] = sprites;
        state.counters["lines"] = lines;
        state.counters["shadows"] = shadows;
    }
};

