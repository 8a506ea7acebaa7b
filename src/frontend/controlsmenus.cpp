#include "frontend/controlsmenus.h"

#include "common/gameinfo.h"
#include "engine/sys/debug.h"
#include "engine/sys/display.h"
#include "engine/sys/input.h"
#include "engine/sys/language.h"
#include "engine/sys/wipe.h"
#include "frontend/frontend.h"
#include "frontend/keynames.h"
#include "frontend/menusound.h"
#include "frontend/menutree.h"
#include "frontend/optionsmenus.h"
#include "frontend/startup.h"
#include "frontend/swinglist.h"
#include "frontend/widgets.h"
#include "game/car/gamebits.h"
#include "host/win32/keyboard.h"
#include "host/winmm/joystick.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdio>

namespace {

constexpr const char* kSource = "New_fe/c_files/m_cntrl";

enum ControlItem : int {
    ITEM_FORCE_FEEDBACK = 3,
    ITEM_HORN = 8,
    ITEM_CONTROLLER = 18,
    ITEM_KIND = 19,
    ITEM_STEERING = 27,
    ITEM_BRAKE = 28,
    ITEM_THROTTLE = 29,
};

enum Action : int {
    ACTION_LEFT,
    ACTION_RIGHT,
    ACTION_ACCELERATE,
    ACTION_BRAKE,
    ACTION_HANDBRAKE,
};

// The switch bits of the control block.
constexpr BYTE kAnalogueBrake = 0x01;
constexpr BYTE kAnalogueThrottle = 0x02;
constexpr BYTE kAnalogueSteering = 0x04;
constexpr BYTE kForceFeedback = 0x08;
constexpr BYTE kSwitchBits = 0x0F;

constexpr int kKindTypes[] = {CONTROLLER_JOYPAD, CONTROLLER_ANALOG, CONTROLLER_ANALOG_2};
constexpr WORD kDefaultMasks[CONTROL_ACTIONS] = {1, 2, 4, 8, 256, 512, 128, 64};
constexpr int kKeyboardButtons = 12;
constexpr int kDirectionBits = 4;
constexpr int kPadWithoutStickBits = 6;
constexpr DWORD kFunctionBits = 0xFFFF;

constexpr int kHandbrakeText = 61;
constexpr int kThrottleText = 59;
constexpr int kRelabelledText = 203;
constexpr BYTE kThrottleBonusBit = 0x08;   // byte 46
constexpr BYTE kRelabelBonusBit = 0x40;    // byte 44

// The slide and the layout of the pages.
constexpr int kEaseOut = 2;
constexpr int kEaseIn = 3;
constexpr int kPanelSteps = 15;
constexpr std::int32_t kPanelOut = ScreenFraction(-0.9);
constexpr std::int32_t kPanelIn = ScreenFraction(0.1);
constexpr int kSettlePasses = 6;
constexpr int kFiftyHertzSettlePasses = 12;

struct PAGE_LAYOUT {
    std::int32_t x;
    std::int32_t y;
    std::int32_t gap;
};
constexpr PAGE_LAYOUT kControlsLayout = {ScreenFraction(0.06), ScreenFraction(0.12), ScreenFraction(0.03)};
constexpr PAGE_LAYOUT kSetupLayout = {ScreenFraction(0.06), ScreenFraction(0.07), ScreenFraction(0.03)};
constexpr PAGE_LAYOUT kKeysLayout = {ScreenFraction(0.45), ScreenFraction(0.05), ScreenFraction(0.016)};
constexpr std::int32_t kDoneIndent = ScreenFraction(0.05);
constexpr std::int32_t kBindingX = ScreenFraction(0.035);

struct VALUE_LAYOUT {
    std::int32_t leftArrow;
    std::int32_t panel;
    std::int32_t width;
    std::int32_t rightArrow;
};
constexpr VALUE_LAYOUT kControlsValues = {ScreenFraction(0.39), ScreenFraction(0.421), ScreenFraction(0.37),
                                          ScreenFraction(0.798)};
constexpr VALUE_LAYOUT kSwitchValues = {ScreenFraction(0.45), ScreenFraction(0.481), ScreenFraction(0.232),
                                        ScreenFraction(0.72)};

constexpr BYTE kWhite[4] = {255, 255, 255, 255};
constexpr BYTE kGrey[4] = {128, 128, 128, 255};

// Written by the tick, read by the drawing as well.
std::atomic<int> gnPlayer{0};
std::atomic<int> gnChosenType{CONTROLLER_KEYBOARD};
std::atomic<bool> gboAnalogue{false};
std::atomic<bool> gboSteeringCopy{false};
std::atomic<bool> gboThrottleCopy{false};
std::atomic<bool> gboBrakeCopy{false};
std::atomic<bool> gboForceFeedbackCopy{false};
std::array<std::atomic<int>, CONTROL_ACTIONS> ganMasks{};
std::array<std::atomic<int>, CONTROL_ACTIONS> ganKeys{};
std::atomic<int> gnPageState{CONTROL_PAGE_CONTROLS};
std::atomic<int> gnCaptureAction{-1};
std::atomic<std::int32_t> gnPanelX{kPanelOut};

// The tick's own.
int gnButtonCount = kKeyboardButtons;
int gnSavedPageState = CONTROL_PAGE_KEYS;
bool gboCaptureArmed = false;
// The capture began with a key down: it takes nothing until every key is up.
bool gboWaitForRelease = false;
BYTE guPanelWipe = QV_NO_WIPE;
int gnSettle = 0;
// The player's controls and the controllers' kinds as the controls page found them. The pages
// write the controller and its switches as they are chosen, so backing out of the controls page
// puts these back: nothing was confirmed.
PLAYER_CONTROLS gControlsOnEntry{};
std::array<int, MAX_CONTROLLERS> ganTypesOnEntry{};
// From the controls page's opening until the keys page's done, or a way back that puts the
// controls back: meanwhile the player's block holds a choice not yet confirmed. A quit reads it on
// the main thread.
std::atomic<bool> gboChoiceOpen{false};

PLAYER_CONTROLS& Block(int player)
{
    return pGameInfo->aPlayers[player & 1].Controls;
}

PLAYER_CONTROLS& Block()
{
    return Block(gnPlayer);
}

void KeepControlsOnEntry()
{
    gboChoiceOpen = true;
    gControlsOnEntry = Block();
    for (int n = 0; n < MAX_CONTROLLERS; ++n)
        ganTypesOnEntry[n] = QvGetControllerType(n);
}

// The keyboards' bindings come from both players' blocks, as the settings' loading sets them: a
// keyboard chosen on the way may have put both keyboards' keys to their defaults.
void RestoreControlsOnEntry()
{
    gboChoiceOpen = false;
    Block() = gControlsOnEntry;
    for (int n = 0; n < MAX_CONTROLLERS; ++n) {
        if (QvGetControllerType(n) != ganTypesOnEntry[n])
            QvSetControllerType(n, ganTypesOnEntry[n]);
    }
    ApplyPlayerKeyBindings();
}

bool IsKeyboard()
{
    return gnChosenType == CONTROLLER_KEYBOARD;
}

// The copy of the block kept for its controller, or none for a number without a record.
PLAYER_CONTROLS* SavedBlock(int controller)
{
    return controller >= 0 && controller < kControllers ? &pGameInfo->aControllerControls[controller] : nullptr;
}

int BitLength(DWORD mask)
{
    return static_cast<int>(std::bit_width(mask));
}

void StartSlide(QV_MENU* menu, std::int32_t from, std::int32_t to, int type)
{
    QvStartWipe(&guPanelWipe, type, kPanelSteps, 0, from, to, 0);
    PlayMenuBoxMoveSound();
    gnSettle = 0;
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

// The joysticks the controller item offers: the keyboard, then each joystick id up to the highest
// that answers.
void OfferConnectedJoysticks()
{
    QV_MENU_ITEM* item = QvGetMenuItem(&ControlsMenu, ITEM_CONTROLLER);
    if (item == nullptr)
        return;
    const int length = BitLength(QvGetConnectedJoysticks());
    item->nValueCount = std::max(length - 1 - (length > 2 ? 1 : 0), 1);
    item->nValue = std::min(item->nValue, item->nValueCount - 1);
}

void StepSlide(QV_MENU* menu)
{
    if (QvIsWipeFinished(&guPanelWipe)) {
        gnPanelX = QvGetWipeValue(guPanelWipe);
        gnSettle = 0;
        return;
    }
    const int settle = gboFiftyHertz ? kFiftyHertzSettlePasses : kSettlePasses;
    if (gnSettle < settle)
        ++gnSettle;
    if (gnSettle >= settle && gnPageState != CONTROL_PAGE_CAPTURE)
        QvSetMenuInputs(menu, 1, 1, 1, 1);
}

void ShowKindItem(QV_MENU* menu)
{
    QV_MENU_ITEM* kind = QvGetMenuItem(menu, ITEM_KIND);
    if (kind == nullptr)
        return;
    if (QvGetMenuItemValue(menu, ITEM_CONTROLLER) != 0) {
        kind->boEnabled = 1;
        kind->nValue = std::max(kind->nValue, 0);
    } else {
        kind->boEnabled = 0;
        kind->nValue = -1;
    }
}

void EndCapture(QV_MENU* menu)
{
    gnPageState = gnSavedPageState;
    gnCaptureAction = -1;
    QvSetMenuInputs(menu, 1, 1, 1, 1);
}

// A key that the other player holds for an action this player does not already give it to.
bool IsOtherPlayersKey(int key)
{
    const PLAYER_CONTROLS& other = Block(1 - gnPlayer);
    for (int i = 0; i < CONTROL_ACTIONS; ++i) {
        if (ganKeys[i] != key && other.anKeyCodes[i] == key)
            return true;
    }
    return false;
}

// A keyboard's actions swap keys: the action that had the key gets the redefined one's old key.
void TakeKeyboardKey(QV_MENU* menu, int action, int key)
{
    const int previous = ganKeys[action];
    for (auto& held : ganKeys) {
        if (held == key)
            held = previous;
    }
    ganKeys[action] = key;
    gboCaptureArmed = false;
    EndCapture(menu);
}

// A pad's action takes a key in place of its button, unless the other player drives with it.
void TakePadKey(QV_MENU* menu, int action, int key)
{
    if (IsOtherPlayersKey(key))
        return;
    for (auto& held : ganKeys) {
        if (held == key)
            held = 0;
    }
    ganKeys[action] = key;
    ganMasks[action] = 0;
    gboCaptureArmed = false;
    EndCapture(menu);
}

// Exactly one new button other than the stick's left or right; the capture stays armed.
void TakePadButton(QV_MENU* menu, int action)
{
    const QV_CONTROLLER* controller = QvGetController(Block().uControllerNumber);
    if (controller == nullptr)
        return;
    const DWORD pressed = controller->uNewButtons & kFunctionBits;
    if (!std::has_single_bit(pressed) || (pressed & (QV_BUTTON_LEFT | QV_BUTTON_RIGHT)))
        return;
    const int mask = static_cast<int>(pressed);
    for (int i = 0; i < CONTROL_ACTIONS; ++i) {
        if (i != action && ganMasks[i] == mask) {
            ganMasks[i] = 0;
            break;
        }
    }
    ganMasks[action] = mask;
    ganKeys[action] = 0;
    EndCapture(menu);
}

// Each pass of the capture. The key that chose the action is still down on the first passes: a
// capture that starts with a key reported takes nothing until every key is up, a tick at a time.
void CaptureKey(QV_MENU* menu)
{
    int key = GetFrontendMenuKey();
    if (!gboCaptureArmed) {
        if (key != 0)
            gboWaitForRelease = true;
        if (gboWaitForRelease) {
            key = 0;
            int shift = 0;
            if (QvGetPressedKey(&shift) == -1)
                gboWaitForRelease = false;
        }
        gboCaptureArmed = !gboWaitForRelease;
    }
    const int action = gnCaptureAction;
    if (action < 0 || action >= CONTROL_ACTIONS)
        return;
    if (key == VK_ESCAPE) {
        gboCaptureArmed = false;
        EndCapture(menu);
        return;
    }
    if (IsKeyboard()) {
        if (key != 0)
            TakeKeyboardKey(menu, action, key);
        return;
    }
    if (key != 0) {
        TakePadKey(menu, action, key);
        if (gnPageState != CONTROL_PAGE_CAPTURE)
            return;
    }
    TakePadButton(menu, action);
}

// Where the redefinition starts: the player's own block when it is of the chosen type, else the
// controller's kept block of that type, else the defaults (for a keyboard, both keyboards' keys).
void TakeStartingBindings()
{
    const int type = gnChosenType;
    const PLAYER_CONTROLS& own = Block();
    const PLAYER_CONTROLS* saved = SavedBlock(own.uControllerNumber);
    for (auto& key : ganKeys)
        key = 0;
    if (own.nControllerType == type || (saved != nullptr && saved->nControllerType == type)) {
        const PLAYER_CONTROLS& from = own.nControllerType == type ? own : *saved;
        for (int i = 0; i < CONTROL_ACTIONS; ++i) {
            ganMasks[i] = from.auActionCodes[i];
            if (IsKeyboard())
                ganKeys[i] = from.anKeyCodes[i];
        }
        return;
    }
    if (IsKeyboard()) {
        SetDefaultPlayerKeys(0);
        SetDefaultPlayerKeys(1);
        for (int i = 0; i < CONTROL_ACTIONS; ++i)
            ganKeys[i] = QvGetKeyBinding(kDefaultMasks[i], gnPlayer);
    }
    for (int i = 0; i < CONTROL_ACTIONS; ++i)
        ganMasks[i] = kDefaultMasks[i];
}

// Actions beyond the controller's buttons fall back on keys; under analogue pedals no action
// keeps the stick's up or down.
void FitMasksToController()
{
    const PLAYER_CONTROLS& own = Block();
    const bool stored = own.nControllerType == gnChosenType;
    for (int i = 0; i < CONTROL_ACTIONS; ++i) {
        const int mask = ganMasks[i];
        if (BitLength(static_cast<DWORD>(mask)) <= gnButtonCount + kDirectionBits)
            continue;
        ganMasks[i] = 0;
        ganKeys[i] = stored ? own.anKeyCodes[i] : QvGetKeyBinding(mask, gnPlayer);
    }
    for (int i = ACTION_HANDBRAKE; i < CONTROL_ACTIONS; ++i) {
        const int mask = ganMasks[i];
        if ((gboThrottleCopy && mask == static_cast<int>(QV_BUTTON_UP)) ||
            (gboBrakeCopy && mask == static_cast<int>(QV_BUTTON_DOWN)))
            ganMasks[i] = 0;
    }
}

int Language()
{
    return pGameInfo->Options.uLanguageSkill & OPTIONS_LANGUAGE_MASK;
}

QV_SURFACE* Back()
{
    return &d2d->BackSurface;
}

// The row's font and colour: the current row in the menu's normal font, the other enabled rows in
// its current-item font, disabled rows in its disabled font and grey.
struct ROW_STYLE {
    QV_FONT* font;
    const BYTE* colour;
};

ROW_STYLE RowStyle(const QV_MENU* menu, int index)
{
    const QV_MENU_ITEM& item = menu->aItems[index];
    if (index == menu->nCurrentItem)
        return {menu->apFonts[QV_MENU_NORMAL], kWhite};
    if (item.boEnabled)
        return {menu->apFonts[QV_MENU_CURRENT], kWhite};
    return {menu->apFonts[QV_MENU_DISABLED], kGrey};
}

std::int32_t Print(std::int32_t x, std::int32_t y, const char* text, const ROW_STYLE& style, int across)
{
    return QvPrintTextScaled(x, y, text, style.font, Back(), style.colour, across | ALIGN_TOP);
}

void DrawPageFrame(QV_MENU* menu)
{
    DrawPanelAt(gnPanelX, OPTION_PANEL_Y, PANEL_OPTION);
    DrawListMenuTitle(menu);
}

using ValueTextFn = void (*)(const QV_MENU_ITEM& item, char* text, std::size_t size);

// The rows of the controls and set-up pages: a value row's label with its value on a panel
// between arrows, any other row's label beside the done button. Returns the line below the last.
std::int32_t DrawValueRows(QV_MENU* menu, const PAGE_LAYOUT& layout, const VALUE_LAYOUT& values, ValueTextFn valueText)
{
    const std::int32_t x0 = gnPanelX;
    const std::int32_t x = x0 + layout.x;
    std::int32_t y = OPTION_PANEL_Y + layout.y;
    const int count = std::clamp(menu->nItemCount, 0, QV_MENU_MAX_ITEMS);
    for (int index = 0; index < count; ++index) {
        const QV_MENU_ITEM& item = menu->aItems[index];
        if (item.boShown != 1)
            continue;
        const ROW_STYLE style = RowStyle(menu, index);
        const char* label = item.pText != nullptr ? item.pText : "";
        if (item.nType != QV_MENU_ITEM_VALUE) {
            DrawDoneButton(x + kDoneIndent, y, index == menu->nCurrentItem);
            y = Print(x + kDoneIndent, y, label, style, ALIGN_LEFT) + layout.gap;
            continue;
        }
        const std::int32_t next = Print(x, y, label, style, ALIGN_LEFT);
        char text[64];
        valueText(item, text, sizeof text);
        Print(x0 + values.leftArrow, y, "<", style, ALIGN_LEFT);
        DrawLcdPanel(x0 + values.panel, y, values.width, text, item.boEnabled);
        Print(x0 + values.rightArrow, y, ">", style, ALIGN_LEFT);
        y = next + layout.gap;
    }
    return y;
}

void ControlsValueText(const QV_MENU_ITEM& item, char* text, std::size_t size)
{
    const char* shown = "";
    if (item.nId == ITEM_CONTROLLER && item.nValue > 0) {
        std::snprintf(text, size, "%s %d", QvGetText(186), item.nValue);
        return;
    }
    if (item.nId == ITEM_CONTROLLER)
        shown = QvGetText(185);
    else if (item.nId == ITEM_KIND && item.nValue >= 0 && item.nValue < static_cast<int>(std::size(kKindTypes)))
        shown = QvGetText(187 + item.nValue);
    std::snprintf(text, size, "%s", shown);
}

void SwitchValueText(const QV_MENU_ITEM& item, char* text, std::size_t size)
{
    const bool forceFeedback = item.nId == ITEM_FORCE_FEEDBACK;
    const int shown = item.nValue ? (forceFeedback ? 98 : 54) : (forceFeedback ? 99 : 55);
    std::snprintf(text, size, "%s", QvGetText(shown));
}

// What an action row shows beside its label, or null when the row is not drawn.
const char* BindingText(int action, char* text, std::size_t size)
{
    if (action == gnCaptureAction && gnPageState == CONTROL_PAGE_CAPTURE)
        return QvGetText(58);
    const int key = ganKeys[action];
    if (IsKeyboard() || key != 0)
        return KeyName(Language(), key);
    const int mask = ganMasks[action];
    switch (mask) {
    case 0:
        return "";
    case QV_BUTTON_LEFT:
    case QV_BUTTON_RIGHT:
        return nullptr;
    case QV_BUTTON_UP:
        return QvGetText(141);
    case QV_BUTTON_DOWN:
        return QvGetText(142);
    default:
        std::snprintf(text, size, "%s %d", QvGetText(200), std::countr_zero(static_cast<unsigned>(mask)) - 3);
        return text;
    }
}

bool IsActionDrawn(int action)
{
    return action < CONTROL_ACTIONS && !(action == ACTION_ACCELERATE && gboThrottleCopy) &&
           !(action == ACTION_BRAKE && gboBrakeCopy);
}

}  // namespace

void SettingsMenu_SelectPlayerControls(QV_MENU* menu, QV_MENU_ITEM* item)
{
    gnPlayer = item->nId == 17 ? 1 : 0;
}

void ControlsMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    StartSlide(menu, kPanelOut, kPanelIn, kEaseOut);
    gnPageState = CONTROL_PAGE_CONTROLS;
    if (leftByBack)
        return;
    KeepControlsOnEntry();
    QV_MENU_ITEM* controllerItem = QvGetMenuItem(menu, ITEM_CONTROLLER);
    if (controllerItem == nullptr)
        return;
    const int length = BitLength(QvGetConfiguredControllers());
    controllerItem->nValueCount = std::max(length - 1, 1);
    const int controller = Block().uControllerNumber;
    if (controller < length)
        controllerItem->nValue = controller >= 2 ? controller - 1 : 0;
    if (controllerItem->nValue != 0) {
        switch (Block().nControllerType) {
        case CONTROLLER_JOYPAD:
            SetMenuItemValue(menu, ITEM_KIND, 0);
            break;
        case CONTROLLER_ANALOG:
            SetMenuItemValue(menu, ITEM_KIND, 1);
            break;
        case CONTROLLER_ANALOG_2:
            SetMenuItemValue(menu, ITEM_KIND, 2);
            break;
        default:
            QvTryBoolFailed("ARSE : no valid controller type", __LINE__, kSource);
            break;
        }
    }
    MoveCursorPastDisabledItems(menu);
}

