/*
 * Loads the fonts, pictures and sounds of the service screen and draws it. LoadSetupRepairImages
 * fills the font and surface pointers, which are null until then, and picks the stage pictures and
 * plaque by the current event, so the event must be settled first. DrawSetupRepairFrame has to
 * come before the menu callbacks in a frame, because its backdrop would cover them. The callback
 * of the current menu also draws the sections beside it. Rows hand their position on through
 * gnRowY, and places are 16.16 fractions of the screen, so the layout follows the display size.
 */
#include "game/hud/setuprepairdraw.h"

#include "common/gamedata.h"
#include "common/records.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/image.h"
#include "engine/sys/language.h"
#include "engine/sys/qsnd.h"
#include "engine/sys/surf.h"
#include "engine/sys/text.h"
#include "engine/sys/timer.h"
#include "game/car/gamebits.h"
#include "game/flow/saveslots.h"
#include "game/flow/stagecond.h"
#include "game/hud/setuprepair.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSource = "Game/C_Files/SetupRepDraw";

// Turns a share of the screen into 16.16 fixed point, dropping what is left over: 0.29 x 65536 =
// 19005.44 becomes 19005.
constexpr std::int32_t Fraction(double value)
{
    return static_cast<std::int32_t>(value * 65536);
}

// Indexes both kFontFiles and gapFont, so a new font needs its file name at the same place in the
// table.
enum SETUP_FONT {
    FONT_DIG_GREEN,
    FONT_DIG_GREY,
    FONT_DIG_WHITE_GREEN,
    FONT_DIG_RED,
    FONT_TRIP_WHITE,
    FONT_TRIP_WHITE_GREEN,
    FONT_TRIP_GREY,
    FONT_TRIP_DARK_GREEN,
    FONT_TRIP_GREEN,
    FONT_TRIP_YELLOW,
    FONT_TRIP_YELLOW_GREEN,
    kSetupFonts
};
constexpr const char* kFontFiles[kSetupFonts] = {
    "fonts\\diggreen.fon", "fonts\\diggrey.fon", "fonts\\digwg.fon",   "fonts\\digred.fon",
    "fonts\\tripwhi.fon",  "fonts\\tripwg.fon",  "fonts\\tripgrey.fon", "fonts\\tripdgre.fon",
    "fonts\\tripgre.fon",  "fonts\\tripyel.fon", "fonts\\tripyg.fon",
};

enum SECTION_ICON { ICON_BRAKES, ICON_ELECTRIC, ICON_ENGINE, ICON_GEAR, ICON_STEER, ICON_SUSPENSION, ICON_WHEEL,
                    kSectionIcons };
constexpr const char* kIconNames[kSectionIcons] = {"brakes", "electric", "engine", "gear", "steer", "suspen", "wheel"};
// By SETUP item and by REPAIR group.
constexpr int kSetupIcons[kSetupPairs] = {ICON_WHEEL, ICON_SUSPENSION, ICON_BRAKES, ICON_STEER, ICON_GEAR};
constexpr int kRepairIcons[kRepairGroups] = {ICON_ELECTRIC, ICON_STEER, ICON_BRAKES, ICON_ENGINE, ICON_GEAR};

// Must keep the order of SETUP_SOUND, since LoadSetupRepairSounds loads the files in the order of
// this table.
constexpr const char* kSoundFiles[kSetupSounds] = {"UPDOWN.WAV", "TOGGLE.WAV", "FORWARD.WAV",
                                                   "BACK.WAV",   "DO.WAV",     "UNDO.WAV"};
constexpr int kSampleRate = 22050;
constexpr int kSampleBits = 16;

// Country 8 has no folder of its own; CountryFolder gives null for it and the path functions then
// report that there is no picture.
constexpr int kFolderCountries = 8;
constexpr const char* kCountryFolders[kFolderCountries] = {"nz", "gr", "mc", "aus", "sw", "co", "in", "uk"};
constexpr const char* kSchoolFolder = "uk";
constexpr int kSecretStages = 4;
constexpr const char* kSecretPictures[kSecretStages] = {"Danger.bmp", "MileHigh.bmp", "KorVal.bmp", "Trout.bmp"};
constexpr const char* kSecretPlaques[kSecretStages] = {
    "secret\\plaque\\Danger\\dang%.2d.bmp", "secret\\plaque\\MileHigh\\mile%.2d.bmp",
    "secret\\plaque\\Morvat\\Morvat%.2d.bmp", "secret\\plaque\\Trout\\Trout%.2d.bmp"};

