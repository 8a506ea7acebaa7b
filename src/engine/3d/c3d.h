// The model file loader: turns a `.c3d` file image into textures, animated textures,
// materials, models with up to four detail levels, actors or fixed models, and track blocks,
// according to the load type its caller chooses.
//
// The texture table, the texture makers, the material maker, the animated-texture table, the
// ambient colours and the device facts belong to other modules; the loader and its
// draw-primitive builder reach all of them through one table of functions (`QV_C3D_SERVICES`):
// the program's own table (c3dservices) unless a test sets another.
#pragma once

#include "engine/3d/actor.h"
#include "engine/3d/ff.h"
#include "engine/3d/model.h"

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "model files are read in place");

// The texture table's record; the loader handles it only through the services.
struct QV_TEXTURE;

constexpr int MAX_SHAPES = 2048;
constexpr std::int32_t QV_C3D_VERSION = 100;
constexpr int QV_C3D_NAME_LENGTH = 12;
constexpr int QV_MAX_ANIMATED_TEXTURES = 16;
constexpr int QV_MAX_ANIMATION_FRAMES = 16;
constexpr std::uint16_t QV_C3D_NO_SHAPE = 0xFFFF;
constexpr std::uint8_t QV_C3D_TIM_TAG = 0x10;
constexpr char QV_C3D_ANIMATION_TAG = 'A';

// Load types.
constexpr int QV_C3D_TRACK_DAY = 0;
constexpr int QV_C3D_TRACK_NIGHT = 1;
constexpr int QV_C3D_SCENERY = 2;
constexpr int QV_C3D_SHT_OBJECTS = 3;
constexpr int QV_C3D_HORIZON = 4;
constexpr int QV_C3D_CAR_SHARED_COURSE = 5;
constexpr int QV_C3D_CAR = 6;
constexpr int QV_C3D_CAR_CONVERTED = 7;
constexpr int QV_C3D_FRONT_END_CAR = 8;
constexpr int QV_C3D_HEAD = 9;
constexpr int QV_C3D_FACING = 10;

// Load flags.
constexpr int QV_C3D_VERTEX_KIND_1 = 0x01;
constexpr int QV_C3D_DAYLIGHT_CAR = 0x08;
constexpr int QV_C3D_IMAGE_OPTION_10 = 0x10;

// Image flags handed to the texture maker.
constexpr int QV_IMAGE_BMP = 0x01;
constexpr int QV_IMAGE_TIM = 0x02;
constexpr int QV_IMAGE_KEEP_SOURCE = 0x04;
constexpr int QV_IMAGE_TRANSPARENT = 0x08;
constexpr int QV_IMAGE_OPTION_10 = 0x10;
constexpr int QV_IMAGE_OPTION_20 = 0x20;
constexpr int QV_IMAGE_OPTION_40 = 0x40;
constexpr int QV_IMAGE_OPTION_80 = 0x80;

// File records, little-endian.
struct C3D_HEADER {
    char Magic[4];  // "QV3D"
    std::int32_t nVersion;
    std::int32_t nUnused;
    std::uint16_t uNumObjects;
    std::uint16_t uNumShapes;
    std::uint16_t uNumTextures;
    std::uint16_t uUnused;
    std::int32_t nObjectOffset;
    std::int32_t nShapeOffset;
    std::int32_t nTextureOffset;
};
static_assert(sizeof(C3D_HEADER) == 32);
static_assert(offsetof(C3D_HEADER, uNumObjects) == 12);
static_assert(offsetof(C3D_HEADER, nObjectOffset) == 20);
static_assert(offsetof(C3D_HEADER, nTextureOffset) == 28);

// Followed by nSize bytes: a BMP image, a TIM image or an animation.
struct C3D_TEXTURE_ENTRY {
    char Name[QV_C3D_NAME_LENGTH];  // zero-padded; 12 characters fill it without a terminator
    std::int32_t nSize;
};
static_assert(sizeof(C3D_TEXTURE_ENTRY) == 16);