void ControlsMenu_Draw(QV_MENU* menu)
{
    DrawPageFrame(menu);
    const std::int32_t below = DrawValueRows(menu, kControlsLayout, kControlsValues, ControlsValueText);
    // The joystick's own name, as the system gives it, under the rows.
    const int joystick = QvGetMenuItemValue(menu, ITEM_CONTROLLER);
    char name[MAXPNAMELEN];
    if (joystick > 0 && QvGetJoystickName(joystick - 1, name, sizeof name))
        QvPrintTextScaled(gnPanelX + kControlsLayout.x + kDoneIndent, below, name, gpFrontendFonts[FONT_GR_INFO], Back(),
                          kWhite, ALIGN_LEFT | ALIGN_TOP);
}

void ControlsMenu_Exit(QV_MENU* menu, BYTE leftByBack)
{
    const int type = gnChosenType;
    if (leftByBack)
        RestoreControlsOnEntry();
    else if (type == CONTROLLER_JOYPAD || type == CONTROLLER_KEYBOARD)
        Block().uOptionFlags &= static_cast<BYTE>(~kSwitchBits);
    StartSlide(menu, kPanelIn, kPanelOut, kEaseIn);
}

void ControlsMenu_SelectCalibrate(QV_MENU* menu, QV_MENU_ITEM* item)
{
    QvOpenJoystickControlPanel();
}

