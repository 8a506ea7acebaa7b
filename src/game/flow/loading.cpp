/*
 * Shows the loading screen of a stage or school lesson: a picture, a title and, for stages, a
 * progress bar. Loading_Begin chooses palette and fonts and puts picture and title up, each
 * Loading_Step draws the bar one step further and presents, and Loading_End clears the screen and
 * lowers the flags. The calls must come in that order, because the fonts, the bar's surfaces and
 * the step count are kept at file scope between them. When the finale is due, Loading_Begin shows
 * the congratulations screen instead and the bar stays off.
 */
#include "game/flow/loading.h"

#include "common/gamedata.h"
#include "engine/3d/2dtri.h"
#include "engine/3d/renderdevice.h"
#include "engine/sys/debug.h"
#include "engine/sys/display.h"
#include "engine/sys/display2d.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/image.h"
#include "engine/sys/language.h"
#include "engine/sys/pal.h"
#include "engine/sys/regsettings.h"
#include "engine/sys/surf.h"
#include "engine/sys/text.h"
#include "game/car/gamebits.h"
#include "game/flow/gameservices.h"
#include "game/flow/race.h"
#include "game/flow/sstest.h"
#include "game/flow/stagecond.h"
#include "game/flow/stagestart.h"
#include "game/flow/welcome.h"
#include "game/hud/endstage.h"
#include "host/win32/output.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSource = "Loading";

// The bar is full at step 26, when it covers 213 of every 640 pixels of screen width.
constexpr int kBarSteps = 26;
constexpr int kBarWidthOf640 = 213;
// Screens narrower than this take the "LOL" picture and their own title and bar positions.
constexpr int kNarrowScreen = 512;
constexpr int kNarrowLineWidth = 141;
constexpr int kPathSize = 260;
constexpr int kSoftwareHardwareClass = 6;
constexpr int kTitleLength = 256;
constexpr std::int32_t kFullBrightness = QV_FIXED_ONE;
constexpr BYTE kTextGrey = 224;

constexpr int kTextRally = 70;
// This and the other "First" numbers are bases: the skill, task, country or secret stage number is
// added to get the text.
constexpr int kTextFirstSkill = 47;
constexpr int kTextFirstEasyTask = 51;
constexpr int kTextFirstHarderTask = 54;
constexpr int kTextFirstCountry = 60;
constexpr int kTextSecretTitle = 303;
constexpr int kTextFirstSecretStage = 304;
constexpr int kTextSuperSpecial = 68;
constexpr int kTextStage = 37;
constexpr int kTextCongratulations = 119;

constexpr std::int32_t kCentre = 0x8000;
constexpr std::int32_t kSchoolTitleY = 0xD999;
// Text positions are fractions of 0x10000: 0x9A5E is about 0.603, which on a 640-pixel screen is
// 386, the left edge of the bar in Loading_DrawBar.
constexpr std::int32_t kWideTitleX = 0x9A5E;
constexpr std::int32_t kNarrowTitleX = 0x8CCC;
constexpr std::int32_t kTitleY = 0x6BC6;
constexpr std::int32_t kStageLineY = 0x7CED;
constexpr std::int32_t kCongratsY = 0xB333;
constexpr int kCentredBothWays = 0x22;
constexpr int kTitleAlignment = 0x31;
constexpr int kStageLineAlignment = 0x11;
constexpr int kCongratsFadeSpeed = 3;

// Indexed by the uScreenSize option.
constexpr std::array<const char*, 4> kResolutionFolders = {"320\\", "512\\", "640\\", "800\\"};
// Indexed by the rally number; kCongratsFolders keeps the same order and adds a ninth entry.
constexpr std::array<const char*, 8> kCountryFolders = {"NZ\\", "GR\\", "MC\\", "AU\\",
                                                       "SW\\", "CO\\", "IN\\", "UK\\"};
// Indexed by the stage number, which in a secret stage event selects the secret stage.
// kSecretFontFolders must keep the same order and length, as HasSecretStageEntry checks this table
// for both.
constexpr std::array<const char*, 4> kSecretPalettes = {
    "SECRET\\DANGER\\LOADING.PAL", "SECRET\\MILEHIGH\\LOADING.PAL", "SECRET\\KORVAL\\LOADING.PAL",
    "SECRET\\TROUT\\LOADING.PAL"};
