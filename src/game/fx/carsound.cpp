/*
 * Turns each car's revs, speed, gear and throttle into the volume, pitch and position of eight
 * sound channels. CarSound_LoadSamples opens the channels and loads the samples in a fixed order,
 * because both are later found by offset from a first number. On each update CarSound_Update picks
 * between the night event's starter, the cranking starter and the running engine; the last goes
 * through BuildInput to CarSound_DoEngineSound, which blends idle, mid and top loops, adds pops
 * and gear sounds, and ends with the whine. What a car has armed is kept per car, while the
 * throttle smoothing, whine ramp and shift wobble are shared by both.
 */
#include "game/fx/carsound.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/qsnd.h"
#include "engine/sys/rand.h"
#include "game/car/carrecords.h"
#include "game/car/cartypes.h"
#include "game/car/gamebits.h"
#include "game/flow/gamecam.h"
#include "game/flow/gameservices.h"
#include "game/fx/soundmix.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kSource = "Game/C_Files/CarSound";

constexpr int kCars = 2;
constexpr int kFullVolume = 32767;
constexpr int kMinRevs = 2000;
constexpr int kMaxRevs = 8500;
constexpr int kMaxSpeed = 260;
constexpr int kOffFrequency = 11025;
constexpr int kEffectsFrequency = 22050;
constexpr int kStarterTicks = 13;
constexpr int kCrankingRestart = 23;
constexpr int kCarChoiceMask = 0x0F;
constexpr int kSchoolCarChoice = 2;
constexpr int kOptionLevelMask = 0x7F;
constexpr int kLevelScale = 128;
constexpr int kTopTickLoss = 20;
constexpr int kGearChangeTicks = 2;

// Revs heard: engine speed x rev scale x 6500 + 2000.
constexpr std::int32_t kRevSpan = 6500;
// Forward speed to miles an hour, and miles to kilometres (16.16).
constexpr std::int32_t kMilesPerHour = 4395368;
// Dividing miles by this gives kilometres. A forward speed of 1.0 is about 67.07 mph, and 67.07 /
// 0.621 gives 108 km/h.
constexpr std::int32_t kMilesPerKilometre = 40697;

// Lifting off above these revs arms the pops and the overrun; chatter needs high revs seen.
constexpr int kArmRevs = 4500;
constexpr int kHighRevs = 5000;
constexpr int kSteadyPopRevs = 5500;
// Applied to the steady overrun outside the chase views; in the chase views it plays at the full
// chatter volume.
constexpr int kChaseOverrunPercent = 80;
constexpr int kEffectVolume = 10000;
constexpr int kChaseChatterVolume = 9000;

// The whine: quieter in the chase views, louder in the others; a change of gear dips it.
constexpr int kWhineChaseGain = 90;
constexpr int kWhineGain = 110;
constexpr int kWhineRampStep = 10;
// The whine's volume before ramp and gain when the wobble would take it below zero.
constexpr int kWhineLowest = 10;
constexpr int kMaxWobbleGear = 4;
// An upshift wobbles the whine one time in four: the index starts past the table otherwise.
constexpr int kWobbleChance = 24575;
// Lies past the 24 wobble entries, so an index resting here takes nothing off the whine.
constexpr int kWobbleSkipped = 25;

constexpr int kThrottleRise = 20;
constexpr int kThrottleFall = 10;

// nSteps is the number of the last step, not a count: the tables need nSteps + 1 entries, as in 20
// steps and 21 idle volumes.
struct ENGINE_SOUND_RANGE {
    std::int32_t nSteps;
    std::int32_t nMinimum;
    std::int32_t nMaximum;
    const std::uint16_t* pPitch;  // Hz; none where the range's pitch is not applied
    const std::uint8_t* pVolume;  // percent
};

// The volume holds from the step after the previous run's last up to and including nLastStep.
struct VOLUME_RUN {
    int nLastStep;
    std::uint8_t uVolume;
};

template <std::size_t N, std::size_t R>
constexpr std::array<std::uint8_t, N> Expand(const VOLUME_RUN (&runs)[R])
{
    // Runs must be in rising order and the last must end at N - 1, since steps beyond it stay at
    // 0. From kMidRuns, {7, 77} fills step 7 and {126, 83} fills steps 8 to 126.
    std::array<std::uint8_t, N> volumes{};
    int step = 0;
    for (const VOLUME_RUN& run : runs) {
        for (; step <= run.nLastStep; ++step)
            volumes[static_cast<std::size_t>(step)] = run.uVolume;
    }
    return volumes;
}

// base x 2^(i / stepsPerOctave), floored.
template <std::size_t N>
std::array<std::uint16_t, N> PitchTable(double base, double stepsPerOctave)
{
    std::array<std::uint16_t, N> pitch{};
    // The small addition keeps an exact octave from being floored one too low: step 63 of the rev
    // table is to be 22050. Both tables span two octaves and end at 44100, which still fits 16
    // bits.
    for (std::size_t i = 0; i < N; ++i)
        pitch[i] = static_cast<std::uint16_t>(std::floor(base * std::exp2(static_cast<double>(i) / stepsPerOctave) + 1e-6));
    return pitch;
}

