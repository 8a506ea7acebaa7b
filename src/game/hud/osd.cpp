/*
 * Draws the driving display over the stage: gauges, call icons, position board, progress bar and
 * messages. Osd_Initialise must come first, as it picks the screen class and fills gFiles, from
 * which the drawing helpers take their images and fonts. Osd_UpdateGauges then turns the car's
 * state into gaOsdPlayer, and Osd_DrawPlayer draws from that, counting down flash and hold timers
 * as it goes. Placements are written for one full 640 x 480 screen, scaled to the real size and
 * shifted for split screen just before drawing. Osd_ResetTimers clears the state that must not
 * carry over between stages.
 */
#include "game/hud/osd.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/ff.h"
#include "engine/sys/cdprompt.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/image.h"
#include "engine/sys/language.h"
#include "engine/sys/play.h"
#include "engine/sys/surf.h"
#include "engine/sys/texmaker.h"
#include "engine/sys/text.h"
#include "engine/sys/timer.h"
#include "game/car/carrecords.h"
#include "game/car/cartypes.h"
#include "game/car/gamebits.h"
#include "game/flow/gameservices.h"
#include "game/flow/gamestates.h"
#include "game/flow/gmhndlr.h"
#include "game/flow/netplay.h"
#include "game/flow/race.h"
#include "game/flow/replay.h"
#include "game/flow/school.h"
#include "game/flow/sstest.h"
#include "game/flow/stageclock.h"
#include "game/flow/stagestart.h"
#include "game/fx/carsound.h"
#include "game/hud/catseyes.h"
#include "game/hud/endstage.h"
#include "game/hud/netresults.h"
#include "game/hud/osdlayout.h"
#include "game/hud/rivals.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// 1.0 in 16.16 fixed point. Revs, progress and the bonus meter are fractions on this scale, and so
// are text positions: kOne / 2 is the middle of the screen whatever its size.
constexpr std::int32_t kOne = 65536;
constexpr int kDisplayNothing = 0;
constexpr int kDisplayFull = 2;
// Bar lengths are in the 640 x 480 design units. BarY multiplies them by a progress fraction, so
// they must agree with the lines of kBarFrame that stand around the bar.
constexpr std::int32_t kModernBarLength = 300;
constexpr std::int32_t kClassicBarLength = 250;
constexpr int kSchoolCarIndex = 2;
constexpr int kFirstLeftIcon = 9;
constexpr std::int32_t kIconLifetime = 12;
constexpr int kIconSize = 64;
constexpr int kIconStep = 65;
constexpr int kIconX = 288;
constexpr int kIconSlide = 10;
constexpr BYTE kIconColour[4] = {255, 255, 255, 170};
constexpr std::int32_t kRightIconFlags = 8;
constexpr std::int32_t kLeftIconFlags = QV_BLIT_MIRROR_U;
constexpr BYTE kWhite[4] = {255, 255, 255, 255};
constexpr BYTE kGreen[4] = {0, 255, 0, 255};
constexpr BYTE kRed[4] = {255, 0, 0, 255};
constexpr BYTE kHalfGreen[4] = {0, 255, 0, 128};
constexpr BYTE kHalfRed[4] = {255, 0, 0, 128};
constexpr BYTE kBandColour[4] = {160, 160, 160, 160};
constexpr int kTopLeft = 0x11;
constexpr int kCentred = 0x22;
constexpr int kTopRight = 0x13;
constexpr std::int32_t kMilesPerHour = 0x43116A;  // 67.068: forward speed to miles an hour
constexpr std::int32_t kKilometresPerMile = 0x19C28;
constexpr int kEndMessageFadeTicks = 50;
constexpr int kWrongWayText = 43;
constexpr int kStageEndText = 44;
constexpr int kFirstPlaceText = 195;
constexpr int kEventText = 299;
constexpr int kEventSeconds = 3;
constexpr int kTextScratch = 128;

// Everything Osd_Initialise loads. A null entry means the image or font is not needed by the cars
// shown or could not be loaded; Blit and Print pass over it, so a missing item leaves a gap in the
// display and nothing more.
struct OSD_FILES {
    std::array<QV_TEXTURE*, kOsdCommonImages> apCommon;
    std::array<QV_BLIT_RECT, kOsdCommonImages> aCommonSource;
    QV_TEXTURE* pRevSheet;
    std::array<QV_TEXTURE*, kClassicDialImages> apDial;
    QV_TEXTURE* pNeedle;
    std::array<QV_TEXTURE*, kClassicWheelImages> apWheel;
    QV_TEXTURE* pCallIcons;
    std::array<QV_FONT*, OSD_FONT_KINDS> apFont;
};

OSD_FILES gFiles = {};
OSD_SCREEN_CLASS gScreenClass = OSD_CLASS_640;
// Whether the position change being flashed was a gain. FlashPosition sets it in the same step
// that starts the timer, so it needs no reset of its own between stages.
BOOL gaboFlashBetter[kOsdPlayers] = {};

// The display reads what the ticks write, and writes a few of the ticks' values itself (the
// wrong-way timer, the icons' lifetimes): all of it inside the no-interrupt section.
class NoInterruptSection {
public:
    // Entering in the constructor and leaving in the destructor lets the drawing calls return
    // early at any point without leaving interrupts held off.
    NoInterruptSection() { QvEnterCriticalSection(); }
    ~NoInterruptSection() { QvExitCriticalSection(); }
    // A copy would leave the critical section a second time when it was destroyed.
    NoInterruptSection(const NoInterruptSection&) = delete;
    NoInterruptSection& operator=(const NoInterruptSection&) = delete;
};

// The design units of each element, 640 x 480.
constexpr QV_BLIT_RECT kCurve = {12, 457, 16, 16};
constexpr QV_BLIT_RECT kBottomLine = {28, 469, 124, 4};
constexpr QV_BLIT_RECT kBottomLineEnd = {152, 469, 4, 4};
constexpr QV_BLIT_RECT kLeftLine = {12, 15, 4, 442};
constexpr QV_BLIT_RECT kBoardCorner = {12, 11, 4, 4};
constexpr QV_BLIT_RECT kBoardTop = {16, 11, 122, 4};
constexpr QV_BLIT_RECT kBoardBottom = {15, 91, 123, 4};
constexpr QV_BLIT_RECT kBoardTopEnd = {138, 11, 4, 4};
constexpr QV_BLIT_RECT kBoardBottomEnd = {138, 91, 4, 4};
constexpr QV_BLIT_RECT kGaugeTopLine = {538, 402, 50, 4};
constexpr QV_BLIT_RECT kGaugeSideLine = {514, 425, 4, 30};
constexpr QV_BLIT_RECT kGaugeBottomLine = {468, 469, 20, 4};
constexpr QV_BLIT_RECT kGaugeBottomLineEnd = {464, 469, 4, 4};
// The progress bar's frame: its cap and the lines either side, shorter for the classic bar.
constexpr QV_BLIT_RECT kBarFrame[2][3] = {
    {{617, 11, 16, 4}, {618, 15, 4, 302}, {630, 15, 4, 340}},
    {{618, 11, 16, 4}, {618, 14, 4, 259}, {630, 15, 4, 243}},
};
constexpr std::int16_t kBoardRowX = 16;
constexpr std::int16_t kBoardRowY = 15;
constexpr std::int16_t kBoardRowWidth = 125;
constexpr std::int16_t kBoardRowHeight = 19;
constexpr std::int16_t kLogoX = 50;
constexpr std::int16_t kLogoY = 17;
constexpr std::int16_t kLogoWidth = 64;
constexpr std::int16_t kLogoHeight = 16;
constexpr std::int16_t kNetLogoX = 60;
// Fractions of the screen height, about 2621 apart: 19.2 design units, which keeps the numbers in
// step with the 19-unit rows. A change to kBoardRowHeight needs these and kNetBoardTextY changed
// with it.
constexpr std::int32_t kBoardTextY[kBoardRows] = {2293, 4915, 7536, 10158};
constexpr std::int32_t kBoardNumberX = 1835;
// A name stands just past its row's right end, on the network board too, clear of its badges.
constexpr std::int32_t kBoardNameX = 14417;
constexpr std::int32_t kBoardNameDrop = 655;
constexpr std::int16_t kBarX = 621;
constexpr std::int16_t kBarWidth = 10;
constexpr std::int16_t kBarTop = 16;
constexpr std::int16_t kTickRise = 2;
// Split ticks are drawn only between 0.01 and 0.99 of the bar, so that none falls on the frame at
// either end.
constexpr std::int32_t kLowestTick = 655;
constexpr std::int32_t kHighestTick = 64880;
constexpr std::int16_t kDotX = 610;
constexpr std::int16_t kDotSize = 32;
constexpr std::int32_t kModernSpeedX[3] = {55508, 54984, 54460};
constexpr std::int32_t kModernSpeedY = 55967;
constexpr std::int32_t kModernGearX = 61865;
constexpr std::int32_t kModernGearY = 44105;
constexpr std::int32_t kClassicGearX = 56295;
constexpr std::int32_t kClassicGearY = 48037;
// The needle's centre line, 576 + 4 / 2, is the pivot's x of 578. The pivot's y of 804 lies far
// below the 480-line screen, so a turn of a few degrees carries the needle across the dial in a
// shallow arc.
constexpr QV_BLIT_RECT kNeedle = {576, 419, 4, 64};
constexpr std::int32_t kNeedlePivotX = 578;
constexpr std::int32_t kNeedlePivotY = 804;
constexpr std::int32_t kWheelPivotX = 705;
constexpr std::int32_t kWheelPivotY = 365;
constexpr int kWheelSpacing = 20;
constexpr int kWheelOffset = 12;
constexpr int kWheelVisible = 50;
constexpr QV_BLIT_RECT kWheelLow = {580, 336, 32, 32};
constexpr QV_BLIT_RECT kWheelHigh = {585, 336, 32, 32};
constexpr int kWheelHighFrom = 10;

