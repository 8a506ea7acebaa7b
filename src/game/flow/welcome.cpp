/*
 * Shows a country's picture and caption before a rally, and runs a separate screen fade by level.
 * Opening loads the palette, fonts and picture, draws them under a black palette and fades in; the
 * state's tick then waits for a button or for two seconds and closes. The state and its display
 * poll separately, and whichever comes first does the opening. Closing raises one flag for each of
 * them, and the screen cannot open again until both flags are taken. The fade's slot and level are
 * shared, so they are touched inside the critical section.
 */
#include "game/flow/welcome.h"

#include "common/gamedata.h"
#include "engine/3d/ff.h"
#include "engine/sys/cdprompt.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display.h"
#include "engine/sys/file.h"
#include "engine/sys/image.h"
#include "engine/sys/input.h"
#include "engine/sys/language.h"
#include "engine/sys/pal.h"
#include "engine/sys/regsettings.h"
#include "engine/sys/surf.h"
#include "engine/sys/text.h"
#include "engine/sys/timer.h"
#include "engine/sys/wipe.h"
#include "game/flow/gameservices.h"
#include "game/hud/endstage.h"
#include "host/win32/output.h"
#include "host/winmm/timer.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSource = "welcome";

constexpr std::int32_t kFadeClear = QV_FIXED_ONE;
constexpr int kLinearWipe = 0;

// Indexed by CurrentCountry(), the same index that is added to text 60 for the caption: country 1
// gives folder GRE and text 61. Index 8, SUP, lands on text 68, which is also kTextSuperSpecial.
constexpr std::array<const char*, 9> kCountryFolders = {"NEW", "GRE", "MON", "AUS", "SWE", "COR", "IND", "UK", "SUP"};
constexpr DWORD kShownMs = 2000;
constexpr int kPaletteFadeSpeed = 3;
constexpr int kDisplayOption = 2;
constexpr int kWelcomeFontSlots = 3;
constexpr DWORD kFlagSurfaceFlags = ITS_CREATE_SURFACE | ITS_KEEP_INDICES;
constexpr int kPathSize = 260;

constexpr int kTextFirstCountry = 60;
constexpr int kTextSuperSpecial = 68;
constexpr int kTextWelcome = 118;
constexpr int kTextCongratulations = 119;
constexpr std::int32_t kCaptionX = 0x8000;
constexpr std::int32_t kCaptionY = 45875;  // 0.7
constexpr int kFinaleAlignment = 0x22;
constexpr int kCaptionAlignment = 0x12;

enum WelcomeStep { kShowing = 1, kClosing = 2 };

// The screen fade: one wipe slot, and the level it came to rest on. A finished fade no longer
// owns its slot, so its level is kept here rather than read from a slot another wipe may take.
BYTE guFadeSlot = QV_NO_WIPE;
std::int32_t gnFadeLevel = kFadeClear;

BOOL gboWelcomeOpen = FALSE;
BOOL gboClosedForState = FALSE;
BOOL gboClosedForDisplay = FALSE;
int gnWelcomeStep = kShowing;
// Set on the first tick that finds the screen showing and cleared on closing, so the time spent
// loading and fading in does not count towards the two seconds.
BOOL gboTimerStarted = FALSE;
DWORD guStartMs = 0;
PALETTEENTRY gaWelcomePalette[kPaletteEntries] = {};
const PALETTEENTRY gaBlackPalette[kPaletteEntries] = {};
QV_FONT* gpWelcomeFont = nullptr;
QV_FONT* gpMainFont = nullptr;
QV_SURFACE* gpFlagSurface = nullptr;

bool FinaleDue()
{
    return gboFinaleDue != FALSE;
}

bool SuperSpecialEvent()
{
    return (gpGame_Data->uMode & MODE_SUPER_SPECIAL_EVENT) != 0;
}

// The fade at rest on a level, no wipe running.
void RestFade(std::int32_t level)
{
    // Slot and level change together under the lock, so StepFade cannot pair the old slot with the
    // new level.
    QvEnterCriticalSection();
    QvStopWipe(&guFadeSlot);
    guFadeSlot = QV_NO_WIPE;
    gnFadeLevel = level;
    QvExitCriticalSection();
}

void StartFade(int steps, std::int32_t from, std::int32_t to)
{
    // No steps means no wipe: the fade jumps to its end level, so FadeOut(0) is black at once.
    if (steps <= 0) {
        RestFade(to);
        return;
    }
    QvEnterCriticalSection();
    QvStartWipe(&guFadeSlot, kLinearWipe, steps, 0, from, to, 0);
    QvExitCriticalSection();
}

