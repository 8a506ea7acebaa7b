// The sky layer of a viewport: on clear days the sun, its halo, a chain of lens-flare sprites
// across the screen and a glare when the player looks into the sun, hidden when scenery covers
// it (the sun's pixel is read back a frame later); on clear nights the stars with a
// constellation, the moon and a craft with blinking lights wandering across the sky.
#pragma once

#include "engine/3d/ff.h"
#include "engine/sys/surf.h"

#include <cstdint>

struct QV_ACTOR;
struct QV_TEXTURE;

constexpr int kFlareImages = 7;
constexpr int kFlareElements = 14;
constexpr int kStars = 100;
constexpr int kConstellationStars = 7;

struct FLARE_ELEMENT {
    std::int32_t nDistance;  // along the line from the sun through the view centre, 16.16
    std::int32_t nScale;
    int nImage;              // 0 .. 6
};
extern const FLARE_ELEMENT kFlareChain[kFlareElements];

struct STAR {
    std::int16_t nAzimuth;      // 4096ths of a turn
    std::uint16_t uElevation;   // fraction of straight up
    std::uint8_t uBrightness;
};

// The craft's angles and lights in 16.16 degrees, the blink counter 0..199.
struct CRAFT_POSE {
    std::int32_t nAzimuth;
    std::int32_t nZenith;
    std::int32_t nLights;
    std::int32_t nBlink;
};

struct SKY_STATE {
    QV_TEXTURE* pSun;
    QV_TEXTURE* pHalo;
    QV_TEXTURE* apFlare[kFlareImages];
    QV_TEXTURE* pMoon;
    QV_TEXTURE* pStar;
    QV_TEXTURE* pCraft;
    std::int32_t nScaleX;
    std::int32_t nScaleY;
    int nSunX;
    int nSunY;
    std::int32_t nIntensity;
    std::uint8_t uFlareAlpha;
    std::uint8_t uGlareAlpha;
    std::uint8_t auThreshold[3];
    std::uint8_t auFlareColour[4];
    std::uint8_t auGlareColour[4];
    // What shows wherever the frame draws nothing: the stage's sky colour, and the same darkened
    // while the player looks into the sun, which the frame is cleared to.
    std::uint8_t auStageSky[3];
    std::uint8_t auSkyColour[3];
    STAR aStar[kStars];
    CRAFT_POSE Craft;
    CRAFT_POSE PreviousCraft;
    CRAFT_POSE DrawnCraft;
    std::int32_t anDrift[2];
    std::int32_t anTarget[2];
    std::int32_t nSpeed;
    std::int32_t nTargetSpeed;
};

extern SKY_STATE gSky;

void LoadSunFlareTextures();
void DrawSunFlare(const QV_RECT& rect, QV_ACTOR* camera, const QV_VECTOR& centre);
void LoadNightSkyTextures();
void UpdateNightSky();
void InterpolateSkyState(std::int32_t fraction);
void DrawNightSky(const QV_RECT& rect, QV_ACTOR* camera, const QV_VECTOR& centre);
// A world point through the camera and the renderer's projection to 16.16 screen pixels of the
// whole display; (-100.0, -100.0) for a point less than 1.0 in front of the camera.
void ProjectSkyPoint(std::int32_t out[2], const QV_VECTOR& point, const QV_ACTOR* camera);
bool IsSkyRectOnScreen(const QV_RECT& rect);
// The flare's strength at a distance in pixels from the view centre: the flare's alpha, the
// glare's alpha and the share of the sky colour that stays (16.16, 1.0 when not darkened).
struct FLARE_STRENGTH {
    std::uint8_t flare;
    std::uint8_t glare;
    std::int32_t sky;
};
FLARE_STRENGTH FlareStrength(std::int32_t distance, std::int32_t intensity);
// The stage's sky colour, red, green and blue: the daylight's haze at the stage's light level
// (0..255), or a colour of the stage's own (its fog, or a plain background).
void SetDaylightSky(int level);
void SetStageSkyColour(const std::uint8_t* colour);
// The sky colour as the flare leaves it: a share (16.16) of the stage's.
void DarkenSky(std::int32_t share);
