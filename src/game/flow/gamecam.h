// The game's cameras per player: two camera views of which one is current, blends between
// camera kinds, the track-camera director of replays and pans, and the placement of each
// viewport's engine camera between the last two ticks.
#pragma once

#include "engine/3d/ff.h"

#include <cstdint>

struct QV_ACTOR;

constexpr int kCameraKindBonnet = 1;
constexpr int kCameraKindEye = 2;
constexpr int kCameraKindCockpit = 3;
constexpr int kCameraKindNone = 4;
constexpr int kCameraKindNearChase = 5;
constexpr int kCameraKindFarChase = 6;
constexpr int kCameraKindOffsetFixed = 7;
constexpr int kCameraKindRandom = 8;
constexpr int kCameraKindOffsetRandom = 9;
constexpr int kCameraKindLookBack = 10;
constexpr int kCameraKindTrack = 11;
constexpr int kCameraKindBlend = 12;

// One camera state; the five factors are in the order the track and random camera kinds write
// them.
struct CAMERA_VIEW {
    std::uint8_t uIndex;
    std::uint8_t uOwner;
    std::uint8_t uTarget;
    std::int32_t nKind;
    QV_MATRIX mMatrix;
    std::int32_t nCarLiftWeight;
    std::int32_t nNearPlane;
    std::int32_t nSeeThrough;
    std::int32_t nFieldOfView;
    std::int32_t nTiltWeight;
    std::int16_t nTrackCamera;
};

extern CAMERA_VIEW gCameraViews[4];
extern int gboCameraSwap[2];
extern CAMERA_VIEW gDisplayedCamera[2];
extern CAMERA_VIEW gPreviousCamera[2];
extern QV_ACTOR* gpCameraActor[2];
extern std::int16_t gnCameraBlendTicks[2];
extern std::int16_t gnCameraBlendLength[2];
extern int gboAutoTrackCameras[2];
extern std::int16_t gnShotTicks[2];
extern std::int16_t gnLastNearestTrackCam[2];
extern int gboCameraCut[2];
extern int gboCameraCutLastTick[2];
extern std::int32_t gnCameraLift[2];
extern std::int32_t gnCameraNearPlane[2];
extern std::int32_t gnCameraFovFactor[2];
extern std::int32_t gnCameraSeeThrough[2];

void InitCameras();
// Returns the previous displayed kind. A track camera kind without a track camera (index
// below 0) takes the random offset kind instead, so that no view reads a camera that is not
// there.
int SetCameraMode(int player, int kind, int blend, int trackCamera);
void UpdateCamera(int player);
void SnapCamera(int player);
void SetCameraTarget(int director, int hold, int player, int target);
void CycleCameraView(int player);
void SetCameraForCarState(int player, int blend);
void InterpolateCamera(int player, std::int32_t fraction);
// New stage or view-distance line distances, which the next field of view scales by the detail
// options once, whatever the last ones came to.
void SetClipDistances(std::int32_t track, std::int32_t object);
void CameraFieldOfView(int player);
void UpdateReplayCamera(int player);
int IsCarCameraKind(int player);
int GetCameraView(int player);
void CameraHeadingToTarget(std::int16_t* heading, int player);
void ActorHeading(std::int16_t* heading, int car);
// The displayed camera's movement over the last tick.
void CameraMotion(QV_VECTOR* motion, int player);

// a + (b - a) * t in 16.16.
std::int32_t BlendFixed(std::int32_t a, std::int32_t b, std::int32_t t);
// The matrix and the five factors; kind, indices and track camera are not written.
void BlendCameraViews(CAMERA_VIEW* out, const CAMERA_VIEW* a, const CAMERA_VIEW* b, std::int32_t t);
// out = a blended toward b: row 0 by tX, row 1 (mode 0) or row 2 (mode 1) by tYZ and made
// orthonormal, the position by tPos. out may be a or b.
void InterpolateMatrix(QV_MATRIX* out, const QV_MATRIX* a, const QV_MATRIX* b, std::int32_t tX,
                       std::int32_t tYZ, std::int32_t tPos, int mode);
// Row 0..3 of a matrix as a vector (the axes and the position).
QV_VECTOR GetViewRow(const QV_MATRIX& m, int row);
void SetViewRow(QV_MATRIX& m, int row, const QV_VECTOR& v);
// Turns the matrix about its own x axis by the angle in 4096ths of a turn.
void MatrixFromHeading(QV_MATRIX* matrix, int angle);
