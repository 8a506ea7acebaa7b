/*
 * Plays the road noise of the first player's car from the surfaces under its four wheels.
 * SurfaceNoise_Load reads which surfaces the stage has, opens four channels and loads the samples
 * of the sound classes those surfaces map to. Each SurfaceNoise_Update then classifies the wheels,
 * stops channels whose use has changed, and drives the four channels as roll-and-skid pairs for
 * loose surfaces or as one skid per wheel for tarmac. Because both uses share the channels, the
 * stopping has to come before the starting.
 */
#include "game/fx/surfacenoise.h"

#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/qsnd.h"
#include "engine/sys/rand.h"
#include "game/car/carrecords.h"
#include "game/car/gamebits.h"
#include "game/flow/gamecam.h"
#include "game/fx/soundmix.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kSource = "Game/C_Files/SurfaceNoise";

// Must lie outside the class range, so that SurfaceSampleCount gives 0 for it and it can't match a
// real class.
constexpr int kNone = 999;
constexpr int kNoPick = 9999;
constexpr int kNoSurface = 255;
constexpr int kSampleKinds = 4;
constexpr int kPathSize = 260;
// The channel the weather module opens right after the four surface channels.
constexpr int kStoppedChannels = kSurfaceChannels + 1;

// Surfaces below this are tarmac-like; ids rewritten in the car record as the wheels touch them.
constexpr int kFirstLooseSurface = 9;
constexpr int kDustyTarmac = 2;
constexpr int kLightSnowOnRoad = 50;
constexpr int kCobbledTarmac = 90;
constexpr int kPerWheelSurfaceLimit = 10;

constexpr int kBaseVolume = 8000;
constexpr int kSkidCutOff = 8000;
constexpr int kWheelSkidVolume = 24000;
constexpr int kSlideRollVolume = 16000;
constexpr int kSpeedDivisor = 110;
constexpr int kMaxVolume = 32767;
constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr std::int32_t kSlideThreshold = 13107;  // 0.2
constexpr std::int32_t kSlideCap = 3 * kOne;
constexpr std::int32_t kFirstClassSlideBCap = 144179;  // 2.2

enum VIEW_SET { VIEW_INSIDE, VIEW_NEAR_CHASE, VIEW_OTHER };

// A pair of channels: a rolling one and a skid one.
struct SURFACE_PAIR {
    // The class Classify found in this update, while nPlayingClass is the one RollSound last
    // sounded; a difference between them makes StopOnChanges stop the pair.
    int nClass;
    int nPlayingClass;
    int nLastPick;
    // The volumes last computed, before the distance scaling, kept so that the next update can
    // fade from them.
    int nRollVolume;
    int nSkidVolume;
};

// Sample places counted from gnFirstSample, by kind, class and index. They aren't cleared between
// stages, so only the entries of classes in use on this stage mean anything.
int gaSampleOffset[kSampleKinds][kSurfaceKinds][kMaxClassSamples] = {};
bool gaboClassInUse[kSurfaceKinds] = {};
bool gboStageWet = false;
int gnFirstSample = 0;
int gnFirstChannel = 0;
bool gboInitialised = false;

constexpr SURFACE_PAIR kSilentPair = {kNone, kNone, kNoPick, 0, 0};

// Pair 0 on channels 0 and 1 (the first class), pair 1 on channels 2 and 3 (the second class).
SURFACE_PAIR gaPair[2] = {kSilentPair, kSilentPair};
// The volume of the dusty or snowy road's roll on the fourth channel, carried between updates for
// its fade.
int gnDustyRollVolume = 0;
int ganWheelSurface[kSurfaceChannels] = {};
// Three latches: Classify sets them when it meets such a surface and StopOnChanges clears them
// once the surface is gone, so they remember across updates what the channels were used for.
bool gboTarmacPresent = false;
bool gboFirstPresent = false;
bool gboSecondPresent = false;

struct SLIDES {
    std::int32_t a;
    std::int32_t b;
};

bool IsSurface(int surface)
{
    return surface >= 0 && surface < kSurfaceKinds;
}

bool IsWet(int surface)
{
    return std::find(std::begin(kWetSurfaces), std::end(kWetSurfaces), surface) != std::end(kWetSurfaces);
}

int Channel(int k)
{
    return gnFirstChannel + k;
}

bool Playing(int k)
{
    return QvIsQChannelPlaying(Channel(k)) != FALSE;
}

