/*
 * Keeps the stage time in 16.16 seconds, turns it into hundredths for display and compares it with
 * the best time at each split. AdvanceStageClock feeds one shared clock, and each player's timer
 * is only the clock value at its start. StoreStageTimes copies the running timers into the stored
 * times, which are what DrawSplitTimes prints and compares, so it has to run before the drawing.
 * The split sounds and the digit font are loaded beforehand, and the fastest time is kept in a
 * small file of its own.
 */
#include "game/flow/stageclock.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/ff.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/file.h"
#include "engine/sys/qsnd.h"
#include "engine/sys/text.h"
#include "game/car/carrecords.h"
#include "game/car/gamebits.h"
#include "game/flow/gmhndlr.h"
#include "game/fx/soundmix.h"
#include "game/hud/catseyes.h"
#include "game/hud/osd.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSource = "SpltTime";

constexpr int kTimers = 2;
constexpr std::int32_t kFadeStartFrame = 95;
constexpr int kFadeStep = 10;
// Stands for "no best time yet" in the table of best splits; DrawSplitTimes then prints zeros in
// place of a difference.
constexpr std::uint32_t kNoBestTime = 1000000000;

constexpr BYTE kSlowerColour[4] = {255, 64, 32, 255};
constexpr BYTE kFasterColour[4] = {64, 255, 32, 255};
constexpr BYTE kEqualColour[4] = {255, 255, 255, 255};
constexpr BYTE kSplitTimeColour[4] = {32, 255, 255, 255};
constexpr int kTimeAlignment = 0x11;
constexpr int kSplitLineAlignment = 0x12;
constexpr int kSplitTimeRise = 24;
constexpr std::int32_t kSplitLineX = 32768;             // 0.5
constexpr std::int32_t kSplitLineY = 4259;              // 0.0650
constexpr std::int32_t kLowerSplitLineY = 37027;        // 0.5650
constexpr std::int32_t kSideBySideLineY = 17367;        // 0.2650
constexpr std::int32_t kSideBySideLineX[2] = {16384, 49152};  // 0.25, 0.75
constexpr int kSplitChannelVolume = 7000;
constexpr int kSoundPathSize = 260;
constexpr int kSplitSoundVolume = 11250;
constexpr int kSplitSoundRate = 11025;
constexpr int kSplitSoundBits = 16;
// The order must match the two sound indices below, which are added to the number of the first
// loaded sample.
constexpr const char* kSplitSounds[] = {"DOWN.WAV", "UP.WAV"};
constexpr int kSlowerSound = 0;
constexpr int kFasterSound = 1;
constexpr std::int32_t kMphPerSpeed = 40697;  // 0.621
constexpr std::int32_t kMphLabelX = 55312;     // 0.844
constexpr std::int32_t kMphY = 2752;           // 0.042
constexpr std::int32_t kMphNumberX = 51183;    // 0.781
constexpr std::int32_t kMphDigitStep = 1835;   // 0.028

std::int32_t ganTimerStart[kTimers] = {};
BOOL gaboTimerRunning[kTimers] = {};
int gnSplitChannel = 0;
int gnFirstSplitSample = 0;

bool IsTimer(int timer)
{
    return timer >= 0 && timer < kTimers;
}

// Overwrites the caller's own buffer, so the path must end in a three-letter extension: "a.trk"
// becomes "a.fas". A path shorter than three characters stays as it is.
void ReplaceLastThree(char* path, const char* ending)
{
    const std::size_t length = std::strlen(path);
    if (length >= 3)
        std::memcpy(path + length - 3, ending, 3);
}

void PlaySplitSound(int sound)
{
    SetEffectsChannelVolume(gnSplitChannel, kSplitSoundVolume);
    QvPlayQSample(gnFirstSplitSample + sound, gnSplitChannel, 0);
}

void SetColour(SPLIT_DISPLAY& display, const BYTE* colour)
{
    std::memcpy(display.aColour, colour, sizeof display.aColour);
}

