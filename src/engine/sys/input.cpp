/*
 * Keeps one table of controller records, shared by keyboards and joysticks, and turns each
 * device's state into a word of button bits. QvSearchControllers rebuilds the table with keyboards
 * first and joysticks after them; QvReadController then reads a record according to its type and
 * works out which buttons are new. DirectInput serves to find joysticks and force feedback, while
 * positions and buttons come from joyGetPosEx. A separate keyboard snapshot, refreshed by
 * QvPollKeyboard, answers questions about single keys. The table is saved to and loaded from the
 * control file as raw bytes.
 */
#include "engine/sys/input.h"

#include "engine/sys/analog.h"
#include "engine/sys/debug.h"
#include "engine/sys/ffeed.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/main.h"
#include "host/dinput/dinput.h"
#include "host/win32/keyboard.h"
#include "host/win32/output.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_input";
constexpr const char* kControlFile = "CONTROL.DAT";
constexpr const char* kEquals = "=====================================";

constexpr int kKeyboards = 2;
constexpr int kBindingBits = 16;
constexpr int kPorts = 4;
constexpr int kDefaultButtonCount = 2;
constexpr int kSensitivity = 2;
// WinExec's results up to this one are failures.
constexpr UINT kWinExecFailureLimit = 31;

// Raw joystick positions beyond these bounds count as a direction. Both lie 22768 from the centre,
// 32768.
constexpr DWORD kPadLow = 10000;
constexpr DWORD kPadHigh = 55536;
constexpr std::int64_t kAxisCentre = 32768;
// Half of the full scaled deflection of 65536 that ScaleAnalogAxis yields.
constexpr int kHalfDeflection = 32768;
constexpr DWORD kDirectionBits = 0xF;
// Joystick buttons start just above the four direction bits, so the first one lands on bit 4.
constexpr int kButtonShift = 4;
constexpr DWORD kJoystickButtons = (1u << MAX_CONTROLLER_BUTTONS) - 1;

constexpr int kFirstPolledKey = 5;
constexpr int kLastPolledKey = 165;
constexpr int kLastPressedKey = 254;
constexpr int kKeyCount = 256;

// The position in a row is the key's function, turned into a button bit by kKeyBit. The first
// keyboard takes the first row and any other the second. A 0 marks a function without a key, which
// IsKeyDown reports as up.
constexpr std::array<std::array<BYTE, MAX_KEYBOARD_KEYS>, kKeyboards> kDefaultKeys{{
    {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_RETURN, VK_ESCAPE, VK_PRIOR, VK_DELETE, VK_NUMPAD0, VK_INSERT, VK_ESCAPE,
     VK_LSHIFT, VK_SUBTRACT, VK_ADD, VK_NUMPAD7, VK_NUMPAD9, 0, 0},
    {'A', 'S', 'R', 'D', VK_RETURN, VK_ESCAPE, VK_F1, 'Q', 'T', VK_TAB, VK_ESCAPE, VK_LSHIFT, VK_SUBTRACT, VK_ADD,
     VK_NUMPAD7, VK_NUMPAD9, 0, 0},
}};
// Keys 16 and 17 are second keys for the functions of bits 14 and 15.
constexpr std::array<int, MAX_KEYBOARD_KEYS> kKeyBit{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 14, 15};

// What the last search found, and where its next record and joystick id go. It has to outlive the
// search, because the keyboard count marks where the joystick records begin.
struct SEARCH_STATE {
    int nKeyboards = 0;
    int nNextController = 0;
    int nNextJoystick = 0;
    // An owned reference, kept after the search only when force feedback was found.
    IDirectInputA* pDirectInput = nullptr;
    int nForceFeedback = 0;
};

// Two successive polls of the keyboard, so that a press or release shows up as a difference
// between them.
struct KEYBOARD_SNAPSHOT {
    std::array<BYTE, kKeyCount> auCurrent{};
    std::array<BYTE, kKeyCount> auPrevious{};
    BOOL boAnyKeyDown = FALSE;
    // Set once the current press has been handed out by QvAnyKeyPressed, and cleared by a poll
    // that finds every polled key up.
    BOOL boReported = FALSE;
};

