// The in-car view's interior: the dashboard, steering wheel, arms and wipers that hang under a
// local player's car body, loaded with the car and hidden until the cockpit view shows them.
#pragma once

#include "engine/3d/ff.h"
#include "game/car/carrecords.h"
#include "host/win32/windef.h"

#include <cstdint>

struct CAMERA_VIEW;
struct QV_ACTOR;

constexpr int kCockpitPlayers = 2;
constexpr int kInteriorFiles = 5;
constexpr int kInteriorFileSize = 64;

enum INTERIOR_ACTOR {
    INTERIOR_DASHBOARD,
    INTERIOR_WHEEL,
    INTERIOR_LEFT_ARM,
    INTERIOR_RIGHT_ARM,
    INTERIOR_LEFT_WIPER,
    INTERIOR_RIGHT_WIPER,
    INTERIOR_ACTORS
};

struct WIPER {
    QV_VECTOR vPosition;
    QV_ANGLES BaseAngles;
    std::int32_t nSwingFactor;  // percent
};

// The hand that changes gear: on the rim, on its way to the lever, at the lever, on its way back.
enum GEAR_HAND { GEAR_HAND_ON_RIM, GEAR_HAND_TO_LEVER, GEAR_HAND_AT_LEVER, GEAR_HAND_BACK };

struct COCKPIT {
    char aszFile[kInteriorFiles][kInteriorFileSize];  // dashboard, wheel, left arm, right arm, wiper
    std::int32_t nSteeringSide;  // 1: the left arm holds the wheel and the right arm changes gear
    QV_VECTOR vWheelPosition;
    QV_VECTOR vEyePosition;
    WIPER RightWiper;
    WIPER LeftWiper;
    QV_VECTOR vGearLeverTarget;
    std::int32_t nGearHand;  // GEAR_HAND
    std::int32_t nGearHandCounter;
    QV_VECTOR vGearHandPosition;
    std::uint8_t uShiftDirection;
    std::int16_t nWheelAngle;
    std::int16_t nVibrationPhase;
    std::int32_t nWiperPhase;
    std::int32_t boInteriorShown;
};

// The driver's head: its eye rides on a spring against the car's acceleration, turns into the
// bends, and its up and forward axes lag behind the car's.
struct HEAD_INERTIA {
    CAMERA_VIEW* pView;
    QV_ACTOR* pBody;
    QV_MATRIX mHead;
    QV_MATRIX mLagged;  // the car's axes as the eye follows them
    QV_VECTOR aHeadRow[3];
    QV_VECTOR vRest;
    QV_VECTOR vSpring;
    QV_VECTOR vTilt;
    std::int16_t nYaw;
    std::int32_t boReset;
};

// The interior actors of each local player; the car records' clear empties them.
extern QV_ACTOR* gapInteriorActor[kCockpitPlayers][INTERIOR_ACTORS];
extern COCKPIT gaCockpit[kCockpitPlayers];
extern HEAD_INERTIA gaHeadInertia[kCockpitPlayers];
void ClearInteriorActors();
void InitialiseHead(CAR_DYNAMICS* car, int carType, int player);
void AssignInteriorFileNames(int carType, int player);

// The body is drawn in every viewport (bodyEverywhere 1) or in all but the car's own player's;
// the interior in the own viewport (interiorOn 1) or in none. The in-car views share it.
void SetInteriorShade(int car, int shadedCar, int interiorOn, int bodyEverywhere);
// The start, per-tick and leave operations of the cockpit camera kind.
void Cockpit_ActorCreate(CAMERA_VIEW* view, const QV_MATRIX* car, int displayedKind, int carType, int variant);
void Cockpit_ActorUpdate(CAMERA_VIEW* view, const QV_MATRIX* car, int snap);
void Cockpit_ActorRemove(CAMERA_VIEW* view, CAR_DYNAMICS* car);
// The steering wheel's drawn angle this tick: the steering, shaken by the road and the damage.
std::int16_t Cockpit_HeadAngle(int player);
void HeadInertia_Init(CAMERA_VIEW* view, CAR_DYNAMICS* car, const QV_MATRIX* carMatrix, int player);
// Places the view's matrix; the angle turns the head (0 looks ahead). Inactive, the head rests.
void HeadInertia_Update(CAMERA_VIEW* view, CAR_DYNAMICS* car, int player, std::int16_t angle, int active);
