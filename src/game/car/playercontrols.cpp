/*
 * Turns a player's controller and keyboard into the driving inputs of a car: throttle, brake,
 * handbrake or hop, steering and gear requests. PlayerControls_Read runs the whole path: it picks
 * the controller, reloads the button masks if the player or device type has changed, merges in the
 * keyboard, handles pause, gears and camera, then lets ReadSteering and ReadPedals write the
 * remaining CAR_MECHANICS fields. One set of masks serves both players, while the view latch and
 * pedal state are kept per player. PlayerControls_Reset makes the next read load the masks again.
 */
#include "game/car/playercontrols.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/ff.h"
#include "engine/sys/debug.h"
#include "engine/sys/input.h"
#include "game/car/carcontrols.h"
#include "game/flow/gamecam.h"
#include "game/flow/gameservices.h"
#include "game/flow/gmhndlr.h"
#include "game/flow/pause.h"
#include "game/flow/podium.h"
#include "game/flow/race.h"
#include "game/car/gamebits.h"
#include "host/win32/keyboard.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

BOOL gboPodiumSkipRequested = FALSE;

namespace {

constexpr const char* kSource = "Game/C_Files/playercontrols";
constexpr int kPlayers = 2;
constexpr std::int32_t kOne = 65536;
constexpr std::int32_t kAxisStepMask = ~0x3FF;  // stick values in steps of 1/64
constexpr std::int32_t kPulseLength = 96;
constexpr std::int32_t kPulseStart = 100;
constexpr std::int32_t kPulseThird = 21823;  // 0.333
constexpr DWORD kMenuBack = 32;
constexpr DWORD kMenuSelect = 16;
constexpr int GEARBOX_AUTO_REVERSE = 2;

constexpr BYTE CONTROL_BRAKE_FROM_Y = 0x1;
constexpr BYTE CONTROL_THROTTLE_FROM_Y = 0x2;
constexpr BYTE CONTROL_STEER_FROM_X = 0x4;

constexpr BONUS_BIT BONUS_HOP{36, 6};
constexpr BONUS_BIT BONUS_REAR_WHEEL_STEER{37, 4};
constexpr BONUS_BIT BONUS_MIRROR{37, 5};
constexpr BONUS_BIT BONUS_PEDAL_THROTTLE{38, 3};

// The control block's action slots of the driving controls.
enum ACTION_SLOT { ACCELERATE = 2, BRAKE, HANDBRAKE, GEAR_UP, GEAR_DOWN, CHANGE_VIEW, ACTION_SLOTS };

// Indexed by ACTION_SLOT, which starts at 2, so the first two entries stay zero and match no
// button.
struct ACTION_MASKS {
    WORD auMask[ACTION_SLOTS];
};
constexpr ACTION_MASKS kDefaultMasks{{0, 0, QV_BUTTON_UP, QV_BUTTON_DOWN, 0x100, 0x200, 0x80, 0x40}};

struct PLAYER_READ_STATE {
    BOOL boViewLatch = TRUE;
    BOOL boAnalogDevice = FALSE;
    int nPedalState = 0;
    std::int32_t nPedalCounter = 0;
};

ACTION_MASKS gMasks{};
int gnCachedType = CONTROLLER_NONE;
int gnCachedPlayer = -1;
BOOL gboPauseLatch = FALSE;
PLAYER_READ_STATE gaPlayerRead[kPlayers];
// A control block naming a controller that does not exist is reported once a stage per player.
BOOL gaboControllerReported[kPlayers] = {};

bool Bonus(BONUS_BIT bonus)
{
    return IsBonusBit(bonus.byte, bonus.bit) != 0;
}

// The controller a control block names; a number beyond the records falls back to the
// player's own keyboard.
int ControllerOf(const PLAYER_CONTROLS& controls, int player)
{
    if (controls.uControllerNumber < MAX_CONTROLLERS)
        return controls.uControllerNumber;
    if (!gaboControllerReported[player]) {
        QvTryBoolFailed(QvFormatString("Player %d names controller %d, there are %d: the keyboard drives instead",
                                       player + 1, controls.uControllerNumber, MAX_CONTROLLERS),
                        __LINE__, kSource);
        gaboControllerReported[player] = TRUE;
    }
    return player;
}

// The player's own codes hold for the device type the control block names; another type gets the
// defaults. Codes changed while type and player stay the same are not picked up until
// PlayerControls_Reset.
void LoadMasks(const PLAYER_CONTROLS& controls, int type, int player)
{
    gnCachedPlayer = player;
    if (type == controls.nControllerType) {
        for (int slot = ACCELERATE; slot < ACTION_SLOTS; ++slot)
            gMasks.auMask[slot] = controls.auActionCodes[slot];
    } else {
        gMasks = kDefaultMasks;
    }
    gnCachedType = type;
}

bool AnyNightEvent()
{
    return std::any_of(std::begin(gaCarDynamics), std::end(gaCarDynamics),
                       [](const CAR_DYNAMICS& car) { return car.nNightEvent != 0; });
}

void CheckPause(int controller, int car)
{
    if (PlayerStageFinished(car) || (car != 0 && !IsTwoPlayerAlternate()) || IsPauseInputArmed())
        return;
    // The latch is set while Escape is up and dropped once DoPauseMode returns, so holding the key
    // opens the pause just once.
    if (!(GetAsyncKeyState(VK_ESCAPE) & 0x8000)) {
        gboPauseLatch = TRUE;
        return;
    }
    QvLog("Pause Button Pressed...");
    ResetPauseState();
    // Once the podium replay is over, Escape asks to skip the podium and does not open the pause,
    // whatever the latch says.
    if (!gboInRallySchool && boThisIsPodiumStage && IsPodiumReplayOver()) {
        gboPodiumSkipRequested = TRUE;
    } else if (gboPauseLatch) {
        QvLog("Doing Pause Mode...");
        DoPauseMode(controller);
        gboPauseLatch = FALSE;
    }
}

// A stick value as a pedal or steering amount: positive part only, at most full, in 1/64 steps.
std::int32_t StickAmount(std::int32_t v)
{
    // Clearing the low ten bits rounds down: below full input, 33423 (0.51) becomes 32768 (0.5). A
    // deflection under 1024 becomes zero, which makes a small dead zone.
    return v > 0 ? std::min(v, kFullInput) & kAxisStepMask : 0;
}

void ReadSteering(CAR_MECHANICS* mech, const QV_CONTROLLER& record, DWORD held, bool analogue)
{
    std::int32_t left = 0;
    std::int32_t right = 0;
    if (analogue) {
        const std::int32_t x = record.anAxis[0];
        const std::int32_t m = StickAmount(std::abs(x));
        (x < 0 ? left : right) = m;
    } else if ((held & QV_BUTTON_LEFT) && !(held & QV_BUTTON_RIGHT)) {
        left = kFullInput;
    } else if ((held & QV_BUTTON_RIGHT) && !(held & QV_BUTTON_LEFT)) {
        right = kFullInput;
    }
    // Either bonus swaps the sides, and having both still swaps them once.
    if (Bonus(BONUS_REAR_WHEEL_STEER) || Bonus(BONUS_MIRROR))
        std::swap(left, right);
    mech->boAnalogSteer = analogue;
    mech->nSteerLeftIn = left;
    mech->nSteerRightIn = right;
}

// Alternating accelerate and handbrake gives a three-tick throttle pulse at each change.
std::int32_t PedalThrottle(PLAYER_READ_STATE& state, DWORD held)
{
    const bool accelerate = held & gMasks.auMask[ACCELERATE];
    const bool handbrake = held & gMasks.auMask[HANDBRAKE];
    // State 0 waits for accelerate alone and state 1 for handbrake alone; holding both starts
    // nothing, so the player has to alternate.
    if (state.nPedalState == 0 && accelerate && !handbrake) {
        state.nPedalState = 1;
        state.nPedalCounter = kPulseStart;
    } else if (state.nPedalState == 1 && handbrake && !accelerate) {
        state.nPedalState = 0;
        state.nPedalCounter = kPulseStart;
    }
    if (state.nPedalCounter != 0)
        --state.nPedalCounter;
    // The counter is set to 100 and lowered in the same call, so the ticks see 99, 98 and 97, that
    // is pulses of 3, 2 and 1: about 1.0, 0.67 and 0.33 of full input. From 96 down the throttle
    // is shut.
    const std::int32_t pulse = state.nPedalCounter - kPulseLength;
    return pulse > 0 ? QvFixedMul(kFullInput, QvFixedMul(pulse * kOne, kPulseThird)) : 0;
}

void ReadPedals(CAR_MECHANICS* mech, PLAYER_READ_STATE& state, const QV_CONTROLLER& record, DWORD held,
                BYTE options)
{
    const bool analogue = state.boAnalogDevice;
    // Throttle is the negative half of the Y axis and brake the positive half, so one stick cannot
    // give both at once.
    if (analogue && (options & CONTROL_THROTTLE_FROM_Y)) {
        mech->nAccelIn = StickAmount(-record.anAxis[1]);
        mech->boAnalogAccel = 1;
    } else {
        mech->boAnalogAccel = 0;
        if (Bonus(BONUS_PEDAL_THROTTLE))
            mech->nAccelIn = PedalThrottle(state, held);
        else
            mech->nAccelIn = (held & gMasks.auMask[ACCELERATE]) ? kFullInput : 0;
    }

    if (analogue && (options & CONTROL_BRAKE_FROM_Y)) {
        mech->nBrakeIn = StickAmount(record.anAxis[1]);
        mech->boAnalogBrake = 1;
    } else {
        mech->nBrakeIn = (held & gMasks.auMask[BRAKE]) ? kFullInput : 0;
        mech->boAnalogBrake = 0;
    }

    const std::int32_t handbrake = (held & gMasks.auMask[HANDBRAKE]) ? 1 : 0;
    // With the pedal bonus the handbrake button already works the throttle, so it must not brake
    // as well; with the hop bonus the same button feeds nHopIn instead.
    if (Bonus(BONUS_PEDAL_THROTTLE)) {
        mech->nHandbrakeIn = 0;
    } else if (Bonus(BONUS_HOP)) {
        mech->nHandbrakeIn = 0;
        mech->nHopIn = handbrake;
    } else {
        mech->nHandbrakeIn = handbrake;
    }
}

}  // namespace

