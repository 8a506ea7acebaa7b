/*
 * Plays a stage's collision sounds on one block of channels and samples, finding each by its
 * offset from the first. Loading fixes both bases, fills the bank and ends by resetting the
 * landing state, so it has to come before any sound is asked for. Impacts and breakages start when
 * a caller reports them, while the update reads the ground contacts of car 0 and works out
 * landings and roll-overs itself. A channel that is still sounding is left to finish rather than
 * restarted.
 */
#include "game/fx/prangsnd.h"

#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/qsnd.h"
#include "engine/sys/rand.h"
#include "game/car/carrecords.h"
#include "game/car/gamebits.h"
#include "game/fx/soundmix.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kSource = "Game/C_Files/PrangSnd";

constexpr int kFullVolume = 32000;
constexpr int kPathSize = 260;
constexpr int kLowerCorners = 4;
constexpr int kObjectKinds = 16;
// A strength of exactly 1.0 still plays from the loudest tenth.
constexpr std::int32_t kLoudestStrength = 64880;
// A landing thuds after more than this many ticks with every wheel off the ground, at full
// volume after more than the longest.
constexpr int kShortestJump = 5;
constexpr int kLongestJump = 35;
// Chosen slope lets the two volume cases meet: 35 ticks give 30 * 32000 / 45 + 10666 = 31999, just
// under full volume.
constexpr int kJumpVolumeTicks = 45;

// Offsets from gnFirstChannel. Loading opens kPrangChannels of them, so a new entry needs that
// count raised too. Thuds have two channels so that one can start while the last still sounds.
enum PRANG_CHANNEL { CH_IMPACT, CH_OBJECT, CH_THUD, CH_SECOND_THUD, CH_BREAKAGE };

int gnFirstSample = 0;
int gnFirstChannel = 0;
int gnThudChannel = CH_THUD;
// Ticks in a row that each lower corner has been clear of the ground.
int ganAirTicks[kLowerCorners] = {};
// Set once a corner's contact has thudded and cleared when it lifts, so a corner resting on the
// ground does not thud again every tick.
bool gaboLanded[kCarCorners] = {};
bool gboInitialised = false;

int Channel(int offset)
{
    return gnFirstChannel + offset;
}

bool Playing(int offset)
{
    return QvIsQChannelPlaying(Channel(offset)) != FALSE;
}

void PanTo(int offset, const QV_VECTOR* position)
{
    // Without a position the channel keeps the direction it had.
    if (position == nullptr)
        return;
    QV_VECTOR point = *position;
    QvSetQChannelPosition(Channel(offset), ComputeSoundDirection(0, &point), 0, 0);
}

int RandomThud()
{
    return gnFirstSample + kFirstThudSample + QvRand() % kThudSamples;
}

void NextThudChannel()
{
    gnThudChannel = gnThudChannel == CH_THUD ? CH_SECOND_THUD : CH_THUD;
}

// One thud marks a landing after a jump with every wheel off the ground, louder the longer.
void Landings(CAR_DYNAMICS& car)
{
    for (int c = 0; c < kLowerCorners; ++c) {
        if (car.auCornerClear[c] != 0) {
            gaboLanded[c] = false;
            ++ganAirTicks[c];
            continue;
        }
        // All four counts are tested, and the corner that thuds zeroes its own below, so the other
        // corners of the same landing fail the test and add no thud.
        const bool jumped =
            std::all_of(ganAirTicks, ganAirTicks + kLowerCorners, [](int ticks) { return ticks > kShortestJump; });
        if (!gaboLanded[c] && jumped) {
            car.boLanded = 1;
            if (!Playing(gnThudChannel))
                QvPlayQSample(RandomThud(), Channel(gnThudChannel), 0);
            const int ticks = ganAirTicks[c];
            // The shortest jump that counts, 6 ticks, gives 711 + 10666 = 11377.
            const int volume = ticks > kLongestJump
                                   ? kFullVolume
                                   : (ticks - kShortestJump) * kFullVolume / kJumpVolumeTicks + kFullVolume / 3;
            SetEffectsChannelVolume(Channel(gnThudChannel), ScaleVolumeByDistance(0, volume));
            NextThudChannel();
            gaboLanded[c] = true;
        }
        ganAirTicks[c] = 0;
    }
}

// A thud each time an upper corner first touches the ground.
void RollOvers(CAR_DYNAMICS& car)
{
    for (int c = kLowerCorners; c < kCarCorners; ++c) {
        if (car.auCornerClear[c] != 0) {
            gaboLanded[c] = false;
            continue;
        }
        if (gaboLanded[c])
            continue;
        // An upper corner needs no time in the air first, and its thud is at full volume before
        // distance is taken off.
        car.boLanded = 1;
        if (!Playing(gnThudChannel)) {
            QvPlayQSample(RandomThud(), Channel(gnThudChannel), 0);
            SetEffectsChannelVolume(Channel(gnThudChannel), ScaleVolumeByDistance(0, kFullVolume));
        }
        NextThudChannel();
        gaboLanded[c] = true;
    }
}

}  // namespace