void StopChannel(int k)
{
    QvStopQChannel(Channel(k));
}

void SetVolume(int k, int volume)
{
    SetEffectsChannelVolume(Channel(k), ScaleVolumeByDistance(0, volume));
}

SURFACE_SAMPLE_KIND RollKind()
{
    return gnSurfaceViewSet == VIEW_INSIDE ? SURFACE_INSIDE_ROLL : SURFACE_OUTSIDE_ROLL;
}

SURFACE_SAMPLE_KIND SkidKind()
{
    return gnSurfaceViewSet == VIEW_INSIDE ? SURFACE_INSIDE_SKID : SURFACE_OUTSIDE_SKID;
}

int ClassVolume(int soundClass)
{
    switch (soundClass) {
    case 10:
        return gnSurfaceViewSet == VIEW_INSIDE ? 100 : 75;
    case 20:
        return 75;
    case 54:
        return 90;
    case 56:
        return 80;
    default:
        return 100;
    }
}

// A random 0..count - 1.
int Pick(int count)
{
    // The limit catches the largest random number, for which the division gives count itself.
    // count must be at least 1: with 0 the result would be -1.
    return std::min(QvRand() * count / QV_RAND_MAX, count - 1);
}

int SampleOf(SURFACE_SAMPLE_KIND kind, int soundClass, int index)
{
    return gnFirstSample + gaSampleOffset[kind][soundClass][index];
}

// Loads a class's samples of one kind, noting their places.
void LoadKind(int soundClass, SURFACE_SAMPLE_KIND kind)
{
    const char* cd = QvGetCDPath();
    for (int i = 0; i < SurfaceSampleCount(soundClass, kind); ++i) {
        char name[32];
        char path[kPathSize];
        std::snprintf(name, sizeof name, kSurfaceSampleFormat[kind], soundClass, i);
        std::snprintf(path, sizeof path, "%ssounds\\newsurfs\\%s", cd != nullptr ? cd : "", name);
        // The count before the load is the place the new sample takes, so it has to be read before
        // QvLoadQSample.
        gaSampleOffset[kind][soundClass][i] = QvGetNumQSamples() - gnFirstSample;
        QvLoadQSample(path, kSurfaceSampleRate, 16, 0);
    }
}

// A class plays another's skids as its rolls while that one is in use.
void BorrowSkids(int soundClass, int lender)
{
    gaSampleOffset[SURFACE_OUTSIDE_ROLL][soundClass][0] = gaSampleOffset[SURFACE_OUTSIDE_SKID][lender][0];
    gaSampleOffset[SURFACE_INSIDE_ROLL][soundClass][0] = gaSampleOffset[SURFACE_INSIDE_SKID][lender][0];
}

void LoadClass(int soundClass)
{
    // SurfaceNoise_Load goes through the classes in rising order, so 10 is loaded before 14 and 30
    // before 42. In another order the borrowed places would not be filled in yet.
    if (soundClass == 14 && gaboClassInUse[10]) {
        BorrowSkids(14, 10);
        return;
    }
    if (soundClass == 42 && gaboClassInUse[30]) {
        BorrowSkids(42, 30);
        return;
    }
    // A class without inside samples plays its outside ones inside.
    LoadKind(soundClass, SURFACE_OUTSIDE_ROLL);
    // The copy comes before the inside samples are loaded, so that those overwrite the outside
    // places rather than the other way round.
    std::copy(std::begin(gaSampleOffset[SURFACE_OUTSIDE_ROLL][soundClass]),
              std::end(gaSampleOffset[SURFACE_OUTSIDE_ROLL][soundClass]), gaSampleOffset[SURFACE_INSIDE_ROLL][soundClass]);
    LoadKind(soundClass, SURFACE_INSIDE_ROLL);
    LoadKind(soundClass, SURFACE_OUTSIDE_SKID);
    std::copy(std::begin(gaSampleOffset[SURFACE_OUTSIDE_SKID][soundClass]),
              std::end(gaSampleOffset[SURFACE_OUTSIDE_SKID][soundClass]), gaSampleOffset[SURFACE_INSIDE_SKID][soundClass]);
    LoadKind(soundClass, SURFACE_INSIDE_SKID);
}

