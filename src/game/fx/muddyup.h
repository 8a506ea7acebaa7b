// The dirt on a player's car: set up when the car loads, it is painted straight into the car's
// body texture. This module knows where in the texture each kind of dirt lands (the regions of
// the car's region file and the boxes behind the rear wheels), which way the texture is laid
// out, the colour tables of snow and dust, and the budgets of the painting passes.
#pragma once

#include "game/car/carrecords.h"

#include <cstdint>

struct QV_ACTOR;
struct QV_SURFACE;
struct QV_TEXTURE;

constexpr int kMuddyCorners = 4;
constexpr int kMuddyKinds = 3;  // mud, snow, dust
constexpr int kMuddyPalette = 256;

enum MUDDY_REGION {
    REGION_REAR,
    REGION_FLOOR_PAN,
    REGION_LEFT_SIDE,
    REGION_RIGHT_SIDE,
    REGION_REAR_LEFT_BOX,
    REGION_REAR_RIGHT_BOX,
    MUDDY_REGIONS
};

// Texel edges of a region of the body texture.
struct MUDDY_RECT {
    std::int32_t nLeft;
    std::int32_t nRight;
    std::int32_t nTop;
    std::int32_t nBottom;
};

// What a wheel threw at the car and has not been painted yet, per kind of dirt.
struct MUDDY_DIRT {
    std::int32_t nAmount;
    std::int32_t nSteer;
    std::int32_t nSplats;
};

struct MUDDY_CAR {
    std::int32_t boBodySurfaceFound;
    QV_TEXTURE* pBodyTexture;
    QV_SURFACE* pBodySurface;
    // The texture slots the car's model made; only one of them can be the body texture.
    std::int32_t nFirstTexture;
    std::int32_t nEndTexture;
    std::int32_t boSnowReady;
    std::int32_t boDustReady;
    std::uint8_t uDirty;
    std::uint8_t uFirstWheelUpdate;
    std::int32_t boWheelsReady;
    std::int32_t boLeftFrontLowU;
    std::int32_t boLeftSillHighV;
    std::int32_t boRightFrontLowU;
    std::int32_t boRightSillHighV;
    MUDDY_RECT aRegion[MUDDY_REGIONS];
    MUDDY_RECT aScrapeRegion[MUDDY_REGIONS];
    std::int32_t nRearSeamLow;
    std::int32_t nRearSeamHigh;
    std::uint8_t auSnowTable[kMuddyPalette];
    std::uint8_t auDustTable[kMuddyPalette];
    MUDDY_DIRT aDirt[kMuddyCorners][kMuddyKinds];
    void* apWheelGroup[kMuddyCorners][2];
};

// The painting budgets of the snow and dust passes, by the depth of the body textures.
struct MUDDY_BUDGETS {
    std::int32_t nSnowSideCap;
    std::int32_t nSnowSideDivisor;
    std::int32_t nSnowRearCap;
    std::int32_t nSnowRearDivisor;
    std::int32_t nSnowFloorCap;
    std::int32_t nDustSideCap;
    std::int32_t nDustSideDivisor;
    std::int32_t nDustRearCap;
    std::int32_t nDustRearDivisor;
    std::int32_t nDustFloorCap;
};

// How the 16-bit body textures hold their colours.
struct MUDDY_TEXEL_FORMAT {
    std::int32_t boBgr;
    std::int32_t bo565;
    std::uint16_t uMask;  // painting leaves a texel of this value (or 0) alone
};

constexpr int kCleanCarBlocks = 4;

extern MUDDY_CAR gCarDirtState[kMaxCars];
// The clean body texture in blocks of 32768 bytes: two for 8-bit texels, four for 16-bit.
extern void* gpCleanCarTexture[kCleanCarBlocks];
extern std::int32_t gboMuddyCarInitialised[kMaxCars];
// While either is set, a stage keeps no clean copy of the player's body texture.
extern std::int32_t gboCarDirtBlocked[2];
extern MUDDY_BUDGETS gMuddyBudgets;
extern MUDDY_TEXEL_FORMAT gMuddyTexelFormat;
// Snow and dust colours, red, green, blue, in the channel widths of the body textures.
extern std::uint8_t gauSnowColour[3];
extern std::uint8_t gauDustColour[3];

// The stage start: no car is set up for dirt yet.
void ResetCarDirtState();
// Whether dirt can be painted at all on this device and with these car models.
bool CarPaintingPossible();
void InitialiseMuddyCar(CAR_DYNAMICS* dynamics, CAR_MECHANICS* mechanics, QV_ACTOR* model, int unused, int carType,
                        int player);
void SetupUV(int carType, int player);
void InitialiseMuddyCarDetailNode(QV_ACTOR* root, int depth, int player);
void ComputeSnowPalette(int player, int carType);
void ComputeDustPalette(int player, int carType);
// The clean copy of the player's body texture, kept once a stage with one viewport, and put back.
void StoreCleanCar(int player);
void CleanCar(int player);
void CleanWheels(int player);
// The scrapes and the muddy wheels of a player's car.
void InitialiseScrapeCar(int player);
void InitialiseMuddyWheels(int player);
// What the wheels threw at the car this tick, painted over the next frames.
void MuddyUp_AddBodyDirt(int car, int wheel, int count, std::int32_t spin);
void MuddyUp_AddWheelDirt(int car, int wheel, int amount, std::int32_t spin);
void MuddyUp_AddSprayDirt(int car, int wheel, int amount, std::int32_t spin);
void MuddyUp_PaintSpread();
