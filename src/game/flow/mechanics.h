// The mechanics step of every game tick, and the placement of the moving actors for display
// between the last two ticks.
#pragma once

#include "common/player.h"
#include "engine/3d/ff.h"
#include "host/win32/windef.h"

#include <atomic>

constexpr int kDisplayCarSlots = 8;
constexpr int kPosePrevious = 0;
constexpr int kPoseCurrent = 1;
constexpr int kPoseOlder = 2;

// Per car slot: the body pose of the previous tick, the current tick and the tick before the
// previous (remote network cars only).
extern QV_MATRIX gaBodyPose[kDisplayCarSlots][3];
extern QV_MATRIX gaSecondMatrix[kDisplayCarSlots][2];
extern QV_MATRIX gaThirdMatrix[kDisplayCarSlots][2];
extern std::int32_t gaBodyHeightOffset[kDisplayCarSlots][2];
extern std::int32_t gaSuspensionOffset[kDisplayCarSlots][2];
extern std::int32_t gaNightRecoveryOffset[kDisplayCarSlots][2];
extern QV_VECTOR gaGroundNormal[kDisplayCarSlots][2];
extern std::uint8_t gaTintByte[kDisplayCarSlots][2];
extern std::uint8_t guCarDisplayByte[kDisplayCarSlots];
extern std::int16_t gaWheelSpinAngle[kDisplayCarSlots][4];
extern BOOL gaboWheelSpin[kDisplayCarSlots][4];
// A remote network car's wheels all show one drawn angle, per network player.
extern std::int16_t gaRemoteWheelAngle[kNetPlayers];

extern BOOL gboFirstTick;
extern BOOL gboFirstTickDone;
extern BOOL gboInitialShadow;
extern BOOL gboMechanicsRunning;
extern std::atomic<std::uint32_t> guMechanicsTicks;
extern std::int32_t gnNetSendCountdown;

int RunMechanics();
void PlaceActorsForDisplay(std::int32_t fraction);
void PlaceRemoteCarsForDisplay(std::int32_t fraction);
void PlaceActorsFromPhysics();
void FlagCarRepositioned(int carSlot);

// The history of one slot's body pose moves on one tick: older <- previous <- current.
void ShiftBodyPoseHistory(int carSlot);
// A car standing still without a mechanics step: every display value's previous takes its
// current, so nothing moves between ticks.
void HoldCarDisplayValues(int carSlot);
// A slot moved by a reset or a replay restart stops blending from where it was.
void SettleRepositionedBodyPose(int carSlot);
// The pose of the last tick of the network race's remote car in the slot, or null outside a
// network race and for the own car: a remote car has no physics here, only the pose its machine
// last sent, and the car of a player who has left keeps the pose it was last seen at.
const QV_MATRIX* RemoteCarPose(int carSlot);
// How a car's body is drawn in the half-size mode: the first two cars shrink to half size over
// the count-down, scaled in the car's frame by 0.5 + 0.5 x the start fraction and raised by the
// body height x (scale - 0.5). Any other car, and every car outside the mode, has scale 1.
struct DRAWN_BODY_SCALE {
    std::int32_t nScale;
    std::int32_t nLift;
};
DRAWN_BODY_SCALE DrawnBodyScale(int carSlot);
// The wheel's drawn-angle step from a spin value (16.16 radians) and its spin flag.
std::int16_t WheelAngleStep(std::int32_t spin);
