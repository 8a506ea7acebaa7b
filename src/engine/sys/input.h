// Controllers and keyboard: every input device read into one common record of held and newly
// pressed buttons, the keyboards through their key bindings, joypads and analogue devices
// through the system joystick interface; a plain keyboard snapshot for menus and name entry.
#pragma once

#include "host/win32/windef.h"
#include "host/winmm/joystick.h"

#include <cstddef>
#include <cstdint>

constexpr int MAX_CONTROLLERS = 18;
constexpr int MAX_KEYBOARD_KEYS = 18;
constexpr int MAX_CONTROLLER_BUTTONS = 12;

constexpr int CONTROLLER_NONE = -1;
constexpr int CONTROLLER_JOYPAD = 0;
constexpr int CONTROLLER_KEYBOARD = 1;
constexpr int CONTROLLER_ANALOG = 2;
constexpr int CONTROLLER_ANALOG_2 = 4;

// Button bits, the same for every type of controller.
constexpr DWORD QV_BUTTON_LEFT = 0x1;
constexpr DWORD QV_BUTTON_RIGHT = 0x2;
constexpr DWORD QV_BUTTON_UP = 0x4;
constexpr DWORD QV_BUTTON_DOWN = 0x8;
constexpr DWORD QV_BUTTON_1 = 0x10;  // buttons 1 to 12 are 0x10 to 0x8000
constexpr DWORD QV_BUTTON_ANY = 0x10000;

struct QV_CONTROLLER {
    std::int32_t nType;
    DWORD uButtons;
    DWORD uNewButtons;
    std::int32_t nButtonCount;
    std::int32_t nPort;
    JOYINFOEX JoyState;
    std::int32_t anButtonMap[MAX_CONTROLLER_BUTTONS];
    union {
        BYTE auKeys[MAX_KEYBOARD_KEYS];
        std::int32_t anAxis[2];  // X then Y, -65536..65536
    };
};
static_assert(sizeof(QV_CONTROLLER) == 140);
static_assert(offsetof(QV_CONTROLLER, uButtons) == 4);
static_assert(offsetof(QV_CONTROLLER, uNewButtons) == 8);
static_assert(offsetof(QV_CONTROLLER, nButtonCount) == 12);
static_assert(offsetof(QV_CONTROLLER, nPort) == 16);
static_assert(offsetof(QV_CONTROLLER, JoyState) == 20);
static_assert(offsetof(QV_CONTROLLER, anButtonMap) == 72);
static_assert(offsetof(QV_CONTROLLER, auKeys) == 120);
static_assert(offsetof(QV_CONTROLLER, anAxis) == 120);

constexpr DWORD CONTROL_FILE_SIZE = MAX_CONTROLLERS * sizeof(QV_CONTROLLER);
static_assert(CONTROL_FILE_SIZE == 2520);

// Search and records.
DWORD QvSearchControllers(int keyboards);
// Record n, or null outside 0..17.
QV_CONTROLLER* QvGetController(int n);
int QvGetControllerType(int n);
void QvSetControllerType(int n, int type);
int QvGetControllerState(int n);
DWORD QvGetConfiguredControllers();
DWORD QvGetConnectedJoysticks();
// A joystick plugged in after the search: each answering joystick id 0 to 3 that no record holds
// goes into the first record after the keyboards that holds no port, as a joypad unless the
// record already has a joystick type. Returns how many were taken.
int QvFindNewJoysticks();
// The system's name for the joystick id; FALSE (and an empty name) when no joystick answers.
BOOL QvGetJoystickName(int joystickId, char* name, int size);
BOOL QvHasForceFeedback();

// Reading.
QV_CONTROLLER* QvReadController(int n);
void QvReadAllControllers();
DWORD QvGetControllerButtons();
DWORD QvGetControllerNewButtons();
int QvReadJoypad(QV_CONTROLLER* controller);
int QvReadAnalogController(QV_CONTROLLER* controller);
int QvReadKeyboardController(QV_CONTROLLER* controller);

// Bindings, named by their bit value (1, 2, 4, ... 0x8000).
int QvGetKeyBinding(int binding, int keyboard);
void QvSetKeyBinding(int record, int binding, int key);

// Keyboard snapshot. QvGetKeyState modes: 2 just pressed, 1 held, 4 just released.
constexpr int QV_KEY_HELD = 1;
constexpr int QV_KEY_PRESSED = 2;
constexpr int QV_KEY_RELEASED = 4;
void QvClearKeyboardState();
void QvPollKeyboard();
int QvGetKeyState(int key, int mode);
int QvAnyKeyPressed();
// The lowest key down now (Shift aside), or -1; the flag (when given) tells whether Shift is down.
int QvGetPressedKey(int* shift);

UINT QvOpenJoystickControlPanel();
int QvSaveControls();
int QvLoadControls();
void QvSetControllerSensitivity(int n, int value);
int QvGetControllerSensitivity(int n);
