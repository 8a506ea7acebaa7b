// Lights and tint: the light records and their table, the ambient colours the loader writes into
// faces, the car light pools that brighten what lies around each car at night, and the tint
// that steps a car's vertex colours toward the colour of the track beneath it.
#pragma once

#include "engine/3d/actor.h"
#include "engine/3d/ff.h"
#include "engine/3d/model.h"
#include "host/d3d/d3d.h"

#include <cstdint>

constexpr int QV_MAX_LIGHTS = 16;
constexpr int QV_MAX_CAR_LIGHTS = 16;

enum QV_LIGHT_TYPE : std::int32_t { QV_LIGHT_POINT, QV_LIGHT_SPOT, QV_LIGHT_DIRECTIONAL, QV_LIGHT_PARALLEL_POINT };

struct D3DLIGHT2 {
    DWORD dwSize;
    DWORD dltType;  // 1 point, 2 spot, 3 directional, 4 parallel point
    D3DCOLORVALUE dcvColor;
    D3DVECTOR dvPosition;
    D3DVECTOR dvDirection;
    D3DVALUE dvRange;
    D3DVALUE dvFalloff;
    D3DVALUE dvAttenuation0;
    D3DVALUE dvAttenuation1;
    D3DVALUE dvAttenuation2;
    D3DVALUE dvTheta;
    D3DVALUE dvPhi;
    DWORD dwFlags;
};
static_assert(sizeof(D3DLIGHT2) == 80);

struct QV_LIGHT {
    D3DLIGHT2 Light;
    std::int32_t boOn;
    std::int32_t Colour[3];  // 16.16
};

extern QV_LIGHT* gpLights[QV_MAX_LIGHTS];
extern std::uint32_t guNumLights;

QV_ACTOR* QvCreateLight(std::int32_t type, std::int32_t red, std::int32_t green, std::int32_t blue,
                        const QV_VECTOR* position, const QV_ANGLES* angles, QV_ACTOR* parent);
int LightDestructor();
void QvDeleteLight(QV_LIGHT* light);
void QvSetLightOn(QV_ACTOR* light, std::int32_t on);
void QvSetLightColour(QV_ACTOR* light, std::int32_t red, std::int32_t green, std::int32_t blue);
void QvSetLightPosition(QV_ACTOR* light, std::int32_t x, std::int32_t y, std::int32_t z);
void QvSetLightDirectionAngles(QV_ACTOR* light, std::int16_t x, std::int16_t y, std::int16_t z);

void QvSetAmbientLightStates(const std::uint8_t* track, const std::uint8_t* scenery, const std::uint8_t* sht,
                             const std::uint8_t* horizon, const std::uint8_t* unused1, const std::uint8_t* unused2);
void QvSetCarAmbientLight(const std::uint8_t* car, const std::uint8_t* second);
// The four bytes r, g, b, a: 0 track, 1 scenery, 2 .sht objects, 3 horizon, 4 car.
const std::uint8_t* QvGetAmbientColour(int kind);

QV_ACTOR* QvCreateSlotLight(QV_ACTOR* parent, std::int32_t radius, int slot);
// The light of a car slot, or none.
QV_ACTOR* QvGetSlotLight(int slot);
// How far along its car a slot light is placed (16.16).
std::int32_t QvGetSlotLightOffset();
void QvSetSlotLightOffset(std::int32_t offset);
// The number of cars whose slot lights light a night scene, from the game's count of cars on the
// stage; the game sets the hook at start-up. Without it no car lights the scene.
void QvSetLitCarsHook(int (*litCars)());
int QvLitCarCount();
// The grey level 40..255 a car light gives a point in the ground plane.
std::int32_t QvPointLightIntensity(const QV_VECTOR* light, const QV_VECTOR* point);
void QvLightScene(int slot);
void QvTintModels(QV_ACTOR* first, std::uint32_t tint);
std::int32_t QvGetModelTint();
// Greys a level's vertices by the angle between their normals and the module's shading direction.
void QvShadeModelLevel(QV_MODEL* model, int level);