// The top left pixel of each dial segment on the back surface. Unlike the rest of the layout these
// are plain pixels and do not scale with the display.
constexpr std::int16_t kDialPositions[kDialSegments][2] = {
    {88, 115}, {96, 115}, {102, 120}, {107, 127}, {111, 133}, {114, 141}, {117, 148}, {117, 156},
    {114, 163}, {113, 171}, {107, 177}, {101, 182}, {95, 185},  {88, 188},  {81, 189},  {72, 189},
    {65, 186}, {59, 182},  {52, 177},  {48, 169},  {45, 163},  {43, 155},  {43, 147},  {45, 139},
    {47, 133}, {52, 127},  {57, 122},  {64, 118},  {71, 115},  {79, 113},
};
// One full swing of the arrows in pixels, out to 7 and back. It ends on 1 because the next step
// wraps to the leading 0, so no position is held twice.
constexpr int kBounce[] = {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1};
constexpr DWORD kBounceStepMs = 15;
constexpr int kArrowGap = 8;
constexpr int kLastPlaqueFrame = kPlaqueFrames - 1;

// In the alignment codes the high digit gives the row, 1 for top and 2 for middle, and the low
// digit the column, 1 for left, 2 for centre and 3 for right.
constexpr int kLeftTop = 0x11;
constexpr int kRightTop = 0x13;
constexpr int kCentreTop = 0x12;
constexpr int kLeftMiddle = 0x21;
constexpr int kCentreMiddle = 0x22;
constexpr int kRightMiddle = 0x23;

constexpr BYTE kFrameGreen[3] = {24, 75, 0};
constexpr BYTE kWhite[4] = {255, 255, 255, 255};
constexpr BYTE kFlickerGrey = 225;
// The first index is 1 while the repair menu is current; the second is the BAR_COLOUR from
// ConditionSegmentColour, so the three colours must stay in that enum's order.
constexpr BYTE kBarColours[2][3][3] = {
    {{75, 75, 75}, {131, 131, 131}, {19, 19, 19}},
    {{63, 255, 8}, {255, 255, 9}, {12, 37, 0}},
};
constexpr int kSectionLineLength = 275;
constexpr int kHighlightWidth = 275;
constexpr int kHighlightHeight = 16;
constexpr int kSegmentWidth = 2;
constexpr int kSegmentHeight = 10;
constexpr int kSegmentPitch = 3;

constexpr std::int32_t kColumnTime = Fraction(0.29);
constexpr std::int32_t kColumnCost = Fraction(0.365);
constexpr std::int32_t kColumnName = Fraction(0.41);
constexpr std::int32_t kColumnValue = Fraction(0.54);
constexpr std::int32_t kSetupTop = Fraction(0.19);
constexpr std::int32_t kRepairTop = Fraction(0.525);

enum Texts {
    kTextContinue = 5,
    kTextSetupHeading = 27,
    kTextItemHeading = 29,
    kTextSettingHeading = 30,
    kTextRepairHeading = 31,
    kTextConditionHeading = 32,
    kTextDriver = 34,
    kTextTime = 35,
    kTextEvent = 36,
    kTextStage = 37,
    kTextFirstItemName = 38,
    kTextSchool = 46,
    kTextFirstLevel = 47,
    kTextEasyTask = 51,
    kTextHarderTask = 54,
    kTextFirstCountry = 60,
    kTextSuperSpecial = 68,
    kTextPreviewHeading = 249,
    kTextInfoHeading = 261,
    kTextSecret = 303,
    kTextFirstSecretStage = 304,
};
// The text of a choice is its item's base plus the choice, so the gaps between bases must match
// kSetupChoices. Brakes, item 2, with choice 1 use text 152 + 1 = 153 for the name and 170 + 1 =
// 171 for the description.
constexpr int kChoiceNameBases[kSetupPairs] = {145, 149, 152, 155, 158};
constexpr int kChoiceDescriptionBases[kSetupPairs] = {163, 167, 170, 173, 176};

constexpr int kPathSize = 260;
constexpr int kLineSize = 160;

QV_FONT* gapFont[kSetupFonts] = {};
QV_SURFACE* gpBackdrop = nullptr;
QV_SURFACE* gapDial[kDialSegments] = {};
QV_SURFACE* gapIcon[kSectionIcons] = {};
QV_SURFACE* gpLeftArrow = nullptr;
QV_SURFACE* gpRightArrow = nullptr;
QV_SURFACE* gapStagePicture[kStagePictures] = {};
QV_SURFACE* gapPlaque[kPlaqueFrames] = {};
QV_SURFACE* gpBarColour = nullptr;

// Drawing state: the running y of the rows, the arrows' bounce and the plaque's frame.
std::int32_t gnRowY = 0;
int gnBouncePhase = 0;
DWORD guLastBounceMs = 0;
int gnPlaqueFrame = 0;
BOOL gboDigitsWhite = FALSE;

int Width()
{
    return static_cast<int>(d2d->Width);
}

int Height()
{
    return static_cast<int>(d2d->Height);
}

// The product is taken in 64 bits so that it cannot overflow before the shift. On a display 640
// wide, 0.29 gives 19005 x 640 >> 16 = 185.
int PixelX(std::int32_t fraction)
{
    return static_cast<int>((static_cast<std::int64_t>(fraction) * Width()) >> 16);
}

