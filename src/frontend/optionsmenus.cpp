/*
 * Copies option values from the game record into menu items when a page opens and back into the
 * record on each handler call, so a change takes hold without being confirmed. The two list menus
 * each keep a SWING_LIST and pass it through enter, update, leave and stop. The pages share one
 * panel, one wipe and the OptionPage functions, and add only the loading and storing of their own
 * rows. A page's items must be filled before its handler runs, since the handler overwrites the
 * record with whatever they hold.
 */
#include "frontend/optionsmenus.h"

#include "common/gameinfo.h"
#include "engine/3d/3dbmp.h"
#include "engine/3d/rendr.h"
#include "engine/sys/debug.h"
#include "engine/sys/display.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/language.h"
#include "engine/sys/wipe.h"
#include "frontend/menusound.h"
#include "frontend/menutree.h"
#include "frontend/palettebank.h"
#include "frontend/recordsmenus.h"
#include "frontend/swinglist.h"
#include "frontend/widgets.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <iterator>

namespace {

// Item ids of the option pages.
enum OptionItem : int {
    // Ids need to differ only within one menu: 8 to 11 and 14 to 17 also serve the two lists
    // below. OptionValueText and IsLevelItem go by the id alone, so a new row on a page needs an
    // id that neither takes for another row.
    ITEM_SPLIT_SCREEN = 2,
    ITEM_CALL_ICONS = 4,
    ITEM_DISPLAY_DETAIL = 5,
    ITEM_ANIMATED_MENUS = 6,
    ITEM_DEVICE = 7,
    ITEM_HARDWARE_CLASS = 8,
    ITEM_RESOLUTION = 9,
    ITEM_TEXTURE_DETAIL = 10,
    ITEM_PACING = 11,
    ITEM_SCENERY = 12,
    ITEM_DRAW_DISTANCE = 13,
    ITEM_CAMERA_DISTANCE = 14,
    ITEM_CAR_DETAIL = 15,
    ITEM_WEATHER = 16,
    ITEM_3D_BITMAPS = 17,
    ITEM_EFFECTS_LEVEL = 33,
    ITEM_SPEECH_LEVEL = 34,
    ITEM_MUSIC_LEVEL = 35,
};

constexpr SwingItem kOptionsSwingItems[] = {
    {3299, 2582, 2104, 0, 0}, {3299, 2696, 2104, 2, 2}, {3299, 2798, 2104, 4, 4}, {3299, 2901, 2104, 6, 6}};
// The list's length is taken from this array, four here, so the swing items above need as many
// entries.
constexpr int kOptionsItemIds[] = {9, 10, 11, 8};
constexpr SwingItem kSettingsSwingItems[] = {{3299, 2412, 2104, 0, 0}, {3299, 2548, 2104, 2, 2},
                                             {3299, 2651, 2104, 4, 4}, {3299, 2753, 2104, 6, 6},
                                             {3299, 2855, 2104, 8, 8}};
constexpr int kSettingsItemIds[] = {14, 15, 16, 17, 8};

SWING_LIST gOptionsList{kOptionsSwingItems, kOptionsItemIds, static_cast<int>(std::size(kOptionsItemIds))};
SWING_LIST gSettingsList{kSettingsSwingItems, kSettingsItemIds, static_cast<int>(std::size(kSettingsItemIds))};

constexpr int kEaseOut = 2;
constexpr int kEaseIn = 3;
constexpr int kPanelSteps = 15;
constexpr std::int32_t kPanelWidth = ScreenFraction(0.7);
// Resting at 0.1 and hidden at -(0.7 + 0.2) = -0.9, the panel travels exactly one screen width and
// ends with its right edge 0.2 beyond the left of the screen.
constexpr std::int32_t kPanelOut = -(kPanelWidth + ScreenFraction(0.2));
constexpr std::int32_t kPanelIn = ScreenFraction(0.1);
constexpr std::int32_t kRowsX = ScreenFraction(0.06);
constexpr std::int32_t kRowsY = ScreenFraction(0.12);
constexpr std::int32_t kRowGap = ScreenFraction(0.03);
constexpr std::int32_t kDoneIndent = ScreenFraction(0.05);
constexpr std::int32_t kValueX = ScreenFraction(0.5);
constexpr std::int32_t kLcdX = ScreenFraction(0.031);
constexpr std::int32_t kLcdWidth = ScreenFraction(0.252);
constexpr std::int32_t kLedX = ScreenFraction(0.051);
constexpr std::int32_t kRightArrowX = ScreenFraction(0.29);
constexpr BYTE kWhite[4] = {255, 255, 255, 255};

constexpr int kLevelSteps = 5;
// Level 5 comes to 100 percent, level 3 to 60.
constexpr int kPercentPerLevel = 20;
// The class the display page forces when there is no 3D hardware; it is also the last index of the
// class names in OptionValueText.
constexpr int kSoftwareClass = 6;
constexpr int kResolutionOptions = 4;

// The panel is moved by the tick and drawn by the frame; one wipe serves every page.
BYTE guPanelWipe = QV_NO_WIPE;
std::atomic<std::int32_t> gnPanelX{kPanelOut};
// The resolution the display page last let stand.
int gnAcceptedResolution = 0;

// The levels the sound page last saw. The array counts only while boTaken is set;
// SoundMenu_Initialise clears the flag, and the next handler call fills the array again.
struct REMEMBERED_LEVELS {
    bool boTaken;
    int anLevel[3];
};
REMEMBERED_LEVELS gLevels = {};

// SoundMenu_Handler reads the items in this order and then uses 0, 1 and 2 as effects, speech and
// music, so a new order here has to be followed there.
constexpr int kLevelItems[3] = {ITEM_EFFECTS_LEVEL, ITEM_SPEECH_LEVEL, ITEM_MUSIC_LEVEL};

GAME_OPTIONS& Options()
{
    return pGameInfo->Options;
}

GRAPHICS_OPTIONS& Graphics()
{
    return pGameInfo->Options.Graphics;
}

// Masks off the bits that share the byte and caps the result at 5, so a larger stored level opens
// the slider on its top step.
int Level(BYTE stored)
{
    return std::clamp(stored & LEVEL_MASK, 0, kLevelSteps);
}

// Replaces the level bits and keeps the rest of the byte, so storing a level does not disturb what
// else is held there.
BYTE WithLevel(BYTE stored, int level)
{
    return static_cast<BYTE>((stored & ~LEVEL_MASK) | (level & LEVEL_MASK));
}

// A card that cannot carry the car detail or the 3D bitmaps.
bool IsLimitedCard()
{
    const int hardwareClass = QvGetHardwareClass();
    // The class comes from the engine, not from the menu item, so a newly chosen class has to be
    // passed to the engine before this is asked.
    return QvTileRendererFound() || hardwareClass == 2 || hardwareClass == 3 || hardwareClass == kSoftwareClass;
}

bool IsLevelItem(int id)
{
    return id == ITEM_DRAW_DISTANCE || id == ITEM_CAMERA_DISTANCE || id == ITEM_EFFECTS_LEVEL ||
           id == ITEM_SPEECH_LEVEL || id == ITEM_MUSIC_LEVEL;
}

// OptionPage_Draw leaves these rows out of its ordinary rows, because DrawRecordsPage has them
// drawn by the chooser.
bool IsRecordsChooser(int id)
{
    return id == RECORDS_COUNTRY_ITEM || id == RECORDS_SKILL_ITEM;
}

// A value outside the array gives an empty text, so an unexpected option byte shows as a blank
// instead of reading past the end.
template <std::size_t N>
const char* TextOf(const std::array<int, N>& texts, int value)
{
    return value >= 0 && value < static_cast<int>(N) ? QvGetText(texts[value]) : "";
}

// Passes on the text printer's result, which OptionPage_Draw takes as the base of the next row's
// y.
std::int32_t Print(std::int32_t x, std::int32_t y, const char* text, QV_FONT* font)
{
    return QvPrintTextScaled(x, y, text, font, &d2d->BackSurface, kWhite, ALIGN_LEFT | ALIGN_TOP);
}

// The value beside a row: a row of lights between "-" and "+" for the levels, the value's name
// on a lit panel between "<" and ">" for the others.
void DrawOptionValue(const QV_MENU_ITEM& item, std::int32_t x0, std::int32_t y, QV_FONT* font, bool current)
{
    const std::int32_t vx = x0 + kValueX;
    if (IsLevelItem(item.nId)) {
        Print(vx, y, "-", font);
        // Both figures are passed one higher than the item holds them: value 2 with a count of 5
        // goes in as 3 and 6, and value 0 still goes in as 1.
        DrawLedRow(vx + kLedX, y, item.nValueCount + 1, item.nValue + 1, current, TRUE, TRUE);
        Print(vx + kRightArrowX, y, "+", font);
        return;
    }
    char text[64];
    OptionValueText(item, text, sizeof text);
    Print(vx, y, "<", font);
    DrawLcdPanel(vx + kLcdX, y, kLcdWidth, text, TRUE);
    Print(vx + kRightArrowX, y, ">", font);
}

// The records table of a records page, with its chooser.
void DrawRecordsPage(QV_MENU* menu, std::int32_t x0)
{
    // Whatever is not one of the two named menus gets the championship table, so this may be
    // called only for a page that IsRecordsPage accepts, and a new records page has to be added in
    // both places.
    if (menu == &StageRecordsMenu)
        DrawStageRecordsTable(x0, OPTION_PANEL_Y, QvGetMenuItemValue(menu, RECORDS_COUNTRY_ITEM));
    else if (menu == &RallyRecordsMenu)
        DrawRallyRecordsTable(x0, OPTION_PANEL_Y, QvGetMenuItemValue(menu, RECORDS_COUNTRY_ITEM));
    else
        DrawChampionshipRecordsTable(x0, OPTION_PANEL_Y, QvGetMenuItemValue(menu, RECORDS_SKILL_ITEM));
    DrawRecordsChooser(menu, x0);
}

bool IsRecordsPage(const QV_MENU* menu)
{
    return menu == &StageRecordsMenu || menu == &RallyRecordsMenu || menu == &ChampionshipRecordsMenu;
}

// The resolution the display page lets stand when the player has stepped from the accepted one
// to r: a refused step down goes one further down, a refused step up falls back to the smallest.
int AllowedResolution(QV_MENU* menu, int r)
{
    const int p = gnAcceptedResolution;
    // On device 1 without a 16-bit 320 X 240 mode, index 0 is replaced: by 3 if that is allowed,
    // else by 2 when a higher resolution was accepted, or by 1 when 0 was. This comes first so
    // that the replacement goes through the checks below.
    if (!QvHas320x24016Bit() && QvGetMenuItemValue(menu, ITEM_DEVICE) == 1 && r == 0) {
        if (QvIsResolutionAllowed(3))
            r = 3;
        else
            r = p > 0 ? 2 : 1;
    }
    // With 3 accepted, a step to a refused 2 gives 1; with 1 accepted, a step to a refused 2 gives
    // 0. An unchanged choice takes the second branch, so a resolution that is no longer allowed
    // also drops to 0.
    if (r < p && !QvIsResolutionAllowed(r) && r > 0)
        --r;
    else if (r >= p && !QvIsResolutionAllowed(r))
        r = 0;
    return r;
}

}  // namespace

