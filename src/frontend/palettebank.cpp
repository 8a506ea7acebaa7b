/*
 * Keeps the front end's palettes in one bank and draws the animated flags that depend on them. A
 * palette is known by its place in the load order. RequestPalette only notes an index, and
 * ApplyPendingPalette later sets it and makes it current. DrawFlag requests a palette when the
 * shown flag changes, then draws the frame number that all flags share. Both loaders have to run
 * first, or there is nothing to set or draw.
 */
#include "frontend/palettebank.h"

#include "common/gameinfo.h"
#include "engine/sys/display.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/image.h"
#include "engine/sys/keyrepeat.h"
#include "engine/sys/pal.h"
#include "frontend/screenwipe.h"
#include "frontend/setupmenus.h"
#include "frontend/startup.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <string>

namespace {

// First bank index of each group, following the load order: disk 0, flags 1 to 10, objects 11 to
// 16, LITEONGR 17, cars 18 to 31, network 32. Adding a palette to a list means raising the bases
// after it.
constexpr int kGroupBase[] = {0, 1, 11, 17, 18, 32};
constexpr DWORD kPictureFlags = ITS_CREATE_SURFACE | ITS_KEEP_INDICES;
constexpr DWORD kFrameStepMs = 50;
constexpr int kFlagX = 144;
constexpr int kSecondFlagX = 134;

// Must keep the order of kFlagStems, as DrawFlag uses one flag number for both palette and frames.
constexpr const char* kFlagPalettes[FLAGS] = {"FUK", "FCOR", "FIND", "FSWE", "FNEW",
                                              "FGRE", "FAUS", "FSUP", "FSCRT", "FCHE"};
constexpr const char* kObjectPalettes[] = {"globe_ch", "globe_ti", "cone", "spanner", "disk", "quit"};
constexpr const char* kCarPalettes[] = {"KESTRA", "SOLTA",    "BREKA",   "TRIDENT", "TR300",  "MK2", "SORAKAMI",
                                        "PICO",   "VELOCISS", "CORVINA", "VESPER",  "VOLANE", "M4R", "ZEPHRA"};
constexpr const char* kFlagStems[FLAGS] = {
    "FLAG\\UK\\UK\\UK",       "FLAG\\CORSICA\\COR\\COR",  "FLAG\\INDONESIA\\IND\\IND", "FLAG\\SWEDEN\\SWE\\SWED",
    "FLAG\\NEWZEAL\\NZEAL\\NEWZ", "FLAG\\GREECE\\GRE\\GRE", "FLAG\\AUS\\AUS\\AUS",       "FLAG\\SUPER\\SUPE_",
    "FLAG\\SECRET\\SEC_",     "FLAG\\CHEQ\\CHEQ_",
};

PALETTEENTRY gaBank[PALETTE_BANK_SIZE][kPaletteEntries];
int gnPaletteCount = 0;
// Requested from either thread, applied on the main thread.
std::atomic<int> gnCurrentPalette{NO_PALETTE};
std::atomic<int> gnPendingPalette{NO_PALETTE};

QV_SURFACE* gapFlagFrames[FLAGS][FLAG_FRAMES] = {};
std::atomic<int> gnFlagFrame{0};
std::atomic<DWORD> guLastFrameStep{0};
std::atomic<int> gnShownFlag{NO_FLAG_SHOWN};
std::atomic<int> gnShownCar{NO_CAR_SHOWN};

void LoadBankPalette(const std::string& file)
{
    if (gnPaletteCount >= PALETTE_BANK_SIZE)
        return;
    // The slot is used up whatever the load returns, so a failed file does not shift the palettes
    // after it.
    QvLoadPalette(file.c_str(), gaBank[gnPaletteCount++], QV_PATH_CD);
}

// Takes the fraction as 16.16 fixed point: 0.5 is 32768, and 32768 * 640 >> 16 gives 320. The
// 64-bit product avoids overflow.
int PixelsOf(std::int32_t fraction, int pixels)
{
    return static_cast<int>((static_cast<std::int64_t>(fraction) * pixels) >> 16);
}

void StepFlagFrame()
{
    const DWORD now = GetMilliseconds();
    const DWORD last = guLastFrameStep;
    // Unsigned differences wrap, so both tests together ask for a distance over 50 ms either way.
    // From 1000 to 1060 they are 60 and 4294967236, and the frame steps; a clock read 10 ms behind
    // does not step it.
    if (now - last > kFrameStepMs && last - now > kFrameStepMs) {
        guLastFrameStep = now;
        gnFlagFrame = (gnFlagFrame + 1) % FLAG_FRAMES;
    }
}

}  // namespace

void SetShownFlagAndCar(int flag, int car)
{
    gnShownFlag = flag;
    gnShownCar = car;
}

int GetShownFlag()
{
    return gnShownFlag;
}

int GetShownCar()
{
    return gnShownCar;
}