constexpr std::array<const char*, 4> kSecretFontFolders = {"SECRET\\DANGER\\FONT\\", "SECRET\\MILEHIGH\\FONT\\",
                                                          "SECRET\\KORVAL\\FONT\\", "SECRET\\TROUT\\FONT\\"};
constexpr std::array<const char*, 9> kCongratsFolders = {"NEW", "GRE", "MON", "AUS", "SWE",
                                                        "COR", "IND", "UK",  "SUP"};

// The step the next Loading_Step will draw; it stops at guMostSteps.
std::uint8_t guStep = 0;
std::uint8_t guMostSteps = 0;
// Loaded by Loading_DrawBar when first needed, as is the line's surface; null means not loaded
// yet.
QV_SURFACE* gpBarSurface = nullptr;
QV_SURFACE* gpLineSurface = nullptr;
QV_FONT* gpTitleFont = nullptr;
QV_FONT* gpDataFont = nullptr;
PALETTEENTRY gaLoadingPalette[kPaletteEntries] = {};

int ScreenWidth()
{
    return d2d != nullptr ? static_cast<int>(d2d->Width) : 0;
}

int ScreenHeight()
{
    return d2d != nullptr ? static_cast<int>(d2d->Height) : 0;
}

// Asked by both Loading_Begin and Loading_IsShown, so that the bar is never drawn over the
// congratulations screen.
bool FinaleScreenDue()
{
    return !gboInRallySchool && gboFinaleDue;
}

bool SoftwareDisplay()
{
    return QvGetHardwareClass() == kSoftwareHardwareClass;
}

bool IsSecretStage()
{
    return (gpGame_Data->uMode & MODE_SECRET_STAGE_EVENT) != 0;
}

int SecretStage()
{
    return StageOf(gpGame_Data->uRallyStage);
}

// Must hold before the secret tables are indexed: they have four entries, for stages 0 to 3.
bool HasSecretStageEntry()
{
    return SecretStage() < static_cast<int>(kSecretPalettes.size());
}

int Country()
{
    return RallyOf(gpGame_Data->uRallyStage);
}

const char* CdPath()
{
    const char* data = QvGetCDPath();
    return data != nullptr ? data : "";
}

const char* ResolutionFolder()
{
    const int option = gpGame_Data->Options.Graphics.uScreenSize;
    // An option outside the table falls back to the "320\" folder.
    return kResolutionFolders[option < static_cast<int>(kResolutionFolders.size()) ? option : 0];
}

// Joins the three parts without adding separators, so a folder must end in its own backslash.
// Returns false when FormatGamePath fails, and callers then skip the load.
bool CdFile(char (&path)[kPathSize], const char* folder, const char* name)
{
    return FormatGamePath(path, "%s%s%s", CdPath(), folder, name);
}

const char* CountryFolder()
{
    // A rally number without a folder uses the first one: 8, which kCongratsFolders does have,
    // gives "NZ\" here.
    return kCountryFolders[Country() < static_cast<int>(kCountryFolders.size()) ? Country() : 0];
}

QV_SURFACE* LoadCdImage(const char* name)
{
    char path[kPathSize];
    return CdFile(path, "", name) ? LoadImageToSurface(nullptr, path, 1, 1, QV_PATH_FULL) : nullptr;
}

QV_FONT* LoadFont(const char* path)
{
    void* data = QvMallocLoadFile(path, QV_PATH_FULL);
    // QvGetLastFileSize refers to the latest load, so no other file may be loaded between these
    // two calls.
    return data != nullptr ? QvCreateFont(data, QvGetLastFileSize(), 0) : nullptr;
}

void SetLoadingPalette(const char* folder, const char* name)
{
    char path[kPathSize];
    if (!CdFile(path, folder, name))
        return;
    QvLoadPalette(path, gaLoadingPalette, QV_PATH_FULL);
    QvSetPalette(gaLoadingPalette);
}

