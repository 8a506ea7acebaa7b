// The engine sound of each driven car: eight mixer channels playing looped recordings of the
// engine at three rev bands (front and rear each), a speed-driven transmission whine, and one-shot
// effects (overrun pops, a chatter on lift-off, the gear clunk, the starter). Every tick the loops
// are crossfaded by rev tables, re-pitched, balanced front and rear and panned. One family of 14
// samples, chosen by the first player's car, is loaded per stage.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kEngineFamilies = 12;
constexpr int kEngineSamples = 14;
constexpr int kEngineChannels = 8;
constexpr int kCarChoices = 12;
constexpr int kEngineSampleRate = 11025;

enum ENGINE_SAMPLE {
    ENGINE_FRONT_IDLE,
    ENGINE_REAR_IDLE,
    ENGINE_FRONT_MID,
    ENGINE_REAR_MID,
    ENGINE_WHINE,
    ENGINE_FRONT_TOP,
    ENGINE_REAR_TOP,
    ENGINE_CHATTER,  // the first pop in a pop family
    ENGINE_FIRST_POP_LOOP,
    ENGINE_STARTER = 12,
    ENGINE_GEAR
};

// A family's recordings lie in "sounds\car\<folder>\" and are named after its tag.
struct ENGINE_FAMILY {
    const char* szFolder;
    const char* szTag;
};
constexpr ENGINE_FAMILY kEngineFamily[kEngineFamilies] = {
    {"KESTRA", "KES"}, {"SORAKA", "SOR"}, {"TUNEWERK", "TUN"}, {"KAIRYU", "KAI"},
    {"TR300", "300"},  {"VELLAN", "VLN"}, {"ARVO", "ARV"},     {"BREKA", "BRE"},
    {"LUMA", "LUMA"},  {"PICO", "PICO"},  {"VOLANE", "VOL"},   {"VESPER", "VES"},
};
// Families 7 to 11 pop instead of chattering.
constexpr int kFirstPopFamily = 7;

// By the car choice (the low four bits of the car byte): the family, and where the rear top
// loop repeats from, in frames.
constexpr int kCarChoiceFamily[kCarChoices] = {0, 8, 7, 6, 4, 11, 1, 9, 5, 3, 2, 10};
constexpr std::int32_t kRearTopLoopStart[kCarChoices] = {41061, 39755, 32081, 41061, 41061, 41061,
                                                         36115, 39755, 41061, 41061, 36115, 32081};
// The starter repeats from here, in frames.
constexpr std::int32_t kStarterLoopStart = 1600;

// The file of a family's sample k under "sounds\car\" ("KESTRA\FS-KES.WAV", "WHINE.WAV", ...);
// false when it does not fit.
bool EngineSampleName(int family, int k, char* name, std::size_t size);

// What one tick of the engine sound is made from.
struct ENGINE_SOUND_INPUT {
    std::int32_t nRevs;      // 2000..8500
    std::int32_t nSpeed;     // km/h, 0..260
    std::int32_t nGear;      // 0 neutral, 1-6, 7 reverse
    std::int32_t nThrottle;  // 0..100
    std::int32_t boHoldWhineA;
    std::int32_t boHoldWhineB;
};

void CarSound_LoadSamples();
void CarSound_Init();
int CarSound_Destroy();
void CarSound_ResetChannels(int car);
// Every caller passes 0: silence, while the loops run on.
void CarSound_SetLevel(int level, int car);
void CarSound_SetChannelLevel(int channel, int level);
void CarSound_Update(int car);
void CarSound_DoEngineSound(ENGINE_SOUND_INPUT* input, int car);
void CarSound_DoTransmissionSound(int car, const ENGINE_SOUND_INPUT* input);
void ThrottleVolumeAdjust(int throttle);
// A car put back on the road: nothing to do for its sound.
void CarSound_CarRecovered(int car);