void ReadSurfaceList(const char* basePath)
{
    // Cleared before the early returns, so a missing or unnamed list leaves the stage dry with no
    // class in use.
    std::fill(std::begin(gaboClassInUse), std::end(gaboClassInUse), false);
    gboStageWet = false;
    char path[kPathSize];
    std::snprintf(path, sizeof path, "%s", basePath != nullptr ? basePath : "");
    const std::size_t length = std::strlen(path);
    if (length < 3)
        return;
    // Replaces the last three characters, so a path ending in .abc ends in .srf. The file holds
    // one surface id per byte.
    std::memcpy(path + length - 3, "srf", 3);
    auto* surfaces = static_cast<std::uint8_t*>(QvMallocLoadFile(path, QV_PATH_FULL));
    if (surfaces == nullptr)
        return;
    const DWORD size = QvGetLastFileSize();
    for (DWORD i = 0; i < size; ++i) {
        // Ids beyond the table come from a bad file: they have no sound.
        if (!IsSurface(surfaces[i]))
            continue;
        gaboClassInUse[kSurfaceSoundClass[surfaces[i]]] = true;
        if (IsWet(surfaces[i]))
            gboStageWet = true;
    }
    QvHeapFree(surfaces);
}

std::int32_t CappedAbs(std::int32_t value, std::int32_t cap)
{
    // llabs works in 64 bits, where even the lowest 32-bit value has a positive counterpart.
    return static_cast<std::int32_t>(std::min<std::int64_t>(std::llabs(value), cap));
}

SLIDES LargestSlides(const CAR_MECHANICS& mechanics, std::int32_t cap)
{
    SLIDES slides{};
    for (int w = 0; w < kSurfaceChannels; ++w) {
        slides.a = std::max(slides.a, CappedAbs(mechanics.anSideSpeed[w], cap));
        slides.b = std::max(slides.b, CappedAbs(mechanics.anSpinDiff[w], cap));
    }
    return slides;
}

std::int32_t TermA(const SLIDES& s)
{
    return s.a - kSlideThreshold;
}

std::int32_t TermB(const SLIDES& s)
{
    return (s.b - kSlideThreshold) / 2;
}

// How far the wheels slide past the threshold: slide A's excess, or half of slide B's.
std::int32_t SlideExcess(const SLIDES& s)
{
    // With slide A at 0.5 and slide B at 1.2 the terms are 0.3 and 0.5, so B decides.
    return TermA(s) > TermB(s) ? TermA(s) : TermB(s);
}

bool Sliding(const SLIDES& s)
{
    return s.a > kSlideThreshold || s.b > kSlideThreshold;
}

// volume x the class's percentage x 0.8, kept within the mixer's range.
int ClassScaled(std::int64_t volume, int soundClass)
{
    // Class 10 heard from outside has 75 percent, so 20000 becomes 20000 * 75 * 8 / 1000 = 12000.
    return static_cast<int>(std::min<std::int64_t>(std::llabs(volume * ClassVolume(soundClass) * 8 / 1000), kMaxVolume));
}

// Drives the odd channel of a pair. The skid swells at once with the slide, but drops by no more
// than an eighth per update while the wheels slide and by a sixteenth once they stop, so short
// breaks in a slide don't chop the sound.
void SkidSound(int pair, int wheels, const SLIDES& slides)
{
    SURFACE_PAIR& state = gaPair[pair];
    const int skid = 2 * pair + 1;
    if (!Sliding(slides)) {
        // From 16000 the volume goes to 15000, 14063 and so on; the eleventh step gives 7871,
        // below the cut-off, and the skid ends there instead of trailing off.
        state.nSkidVolume -= state.nSkidVolume / 16;
        if (state.nSkidVolume > kSkidCutOff) {
            SetVolume(skid, state.nSkidVolume);
            return;
        }
        state.nSkidVolume = 0;
        // The first class's skid ends; the second's goes quiet.
        if (pair == 0)
            StopChannel(skid);
        else
            SetVolume(skid, 0);
        return;
    }
    SLIDES capped = slides;
    // When slide B decides, 2.2 limits its term to (2.2 - 0.2) / 2 = 1.0. Four wheels then give
    // 32000, or 25600 for a class at 100 percent; at the general cap of 3.0 the term would be 1.4
    // and the volume would hit the mixer's limit.
    if (pair == 0 && TermB(slides) >= TermA(slides))
        capped.b = std::min(slides.b, kFirstClassSlideBCap);
    const std::int64_t excess = (static_cast<std::int64_t>(kBaseVolume) * wheels * SlideExcess(capped)) >> 16;
    const int volume = std::max(ClassScaled(excess, state.nClass), state.nSkidVolume - state.nSkidVolume / 8);
    state.nSkidVolume = volume;
    if (!Playing(skid)) {
        const int count = SurfaceSampleCount(state.nClass, SkidKind());
        QvPlayQSample(SampleOf(SkidKind(), state.nClass, Pick(count)), Channel(skid), -1);
    }
    SetVolume(skid, volume);
}