// Fixes the time of a split and all that is shown about it. With a stored time of 6150 and a best
// of 6000 the difference is 150, the result 0 and the line "+00:01.50" in the slower colour.
void TakeSplit(int player, SPLIT_DISPLAY& display, std::uint32_t best)
{
    const int split = display.nSplit;
    display.uTimeAtSplit = static_cast<std::uint32_t>(gnStoredStageTime[player]);
    gSplitTimeTable[player][split] = gnStoredStageTime[player];
    std::uint32_t difference = 0;
    const bool faster = AbsTimeDifference(&difference, display.uTimeAtSplit, best) != 0;
    // Equality has to be tested first, since AbsTimeDifference returns 0 for equal times and they
    // would otherwise count as slower.
    display.nResult = difference == 0 ? 2 : (faster ? 1 : 0);
    const char* sign = "";
    if (display.nResult == 2) {
        SetColour(display, kEqualColour);
    } else if (faster) {
        sign = "-";
        SetColour(display, kFasterColour);
        PlaySplitSound(kFasterSound);
    } else {
        sign = "+";
        SetColour(display, kSlowerColour);
        PlaySplitSound(kSlowerSound);
    }
    FormatStageTime(display.szLine, sizeof display.szLine, sign, difference);
    // Negative means ahead of the best time. The display is told whether the gap is no worse than
    // at the last split taken: +150 after +200 passes 1, though the player is still behind.
    const std::int32_t signedDifference =
        faster ? -static_cast<std::int32_t>(difference) : static_cast<std::int32_t>(difference);
    Osd_SetSplitReached(split, signedDifference <= gnLastSplitDifference ? 1 : 0, player);
    gnLastSplitDifference = signedDifference;
}

bool SideBySide()
{
    return (gpGame_Data->Options.Graphics.uDisplayBits & GRAPHICS_SPLIT_SIDE_BY_SIDE) != 0;
}

QV_SURFACE* DrawingSurface()
{
    return d2d != nullptr ? &d2d->BackSurface : nullptr;
}

void PrintTime(int x, int y, std::uint32_t hundredths, const BYTE* colour)
{
    char line[16];
    FormatStageTime(line, sizeof line, "", hundredths);
    QvPrintText(x, y, line, gpTimeDigitFont, DrawingSurface(), colour, kTimeAlignment);
}

// The split line sits at the top of the player's view; with more than two views there is none.
void PrintSplitLine(int player, const SPLIT_DISPLAY& display)
{
    std::int32_t x = kSplitLineX;
    std::int32_t y = kSplitLineY;
    // One viewport keeps the line at the top centre; two put it at the top of each half, or at
    // quarter and three-quarter width when side by side.
    if (gnNumViewports == 2) {
        if (SideBySide()) {
            x = kSideBySideLineX[player];
            y = kSideBySideLineY;
        } else if (player == 1) {
            y = kLowerSplitLineY;
        }
    } else if (gnNumViewports > 2) {
        return;
    }
    QvPrintTextScaled(x, y, display.szLine, gpTimeDigitFont, DrawingSurface(), display.aColour, kSplitLineAlignment);
}

}  // namespace

std::int32_t gnStageClock = 0;
std::int32_t gnStoredStageTime[2] = {};
std::int32_t gSplitTimeTable[2][kSplitTimeEntries] = {};
SPLIT_DISPLAY gaSplitDisplay[2] = {};
std::int32_t gnLastSplitDifference = 0;
BOOL gboSplitTimesEnabled = FALSE;
std::uint32_t guFastestTime = 0;

void ResetStageClock()
{
    gnStageClock = 0;
    // A stage left or restarted before the finish leaves its timer running: the next start
    // signal must start it afresh rather than keep the old start, from before the count-down.
    for (int timer = 0; timer < kTimers; ++timer) {
        ganTimerStart[timer] = 0;
        gaboTimerRunning[timer] = FALSE;
        gnStoredStageTime[timer] = 0;
    }
}

void AdvanceStageClock(std::int32_t step)
{
    // The test comes before the addition, so the clock can pass the limit by less than one step.
    // An hour in 16.16 is 235929600, which still fits 32 bits.
    if (gnStageClock < kStageClockLimit)
        gnStageClock += step;
}

void StartTimer(int timer)
{
    if (!IsTimer(timer))
        return;
    // A second start is refused and the first start value stays, so the time already run is not
    // lost.
    if (gaboTimerRunning[timer]) {
        QvLog("\n ATTEMPTED TO START TIMER, BUT IT WAS ALREADY RUNNING");
        return;
    }
    ganTimerStart[timer] = gnStageClock;
    gaboTimerRunning[timer] = TRUE;
}

// A stopped timer reads as 0, so its time must have been stored before this call.
void StopTimer(int timer)
{
    if (IsTimer(timer))
        gaboTimerRunning[timer] = FALSE;
}

BOOL IsTimerRunning(int timer)
{
    return IsTimer(timer) ? gaboTimerRunning[timer] : FALSE;
}