// The cells of the call-icon image: right-hand calls 0 to 8 and the left-hand ones mirrored.
constexpr std::int16_t kIconCell[kFirstLeftIcon][2] = {
    {192, 64}, {192, 64}, {128, 64}, {64, 64}, {0, 64}, {192, 0}, {128, 0}, {64, 0}, {0, 0},
};

// The event's second line, by country and stage: the program keeps them scrambled.
using ScrambledLine = ScrambledText<UNSCRAMBLE_BUFFER_SIZE>;
// DrawEventMessage picks an index from 0 to 9, so the order matters: 0 and 1 belong to country 0,
// 2 to 4 to country 3, 5 and 6 to countries 1 and 2, 7 and 8 to countries 4 and 5, and 9 to the
// rest.
constexpr ScrambledLine kEventLines[] = {
    "THE FOREST HOLDS IT", "LOST IN THE HILLS",    "NINE MINUTES GONE",    "LIGHTS OVER THE SALT",
    "THE DESERT KEPT YOU", "TAKEN AT THE COAST",   "A NIGHT ON THE PASS",  "THE PINES WENT QUIET",
    "GONE FROM THE ISLAND", "NOBODY SAW A THING",
};

bool ValidPlayer(int player)
{
    return player >= 0 && player < kOsdPlayers;
}

// Without a display the design width stands in, so Osd_Initialise can still choose a screen class
// and Osd_ScaleRect leaves rectangles as they are.
int ScreenWidth()
{
    return d2d != nullptr ? static_cast<int>(d2d->Width) : 640;
}

int ScreenHeight()
{
    return d2d != nullptr ? static_cast<int>(d2d->Height) : 480;
}

bool SplitScreen()
{
    return gnNumViewports == 2;
}

bool Stacked()
{
    return gboSplitScreenHorizontal != 0;
}

int DisplayMode()
{
    return (gpGame_Data->Options.Graphics.uDisplayBits & GRAPHICS_INFO_LEVEL_MASK) >> GRAPHICS_INFO_LEVEL_SHIFT;
}

bool TimeTrial()
{
    return (gpGame_Data->uMode & MODE_GAME_MASK) == GAME_MODE_TIME_TRIAL;
}

// Only a stage's markers place the player among the field, and a super-special stage outside the
// school takes no places: there the position board would stand empty for the whole stage.
bool PositionsTaken()
{
    return gnNumCatsEyes > 0 && (!IsSuperSpecialStage() || gboInRallySchool);
}

// The unit follows the language choice: language 0 gives miles, any other gives kilometres.
bool Kilometres()
{
    return (gpGame_Data->Options.uLanguageSkill & OPTIONS_LANGUAGE_MASK) != 0;
}

bool IsClassicCar(int carIndex)
{
    return carIndex == 3 || carIndex == 4 || carIndex == 5 || carIndex == 8;
}

// The player whose marker bit and split entries the display follows.
int PlayerBit(int player)
{
    return IsTwoPlayerAlternate() && !gboInRallySchool ? guCurrentPlayer : player;
}

// Loads a BMP as a texture and, when asked, gives its full size through whole. On failure the
// result is null and whole keeps its old value, which for gFiles is the empty rectangle.
QV_TEXTURE* LoadTexture(const char* path, QV_BLIT_RECT* whole)
{
    void* image = QvMallocLoadFile(path, QV_PATH_CD);
    if (image == nullptr)
        return nullptr;
    // The size is that of the last file loaded, so it has to be read before anything else is
    // loaded.
    const DWORD size = QvGetLastFileSize();
    BMP_IMAGE bmp{};
    QV_TEXTURE* texture = nullptr;
    if (QvReadBmp(image, size, "Osd", "OSD image is compressed", &bmp)) {
        texture = QvImageToTexture(image, size, QVTF_BMP);
        if (whole != nullptr)
            *whole = {0, 0, static_cast<std::int16_t>(bmp.nWidth), static_cast<std::int16_t>(bmp.nHeight)};
    }
    QvHeapFree(image);
    if (texture != nullptr)
        TextureLoadedHook(texture);
    return texture;
}

QV_TEXTURE* LoadTextureIn(const char* folder, const char* name)
{
    char path[kTextScratch];
    std::snprintf(path, sizeof path, "%s%s", folder, name);
    return LoadTexture(path, nullptr);
}

// Loads a font once and returns the kept one afterwards. A failed load is not remembered, so the
// next call tries the disk again. The folder depends on gScreenClass, which must be set before the
// first call.
QV_FONT* LoadFont(OSD_FONT_KIND kind)
{
    if (gFiles.apFont[kind] != nullptr)
        return gFiles.apFont[kind];
    char path[kTextScratch];
    std::snprintf(path, sizeof path, "fonts\\%s\\%s", kOsdClassFolder[OsdFontClass(kind, gScreenClass)],
                  kOsdFontFile[kind]);
    void* data = QvMallocLoadFile(path, QV_PATH_CD);
    if (data == nullptr)
        return nullptr;
    gFiles.apFont[kind] = QvCreateFont(data, QvGetLastFileSize(), 0);
    QvHeapFree(data);
    return gFiles.apFont[kind];
}

void SetUpModern()
{
    if (gFiles.pRevSheet == nullptr) {
        char name[32];
        std::snprintf(name, sizeof name, "%s.bmp", kOsdClassFolder[gScreenClass]);
        gFiles.pRevSheet = LoadTextureIn(kOsdRevFolder, name);
    }
    LoadFont(OSD_FONT_MODERN);
}

// Loads what DrawClassicGauges needs. Entries already filled are skipped, so two classic cars in
// split screen share one set.
void SetUpClassic()
{
    QvLog("InitClassicSpecific");
    const char* folder = gScreenClass == OSD_CLASS_320 ? kOsdLowClassicFolder : kOsdHighClassicFolder;
    for (int i = 0; i < kClassicDialImages; ++i) {
        if (gFiles.apDial[i] != nullptr)
            continue;
        char name[32];
        std::snprintf(name, sizeof name, "%s%c.bmp", kOsdClassFolder[gScreenClass], kClassicDialLetter[i]);
        gFiles.apDial[i] = LoadTextureIn(kOsdClassicDialFolder, name);
    }
    if (gFiles.pNeedle == nullptr)
        gFiles.pNeedle = LoadTextureIn(folder, kOsdNeedleImage);
    for (int k = 0; k < kClassicWheelImages; ++k) {
        if (gFiles.apWheel[k] != nullptr)
            continue;
        char name[32];
        std::snprintf(name, sizeof name, "clswhl%02d.bmp", k + 1);
        // The wheel files count from 1 while the array counts from 0. From number
        // kClassicWheelFromLow on, the images come from the low-resolution folder at every screen
        // size.
        gFiles.apWheel[k] = LoadTextureIn(k + 1 >= kClassicWheelFromLow ? kOsdLowClassicFolder : folder, name);
    }
    LoadFont(OSD_FONT_CLASSIC);
}

void SetUpCommon()
{
    const bool low = gScreenClass == OSD_CLASS_320;
    for (int i = 0; i < kOsdCommonImages; ++i) {
        const char* name = low && i == OSD_VBAR ? kOsdVerticalBarLow : kOsdCommonImage[i];
        char path[kTextScratch];
        std::snprintf(path, sizeof path, "%s%s", low ? kOsdLowCommonFolder : kOsdHighCommonFolder, name);
        // The size is kept beside each image because BlitElement stretches the whole of it to its
        // placement, whatever resolution the file was drawn in.
        gFiles.apCommon[static_cast<std::size_t>(i)] = LoadTexture(path, &gFiles.aCommonSource[static_cast<std::size_t>(i)]);
    }
    LoadFont(OSD_FONT_PLACES);
}