int PixelY(std::int32_t fraction)
{
    return static_cast<int>((static_cast<std::int64_t>(fraction) * Height()) >> 16);
}

bool Current(const QV_MENU* menu)
{
    return gSetupRepair.pCurrentMenu == menu;
}

bool ChoiceMenuCurrent()
{
    // Has to be a reference: Current compares addresses, and a copy of the menu would never match.
    for (const QV_MENU& menu : SetupChoiceMenus) {
        if (Current(&menu))
            return true;
    }
    return false;
}

// The fade scales every colour but the images'.
void Faded(const BYTE (&rgb)[3], BYTE (&out)[4])
{
    // A level of 65536 leaves the colour as it is, and 32768 halves it: 75 becomes 37. The level
    // must stay within 0 to 65536, or the cast to BYTE wraps.
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<BYTE>((rgb[c] * gSetupRepair.nFadeLevel) >> 16);
    out[3] = 255;
}

// Every text colour is faded.
int Print(std::int32_t x, std::int32_t y, const char* text, int font, const BYTE* colour, int alignment)
{
    // Only three components are read, and the alpha always comes from Faded, so a colour passed in
    // needs no meaningful fourth byte.
    const BYTE rgb[3] = {colour[0], colour[1], colour[2]};
    BYTE faded[4];
    Faded(rgb, faded);
    // Callers take the result as the y at which the next line of text starts, again as a fraction
    // of the height.
    return QvPrintTextScaled(x, y, text, gapFont[font], &d2d->BackSurface, faded, alignment);
}

// A picture that could not be loaded is left out of the frame, so callers need not test their
// surfaces unless they read the size.
void Blit(QV_SURFACE* surface, int x, int y)
{
    if (surface != nullptr)
        QvBlitToBackSurface(surface, x, y, 0, 0);
}

// Draws the colour exactly as given; a caller that wants the fade must run the colour through
// Faded first.
void Fill(int x, int y, int width, int height, const BYTE* colour)
{
    QV_RECT rect{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(width),
                 static_cast<std::int16_t>(height)};
    QvFillRectBlt(&d2d->BackSurface, &rect, colour);
}

QV_FONT* LoadFont(const char* file)
{
    void* data = QvMallocLoadFile(file, QV_PATH_CD);
    if (data == nullptr)
        return nullptr;
    // The size belongs to the file loaded last, so no other load may come between QvMallocLoadFile
    // and this call.
    QV_FONT* font = QvCreateFont(data, QvGetLastFileSize(), 0);
    QvHeapFree(data);
    return font;
}

QV_SURFACE* LoadImage(const char* file)
{
    void* data = QvMallocLoadFile(file, QV_PATH_CD);
    if (data == nullptr)
        return nullptr;
    QV_SURFACE* surface = QvImageToSurface(nullptr, data, QvGetLastFileSize(), ITS_CREATE_SURFACE | ITS_KEEP_INDICES);
    QvHeapFree(data);
    return surface;
}

const char* CountryFolder()
{
    const int country = CurrentCountry();
    return country < kFolderCountries ? kCountryFolders[country] : nullptr;
}

// Checks a result of snprintf, which returns the length the whole text would have had. A length
// equal to the size already means a cut text, as the terminator needs a place too: with 260 bytes,
// 259 characters fit.
bool Written(int written, int size)
{
    return written > 0 && written < size;
}

const char* CarName()
{
    return GetCarName(ServicedPlayer().uCarType & PLAYER_CAR_TYPE_MASK);
}