// Set up before any search so that no record appears to hold a joystick: a zeroed port would be
// the valid port 0.
std::array<QV_CONTROLLER, MAX_CONTROLLERS> gaControllers = [] {
    std::array<QV_CONTROLLER, MAX_CONTROLLERS> records{};
    for (QV_CONTROLLER& record : records) {
        record.nType = CONTROLLER_NONE;
        record.nPort = -1;
    }
    return records;
}();
SEARCH_STATE gSearch;
KEYBOARD_SNAPSHOT gKeyboard;

bool ValidController(int n)
{
    return n >= 0 && n < MAX_CONTROLLERS;
}

bool ValidPort(int port)
{
    return port >= 0 && port < kPorts;
}

bool IsAnalog(int type)
{
    return type == CONTROLLER_ANALOG || type == CONTROLLER_ANALOG_2;
}

bool IsKeyDown(int key)
{
    // The high bit means the key is down at this moment. Code 0 stands for an unbound function and
    // is not asked about.
    return key != 0 && (GetAsyncKeyState(key) & 0x8000) != 0;
}

DWORD WithAnyButton(DWORD buttons)
{
    // Directions alone do not count as a button: 0x3 stays as it is, while 0x11 also gets the
    // any-button bit.
    return (buttons & ~kDirectionBits) ? buttons | QV_BUTTON_ANY : buttons;
}

DWORD JoystickButtons(DWORD systemButtons)
{
    // Buttons past the record's limit are masked off before the shift, so they cannot spill into
    // higher bits. System button 0x1 becomes 0x10.
    return (systemButtons & kJoystickButtons) << kButtonShift;
}

// Left or right, up or down, for positions below the low or above the high bound.
DWORD DirectionBits(std::int64_t x, std::int64_t y, std::int64_t low, std::int64_t high)
{
    // Opposite directions cannot both be set, and a position exactly on a bound gives none. Small
    // y values mean up.
    DWORD buttons = 0;
    if (x < low)
        buttons |= QV_BUTTON_LEFT;
    else if (x > high)
        buttons |= QV_BUTTON_RIGHT;
    if (y < low)
        buttons |= QV_BUTTON_UP;
    else if (y > high)
        buttons |= QV_BUTTON_DOWN;
    return buttons;
}

// The OR of one button word over every record in use.
DWORD RecordsInUse(DWORD QV_CONTROLLER::*word)
{
    DWORD buttons = 0;
    for (const QV_CONTROLLER& record : gaControllers) {
        if (record.nType != CONTROLLER_NONE)
            buttons |= record.*word;
    }
    return buttons;
}

// The index of a binding bit among the 16, or -1.
int BindingIndex(int binding)
{
    // Requires exactly one bit among the low 16: 0x10 gives 4, while 0x30, with two bits, gives
    // -1.
    if (binding <= 0 || binding >= (1 << kBindingBits) || !std::has_single_bit(static_cast<unsigned>(binding)))
        return -1;
    return std::countr_zero(static_cast<unsigned>(binding));
}

bool AskJoystick(QV_CONTROLLER* controller, DWORD flags)
{
    // joyGetPosEx needs the size and the wanted fields set before the call.
    controller->JoyState.dwSize = sizeof(JOYINFOEX);
    controller->JoyState.dwFlags = flags;
    return joyGetPosEx(static_cast<UINT>(controller->nPort), &controller->JoyState) == JOYERR_NOERROR;
}

// An analogue axis from -65536 to 65536 with the dead zone cut out.
std::int32_t ScaleAnalogAxis(DWORD position, int deadZone)
{
    // Distances within the dead zone become 0, and the rest is shifted and stretched so that
    // movement starts from 0 and still reaches full scale. With a dead zone of 4096, position
    // 40960 is 8192 from the centre, leaves 4096, scales to 4681 and returns 9362; position 0
    // returns -65536.
    std::int64_t v = static_cast<std::int64_t>(position) - kAxisCentre;
    if ((v < 0 ? -v : v) <= deadZone)
        return 0;
    v += v < 0 ? deadZone : -deadZone;
    v = v * kAxisCentre / (kAxisCentre - deadZone);
    return static_cast<std::int32_t>(v * 2);
}