int PlayersShown()
{
    return SplitScreen() ? 2 : 1;
}

// A lifetime of 0 is what makes DrawCallIcons treat an icon as new and start it from its entry
// position, so clearing the lifetimes is the part that matters for the next call.
void ResetCallIcons()
{
    for (int p = 0; p < kOsdPlayers; ++p) {
        for (int icon = 0; icon < kCallIcons; ++icon) {
            gaCatsEyePlayer[p].anCallLife[icon] = 0;
            gaOsdPlayer[p].anIconX[icon] = kIconX;
            gaOsdPlayer[p].anIconY[icon] = 0;
        }
    }
}

// --- Split-screen placement -------------------------------------------------------------

void MoveText(int player, std::int32_t* x, std::int32_t* y)
{
    if (!SplitScreen())
        return;
    // The same shifts as MovePixels, as fractions: 0x8560 is 0.521, which is 250 lines of 480 or
    // 333 columns of 640, and 0x560 is 0.021, which is 10 lines or 13 columns. The two must agree,
    // or the text slides off the panels it belongs to.
    const std::int32_t shift = player == 0 ? 0x8560 : 0x560;
    if (Stacked())
        *y -= shift;
    else
        *x -= shift;
}

// Moves a rectangle already scaled to screen pixels, so it comes after Osd_ScaleRect. Stacked on
// 480 lines, player 0's gauges rise 250 lines into the upper half and player 1's rise 10.
void MovePixels(int player, QV_BLIT_RECT* rect)
{
    if (!SplitScreen())
        return;
    if (Stacked())
        rect->y = static_cast<std::int16_t>(rect->y - ScreenHeight() * (player == 0 ? 250 : 10) / 480);
    else
        rect->x = static_cast<std::int16_t>(rect->x - ScreenWidth() * (player == 0 ? 333 : 13) / 640);
}

// The gauges' pivots follow the height in both arrangements.
void MovePivot(int player, std::int32_t* x, std::int32_t* y)
{
    if (!SplitScreen())
        return;
    if (Stacked())
        *y -= ScreenHeight() * (player == 0 ? 250 : 10) / 480;
    else
        *x -= ScreenHeight() * (player == 0 ? 440 : 13) / 640;
}

// Works in design units, before scaling, unlike MovePixels. From the x of 288, stacked views put
// the icon at 34; side by side it goes to 242 for player 0 and 562 for player 1.
void MoveIcon(int player, std::int32_t* x, std::int32_t* y)
{
    if (!SplitScreen())
        return;
    if (Stacked()) {
        *x -= 254;
        *y += player == 0 ? -30 : 210;
    } else {
        *x += player == 0 ? -46 : 274;
        *y -= 12;
    }
}

// --- Drawing helpers ---------------------------------------------------------------------

void Blit(QV_TEXTURE* texture, const QV_BLIT_RECT& source, const QV_BLIT_RECT& destination, const BYTE* colour,
          std::int16_t degrees = 0, std::int32_t pivotX = 0, std::int32_t pivotY = 0, std::int32_t flags = 0)
{
    if (texture == nullptr)
        return;
    QvPolyAlphaBlit(&source, &destination, texture, colour, BLIT_TO_FRONT, degrees, pivotX, pivotY, 0, nullptr, flags);
}

// Draws a common image stretched to a placement in design units. Scaling comes first and the
// split-screen shift second, because MovePixels expects screen pixels.
void BlitElement(int image, const QV_BLIT_RECT& placement, int player, const BYTE* colour = kWhite)
{
    QV_BLIT_RECT destination = Osd_ScaleRect(placement);
    MovePixels(player, &destination);
    Blit(gFiles.apCommon[static_cast<std::size_t>(image)], gFiles.aCommonSource[static_cast<std::size_t>(image)],
         destination, colour);
}

// Gauge pieces are fitted to the screen class by OsdGaugePiece and drawn at their source size, not
// stretched as BlitElement does, so only the position needs the split-screen shift.
void BlitPiece(QV_TEXTURE* texture, const OSD_GAUGE_PIECE& at640, int player)
{
    const OSD_GAUGE_PIECE piece = OsdGaugePiece(at640, gScreenClass);
    QV_BLIT_RECT destination = {piece.x, piece.y, piece.source.width, piece.source.height};
    MovePixels(player, &destination);
    Blit(texture, piece.source, destination, kWhite);
}

// Prints at a position given for the full screen and moves it for split screen itself. Callers
// whose position already allows for the split, such as those using Osd_MessagePosition, print
// directly instead, or the shift would be applied twice.
void Print(std::int32_t x, std::int32_t y, const char* text, OSD_FONT_KIND font, const BYTE* colour, int flags,
           int player)
{
    if (gFiles.apFont[font] == nullptr || d2d == nullptr || text == nullptr)
        return;
    MoveText(player, &x, &y);
    QvSetTextBlitOrder(BLIT_TO_FRONT);
    QvPrintTextScaled(x, y, text, gFiles.apFont[font], &d2d->BackSurface, colour, flags);
    // The front order is wanted for this text alone; the functions here that set it put the middle
    // order back when they finish.
    QvSetTextBlitOrder(BLIT_TO_MIDDLE);
}

// Returns either a literal or the caller's buffer, so the result may be used only while that
// buffer lives and is not written again.
const char* GearText(std::int32_t gear, char* buffer, std::size_t size)
{
    if (gear == kGearNeutral)
        return "N";
    if (gear == kGearReverse)
        return "R";
    std::snprintf(buffer, size, "%d", static_cast<int>(gear));
    return buffer;
}

// --- Gauges ------------------------------------------------------------------------------

void DrawModernGauges(int player)
{
    const OSD_PLAYER& osd = gaOsdPlayer[player];
    QV_TEXTURE* sheet = gFiles.pRevSheet;
    BlitPiece(sheet, kModernGauge640[OSD_LOWER_PANEL], player);
    BlitPiece(sheet, kModernGauge640[OSD_UPPER_PANEL], player);
    BlitPiece(sheet, kModernGauge640[Kilometres() ? OSD_KILOMETRES_LABEL : OSD_MILES_LABEL], player);
    for (int k = 0; k < kModernRevSegments; ++k) {
        // The first segment is lit even at rest; segment k needs more than (k + 1) / 16 of full
        // revs. At half revs the limit is passed for k + 1 up to 7, so seven segments are lit.
        if (k == 0 || osd.nRevs > (k + 1) * kOne / 16)
            BlitPiece(sheet, kModernGauge640[OSD_REV_SEGMENT_0 + k], player);
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(osd.nSpeed));
    // Each further digit moves the start left by 524, about 5 design units, which keeps the
    // number's right end in place. SpeedShown gives no negative numbers, so there is at least one
    // digit and no sign; the cap at 3 keeps the index inside kModernSpeedX.
    const std::size_t digits = std::min<std::size_t>(std::strlen(text), 3);
    Print(kModernSpeedX[digits - 1], kModernSpeedY, text, OSD_FONT_MODERN, kWhite, kTopLeft, player);
    Print(kModernGearX, kModernGearY, GearText(osd.nGear, text, sizeof text), OSD_FONT_MODERN, kWhite, kTopLeft,
          player);
    if (!SplitScreen() && DisplayMode() == kDisplayFull) {
        BlitElement(OSD_HBAR, kGaugeTopLine, player);
        BlitElement(OSD_VBAR, kGaugeSideLine, player);
        BlitElement(OSD_HBAR, kGaugeBottomLine, player);
        BlitElement(OSD_HBAR_END, kGaugeBottomLineEnd, player);
    }
}

