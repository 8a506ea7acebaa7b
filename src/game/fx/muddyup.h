// The dirt on a player's car: set up when the car loads, it is painted straight into the car's
// body texture. This module knows where in the texture each kind of dirt lands (the regions of
// the car's region file and the boxes behind the rear wheels), which way the texture is laid
// out, the colour tables of snow and dust, and the budgets of the painting passes.
#pragma once

#include "game/car/carrecords.h"

#include <cstdint>

struct QV_ACTOR;
struct QV_MATERIAL_GROUP;
struct QV_SURFACE;
struct QV_TEXTURE;

// Corners 0 front-left, 1 front-right, 2 rear-left, 3 rear-right: the wheels that throw the dirt.
constexpr int kMuddyCorners = 4;
constexpr int kMuddyPalette = 256;

enum MUDDY_KIND { DIRT_MUD, DIRT_SNOW, DIRT_DUST, kMuddyKinds };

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

// What a wheel threw at the car and has not been painted yet, per kind of dirt. The game tick
// adds to the amount and sets the steer value (how hard the wheel drives, 16.16); the painting
// consumes the amount. The splats count what was painted this stage.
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
    // Barrier hits of each corner since the last scrape pass (counted on the game tick), and the
    // scrapes drawn this stage.
    std::int32_t anHits[kMuddyCorners];
    std::int32_t anScrapes[kMuddyCorners];
    std::uint16_t uScrapeColour;  // a palette index, or a 16-bit texel
    // Each wheel's sharp and blurred tyre groups, whose texture slots switch its look.
    QV_MATERIAL_GROUP* apWheelGroup[kMuddyCorners][2];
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
// Whether the slot's body texture can take dirt: found, set up, with its surface.
bool MuddyUp_Paintable(int player);
// Once per viewport of every displayed frame: one kind of painting pass per player car on four
// of every eight calls, the body texture reloaded on another, the wheels on every call.
void MuddyUp_PaintSpread();
// Counts the calls of MuddyUp_PaintSpread.
extern std::uint32_t guMuddyFrameCounter;
// A colour (red, green, blue bytes) in the channel widths of the 16-bit body textures.
void MuddyUp_ToChannelWidths(std::uint8_t colour[3]);
// The first palette index of the surface strictly nearest the colour, or -1 when none is near.
int MuddyUp_NearestPaletteIndex(const QV_SURFACE& surface, const std::uint8_t colour[3]);