// Followed by one C3D_ANIMATION_FRAME per frame.
struct C3D_ANIMATION {
    char cTag;  // 'A'
    std::uint8_t Unused1[3];
    std::uint8_t uNumFrames;
    std::uint8_t Unused2[3];
};
static_assert(sizeof(C3D_ANIMATION) == 8);
static_assert(offsetof(C3D_ANIMATION, uNumFrames) == 4);

struct C3D_ANIMATION_FRAME {
    std::uint16_t uTexture;  // an earlier entry of the same file's texture list
    std::uint8_t uDuration;  // animation ticks
    std::uint8_t uUnused;
};
static_assert(sizeof(C3D_ANIMATION_FRAME) == 4);

// One detail level's geometry; followed by its vertices, then its faces.
struct C3D_SHAPE {
    char Name[QV_C3D_NAME_LENGTH];
    std::int32_t nLength;  // of the whole record; the next shape starts there
    std::uint16_t uNumVertices;
    std::uint16_t uNumFaces;
    std::uint8_t uRenderFlags;
    std::uint8_t Unused[3];
    QV_VECTOR Centre;
    QV_VECTOR Extent;
};
static_assert(sizeof(C3D_SHAPE) == 48);
static_assert(offsetof(C3D_SHAPE, uNumVertices) == 16);
static_assert(offsetof(C3D_SHAPE, uRenderFlags) == 20);
static_assert(offsetof(C3D_SHAPE, Centre) == 24);
static_assert(offsetof(C3D_SHAPE, Extent) == 36);

struct C3D_VERTEX {
    std::int32_t x, y, z;
    std::int32_t u, v;
    std::int32_t nx, ny, nz;
};
static_assert(sizeof(C3D_VERTEX) == 32);

struct C3D_FACE {
    std::int16_t nUnused;
    std::uint16_t uVertex[3];
    std::int16_t nTexture;  // in the file's texture list; -1 = coloured face
    std::uint8_t Colour[3][4];
    std::uint16_t uTrackValue;
};
static_assert(sizeof(C3D_FACE) == 24);
static_assert(offsetof(C3D_FACE, uVertex) == 2);
static_assert(offsetof(C3D_FACE, nTexture) == 8);
static_assert(offsetof(C3D_FACE, Colour) == 10);
static_assert(offsetof(C3D_FACE, uTrackValue) == 22);

// Followed by one uint16 shape index per detail level.
struct C3D_OBJECT {
    std::int32_t nLength;  // of the whole record
    std::int16_t nParent;  // -1 = the caller's actor, else an earlier object of the file
    std::uint16_t uUnused;
    QV_MATRIX Matrix;
    std::uint32_t uId;
    std::uint8_t uNumLevels;
    std::uint8_t uDrawFlag;
    std::uint8_t uDetailClass;
    std::uint8_t uUnused2;
};
static_assert(sizeof(C3D_OBJECT) == 80);
static_assert(offsetof(C3D_OBJECT, nParent) == 4);
static_assert(offsetof(C3D_OBJECT, Matrix) == 8);
static_assert(offsetof(C3D_OBJECT, uId) == 72);
static_assert(offsetof(C3D_OBJECT, uNumLevels) == 76);

// The in-memory face of a model.
struct QV_FACE {
    std::uint16_t uTrackValue;
    std::int32_t nTexture;  // slot in the texture table; -1 = coloured face
    std::uint8_t Colour[3][4];
    std::uint16_t uVertex[3];
};

// What the loader knows of a new animated texture; the animated-texture table keeps its own
// play mode for the row.
struct QV_C3D_ANIMATION {
    char Name[20];
    std::uint16_t uTextureSlot;
    std::uint8_t uNumFrames;
    std::uint16_t FrameSlot[QV_MAX_ANIMATION_FRAMES];
    std::uint32_t FrameHandle[QV_MAX_ANIMATION_FRAMES];
    std::uint8_t FrameDuration[QV_MAX_ANIMATION_FRAMES];
    std::uint8_t FrameWidth[QV_MAX_ANIMATION_FRAMES];
    std::uint8_t FrameHeight[QV_MAX_ANIMATION_FRAMES];
};

// Which ambient colour a load copies into its faces.
enum QV_AMBIENT_KIND { QV_AMBIENT_TRACK, QV_AMBIENT_SCENERY, QV_AMBIENT_SHT, QV_AMBIENT_HORIZON, QV_AMBIENT_CAR };