// Drives the even channel of a pair. The volume is renewed on each call, but a sample is started
// only when the channel has run out, so a change of class is heard only after StopOnChanges has
// stopped the channel.
void RollSound(int pair, std::int64_t roll)
{
    SURFACE_PAIR& state = gaPair[pair];
    const int channel = 2 * pair;
    state.nRollVolume = ClassScaled(roll, state.nClass);
    const int count = SurfaceSampleCount(state.nClass, RollKind());
    if (count > 1) {
        // One random roll after another, each once; the same one twice running only by chance.
        int pick = Pick(count);
        for (int retry = 0; retry < 3 && pick == state.nLastPick; ++retry)
            pick = Pick(count);
        state.nLastPick = pick;
        if (!Playing(channel))
            QvPlayQSample(SampleOf(RollKind(), state.nClass, pick), Channel(channel), 0);
    } else if (count == 1 && !Playing(channel)) {
        QvPlayQSample(SampleOf(RollKind(), state.nClass, 0), Channel(channel), -1);
    }
    state.nPlayingClass = state.nClass;
    SetVolume(channel, state.nRollVolume);
}

// A class under at least two wheels: its roll, and its skid or the slide added to the roll.
void PairSound(int pair, int wheels)
{
    const CAR_MECHANICS& mechanics = gaCarMechanics[0];
    const SLIDES slides = LargestSlides(mechanics, kSlideCap);
    // Two wheels at 55 mph give 55 * 8000 * 2 / 110 = 8000. For a class without skids, a slide A
    // of 0.7 adds 16000 * 0.5 = 8000, and the 16000 becomes 12800 in ClassScaled at 100 percent.
    std::int64_t roll = static_cast<std::int64_t>(RoadSpeedMph(0)) * kBaseVolume * wheels / kSpeedDivisor;
    if (SurfaceSampleCount(gaPair[pair].nClass, SkidKind()) > 0)
        SkidSound(pair, wheels, slides);
    else if (SlideExcess(slides) > 0)
        roll += (static_cast<std::int64_t>(kSlideRollVolume) * SlideExcess(slides)) >> 16;
    RollSound(pair, roll);
}

// Lets a pair die away while fewer than two wheels call for it. Neither channel is stopped here:
// at volume 0 a sample can run on unheard, and the class is forgotten so that the pair counts as
// changed when a class returns.
void FadePair(int pair)
{
    SURFACE_PAIR& state = gaPair[pair];
    const int roll = 2 * pair;
    const int skid = roll + 1;
    if (Playing(roll)) {
        state.nRollVolume = FadeByEighth(state.nRollVolume);
        SetVolume(roll, state.nRollVolume);
        if (state.nRollVolume == 0) {
            state.nClass = kNone;
            state.nPlayingClass = kNone;
        }
    }
    if (Playing(skid)) {
        state.nSkidVolume = FadeByEighth(state.nSkidVolume);
        SetVolume(skid, state.nSkidVolume);
    }
}

void StopChannels()
{
    for (int k = 0; k < kSurfaceChannels; ++k)
        StopChannel(k);
}

// A random skid of the class that no channel plays; -1 when there is none.
int FreeSkidSample(int soundClass)
{
    const int count = SurfaceSampleCount(soundClass, SkidKind());
    int free[kMaxClassSamples];
    int frees = 0;
    for (int i = 0; i < count; ++i) {
        if (!QvIsQSamplePlaying(SampleOf(SkidKind(), soundClass, i)))
            free[frees++] = i;
    }
    return frees > 0 ? SampleOf(SkidKind(), soundClass, free[Pick(frees)]) : -1;
}