void ControlsMenu_SelectController(QV_MENU* menu, QV_MENU_ITEM* item)
{
    const int chosen = QvGetMenuItemValue(menu, ITEM_CONTROLLER);
    const int kind = QvGetMenuItemValue(menu, ITEM_KIND);
    const int player = gnPlayer;
    int controller = player;
    int type = CONTROLLER_KEYBOARD;
    if (chosen > 0 && kind >= 0 && kind < static_cast<int>(std::size(kKindTypes))) {
        controller = chosen + 1;
        type = kKindTypes[kind];
    }
    Block().uControllerNumber = static_cast<WORD>(controller);
    gnChosenType = type;
    QvSetControllerType(controller, type);
    gboAnalogue = type == CONTROLLER_ANALOG || type == CONTROLLER_ANALOG_2;
    if (gboAnalogue) {
        item->pSubmenu = &ControllerSetupMenu;
        QvSetMenuParent(&RedefineKeysMenu, &ControllerSetupMenu);
        gnPageState = CONTROL_PAGE_SETUP;
    } else {
        item->pSubmenu = &RedefineKeysMenu;
        QvSetMenuParent(&RedefineKeysMenu, &ControlsMenu);
        gnPageState = CONTROL_PAGE_KEYS;
    }
}

void ControllerSetupMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    StartSlide(menu, kPanelOut, kPanelIn, kEaseOut);
    gnPageState = CONTROL_PAGE_SETUP;
    if (leftByBack)
        return;
    BYTE& switches = Block().uOptionFlags;
    switches |= kAnalogueSteering;
    SetMenuItemValue(menu, ITEM_STEERING, 1);
    SetMenuItemValue(menu, ITEM_THROTTLE, (switches & kAnalogueThrottle) != 0);
    SetMenuItemValue(menu, ITEM_BRAKE, (switches & kAnalogueBrake) != 0);
    SetMenuItemValue(menu, ITEM_FORCE_FEEDBACK, (switches & kForceFeedback) != 0);
    const bool forceFeedback = QvHasForceFeedback() != 0;
    QvSetMenuItemEnabled(menu, ITEM_FORCE_FEEDBACK, forceFeedback ? 1 : 0);
    if (!forceFeedback)
        SetMenuItemValue(menu, ITEM_FORCE_FEEDBACK, 0);
}