// Idle and mid steps are both 50 revs wide. The mid loop reaches its full 83 at step 8, 2600 revs,
// before the idle loop begins to fall at step 13, 2650 revs, so the handover has no gap.
constexpr VOLUME_RUN kIdleRuns[] = {{12, 83}, {13, 77}, {14, 72}, {15, 65}, {16, 59},
                                    {17, 50}, {18, 41}, {19, 28}, {20, 0}};
constexpr VOLUME_RUN kMidRuns[] = {{0, 0}, {1, 28}, {2, 41}, {3, 50}, {4, 59}, {5, 65}, {6, 72}, {7, 77}, {126, 83}};
constexpr VOLUME_RUN kTopRuns[] = {{126, 100}};
constexpr VOLUME_RUN kWhineRuns[] = {
    {0, 77},    {5, 76},    {9, 75},    {15, 74},   {19, 73},   {25, 72},   {28, 71},   {34, 70},   {38, 69},
    {40, 68},   {48, 67},   {50, 66},   {54, 65},   {59, 64},   {63, 63},   {67, 62},   {69, 61},   {77, 60},
    {79, 59},   {82, 58},   {86, 57},   {88, 56},   {92, 55},   {96, 54},   {98, 53},   {102, 52},  {106, 51},
    {111, 50},  {115, 48},  {117, 47},  {121, 46},  {125, 45},  {127, 44},  {131, 43},  {135, 42},  {137, 41},
    {140, 40},  {144, 38},  {146, 37},  {150, 36},  {154, 34},  {156, 33},  {160, 31},  {164, 30},  {165, 28},
    {169, 26},  {173, 24},  {175, 22},  {179, 20},  {183, 17},  {185, 14},  {189, 10},  {193, 0}};

constexpr auto kIdleVolume = Expand<21>(kIdleRuns);
constexpr auto kMidVolume = Expand<127>(kMidRuns);
constexpr auto kTopVolume = Expand<127>(kTopRuns);
constexpr auto kWhineVolume = Expand<194>(kWhineRuns);
// The mid and top loops share this table and the same rev range, so they stay at one pitch when
// heard together.
const auto kRevPitch = PitchTable<127>(11025.0, 63.0);
const auto kWhinePitch = PitchTable<194>(11025.0, 96.5);

const ENGINE_SOUND_RANGE kIdleRange = {20, 2000, 3000, nullptr, kIdleVolume.data()};
const ENGINE_SOUND_RANGE kMidRange = {126, 2200, 8500, kRevPitch.data(), kMidVolume.data()};
const ENGINE_SOUND_RANGE kTopRange = {126, 2200, 8500, kRevPitch.data(), kTopVolume.data()};
// One step for each km/h, so a speed of 100 is step 100.
const ENGINE_SOUND_RANGE kWhineRange = {193, 0, 193, kWhinePitch.data(), kWhineVolume.data()};

// Percentages taken off the whine's pitch and volume in turn after an upshift (entries 1..23).
constexpr int kShiftWobble[] = {0,  20, 10, 20, 50, 90, 100, 50, 10, 30, 60, 30,
                                10, 40, 70, 20, 5,  20, 50,  30, 20, 10, 5,  0};
constexpr int kWobbleEntries = static_cast<int>(std::size(kShiftWobble));

// The role of each of a car's channels.
enum ENGINE_CHANNEL {
    // StartLoops and the file name prefixes use a sample's number as a role, so the looped roles
    // must keep the same values as their ENGINE_ samples.
    CH_FRONT_IDLE,
    CH_REAR_IDLE,
    CH_FRONT_MID,
    CH_REAR_MID,
    CH_WHINE,
    CH_FRONT_TOP,
    CH_REAR_TOP,
    CH_EFFECTS
};
constexpr int kFrontChannels[] = {CH_FRONT_IDLE, CH_FRONT_MID, CH_FRONT_TOP, CH_WHINE};
constexpr int kRearChannels[] = {CH_REAR_IDLE, CH_REAR_MID, CH_REAR_TOP, CH_EFFECTS};
// The effects channel is left out because NightEventSound silences this set while the starter
// plays on that channel.
constexpr int kLoopChannels[] = {CH_FRONT_IDLE, CH_REAR_IDLE, CH_FRONT_MID, CH_REAR_MID,
                                 CH_FRONT_TOP,  CH_REAR_TOP,  CH_WHINE};
constexpr int kLevelChannels[] = {CH_FRONT_IDLE, CH_REAR_IDLE, CH_FRONT_MID, CH_REAR_MID,
                                  CH_FRONT_TOP,  CH_REAR_TOP,  CH_EFFECTS,   CH_WHINE};

constexpr const char* kSharedSampleNames[kEngineSamples] = {
    nullptr, nullptr, nullptr, nullptr, "WHINE.WAV", nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr,     "IGNITION.WAV", "GEAR.WAV"};
constexpr const char* kRolePrefix[] = {"FS", "RS", "FM", "RM", nullptr, "FT", "RT"};