void WheelSkid(int wheel, int surface)
{
    const CAR_MECHANICS& mechanics = gaCarMechanics[0];
    const SLIDES slides = {CappedAbs(mechanics.anSideSpeed[wheel], kSlideCap),
                           CappedAbs(mechanics.anSpinDiff[wheel], kSlideCap)};
    const int soundClass = kSurfaceSoundClass[surface];
    // Some tarmac-like surfaces have no skid to play.
    if (gaCarDynamics[0].auCornerClear[wheel] != 0 || !Sliding(slides) ||
        SurfaceSampleCount(soundClass, SkidKind()) == 0) {
        StopChannel(wheel);
        return;
    }
    const std::int64_t excess = (static_cast<std::int64_t>(kWheelSkidVolume) * SlideExcess(slides)) >> 16;
    const int volume = ClassScaled(excess, soundClass);
    // Compares surface ids, not classes, so moving between two surfaces of one class also starts a
    // new skid.
    const bool restart = Playing(wheel) && ganWheelSurface[wheel] != surface;
    if (restart)
        StopChannel(wheel);
    if (!Playing(wheel)) {
        const int sample = FreeSkidSample(soundClass);
        // When every skid of the class is in use the channel stays silent, and the next update
        // tries again.
        if (sample >= 0)
            QvPlayQSample(sample, Channel(wheel), -1);
        ganWheelSurface[wheel] = surface;
    }
    SetVolume(wheel, volume);
}

// Sounds the road's roll on the fourth channel. At 100 mph the volume is 100 * 8000 * 4 / 110 =
// 29090, scaled to 23272. Once no wheel touches dust or light snow it falls by an eighth per
// update, and the channel is stopped only when it reaches 0.
void DustyRoll(int dusty, int snowy)
{
    const int channel = kSurfaceChannels - 1;
    if (dusty == 0 && snowy == 0) {
        if (gnDustyRollVolume == 0)
            return;
        gnDustyRollVolume = FadeByEighth(gnDustyRollVolume);
        if (gnDustyRollVolume == 0)
            StopChannel(channel);
        else
            SetVolume(channel, gnDustyRollVolume);
        return;
    }
    const std::int64_t speed = std::min<std::int64_t>(static_cast<std::int64_t>(RoadSpeedMph(0)) * kBaseVolume * 4 / kSpeedDivisor,
                                                      kMaxVolume);
    gnDustyRollVolume = std::max(ClassScaled(speed, kDustyTarmac), gnDustyRollVolume - gnDustyRollVolume / 8);
    if (!Playing(channel)) {
        const int soundClass = dusty != 0 ? kDustyTarmac : kLightSnowOnRoad;
        QvPlayQSample(SampleOf(RollKind(), soundClass, 0), Channel(channel), -1);
    }
    SetVolume(channel, gnDustyRollVolume);
}

// Each wheel on tarmac skids on its own channel; on dusty tarmac or light snow the fourth
// channel plays the road's roll instead of the fourth wheel's skid.
void TarmacSkids()
{
    const CAR_DYNAMICS& dynamics = gaCarDynamics[0];
    const CAR_MECHANICS& mechanics = gaCarMechanics[0];
    int dusty = 0;
    int snowy = 0;
    for (int w = 0; w < kSurfaceChannels; ++w) {
        if (dynamics.auCornerClear[w] != 0)
            continue;
        dusty += mechanics.anSurface[w] == kDustyTarmac ? 1 : 0;
        snowy += mechanics.anSurface[w] == kLightSnowOnRoad ? 1 : 0;
    }
    if (dusty != 0)
        StopChannel(2);
    // The roll needs the fourth channel, so the fourth wheel gives up its skid while any wheel
    // touches dust or light snow.
    const int wheels = dusty != 0 || snowy != 0 ? kSurfaceChannels - 1 : kSurfaceChannels;
    for (int w = 0; w < wheels; ++w) {
        const int surface = mechanics.anSurface[w];
        if (surface >= 0 && surface < kPerWheelSurfaceLimit)
            WheelSkid(w, surface);
    }
    DustyRoll(dusty, snowy);
}

struct WHEEL_COUNTS {
    int nFirst;
    int nSecond;
    bool boTarmac;
};

