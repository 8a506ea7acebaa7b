// The tyres of the player's car in one-viewport games: a rolling noise for gravel, grass, mud,
// snow, water and the like, skids on those surfaces, and per-wheel skids on tarmac. The stage's
// surface list decides which sound classes load; every tick the surfaces under the wheels pick at
// most two classes, each with a rolling and a skid channel, or the per-wheel tarmac skids. Also
// the table of the surfaces' sound classes and the list of wet surfaces.
#pragma once

#include <array>
#include <cstdint>

constexpr int kSurfaceKinds = 120;
constexpr int kSurfaceChannels = 4;
constexpr int kMaxClassSamples = 6;
constexpr int kSurfaceSampleRate = 11025;

// Sound class by surface id.
constexpr std::uint8_t kSurfaceSoundClass[kSurfaceKinds] = {
    0,  0,  2,  3,  2,  5,  6,  7,  8,  14, 10, 10, 10, 13, 14, 10, 30, 30, 20, 19,  20, 20, 20, 20,
    20, 20, 20, 20, 28, 30, 30, 31, 30, 33, 30, 30, 20, 20, 30, 30, 30, 30, 42, 43,  44, 20, 30, 30,
    30, 30, 50, 58, 58, 58, 54, 54, 56, 56, 58, 59, 60, 61, 62, 59, 59, 65, 66, 67,  68, 69, 60, 58,
    72, 73, 74, 75, 76, 77, 78, 79, 80, 80, 80, 80, 84, 85, 86, 87, 88, 89, 0,  91,  92, 93, 94, 95,
    96, 97, 98, 99, 99, 101, 102, 103, 104, 105, 106, 107, 108, 109, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

constexpr std::uint8_t kWetSurfaces[] = {1, 11, 22, 23, 25, 27, 32, 34, 38, 39, 41, 46, 47, 48, 49};

// How many samples a class has of each kind, in the order they are counted.
struct SURFACE_SAMPLE_COUNTS {
    std::int8_t nInsideSkids;
    std::int8_t nInsideRolls;
    std::int8_t nOutsideSkids;
    std::int8_t nOutsideRolls;
};

struct SURFACE_CLASS_SAMPLES {
    std::uint8_t uClass;
    SURFACE_SAMPLE_COUNTS counts;
};
constexpr SURFACE_CLASS_SAMPLES kSurfaceClassSamples[] = {
    {0, {4, 0, 4, 0}},  {2, {6, 1, 6, 1}},  {10, {1, 1, 1, 3}}, {13, {1, 1, 1, 3}}, {14, {0, 1, 0, 1}},
    {20, {0, 3, 0, 1}}, {30, {1, 3, 1, 1}}, {42, {0, 1, 0, 1}}, {44, {1, 3, 1, 1}}, {50, {6, 1, 6, 1}},
    {54, {0, 3, 0, 1}}, {56, {1, 3, 1, 1}}, {58, {1, 1, 1, 1}}, {59, {0, 1, 0, 1}}, {60, {1, 1, 1, 1}},
    {62, {0, 1, 0, 1}}, {80, {0, 1, 0, 1}}, {99, {0, 1, 0, 1}},
};

constexpr std::array<SURFACE_SAMPLE_COUNTS, kSurfaceKinds> MakeSurfaceSampleCounts()
{
    std::array<SURFACE_SAMPLE_COUNTS, kSurfaceKinds> counts{};
    for (const SURFACE_CLASS_SAMPLES& entry : kSurfaceClassSamples)
        counts[entry.uClass] = entry.counts;
    return counts;
}
// By class; classes not listed have none.
constexpr std::array<SURFACE_SAMPLE_COUNTS, kSurfaceKinds> kSurfaceSampleCounts = MakeSurfaceSampleCounts();

// The kinds of sample file, in the order a class loads them: "%d_o%d.wav", "%d_i%d.wav",
// "%d_sko%d.wav", "%d_ski%d.wav" with the class and the index, under "sounds\newsurfs\".
enum SURFACE_SAMPLE_KIND { SURFACE_OUTSIDE_ROLL, SURFACE_INSIDE_ROLL, SURFACE_OUTSIDE_SKID, SURFACE_INSIDE_SKID };
constexpr const char* kSurfaceSampleFormat[] = {"%d_o%d.wav", "%d_i%d.wav", "%d_sko%d.wav", "%d_ski%d.wav"};
int SurfaceSampleCount(int soundClass, SURFACE_SAMPLE_KIND kind);

// 0 the inside views (inside samples), 1 the near chase, 2 the others.
extern int gnSurfaceViewSet;

void SurfaceNoise_Load(const char* basePath);
void SurfaceNoise_Init();
int SurfaceNoise_Destroy();
void SurfaceNoise_Update();
void SurfaceNoise_SetView(int player, int cameraKind);
// Stops the four surface channels and the weather channel opened after them.
void SurfaceNoise_StopAll();
int SurfaceNoise_StageIsWet();
int SurfaceNoise_WheelsOnWet();