struct QV_C3D_SERVICES {
    // The texture table.
    std::uint32_t (*NumTextures)();
    QV_TEXTURE* (*TextureInSlot)(int slot);
    // The texture maker; the image is `size` bytes long. Null when it fails.
    QV_TEXTURE* (*ImageToTexture)(const std::uint8_t* image, std::uint32_t size, int imageFlags);
    // A texture without an image in the first free slot, counted; null when none is free.
    QV_TEXTURE* (*CreateImagelessTexture)();
    int (*TextureSlot)(const QV_TEXTURE* texture);
    // The 12 name bytes, not necessarily terminated.
    const char* (*TextureName)(const QV_TEXTURE* texture);
    void (*SetTextureName)(QV_TEXTURE* texture, const char* name12);
    std::uint32_t (*TextureHandle)(const QV_TEXTURE* texture);
    void (*SetTextureHandle)(QV_TEXTURE* texture, std::uint32_t handle);
    void (*SetTextureMaterial)(QV_TEXTURE* texture, std::int16_t material);
    // Whether the texture has a device texture (`lpTexture`).
    int (*HasDeviceTexture)(const QV_TEXTURE* texture);
    void (*TextureSurfaceSize)(const QV_TEXTURE* texture, int* width, int* height);
    // Locks both source surfaces read-only: same size and the same width x height first bytes.
    int (*SameSourceImage)(QV_TEXTURE* a, QV_TEXTURE* b);
    void (*SetBlackColourKey)(QV_TEXTURE* texture);
    void (*SetImageConversionFlag)(int raised);

    // The material maker: the new material's slot.
    std::int16_t (*CreateMaterial)(QV_TEXTURE* texture, int textured, const std::uint8_t* diffuse4,
                                   const std::uint8_t* ambient4, const std::uint8_t* specular3, float power,
                                   int rampSize);

    // The animated-texture table.
    int (*NumAnimatedTextures)();
    void (*AddAnimatedTexture)(const QV_C3D_ANIMATION* animation);
    int (*FindAnimatedTexture)(int textureSlot);
    void (*SetAnimatedTextureVertices)(void* vertices, int row);

    // Lights.
    const std::uint8_t* (*AmbientColour)(QV_AMBIENT_KIND kind);
    void (*SetCarAmbientLight)(const std::uint8_t* colour, const std::uint8_t* second);

    // The device and the loading stage.
    int (*IsHardwareDevice)();
    int (*HardwareClass)();
    int (*IsZBufferlessHSR)();
    int (*MediumDetailCar)();

    // How much of its padded source surface the texture's image fills, across and down (1.0
    // where nothing was added); 0 when the texture keeps no source surface.
    int (*SourceSurfaceFit)(const QV_TEXTURE* texture, float* across, float* down);
    void (*PumpMessages)();
};

// The services every later load uses; the table must outlive the loads. Null puts the
// program's own services back.
void QvSetC3dServices(const QV_C3D_SERVICES* services);
const QV_C3D_SERVICES* QvGetC3dServices();

extern std::int32_t gboNightTrack;
extern std::int32_t gboDaylightCarLoaded;
extern QV_TEXTURE* gpGrassTexture;

// With the flag set, daylight tracks, scenery and `.sht` objects keep their faces' own colours.
void QvSetC3dDefaultColours(int on);

// The first actor the file created, or null. `size` is the length of the image in bytes; a file
// whose records do not fit in it is refused.
QV_ACTOR* QvProcessC3dObject(const std::uint8_t* image, std::uint32_t size, int loadType, QV_ACTOR* parent,
                             int transparent, int loadFlags);
// Whether the last QvProcessC3dObject refused its file whole (no file, a bad header or version,
// records that do not fit in it) and built nothing of it.
int QvC3dFileRefused();
QV_TEXTURE* QvFindTexture(const char* name12);
QV_MODEL* QvFindModelByShapeName(const char* name12);
// Reports every scene count that is not 0, then every occupied actor, light, model and camera
// slot.
void QvCheckSceneEmpty();