void LoadStageFonts()
{
    // Cleared first, so that a secret stage outside the table ends up with no fonts instead of
    // those of an earlier screen.
    gpTitleFont = gpDataFont = nullptr;
    char folder[kPathSize];
    if (IsSecretStage()) {
        if (!HasSecretStageEntry())
            return;
        std::snprintf(folder, sizeof folder, "%s%s", kSecretFontFolders[SecretStage()], ResolutionFolder());
    } else {
        // Rally 1 with screen size 2 gives "GR\FONT\640\", to which the font names are added
        // below.
        std::snprintf(folder, sizeof folder, "%sFONT\\%s", CountryFolder(), ResolutionFolder());
    }
    char path[kPathSize];
    gpTitleFont = CdFile(path, folder, "Title.fon") ? LoadFont(path) : nullptr;
    gpDataFont = CdFile(path, folder, "Data.fon") ? LoadFont(path) : nullptr;
}

void SetUpStageLook()
{
    // The palette is set for the software display alone. A secret stage without a table entry
    // keeps the palette already in place.
    if (SoftwareDisplay()) {
        if (!IsSecretStage())
            SetLoadingPalette(CountryFolder(), "Loading.pal");
        else if (HasSecretStageEntry())
            SetLoadingPalette("", kSecretPalettes[SecretStage()]);
    }
    LoadStageFonts();
}

void SetUpSchoolLook()
{
    if (SoftwareDisplay())
        SetLoadingPalette("", "rallschl\\tracks\\loading.pal");
    char folder[kPathSize];
    std::snprintf(folder, sizeof folder, "rallschl\\fonts\\loading\\%s", ResolutionFolder());
    char path[kPathSize];
    gpTitleFont = CdFile(path, folder, "font.fon") ? LoadFont(path) : nullptr;
    // The school title is drawn in one font, so there is no data font to load.
    gpDataFont = nullptr;
}

// The picture goes to both buffers at once, each rectangle a pixel short at the right and
// bottom.
void ShowPicture(const char* basePath)
{
    // Lowered first, so that every early return below leaves it down and Loading_Step then draws
    // no bar.
    gboLoadingPictureShown = FALSE;
    char path[kPathSize];
    // The school has one fixed picture. A stage's basePath comes without an extension, and the
    // screen width picks it: "LOL" below 512 pixels, "LOA" from there on.
    const bool fits = gboInRallySchool
                          ? FormatGamePath(path, "%s\\rallschl\\images\\loading\\r_school.bmp", CdPath())
                          : FormatGamePath(path, "%s.%s", basePath, ScreenWidth() < kNarrowScreen ? "LOL" : "LOA");
    if (!fits || d2d == nullptr)
        return;
    QV_SURFACE* picture = LoadImageToSurface(nullptr, path, 1, 1, QV_PATH_FULL);
    if (picture == nullptr)
        return;
    QV_RECT source = {0, 0, static_cast<std::int16_t>(picture->Rect.width - 1),
                      static_cast<std::int16_t>(picture->Rect.height - 1)};
    QV_RECT screen = {0, 0, static_cast<std::int16_t>(ScreenWidth() - 1),
                      static_cast<std::int16_t>(ScreenHeight() - 1)};
    QvBlitPC(picture, &source, &d2d->PrimarySurface, &screen, 0, 0, FALSE, 0);
    QvBlitPC(picture, &source, &d2d->BackSurface, &screen, 0, 0, FALSE, 0);
    gboLoadingScreenUp = TRUE;
    // Both buffers have their copy by now, so the picture itself is no longer needed.
    QvDestroySurface(picture, kSource, __LINE__);
    gboLoadingPictureShown = TRUE;
}

void DrawQueuedTriangles()
{
    QvRenderDevice* device = QvGetRenderDevice();
    if (device == nullptr)
        return;
    // A failure is reported and the drawing goes on, so EndScene is called in either case.
    if (HRESULT result = device->BeginScene(); result != D3D_OK)
        QvTryD3DFailed(result, 1268, kSource);
    QvProcess2DTriangles();
    QvProcess2DTrianglesOnTop();
    if (HRESULT result = device->EndScene(); result != D3D_OK)
        QvTryD3DFailed(result, 1271, kSource);
}