// Which surfaces lie under the wheels: the first loose one and how many wheels share it, another
// loose one, and whether a wheel is on tarmac.
WHEEL_COUNTS Classify()
{
    WHEEL_COUNTS counts = {0, 0, false};
    int first = kNone;
    int second = kNone;
    CAR_MECHANICS& mechanics = gaCarMechanics[0];
    const CAR_DYNAMICS& dynamics = gaCarDynamics[0];
    // Only a car wholly off the ground counts as touching nothing; with one wheel down, the
    // surfaces of the lifted wheels are counted too.
    const bool allInAir = std::all_of(dynamics.auCornerClear, dynamics.auCornerClear + kSurfaceChannels,
                                      [](std::uint8_t clear) { return clear != 0; });
    if (!allInAir) {
        for (int w = 0; w < kSurfaceChannels; ++w) {
            std::int16_t& surface = mechanics.anSurface[w];
            // The reference writes the new id into the car record, so TarmacSkids and
            // SurfaceNoise_WheelsOnWet later see 0, 2 or 14 in place of 90, 4 or 9.
            if (surface == kCobbledTarmac)
                surface = 0;
            else if (surface == 4)
                surface = kDustyTarmac;
            else if (surface == kFirstLooseSurface)
                surface = 14;
            if (!IsSurface(surface))
                continue;
            const bool loose =
                surface >= kFirstLooseSurface && SurfaceSampleCount(kSurfaceSoundClass[surface], RollKind()) > 0;
            if (loose && first == kNone) {
                first = surface;
                counts.nFirst = 1;
                gboFirstPresent = true;
            } else if (loose && surface == first) {
                ++counts.nFirst;
            } else if (loose) {
                counts.nSecond += surface == second ? 2 : 1;
                second = surface;
                gboSecondPresent = true;
            } else if (surface < kFirstLooseSurface || surface == kLightSnowOnRoad) {
                // Ids 0 to 8 come here, and light snow only when its class has no roll sample for
                // the present view; otherwise it was taken as loose above.
                counts.boTarmac = true;
                gboTarmacPresent = true;
            }
        }
    }
    gaPair[0].nClass = first == kNone ? kNone : kSurfaceSoundClass[first];
    gaPair[1].nClass = second == kNone ? kNone : kSurfaceSoundClass[second];
    return counts;
}

// Frees channels for their next use, since the starting code leaves a playing channel alone: a
// wheel's skid still on channel 0 would be taken for the first class's roll. One branch runs per
// update, so when two kinds of surface vanish together the second is dealt with in the next
// update.
void StopOnChanges(const WHEEL_COUNTS& counts)
{
    if (gboTarmacPresent && !counts.boTarmac) {
        StopChannels();
        gboTarmacPresent = false;
    } else if (gboFirstPresent && counts.nFirst == 0) {
        StopChannels();
        gboFirstPresent = false;
    } else if (gboSecondPresent && counts.nSecond == 0) {
        StopChannel(3);
        gboSecondPresent = false;
    } else {
        if (gaPair[0].nClass != gaPair[0].nPlayingClass) {
            StopChannel(0);
            StopChannel(1);
        }
        if (counts.nSecond > 0 && gaPair[1].nClass != gaPair[1].nPlayingClass) {
            StopChannel(2);
            StopChannel(3);
        }
    }
}

}  // namespace

// The samples and class volumes only ask whether this is VIEW_INSIDE; the other two values both
// choose the outside samples. SurfaceNoise_Init leaves it alone, so a view set earlier still
// holds.
int gnSurfaceViewSet = VIEW_INSIDE;

// Gives 0 for a class outside the table, including the mark for no class, so callers can ask
// without checking first.
int SurfaceSampleCount(int soundClass, SURFACE_SAMPLE_KIND kind)
{
    if (soundClass < 0 || soundClass >= kSurfaceKinds)
        return 0;
    const SURFACE_SAMPLE_COUNTS& counts = kSurfaceSampleCounts[static_cast<std::size_t>(soundClass)];
    switch (kind) {
    case SURFACE_OUTSIDE_ROLL:
        return counts.nOutsideRolls;
    case SURFACE_INSIDE_ROLL:
        return counts.nInsideRolls;
    case SURFACE_OUTSIDE_SKID:
        return counts.nOutsideSkids;
    case SURFACE_INSIDE_SKID:
        return counts.nInsideSkids;
    }
    return 0;
}

