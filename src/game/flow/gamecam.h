// The game's cameras per player, and the one matrix blend of the game.
#pragma once

#include "engine/3d/ff.h"

struct QV_ACTOR;

constexpr int kCameraKindOffsetRandom = 9;
constexpr int kCameraKindTrack = 11;

extern QV_ACTOR* gpCameraActor[2];

void InitCameras();
// Returns the previous displayed kind. A track camera kind without a track camera (index
// below 0) takes the random offset kind instead, so that no view reads a camera that is not
// there.
int SetCameraMode(int player, int kind, int blend, int trackCamera);
void UpdateCamera(int player);
void SnapCamera(int player);
void SetCameraTarget(int director, int hold, int player, int target);
void SetCameraForCarState(int player, int blend);
void InterpolateCamera(int player, std::int32_t fraction);
void CameraFieldOfView(int player);
int GetCameraView(int player);

// a + (b - a) * t in 16.16.
std::int32_t BlendFixed(std::int32_t a, std::int32_t b, std::int32_t t);

// out = a blended toward b: row 0 by tX, row 1 (mode 0) or row 2 (mode 1) by tYZ and made
// orthonormal, the position by tPos. out may be a or b.
void InterpolateMatrix(QV_MATRIX* out, const QV_MATRIX* a, const QV_MATRIX* b, std::int32_t tX,
                       std::int32_t tYZ, std::int32_t tPos, int mode);