int PlayerControls_IsAnalogue(int player)
{
    // Reports the device seen by the player's last read, so it is FALSE before the first one. A
    // player out of range also gives FALSE.
    return player >= 0 && player < kPlayers ? gaPlayerRead[player].boAnalogDevice : FALSE;
}

// Clearing the cached type forces a reload at the next read that finds a controller. The
// per-player latches and pedal state carry over.
void PlayerControls_Reset()
{
    gMasks = ACTION_MASKS{};
    gnCachedType = CONTROLLER_NONE;
    std::fill(std::begin(gaboControllerReported), std::end(gaboControllerReported), FALSE);
}

void PlayerControls_Read(CAR_MECHANICS* mechanics, int controlPlayer, int car)
{
    if (!mechanics || controlPlayer < 0 || controlPlayer >= kPlayers) {
        QvTryBoolFailed(QvFormatString("No controls for player %d", controlPlayer), __LINE__, kSource);
        return;
    }
    // Dropping the latch ahead of CheckPause on each read keeps Escape from opening the pause for
    // as long as a car has a night event.
    if (AnyNightEvent())
        gboPauseLatch = FALSE;

    const PLAYER_CONTROLS& controls = gpGame_Data->aPlayers[controlPlayer].Controls;
    const int controller = ControllerOf(controls, controlPlayer);
    const int type = QvGetControllerType(controller);
    if (type != CONTROLLER_NONE && (type != gnCachedType || controlPlayer != gnCachedPlayer))
        LoadMasks(controls, type, controlPlayer);

    const QV_CONTROLLER& record = *QvGetController(controller);
    DWORD held = record.uButtons;
    DWORD fresh = record.uNewButtons;
    // The player's keyboard is added to any other device, so keys work beside a pad.
    if (type != CONTROLLER_KEYBOARD) {
        const QV_CONTROLLER& keyboard = *QvGetController(controlPlayer);
        held |= keyboard.uButtons;
        fresh |= keyboard.uNewButtons;
    }

    CheckPause(controller, car);

    // A request lasts for one read. If both gear buttons are new at once, down wins because it is
    // written last.
    mechanics->nGearRequest = 0;
    if (mechanics->nGearboxMode != GEARBOX_AUTO_REVERSE) {
        if (fresh & gMasks.auMask[GEAR_UP])
            mechanics->nGearRequest = 1;
        if (fresh & gMasks.auMask[GEAR_DOWN])
            mechanics->nGearRequest = -1;
    }

    PLAYER_READ_STATE& state = gaPlayerRead[controlPlayer];
    // The view changes once, and again only after a read in which the button is not newly pressed.
    if (fresh & gMasks.auMask[CHANGE_VIEW]) {
        if (state.boViewLatch) {
            CycleCameraView(car);
            state.boViewLatch = FALSE;
        }
    } else {
        state.boViewLatch = TRUE;
    }

    // This has to come before ReadPedals, which takes the analogue flag from the state.
    state.boAnalogDevice = record.nType == CONTROLLER_ANALOG || record.nType == CONTROLLER_ANALOG_2;
    ReadSteering(mechanics, record, held, state.boAnalogDevice && (controls.uOptionFlags & CONTROL_STEER_FROM_X));
    ReadPedals(mechanics, state, record, held, controls.uOptionFlags);
}

void PodiumSkipKey_Check()
{
    const int controller = ControllerOf(gpGame_Data->aPlayers[0].Controls, 0);
    const DWORD keys = ReadMenuKeys(QvGetController(controller)->uNewButtons);
    // The podium conditions match those for Escape in CheckPause, but here the first player's menu
    // keys, back or select, make the request.
    if ((keys & (kMenuBack | kMenuSelect)) && !gboInRallySchool && boThisIsPodiumStage && IsPodiumReplayOver())
        gboPodiumSkipRequested = TRUE;
}