QV_FONT* LoadFont(const char* path)
{
    // QvGetLastFileSize speaks of the latest load, so no other file may be loaded between these
    // two calls. A file that does not load gives a null font.
    void* data = QvMallocLoadFile(path, QV_PATH_FULL);
    return data != nullptr ? QvCreateFont(data, QvGetLastFileSize(), 0) : nullptr;
}

QV_SURFACE* LoadFlag(const char* path)
{
    void* data = QvMallocLoadFile(path, QV_PATH_FULL);
    return data != nullptr ? QvImageToSurface(nullptr, data, QvGetLastFileSize(), kFlagSurfaceFlags) : nullptr;
}

// The country's folder under the registry's CD path; false when the country has none, or the
// path does not fit, and the screen then runs without its own palette, fonts and picture.
bool WelcomeFolder(char (&base)[kPathSize], const char*& folder)
{
    const int country = CurrentCountry();
    if (country >= static_cast<int>(kCountryFolders.size())) {
        QvTryBoolFailed(QvFormatString("No welcome screen for country %d", country), __LINE__, kSource);
        return false;
    }
    folder = kCountryFolders[country];
    char cd[kPathSize] = {};
    const char* value = QvReadRegistryString("CDPath");
    if (value != nullptr && !FormatGamePath(cd, "%s", value))
        return false;
    const std::size_t length = std::strlen(cd);
    if (length > 0 && cd[length - 1] == '\\')
        cd[length - 1] = '\0';
    return FormatGamePath(base, "%s\\GAME\\WELCOME\\%s\\", cd, folder);
}

void LoadWelcomeAssets(const char* base, const char* folder)
{
    char path[kPathSize];
    if (FormatGamePath(path, "%sfonts\\%s_wel.fon", base, folder))
        gpWelcomeFont = LoadFont(path);
    if (FormatGamePath(path, "%sfonts\\main_%s.fon", base, folder))
        gpMainFont = LoadFont(path);
    if (FormatGamePath(path, "%sflag_%s.bmp", base, folder))
        gpFlagSurface = LoadFlag(path);
}

void SetUpWelcomeDisplay()
{
    char base[kPathSize] = {};
    const char* folder = nullptr;
    const bool assets = WelcomeFolder(base, folder);
    char palette[kPathSize] = {};
    // The colours are kept here as well as handed to the display, because OpenWelcomeScreen blacks
    // the palette out and needs them as the target of its fade.
    if (assets && FormatGamePath(palette, "%s%s.pal", base, folder))
        QvLoadPalette(palette, gaWelcomePalette, QV_PATH_FULL);
    QvInitialiseDisplay(nullptr, kDisplayOption, palette[0] != '\0' ? palette : nullptr, QVID_8BIT, QV_PATH_FULL);
    QvInitialiseFonts(kWelcomeFontSlots);
    LoadCdPromptResources();
    // Cleared first because LoadWelcomeAssets assigns a pointer only when its path fits, and
    // pointers from before a reset must not be used.
    gpWelcomeFont = gpMainFont = nullptr;
    gpFlagSurface = nullptr;
    if (assets)
        LoadWelcomeAssets(base, folder);
}

void PrintCaption(const BYTE* colour)
{
    QV_SURFACE* back = &d2d->BackSurface;
    const int country = CurrentCountry();
    if (FinaleDue()) {
        QvPrintTextScaled(kCaptionX, kCaptionY, QvGetText(kTextCongratulations), gpMainFont, back, colour,
                          kFinaleAlignment);
    } else if (SuperSpecialEvent()) {
        // The print call returns the height at which the second line starts, so the big line has
        // to be printed first. For country 1 a super special shows texts 61 and 68, an ordinary
        // rally 118 and 61.
        const int y = QvPrintTextScaled(kCaptionX, kCaptionY, QvGetText(kTextFirstCountry + country), gpWelcomeFont,
                                        back, colour, kCaptionAlignment);
        QvPrintTextScaled(kCaptionX, y, QvGetText(kTextSuperSpecial), gpMainFont, back, colour, kCaptionAlignment);
    } else {
        const int y = QvPrintTextScaled(kCaptionX, kCaptionY, QvGetText(kTextWelcome), gpWelcomeFont, back, colour,
                                        kCaptionAlignment);
        QvPrintTextScaled(kCaptionX, y, QvGetText(kTextFirstCountry + country), gpMainFont, back, colour,
                          kCaptionAlignment);
    }
}

}  // namespace

int WelcomeScreenWanted()
{
    const int kind = gpGame_Data->uMode & MODE_GAME_MASK;
    if (kind != GAME_MODE_CHAMPIONSHIP && kind != GAME_MODE_SINGLE_RALLY)
        return 0;
    // Stage 0 is the rally's first, so later stages go without the screen unless the finale or a
    // super special asks for it.
    return FinaleDue() || SuperSpecialEvent() || StageOf(gpGame_Data->uRallyStage) == 0;
}