// The high gear, high revs, overrun and chatter fields serve cars outside the pop families;
// boPopArmed and boPopPlayed serve those inside them.
struct ENGINE_CAR_STATE {
    int nLastGear;
    // Stays set while the overrun owns the effects channel, so the gear sound comes late rather
    // than being lost.
    bool boGearEngage;
    bool boHighGearSeen;
    bool boHighRevsSeen;
    bool boOverrunArmed;
    // The one-shot chatter is using the front top loop's channel, which must be freed before that
    // loop can start again.
    bool boChatterPlaying;
    int nChatterVolume;
    int nChatterDivisor;
    int nChatterPause;
    bool boPopArmed;
    bool boPopPlayed;
    std::int32_t nPreviousThrottle;  // the driver's throttle input, 16.16
};

constexpr ENGINE_CAR_STATE kFreshCarState = {0, false, false, false, false, false, kFullVolume, 0, 0, false, false, 0};

// Per car, from one stage's start to its end.
ENGINE_CAR_STATE gaCarState[kCars] = {kFreshCarState, kFreshCarState};

// Shared by both cars.
int gnLastGear = -1;
int gnWobbleIndex = 0;
int gnGearChangeTicks = 0;
int gnSmoothedThrottle = 0;
int gnWhineRamp = 0;
int gnCameraKind = 0;
bool gboStarterPlaying = false;
bool gboPopFamily = false;
int gnFirstSample = 0;
int gnFirstChannel = 0;
bool gboInitialised = false;

int Channel(int car, int role)
{
    // Holds only if the second car's channels are opened straight after the first car's, in role
    // order: its whine is the first channel + kEngineChannels + 4.
    return gnFirstChannel + car * kEngineChannels + role;
}

int Sample(int k)
{
    return gnFirstSample + k;
}

bool IsCar(int car)
{
    return car >= 0 && car < kCars;
}

// The step of a value in a range, or -1 outside it.
int StepOf(const ENGINE_SOUND_RANGE& range, int value)
{
    if (value < range.nMinimum || value > range.nMaximum)
        return -1;
    // For the mid range 3000 revs give 126 * 800 / 6300 = step 16. The minimum is step 0 and the
    // maximum nSteps.
    return range.nSteps * (value - range.nMinimum) / (range.nMaximum - range.nMinimum);
}

int CarChoice(int player)
{
    if (gboInRallySchool && player == 0)
        return kSchoolCarChoice;
    // From here on the index is a driver rather than a slot; one out of range gives choice 0,
    // which FamilyOf turns into family 0.
    player = DriverOfSlot(player);
    return player >= 0 && player < kCars ? gpGame_Data->aPlayers[player].uCarType & kCarChoiceMask : 0;
}

int FamilyOf(int choice)
{
    return choice >= 1 && choice < kCarChoices ? kCarChoiceFamily[choice] : 0;
}

std::int32_t RearTopLoopStart(int choice)
{
    return choice >= 1 && choice < kCarChoices ? kRearTopLoopStart[choice] : kRearTopLoopStart[0];
}

bool IsChaseKind(int kind)
{
    return kind == kCameraKindNearChase || kind == kCameraKindFarChase;
}

void Report(const char* text)
{
    QvTryBoolFailed(text, __LINE__, kSource);
}

void LoadSample(int family, int k)
{
    char name[64];
    char path[260];
    const char* cd = QvGetCDPath();
    // When no name or path can be made, the load is still called with null, because Sample()
    // counts on one load for each k in order.
    if (EngineSampleName(family, k, name, sizeof name) &&
        std::snprintf(path, sizeof path, "%ssounds\\car\\%s", cd != nullptr ? cd : "", name) < static_cast<int>(sizeof path))
        QvLoadQSample(path, kEngineSampleRate, 16, 0);
    else
        QvLoadQSample(nullptr, kEngineSampleRate, 16, 0);
}

void OpenChannels(int car, int first, int last)
{
    for (int role = first; role <= last; ++role)
        QvOpenQChannel(Channel(car, role));
}

void SetVolume(int car, int role, int volume)
{
    SetEffectsChannelVolume(Channel(car, role), volume);
}

bool Playing(int car, int role)
{
    return QvIsQChannelPlaying(Channel(car, role)) != FALSE;
}

void StopIfPlaying(int car, int role)
{
    if (Playing(car, role))
        QvStopQChannel(Channel(car, role));
}

void PlayStarter(int car, int role)
{
    QvPlayQSampleEx(Sample(ENGINE_STARTER), Channel(car, role), -1, 0, kStarterLoopStart, 0, 0);
    SetVolume(car, role, ScaleFrontEngineVolume(car, kFullVolume));
}

// The night event holds the car: the engine is silent, and the starter turns while the driver
// presses the throttle.
void NightEventSound(int car)
{
    // The loops are silenced but keep playing, so after the event CarSound_Update finds them
    // running and need not start them again.
    for (const int role : kLoopChannels)
        CarSound_SetChannelLevel(Channel(car, role), 0);
    CAR_DYNAMICS& dynamics = gaCarDynamics[car];
    std::int16_t& timer = dynamics.nEngineStartCounter;
    // Zero means the starter is off. A press starts it and sets 13 ticks; a short tap is therefore
    // heard for all of them.
    if (timer == 0) {
        if (dynamics.boNightAccelerate != 0) {
            PlayStarter(car, CH_EFFECTS);
            timer = kStarterTicks;
        }
        return;
    }
    // The throttle is looked at again only when the count runs out: held, the count starts over
    // without restarting the sample; released, the starter stops.
    if (--timer == 0) {
        if (dynamics.boNightAccelerate != 0)
            timer = kStarterTicks;
        else
            QvStopQChannel(Channel(car, CH_EFFECTS));
    }
}