// The item's id picks the list and its value the entry, so the order of each list is that of the
// stored option values. Rows settled by a single comparison show one of two texts for any value.
void OptionValueText(const QV_MENU_ITEM& item, char* text, std::size_t size)
{
    static constexpr std::array<int, 2> kNoYes = {99, 98};
    static constexpr std::array<int, 2> kSplits = {128, 129};
    static constexpr std::array<int, 3> kDisplayDetails = {99, 126, 127};
    static constexpr std::array<int, 7> kClasses = {239, 241, 242, 243, 245, 211, 247};
    static constexpr std::array<int, 3> kDetails = {190, 191, 192};
    static constexpr const char* kResolutions[kResolutionOptions] = {"320 X 240", "512 X 384", "640 X 480",
                                                                    "800 X 600"};
    const int v = item.nValue;
    const char* shown = "";
    switch (item.nId) {
    case ITEM_SPLIT_SCREEN:
        shown = TextOf(kSplits, v);
        break;
    case ITEM_CALL_ICONS:
    case ITEM_ANIMATED_MENUS:
    case ITEM_WEATHER:
    case ITEM_3D_BITMAPS:
        shown = TextOf(kNoYes, v);
        break;
    case ITEM_DISPLAY_DETAIL:
        shown = TextOf(kDisplayDetails, v);
        break;
    case ITEM_DEVICE:
        // Written straight into the buffer, as a number is joined to the name; any value but 1
        // shows as 0.
        std::snprintf(text, size, "%s %d", QvGetText(210), v == 1 ? 1 : 0);
        return;
    case ITEM_HARDWARE_CLASS:
        // Value 7 lies one past the seven text ids and has its name as a literal.
        shown = v == static_cast<int>(kClasses.size()) ? "CLASS 7 CARD" : TextOf(kClasses, v);
        break;
    case ITEM_RESOLUTION:
        shown = v >= 0 && v < kResolutionOptions ? kResolutions[v] : "";
        break;
    case ITEM_TEXTURE_DETAIL:
        shown = QvGetText(v == 1 ? 192 : 190);
        break;
    case ITEM_PACING:
        shown = QvGetText(v == 1 ? 98 : 99);
        break;
    case ITEM_SCENERY:
        shown = QvGetText(v == 0 ? 190 : 192);
        break;
    case ITEM_CAR_DETAIL:
        shown = TextOf(kDetails, v);
        break;
    default:
        break;
    }
    std::snprintf(text, size, "%s", shown);
}

