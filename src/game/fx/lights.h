// The stage's lights: the light level of its time of day handed to the renderer's ambient
// states, the scene's point light, and each car's lamps.
#pragma once

#include "engine/3d/ff.h"
#include "game/car/carrecords.h"

#include <cstdint>

struct QV_TEXTURE;

constexpr int kCarLamps = 16;  // 8 rear lamps, then up to 8 front lamps
constexpr int kLampColours = 6;
constexpr int kLampGlows = 4;
constexpr int kLightViewports = 2;

struct CAR_LIGHT_STATE {
    QV_VECTOR avLamp[kCarLamps];
    std::int32_t aboRearSeen[kLightViewports];
    std::int32_t aboFrontSeen[kLightViewports];
    std::int32_t anIntensity[kLightViewports];
    // Brake, tail, reversing, then the dim ones of a flickering lamp: red, green, blue, alpha.
    std::uint8_t aauColour[kLampColours][4];
    QV_TEXTURE* apGlow[kLampGlows];
    std::int32_t boFlicker;
    std::int16_t nFlickerCounter;
};

extern CAR_LIGHT_STATE gCarLights[kMaxCars];

void InitialiseStageLights();
void CreateSceneLight();
void LoadHeadGlowTextures();
// A car's lamps: set up at the stage start, brought up to date and drawn per viewport and frame.
void InitialiseAllLights(CAR_DYNAMICS* dynamics, int car);
void UpdateCarLights(CAR_DYNAMICS* dynamics, CAR_MECHANICS* mechanics, int car);
void DrawCarLightBeams(CAR_DYNAMICS* dynamics, CAR_MECHANICS* mechanics, int viewport);