// Clears the pointer after the release, so a repeated call does nothing.
void ReleaseDirectInput()
{
    if (gSearch.pDirectInput)
        gSearch.pDirectInput->Release();
    gSearch.pDirectInput = nullptr;
}

void LogController(const char* line)
{
    QvLog(line);
    QvDebugOutput(line);
}

int JoystickButtonCount(int joystickId)
{
    JOYCAPSA caps{};
    // A joystick that does not describe itself is taken to have two buttons.
    if (joyGetDevCapsA(static_cast<UINT>(joystickId), &caps, sizeof caps) != JOYERR_NOERROR)
        return kDefaultButtonCount;
    return static_cast<int>(caps.wNumButtons);
}

// Takes over the caller's reference to the device and releases it on every path.
void TakeForceFeedback(IDirectInputDeviceA* device)
{
    IDirectInputDevice2A* device2 = nullptr;
    const HRESULT result = device->QueryInterface(IID_IDirectInputDevice2A, reinterpret_cast<LPVOID*>(&device2));
    // QueryInterface has added a reference of its own on success, so the first one can go before
    // the result is examined.
    device->Release();
    if (result != DI_OK || !device2)
        return;
    DIDEVCAPS caps{};
    caps.dwSize = sizeof caps;
    if (device2->GetCapabilities(&caps) == DI_OK && (caps.dwFlags & DIDC_FORCEFEEDBACK)) {
        QvInitForceFeedback();
        ++gSearch.nForceFeedback;
        QvLog("Force feedback detected");
    }
    device2->Release();
}

void TakeJoystick(QV_CONTROLLER& record, int controller, int joystickId)
{
    LogController(QvFormatString("*** CONTROLLER #%d: Joypad (ID #%d)\n", controller, joystickId));
    record.nPort = joystickId;
    record.nButtonCount = JoystickButtonCount(joystickId);
    // Starts with each button mapped to the bit of its own number.
    for (int n = 0; n < MAX_CONTROLLER_BUTTONS; ++n)
        record.anButtonMap[n] = 1 << n;
}

// Called by EnumDevices once for each attached joystick. Ids are handed out by counting from 0 in
// enumeration order, and joyGetPosEx is later asked with those ids.
BOOL QvDIDeviceEnumCallback(const DIDEVICEINSTANCEA* instance, LPVOID reference)
{
    // Every record is taken: further joysticks have nowhere to go.
    if (!ValidController(gSearch.nNextController))
        return DIENUM_STOP;
    IDirectInputDeviceA* device = nullptr;
    // The device is created only to look for force feedback; if that fails, the joystick still
    // gets its record.
    if (gSearch.pDirectInput->CreateDevice(instance->guidInstance, &device, nullptr) == DI_OK && device)
        TakeForceFeedback(device);

    QV_CONTROLLER& record = gaControllers[gSearch.nNextController];
    record.nType = CONTROLLER_JOYPAD;
    TakeJoystick(record, gSearch.nNextController, gSearch.nNextJoystick);
    ++gSearch.nNextController;
    ++gSearch.nNextJoystick;
    return DIENUM_CONTINUE;
}

bool JoystickAnswers(UINT joystickId)
{
    JOYINFOEX info{};
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNX | JOY_RETURNY | JOY_RETURNBUTTONS;
    return joyGetPosEx(joystickId, &info) == JOYERR_NOERROR;
}

bool PortHeld(int port)
{
    // Starts after the keyboards, whose records hold no joystick.
    for (int n = gSearch.nKeyboards; n < MAX_CONTROLLERS; ++n) {
        if (gaControllers[n].nPort == port)
            return true;
    }
    return false;
}

// The first record after the keyboards that no joystick holds, or -1.
int FreeJoystickRecord()
{
    for (int n = gSearch.nKeyboards; n < MAX_CONTROLLERS; ++n) {
        const int port = gaControllers[n].nPort;
        // A record set to keyboard is passed over even here, since QvSetControllerType can turn
        // any record into one.
        if (gaControllers[n].nType != CONTROLLER_KEYBOARD && (port < 0 || port >= static_cast<int>(kHostJoysticks)))
            return n;
    }
    return -1;
}