void ControllerSetupMenu_Draw(QV_MENU* menu)
{
    DrawPageFrame(menu);
    DrawValueRows(menu, kSetupLayout, kSwitchValues, SwitchValueText);
}

void ControllerSetupMenu_Exit(QV_MENU* menu, BYTE leftByBack)
{
    gboSteeringCopy = QvGetMenuItemValue(menu, ITEM_STEERING) == 1;
    gboThrottleCopy = QvGetMenuItemValue(menu, ITEM_THROTTLE) == 1;
    gboBrakeCopy = QvGetMenuItemValue(menu, ITEM_BRAKE) == 1;
    gboForceFeedbackCopy = QvGetMenuItemValue(menu, ITEM_FORCE_FEEDBACK) == 1;
    BYTE switches = Block().uOptionFlags;
    switches = WithBit(switches, kAnalogueSteering, gboSteeringCopy);
    switches = WithBit(switches, kAnalogueThrottle, gboThrottleCopy);
    switches = WithBit(switches, kAnalogueBrake, gboBrakeCopy);
    switches = WithBit(switches, kForceFeedback, gboForceFeedbackCopy);
    Block().uOptionFlags = switches;
    // Its way back leads past the controls page, straight to the settings.
    if (leftByBack)
        RestoreControlsOnEntry();
    StartSlide(menu, kPanelIn, kPanelOut, kEaseIn);
}

void RedefineKeysMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    StartSlide(menu, kPanelOut, kPanelIn, kEaseOut);
    gnPageState = CONTROL_PAGE_KEYS;
    if (leftByBack)
        return;
    gnButtonCount = IsKeyboard() ? kKeyboardButtons : QvGetControllerState(Block().uControllerNumber);
    if (!gboAnalogue) {
        gboSteeringCopy = false;
        gboThrottleCopy = false;
        gboBrakeCopy = false;
    }
    if (QV_MENU_ITEM* handbrake = QvGetMenuItem(menu, ACTION_HANDBRAKE)) {
        const BYTE* bonus = pGameInfo->auBonus;
        handbrake->nTextId = (bonus[3] & kThrottleBonusBit)  ? kThrottleText
                             : (bonus[1] & kRelabelBonusBit) ? kRelabelledText
                                                             : kHandbrakeText;
        handbrake->pText = QvGetText(handbrake->nTextId);
    }
    QvSetMenuItemEnabled(menu, ACTION_ACCELERATE, gboThrottleCopy ? 0 : 1);
    QvSetMenuItemEnabled(menu, ACTION_BRAKE, gboBrakeCopy ? 0 : 1);
    QvSetMenuItemEnabled(menu, ITEM_HORN, 0);
    QvSetMenuItemVisible(menu, ITEM_HORN, 0);
    for (int action : {ACTION_LEFT, ACTION_RIGHT}) {
        QvSetMenuItemEnabled(menu, action, IsKeyboard() ? 1 : 0);
        QvSetMenuItemVisible(menu, action, IsKeyboard() ? 1 : 0);
    }
    TakeStartingBindings();
    FitMasksToController();
    MoveCursorPastDisabledItems(menu);
}