std::int32_t GetTimerSeconds(int timer)
{
    if (!IsTimerRunning(timer))
        return 0;
    return (gnStageClock - ganTimerStart[timer]) >> 16;
}

std::int32_t GetTimerHundredths(int, int timer)
{
    if (!IsTimerRunning(timer))
        return 0;
    const std::int32_t d = gnStageClock - ganTimerStart[timer];
    const std::int32_t whole = d >> 16;
    // Whole seconds and fraction are scaled apart, because multiplying a long time by 100 at once
    // would overflow 32 bits. For 98304, that is 1.5 seconds: 1 * 100 plus (32768 * 100) >> 16 =
    // 50 gives 150.
    const std::int32_t fraction = d - (whole << 16);
    return whole * 100 + ((fraction * 100) >> 16);
}

void StoreStageTimes()
{
    for (int player = 0; player < gnNumViewports && player < kTimers; ++player) {
        // Once a player has finished, the stored time is left alone and so stays the final one.
        if (!PlayerStageFinished(player))
            gnStoredStageTime[player] = GetTimerHundredths(0, player);
    }
}

void ResetSplitTimes()
{
    for (int player = 0; player < kTimers; ++player) {
        gaSplitDisplay[player].nSplit = -1;
        gaSplitDisplay[player].nFrame = 0;
        // The timers are stopped here too, so this belongs before StartTimer, not after it.
        gaboTimerRunning[player] = FALSE;
    }
    gnLastSplitDifference = 0;
}

void EnableSplitTimes(const char*)
{
    gboSplitTimesEnabled = TRUE;
}

void SplitTimePosition(int player, int* pX, int* pY)
{
    // The places are laid out for 640x480 and scaled to the real size: at 800x600 the single
    // view's time goes to x 35, y 535.
    const int w = d2d != nullptr ? static_cast<int>(d2d->Width) : 640;
    const int h = d2d != nullptr ? static_cast<int>(d2d->Height) : 480;
    *pX = w * 28 / 640;
    *pY = h * 428 / 480;
    if (gnNumViewports != 2)
        return;
    // At 640x480 side by side the times stand at x 22 and 342, both at y 70. With the views
    // stacked only the first player's time moves up, to y 194; the second keeps the place of the
    // single view.
    if (SideBySide()) {
        *pX = w * 22 / 640 + (player == 1 ? w / 2 : 0);
        *pY = h * 70 / 480;
    } else if (player == 0) {
        *pY = h * 194 / 480;
    }
}

void DrawSplitTimes(int player, int showSplit, int notPaused)
{
    if (!IsTimer(player))
        return;
    int x = 0;
    int y = 0;
    SplitTimePosition(player, &x, &y);
    if ((gpGame_Data->Options.Graphics.uDisplayBits & GRAPHICS_INFO_LEVEL_MASK) != 0)
        PrintTime(x, y, static_cast<std::uint32_t>(gnStoredStageTime[player]), nullptr);
    // The rally school shows the stage time alone, without splits.
    if (gboInRallySchool || !showSplit)
        return;
    SPLIT_DISPLAY& display = gaSplitDisplay[player];
    const int split = display.nSplit;
    if (split <= 0 || split >= kSplitTimeEntries)
        return;
    // The colour fades over the last frames: opaque up to frame 95, 245 at frame 96 and 15 at
    // frame 119. The count ends there, so the value does not fall below zero.
    display.aColour[3] = display.nFrame > kFadeStartFrame
                             ? static_cast<BYTE>(255 - (display.nFrame - kFadeStartFrame) * kFadeStep)
                             : 255;
    // Frame 0 marks a split that has just been reached; the later frames show what was fixed here.
    if (display.nFrame == 0)
        TakeSplit(player, display, gauBestSplit[split]);
    PrintTime(x, y - kSplitTimeRise, display.uTimeAtSplit, kSplitTimeColour);
    if (gauBestSplit[split] == kNoBestTime) {
        gboSplitNetOpen[split] = FALSE;
        QvPrintTextScaled(kSplitLineX, kSplitLineY, "00:00.00", gpTimeDigitFont, DrawingSurface(), nullptr,
                          kSplitLineAlignment);
    } else {
        PrintSplitLine(player, display);
    }
    // While paused the line stays up without ageing. After 120 counted frames the split goes back
    // to -1 and the line disappears.
    if (notPaused && ++display.nFrame >= kSplitShowFrames) {
        display.nFrame = 0;
        display.nSplit = -1;
    }
}

QV_FONT* gpTimeDigitFont = nullptr;