// Leaves the table with keyboards alone when DirectInput cannot be created.
void SearchJoysticks()
{
    if (DirectInputCreateA(ghInstance, DIRECTINPUT_VERSION, &gSearch.pDirectInput, nullptr) != DI_OK)
        return;
    gSearch.pDirectInput->EnumDevices(DIDEVTYPE_JOYSTICK, QvDIDeviceEnumCallback, nullptr, DIEDFL_ATTACHEDONLY);
    // Without force feedback nothing needs the interface any longer, so it is let go at once.
    if (gSearch.nForceFeedback == 0) {
        QvLog("Force feedback not detected");
        ReleaseDirectInput();
    }
}

}  // namespace

// Starts the table afresh and returns the mask of records in use. Types, ports and the keyboards'
// keys are overwritten, so bindings changed since the last search are lost for those records.
DWORD QvSearchControllers(int keyboards)
{
    QvDebugOutput("*** Searching for controllers...\n***\n");
    if (keyboards < 0 || keyboards > MAX_CONTROLLERS) {
        QvTryBoolFailed(QvFormatString("%d is an invalid keyboard number", keyboards), __LINE__, kSource);
        // A negative count becomes 0 and one that is too large becomes 2.
        keyboards = keyboards < 0 ? 0 : kKeyboards;
    }
    // Must come before gSearch is reset, which would otherwise drop the pointer without releasing
    // it.
    ReleaseDirectInput();
    gSearch = SEARCH_STATE{};
    gSearch.nKeyboards = keyboards;
    QvClearKeyboardState();
    for (QV_CONTROLLER& record : gaControllers) {
        record.nType = CONTROLLER_NONE;
        record.nPort = -1;
    }

    for (int i = 0; i < keyboards; ++i) {
        QvLog(" ");
        QvLog(kEquals);
        QvLog("       CONTROLLERS CONNECTED");
        QvLog(kEquals);
        LogController(QvFormatString("*** CONTROLLER #%d: Keyboard\n", gSearch.nNextController));
        QV_CONTROLLER& record = gaControllers[gSearch.nNextController];
        record.nType = CONTROLLER_KEYBOARD;
        std::memcpy(record.auKeys, kDefaultKeys[i == 0 ? 0 : 1].data(), MAX_KEYBOARD_KEYS);
        ++gSearch.nNextController;
    }
    // Comes after the keyboards because records are handed out in order from nNextController.
    SearchJoysticks();

    QvDebugOutput(QvFormatString("***\n*** Last controller ID = %d\n", gSearch.nNextController - 1));
    QvLog(kEquals);
    QvLog(" ");
    return QvGetConfiguredControllers();
}

QV_CONTROLLER* QvGetController(int n)
{
    return ValidController(n) ? &gaControllers[n] : nullptr;
}

int QvGetControllerType(int n)
{
    return ValidController(n) ? gaControllers[n].nType : CONTROLLER_NONE;
}

void QvSetControllerType(int n, int type)
{
    if (!ValidController(n)) {
        QvTryBoolFailed(QvFormatString("%d is an invalid controller number", n), __LINE__, kSource);
        return;
    }
    gaControllers[n].nType = type;
    // A keyboard gives up its joystick port, so that QvFindNewJoysticks can assign that joystick
    // to another record.
    if (type == CONTROLLER_KEYBOARD)
        gaControllers[n].nPort = -1;
}

// Gives the button count of a joystick record, and 0 for a keyboard, an unused record or an
// invalid number.
int QvGetControllerState(int n)
{
    if (!ValidController(n))
        return 0;
    const QV_CONTROLLER& record = gaControllers[n];
    return record.nType == CONTROLLER_JOYPAD || IsAnalog(record.nType) ? record.nButtonCount : 0;
}

// Bit n stands for record n: two keyboards and one joypad give 7.
DWORD QvGetConfiguredControllers()
{
    DWORD mask = 0;
    for (int n = 0; n < MAX_CONTROLLERS; ++n) {
        if (gaControllers[n].nType != CONTROLLER_NONE)
            mask |= 1u << n;
    }
    return mask;
}