void OpenWelcomeScreen()
{
    // The finale loads nothing here; the step is set back to showing, and StepWelcomeScreen then
    // reports the screen as closed in the same call.
    if (FinaleDue()) {
        gnWelcomeStep = kShowing;
        return;
    }
    if (gboWelcomeOpen || gboClosedForState || gboClosedForDisplay)
        return;
    OutputDebugString("\nENTERING WELCOME SCREEN\n");
    QvLog("\nENTERING WELCOME SCREEN\n");
    LoadLanguageText();
    SetUpWelcomeDisplay();
    // The picture fades in through the palette; the last stage's fade to black must not darken it.
    RestFade(kFadeClear);
    // Black goes in before the drawing, so the picture stays unseen until the palette fade brings
    // it up.
    QvSetPalette(gaBlackPalette);
    DrawWelcomeScreen();
    SyncFadeToPalette(gaWelcomePalette, kPaletteFadeSpeed);
    gboWelcomeOpen = TRUE;
    gboClosedForState = FALSE;
    gboClosedForDisplay = FALSE;
    gnWelcomeStep = kShowing;
}

int StepWelcomeScreen()
{
    OpenWelcomeScreen();
    if (gnWelcomeStep == kShowing) {
        if (FinaleDue()) {
            gboClosedForState = TRUE;
        } else {
            const DWORD now = timeGetTime();
            if (!gboTimerStarted) {
                guStartMs = now;
                gboTimerStarted = TRUE;
            }
            // The unsigned difference survives the wrap of timeGetTime: a start of 0xFFFFFF00 and
            // a now of 0x100 give 512 ms.
            if (QvGetControllerNewButtons() != 0 || now - guStartMs > kShownMs)
                gnWelcomeStep = kClosing;
        }
    }
    // Waits for a wipe still running on the fade's slot. Closing raises the state's flag, so this
    // same call goes on to return 1.
    if (gnWelcomeStep == kClosing && IsFadeFinished())
        CloseWelcomeScreen();
    if (!gboClosedForState)
        return 0;
    gboClosedForState = FALSE;
    return 1;
}

int RunWelcomeScreen()
{
    OpenWelcomeScreen();
    if (!gboClosedForDisplay)
        return 0;
    gboClosedForDisplay = FALSE;
    return 1;
}

void DrawWelcomeScreen()
{
    if (d2d == nullptr)
        return;
    // Turns the 16.16 level into a grey: 1.0 gives 255, a half gives 127.
    const auto c = static_cast<BYTE>((StepFade() * 255) >> 16);
    const BYTE colour[4] = {c, c, c, 255};
    // Drawn and presented twice, so that both buffers end up with the picture and nothing has to
    // be redrawn while it shows.
    for (int buffer = 0; buffer < 2; ++buffer) {
        if (gpFlagSurface != nullptr)
            QvBlitToBackSurface(gpFlagSurface, 0, 0, 0, 0);
        PrintCaption(colour);
        QvPresentFrame();
    }
    // The picture is released once it is on screen, so a further call would print the caption
    // alone.
    if (gpFlagSurface != nullptr)
        QvDestroySurface(gpFlagSurface, kSource, __LINE__);
    gpFlagSurface = nullptr;
}

void CloseWelcomeScreen()
{
    gboTimerStarted = FALSE;
    SyncFadeToPalette(gaBlackPalette, kPaletteFadeSpeed);
    if (d2d != nullptr) {
        QvClearSurface(&d2d->BackSurface);
        QvClearSurface(&d2d->PrimarySurface);
    }
    QvLog("-------------> CloseWelcomeScreen <-----------------");
    QvResetAll();
    gpWelcomeFont = gpMainFont = nullptr;
    // One flag for each poller, as each clears its own when it reports; a single flag would be
    // used up by whichever asked first.
    gboClosedForState = TRUE;
    gboClosedForDisplay = TRUE;
    gboWelcomeOpen = FALSE;
}

void FadeIn(int steps)
{
    StartFade(steps, 0, kFadeClear);
}

void FadeOut(int steps)
{
    StartFade(steps, kFadeClear, 0);
}

int StepFade()
{
    QvEnterCriticalSection();
    // Mind the sense: QvIsWipeFinished is nonzero while the wipe still runs, as IsFadeFinished
    // also reads it. Once it returns zero the slot is left alone and the last level stands.
    if (QvIsWipeFinished(&guFadeSlot))
        gnFadeLevel = QvGetWipeValue(guFadeSlot);
    const std::int32_t level = gnFadeLevel;
    QvExitCriticalSection();
    return level;
}

int IsFadeFinished()
{
    QvEnterCriticalSection();
    const bool running = QvIsWipeFinished(&guFadeSlot);
    QvExitCriticalSection();
    return running ? 0 : 1;
}
