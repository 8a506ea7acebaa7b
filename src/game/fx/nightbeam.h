// The night event seen from the viewport's car: while a light from the sky holds the car, the
// car is relit white from above, its slot light moved aside, a tall translucent beam drawn
// between the camera and the car with sparkles rising through it; afterwards the car's colours
// and light are put back.
#pragma once

#include "engine/3d/ff.h"
#include "engine/sys/surf.h"

#include <cstdint>

struct QV_ACTOR;

constexpr int kBeamSparkles = 200;

struct NIGHT_BEAM {
    std::int32_t boStarted;
    std::int32_t boActive;
    std::int32_t nSavedOffset;
    QV_VECTOR vSavedLight;
    int nSparkles;
    QV_VECTOR avSparkle[kBeamSparkles];
};

extern NIGHT_BEAM gaNightBeam[2];

void DrawNightEventBeam(const QV_RECT& rect, QV_ACTOR* camera, int car);
// Every vertex colour of the actors' models becomes the colour, or with `shade` the colour
// scaled by how much each vertex faces the light direction.
void ShadeActorTreeColours(QV_ACTOR* actors, const std::uint8_t* colour, const QV_VECTOR& light, int shade);
// The beam's strength at a night-event counter (negative while the car is held).
std::uint8_t BeamAlpha(int counter, int ticksPerSecond);