// Only the ids a record can be read from: the front end offers every id up to the highest that
// answers, and a joystick past them, chosen, would never be read.
DWORD QvGetConnectedJoysticks()
{
    const int keyboards = gSearch.nKeyboards;
    DWORD mask = (1u << keyboards) - 1;
    for (UINT id = 0; id < kPorts; ++id) {
        // The keyboards fill the low bits, the next bit stays clear, and joystick ids follow. With
        // two keyboards and joystick 0 answering, the mask is 3 + 8 = 11.
        const int bit = keyboards + 1 + static_cast<int>(id);
        if (bit < 32 && JoystickAnswers(id))
            mask |= 1u << bit;
    }
    return mask;
}

// Adds joysticks that have appeared since the search without disturbing the other records, and
// returns how many were added.
int QvFindNewJoysticks()
{
    int taken = 0;
    for (int id = 0; id < kPorts; ++id) {
        // Skipping ids already held keeps one joystick from filling two records.
        if (PortHeld(id) || !JoystickAnswers(static_cast<UINT>(id)))
            continue;
        const int n = FreeJoystickRecord();
        if (n < 0)
            break;
        QV_CONTROLLER& record = gaControllers[n];
        // An analogue type already set on the record is kept; anything else becomes a joypad.
        if (record.nType != CONTROLLER_JOYPAD && !IsAnalog(record.nType))
            record.nType = CONTROLLER_JOYPAD;
        TakeJoystick(record, n, id);
        ++taken;
    }
    return taken;
}

BOOL QvGetJoystickName(int joystickId, char* name, int size)
{
    if (name == nullptr || size <= 0)
        return FALSE;
    // Emptied before the joystick is asked, so a failure leaves an empty string and not old text.
    name[0] = '\0';
    JOYCAPSA caps{};
    if (joystickId < 0 || joyGetDevCapsA(static_cast<UINT>(joystickId), &caps, sizeof caps) != JOYERR_NOERROR)
        return FALSE;
    std::snprintf(name, static_cast<std::size_t>(size), "%s", caps.szPname);
    return TRUE;
}

BOOL QvHasForceFeedback()
{
    return gSearch.nForceFeedback > 0;
}

// Reads one record and derives its new buttons. Null means an invalid number, or a record from 2
// on without a valid port; such a record keeps its old buttons.
QV_CONTROLLER* QvReadController(int n)
{
    if (!ValidController(n))
        return nullptr;
    QV_CONTROLLER* record = &gaControllers[n];
    if (n > 1 && !ValidPort(record->nPort))
        return nullptr;
    // Saved before the read functions overwrite the word.
    const DWORD before = record->uButtons;
    switch (record->nType) {
    case CONTROLLER_JOYPAD:
        QvReadJoypad(record);
        break;
    case CONTROLLER_KEYBOARD:
        QvReadKeyboardController(record);
        break;
    case CONTROLLER_ANALOG:
    case CONTROLLER_ANALOG_2:
        QvReadAnalogController(record);
        break;
    default:
        break;
    }
    // A button is new only in the first read that sees it: 0x10 followed by 0x30 gives 0x20. A
    // second read while it is still held clears it again, so reading twice before the buttons are
    // used loses presses.
    record->uNewButtons = record->uButtons & ~before;
    return record;
}

void QvReadAllControllers()
{
    for (int n = 0; n < MAX_CONTROLLERS; ++n)
        QvReadController(n);
}

DWORD QvGetControllerButtons()
{
    return RecordsInUse(&QV_CONTROLLER::uButtons);
}

DWORD QvGetControllerNewButtons()
{
    return RecordsInUse(&QV_CONTROLLER::uNewButtons);
}

int QvReadJoypad(QV_CONTROLLER* controller)
{
    if (!controller || controller->nType != CONTROLLER_JOYPAD) {
        QvTryBoolFailed("not a pad", __LINE__, kSource);
        return 0;
    }
    if (!ValidPort(controller->nPort)) {
        QvTryBoolFailed(QvFormatString("QvReadJoypad() : Port must be between 0 and 3 (%d)", controller->nPort),
                        __LINE__, kSource);
        return 0;
    }
    // Cleared before asking, so a joystick that stops answering does not leave buttons held down.
    controller->uButtons = 0;
    if (!AskJoystick(controller, JOY_RETURNX | JOY_RETURNY | JOY_RETURNBUTTONS))
        return 0;
    const JOYINFOEX& state = controller->JoyState;
    const DWORD buttons = DirectionBits(state.dwXpos, state.dwYpos, kPadLow, kPadHigh);
    controller->uButtons = WithAnyButton(buttons | JoystickButtons(state.dwButtons));
    return 1;
}