void RedefineKeysMenu_Draw(QV_MENU* menu)
{
    DrawPageFrame(menu);
    const std::int32_t x = gnPanelX + kKeysLayout.x;
    std::int32_t y = OPTION_PANEL_Y + kKeysLayout.y;
    const int count = std::clamp(menu->nItemCount, 0, QV_MENU_MAX_ITEMS);
    for (int index = 0; index < count; ++index) {
        const QV_MENU_ITEM& item = menu->aItems[index];
        const ROW_STYLE style = RowStyle(menu, index);
        const char* label = item.pText != nullptr ? item.pText : "";
        if (item.nType == QV_MENU_ITEM_SUBMENU) {
            DrawDoneButton(x, y, index == menu->nCurrentItem);
            y = Print(x + kBindingX, y, label, style, ALIGN_LEFT) + kKeysLayout.gap;
            continue;
        }
        if (item.boShown != 1 || !IsActionDrawn(item.nId))
            continue;
        char text[32];
        const char* binding = BindingText(item.nId, text, sizeof text);
        if (binding == nullptr)
            continue;
        const std::int32_t next = Print(x, y, label, style, ALIGN_RIGHT);
        Print(x + kBindingX, y, binding, style, ALIGN_LEFT);
        y = next + kKeysLayout.gap;
    }
}