void LoadFrontendPalettes()
{
    gnPaletteCount = 0;
    // Cleared so that the request at the end is not dropped as already current.
    gnCurrentPalette = NO_PALETTE;
    gnPendingPalette = NO_PALETTE;
    LoadBankPalette("\\palettes\\disk.pal");
    for (const char* flag : kFlagPalettes)
        LoadBankPalette(std::string("palettes\\flags\\") + flag + ".PAL");
    const bool alternative = (pGameInfo->auBonus[0] & 1) != 0;
    for (const char* object : kObjectPalettes)
        LoadBankPalette(std::string("palettes\\") + (alternative ? "g_" : "") + object + ".pal");
    LoadBankPalette("\\palettes\\LITEONGR.PAL");
    for (const char* car : kCarPalettes)
        LoadBankPalette(std::string("palettes\\Cars\\") + car + ".pal");
    LoadBankPalette("palettes\\NET.PAL");
    RequestPalette(0, PALETTE_GROUP_NONE);
}

// Index 2 in the group with base 18 gives 20. The network group ignores the index, and a group
// outside the table uses it as the bank index.
int RequestPalette(int index, int group)
{
    int bankIndex = index;
    if (group == PALETTE_GROUP_NETWORK)
        bankIndex = kGroupBase[PALETTE_GROUP_NETWORK];
    else if (group > PALETTE_GROUP_NONE && group < PALETTE_GROUP_NETWORK)
        bankIndex = kGroupBase[group] + index;
    if (bankIndex != gnCurrentPalette)
        gnPendingPalette = bankIndex;
    return bankIndex;
}

// Meaningful only while the current palette belongs to the group: 20 with base 18 gives 2, but 5
// gives -13.
int GetPaletteInGroup(int group)
{
    const int base = group > PALETTE_GROUP_NONE && group <= PALETTE_GROUP_NETWORK ? kGroupBase[group] : 0;
    return gnCurrentPalette - base;
}

// Makes the next request for the same palette count again.
void ForgetCurrentPalette()
{
    gnCurrentPalette = NO_PALETTE;
}

void ApplyPendingPalette()
{
    // Taken and cleared in one step, so a request arriving from the other thread meanwhile is kept
    // for the next call.
    const int pending = gnPendingPalette.exchange(NO_PALETTE);
    if (pending == NO_PALETTE)
        return;
    if (pending >= 0 && pending < gnPaletteCount)
        QvSetPalette(gaBank[pending]);
    gnCurrentPalette = pending;
}

int GetPaletteCount()
{
    return gnPaletteCount;
}

// The pointer leads into the bank itself, whose contents change when the palettes are loaded
// again.
const PALETTEENTRY* GetBankPalette(int index)
{
    return index >= 0 && index < gnPaletteCount ? gaBank[index] : nullptr;
}

BOOL LoadFlagAnimations()
{
    for (int flag = 0; flag < FLAGS; ++flag) {
        for (int frame = 0; frame < FLAG_FRAMES; ++frame) {
            char name[64];
            // Files count from 1 with three digits, so frame 0 of the first flag ends in
            // UK001.bmp.
            std::snprintf(name, sizeof name, "IMAGES\\%s%.3d.bmp", kFlagStems[flag], frame + 1);
            void* data = QvMallocLoadFile(name, QV_PATH_CD);
            if (data == nullptr) {
                ReportMissingFrontendFile(name, QV_PATH_CD);
                return FALSE;
            }
            gapFlagFrames[flag][frame] = QvImageToSurface(nullptr, data, QvGetLastFileSize(), kPictureFlags);
            QvHeapFree(data);
        }
    }
    return TRUE;
}

void DrawFlag(int flag, int secondPosition)
{
    if (flag < 0 || flag >= FLAGS || d2d == nullptr)
        return;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t scale = 0;
    ScreenWipe_GetOffset(&dx, &dy, &scale);
    const int x = PixelsOf(gnInfoBoxX + dx, static_cast<int>(d2d->Width)) + kFlagX + (secondPosition ? kSecondFlagX : 0);
    const int y = PixelsOf(gnInfoBoxY + dy, static_cast<int>(d2d->Height));
    // Only a change of flag requests a palette, so repeated drawing of the same flag makes no
    // further requests.
    if (flag != gnShownFlag) {
        RequestPalette(flag, PALETTE_GROUP_FLAGS);
        SetShownFlagAndCar(flag, NO_CAR_SHOWN);
    }
    if (QV_SURFACE* frame = gapFlagFrames[flag][gnFlagFrame]) {
        QV_RECT source = {0, 0, FLAG_WIDTH, FLAG_HEIGHT};
        QV_RECT target = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), FLAG_WIDTH, FLAG_HEIGHT};
        QvBlitPC(frame, &source, &d2d->BackSurface, &target, 0, 0, FALSE, 0);
    }
    StepFlagFrame();
}

void DrawStageSelectFlag(int country)
{
    // The country is checked before it indexes the table; DrawFlag checks the flag number.
    if (country >= 0 && country < COUNTRIES)
        DrawFlag(static_cast<int>(COUNTRY_INFO[country].uFlag), 1);
}

int GetFlagFrame()
{
    return gnFlagFrame;
}