const char* Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* Line(const char* format, ...)
{
    // One buffer serves every call, so a result lasts only until the next Line. Print it before
    // formatting another, and never pass two results to one call. Longer text is cut to kLineSize
    // - 1 characters.
    static char line[kLineSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    return line;
}

void StepBounce()
{
    const DWORD now = QvGetMilliseconds();
    // The unsigned difference stays right when the millisecond counter wraps. At most one step is
    // taken per call, so a slow frame delays the swing instead of making the arrows jump.
    if (now - guLastBounceMs > kBounceStepMs) {
        gnBouncePhase = (gnBouncePhase + 1) % static_cast<int>(std::size(kBounce));
        guLastBounceMs = now;
    }
}

int Bounce()
{
    return kBounce[gnBouncePhase];
}

void DrawDial()
{
    // The shown minutes move by one per frame towards the real service time, so spending 15
    // minutes runs the dial down over 15 frames. This happens before the segments are counted, and
    // DrawMinutes later prints the same value.
    gSetupRepair.nShownMinutes += gSetupRepair.nShownMinutes > gSetupRepair.nServiceTime   ? -1
                                  : gSetupRepair.nShownMinutes < gSetupRepair.nServiceTime ? 1
                                                                                           : 0;
    const int lit = DialSegmentsLit(gSetupRepair.nShownMinutes);
    for (int k = 0; k < lit; ++k)
        Blit(gapDial[k], kDialPositions[k][0], kDialPositions[k][1]);
}

void DrawMinutes()
{
    // Flips on each call, so the digits alternate between full white and a slightly darker grey
    // from frame to frame and seem to flicker.
    gboDigitsWhite = !gboDigitsWhite;
    const BYTE grey[4] = {kFlickerGrey, kFlickerGrey, kFlickerGrey, 255};
    const BYTE* colour = gboDigitsWhite ? kWhite : grey;
    const int minutes = gSetupRepair.nShownMinutes;
    const std::int32_t y = Fraction(0.113);
    // Each digit is printed on its own at a fixed x, so the digits do not shift when their widths
    // differ. 45 minutes gives 4 here and 5 in the next call.
    Print(Fraction(0.827), y, Line("%d", minutes / 10 % 10), FONT_DIG_RED, colour, kLeftTop);
    Print(Fraction(0.8445), y, Line("%d", minutes % 10), FONT_DIG_RED, colour, kLeftTop);
    Print(Fraction(0.8605), y, ":", FONT_DIG_RED, colour, kLeftTop);
    Print(Fraction(0.867), y, "00", FONT_DIG_RED, colour, kLeftTop);
}

// Builds the event line of the header. The result lies in the buffer of Line and has to be printed
// before the next Line call.
const char* StageLine()
{
    const int country = CurrentCountry();
    const int stage = CurrentStageIndex();
    if (gboInRallySchool) {
        // Bits 3 and 4 of the school state hold the level and the bits from 5 up the task. 0x68
        // gives level 1 and task 3, which takes the task name from text 54 + 3 = 57.
        const int level = (gpGame_Data->uSchoolState >> 3) & 3;
        const int task = gpGame_Data->uSchoolState >> 5;
        return Line("%s: %s (%s)", QvGetText(kTextSchool), QvGetText(kTextFirstLevel + level),
                    QvGetText((level == 0 ? kTextEasyTask : kTextHarderTask) + task));
    }
    if (country == 8) {
        if (IsSecretStageEvent())
            return Line("%s: %s (%s)", QvGetText(kTextEvent), QvGetText(kTextSecret),
                        QvGetText(kTextFirstSecretStage + stage));
        return Line("%s: %s (%s)", QvGetText(kTextEvent), QvGetText(kTextSuperSpecial), QvGetText(kTextSuperSpecial));
    }
    // Stage index 6 is the super special and goes by that name instead of a number; the other
    // stages are shown counted from 1.
    if (stage == 6)
        return Line("%s: %s (%s)", QvGetText(kTextEvent), QvGetText(kTextFirstCountry + country),
                    QvGetText(kTextSuperSpecial));
    const char* name = GetStageName(country, stage);
    return Line("%s: %s (%s %d - %s)", QvGetText(kTextEvent), QvGetText(kTextFirstCountry + country),
                QvGetText(kTextStage), stage + 1, name != nullptr ? name : "");
}

void DrawHeader()
{
    DrawDial();
    const PLAYER_INFO& player = ServicedPlayer();
    const std::int32_t y = Fraction(0.113);
    Print(Fraction(0.29), y, Line("%s %d: %s", QvGetText(kTextDriver), gSetupRepair.uServicedPlayer + 1, player.szName),
          FONT_TRIP_YELLOW, kWhite, kLeftTop);
    Print(Fraction(0.747), y, QvGetText(kTextTime), FONT_TRIP_YELLOW, kWhite, kRightTop);
    DrawMinutes();
    Print(Fraction(0.29), Fraction(0.15), StageLine(), FONT_TRIP_YELLOW, kWhite, kLeftTop);
}

void DrawSectionIcon()
{
    if (Current(&SetupMenu) || ChoiceMenuCurrent()) {
        // While a choice menu is open, SetupMenu still holds the item it was opened from, so the
        // icon stays on the item being changed.
        const int item = SetupMenu.nCurrentItem;
        if (item >= 0 && item < kSetupPairs)
            Blit(gapIcon[kSetupIcons[item]], PixelX(Fraction(0.745)), PixelY(Fraction(0.216)));
    } else if (Current(&RepairMenu)) {
        const int item = RepairMenu.nCurrentItem;
        if (item >= 0 && item < kRepairGroups)
            Blit(gapIcon[kRepairIcons[item]], PixelX(Fraction(0.745)), PixelY(Fraction(0.551)));
    }
}

void DrawSectionFrame(std::int32_t top)
{
    BYTE colour[4];
    Faded(kFrameGreen, colour);
    // The rule under the column headings. The 3 is added after the conversion, so it stays three
    // pixels on every display size.
    Fill(PixelX(Fraction(0.29)), PixelY(top + Fraction(0.038)) + 3, kSectionLineLength, 1, colour);
    const int x = PixelX(Fraction(0.28));
    const int y = PixelY(top);
    const int w = gSetupRepair.nFrameWidth;
    const int h = gSetupRepair.nFrameHeight;
    Fill(x, y, w, 1, colour);
    Fill(x, y + h - 1, w, 1, colour);
    Fill(x, y, 1, h, colour);
    Fill(x + w - 1, y, 1, h, colour);
}

void DrawHighlightBar(std::int32_t x, std::int32_t y)
{
    if (gpBarColour == nullptr)
        return;
    // A single pixel of the picture is stretched over the whole bar, so the colour of the bar
    // comes from that one pixel. The bar starts one pixel above the row's text.
    QV_RECT source{4, 0, 1, 1};
    QV_RECT target{static_cast<std::int16_t>(PixelX(x)), static_cast<std::int16_t>(PixelY(y) - 1), kHighlightWidth,
                   kHighlightHeight};
    QvBlitPC(gpBarColour, &source, &d2d->BackSurface, &target, 0, 0, FALSE, 0);
}

void DrawConditionBar(int x, int y, int onEntry, int current)
{
    const bool repairCurrent = Current(&RepairMenu);
    const bool fading = gSetupRepair.nPhase != PHASE_MENUS;
    for (int k = 0; k < kConditionSegments; ++k) {
        const BYTE(&rgb)[3] = kBarColours[repairCurrent ? 1 : 0][ConditionSegmentColour(k, onEntry, current)];
        BYTE colour[4] = {rgb[0], rgb[1], rgb[2], 255};
        // Outside the fades the colour is used as it stands; while the screen fades in or out the
        // bar must dim along with the text.
        if (fading)
            Faded(rgb, colour);
        // A width of 2 at a pitch of 3 leaves a gap of one pixel between segments.
        Fill(x + k * kSegmentPitch, y, kSegmentWidth, kSegmentHeight, colour);
    }
}

// The fonts of a row: the current item of the current menu, another item of it, or a menu that
// is not current.
struct ROW_FONTS {
    int digits;
    int words;
};

ROW_FONTS RowFonts(const QV_MENU* menu, BYTE currentItem)
{
    if (!Current(menu))
        return {FONT_DIG_GREY, FONT_TRIP_GREY};
    return currentItem ? ROW_FONTS{FONT_DIG_WHITE_GREEN, FONT_TRIP_WHITE_GREEN} : ROW_FONTS{FONT_DIG_GREEN, FONT_TRIP_GREEN};
}

int SectionHeadings(std::int32_t y, bool current, int thirdHeading)
{
    const int font = current ? FONT_TRIP_DARK_GREEN : FONT_TRIP_GREY;
    Print(kColumnTime, y, QvGetText(kTextTime), font, kWhite, kLeftTop);
    Print(kColumnName, y, QvGetText(kTextItemHeading), font, kWhite, kLeftTop);
    return Print(kColumnValue, y, QvGetText(thirdHeading), font, kWhite, kLeftTop);
}

const char* ChoiceName(int item, int choice)
{
    return QvGetText(kChoiceNameBases[item] + choice);
}

// Redraws two menus that are not current. It cannot run in circles, because the draw callbacks of
// the setup, repair and CONTINUE menus call it only while their own menu is current.
void DrawOtherSections(QV_MENU* first, QV_MENU* second)
{
    QvDrawMenu(first);
    QvDrawMenu(second);
}

// A section's heading with the car's name and its column headings, where its rows begin; the
// current section first draws the other section and the CONTINUE line, and its own frame.
void DrawSectionTop(QV_MENU* menu, QV_MENU* other, std::int32_t frameTop, std::int32_t y, int heading,
                    int thirdColumn)
{
    const bool current = Current(menu);
    if (current) {
        // The other section must be drawn before gnRowY is set below. Its rows move the same
        // variable, and drawn later they would leave this section's rows starting in the wrong
        // place.
        DrawOtherSections(other, &ContinueMenu);
        DrawSectionFrame(frameTop);
    }
    const int next = Print(kColumnTime, y, Line("%s: %s", QvGetText(heading), CarName()),
                           current ? FONT_TRIP_WHITE : FONT_TRIP_GREY, kWhite, kLeftTop);
    // The first row starts just below the column headings; from here each item callback moves
    // gnRowY on by its own row.
    gnRowY = SectionHeadings(next + Fraction(0.008), current, thirdColumn) + Fraction(0.005);
}

void DrawChoiceArrows(int value, int count, std::int32_t y, int nameLeft, int nameRight)
{
    const int top = PixelY(y);
    // The first choice has no left arrow and the last no right arrow. The left arrow is placed by
    // its right edge, which needs its width, hence the null test. With a bounce of 3 each arrow
    // stands 8 + 3 = 11 pixels off the name.
    if (value > 0 && gpLeftArrow != nullptr)
        Blit(gpLeftArrow, nameLeft - kArrowGap - Bounce() - gpLeftArrow->Rect.width, top);
    if (value < count - 1)
        Blit(gpRightArrow, nameRight + kArrowGap + Bounce(), top);
}

void DrawPreviewArrows(int value, int count)
{
    // Either arrow will do for the height, which serves to centre both on 0.86, the line on which
    // the stage title is centred.
    const QV_SURFACE* sample = gpLeftArrow != nullptr ? gpLeftArrow : gpRightArrow;
    const int half = sample != nullptr ? sample->Rect.height / 2 : 0;
    const int y = PixelY(Fraction(0.86)) - half;
    if (value > 0)
        Blit(gpLeftArrow, PixelX(Fraction(0.6)) - Bounce(), y);
    if (value < count - 1)
        Blit(gpRightArrow, PixelX(Fraction(0.88)) + Bounce(), y);
}

void DrawUnderlinedHeading(std::int32_t y, int text)
{
    const int next = Print(Fraction(0.29), y, QvGetText(text), FONT_TRIP_GREY, kWhite, kLeftTop);
    Fill(PixelX(Fraction(0.29)), PixelY(next), PixelX(Fraction(0.3)), 1, kWhite);
}

void DrawPlaque(int shown, int country)
{
    // The frame is stepped after it is drawn, one per call, so the first frame is seen and the
    // last one stays. ResetStagePreview starts the run again.
    QV_SURFACE* frame = gapPlaque[gnPlaqueFrame];
    double x = 0.6;
    double y = 0.16;
    if (IsSecretStageEvent() && !gboInRallySchool) {
        x = shown == 0 ? 0.75 : 0.74;
        y = shown == 0 ? 0.17 : 0.18;
    } else if ((shown == 2 && country == 0) || (shown == 1 && country == 2) || country == 1 || country == 5) {
        x = 0.74;
    }
    Blit(frame, PixelX(Fraction(x)), PixelY(Fraction(y)));
    if (gnPlaqueFrame < kLastPlaqueFrame)
        ++gnPlaqueFrame;
}

}  // namespace