void RedefineKeysMenu_Exit(QV_MENU* menu, BYTE leftByBack)
{
    // A keyboard's page may have put both keyboards to their default keys as it opened; going
    // back confirms nothing, and the player may go on to confirm another controller.
    if (leftByBack)
        ApplyPlayerKeyBindings();
    StartSlide(menu, kPanelIn, kPanelOut, kEaseIn);
}

void RedefineKeysMenu_SelectKey(QV_MENU* menu, QV_MENU_ITEM* item)
{
    gnSavedPageState = gnPageState;
    ClearFrontendMenuKey();
    gnCaptureAction = item->nId;
    gnPageState = CONTROL_PAGE_CAPTURE;
    QvSetMenuInputs(menu, 0, 0, 0, 0);
    QvReadAllControllers();
}

void RedefineKeysMenu_SelectDone(QV_MENU* menu, QV_MENU_ITEM* item)
{
    const int player = gnPlayer;
    PLAYER_CONTROLS& block = Block(player);
    gboChoiceOpen = false;
    for (int i = 0; i < CONTROL_ACTIONS; ++i) {
        if (ganMasks[i] == 0)
            ganMasks[i] = NextFreeButton();
        block.anKeyCodes[i] = ganKeys[i];
    }
    for (int i = 0; i < CONTROL_ACTIONS; ++i)
        block.auActionCodes[i] = static_cast<WORD>(ganMasks[i]);
    block.nControllerType = gnChosenType;
    // The page may have put both keyboards to their default keys as it opened: the other
    // player's keyboard goes back to that player's keys as this one takes its new ones.
    ApplyPlayerKeyBindings();
    if (PLAYER_CONTROLS* saved = SavedBlock(block.uControllerNumber))
        *saved = block;
    const QV_MENU* parent = RedefineKeysMenu.pParent;
    if (parent != nullptr && parent->pParent != nullptr)
        item->pSubmenu = parent->pParent;
}