void DrawClassicGauges(int player)
{
    const OSD_PLAYER& osd = gaOsdPlayer[player];
    for (const OSD_DIAL_PIECE& dial : kClassicDial640)
        BlitPiece(gFiles.apDial[static_cast<std::size_t>(dial.image)], dial.piece, player);
    const int w = ScreenWidth();
    const int h = ScreenHeight();
    std::int32_t pivotX = kNeedlePivotX * w / 640;
    std::int32_t pivotY = kNeedlePivotY * h / 480;
    MovePivot(player, &pivotX, &pivotY);
    QV_BLIT_RECT needle = Osd_ScaleRect(kNeedle);
    MovePixels(player, &needle);
    // On a classic car nRevs holds the needle's angle in degrees, worked out by Osd_UpdateGauges,
    // and not a fraction of full revs.
    Blit(gFiles.pNeedle, {0, 0, kNeedle.width, kNeedle.height}, needle, kWhite, static_cast<std::int16_t>(osd.nRevs),
         pivotX, pivotY);
    char text[16];
    Print(kClassicGearX, kClassicGearY, GearText(osd.nGear, text, sizeof text), OSD_FONT_CLASSIC, kWhite, kTopLeft,
          player);
    std::int32_t wheelX = kWheelPivotX * w / 640;
    std::int32_t wheelY = kWheelPivotY * h / 480;
    MovePivot(player, &wheelX, &wheelY);
    for (int k = 0; k < kClassicWheelImages; ++k) {
        // Each wheel image sits 20 degrees on from the one before, and those within 50 degrees of
        // the window are drawn. With nSpeed at 90, v is 78 - 20k: images 2 to 6 are drawn, at 38
        // down to -42, while 1 at 58 and 7 at -62 are left out.
        const std::int32_t v = osd.nSpeed - kWheelOffset - kWheelSpacing * k;
        if (v <= -kWheelVisible || v >= kWheelVisible)
            continue;
        const QV_BLIT_RECT& at = k < kWheelHighFrom ? kWheelLow : kWheelHigh;
        QV_BLIT_RECT destination = Osd_ScaleRect(at);
        MovePixels(player, &destination);
        Blit(gFiles.apWheel[static_cast<std::size_t>(k)], {0, 0, at.width, at.height}, destination, kWhite,
             static_cast<std::int16_t>(-v), wheelX, wheelY);
    }
}

// The frame of the display: always the lower-left corner with its lines; the position board's
// frame where a board is shown; the progress bar's frame.
void DrawFrame(int player)
{
    BlitElement(OSD_CURVE, kCurve, player);
    BlitElement(OSD_HBAR, kBottomLine, player);
    BlitElement(OSD_HBAR_END2, kBottomLineEnd, player);
    BlitElement(OSD_VBAR, kLeftLine, player);
    // A network race is left out here because DrawNetworkBoard draws its own frame, as tall as its
    // number of players.
    if (!gboInRallySchool && !TimeTrial() && !gboNetworkGame && PositionsTaken()) {
        BlitElement(OSD_TOP_LEFT_CORNER, kBoardCorner, player);
        BlitElement(OSD_HBAR, kBoardTop, player);
        BlitElement(OSD_HBAR, kBoardBottom, player);
        BlitElement(OSD_HBAR_END2, kBoardTopEnd, player);
        BlitElement(OSD_HBAR_END2, kBoardBottomEnd, player);
    }
    const QV_BLIT_RECT (&bar)[3] = kBarFrame[gaOsdPlayer[player].boClassic ? 1 : 0];
    BlitElement(OSD_BAR_CAP, bar[0], player);
    BlitElement(OSD_VBAR, bar[1], player);
    BlitElement(OSD_VBAR, bar[2], player);
}

void DrawEventMessage(int player)
{
    const CAR_DYNAMICS& car = gaCarDynamics[player];
    // The counter has to fall below minus three seconds before the message shows: at 50 ticks a
    // second, from -151 down.
    if (car.nNightEvent >= -kEventSeconds * TicksPerSecond())
        return;
    const int country = RallyOf(gpGame_Data->uRallyStage);
    const int stage = StageOf(gpGame_Data->uRallyStage);
    int line = 9;
    if (country == 0)
        line = stage == 3 ? 0 : 1;
    else if (country == 3)
        line = stage == 1 ? 2 : stage == 2 ? 3 : 4;
    else if (country == 1 || country == 2)
        line = 4 + country;
    else if (country == 4 || country == 5)
        line = 3 + country;
    Print(kOne / 2, kOne / 2, QvGetText(kEventText), OSD_FONT_OPTION, kWhite, kCentred, player);
    Print(kOne / 2, kOne * 6 / 10, UnscrambleString(kEventLines[line].text), OSD_FONT_OPTION, kWhite, kCentred, player);
}

// Draws a bar up to 100 pixels wide near the bottom of the player's view, red while filling and
// green once full. The size is in real pixels and does not grow with the screen.
void DrawBonusMeter(int player)
{
    if (d2d == nullptr)
        return;
    const int w = ScreenWidth();
    const int h = ScreenHeight();
    const std::int32_t meter = gaOsdPlayer[player].nBonusMeter;
    QV_RECT rect = {static_cast<std::int16_t>(w / 2 - 50), static_cast<std::int16_t>(h - 26),
                    static_cast<std::int16_t>((meter * 100) >> 16), 10};
    if (SplitScreen()) {
        // Side by side, the bar moves a quarter of the width to the middle of its own half.
        // Stacked, only the upper player's bar has to move; the lower one is already at the bottom
        // of its view.
        if (!Stacked())
            rect.x = static_cast<std::int16_t>(rect.x + (player == 0 ? -w / 4 : w / 4));
        else if (player == 0)
            rect.y = static_cast<std::int16_t>(rect.y - h / 2);
    }
    if (rect.width > 0)
        QvFillPolyRect(&d2d->BackSurface, &rect, meter >= kOne ? kHalfGreen : kHalfRed);
}

// --- Call icons --------------------------------------------------------------------------

void TakeShownCalls(int player)
{
    OSD_PLAYER& osd = gaOsdPlayer[player];
    const CALL_SLOTS& live = gaCallSlots[player];
    if (!SplitScreen() || gboInRallySchool) {
        osd.ShownCalls = live;
        return;
    }
    if (osd.nCallHoldTimer > 0)
        --osd.nCallHoldTimer;
    const bool changed = osd.ShownCalls.nCount != live.nCount || osd.ShownCalls.anIcon[0] != live.anIcon[0] ||
                         osd.ShownCalls.anIcon[1] != live.anIcon[1];
    if (changed && osd.nCallHoldTimer == 0) {
        osd.ShownCalls = live;
        // The timer counts draws. DrawCallIcons shows nothing while it is above 37 (75 with
        // gboFiftyHertz), so a new call follows a gap of 5 draws, 42 to 38, or of 10, 85 to 76.
        // The two pairs of numbers have to be changed together.
        osd.nCallHoldTimer = gboFiftyHertz ? 85 : 42;
    }
}

void DrawCallIcons(int player)
{
    TakeShownCalls(player);
    OSD_PLAYER& osd = gaOsdPlayer[player];
    if (SplitScreen() && !gboInRallySchool && osd.nCallHoldTimer > (gboFiftyHertz ? 75 : 37))
        return;
    const CALL_SLOTS& shown = osd.ShownCalls;
    // Two slots holding the same icon are drawn as one, since position and lifetime are kept by
    // icon number and both slots would move the same entry. Split screen has room for one.
    const int number =
        shown.anIcon[0] == shown.anIcon[1] || SplitScreen() ? 1 : std::clamp<int>(shown.nCount, 0, kCallSlots);
    if (shown.nCount <= 0)
        return;
    for (int slot = 0; slot < number; ++slot) {
        const int icon = shown.anIcon[slot];
        // An empty slot holds kNoCallIcon; the range test also keeps the lifetime and position
        // arrays from being indexed outside their bounds.
        if (icon < 0 || icon >= kCallIcons)
            continue;
        std::int8_t& life = gaCatsEyePlayer[player].anCallLife[icon];
        // One icon rests at y 19. With two, slot 0 rests at 84 and slot 1 above it at 19.
        const std::int32_t place = kIconStep * number - 46 - kIconStep * slot;
        std::int32_t& y = osd.anIconY[icon];
        // A spent lifetime marks an icon that has just come up: on a full screen it starts one
        // icon's height above the top edge and slides in. Nothing here counts the lifetime down;
        // it is only set again once it has reached 0.
        if (life <= 0) {
            life = kIconLifetime;
            y = SplitScreen() ? place : -kIconSize;
        }
        // Moves 10 units a draw and snaps when nearer than that, so it cannot swing back and forth
        // over its place. From -64 to 19 takes nine draws: eight steps to 16, then the snap.
        y = std::abs(place - y) < kIconSlide ? place : y + (place > y ? kIconSlide : -kIconSlide);
        std::int32_t x = kIconX;
        std::int32_t drawnY = SplitScreen() ? place : y;
        MoveIcon(player, &x, &drawnY);
        const QV_BLIT_RECT destination =
            Osd_ScaleRect({static_cast<std::int16_t>(x), static_cast<std::int16_t>(drawnY), kIconSize, kIconSize});
        // Icons 9 and up are the left-hand calls. They use the cell of the right-hand call nine
        // lower, mirrored: icon 11 takes cell 2.
        const int cell = icon % kFirstLeftIcon;
        const QV_BLIT_RECT source = {kIconCell[cell][0], kIconCell[cell][1], kIconSize, kIconSize};
        Blit(gFiles.pCallIcons, source, destination, kIconColour, 0, 0, 0,
             icon < kFirstLeftIcon ? kRightIconFlags : kLeftIconFlags);
    }
}