void SetMenuItemValue(QV_MENU* menu, int id, int value)
{
    if (QV_MENU_ITEM* item = QvGetMenuItem(menu, id))
        item->nValue = value;
}

// Tests an item and then steps, at most once per item, so a menu with everything disabled ends the
// loop. With four items and the cursor on a disabled 3, the cursor goes to 0 and stays if that one
// is enabled; a cursor outside the items also goes to 0.
void MoveCursorPastDisabledItems(QV_MENU* menu)
{
    const int count = std::clamp(menu->nItemCount, 0, QV_MENU_MAX_ITEMS);
    for (int passed = 0; passed < count; ++passed) {
        const int current = menu->nCurrentItem;
        if (current >= 0 && current < count && menu->aItems[current].boEnabled)
            return;
        menu->nCurrentItem = current + 1 < count && current >= 0 ? current + 1 : 0;
    }
}

void OptionsMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    // This only notes the request; the palette is set when ApplyPendingPalette next runs. The
    // settings list makes no request and so leaves the palette as it is.
    RequestPalette(0, PALETTE_GROUP_OPTIONS);
    QvLog("Set to Options Palette");
    SwingList_Enter(&gOptionsList, menu);
}

void OptionsMenu_Handler(QV_MENU* menu)
{
    SwingList_Update(&gOptionsList, menu);
}

