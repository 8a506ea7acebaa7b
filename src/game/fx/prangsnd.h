// The collision bank of a stage: five channels that play the impacts the car simulation reports,
// the thuds of a car landing from a jump or rolling onto its roof, and the breaking of lamps,
// windscreen and mirror, panned and attenuated for player 0's listener.
#pragma once

#include "engine/3d/ff.h"

#include <cstdint>

constexpr int kPrangSamples = 48;
constexpr int kPrangChannels = 5;
constexpr int kPrangSampleRate = 11025;

struct PRANG_SAMPLE {
    const char* szFolder;
    const char* szName;
};
// Impacts by strength (0-9), one per object kind 1..17 (10-26), landing and roll-over thuds
// (27-31), breakage (32-35) and the accident comments (36-47).
constexpr PRANG_SAMPLE kPrangSampleFiles[kPrangSamples] = {
    {"sounds\\prangs\\", "SWIPE1.WAV"},   {"sounds\\prangs\\", "SWIPE2.WAV"},   {"sounds\\prangs\\", "SWIPE3.WAV"},
    {"sounds\\prangs\\", "SWIPE4.WAV"},   {"sounds\\prangs\\", "COLLIS1.WAV"},  {"sounds\\prangs\\", "COLLIS2.WAV"},
    {"sounds\\prangs\\", "COLLIS3.WAV"},  {"sounds\\prangs\\", "COLLIS4.WAV"},  {"sounds\\prangs\\", "COLLIS5.WAV"},
    {"sounds\\prangs\\", "COLLIS6.WAV"},  {"sounds\\prangs\\", "SIGNS.WAV"},    {"sounds\\prangs\\", "BUSHES.WAV"},
    {"sounds\\prangs\\", "TREES.WAV"},    {"sounds\\prangs\\", "POSTS.WAV"},    {"sounds\\prangs\\", "METAL.WAV"},
    {"sounds\\prangs\\", "ROCK.WAV"},     {"sounds\\prangs\\", "GRAVEL.WAV"},   {"sounds\\prangs\\", "HAY_BALE.WAV"},
    {"sounds\\prangs\\", "MET_SHT.WAV"},  {"sounds\\prangs\\", "BSH_TREE.WAV"}, {"sounds\\prangs\\", "STRAW.WAV"},
    {"sounds\\prangs\\", "MET_PIPE.WAV"}, {"sounds\\prangs\\", "PLASTIC.WAV"},  {"sounds\\prangs\\", "CROWD.WAV"},
    {"sounds\\prangs\\", "WOOD.WAV"},     {"sounds\\prangs\\", "RUBBER.WAV"},   {"sounds\\prangs\\", "RUBBER.WAV"},
    {"sounds\\prangs\\", "ROLL1.WAV"},    {"sounds\\prangs\\", "ROLL2.WAV"},    {"sounds\\prangs\\", "ROLL3.WAV"},
    {"sounds\\prangs\\", "ROLL4.WAV"},    {"sounds\\prangs\\", "ROLL5.WAV"},    {"sounds\\prangs\\", "HLIGHT1.WAV"},
    {"sounds\\prangs\\", "HLIGHT2.WAV"},  {"sounds\\prangs\\", "SCREEN1.WAV"},  {"sounds\\prangs\\", "MIRROR.WAV"},
    {"sounds\\accident\\", "1.WAV"},      {"sounds\\accident\\", "2.WAV"},      {"sounds\\accident\\", "3.WAV"},
    {"sounds\\accident\\", "4.WAV"},      {"sounds\\accident\\", "5.WAV"},      {"sounds\\accident\\", "6.WAV"},
    {"sounds\\accident\\", "7.WAV"},      {"sounds\\accident\\", "8.WAV"},      {"sounds\\accident\\", "9.WAV"},
    {"sounds\\accident\\", "10.WAV"},     {"sounds\\accident\\", "11.WAV"},     {"sounds\\accident\\", "12.WAV"},
};
constexpr int kFirstThudSample = 27;
constexpr int kThudSamples = 5;
constexpr int kFirstLampSample = 32;
constexpr int kWindscreenSample = 34;
constexpr int kMirrorSample = 35;

void PrangSnd_Load();
void PrangSnd_Init();
int PrangSnd_Destroy();
// strength 16.16, 0..1.0; the position is a world point; object kind 0 none, 1..16.
void PrangSnd_Collision(std::int32_t strength, const QV_VECTOR* position, int kind);
// kind 2 windscreen, 3 mirror, any other a lamp.
void PrangSnd_Bump(int kind, const QV_VECTOR* position);
void PrangSnd_Update();
int PrangSnd_GetFirstSample();
int PrangSnd_GetChannel();