void PrangSnd_Load()
{
    // Both counts are read before anything is opened or loaded, because they serve as the indices
    // of the first new sample and channel.
    gnFirstSample = QvGetNumQSamples();
    gnFirstChannel = QvGetNumQChannels();
    for (int offset = 0; offset < kPrangChannels; ++offset) {
        QvOpenQChannel(Channel(offset));
        SetEffectsChannelVolume(Channel(offset), kFullVolume);
    }
    const char* cd = QvGetCDPath();
    // The order of the table matters: every lookup is gnFirstSample plus a table index, such as 34
    // for the windscreen.
    for (const PRANG_SAMPLE& file : kPrangSampleFiles) {
        char path[kPathSize];
        std::snprintf(path, sizeof path, "%s%s%s", cd != nullptr ? cd : "", file.szFolder, file.szName);
        QvLoadQSample(path, kPrangSampleRate, 16, 0);
    }
    PrangSnd_Init();
}

void PrangSnd_Init()
{
    // Only PrangSnd_Destroy clears the flag, so it has to run between two calls of this.
    if (gboInitialised)
        QvTryBoolFailed("PrangSnd_Init() : Already inited", __LINE__, kSource);
    QvAddDestructor(PrangSnd_Destroy, "PrangSnd_Destroy");
    gnThudChannel = CH_THUD;
    std::fill(std::begin(ganAirTicks), std::end(ganAirTicks), 0);
    std::fill(std::begin(gaboLanded), std::end(gaboLanded), false);
    gboInitialised = true;
}

int PrangSnd_Destroy()
{
    gboInitialised = false;
    return TRUE;
}

void PrangSnd_Collision(std::int32_t strength, const QV_VECTOR* position, int kind)
{
    // Strength beyond 0..1.0 would choose other samples than impacts.
    strength = std::clamp(strength, 0, QV_FIXED_ONE);
    // At 1.0 the product below would give 10, the first object sample; 64880 * 10 >> 16 gives 9.
    if (strength == QV_FIXED_ONE)
        strength = kLoudestStrength;
    // The first decimal picks the sample: a strength of 0.57, or 37356, gives sample 5.
    if (!Playing(CH_IMPACT))
        QvPlayQSample(gnFirstSample + ((strength * 10) >> 16), Channel(CH_IMPACT), 0);
    // Within its tenth, the impact grows from 16000 to 30400.
    const int hundredths = ((strength * 100) >> 16) % 10;
    // At 0.57 the second decimal is 7, so the volume is 7 * 32000 / 20 + 16000 = 27200 before
    // distance. It is set even if an earlier impact is still playing.
    SetEffectsChannelVolume(Channel(CH_IMPACT), ScaleVolumeByDistance(0, hundredths * kFullVolume / 20 + 16000));
    PanTo(CH_IMPACT, position);
    if (kind < 1 || kind > kObjectKinds)
        return;
    PanTo(CH_OBJECT, position);
    // The same digit, but running from 0 to 28800: 22400 at 0.57.
    SetEffectsChannelVolume(Channel(CH_OBJECT), ScaleVolumeByDistance(0, hundredths * kFullVolume / 10));
}

void PrangSnd_Bump(int kind, const QV_VECTOR* position)
{
    const int sample = kind == 2   ? kWindscreenSample
                       : kind == 3 ? kMirrorSample
                                   : kFirstLampSample + QvRand() % 2;
    if (!Playing(CH_BREAKAGE)) {
        SetEffectsChannelVolume(Channel(CH_BREAKAGE), ScaleVolumeByDistance(0, kFullVolume));
        QvPlayQSample(gnFirstSample + sample, Channel(CH_BREAKAGE), 0);
    }
    // Done even when no new sample was started, so a breakage still playing moves to the newest
    // place.
    PanTo(CH_BREAKAGE, position);
}

void PrangSnd_Update()
{
    if (IsBonusBit(38, 1))
        return;
    CAR_DYNAMICS& car = gaCarDynamics[0];
    // While the car rolls or is not upright, the air ticks are neither counted nor cleared.
    if (gaCarMechanics[0].boUpright != 0 && car.boRolling == 0)
        Landings(car);
    RollOvers(car);
}

int PrangSnd_GetFirstSample()
{
    return gnFirstSample;
}

int PrangSnd_GetChannel()
{
    return Channel(CH_IMPACT);
}