void ControlPage_Handler(QV_MENU* menu)
{
    QvFindNewJoysticks();
    OfferConnectedJoysticks();
    StepSlide(menu);
    if (gnPageState == CONTROL_PAGE_CONTROLS)
        ShowKindItem(menu);
    else if (gnPageState == CONTROL_PAGE_CAPTURE)
        CaptureKey(menu);
}

void ControlPage_Close(QV_MENU* menu)
{
    QvStopWipe(&guPanelWipe);
}

// A choice stays open only while its pages are shown: a front end set up afresh has none.
void ForgetUnconfirmedControls()
{
    const QV_MENU* current = gpCurrentMenu;
    const bool onPages = current == &ControlsMenu || current == &ControllerSetupMenu || current == &RedefineKeysMenu;
    if (gboChoiceOpen && onPages)
        RestoreControlsOnEntry();
}

int NextFreeButton()
{
    constexpr int kFirstBit = 2;
    constexpr int kLastBit = 15;
    for (int bit = kFirstBit; bit <= kLastBit; ++bit) {
        const int mask = 1 << bit;
        if (gnButtonCount >= kPadWithoutStickBits &&
            (mask == static_cast<int>(QV_BUTTON_UP) || mask == static_cast<int>(QV_BUTTON_DOWN)))
            continue;
        bool used = false;
        for (const auto& held : ganMasks)
            used = used || (held & mask) != 0;
        if (!used)
            return mask;
    }
    return 0;
}

int GetControlPageState()
{
    return gnPageState;
}

int GetWorkingKey(int action)
{
    return action >= 0 && action < CONTROL_ACTIONS ? ganKeys[action].load() : 0;
}

int GetWorkingMask(int action)
{
    return action >= 0 && action < CONTROL_ACTIONS ? ganMasks[action].load() : 0;
}
