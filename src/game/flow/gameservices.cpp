/*
 * Serves the game's other modules with predicates on the two-player mode bits of gpGame_Data,
 * bounded path and text formatting, the data path and language table, edge-triggered menu keys,
 * the demo's logo and prompt, and the ghost car's state. SetGameCDPath hands its result to
 * QvSetCDPath, so it belongs before the loads made with QV_PATH_CD. DemoLogo_Init lays out the
 * logo and restarts the demo clock; DemoLogo_Update then advances that clock and DemoLogo_Draw
 * reads it, and the results of both depend on it.
 */
#include "game/flow/gameservices.h"

#include "common/gamedata.h"
#include "engine/sys/debug.h"
#include "engine/sys/file.h"
#include "engine/sys/display2d.h"
#include "engine/sys/image.h"
#include "engine/sys/texmaker.h"
#include "engine/sys/text.h"
#include "engine/3d/mats.h"
#include "engine/3d/pblt.h"
#include "game/hud/credits.h"
#include "game/hud/osd.h"
#include "engine/sys/language.h"
#include "engine/sys/menu.h"
#include "engine/sys/regsettings.h"
#include "game/car/gamebits.h"
#include "engine/sys/input.h"
#include "game/flow/gmhndlr.h"
#include "game/flow/race.h"
#include "game/flow/replay.h"
#include "host/win32/keyboard.h"
#include "host/win32/output.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSource = "Game/C_Files/GameServices";

constexpr int kArrangementSplitScreen = 1;
constexpr int kArrangementAlternate = 2;
constexpr int kArrangementHeadToHead = 3;

constexpr std::array<const char*, 5> kLanguageFiles = {
    "language\\english.txt", "language\\french.txt", "language\\german.txt", "language\\spanish.txt",
    "language\\italian.txt",
};
constexpr int kGameTextStrings = 0x142;

constexpr const char* kDefaultGamePath = "Q:\\Game";

struct MENU_KEY {
    int key;
    DWORD flag;
};
constexpr std::array<MENU_KEY, 6> kMenuKeys = {{
    {VK_ESCAPE, QV_MENU_BACK}, {VK_UP, QV_MENU_UP},      {VK_DOWN, QV_MENU_DOWN},
    {VK_LEFT, QV_MENU_LEFT},   {VK_RIGHT, QV_MENU_RIGHT}, {VK_RETURN, QV_MENU_SELECT},
}};

// Fixed point with 16 fraction bits, in the unit that TickLength adds to gnDemoElapsed.
constexpr std::int32_t kDemoLength = 30 << 16;
// The prompt shows on frames 0 to 15 of each cycle of 26 and is hidden on the other 10.
constexpr int kDemoBlinkFrames = 26;
constexpr int kDemoPromptFrames = 16;
constexpr const char* kDemoLogoFile = "images\\demo\\demologo.bmp";
constexpr std::int16_t kDemoLogoHeight = 98;
// The image holds a second logo below the first for one country.
constexpr int kSecondLogoCountry = 4;
constexpr std::int16_t kSecondLogoY = 105;
constexpr std::int16_t kSecondLogoHeight = 96;
constexpr int kDemoPromptText = 59;
constexpr std::int32_t kCentre = 0x8000;
constexpr std::int32_t kDemoPromptY = 0x1999;
constexpr int kCentredText = 18;
constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};

// The flag set ReadMenuKeys saw last; 0 at the start, so an idle first call reports nothing.
DWORD guLastMenuKeys = 0;

QV_TEXTURE* gpDemoLogo = nullptr;
QV_BLIT_RECT gDemoLogoSource = {};
QV_BLIT_RECT gDemoLogoDestination = {};
std::uint8_t gaDemoLogoColour[4] = {255, 255, 255, 128};
std::int32_t gnDemoElapsed = 0;
int gnDemoBlink = 0;
DWORD guDemoLastInput = 0;
BOOL gboDemoFirstCall = FALSE;

BOOL gboGhostActive = FALSE;
BOOL gboGhostAvailable = FALSE;
int gnGhostSlot = 0;