void CrankingSound(int car)
{
    const int counter = gaCarDynamics[car].nEngineStartCounter;
    // At count 23 a busy idle channel is stopped and the flag cleared, which lets a later count of
    // 13 start the starter. If the channel was silent at 23 the starter begins there, and 13 then
    // changes nothing.
    if (counter != kCrankingRestart && !(counter == kStarterTicks && !gboStarterPlaying))
        return;
    if (Playing(car, CH_FRONT_IDLE)) {
        QvStopQChannel(Channel(car, CH_FRONT_IDLE));
        gboStarterPlaying = false;
        return;
    }
    gboStarterPlaying = true;
    PlayStarter(car, CH_FRONT_IDLE);
}

void StartLoops(int car)
{
    // The rear top loop is missing because TopSound starts it itself, with a loop start that
    // depends on the car.
    constexpr int kLoopStarts[] = {ENGINE_FRONT_IDLE, ENGINE_REAR_IDLE, ENGINE_FRONT_MID,
                                   ENGINE_REAR_MID,   ENGINE_FRONT_TOP, ENGINE_WHINE};
    for (const int k : kLoopStarts)
        QvPlayQSample(Sample(k), Channel(car, k), -1);
}

ENGINE_SOUND_INPUT BuildInput(int car)
{
    const CAR_DYNAMICS& dynamics = gaCarDynamics[car];
    const CAR_MECHANICS& mechanics = gaCarMechanics[car];
    ENGINE_SOUND_INPUT input{};
    // Revs as a share of the car's maximum, spread over 6500: half the maximum gives 3250, heard
    // as 5250 once the 2000 is added.
    const std::int32_t revs = QvFixedMul(QvFixedMul(mechanics.nRevs, mechanics.nInvMaxRevs), kRevSpan << 16);
    input.nRevs = std::clamp(kMinRevs + (revs >> 16), kMinRevs, kMaxRevs);
    const std::int32_t mph = QvFixedMul(dynamics.nSpeed, kMilesPerHour);
    const std::int32_t kmh = QvFixedDiv(mph, kMilesPerKilometre) / QV_FIXED_ONE;
    input.nSpeed = std::clamp(kmh, 0, kMaxSpeed);
    input.nGear = mechanics.nGear;
    // In raw 16.16 units: any pressed pedal gives 100.
    const std::int32_t throttle = QvFixedMul(mechanics.nThrottle, 100 << 16);
    input.nThrottle = throttle < 50 ? 0 : std::min(throttle, 100);
    // Shared by both cars, so it has to be set for this car just before CarSound_DoEngineSound
    // reads it.
    gnCameraKind = gDisplayedCamera[car].nKind;
    return input;
}

void PanChannels(int car)
{
    const int front = GetFrontSoundAzimuth(car);
    const int rear = GetRearSoundAzimuth(car);
    for (const int role : kFrontChannels)
        QvSetQChannelPosition(Channel(car, role), front, 0, 0);
    for (const int role : kRearChannels)
        QvSetQChannelPosition(Channel(car, role), rear, 0, 0);
}

void CheckInput(ENGINE_SOUND_INPUT& input)
{
    if (!gboInitialised)
        Report("CarSound_Init() has not been called");
    if (input.nRevs < kMinRevs)
        Report("CarSound_DoEngineSound() : Revs too low for current range");
    if (input.nRevs > kMaxRevs)
        Report("CarSound_DoEngineSound() : Revs too high for current range");
    if (input.nSpeed > kMaxSpeed)
        Report("Speed is too high ");
    // Negative speed is the one value put right here; the others are reported and passed on, and
    // StepOf returns -1 for revs out of range.
    if (input.nSpeed < 0) {
        Report("Speed is < 0mph (Hmmmmm... could be reversing?) ");
        input.nSpeed = 0;
    }
}

void Arm(int car, const ENGINE_SOUND_INPUT& input)
{
    ENGINE_CAR_STATE& state = gaCarState[car];
    const int revs = input.nRevs;
    if (input.nGear > 1 && !gboPopFamily)
        state.boHighGearSeen = true;
    if (revs > kHighRevs && !gboPopFamily)
        state.boHighRevsSeen = true;
    // Held above 4500 revs, the pedal re-arms the pop on each update, which is what allows another
    // one at the next lift-off.
    if (revs > kArmRevs && gboPopFamily && gaCarMechanics[car].nAccelIn != 0) {
        state.boPopArmed = true;
        state.boPopPlayed = false;
    }
    if (revs > kArmRevs && !gboPopFamily) {
        state.boOverrunArmed = true;
        // Throttle puts the envelope back to full with no decay chosen, so each overrun starts
        // with a loud pop.
        if (input.nThrottle != 0) {
            state.nChatterVolume = kFullVolume;
            state.nChatterDivisor = 0;
            state.nChatterPause = 0;
        }
    }
}