void DrawSchoolTitle(QV_FONT* titleFont, const BYTE* colour)
{
    // The level is in bits 3 and 4 of uSchoolState and the task in the bits above. For 0x48 the
    // level is 1 and the task 2, giving skill text 48 and task text 54 + 2 = 56.
    const int level = (gpGame_Data->uSchoolState >> 3) & 0x03;
    const int task = gpGame_Data->uSchoolState >> 5;
    // Level 0 has its own task texts; all higher levels share the second set.
    const int taskText = (level == 0 ? kTextFirstEasyTask : kTextFirstHarderTask) + task;
    char title[kTitleLength];
    std::snprintf(title, sizeof title, "%s:^%s - %s", QvGetText(kTextRally), QvGetText(kTextFirstSkill + level),
                  QvGetText(taskText));
    QvPrintTextScaled(kCentre, kSchoolTitleY, title, titleFont, &d2d->BackSurface, colour, kCentredBothWays);
}

void DrawStageTitle(QV_FONT* titleFont, QV_FONT* dataFont, const BYTE* colour)
{
    const int language = gpGame_Data->Options.uLanguageSkill & OPTIONS_LANGUAGE_MASK;
    // Languages 1 and 4 put '^' before the rally's name, where the others have a space.
    const char separator = language == 1 || language == 4 ? '^' : ' ';
    const std::int32_t x = ScreenWidth() >= kNarrowScreen ? kWideTitleX : kNarrowTitleX;
    const bool secret = IsSecretStage();
    char line[kTitleLength];
    std::snprintf(line, sizeof line, "%s -%c%s", QvGetText(kTextRally), separator,
                  QvGetText(secret ? kTextSecretTitle : kTextFirstCountry + Country()));
    QvPrintTextScaled(x, kTitleY, line, titleFont, &d2d->BackSurface, colour, kTitleAlignment);
    // A secret stage in the table shows its own name and a super special its fixed text. The rest,
    // including a secret stage outside the table, show the stage number counted from 1.
    if (secret && HasSecretStageEntry())
        std::snprintf(line, sizeof line, "%s", QvGetText(kTextFirstSecretStage + SecretStage()));
    else if (!secret && IsSuperSpecialStage())
        std::snprintf(line, sizeof line, "%s", QvGetText(kTextSuperSpecial));
    else
        std::snprintf(line, sizeof line, "%s : %d", QvGetText(kTextStage), StageOf(gpGame_Data->uRallyStage) + 1);
    // The value returned by the print is passed on as the y at which DrawStageInfo places its
    // lines, below the same x.
    const int y = QvPrintTextScaled(x, kStageLineY, line, dataFont, &d2d->BackSurface, colour, kStageLineAlignment);
    DrawStageInfo(Country(), StageOf(gpGame_Data->uRallyStage), x, y, dataFont, colour);
}

void ClearAndPresent()
{
    if (d2d != nullptr)
        QvClearSurface(&d2d->BackSurface);
    QvPresentFrame();
}

void ForgetBar()
{
    if (gpBarSurface == nullptr)
        return;
    QvDestroySurface(gpBarSurface, kSource, 1609);
    if (gpLineSurface != nullptr)
        QvDestroySurface(gpLineSurface, kSource, 1610);
    // Back to null, so that a later Loading_DrawBar loads the images anew instead of using
    // destroyed surfaces.
    gpBarSurface = nullptr;
    gpLineSurface = nullptr;
}

}  // namespace

BOOL gboLoadingPictureShown = FALSE;

int LoadingBarWidth(int screenWidth, int step)
{
    // Multiplies before dividing to keep the precision: at 640 pixels step 13 gives 640 * 213 * 13
    // / 16640 = 106, and step 26 gives 213.
    return screenWidth * kBarWidthOf640 * step / (640 * kBarSteps);
}

int LoadingStep()
{
    return guStep;
}