void SurfaceNoise_Load(const char* basePath)
{
    ReadSurfaceList(basePath);
    // Both counts are taken before anything is opened or loaded, since each channel and sample
    // number in this module is counted from them.
    gnFirstSample = QvGetNumQSamples();
    gnFirstChannel = QvGetNumQChannels();
    for (int k = 0; k < kSurfaceChannels; ++k) {
        QvOpenQChannel(Channel(k));
        // Silent until the first update that has something to play.
        SetEffectsChannelVolume(Channel(k), 0);
    }
    for (int soundClass = 0; soundClass < kSurfaceKinds; ++soundClass) {
        if (gaboClassInUse[soundClass])
            LoadClass(soundClass);
    }
    SurfaceNoise_Init();
}

void SurfaceNoise_Init()
{
    if (gboInitialised)
        QvTryBoolFailed("SurfaceNoise_Init() : Already inited", __LINE__, kSource);
    std::fill(std::begin(ganWheelSurface), std::end(ganWheelSurface), kNoSurface);
    // The last stage's sounds went with its channels: a fade of theirs carried over would set
    // this stage's channels, such as a dusty roll's over the fourth wheel's skid.
    std::fill(std::begin(gaPair), std::end(gaPair), kSilentPair);
    gnDustyRollVolume = 0;
    gboTarmacPresent = gboFirstPresent = gboSecondPresent = false;
    QvAddDestructor(SurfaceNoise_Destroy, "SurfaceNoise_Destroy");
    gboInitialised = true;
}

int SurfaceNoise_Destroy()
{
    // Only drops the flag, which lets the next stage's SurfaceNoise_Init pass its check and keeps
    // SurfaceNoise_SetView off the channels in between.
    gboInitialised = false;
    return TRUE;
}

void SurfaceNoise_Update()
{
    if (IsBonusBit(38, 1))
        return;
    const WHEEL_COUNTS counts = Classify();
    // Skipped while the whole car is in the air, so a jump fades the pairs instead of cutting
    // them. The latches stay set, and landing on another kind of surface still stops the old
    // sounds.
    if (counts.nFirst > 0 || counts.nSecond > 0 || counts.boTarmac)
        StopOnChanges(counts);
    if (counts.nSecond >= 2)
        PairSound(1, counts.nSecond);
    else
        FadePair(1);
    // A loose surface under two wheels goes before tarmac: with the other two on tarmac the pair
    // sounds and the wheels' own skids are left out.
    if (counts.nFirst >= 2) {
        PairSound(0, counts.nFirst);
        return;
    }
    if (!counts.boTarmac) {
        FadePair(0);
        return;
    }
    // Comes after FadePair(1), which also touches channels 2 and 3 on tarmac, so that the volumes
    // of the skids and the dusty roll are the last ones set.
    TarmacSkids();
}

void SurfaceNoise_SetView(int player, int cameraKind)
{
    if (player != 0)
        return;
    switch (cameraKind) {
    case kCameraKindBonnet:
    case kCameraKindEye:
    case kCameraKindCockpit:
    case kCameraKindNone:
    case kCameraKindLookBack:
        gnSurfaceViewSet = VIEW_INSIDE;
        break;
    case kCameraKindNearChase:
        gnSurfaceViewSet = VIEW_NEAR_CHASE;
        break;
    default:
        gnSurfaceViewSet = VIEW_OTHER;
        break;
    }
    // Only the channels this stage gave the surface sounds: a split-screen stage loads none, and
    // the numbers the stage before used belong to other sounds there.
    if (gboInitialised)
        StopChannels();
}

void SurfaceNoise_StopAll()
{
    if (gnNumViewports != 1)
        return;
    for (int k = 0; k < kStoppedChannels; ++k)
        StopChannel(k);
}

int SurfaceNoise_StageIsWet()
{
    if (!gboInitialised)
        QvTryBoolFailed("WetStuff(): Surfaces not loaded first!", __LINE__, kSource);
    // Tells whether the stage's list has a wet surface anywhere, wherever the car is;
    // SurfaceNoise_WheelsOnWet asks about the wheels now.
    return gboStageWet ? 1 : 0;
}

int SurfaceNoise_WheelsOnWet()
{
    if (!gboInitialised)
        QvTryBoolFailed("WetStuff(): Surfaces not loaded first!", __LINE__, kSource);
    const CAR_MECHANICS& mechanics = gaCarMechanics[0];
    // Goes by the surface recorded for each wheel and doesn't ask whether the wheel touches it, so
    // a lifted wheel can count.
    return std::any_of(mechanics.anSurface, mechanics.anSurface + kSurfaceChannels, IsWet) ? 1 : 0;
}
