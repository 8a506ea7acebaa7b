// The stage's lights: the light level of its time of day handed to the renderer's ambient
// states, the scene's point light, and each car's lamps: brake, tail, reversing and centre lamps
// drawn as flat coloured outlines over the body with a glow sprite each, headlamp and spot lamp
// glows seen from the front, flicker from damaged electrics, spot lamps broken in impacts, and
// red trails behind the brake lamps in one bonus mode.
#pragma once

#include "engine/3d/3dbmp.h"
#include "engine/3d/ff.h"
#include "game/car/carrecords.h"

#include <cstdint>

struct QV_TEXTURE;

constexpr int kRearLamps = 8;
constexpr int kFrontLamps = 8;
constexpr int kCarLamps = kRearLamps + kFrontLamps;
constexpr int kLampColours = 6;
constexpr int kLampGlows = 4;
constexpr int kLightViewports = 2;
constexpr int kTrailPoints = 20;
constexpr int kMaxOutlinePoints = 8;
constexpr int kMaxSpotLamps = 6;

// The rear lamps, each tabulated one followed by its partner mirrored across the car.
enum REAR_LAMP { LAMP_BRAKE, LAMP_BRAKE_MIRRORED, LAMP_TAIL, LAMP_TAIL_MIRRORED, LAMP_REVERSING,
                 LAMP_REVERSING_MIRRORED, LAMP_CENTRE, LAMP_CENTRE_MIRRORED };
enum LAMP_COLOUR { COLOUR_BRAKE, COLOUR_TAIL, COLOUR_REVERSING, COLOUR_DIM_BRAKE, COLOUR_DIM_TAIL,
                   COLOUR_DIM_REVERSING };
enum LAMP_GLOW { GLOW_BRAKE, GLOW_TAIL, GLOW_REVERSING, GLOW_HEADLAMP };
enum CENTRE_KIND { CENTRE_NONE, CENTRE_WITH_BRAKES, CENTRE_PAIR_WITH_TAIL };

// A lamp's outline in car space (x forward, y up, z across the car), 16.16.
struct LAMP_OUTLINE {
    int nPoints;
    QV_VECTOR avPoint[kMaxOutlinePoints];
};

// One car type's lamps: the rear outlines, the centre lamp, and the front lamps, headlamps first
// and then the spot lamps.
struct CAR_LAMPS {
    LAMP_OUTLINE Brake;
    LAMP_OUTLINE Tail;
    LAMP_OUTLINE Reversing;
    LAMP_OUTLINE Centre;
    CENTRE_KIND nCentreKind;
    int nHeadlamps;
    int nSpotLamps;
    QV_VECTOR avFront[kFrontLamps];
    bool boTailHiddenWhileBraking;
};

const CAR_LAMPS& CarLampsOf(int carType);

struct CAR_LIGHT_STATE {
    QV_VECTOR avLamp[kCarLamps];  // world positions, recomputed every frame
    QV_VECTOR avRearLamp[kRearLamps];  // where each rear lamp's glow sits on the car
    std::int32_t aboRearSeen[kLightViewports];
    std::int32_t aboFrontSeen[kLightViewports];
    std::int32_t anIntensity[kLightViewports];
    // Brake, tail, reversing, then the dim ones of a flickering lamp: red, green, blue, alpha.
    std::uint8_t aauColour[kLampColours][4];
    QV_TEXTURE* apGlow[kLampGlows];
    std::int32_t boFlicker;
    std::int16_t nFlickerCounter;
    // The bonus trails behind the two brake lamps, and where the body was the frame before.
    QV_VECTOR aavTrail[2][kTrailPoints];
    std::int32_t aanTrailWidth[2][kTrailPoints];
    QV_VECTOR vLastBody;
};

extern CAR_LIGHT_STATE gCarLights[kMaxCars];
// The glow images, loaded with the stage.
extern QV_TEXTURE* gpHeadGlowTexture;
extern QV_TEXTURE* gpBrakeGlowTexture;

void InitialiseStageLights();
void CreateSceneLight();
void LoadHeadGlowTextures();
// A car's lamps: set up at the stage start, brought up to date and drawn per viewport and frame.
void InitialiseAllLights(CAR_DYNAMICS* dynamics, int car);
void UpdateCarLights(CAR_DYNAMICS* dynamics, CAR_MECHANICS* mechanics, int car);
void DrawCarLightBeams(CAR_DYNAMICS* dynamics, CAR_MECHANICS* mechanics, int viewport);
// After an impact has raised the car's damage: at most two spot lamps break, the one nearest
// the impact at each of two damage thresholds of the lamps' part.
void BreakCarLight(CAR_DYNAMICS* dynamics);