// --- Positions ---------------------------------------------------------------------------

void FlashPosition(int player)
{
    OSD_PLAYER& osd = gaOsdPlayer[player];
    if (osd.uPosition == osd.uPositionDrawn)
        return;
    osd.nFlashTimer = kPositionFlashFrames;
    gaboFlashBetter[player] = osd.uPosition < osd.uPositionDrawn;
    std::memcpy(osd.aPositionColour, gaboFlashBetter[player] ? kGreen : kRed, sizeof osd.aPositionColour);
    osd.uPositionDrawn = osd.uPosition;
}

QV_BLIT_RECT BoardRow(int row)
{
    return {kBoardRowX, static_cast<std::int16_t>(kBoardRowY + kBoardRowHeight * row), kBoardRowWidth,
            kBoardRowHeight};
}

// A driver's name just past the right end of the row whose text stands at y, a little below it.
// The names are printed once all the rows stand: a name reaches down over the top of the next row,
// whose background would hide that part of its first letter.
void PrintBoardName(std::int32_t y, const char* name, int player)
{
    Print(kBoardNameX, y + kBoardNameDrop, name, OSD_FONT_OPTION, kWhite, kTopLeft, player);
}

// The identity means two things: with the flag set it is a car index, otherwise a slot in the
// driver roster. Either is checked against its own limit, and one out of range falls back to car
// 0.
int RowCarIndex(const OSD_PLAYER& osd, int row)
{
    const int identity = osd.auBoardIdentity[row];
    if (osd.anBoardFlag[row])
        return identity < kOsdCarIndices ? identity : 0;
    return identity < kRivalSlots ? gaDriverRoster[identity].uCarIndex : 0;
}

// Draws the four rows that TakePosition chose. Until a split past the first has been reached the
// identities are empty, and only bare rows are drawn.
void DrawBoard(int player)
{
    OSD_PLAYER& osd = gaOsdPlayer[player];
    if (osd.auBoardIdentity[0] == kNoBoardIdentity) {
        for (int row = 0; row < kBoardRows; ++row)
            BlitElement(OSD_GREY_BAR, BoardRow(row), player);
        return;
    }
    const bool flashing = osd.nFlashTimer > 0;
    for (int row = 0; row < kBoardRows; ++row) {
        const bool own = row == osd.uBoardHighlight;
        if (own)
            BlitElement(flashing ? (gaboFlashBetter[player] ? OSD_GREEN : OSD_RED) : OSD_GREY2, BoardRow(row), player,
                        flashing ? osd.aPositionColour : kWhite);
        else
            BlitElement(OSD_GREY_BAR, BoardRow(row), player);
        char number[8];
        // Rows hold places counted from 0; the board shows them from 1.
        std::snprintf(number, sizeof number, "%d", osd.auBoardRow[row] + 1);
        Print(kBoardNumberX, kBoardTextY[row], number, OSD_FONT_PLACES, kWhite, kTopLeft, player);
        QV_BLIT_RECT logo = {kLogoX, static_cast<std::int16_t>(kLogoY + kBoardRowHeight * row), kLogoWidth, kLogoHeight};
        if (own && flashing) {
            const int t = osd.nFlashTimer;
            // Enlarges the badge about its own centre, shrinking back as the timer runs down. At t
            // = 15 it is three times its size: x goes from 50 to -14 and the width from 64 to 192,
            // with the centre still at 82.
            logo = {static_cast<std::int16_t>(logo.x - 2 * t * logo.width / 30),
                    static_cast<std::int16_t>(logo.y - 2 * t * logo.height / 30),
                    static_cast<std::int16_t>(logo.width + 2 * t * logo.width / 15),
                    static_cast<std::int16_t>(logo.height + 2 * t * logo.height / 15)};
        }
        BlitElement(kOsdCarLogo[RowCarIndex(osd, row)], logo, player);
    }
    for (int row = 0; row < kBoardRows; ++row)
        if (!osd.anBoardFlag[row] && osd.auBoardIdentity[row] < kRivalSlots)
            PrintBoardName(kBoardTextY[row], gaDriverRoster[osd.auBoardIdentity[row]].pszName, player);
    if (flashing)
        --osd.nFlashTimer;
}

void DrawSplitScreenPosition(int player)
{
    const OSD_PLAYER& osd = gaOsdPlayer[player];
    if (osd.uPosition >= kRivalSlots)
        return;
    // These are finished screen positions that already allow for the split, right-aligned, so
    // Print and its shift are not used. Stacked views use x 0.99 and y 0.08, plus half a screen
    // for player 1; side by side it is x 0.47, plus half a screen, and y 0.6.
    const std::int32_t x = Stacked() ? 0xFD70 : 0x7852 + player * kOne / 2;
    const std::int32_t y = Stacked() ? 0x147A + player * kOne / 2 : 0x999A;
    QvSetTextBlitOrder(BLIT_TO_FRONT);
    if (gFiles.apFont[OSD_FONT_OPTION] != nullptr && d2d != nullptr)
        QvPrintTextScaled(x, y, QvGetText(kFirstPlaceText + osd.uPosition), gFiles.apFont[OSD_FONT_OPTION],
                          &d2d->BackSurface, osd.aPositionColour, kTopRight);
    QvSetTextBlitOrder(BLIT_TO_MIDDLE);
}

// --- Network race ----------------------------------------------------------------------

// Any active slot takes part, wherever it stands: a player who leaves frees its slot without
// moving the players after it.
bool NetPlayerActive(int i)
{
    return i >= 0 && i < kNetPlayers && IsNetworkSlotActive(i);
}

// How far along the stage's markers a remote car reported itself, 0 to 1.0.
std::int32_t MarkerFraction(std::int32_t marker)
{
    if (gnNumCatsEyes <= 0)
        return 0;
    return QvFixedDiv(std::clamp(marker, 0, gnNumCatsEyes), gnNumCatsEyes);
}

constexpr std::int32_t kNetBoardTextY[kNetRacePlaces] = {2293, 4915, 7536, 10158, 12779, 15400, 18022, 20643};

void DrawNetworkBoard(int player)
{
    const int places = gNetRanking.nPlaces;
    if (gpGame_Data->NetPlayers.uNetOptions == 0) {
        // One row for the local player and one for each of the gnNetPlayers others: 15 + 19 * (n +
        // 1) is 34 + 19n. With three others the line falls at 91, the same as the four-row board.
        const std::int16_t bottom = static_cast<std::int16_t>(34 + kBoardRowHeight * gnNetPlayers);
        BlitElement(OSD_TOP_LEFT_CORNER, kBoardCorner, player);
        BlitElement(OSD_HBAR, kBoardTop, player);
        BlitElement(OSD_HBAR_END2, kBoardTopEnd, player);
        BlitElement(OSD_HBAR, {kBoardBottom.x, bottom, kBoardBottom.width, 4}, player);
        BlitElement(OSD_HBAR_END2, {kBoardBottomEnd.x, bottom, 4, 4}, player);
        BlitElement(OSD_VBAR, {kLeftLine.x, kLeftLine.y, 4, static_cast<std::int16_t>(bottom - kLeftLine.y)}, player);
    }
    for (int place = 0; place < places; ++place) {
        const std::int32_t who = gNetRanking.anPlace[place];
        if (who == kEmptyPlace)
            continue;
        BlitElement(who == kLocalPlace ? OSD_GREY2 : OSD_GREY_BAR, BoardRow(place), player);
        // The car number picks a badge from a table, so one that is out of range is shown as car
        // 0.
        const int car = gNetRanking.auCar[place] < kOsdCarIndices ? gNetRanking.auCar[place] : 0;
        BlitElement(kOsdCarLogo[car],
                    {kNetLogoX, static_cast<std::int16_t>(kLogoY + kBoardRowHeight * place), kLogoWidth, kLogoHeight},
                    player);
    }
    // Past the rows, as the position board names its rivals: a name at a row's left end would run
    // under the badge after three letters.
    for (int place = 0; place < places; ++place) {
        const std::int32_t who = gNetRanking.anPlace[place];
        if (who == kEmptyPlace)
            continue;
        const char* name = who == kLocalPlace ? gpGame_Data->aPlayers[0].szName : gpGame_Data->NetPlayers.aPlayers[who].szName;
        char bounded[kPlayerNameSize];
        std::snprintf(bounded, sizeof bounded, "%s", name);
        PrintBoardName(kNetBoardTextY[place], bounded, player);
    }
}