void IdleSound(int car, int step)
{
    for (const int role : {CH_FRONT_IDLE, CH_REAR_IDLE}) {
        if (!Playing(car, role))
            continue;
        // Outside its range the loop is muted, not stopped: CarSound_Update takes a silent front
        // idle channel as the sign to start the loops anew.
        if (step < 0) {
            SetVolume(car, role, 0);
            continue;
        }
        const int volume = kIdleVolume[static_cast<std::size_t>(step)] * 100;
        SetVolume(car, role, role == CH_FRONT_IDLE ? ScaleFrontEngineVolume(car, volume) : ScaleRearEngineVolume(car, volume));
    }
}

void MidSound(int car, int step)
{
    for (const int role : {CH_FRONT_MID, CH_REAR_MID}) {
        if (!Playing(car, role))
            continue;
        const int channel = Channel(car, role);
        if (step < 0) {
            QvSetQChannelFrequency(channel, kOffFrequency);
            SetVolume(car, role, 0);
            continue;
        }
        QvSetQChannelFrequency(channel, AdjustEnginePitch(car, kMidRange.pPitch[step]));
        const int volume = kMidVolume[static_cast<std::size_t>(step)] * 100;
        SetVolume(car, role, role == CH_FRONT_MID ? ScaleFrontEngineVolume(car, volume) : ScaleRearEngineVolume(car, volume));
    }
}

// The pop loops pulse: full, a decay over 1 to 5 ticks, silence for 1 to 5 ticks, full again.
void StepChatterEnvelope(ENGINE_CAR_STATE& state)
{
    int& volume = state.nChatterVolume;
    // Full volume with divisor 0 marks the start of a pulse: this tick only draws the lengths, and
    // the volume stays full. Integer division leaves a remainder, so divisor 2 runs 32767, 16384,
    // 1, 0.
    if (volume == kFullVolume && state.nChatterDivisor == 0) {
        state.nChatterPause = 1 + QvRand() % 5;
        state.nChatterDivisor = 1 + QvRand() % 5;
    } else if (volume > 0) {
        volume = state.nChatterDivisor != 0 ? std::max(0, volume - kFullVolume / state.nChatterDivisor) : 0;
    } else {
        // Clearing the divisor makes the next return to full volume draw new lengths; otherwise
        // every pulse would repeat the first.
        state.nChatterDivisor = 0;
        if (state.nChatterPause > 0)
            --state.nChatterPause;
        else
            volume = kFullVolume;
    }
}

void PlayPopLoopOnce(int car)
{
    // Plays one of four loops once. The check on the channel lets a pop finish before the next is
    // picked, though this is called on every update of the overrun.
    if (!Playing(car, CH_EFFECTS))
        QvPlayQSample(Sample(ENGINE_FIRST_POP_LOOP + QvRand() % 4), Channel(car, CH_EFFECTS), 0);
}

void EffectsChannel(int car, const ENGINE_SOUND_INPUT& input, int topStep)
{
    ENGINE_CAR_STATE& state = gaCarState[car];
    const int channel = Channel(car, CH_EFFECTS);
    const int revs = input.nRevs;
    // The overrun comes first, then a waiting gear sound, then the pops, as all three use one
    // channel. Each branch returns, so just one of them drives it in an update.
    if (input.nThrottle == 0 && state.boOverrunArmed) {
        if (revs > kSteadyPopRevs) {
            PlayPopLoopOnce(car);
            QvSetQChannelFrequency(channel, AdjustEnginePitch(car, kEffectsFrequency));
            const int volume = IsChaseKind(gnCameraKind) ? state.nChatterVolume
                                                          : state.nChatterVolume * kChaseOverrunPercent / 100;
            SetVolume(car, CH_EFFECTS, ScaleRearEngineVolume(car, volume));
        } else if (revs > kArmRevs) {
            PlayPopLoopOnce(car);
            StepChatterEnvelope(state);
            QvSetQChannelFrequency(channel, AdjustEnginePitch(car, kEffectsFrequency));
            SetVolume(car, CH_EFFECTS, ScaleRearEngineVolume(car, state.nChatterVolume));
        } else {
            // At 4500 revs or below the overrun is over, and Arm must see higher revs before it
            // can sound again.
            state.boOverrunArmed = false;
        }
        return;
    }
    if (state.boGearEngage) {
        StopIfPlaying(car, CH_EFFECTS);
        state.boGearEngage = false;
        QvSetQChannelFrequency(channel, AdjustEnginePitch(car, kEffectsFrequency));
        // Overrides the rear position that PanChannels gave this channel earlier in the update;
        // the next update pans it again.
        QvSetQChannelPosition(channel, 0, 0, 0);
        SetVolume(car, CH_EFFECTS, ScaleFrontEngineVolume(car, kEffectVolume));
        QvPlayQSample(Sample(ENGINE_GEAR), channel, 0);
        return;
    }
    if (!state.boPopArmed)
        return;
    const std::int32_t pedal = gaCarMechanics[car].nAccelIn;
    // The comparison is with the pedal of the previous update, so easing off counts as a lift-off
    // even if the pedal is not fully released.
    if (pedal < state.nPreviousThrottle || pedal == 0) {
        if (!state.boPopPlayed && !Playing(car, CH_EFFECTS)) {
            QvPlayQSample(Sample(ENGINE_CHATTER + QvRand() % 5), channel, 0);
            state.boPopPlayed = true;
        }
        SetVolume(car, CH_EFFECTS, ScaleRearEngineVolume(car, kEffectVolume));
        // Below the top range there is no pitch to give: the pop keeps the one it has.
        if (topStep >= 0)
            QvSetQChannelFrequency(channel, AdjustEnginePitch(car, kTopRange.pPitch[topStep]));
        return;
    }
    if (Playing(car, CH_EFFECTS)) {
        QvSetQChannelVolume(channel, 0);
        QvStopQChannel(channel);
    }
    // The pedal is steady or rising. Arm runs before this method, so above 4500 revs the pop is
    // armed again on the next update.
    state.boPopArmed = false;
}