void LoadTimeDigitFont()
{
    // Widths other than 320, 512 and 800 use the 640x480 digits.
    const DWORD width = d2d != nullptr ? d2d->Width : 640;
    const char* name = width == 320   ? "fonts\\320x240\\timenum.fon"
                       : width == 512 ? "fonts\\512x384\\timenum.fon"
                       : width == 800 ? "fonts\\800x600\\timenum.fon"
                                      : "fonts\\640x480\\timenum.fon";
    void* data = QvMallocLoadFile(name, QV_PATH_CD);
    gpTimeDigitFont = data != nullptr ? QvCreateFont(data, QvGetLastFileSize(), 0) : nullptr;
}

void LoadSplitTimeSounds()
{
    // Both counts are taken before anything is opened or loaded, so they are the numbers the new
    // channel and the first new sample will get.
    gnSplitChannel = QvGetNumQChannels();
    gnFirstSplitSample = QvGetNumQSamples();
    QvLog(QvFormatString("splittime wav offset %d !!!!!!!!!!!!!!!!", gnFirstSplitSample));
    QvOpenQChannel(gnSplitChannel);
    SetEffectsChannelVolume(gnSplitChannel, kSplitChannelVolume);
    const char* cdPath = QvGetCDPath();
    for (const char* name : kSplitSounds) {
        char path[kSoundPathSize];
        // snprintf returns the length it needed, so a path that would be cut short is not loaded.
        if (std::snprintf(path, sizeof path, "%ssounds\\%s", cdPath != nullptr ? cdPath : "", name) <
            static_cast<int>(sizeof path))
            QvLoadQSample(path, kSplitSoundRate, kSplitSoundBits, 0);
    }
}

// Subtracts the smaller from the larger, so the unsigned result does not wrap. Returns 1 only if a
// is strictly smaller; out may be null when just the order is wanted.
int AbsTimeDifference(std::uint32_t* out, std::uint32_t a, std::uint32_t b)
{
    if (out != nullptr)
        *out = a < b ? b - a : a - b;
    return a < b ? 1 : 0;
}

void LoadFastestTime(char* path)
{
    ReplaceLastThree(path, "fas");
    const auto* image = static_cast<const std::uint32_t*>(QvMallocLoadFile(path, QV_PATH_FULL));
    // A missing file or one shorter than four bytes gives 0.
    guFastestTime = image != nullptr && QvGetLastFileSize() >= sizeof(std::uint32_t) ? *image : 0;
}

BOOL SaveFastestTime(char* path)
{
    ReplaceLastThree(path, "fas");
    if (!QvSaveFile(path, QV_PATH_FULL, &guFastestTime, sizeof guFastestTime)) {
        QvTryBoolFailed(QvFormatString("Failed to open %s for writing", path), __LINE__, kSource);
        return FALSE;
    }
    QvLog(QvFormatString("saved fastest time of: %d,%d,%d", static_cast<int>(guFastestTime / 6000),
                         static_cast<int>(guFastestTime / 100 % 60), static_cast<int>(guFastestTime % 100)));
    return TRUE;
}

std::uint32_t* FastestTimeRef()
{
    return &guFastestTime;
}

void FormatStageTime(char* out, std::size_t size, const char* sign, std::uint32_t t)
{
    // 12345 hundredths become "02:03.45": 12345 / 6000 is 2, 123 % 60 is 3 and the rest is 45.
    std::snprintf(out, size, "%s%02u:%02u.%02u", sign, t / 6000, t / 100 % 60, t % 100);
}

void DrawSpeedMph()
{
    // A stored speed of 1.0 is taken times 100 and then times 0.621, which shows as 62.
    const std::int32_t mph = QvFixedMul(QvFixedMul(gaCarDynamics[0].nSpeed, 100 << 16), kMphPerSpeed);
    const int whole = mph >> 16;
    std::int32_t x = kMphNumberX;
    // Each further digit moves the start one digit width to the left, so the units digit keeps its
    // place.
    if (whole > 9)
        x -= kMphDigitStep;
    if (whole >= 100)
        x -= kMphDigitStep;
    char number[16];
    std::snprintf(number, sizeof number, "%d", whole > 0 ? whole : 0);
    QvPrintTextScaled(kMphLabelX, kMphY, "MPH", gpTimeDigitFont, DrawingSurface(), kEqualColour, kTimeAlignment);
    QvPrintTextScaled(x, kMphY, number, gpTimeDigitFont, DrawingSurface(), kEqualColour, kTimeAlignment);
}