// Yields 0 in the rally school whatever the mode bits say, which makes the three two-player
// predicates false there.
int TwoPlayerArrangement()
{
    if (gboInRallySchool)
        return 0;
    return (gpGame_Data->uMode & MODE_ARRANGEMENT_MASK) >> MODE_ARRANGEMENT_SHIFT;
}

// Mixes a key code and the controller's button bits into one word, fit for comparing with zero or
// with the previous reading but not for telling which key it was. A negative key code becomes 0,
// as its sign bits would otherwise swamp the buttons.
DWORD ReadPlayerInput()
{
    const int key = QvGetPressedKey(nullptr);
    return static_cast<DWORD>(key < 0 ? 0 : key) | QvGetControllerButtons();
}

}  // namespace

char gszGamePath[kGamePathSize] = {};
REPLAY_HEADER* gpreplGhost = nullptr;

bool FormatGamePath(char (&path)[kGamePathSize], const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(path, sizeof path, format, arguments);
    va_end(arguments);
    // vsnprintf returns the length the whole text needs without its terminator: 259 characters fit
    // the 260-byte buffer, while 260 means the last one was cut off.
    if (written < 0 || written >= kGamePathSize) {
        QvTryBoolFailed("A path does not fit its buffer", __LINE__, kSource);
        path[0] = '\0';
        return false;
    }
    return true;
}

namespace {

// The one conversion letter of a format, 0 when it has none or more than one.
char SoleConversion(const char* format)
{
    char found = 0;
    for (const char* c = format; *c != '\0'; ++c) {
        if (*c != '%')
            continue;
        ++c;
        // A doubled percent sign prints one and takes no argument, so "100%% of %d" still yields
        // 'd'.
        if (*c == '%')
            continue;
        // Flags, width and precision are skipped, but not '*' or a length letter: "%ld" yields 'l'
        // and "%*d" yields '*', which no caller accepts, so such a text is copied unformatted.
        while (*c != '\0' && std::strchr("-+ #0123456789.", *c) != nullptr)
            ++c;
        // A text ending in a lone '%' has to return here, before the loop's increment steps past
        // the terminator.
        if (*c == '\0' || found != 0)
            return 0;
        found = *c;
    }
    return found;
}

// Passes the text as an argument and not as the format, so percent signs in it print as they
// stand; a text too long for the buffer is cut.
void CopyText(char* out, std::size_t size, const char* text)
{
    std::snprintf(out, size, "%s", text);
}

}  // namespace

void FormatGameText(char* out, std::size_t size, int text, int number)
{
    const char* format = QvGetText(text);
    const char conversion = SoleConversion(format);
    // Both letters consume an int, which is what number is.
    if (conversion == 'd' || conversion == 'i')
        std::snprintf(out, size, format, number);
    else
        CopyText(out, size, format);
}

void FormatGameText(char* out, std::size_t size, int text, const char* string)
{
    const char* format = QvGetText(text);
    if (SoleConversion(format) == 's')
        std::snprintf(out, size, format, string);
    else
        CopyText(out, size, format);
}

int IsDemoGame()
{
    return (gpGame_Data->uFlags & GAME_FLAG_DEMO) != 0;
}

// True when both players drive at once. Alternate play is left out, so SetViewports gives it a
// single viewport.
int IsTwoPlayerGame()
{
    const int arrangement = TwoPlayerArrangement();
    return arrangement == kArrangementSplitScreen || arrangement == kArrangementHeadToHead;
}

int IsTwoPlayerAlternate()
{
    return TwoPlayerArrangement() == kArrangementAlternate;
}

int IsTwoPlayerHeadToHead()
{
    return TwoPlayerArrangement() == kArrangementHeadToHead;
}