void OptionsMenu_Draw(QV_MENU* menu)
{
    DrawListMenuTitle(menu);
}

void OptionsMenu_Exit(QV_MENU* menu, BYTE leftByBack)
{
    SwingList_Leave(&gOptionsList, menu);
    // Back to the main menu: the choices made in the options are kept however the program ends.
    if (leftByBack)
        SaveConfigFile();
}

void OptionsMenu_Close(QV_MENU* menu)
{
    SwingList_Stop(&gOptionsList, menu);
}

void OptionsMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    SwingList_DrawItem(&gOptionsList, menu, item, current);
}

void SettingsMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    SwingList_Enter(&gSettingsList, menu);
}

void SettingsMenu_Handler(QV_MENU* menu)
{
    SwingList_Update(&gSettingsList, menu);
    // Comes after the list's update, so a cursor found on a disabled row has moved on before the
    // handler returns.
    MoveCursorPastDisabledItems(menu);
}

void SettingsMenu_Draw(QV_MENU* menu)
{
    DrawListMenuTitle(menu);
}

void SettingsMenu_Exit(QV_MENU* menu, BYTE leftByBack)
{
    SwingList_Leave(&gSettingsList, menu);
}

void SettingsMenu_Close(QV_MENU* menu)
{
    SwingList_Stop(&gSettingsList, menu);
}

void SettingsMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    SwingList_DrawItem(&gSettingsList, menu, item, current);
}

void OptionPage_Enter(QV_MENU* menu)
{
    QvStartWipe(&guPanelWipe, kEaseOut, kPanelSteps, 0, kPanelOut, kPanelIn, 0);
    PlayMenuBoxMoveSound();
    // The wipe's value reaches the panel only through the handler. Until then the panel stands one
    // panel width to the left, out of sight, so a frame drawn in between does not show its last
    // position.
    gnPanelX = -kPanelWidth;
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

void GraphicsMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    OptionPage_Enter(menu);
    // With leftByBack set, the items keep the values they hold and the handler goes on from those.
    // The detail and display pages do the same.
    if (leftByBack)
        return;
    const BYTE bits = Graphics().uDisplayBits;
    SetMenuItemValue(menu, ITEM_CALL_ICONS, (bits & GRAPHICS_CALL_ICONS) != 0);
    SetMenuItemValue(menu, ITEM_SPLIT_SCREEN, (bits & GRAPHICS_SPLIT_SIDE_BY_SIDE) != 0);
    SetMenuItemValue(menu, ITEM_DISPLAY_DETAIL, (bits & GRAPHICS_INFO_LEVEL_MASK) >> GRAPHICS_INFO_LEVEL_SHIFT);
    SetMenuItemValue(menu, ITEM_ANIMATED_MENUS, (bits & GRAPHICS_MENU_SLIDES) != 0);
}