// Writes the picture path of a stage index counted from 0, and returns false when there is none or
// it does not fit. Index 2 in country 1 gives gr\gr3.bmp. The school has one picture for every
// index, and a secret event uses its last picture for an index outside its four stages.
bool GetStagePicturePath(int index, char* path, int size)
{
    if (gboInRallySchool)
        return Written(std::snprintf(path, static_cast<std::size_t>(size), "school\\expert.bmp"), size);
    if (IsSecretStageEvent()) {
        if (index >= 0 && index < kSecretStages)
            return Written(std::snprintf(path, static_cast<std::size_t>(size), "secret\\%s", kSecretPictures[index]),
                           size);
        return Written(std::snprintf(path, static_cast<std::size_t>(size), "secret\\trout.bmp"), size);
    }
    const char* folder = CountryFolder();
    if (folder == nullptr)
        return false;
    return Written(std::snprintf(path, static_cast<std::size_t>(size), "%s\\%s%d.bmp", folder, folder, index + 1), size);
}

// Here index is the animation frame, not the stage: frame 0 in country 1 gives gr\plaque\gr01.bmp.
// In a secret event the stage being driven picks the format string, so its index is checked before
// the table is read.
bool GetStagePlaquePath(char* path, int size, int index)
{
    if (gboInRallySchool)
        return Written(std::snprintf(path, static_cast<std::size_t>(size), "%s\\plaque\\%s%.2d.bmp", kSchoolFolder,
                                     kSchoolFolder, index + 1),
                       size);
    if (IsSecretStageEvent()) {
        const int stage = CurrentStageIndex();
        if (stage >= kSecretStages) {
            QvTryBoolFailed("invalid secret stage", __LINE__, kSource);
            return false;
        }
        return Written(std::snprintf(path, static_cast<std::size_t>(size), kSecretPlaques[stage], index + 1), size);
    }
    const char* folder = CountryFolder();
    if (folder == nullptr)
        return false;
    return Written(
        std::snprintf(path, static_cast<std::size_t>(size), "%s\\plaque\\%s%.2d.bmp", folder, folder, index + 1), size);
}