int QvReadAnalogController(QV_CONTROLLER* controller)
{
    if (!controller || !IsAnalog(controller->nType)) {
        QvTryBoolFailed("not a wheely/analog", __LINE__, kSource);
        return 0;
    }
    if (!ValidPort(controller->nPort))
        return 0;
    // Kept so that a failed read restores the last state. Axes and buttons then stay as they were,
    // unlike a joypad's, which drop to 0.
    JOYINFOEX previous = controller->JoyState;
    if (!AskJoystick(controller, JOY_RETURNX | JOY_RETURNY | JOY_RETURNBUTTONS | JOY_RETURNCENTERED)) {
        controller->JoyState = previous;
        return 0;
    }
    const JOYINFOEX& state = controller->JoyState;
    const std::int32_t x = ScaleAnalogAxis(state.dwXpos, gAnalogSettings.nDeadZoneX);
    const std::int32_t y = ScaleAnalogAxis(state.dwYpos, gAnalogSettings.nDeadZoneY);
    controller->anAxis[0] = x;
    controller->anAxis[1] = y;
    // Uses the scaled axes, so a direction needs more than half of the travel left outside the
    // dead zone.
    const DWORD buttons = DirectionBits(x, y, -kHalfDeflection, kHalfDeflection);
    controller->uButtons = WithAnyButton(buttons | JoystickButtons(state.dwButtons));
    return 1;
}

int QvReadKeyboardController(QV_CONTROLLER* controller)
{
    if (!controller)
        return 0;
    DWORD buttons = 0;
    for (int key = 0; key < MAX_KEYBOARD_KEYS; ++key) {
        // Left and right exclude each other: with left down, right is not tested.
        if (key == 1 && (buttons & QV_BUTTON_LEFT))
            continue;
        // Several keys may share a bit: key 16 sets bit 14 just as key 14 does.
        if (IsKeyDown(controller->auKeys[key]))
            buttons |= 1u << kKeyBit[key];
    }
    controller->uButtons = WithAnyButton(buttons);
    return 1;
}

// Reaches the first 16 keys of a record; the second keys, 16 and 17, have no binding bit of their
// own. Returns 0 after a report when the request is invalid.
int QvGetKeyBinding(int binding, int keyboard)
{
    if (keyboard < 0 || keyboard >= kKeyboards) {
        QvTryBoolFailed(QvFormatString("%d is an invalid keyboard number", keyboard), __LINE__, kSource);
        return 0;
    }
    const int index = BindingIndex(binding);
    if (index < 0) {
        QvTryBoolFailed("Error - invalid joypad function", __LINE__, kSource);
        return 0;
    }
    return gaControllers[keyboard].auKeys[index];
}

void QvSetKeyBinding(int record, int binding, int key)
{
    if (binding == 0)
        return;
    const int index = BindingIndex(binding);
    if (index < 0) {
        QvTryBoolFailed("Error - redefining keyboard - invalid joypad function", __LINE__, kSource);
        return;
    }
    // The key is stored in one byte, so codes above 255 are refused. Code 0 is accepted and leaves
    // the function without a key.
    if (!ValidController(record) || key < 0 || key >= kKeyCount) {
        QvTryBoolFailed(QvFormatString("Key %d cannot be bound on controller %d", key, record), __LINE__, kSource);
        return;
    }
    gaControllers[record].auKeys[index] = static_cast<BYTE>(key);
}

// Leaves boReported alone, so a press already handed out is not reported again while the key stays
// down.
void QvClearKeyboardState()
{
    gKeyboard.auCurrent.fill(0);
    gKeyboard.auPrevious.fill(0);
    gKeyboard.boAnyKeyDown = FALSE;
}

