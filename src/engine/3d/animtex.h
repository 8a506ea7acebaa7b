// Animated textures: a texture slot whose handle steps through the frames of earlier textures,
// one game tick at a time, started, stopped and rewound by name.
#pragma once

#include "engine/3d/c3d.h"
#include "host/d3d/d3dcore.h"

#include <cstdint>

constexpr std::int32_t QV_ANIM_LOOP = 0;
constexpr std::int32_t QV_ANIM_ONCE_STOP = 1;
constexpr std::int32_t QV_ANIM_ONCE_REWIND = 2;

struct QV_ANIMATED_TEXTURE {
    char szName[20];
    std::uint16_t uTextureSlot;
    std::int32_t nPlayMode;
    std::uint16_t FrameSlot[QV_MAX_ANIMATION_FRAMES];
    D3DTEXTUREHANDLE FrameHandle[QV_MAX_ANIMATION_FRAMES];
    std::uint8_t FrameDuration[QV_MAX_ANIMATION_FRAMES];
    std::uint8_t FrameWidth[QV_MAX_ANIMATION_FRAMES];
    std::uint8_t FrameHeight[QV_MAX_ANIMATION_FRAMES];
    std::uint8_t uNumFrames;
    std::uint8_t uCurrentFrame;
    std::uint8_t uTicks;
    std::int32_t nRunning;
    D3DLVERTEX* pVertices;  // a camera-facing quad sized to the frame, or null
};

void QvUpdateAnimatedTextures();
// The display's half of the animation, run with the ticks held back: each animated texture shows
// the frame the ticks chose for it (its handle, material and quad size), so that nothing the
// renderer reads changes while it draws.
void QvShowAnimatedTextureFrames();
int QvStartTextureAnimation(const char* name, std::int32_t mode);
int QvStopTextureAnimation(const char* name);
int QvRewindTextureAnimation(const char* name);
int QvFindAnimatedTexture(int textureSlot);
void QvSetAnimatedTextureVertices(void* vertices, int row);

// The table as the loader fills it; emptied at each display set-up.
int QvNumAnimatedTextures();
void QvAddAnimatedTexture(const QV_C3D_ANIMATION* animation);
void QvClearAnimatedTextures();
const QV_ANIMATED_TEXTURE* QvGetAnimatedTexture(int row);