// Reports the local stage time to all the other machines, once. DrawStageEndMessage calls this at
// every draw, and gboStatsSent stops the repeats until Osd_ResetTimers clears it for the next
// stage.
void SendStageEnd()
{
    if (gboStatsSent)
        return;
    const NetStageEndMsg message{NET_MSG_STAGE_END, static_cast<std::uint32_t>(gnStoredStageTime[0]), {}};
    SendData(&message, sizeof message, QV_SEND_GUARANTEED, NET_TO_ALL);
    gboStatsSent = TRUE;
}

// --- Progress ----------------------------------------------------------------------------

std::int32_t MarkerProgress(int player)
{
    if (gnNumCatsEyes == 0)
        return 0;
    const CATS_EYE_PLAYER& state = gaCatsEyePlayer[player];
    if (PlayerStageFinished(player) || state.nLapsLeft <= 0)
        return kOne;
    return QvFixedDiv(state.nCurrent * kOne, gnNumCatsEyes * kOne);
}

bool RaceRunning()
{
    if (gboInRallySchool)
        return !gboSchoolRunEnded;
    return GetGameState() != GAME_STATE_END_STAGE && !(gpGame_Data->uFlags & GAME_FLAG_DEMO);
}

// Turns a progress fraction into a height, measured down from the bar's top: 0 gives the full
// length and 1.0 gives 0. With the modern length of 300, a quarter of the way is 225.
std::int16_t BarY(std::int32_t fraction)
{
    return static_cast<std::int16_t>(gnProgressBarLength - ((gnProgressBarLength * fraction) >> 16));
}

// Colours the bar from the start up to the last split passed, one section per split, then marks
// the splits with ticks. The sections rely on ganSplitFraction rising from split to split, since
// the first one not yet passed ends the loop.
void DrawSplitSections(int player)
{
    const OSD_PLAYER& osd = gaOsdPlayer[player];
    std::int16_t previous = static_cast<std::int16_t>(BarY(0) + kBarTop);
    for (int split = 0; split < gnSplitRows && split < kOsdSplits; ++split) {
        const std::int32_t f = ganSplitFraction[split];
        if (f >= osd.nProgress)
            break;
        const std::int16_t top = static_cast<std::int16_t>(BarY(f) + kBarTop);
        // A split at the same height as the one before has no section to draw.
        if (previous > top) {
            // Only a result of 1 is green. Both 255, set for a slower split, and 0, left by the
            // reset, come out red.
            const bool gained = osd.auSplitResult[split] == 1;
            BlitElement(gained ? OSD_GREEN : OSD_RED, {kBarX, top, kBarWidth, static_cast<std::int16_t>(previous - top)},
                        player, gained ? kHalfGreen : kHalfRed);
        }
        previous = top;
    }
    const std::int16_t down = gScreenClass == OSD_CLASS_320 ? 1 : 0;
    const std::int16_t right = gScreenClass == OSD_CLASS_512 ? 2 : 0;
    for (int split = 0; split < gnSplitRows && split < kOsdSplits; ++split) {
        const std::int32_t f = ganSplitFraction[split];
        if (f <= kLowestTick || f > kHighestTick)
            continue;
        // The rise of 2 centres the 4-unit tick on its split. The low and middle screen classes
        // add small nudges of their own, up by 1 and right by 2.
        const std::int16_t y = static_cast<std::int16_t>(BarY(f) + kBarTop - kTickRise - down);
        BlitElement(OSD_WHITE, {static_cast<std::int16_t>(kBarX + right), y, kBarWidth, 4}, player);
    }
}

void DrawDot(int image, std::int32_t progress, int player)
{
    // No kBarTop is added: half of the 32-unit dot is 16, the same amount, so the dot's centre
    // falls on the point of the bar that its progress marks. Across, 610 + 16 is the middle of the
    // 10-unit bar at 621.
    BlitElement(image, {kDotX, BarY(progress), kDotSize, kDotSize}, player);
}

// In split screen the bar runs along the divide with both players' dots, the leader's on top.
void DrawSharedBar()
{
    // The bar is drawn only with player 0, so player 1's dot uses the progress last stored for it
    // by Osd_UpdateGauges or its own earlier draw.
    const std::int32_t progress[2] = {gaOsdPlayer[0].nProgress, gaOsdPlayer[1].nProgress};
    const int leader = progress[1] > progress[0] ? 1 : 0;
    const int order[2] = {1 - leader, leader};
    const QV_BLIT_RECT band = Stacked() ? QV_BLIT_RECT{0, 234, 640, 12} : QV_BLIT_RECT{314, 0, 14, 480};
    const QV_BLIT_RECT scaled = Osd_ScaleRect(band);
    Blit(gFiles.apCommon[OSD_WHITE], gFiles.aCommonSource[OSD_WHITE], scaled, kBandColour);
    for (int p : order) {
        const int image = p == 0 ? OSD_RED_SPOT : OSD_GREEN_SPOT;
        const QV_BLIT_RECT dot =
            Stacked() ? QV_BLIT_RECT{static_cast<std::int16_t>(((620 * progress[p]) >> 16) - 6), 224, kDotSize, kDotSize}
                      : QV_BLIT_RECT{306, static_cast<std::int16_t>(((460 * (kOne - progress[p])) >> 16) - 6),
                                     kDotSize, kDotSize};
        const QV_BLIT_RECT at = Osd_ScaleRect(dot);
        Blit(gFiles.apCommon[static_cast<std::size_t>(image)], gFiles.aCommonSource[static_cast<std::size_t>(image)], at,
             kWhite);
    }
}

void DrawWrongWay(int player)
{
    std::uint8_t& timer = gaCatsEyePlayer[player].uWrongWayTimer;
    if (timer == 0)
        return;
    // Counted down before the school test, so a warning raised during the introduction runs out
    // there and does not appear late, when the lesson starts.
    --timer;
    if (gboInRallySchool && !(gboSchoolIntroOver && gboSchoolLessonStarted))
        return;
    std::int32_t x = 0;
    std::int32_t y = 0;
    Osd_MessagePosition(player, &x, &y);
    QvSetTextBlitOrder(BLIT_TO_FRONT);
    if (gFiles.apFont[OSD_FONT_OPTION] != nullptr && d2d != nullptr)
        QvPrintTextScaled(x, y, QvGetText(kWrongWayText), gFiles.apFont[OSD_FONT_OPTION], &d2d->BackSurface, kRed,
                          kCentred);
    QvSetTextBlitOrder(BLIT_TO_MIDDLE);
}

void DrawProgress(int player)
{
    if (!RaceRunning())
        return;
    OSD_PLAYER& osd = gaOsdPlayer[player];
    // Stored before the display mode is looked at, since DrawSharedBar reads both players' values.
    osd.nProgress = MarkerProgress(player);
    DrawWrongWay(player);
    if (DisplayMode() != kDisplayFull)
        return;
    if (SplitScreen()) {
        if (player == 0)
            DrawSharedBar();
        return;
    }
    if (!gboInRallySchool)
        DrawSplitSections(player);
    // On a super-special stage the car in slot 1 gets a dot on the same bar. The player's red dot
    // is drawn last, so it stays visible when the two meet.
    if (IsSuperSpecialStage() && !gboInRallySchool && !TimeTrial() && !gboNetworkGame)
        DrawDot(OSD_GREEN_SPOT, MarkerProgress(1), player);
    if (gboNetworkGame) {
        for (int i = 0; i < kNetPlayers; ++i)
            if (NetPlayerActive(i))
                DrawDot(OSD_GREEN_SPOT, gNetRanking.anProgress[i], player);
    }
    DrawDot(OSD_RED_SPOT, osd.nProgress, player);
}

// --- Gauge values ------------------------------------------------------------------------

void TakePosition(int player)
{
    OSD_PLAYER& osd = gaOsdPlayer[player];
    const int split = gaCatsEyePlayer[player].nSplitIndex;
    if (!PositionsTaken() || split < 0 || split >= gnSplitRows)
        return;
    const SPLIT_ROW& row = gaSplitRow[split];
    const int searched = std::min(SkillLevel() == 0 ? 8 : kSplitRowEntries, row.nEntries);
    const int bit = PlayerBit(player);
    for (int i = 0; i < searched; ++i) {
        if (row.aEntry[i].nWho == bit) {
            osd.uPosition = static_cast<std::uint8_t>(i);
            break;
        }
    }
    if (osd.uPosition == kNoPosition)
        return;
    int field = SkillLevel() == 0 ? 8 : kRivalSlots;
    if (IsTwoPlayerAlternate() && !gboInRallySchool && guCurrentPlayer == 0)
        --field;
    const int b = std::min<int>(osd.uPosition, field - 1);
    // The window normally puts the player in its second row and stops at either end of the field.
    // With a field of 8, place 0 shows 0 to 3 with row 0 marked, place 5 shows 4 to 7 with row 1
    // marked, and places 6 and 7 keep that window and mark rows 2 and 3.
    int first = b - 1;
    osd.uBoardHighlight = 1;
    if (b == 0) {
        first = 0;
        osd.uBoardHighlight = 0;
    } else if (b >= field - 2) {
        first = field - kBoardRows;
        osd.uBoardHighlight = static_cast<std::uint8_t>(b == field - 1 ? 3 : 2);
    }
    for (int j = 0; j < kBoardRows; ++j) {
        const int at = std::clamp(first + j, 0, kSplitRowEntries - 1);
        osd.auBoardRow[j] = static_cast<std::uint8_t>(at);
        if (split >= 1) {
            osd.auBoardIdentity[j] = static_cast<std::uint8_t>(row.aEntry[at].uIdentity & 0xFF);
            // An nWho of 2 is a rival from the driver roster; other values are players, for whom
            // RowCarIndex reads the identity as a car index. At split 0 no names are filled in,
            // which makes DrawBoard show empty rows.
            osd.anBoardFlag[j] = row.aEntry[at].nWho != 2 ? 1 : 0;
        } else {
            osd.auBoardIdentity[j] = kNoBoardIdentity;
            osd.anBoardFlag[j] = 0;
        }
    }
}