void LoadSetupRepairSounds()
{
    const char* cd = QvGetCDPath();
    char path[kPathSize];
    for (const char* file : kSoundFiles) {
        // No separator is added after the CD path, so it has to end in one itself. Without a CD
        // path the files are looked for relative to the working directory.
        std::snprintf(path, sizeof path, "%ssound\\new\\%s", cd != nullptr ? cd : "", file);
        QvLoadQSample(path, kSampleRate, kSampleBits, 0);
    }
}

void LoadSetupRepairImages()
{
    for (int f = 0; f < kSetupFonts; ++f)
        gapFont[f] = LoadFont(kFontFiles[f]);
    gpBackdrop = LoadImage("BackDrop.bmp");
    char path[kPathSize];
    for (int k = 0; k < kDialSegments; ++k) {
        std::snprintf(path, sizeof path, "dial\\%03d.bmp", k);
        gapDial[k] = LoadImage(path);
    }
    for (int i = 0; i < kSectionIcons; ++i) {
        std::snprintf(path, sizeof path, "icons\\%s.bmp", kIconNames[i]);
        gapIcon[i] = LoadImage(path);
    }
    gpLeftArrow = LoadImage("l_arrow.bmp");
    gpRightArrow = LoadImage("r_arrow.bmp");
    // An index without a path gets null instead of keeping a pointer from an earlier event, and
    // Blit then skips it.
    for (int i = 0; i < kStagePictures; ++i)
        gapStagePicture[i] = GetStagePicturePath(i, path, sizeof path) ? LoadImage(path) : nullptr;
    for (int i = 0; i < kPlaqueFrames; ++i)
        gapPlaque[i] = GetStagePlaquePath(path, sizeof path, i) ? LoadImage(path) : nullptr;
    gpBarColour = LoadImage("DamBar.bmp");
    gnPlaqueFrame = 0;
}