void TopSound(int car, int step)
{
    ENGINE_CAR_STATE& state = gaCarState[car];
    const int front = Channel(car, CH_FRONT_TOP);
    const int rear = Channel(car, CH_REAR_TOP);
    if (step < 0) {
        for (const int role : {CH_FRONT_TOP, CH_REAR_TOP}) {
            if (!Playing(car, role))
                continue;
            QvSetQChannelFrequency(Channel(car, role), kOffFrequency);
            SetVolume(car, role, 0);
            QvStopQChannel(Channel(car, role));
        }
        return;
    }
    if (gnSmoothedThrottle == 0) {
        if (!state.boChatterPlaying) {
            StopIfPlaying(car, CH_FRONT_TOP);
            // Chatter needs both a gear above first and more than 5000 revs since the last one.
            // Clearing the two flags keeps it to one per lift-off until both are seen again.
            if (state.boHighGearSeen && state.boHighRevsSeen) {
                QvSetQChannelFrequency(front, AdjustEnginePitch(car, kEffectsFrequency));
                QvPlayQSample(Sample(ENGINE_CHATTER), front, 0);
                SetVolume(car, CH_FRONT_TOP,
                          ScaleFrontEngineVolume(car, IsChaseKind(gnCameraKind) ? kChaseChatterVolume : kEffectVolume));
                state.boChatterPlaying = true;
                state.boHighGearSeen = false;
                state.boHighRevsSeen = false;
            }
        }
        StopIfPlaying(car, CH_REAR_TOP);
        return;
    }
    // The smoothed throttle is a percentage, so the loop swells and fades with it: 40 gives 40, or
    // 20 during a gear change.
    int volume = kTopVolume[static_cast<std::size_t>(step)] * gnSmoothedThrottle / 100;
    if (gnGearChangeTicks != 0)
        volume = std::max(0, volume - kTopTickLoss);
    // Must come before the channel is tested below: with the chatter still playing the front would
    // not count as silent, and its loop would not start.
    if (state.boChatterPlaying) {
        QvStopQChannel(front);
        state.boChatterPlaying = false;
    }
    const std::uint16_t pitch = AdjustEnginePitch(car, kTopRange.pPitch[step]);
    // Read first, so that pitch and volume are already set when a silent loop is started.
    const bool frontSilent = !Playing(car, CH_FRONT_TOP);
    QvSetQChannelFrequency(front, pitch);
    SetVolume(car, CH_FRONT_TOP, ScaleFrontEngineVolume(car, volume * 100));
    if (frontSilent)
        QvPlayQSample(Sample(ENGINE_FRONT_TOP), front, -1);
    const bool rearSilent = !Playing(car, CH_REAR_TOP);
    QvSetQChannelFrequency(rear, pitch);
    SetVolume(car, CH_REAR_TOP, ScaleRearEngineVolume(car, volume * 100));
    if (rearSilent)
        QvPlayQSampleEx(Sample(ENGINE_REAR_TOP), rear, -1, 0, RearTopLoopStart(CarChoice(car)), 0, 0);
}

void WhineOff(int car)
{
    // Mutes the loop but leaves it playing, since CarSound_DoTransmissionSound does not start the
    // whine and gives up when it is not playing.
    if (!Playing(car, CH_WHINE))
        return;
    QvSetQChannelFrequency(Channel(car, CH_WHINE), kOffFrequency);
    SetVolume(car, CH_WHINE, 0);
}

}  // namespace

bool EngineSampleName(int family, int k, char* name, std::size_t size)
{
    if (family < 0 || family >= kEngineFamilies || k < 0 || k >= kEngineSamples || size == 0)
        return false;
    const ENGINE_FAMILY& f = kEngineFamily[family];
    const bool pops = family >= kFirstPopFamily;
    int written = 0;
    // Tried in order: the looped samples by prefix, the shared names, then pops and chatter by
    // number. One past ENGINE_CHATTER is POP2.WAV for a pop family and POPLOOP1.WAV for the
    // others.
    if (k < static_cast<int>(std::size(kRolePrefix)) && kRolePrefix[k] != nullptr)
        written = std::snprintf(name, size, "%s\\%s-%s.WAV", f.szFolder, kRolePrefix[k], f.szTag);
    else if (kSharedSampleNames[k] != nullptr)
        written = std::snprintf(name, size, "%s", kSharedSampleNames[k]);
    else if (k == ENGINE_CHATTER)
        written = std::snprintf(name, size, pops ? "POP1.WAV" : "CHATTER.WAV");
    else
        written = std::snprintf(name, size, pops ? "POP%d.WAV" : "POPLOOP%d.WAV", k - ENGINE_CHATTER + (pops ? 1 : 0));
    // snprintf returns the length it wanted, so a name that was cut short counts as a failure.
    return written > 0 && written < static_cast<int>(size);
}