void SetGameCDPath()
{
    const char* value = QvReadRegistryString("CDPath");
    char root[kGamePathSize] = {};
    if (value != nullptr && std::strlen(value) < sizeof root)
        std::strcpy(root, value);
    else if (value != nullptr)
        QvTryBoolFailed("CDPath is too long for the game's data path", __LINE__, kSource);
    // One trailing backslash goes, so that "D:\" gives "D:\game" and not a doubled separator. A
    // value of just "\" ends up empty and takes the default path.
    const std::size_t length = std::strlen(root);
    if (length > 0 && root[length - 1] == '\\')
        root[length - 1] = '\0';
    if (root[0] == '\0') {
        std::snprintf(gszGamePath, sizeof gszGamePath, "%s", kDefaultGamePath);
    } else if (std::snprintf(gszGamePath, sizeof gszGamePath, "%s\\game", root) >= kGamePathSize) {
        // A root can fit its own buffer and still leave no room for "\game": 254 characters is the
        // longest that does, and a longer one falls back to the default.
        QvTryBoolFailed("CDPath is too long for the game's data path", __LINE__, kSource);
        std::snprintf(gszGamePath, sizeof gszGamePath, "%s", kDefaultGamePath);
    }
    QvSetCDPath(gszGamePath);
}

void LoadLanguageText()
{
    const int language = gpGame_Data->Options.uLanguageSkill & OPTIONS_LANGUAGE_MASK;
    // An index past the table leaves the texts loaded before in place.
    if (language >= static_cast<int>(kLanguageFiles.size())) {
        QvTryBoolFailed(QvFormatString("Invalid language %d", language), __LINE__, kSource);
        return;
    }
    void* block = QvMallocLoadFile(kLanguageFiles[language], QV_PATH_CD);
    if (block == nullptr) {
        // The screen reset took the previous table: without texts the screen draws them empty,
        // where a lookup in no table is reported on every frame.
        QvInitialiseLanguageText(1, kGameTextStrings, nullptr, nullptr);
        return;
    }
    char* blocks[1] = {static_cast<char*>(block)};
    // QvGetLastFileSize speaks of the latest load, so nothing may load another file between the
    // two calls.
    const DWORD sizes[1] = {QvGetLastFileSize()};
    QvInitialiseLanguageText(1, kGameTextStrings, blocks, sizes);
}

// Reports a set of flags once, when it differs from the set of the previous call. Holding Up gives
// QV_MENU_UP and then 0; adding Return gives both flags together; letting go of everything gives 0
// and arms the next press.
DWORD ReadMenuKeys(DWORD padFlags)
{
    DWORD flags = padFlags;
    for (const MENU_KEY& entry : kMenuKeys) {
        // The top bit tells that the key is down now. The shift drops the low bit, which may
        // linger from an earlier press.
        if ((GetAsyncKeyState(entry.key) >> 8) != 0)
            flags |= entry.flag;
    }
    if (flags == guLastMenuKeys)
        return 0;
    guLastMenuKeys = flags;
    return flags;
}

void DemoLogo_Init()
{
    gpDemoLogo = nullptr;
    if (void* image = QvMallocLoadFile(kDemoLogoFile, QV_PATH_CD)) {
        gpDemoLogo = QvImageToTexture(image, QvGetLastFileSize(), 1);
        TextureLoadedHook(gpDemoLogo);
    }
    const bool second = RallyOf(gpGame_Data->uRallyStage) == kSecondLogoCountry;
    // Without a loaded image the width is 0, and the rectangles below come out zero wide.
    const std::int16_t width =
        gpDemoLogo != nullptr && gpDemoLogo->pSurface != nullptr ? gpDemoLogo->pSurface->Rect.width : 0;
    gDemoLogoSource = {0, second ? kSecondLogoY : std::int16_t{0}, width, second ? kSecondLogoHeight : kDemoLogoHeight};
    const int screenWidth = d2d != nullptr ? static_cast<int>(d2d->Width) : 0;
    const int screenHeight = d2d != nullptr ? static_cast<int>(d2d->Height) : 0;
    // The layout is made for 640 by 480 and scaled: at 1280 by 960 the 98-line logo is drawn 196
    // high, centred on (1234, 864).
    const int drawnWidth = gDemoLogoSource.width * screenWidth / 640;
    const int drawnHeight = gDemoLogoSource.height * screenHeight / 480;
    gDemoLogoDestination = {static_cast<std::int16_t>(screenWidth * 617 / 640 - drawnWidth / 2),
                            static_cast<std::int16_t>(screenHeight * 432 / 480 - drawnHeight / 2),
                            static_cast<std::int16_t>(drawnWidth), static_cast<std::int16_t>(drawnHeight)};
    gnDemoElapsed = 0;
    gboDemoFirstCall = TRUE;
}