void GraphicsMenu_Handler(QV_MENU* menu)
{
    OptionPage_Handler(menu);
    BYTE bits = Graphics().uDisplayBits;
    bits = WithBit(bits, GRAPHICS_CALL_ICONS, QvGetMenuItemValue(menu, ITEM_CALL_ICONS) != 0);
    bits = WithBit(bits, GRAPHICS_SPLIT_SIDE_BY_SIDE, QvGetMenuItemValue(menu, ITEM_SPLIT_SCREEN) != 0);
    // Masking after the shift keeps a value too large for the field from spilling into the
    // neighbouring bits of the byte.
    bits = static_cast<BYTE>((bits & ~GRAPHICS_INFO_LEVEL_MASK) |
                             ((QvGetMenuItemValue(menu, ITEM_DISPLAY_DETAIL) << GRAPHICS_INFO_LEVEL_SHIFT) & GRAPHICS_INFO_LEVEL_MASK));
    bits = WithBit(bits, GRAPHICS_MENU_SLIDES, QvGetMenuItemValue(menu, ITEM_ANIMATED_MENUS) != 0);
    Graphics().uDisplayBits = bits;
    // Applied on each call, so switching the animation off already counts for the next wipe, such
    // as this page's own exit.
    QvSetWipesInstant((bits & GRAPHICS_MENU_SLIDES) == 0);
}

void DetailMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    OptionPage_Enter(menu);
    if (leftByBack)
        return;
    const GRAPHICS_OPTIONS& graphics = Graphics();
    SetMenuItemValue(menu, ITEM_SCENERY, graphics.uObjectPriority);
    SetMenuItemValue(menu, ITEM_DRAW_DISTANCE, graphics.auViewDetail[0]);
    SetMenuItemValue(menu, ITEM_CAMERA_DISTANCE, graphics.auViewDetail[1]);
    SetMenuItemValue(menu, ITEM_CAR_DETAIL, graphics.uCarResolution);
    SetMenuItemValue(menu, ITEM_WEATHER, (graphics.uDisplayBits & GRAPHICS_WEATHER_EFFECTS) != 0);
    SetMenuItemValue(menu, ITEM_3D_BITMAPS, (graphics.uDisplayBits & GRAPHICS_3D_BITMAPS) != 0);
}

void DetailMenu_Handler(QV_MENU* menu)
{
    OptionPage_Handler(menu);
    GRAPHICS_OPTIONS& graphics = Graphics();
    graphics.uObjectPriority = static_cast<BYTE>(QvGetMenuItemValue(menu, ITEM_SCENERY));
    QvSetObjectDetailLimit(graphics.uObjectPriority);
    graphics.auViewDetail[0] = static_cast<BYTE>(QvGetMenuItemValue(menu, ITEM_DRAW_DISTANCE));
    graphics.auViewDetail[1] = static_cast<BYTE>(QvGetMenuItemValue(menu, ITEM_CAMERA_DISTANCE));
    // The row is set back before it is read, so on such a card the menu and the record both hold 0
    // and a step by the player is undone within the same call. The 3D bitmaps below follow the
    // same pattern.
    if (IsLimitedCard())
        SetMenuItemValue(menu, ITEM_CAR_DETAIL, 0);
    graphics.uCarResolution = static_cast<BYTE>(QvGetMenuItemValue(menu, ITEM_CAR_DETAIL));
    graphics.uDisplayBits = WithBit(graphics.uDisplayBits, GRAPHICS_WEATHER_EFFECTS, QvGetMenuItemValue(menu, ITEM_WEATHER) != 0);
    if (IsLimitedCard())
        SetMenuItemValue(menu, ITEM_3D_BITMAPS, 0);
    graphics.uDisplayBits = WithBit(graphics.uDisplayBits, GRAPHICS_3D_BITMAPS, QvGetMenuItemValue(menu, ITEM_3D_BITMAPS) != 0);
    QvSet3DBitmapsEnabled((graphics.uDisplayBits & GRAPHICS_3D_BITMAPS) != 0);
}

void DisplayMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    OptionPage_Enter(menu);
    if (leftByBack)
        return;
    const GRAPHICS_OPTIONS& graphics = Graphics();
    SetMenuItemValue(menu, ITEM_DEVICE, graphics.uDisplayDevice);
    SetMenuItemValue(menu, ITEM_HARDWARE_CLASS, graphics.uHardwareClass);
    SetMenuItemValue(menu, ITEM_RESOLUTION, graphics.uScreenSize);
    SetMenuItemValue(menu, ITEM_TEXTURE_DETAIL, graphics.uTextureDetail);
    SetMenuItemValue(menu, ITEM_PACING, static_cast<int>(Options().GAME_PACING_OPTION));
}

// The order matters: the device is set before the hardware is asked about, and the class is set
// before IsLimitedCard reads it back. A class, resolution or texture detail that is overruled is
// written to its item too, so the row shows what is stored.
void DisplayMenu_Handler(QV_MENU* menu)
{
    OptionPage_Handler(menu);
    GRAPHICS_OPTIONS& graphics = Graphics();
    graphics.uDisplayDevice = static_cast<BYTE>(QvGetMenuItemValue(menu, ITEM_DEVICE));
    QvSetDisplayDevice(graphics.uDisplayDevice);

    if (!QvHas3DHardware())
        SetMenuItemValue(menu, ITEM_HARDWARE_CLASS, kSoftwareClass);
    graphics.uHardwareClass = static_cast<BYTE>(QvGetMenuItemValue(menu, ITEM_HARDWARE_CLASS));
    QvSetHardwareClass(graphics.uHardwareClass);

    // What the detail page keeps off for such a card goes off as the card is chosen: the next game
    // may start before the detail page is seen again.
    if (IsLimitedCard()) {
        graphics.uCarResolution = 0;
        graphics.uDisplayBits = WithBit(graphics.uDisplayBits, GRAPHICS_3D_BITMAPS, false);
        QvSet3DBitmapsEnabled(0);
    }

    const int resolution = AllowedResolution(menu, QvGetMenuItemValue(menu, ITEM_RESOLUTION));
    SetMenuItemValue(menu, ITEM_RESOLUTION, resolution);
    // The next call judges the direction of a step by this. It starts at 0 and is not loaded with
    // the page, so the first call takes a stored 2 for a step up and, if that is refused, goes to
    // 0.
    gnAcceptedResolution = resolution;
    graphics.uScreenSize = static_cast<BYTE>(resolution);

    // Switched off first, so that the question about resolution 0 is not asked under the setting
    // left by the previous call. If 0 is refused, the item is forced to 0, and the second call
    // below turns low detail on.
    QvSetLowTextureDetail(0);
    if (!QvIsResolutionAllowed(0))
        SetMenuItemValue(menu, ITEM_TEXTURE_DETAIL, 0);
    graphics.uTextureDetail = static_cast<BYTE>(QvGetMenuItemValue(menu, ITEM_TEXTURE_DETAIL));
    QvSetLowTextureDetail(graphics.uTextureDetail == 0);

    Options().GAME_PACING_OPTION = static_cast<DWORD>(QvGetMenuItemValue(menu, ITEM_PACING));
}

void SoundMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    OptionPage_Enter(menu);
    if (!leftByBack) {
        SetMenuItemValue(menu, ITEM_EFFECTS_LEVEL, Level(Options().uEffectsLevel));
        SetMenuItemValue(menu, ITEM_SPEECH_LEVEL, Level(Options().uSpeechLevel));
        SetMenuItemValue(menu, ITEM_MUSIC_LEVEL, Level(Options().uMusicLevel));
    }
    // The sliders' own step sound would play at the old level; the handler plays it instead.
    StandardSoundSet.pValueStepped = nullptr;
    // The levels the page opens with are its starting point, not a step: a game's pause menu may
    // have changed them since the page was last open.
    gLevels.boTaken = false;
}