int DialSegmentsLit(int shownMinutes)
{
    // A segment stands for two minutes and lights as soon as its first minute is left: 1 and 2
    // minutes light one segment, 3 light two, 60 light 30. The limits keep the loop in DrawDial
    // inside its arrays.
    const int lit = (shownMinutes + 1) / 2;
    return lit < 0 ? 0 : lit > kDialSegments ? kDialSegments : lit;
}

// A segment stands for k x 100 / 35 percent; the last one lights only for a sound group.
BAR_COLOUR ConditionSegmentColour(int segment, int onEntry, int current)
{
    // With 35 segments the last one stands at 34 x 100 / 35 = 97, so without this case a group at
    // 98 percent would look fully repaired.
    if (segment == kConditionSegments - 1) {
        if (onEntry == kFullCondition)
            return BAR_INTACT;
        return current == kFullCondition ? BAR_REPAIRED : BAR_MISSING;
    }
    // With 35 segments, segment 17 stands at 48 percent. For a group that came in at 40 and is now
    // at 80, 48 is not below 40 but is below 80, so it shows as repaired.
    const int percent = segment * 100 / kConditionSegments;
    if (percent < onEntry)
        return BAR_INTACT;
    return percent < current ? BAR_REPAIRED : BAR_MISSING;
}

void ResetStagePreview()
{
    gnPlaqueFrame = 0;
}

int SetupRepair_GetPlaqueFrame()
{
    return gnPlaqueFrame;
}

// Call it once per frame: it steps the bounce, the shown minutes and the flicker, and a second
// call would run them all at double speed.
void DrawSetupRepairFrame()
{
    StepBounce();
    Blit(gpBackdrop, 0, 0);
    DrawHeader();
    DrawSectionIcon();
}

void SetupMenu_Draw(QV_MENU* menu)
{
    // An open choice menu takes over this section's place on the screen, so nothing of the list is
    // drawn then, neither here nor in SetupMenu_DrawItem.
    if (!ChoiceMenuCurrent())
        DrawSectionTop(menu, &RepairMenu, kSetupTop, Fraction(0.2), kTextSetupHeading, kTextSettingHeading);
}

void SetupMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    const int index = item->nId - kFirstSetupItemId;
    if (ChoiceMenuCurrent() || index < 0 || index >= kSetupPairs)
        return;
    const SETUP_PAIR& entry = ServicedPlayer().aSetup[index];
    const bool menuCurrent = Current(menu);
    // The bar goes down first so that the texts of the row lie on top of it.
    if (menuCurrent && current)
        DrawHighlightBar(kColumnTime, gnRowY);
    const ROW_FONTS fonts = RowFonts(menu, current);
    Print(kColumnCost, gnRowY + Fraction(0.0042), Line("%d:00", SetupCost(entry)), fonts.digits, kWhite, kRightTop);
    int valueFont = fonts.words;
    // A setting that differs from the one the player arrived with is shown in yellow, but only
    // while this menu is current; otherwise the row stays grey throughout.
    if (menuCurrent && SetupChoice(entry) != SetupEntryChoice(entry))
        valueFont = current ? FONT_TRIP_YELLOW_GREEN : FONT_TRIP_YELLOW;
    Print(kColumnValue, gnRowY, ChoiceName(index, SetupChoice(entry)), valueFont, kWhite, kLeftTop);
    // The name is printed last because its result moves gnRowY to the next row, and the cost and
    // value above still need the y of this one.
    gnRowY = Print(kColumnName, gnRowY, item->pText, fonts.words, kWhite, kLeftTop);
}

void RepairMenu_Draw(QV_MENU* menu)
{
    DrawSectionTop(menu, &SetupMenu, kRepairTop, Fraction(0.535), kTextRepairHeading, kTextConditionHeading);
}

void RepairMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    const int index = item->nId - kFirstRepairItemId;
    if (index < 0 || index >= kRepairGroups)
        return;
    const REPAIR_GROUP& group = ServicedPlayer().aRepair[index];
    if (Current(menu) && current)
        DrawHighlightBar(kColumnTime, gnRowY);
    const ROW_FONTS fonts = RowFonts(menu, current);
    Print(kColumnCost, gnRowY + Fraction(0.0042), Line("%d:00", RepairMinutes(group)), fonts.digits, kWhite,
          kRightTop);
    // Takes the condition on arrival and the present one, so the bar can show what was repaired
    // during this service apart from what was sound before.
    DrawConditionBar(PixelX(kColumnValue), PixelY(gnRowY) + 2, RepairEntryCondition(group), RepairCondition(group));
    gnRowY = Print(kColumnName, gnRowY, item->pText, fonts.words, kWhite, kLeftTop);
}

