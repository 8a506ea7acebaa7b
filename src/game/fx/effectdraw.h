// The surface effects switched on or off for a stage, and each player car's latest particles
// drawn per viewport as camera-facing quads sorted far to near, each showing the image of its
// set that its age has reached.
#pragma once

#include "engine/3d/3dbmp.h"

#include <cstdint>

constexpr int kEffectSprites = 100;

// The quad shapes of a drawn particle of size s.
enum SPRITE_SHAPE { SHAPE_CENTRED, SHAPE_SIDE_ANCHORED };

// How one sprite of the frame is to be drawn, worked out from its particle.
struct SPRITE_LOOK {
    bool drawn;
    bool freed;  // its image set has run out: the particle goes instead
    int imageSet;
    int image;
    std::uint8_t alpha;
    int mirror;
    QV_VECTOR position;
    std::int32_t cornerA[3];
    std::int32_t cornerB[3];
};

void InitializeEffects();
void SetupWheelFactors(int player);
void DrawAllEffects(int viewport);
void DrawCarEffects(int viewport, int car);
void AddEffectSprite(QV_TEXTURE* texture, std::int32_t depth, const QV_3D_BITMAP& request, int mirror);

struct EFFECT_SPRITE;
// The look of one sprite at a distance from the camera: the rules of its kind. `facing` tells
// whether the camera looks the way the car goes (spray leans the other way), `alphaScale`
// strengthens clouds on the smallest display.
SPRITE_LOOK LookOfSprite(const EFFECT_SPRITE& sprite, std::int32_t distance, bool facing, int alphaScale);