void QvPollKeyboard()
{
    // The old state has to be copied before it is cleared, as QvGetKeyState compares the two.
    gKeyboard.auPrevious = gKeyboard.auCurrent;
    gKeyboard.auCurrent.fill(0);
    gKeyboard.boAnyKeyDown = FALSE;
    for (int key = kFirstPolledKey; key <= kLastPolledKey; ++key) {
        if (IsKeyDown(key)) {
            gKeyboard.auCurrent[key] = 1;
            gKeyboard.boAnyKeyDown = TRUE;
        }
    }
    if (!gKeyboard.boAnyKeyDown)
        gKeyboard.boReported = FALSE;
}

// Answers from the last two polls, not from the live keyboard. When mode has several bits set,
// pressed is considered before held, and held before released.
int QvGetKeyState(int key, int mode)
{
    if (key < 0 || key >= kKeyCount)
        return 0;
    const BYTE now = gKeyboard.auCurrent[key];
    const BYTE before = gKeyboard.auPrevious[key];
    if (mode & QV_KEY_PRESSED)
        return now && !before;
    if (mode & QV_KEY_HELD)
        return now;
    if (mode & QV_KEY_RELEASED)
        return !now && before;
    return 0;
}

// Gives 1 once for a press. Further keys pressed while one is still down are not reported until a
// poll has found them all up.
int QvAnyKeyPressed()
{
    if (!gKeyboard.boAnyKeyDown || gKeyboard.boReported)
        return 0;
    gKeyboard.boReported = TRUE;
    return 1;
}

// Asks the live keyboard rather than the snapshot and returns the lowest key code that is down, or
// -1. The shift state goes out separately, and shift may be null.
int QvGetPressedKey(int* shift)
{
    if (shift)
        *shift = IsKeyDown(VK_SHIFT) ? 1 : 0;
    for (int key = kFirstPolledKey; key <= kLastPressedKey; ++key) {
        if (key != VK_SHIFT && IsKeyDown(key))
            return key;
    }
    return -1;
}

// The program gives way to the panel only once it has started: without one it would stay
// inactive with nothing to bring it back.
UINT QvOpenJoystickControlPanel()
{
    const UINT result = WinExec("control joy.cpl", SW_HIDE);
    if (result > kWinExecFailureLimit)
        SendMessage(ghMainWindow, WM_ACTIVATEAPP, FALSE, 0);
    return result;
}

int QvSaveControls()
{
    // Writes the records byte for byte, so a change to the layout of QV_CONTROLLER changes the
    // meaning of existing files, and the size test in QvLoadControls notices only a different
    // length.
    return QvSaveFile(kControlFile, QV_PATH_HARD_DRIVE, gaControllers.data(), CONTROL_FILE_SIZE);
}

int QvLoadControls()
{
    void* block = QvMallocLoadFile(kControlFile, QV_PATH_HARD_DRIVE);
    if (!block) {
        QvTryBoolFailed("*** Error opening 'control.dat' file for input.", __LINE__, kSource);
        return 0;
    }
    const DWORD size = QvGetLastFileSize();
    // A file of any other length is refused as a whole, leaving the records untouched instead of
    // half replaced.
    const bool whole = size == CONTROL_FILE_SIZE;
    if (whole)
        std::memcpy(gaControllers.data(), block, CONTROL_FILE_SIZE);
    else
        QvTryBoolFailed(QvFormatString("'control.dat' holds %u bytes, not %u", static_cast<unsigned>(size),
                                       static_cast<unsigned>(CONTROL_FILE_SIZE)),
                        __LINE__, kSource);
    // The loaded block belongs to this function and is freed whether or not it was used.
    QvHeapFree(block);
    return whole ? 1 : 0;
}

void QvSetControllerSensitivity(int n, int value)
{
    if (!IsAnalog(QvGetControllerType(n)))
        QvTryBoolFailed(QvFormatString("QvSetControllerSensitivity: Cannot set the sensitivity of controller %d", n),
                        __LINE__, kSource);
}

int QvGetControllerSensitivity(int n)
{
    if (!IsAnalog(QvGetControllerType(n)))
        QvTryBoolFailed(QvFormatString("QvGetControllerSensitivity: Cannot get the sensitivity of controller %d", n),
                        __LINE__, kSource);
    return kSensitivity;
}