void ContinueMenu_Draw(QV_MENU* menu)
{
    // While another menu is current, that menu draws the sections itself, and drawing them here as
    // well would go round in a loop.
    if (Current(menu))
        DrawOtherSections(&SetupMenu, &RepairMenu);
}

void ContinueMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    const bool lit = Current(menu) && current;
    const BYTE green[4] = {kFrameGreen[0], kFrameGreen[1], kFrameGreen[2], 255};
    const BYTE* colour = lit ? kWhite : green;
    const int font = lit ? FONT_TRIP_GREEN : FONT_TRIP_DARK_GREEN;
    const std::int32_t y = Fraction(0.85);
    switch (item->nId) {
    case kViewStagesItemId:
        Print(Fraction(0.29), y, item->pText, font, colour, kLeftMiddle);
        break;
    case kContinueItemId:
        Print(Fraction(0.605), y, item->pText, font, colour, kCentreMiddle);
        break;
    // The remaining item, undo all, stands at the right end of the line.
    default:
        Print(Fraction(0.92), y, item->pText, font, colour, kRightMiddle);
        break;
    }
}

void SetupChoiceMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    const int index = item->nId - kFirstSetupItemId;
    if (index < 0 || index >= kSetupPairs)
        return;
    // This panel has no section top of its own, so the neighbours and the frame are drawn from the
    // item callback.
    DrawOtherSections(&RepairMenu, &ContinueMenu);
    DrawSectionFrame(kSetupTop);
    const SETUP_PAIR& entry = ServicedPlayer().aSetup[index];
    std::int32_t y = Print(kColumnTime, Fraction(0.2), Line("%s: %s", QvGetText(kTextSetupHeading), CarName()),
                           FONT_TRIP_DARK_GREEN, kWhite, kLeftTop);
    y = Print(kColumnTime, y + Fraction(0.008),
              Line("%s: %s", QvGetText(kTextFirstItemName + index), ChoiceName(index, SetupEntryChoice(entry))),
              FONT_TRIP_GREEN, kWhite, kLeftTop);
    // The value being browsed is not yet the chosen one; the line above keeps showing the choice
    // the player arrived with for comparison.
    const int browsed = item->nValue;
    y = Print(kColumnTime, y + Fraction(0.015), QvGetText(kChoiceDescriptionBases[index] + browsed), FONT_TRIP_WHITE,
              kWhite, kLeftTop);
    y += Fraction(0.02);
    Print(Fraction(0.49), y, ChoiceName(index, browsed), FONT_TRIP_GREEN, kWhite, kCentreTop);
    const int centre = PixelX(Fraction(0.49));
    // Holds the width of the text printed last, so it must be read before anything else is printed
    // after the choice's name. The name is centred on 0.49, so half its width to either side gives
    // the edges for the arrows.
    const int half = gnLastTextWidth / 2;
    DrawChoiceArrows(browsed, item->nValueCount, y + Fraction(0.005), centre - half, centre + half);
}

void ViewStagesMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    const int task = gpGame_Data->uSchoolState >> 5;
    const int level = (gpGame_Data->uSchoolState >> 3) & 3;
    // The item's value is how far the player looks ahead from the present stage. At stage index 2
    // with a value of 1 this is 3, which the title shows as stage 4.
    const int shown = (gboInRallySchool ? task : CurrentStageIndex()) + item->nValue;
    const int country = gboInRallySchool ? level : CurrentCountry();
    if (shown >= 0 && shown < kStagePictures)
        Blit(gapStagePicture[shown], PixelX(Fraction(0.57)), PixelY(Fraction(0.2335)));
    DrawPlaque(shown, country);
    DrawPreviewArrows(item->nValue, item->nValueCount);
    const char* title = gboInRallySchool ? QvGetText(kTextHarderTask + task)
                        : shown == 6     ? QvGetText(kTextSuperSpecial)
                                         : Line("%s %d", QvGetText(kTextStage), shown + 1);
    // The title may lie in the buffer of Line, so it is printed before anything else is formatted.
    Print(Fraction(0.75), Fraction(0.86), title, FONT_TRIP_GREEN, kWhite, kCentreMiddle);
    DrawUnderlinedHeading(Fraction(0.2), kTextPreviewHeading);
    DrawUnderlinedHeading(Fraction(0.5), kTextInfoHeading);
    DrawStageInfoTyped(country, shown, Fraction(0.29), Fraction(0.26), Fraction(0.56), gapFont[FONT_TRIP_GREEN],
                       kWhite);
}