int DemoLogo_Draw()
{
    if (gpDemoLogo != nullptr)
        QvPolyAlphaBlit(&gDemoLogoSource, &gDemoLogoDestination, gpDemoLogo, gaDemoLogoColour, BLIT_TO_FRONT, 0, 0, 0,
                        0, nullptr, 0);
    QvSetTextBlitOrder(BLIT_TO_FRONT);
    if (gnDemoBlink < kDemoPromptFrames && d2d != nullptr)
        QvPrintTextScaled(kCentre, kDemoPromptY, QvGetText(kDemoPromptText), gpOsdTitleFont, &d2d->BackSurface, kWhite,
                          kCentredText);
    gnDemoBlink = (gnDemoBlink + 1) % kDemoBlinkFrames;
    if (IsBonusSet(*gpGame_Data, BONUS_DEMO_LOGO))
        DrawCreditsTicker();
    // Text printed later by others must not inherit the front order used for the prompt.
    QvSetTextBlitOrder(BLIT_TO_MIDDLE);
    return gnDemoElapsed >= kDemoLength;
}

int DemoLogo_Update()
{
    const DWORD input = ReadPlayerInput();
    // A key still held from before the demo becomes the baseline here, so it does not end the demo
    // at once.
    if (gboDemoFirstCall) {
        gboDemoFirstCall = FALSE;
        guDemoLastInput = input;
        return 0;
    }
    if (IsBonusSet(*gpGame_Data, BONUS_DEMO_LOGO))
        UpdateCreditsTicker();
    const bool changed = input != guDemoLastInput;
    guDemoLastInput = input;
    gnDemoElapsed += TickLength();
    // Input ends the demo when it has changed and is not empty, so letting go of the last key does
    // not count.
    if (input != 0 && changed)
        return 1;
    // Once the time is up, a replay still playing in the first viewport is allowed to finish.
    const REPLAY_HEADER* replay = gpreplViewport[0];
    return gnDemoElapsed >= kDemoLength && (replay == nullptr || replay->boPlaying == 0);
}

// With create set, the surface argument is ignored and a new surface is returned; otherwise the
// image goes into the given one. Null means the file did not load.
QV_SURFACE* LoadImageToSurface(QV_SURFACE* surface, const char* path, int create, int createKind, int pathKind)
{
    void* data = QvMallocLoadFile(path, pathKind);
    if (data == nullptr) {
        OutputDebugString("file data is NULL\n");
        return nullptr;
    }
    const DWORD size = QvGetLastFileSize();
    if (create) {
        OutputDebugString(QvFormatString("CREATED and loaded to surface the file: %s\n", path));
        return QvImageToSurface(nullptr, data, size, createKind ? 1 : 5);
    }
    OutputDebugString("loaded to surface\n");
    return QvImageToSurface(surface, data, size, 0);
}

void TextureLoadedHook(QV_TEXTURE* texture) {}

int InitGhost()
{
    gboGhostActive = FALSE;
    gboGhostAvailable = FALSE;
    return 1;
}

// Returns 0 when there is no ghost or one is already running, so the playback is not started
// twice.
int StartGhost(int carSlot)
{
    if (!gboGhostAvailable || gboGhostActive)
        return 0;
    gboGhostActive = TRUE;
    gnGhostSlot = carSlot;
    return ReplayStartPlayback(gpreplGhost, 0, 0, carSlot);
}

int StopGhost()
{
    if (!gboGhostActive)
        return 0;
    gboGhostActive = FALSE;
    ReplayStopPlayback(gpreplGhost);
    return 1;
}

int LoadGhost(const char* basePath)
{
    return 0;
}

BOOL GhostActive()
{
    return gboGhostActive;
}

BOOL GhostAvailable()
{
    return gboGhostAvailable;
}