void SoundMenu_Handler(QV_MENU* menu)
{
    OptionPage_Handler(menu);
    int levels[3];
    for (int i = 0; i < 3; ++i)
        levels[i] = std::clamp(QvGetMenuItemValue(menu, kLevelItems[i]), 0, kLevelSteps);
    // The first call after opening takes the levels as they are, so the comparison below finds no
    // difference and no step sound is played.
    if (!gLevels.boTaken) {
        gLevels.boTaken = true;
        std::copy(std::begin(levels), std::end(levels), gLevels.anLevel);
    }
    // Set before the comparison, so the step sound is heard at the level just chosen: a step from
    // 2 to 3 plays at 60 percent. The speech level is only stored here.
    SetMenuEffectsLevel(levels[0] * kPercentPerLevel);
    SetMusicLevel(levels[2] * kPercentPerLevel);
    if (!std::equal(std::begin(levels), std::end(levels), gLevels.anLevel)) {
        std::copy(std::begin(levels), std::end(levels), gLevels.anLevel);
        const int current = menu->nCurrentItem;
        // If the cursor stands outside the items, the sound function gets null instead of a
        // pointer past them.
        PlayMenuLeftRightSound(menu, current >= 0 && current < menu->nItemCount ? &menu->aItems[current] : nullptr, 1);
    }
    Options().uEffectsLevel = WithLevel(Options().uEffectsLevel, levels[0]);
    Options().uSpeechLevel = WithLevel(Options().uSpeechLevel, levels[1]);
    Options().uMusicLevel = WithLevel(Options().uMusicLevel, levels[2]);
}

void OptionPage_Handler(QV_MENU* menu)
{
    if (QvIsWipeFinished(&guPanelWipe))
        gnPanelX = QvGetWipeValue(guPanelWipe);
    else
        QvSetMenuInputs(menu, 1, 1, 1, 1);
}

// The rows: the current one in the menu's normal font, the others in its current-item font.
void OptionPage_Draw(QV_MENU* menu)
{
    // Read once, since the tick may move the panel while the frame is being drawn; panel, labels
    // and values then share one position.
    const std::int32_t x0 = gnPanelX;
    const bool records = IsRecordsPage(menu);
    DrawPanelAt(x0, OPTION_PANEL_Y, records ? PANEL_HISCORE : PANEL_OPTION);
    DrawListMenuTitle(menu);
    if (records)
        DrawRecordsPage(menu, x0);
    const std::int32_t x = x0 + kRowsX;
    std::int32_t y = OPTION_PANEL_Y + kRowsY;
    const int count = std::clamp(menu->nItemCount, 0, QV_MENU_MAX_ITEMS);
    for (int index = 0; index < count; ++index) {
        const QV_MENU_ITEM& item = menu->aItems[index];
        // A skipped row takes no space, because y moves on only after a printed row, yet it is
        // still counted in index, which has to match nCurrentItem.
        if (item.boShown != 1 || IsRecordsChooser(item.nId))
            continue;
        const bool current = index == menu->nCurrentItem;
        QV_FONT* font = menu->apFonts[current ? QV_MENU_NORMAL : QV_MENU_CURRENT];
        const char* label = item.pText != nullptr ? item.pText : "";
        if (item.nType == QV_MENU_ITEM_VALUE) {
            // The label's print gives the next row's y, which is held back until the value has
            // been drawn on the present row.
            const std::int32_t next = Print(x, y, label, font);
            DrawOptionValue(item, x0, y, font, current);
            y = next + kRowGap;
        } else {
            // The button is drawn first because the label is printed over it.
            DrawDoneButton(x + kDoneIndent, y, current);
            y = Print(x + kDoneIndent, y, label, font) + kRowGap;
        }
    }
}

void OptionPage_Exit(QV_MENU* menu, BYTE leftByBack)
{
    // SoundMenu_Initialise takes this sound out. The exit is shared, so the line also runs for
    // pages that left the sound alone.
    StandardSoundSet.pValueStepped = PlayMenuLeftRightSound;
    QvStartWipe(&guPanelWipe, kEaseIn, kPanelSteps, 0, kPanelIn, kPanelOut, 0);
    PlayMenuBoxMoveSound();
    // The closing wipe starts from the resting place, so the panel is put there at once, even if
    // the page is left while it is still coming in.
    gnPanelX = kPanelIn;
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

// Ends the page without the closing slide: the wipe is stopped and the panel position stays as
// last set.
void OptionPage_Close(QV_MENU* menu)
{
    QvStopWipe(&guPanelWipe);
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}