std::int32_t SpeedShown(const CAR_DYNAMICS& car)
{
    // A car speed of 1.0 is 67 miles an hour, or 107 kilometres an hour. Fractions are cut off,
    // and anything below 1, reversing included, shows as 0.
    std::int32_t speed = QvFixedMul(car.nSpeed, kMilesPerHour);
    if (Kilometres())
        speed = QvFixedMul(speed, kKilometresPerMile);
    return speed < kOne ? 0 : speed >> 16;
}

}  // namespace

// Place by place, the player furthest along the markers, the earlier of two at one marker.
void RankNetworkPlayers()
{
    bool placed[kNetPlayers] = {};
    bool localPlaced = false;
    // The local player is not counted in gnNetPlayers, hence the 1 added; the cap keeps the places
    // inside the ranking's arrays.
    const int places = std::min(1 + std::max(gnNetPlayers, 0), kNetRacePlaces);
    gNetRanking.nPlaces = places;
    for (int i = 0; i < kNetPlayers; ++i)
        gNetRanking.anProgress[i] = MarkerFraction(gaNetRemoteCar[i].nReportedMarker);
    for (int place = 0; place < places; ++place) {
        std::int32_t candidate = kEmptyPlace;
        std::int32_t marker = -1;
        std::uint32_t time = 0;
        // The local player enters the ranking only after passing a first marker. Standing as first
        // candidate also settles ties: a remote car with the same marker and the same time does
        // not displace it.
        if (!localPlaced && gnLeadStampIndex > -1) {
            candidate = kLocalPlace;
            marker = gnLeadStampIndex;
            time = static_cast<std::uint32_t>(gnLeadStampTime);
        }
        for (int i = 0; i < kNetPlayers; ++i) {
            if (placed[i] || !NetPlayerActive(i))
                continue;
            const NET_REMOTE_CAR& car = gaNetRemoteCar[i];
            // The marker decides first and the earlier time second. With the local player at
            // marker 12 at 5000, slot 2 at marker 12 at 4800 and slot 0 at marker 9, the order is
            // slot 2, local, slot 0. A car whose marker is still -1 beats nothing, so its place
            // stays empty.
            if (car.nReportedMarker > marker ||
                (candidate != kEmptyPlace && car.nReportedMarker == marker && car.uReportedMarkerTime < time)) {
                candidate = i;
                marker = car.nReportedMarker;
                time = car.uReportedMarkerTime;
            }
        }
        gNetRanking.anPlace[place] = candidate;
        if (candidate == kLocalPlace) {
            localPlaced = true;
            gNetRanking.auCar[place] = static_cast<std::uint8_t>(gpGame_Data->aPlayers[0].uCarType & 0x0F);
        } else if (candidate >= 0) {
            placed[candidate] = true;
            gNetRanking.auCar[place] = static_cast<std::uint8_t>(gpGame_Data->NetPlayers.aPlayers[candidate].uCarType & 0x0F);
        }
    }
}

BOOL gboPlayerActive[2] = {};
BOOL gboOsdDebug = FALSE;
BOOL gboStatsSent = FALSE;
BOOL gboStageEndMessage[2] = {};
QV_TEXTURE* gpCountdownTexture = nullptr;
QV_TEXTURE* gpStartSignTexture = nullptr;
QV_FONT* gpOsdTitleFont = nullptr;
OSD_PLAYER gaOsdPlayer[kOsdPlayers] = {};
OSD_NET_RANKING gNetRanking = {};
CALL_SLOTS gaCallSlots[kOsdPlayers] = {};
std::int32_t gnProgressBarLength = kModernBarLength;
char gszOsdTrackName[64] = "NO TRACK";