// basePath is the stage picture's path without extension; steps is where the bar stops. The count
// is kept in a byte, so it must not exceed 255.
void Loading_Begin(const char* basePath, int steps)
{
    gpBarSurface = nullptr;
    gpLineSurface = nullptr;
    // Leaves before the step count, fonts and picture are touched; just the bar's pointers have
    // been reset.
    if (FinaleScreenDue()) {
        CongratsScreen();
        return;
    }
    guStep = 0;
    guMostSteps = static_cast<std::uint8_t>(steps);
    if (gboInRallySchool)
        SetUpSchoolLook();
    else
        SetUpStageLook();
    ShowPicture(basePath);
    // Drawn, presented and drawn again, so that the buffer which becomes the back buffer after the
    // present carries the title too. ShowPicture has already filled both with the picture.
    Loading_DrawTitle(gpTitleFont, gpDataFont, kFullBrightness);
    QvPresentFrame();
    Loading_DrawTitle(gpTitleFont, gpDataFont, kFullBrightness);
}

int Loading_IsShown()
{
    if (FinaleScreenDue())
        return 0;
    return gboLoadingPictureShown ? 1 : 0;
}

// Without the picture the bar is neither drawn nor stepped, but every step still presents.
void Loading_Step()
{
    // Draws before counting, so the first call shows a bar of width 0 and, with 26 steps, the 27th
    // shows it full. Later calls redraw the full bar.
    if (Loading_IsShown() && !gboInRallySchool) {
        Loading_DrawBar(guStep);
        if (guStep < guMostSteps)
            ++guStep;
    }
    if (!SoftwareDisplay())
        DrawQueuedTriangles();
    QvPresentFrame();
}

void Loading_DrawBar(int step)
{
    const int w = ScreenWidth();
    const int h = ScreenHeight();
    // Positions are laid out for 640 by 480 and scaled: on a 320-pixel screen the left edge is 350
    // * 320 / 640 = 175.
    const int left = w >= kNarrowScreen ? 386 : 350;
    if (gpBarSurface == nullptr)
        gpBarSurface = LoadCdImage("IMAGES\\LOADING\\BAR.BMP");
    if (gpBarSurface != nullptr && d2d != nullptr) {
        const auto width = static_cast<std::int16_t>(LoadingBarWidth(w, step));
        // Source and destination have the same size, so each step uncovers more of the image
        // instead of stretching it.
        QV_RECT source = {0, 0, width, static_cast<std::int16_t>(13 * h / 480)};
        QV_RECT destination = {static_cast<std::int16_t>(left * w / 640),
                               static_cast<std::int16_t>(w < kNarrowScreen ? 106 : 216 * h / 480), width,
                               source.height};
        QvBlitPC(gpBarSurface, &source, &d2d->BackSurface, &destination, 0, 0, FALSE, 0);
    }
    // The call that loads the line image returns without drawing it, so the line appears from the
    // next call on. After a failed load, each call tries again.
    if (gpLineSurface == nullptr) {
        gpLineSurface = LoadCdImage("IMAGES\\LOADING\\LINE.BMP");
        return;
    }
    if (d2d != nullptr) {
        // A single pixel of the image is stretched into a line one pixel high: 141 pixels long on
        // a narrow screen, otherwise 216 of every 640.
        QV_RECT source = {0, 0, 1, 1};
        QV_RECT destination = {static_cast<std::int16_t>(left * w / 640), static_cast<std::int16_t>(205 * h / 480),
                               static_cast<std::int16_t>(w < kNarrowScreen ? kNarrowLineWidth : 216 * w / 640), 1};
        QvBlitPC(gpLineSurface, &source, &d2d->BackSurface, &destination, 0, 0, FALSE, 0);
    }
}

void Loading_DrawTitle(QV_FONT* titleFont, QV_FONT* dataFont, std::int32_t brightness)
{
    if (d2d == nullptr)
        return;
    // brightness is 16.16 fixed point: full brightness gives a grey of 224, and half, 0x8000,
    // gives 112.
    const auto grey = static_cast<BYTE>((kTextGrey * brightness) >> 16);
    const BYTE colour[4] = {grey, grey, grey, 255};
    if (gboInRallySchool)
        DrawSchoolTitle(titleFont, colour);
    else
        DrawStageTitle(titleFont, dataFont, colour);
}