void CarSound_LoadSamples()
{
    const int choice = CarChoice(0);
    const int family = FamilyOf(choice);
    gboPopFamily = gboInRallySchool || family >= kFirstPopFamily;
    // Both counts are taken before anything is opened or loaded; Sample() and Channel() add their
    // offsets to them, so the order of the calls below must not change.
    gnFirstSample = QvGetNumQSamples();
    gnFirstChannel = QvGetNumQChannels();
    OpenChannels(0, CH_FRONT_IDLE, CH_REAR_IDLE);
    LoadSample(family, ENGINE_FRONT_IDLE);
    LoadSample(family, ENGINE_REAR_IDLE);
    OpenChannels(0, CH_FRONT_MID, CH_REAR_MID);
    LoadSample(family, ENGINE_FRONT_MID);
    LoadSample(family, ENGINE_REAR_MID);
    OpenChannels(0, CH_WHINE, CH_WHINE);
    LoadSample(family, ENGINE_WHINE);
    OpenChannels(0, CH_FRONT_TOP, CH_REAR_TOP);
    for (const int k : {ENGINE_FRONT_TOP, ENGINE_REAR_TOP, ENGINE_CHATTER})
        LoadSample(family, k);
    OpenChannels(0, CH_EFFECTS, CH_EFFECTS);
    for (int k = ENGINE_FIRST_POP_LOOP; k < kEngineSamples; ++k)
        LoadSample(family, k);
    // The second car gets channels only. It plays the samples chosen for the first car, whose
    // family also sets gboPopFamily.
    if (gnNumViewports == 2)
        OpenChannels(1, CH_FRONT_IDLE, CH_EFFECTS);
    CarSound_Init();
}

void CarSound_Init()
{
    if (gboInitialised)
        Report("CarSound_Init() : Already inited");
    gnWhineRamp = 0;
    gnSmoothedThrottle = 0;
    gnWobbleIndex = 0;
    gnGearChangeTicks = 0;
    // No gear has this value, so the first gear of a stage counts as a change.
    gnLastGear = -1;
    // What the last stage armed would chatter, pop or clunk at this stage's first lift-off.
    std::fill(std::begin(gaCarState), std::end(gaCarState), kFreshCarState);
    CarSound_ResetChannels(0);
    if (gnNumViewports == 2)
        CarSound_ResetChannels(1);
    QvAddDestructor(CarSound_Destroy, "CarSound_Destroy");
    gboInitialised = true;
}

int CarSound_Destroy()
{
    gboInitialised = false;
    return TRUE;
}

void CarSound_ResetChannels(int car)
{
    if (!IsCar(car))
        return;
    // Only the front idle channel starts out audible; the others stay at 0 until an update gives
    // them a volume.
    SetVolume(car, CH_FRONT_IDLE, kFullVolume);
    for (const int role : {CH_REAR_IDLE, CH_FRONT_MID, CH_REAR_MID, CH_FRONT_TOP, CH_REAR_TOP, CH_WHINE})
        SetVolume(car, role, 0);
}

void CarSound_SetLevel(int level, int car)
{
    if (!IsCar(car))
        return;
    if (level >= kLevelScale)
        Report("Bad level dude");
    for (const int role : kLevelChannels)
        CarSound_SetChannelLevel(Channel(car, role), level);
}

void CarSound_SetChannelLevel(int channel, int level)
{
    if (!QvIsQChannelPlaying(channel))
        return;
    // The low seven bits of the option act as a fraction of 128: level 100 with option 64 gives
    // 50.
    const int balance = gpGame_Data->Options.uCarSound & kOptionLevelMask;
    SetEffectsChannelVolume(channel, level * balance / kLevelScale);
}

void CarSound_Update(int car)
{
    if (!IsCar(car))
        return;
    const CAR_DYNAMICS& dynamics = gaCarDynamics[car];
    if (dynamics.nNightEvent != 0) {
        NightEventSound(car);
        return;
    }
    if (dynamics.boEngineStartPending != 0 && dynamics.nEngineStartCounter != 0) {
        CrankingSound(car);
        return;
    }
    // The cranking starter plays on the front idle channel. Unless it is stopped here, the test
    // below finds that channel busy and the engine loops do not start.
    if (gboStarterPlaying) {
        gboStarterPlaying = false;
        StopIfPlaying(car, CH_FRONT_IDLE);
    }
    if (!Playing(car, CH_FRONT_IDLE))
        StartLoops(car);
    ENGINE_SOUND_INPUT input = BuildInput(car);
    CarSound_DoEngineSound(&input, car);
}