// Keeps the last part of a path, in capitals, as the track's name. The capitals are written into
// the caller's string, which must therefore be writable: "tracks/pass.trk" becomes
// "tracks/PASS.TRK" and the name is "PASS.TRK". A null or empty path gives "NO TRACK", and long
// names are cut to 63 characters.
void Osd_SetTrackName(char* path)
{
    if (path == nullptr || path[0] == '\0') {
        std::snprintf(gszOsdTrackName, sizeof gszOsdTrackName, "NO TRACK");
        return;
    }
    char* last = path;
    for (char* c = path; *c != '\0'; ++c)
        if (*c == '\\' || *c == '/')
            last = c + 1;
    for (char* c = last; *c != '\0'; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    std::snprintf(gszOsdTrackName, sizeof gszOsdTrackName, "%s", last);
}

// The car index is the low four bits of uCarType. The school uses one fixed car whatever the
// player chose, and the mask on the driver number keeps it to entries 0 and 1.
int Osd_PlayerCarIndex(int player)
{
    if (gboInRallySchool)
        return kSchoolCarIndex;
    return gpGame_Data->aPlayers[DriverOfSlot(player) & 1].uCarType & 0x0F;
}

void Osd_Initialise()
{
    Osd_ResetTimers();
    // Emptied before any load, because LoadFont and the set-up functions take a filled entry as
    // already loaded; a pointer left from the last stage would stop the fresh load. The screen
    // class must also be known first, as it chooses the folders.
    gFiles = {};
    gScreenClass = OsdScreenClass(ScreenWidth());
    gpStartSignTexture = gpCountdownTexture = nullptr;
    // The demo's prompt is printed in the display's title font, which the last stage's screen
    // reset took away with the others.
    gpOsdTitleFont = LoadFont(OSD_FONT_OPTION);
    if (gpGame_Data->uFlags & GAME_FLAG_DEMO) {
        DemoLogo_Init();
        return;
    }
    const int players = PlayersShown();
    for (int player = 0; player < players; ++player) {
        if (IsTwoPlayerAlternate())
            QvLog(QvFormatString("Two Player Alt : %d", guCurrentPlayer));
        QvLog(QvFormatString("Loading %d Player OSD of %d", player, players));
        OSD_PLAYER& osd = gaOsdPlayer[player];
        osd.boClassic = IsClassicCar(Osd_PlayerCarIndex(player));
        QvLog(osd.boClassic ? "Classic OSD" : "Modern OSD");
        // There is one length for both players, so the last one set up decides it. That is enough,
        // because split screen draws the shared bar and does not use this length.
        gnProgressBarLength = osd.boClassic ? kClassicBarLength : kModernBarLength;
        if (osd.boClassic)
            SetUpClassic();
        else
            SetUpModern();
    }
    SetUpCommon();
    gpStartSignTexture = LoadTexture(kOsdStartSignImage, nullptr);
    gpCountdownTexture = LoadTexture(kOsdCountdownImage, nullptr);
    gFiles.pCallIcons = LoadTexture(kOsdCallIconImage, nullptr);
    ResetCallIcons();
}

// Returns both players' display state to that of a stage not yet begun. Clearing gboStatsSent
// belongs here too: without it SendStageEnd would stay silent on the next stage.
void Osd_ResetTimers()
{
    CatsEyes_ResetPlayers();
    for (int p = 0; p < kOsdPlayers; ++p) {
        gaCallSlots[p] = {{kNoCallIcon, kNoCallIcon}, 0};
        OSD_PLAYER& osd = gaOsdPlayer[p];
        osd.ShownCalls = gaCallSlots[p];
        for (int row = 0; row < kBoardRows; ++row) {
            osd.auBoardIdentity[row] = kNoBoardIdentity;
            osd.anBoardFlag[row] = 0;
        }
        osd.uPosition = kNoPosition;
        // Equal to uPosition, so that FlashPosition sees no change until TakePosition finds a
        // first place.
        osd.uPositionDrawn = kNoPosition;
        osd.nFlashTimer = 0;
        std::fill(std::begin(osd.auSplitResult), std::end(osd.auSplitResult), std::uint8_t{0});
        osd.nCallHoldTimer = 0;
        std::memcpy(osd.aPositionColour, kWhite, sizeof osd.aPositionColour);
    }
    gNetRanking = {};
    gboStatsSent = FALSE;
    ResetCallIcons();
}

// Scales a design rectangle to the screen. Each value is rounded down on its own, so thin lines
// lose a little: a 4-unit line is 3 pixels wide on a 512 screen and 2 on a 320 one.
QV_BLIT_RECT Osd_ScaleRect(const QV_BLIT_RECT& rect)
{
    const int w = ScreenWidth();
    const int h = ScreenHeight();
    return {static_cast<std::int16_t>(rect.x * w / 640), static_cast<std::int16_t>(rect.y * h / 480),
            static_cast<std::int16_t>(rect.width * w / 640), static_cast<std::int16_t>(rect.height * h / 480)};
}

void Osd_UpdateGauges(int player)
{
    if (!ValidPlayer(player))
        return;
    NoInterruptSection section;
    OSD_PLAYER& osd = gaOsdPlayer[player];
    osd.boClassic = IsClassicCar(Osd_PlayerCarIndex(player));
    const CAR_DYNAMICS& car = gaCarDynamics[player];
    const CAR_MECHANICS& mechanics = gaCarMechanics[player];
    const std::int32_t revs = mechanics.nMaxRevs != 0 ? QvFixedDiv(mechanics.nRevs, mechanics.nMaxRevs) : 0;
    // nRevs has two meanings, and the drawing must follow the same boClassic: the modern sheet
    // takes the fraction of full revs, the classic needle an angle from -18 degrees at rest to 2
    // at full revs.
    osd.nRevs = osd.boClassic ? ((revs * 20) >> 16) - 18 : revs;
    osd.nSpeed = SpeedShown(car);
    if (osd.boClassic)
        osd.nSpeed = osd.nSpeed * 180 / 100;
    osd.nGear = mechanics.nGear;
    TakePosition(player);
    osd.nProgress = MarkerProgress(player);
    if (gboNetworkGame)
        RankNetworkPlayers();
}

void Osd_DrawPlayer(int player)
{
    if (!ValidPlayer(player) || d2d == nullptr)
        return;
    NoInterruptSection section;
    // Neither the podium nor a viewport playing a replay has a display, and none of the timers
    // counted by the drawing moves on there.
    if (boThisIsPodiumStage || (gpreplViewport[player] != nullptr && gpreplViewport[player]->boPlaying))
        return;
    DrawEventMessage(player);
    const int mode = DisplayMode();
    if (mode != kDisplayNothing) {
        if (gaOsdPlayer[player].boClassic)
            DrawClassicGauges(player);
        else
            DrawModernGauges(player);
    }
    if (!SplitScreen() && mode == kDisplayFull)
        DrawFrame(player);
    if (IsBonusBit(36, 6))
        DrawBonusMeter(player);
    // In a one-player super-special stage slot 1 is not a second player, so it gets no icons,
    // place or progress of its own; DrawProgress shows it as a dot on player 0's bar.
    if (IsSuperSpecialStage() && !gboInRallySchool && player == 1 && !IsTwoPlayerGame())
        return;
    // Drawing the icons also moves them and runs the hold timer, so leaving them out in the pause
    // state freezes both.
    if (GetGameState() != GAME_STATE_PAUSE && (gpGame_Data->Options.Graphics.uDisplayBits & GRAPHICS_CALL_ICONS))
        DrawCallIcons(player);
    // Comes before the board and the split-screen place, which use the colour and timer it sets.
    FlashPosition(player);
    if (mode == kDisplayFull && !SplitScreen() && !gboInRallySchool && (!TimeTrial() || gboNetworkGame)) {
        if (gboNetworkGame)
            DrawNetworkBoard(player);
        else if (PositionsTaken())
            DrawBoard(player);
    }
    if (SplitScreen() && !TimeTrial())
        DrawSplitScreenPosition(player);
    DrawProgress(player);
}

// Draws the end of the stage while the countdown runs, and decides when the stage is over. In a
// network race the table of finishers takes the place of the message.
void DrawStageEndMessage(int player)
{
    if (!ValidPlayer(player))
        return;
    NoInterruptSection section;
    if (gboNetworkGame)
        SendStageEnd();
    const std::int32_t countdown = gnEndCountdown[player];
    // Fades the message in as the countdown falls: at 100 alpha is 0, at 75 it is 128, and from 50
    // down it is 255. Above 100 the sum goes negative, which the clamp below turns into 0.
    const int alpha = countdown > kEndMessageFadeTicks
                          ? 255 - (countdown - kEndMessageFadeTicks) * 255 / kEndMessageFadeTicks
                          : 255;
    // Split screen waits for both players' countdowns. A single view waits for its own and, in a
    // network race, also until NetPlay_AllSentStats agrees, so the table is not taken away before
    // the other times are in.
    if (SplitScreen() ? gnEndCountdown[0] <= 0 && gnEndCountdown[1] <= 0
                      : countdown <= 0 && (!gboNetworkGame || NetPlay_AllSentStats()))
        gboStageOver = TRUE;
    // Done on the first draw only, so the car's sound level is set to 0 once and not at every
    // frame.
    if (!gboStageEndMessage[player]) {
        gboStageEndMessage[player] = TRUE;
        CarSound_SetLevel(0, player);
    }
    QvSetTextBlitOrder(BLIT_TO_FRONT);
    if (gboNetworkGame) {
        DrawRallyResultsTable();
        QvSetTextBlitOrder(BLIT_TO_MIDDLE);
        return;
    }
    std::int32_t x = 0;
    std::int32_t y = 0;
    Osd_MessagePosition(player, &x, &y);
    const BYTE colour[4] = {255, 255, 255, static_cast<BYTE>(std::clamp(alpha, 0, 255))};
    if (gFiles.apFont[OSD_FONT_OPTION] != nullptr && d2d != nullptr)
        QvPrintTextScaled(x, y, QvGetText(kStageEndText), gFiles.apFont[OSD_FONT_OPTION], &d2d->BackSurface, colour,
                          kCentred);
    QvSetTextBlitOrder(BLIT_TO_MIDDLE);
}

void Osd_SetSplitReached(int split, int faster, int player)
{
    if (!ValidPlayer(player) || split < 0 || split >= kOsdSplits)
        return;
    // 1 stands for faster and 255 for not faster, leaving 0 for a split not yet reached. Split 0
    // is never marked as faster, whatever the caller passes.
    gaOsdPlayer[player].auSplitResult[split] = faster && split >= 1 ? 1 : 255;
}

// Takes the oldest call out of the live slots. Slot 0 is the one that goes, and slot 1 moves down
// into it; the icon number serves to clear the lifetime, so that the same icon slides in afresh
// when it is next called.
void Osd_RemoveCallArrow(int icon, int player)
{
    if (!ValidPlayer(player) || icon < 0 || icon >= kCallIcons)
        return;
    CALL_SLOTS& slots = gaCallSlots[player];
    if (slots.nCount <= 0)
        return;
    gaCatsEyePlayer[player].anCallLife[icon] = 0;
    if (slots.nCount >= 2) {
        slots.anIcon[0] = slots.anIcon[1];
        slots.anIcon[1] = kNoCallIcon;
    } else {
        slots.anIcon[0] = kNoCallIcon;
    }
    --slots.nCount;
}

void Osd_MessagePosition(int player, std::int32_t* x, std::int32_t* y)
{
    *x = kOne / 2;
    *y = 0x4CCD;
    if (!SplitScreen())
        return;
    if (Stacked()) {
        *y = player == 0 ? 0x2666 : 0xA666;
    } else {
        *x = player == 0 ? kOne / 4 : 3 * kOne / 4;
    }
}

void Osd_UpdateBonusMeter(int player)
{
    if (!ValidPlayer(player) || !IsBonusBit(36, 6))
        return;
    // The counter's range is split at 3.6 of its 4 seconds. At 50 ticks a second those are 180 and
    // 200.
    const std::int32_t charged = 36 * TicksPerSecond() / 10;
    const std::int32_t fired = 4 * TicksPerSecond();
    const std::int32_t c = gaCarDynamics[player].uHopCounter;
    // Above 180 the meter covers the last 20 ticks: full at 200, half at 190. From 180 down it
    // refills over the rest: empty at 180, half at 90, full at 0. The clamp takes care of a
    // counter outside 0 to 200.
    std::int32_t meter = c > charged ? kOne - ((fired - c) << 16) / (fired - charged) : kOne - (c << 16) / charged;
    gaOsdPlayer[player].nBonusMeter = std::clamp(meter, 0, kOne);
}