void Loading_End()
{
    if (SoftwareDisplay()) {
        // The screen is cleared before the stage palette is set; the picture's colour indices
        // would otherwise show in the stage's colours.
        ClearAndPresent();
        if (!gboInRallySchool)
            ForgetBar();
        QvSetPalette(gaStagePalette);
    }
    // Half a second's worth of ticks; the demo goes without the fade.
    if (!(gpGame_Data->uFlags & GAME_FLAG_DEMO))
        FadeIn(TicksPerSecond() / 2);
    // Done twice because each call clears just the back buffer and then presents it, which leaves
    // neither buffer with the picture.
    ClearAndPresent();
    ClearAndPresent();
    gboLoadingScreenUp = FALSE;
    // The picture is down: a step after this draws no bar from surfaces the screen change frees.
    gboLoadingPictureShown = FALSE;
}

// Stands in for the loading screen when the finale is due. It draws flag and text and returns
// without waiting, and it works without the flag image if that does not load.
void CongratsScreen()
{
    OutputDebugString("\nENTERING CONGRATS SCREEN\n");
    QvLog("\nENTERING CONGRATS SCREEN\n");
    const int country = Country();
    // Accepts rally numbers 0 to 8, one more than CountryFolder knows.
    if (d2d == nullptr || country >= static_cast<int>(kCongratsFolders.size()))
        return;
    const char* name = kCongratsFolders[country];
    char cd[kPathSize];
    std::snprintf(cd, sizeof cd, "%s", QvReadRegistryString("CDPath"));
    const std::size_t length = std::strlen(cd);
    // The format below adds its own backslash: "D:\" becomes "D:", and rally 1 then gives
    // "D:\GAME\WELCOME\GRE\".
    if (length > 0 && cd[length - 1] == '\\')
        cd[length - 1] = '\0';
    char folder[kPathSize];
    if (!FormatGamePath(folder, "%s\\GAME\\WELCOME\\%s\\", cd, name))
        return;
    char path[kPathSize];
    // Starts all zero, so the fade has a defined target even when the palette's path cannot be
    // built.
    PALETTEENTRY palette[kPaletteEntries] = {};
    if (FormatGamePath(path, "%s%s.pal", folder, name))
        QvLoadPalette(path, palette, QV_PATH_FULL);
    QV_FONT* narrowFont = FormatGamePath(path, "%sfonts\\%s_wel.fon", folder, name) ? LoadFont(path) : nullptr;
    QV_FONT* wideFont = FormatGamePath(path, "%sfonts\\main_%s.fon", folder, name) ? LoadFont(path) : nullptr;
    QV_SURFACE* flag = FormatGamePath(path, "%sflag_%s.bmp", folder, name)
                           ? LoadImageToSurface(nullptr, path, 1, 1, QV_PATH_FULL)
                           : nullptr;
    // With 8-bit colour the palette goes black first, so the picture is built up unseen and then
    // appears through the fade at the end.
    const bool indexed = d2d->Depth == 8;
    if (indexed) {
        const PALETTEENTRY black[kPaletteEntries] = {};
        QvSetPalette(black);
    }
    // The "_wel" font is for a width of exactly 320; every other width takes the "main_" font.
    QV_FONT* font = ScreenWidth() == 320 ? narrowFont : wideFont;
    // Two rounds of drawing and presenting, so that both buffers hold the same screen.
    for (int i = 0; i < 2; ++i) {
        if (flag != nullptr) {
            QV_RECT source = flag->Rect;
            QV_RECT screen = {0, 0, static_cast<std::int16_t>(ScreenWidth()),
                              static_cast<std::int16_t>(ScreenHeight())};
            QvBlitPC(flag, &source, &d2d->BackSurface, &screen, 0, 0, FALSE, 0);
        }
        QvPrintTextScaled(kCentre, kCongratsY, QvGetText(kTextCongratulations), font, &d2d->BackSurface, nullptr,
                          kCentredBothWays);
        QvPresentFrame();
    }
    if (flag != nullptr)
        QvDestroySurface(flag, kSource, __LINE__);
    if (indexed)
        SyncFadeToPalette(palette, kCongratsFadeSpeed);
}