void CarSound_DoEngineSound(ENGINE_SOUND_INPUT* input, int car)
{
    if (input == nullptr || !IsCar(car))
        return;
    ENGINE_CAR_STATE& state = gaCarState[car];
    PanChannels(car);
    CheckInput(*input);
    // Compared before the gear is corrected below, so the gear sound follows the gear as it was
    // passed in.
    if ((input->nGear == 1 || input->nGear == kGearReverse) && input->nGear != state.nLastGear)
        state.boGearEngage = true;
    state.nLastGear = input->nGear;
    if (input->nGear < 0 || input->nGear > kGearTop)
        input->nGear = 1;
    if (input->nThrottle < 0 || input->nThrottle > 100)
        Report("Throttle out of range");
    // Counted down before the gear is looked at. With one car a change sets 2 after TopSound has
    // run, so the whine dips in that update and the next, the top loops only in the next.
    if (gnGearChangeTicks != 0)
        --gnGearChangeTicks;
    Arm(car, *input);
    const int idle = StepOf(kIdleRange, input->nRevs);
    const int mid = StepOf(kMidRange, input->nRevs);
    const int top = StepOf(kTopRange, input->nRevs);
    IdleSound(car, idle);
    MidSound(car, mid);
    // Must run before TopSound, which uses the smoothed value for its volume and to decide between
    // loops and chatter.
    ThrottleVolumeAdjust(input->nThrottle);
    EffectsChannel(car, *input, top);
    TopSound(car, top);
    CarSound_DoTransmissionSound(car, input);
    // Stored last, because EffectsChannel still needs the previous update's pedal.
    state.nPreviousThrottle = gaCarMechanics[car].nAccelIn;
}

void CarSound_DoTransmissionSound(int car, const ENGINE_SOUND_INPUT* input)
{
    if (input == nullptr || !IsCar(car))
        return;
    const int gear = input->nGear;
    if (gear != gnLastGear) {
        gnGearChangeTicks = kGearChangeTicks;
        // Only a rise in gear draws for a new wobble; after a downshift a wobble already under way
        // carries on.
        if (gear > gnLastGear)
            gnWobbleIndex = QvRand() < kWobbleChance ? kWobbleSkipped : 0;
        gnLastGear = gear;
    }
    int wobble = 0;
    const bool wobbles = gear >= 1 && gear <= kMaxWobbleGear;
    if (wobbles) {
        // The index moves on before it is used, so a wobble begins at entry 1, 20 percent, and
        // comes to rest at 25. It advances only in gears 1 to 4.
        gnWobbleIndex = std::min(gnWobbleIndex + 1, kWobbleSkipped);
        if (gnWobbleIndex < kWobbleEntries)
            wobble = kShiftWobble[gnWobbleIndex];
    }
    if (input->nSpeed >= kWhineRange.nMaximum || gear == kGearNeutral) {
        WhineOff(car);
        return;
    }
    if (input->nThrottle > 100)
        Report("Too much throttle");
    // Anything short of full throttle drops the ramp to 0 and mutes the whine. From there ten
    // updates at 100 bring it back to full.
    gnWhineRamp = input->nThrottle == 100 ? std::min(100, gnWhineRamp + kWhineRampStep) : 0;
    int step = StepOf(kWhineRange, input->nSpeed);
    // The wobble is a share of the step and so lowers the pitch: step 100 with a wobble of 20
    // becomes 80.
    if (wobbles)
        step -= wobble * step / 100;
    if (!Playing(car, CH_WHINE))
        return;
    if (step < 0) {
        WhineOff(car);
        return;
    }
    QvSetQChannelFrequency(Channel(car, CH_WHINE), AdjustEnginePitch(car, kWhineRange.pPitch[step]));
    // Either flag leaves the whine's volume as it was while its pitch goes on following the speed.
    // BuildInput leaves both clear.
    if (input->boHoldWhineA || input->boHoldWhineB)
        return;
    // Read at the wobbled step: at 80 km/h a wobble of 90 gives step 8, whose 75 less 90 is below
    // zero and becomes 10.
    int volume = kWhineVolume[static_cast<std::size_t>(step)] - wobble;
    if (volume < 0)
        volume = kWhineLowest;
    volume = volume * gnWhineRamp / 100;
    if (gnGearChangeTicks != 0)
        volume = std::max(0, volume - kTopTickLoss);
    const int gain = IsChaseKind(gnCameraKind) ? kWhineChaseGain : kWhineGain;
    SetVolume(car, CH_WHINE, ScaleFrontEngineVolume(car, volume * gain));
}

void ThrottleVolumeAdjust(int throttle)
{
    int& s = gnSmoothedThrottle;
    // Follows the throttle at a limited rate: from 0 to 100 takes five calls of 20, from 100 to 0
    // ten calls of 10. A gap no larger than the step is closed at once, so the value does not
    // overshoot.
    if (throttle - s > kThrottleRise)
        s += kThrottleRise;
    else if (s - throttle > kThrottleFall)
        s -= kThrottleFall;
    else
        s = throttle;
    if (s < 0 || s > 100)
        Report("ThrottleVolumeAdjust() : Throttle out of range");
}

void CarSound_CarRecovered(int car) {}
