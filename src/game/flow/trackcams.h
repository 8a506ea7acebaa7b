// The stage's track-side camera points and the cars' start positions; the camera aiming from a
// point at a car, and the look-at matrix builder.
#pragma once

#include "engine/3d/ff.h"
#include "host/win32/windef.h"

#include <cstddef>
#include <cstdint>

struct QV_ACTOR;

struct TRACK_CAMERA {
    std::int32_t nX, nY, nZ;  // 16.16
    std::uint8_t uKind;       // 0 to 6
    std::uint8_t uUnused;
    std::int16_t nLink;       // track marker a kind-2 camera looks toward
};
static_assert(sizeof(TRACK_CAMERA) == 16);
static_assert(offsetof(TRACK_CAMERA, uKind) == 12);
static_assert(offsetof(TRACK_CAMERA, nLink) == 14);

constexpr int kTrackCameraKinds = 7;

struct CAR_START_SET {
    QV_VECTOR avPosition[2];
    QV_ANGLES aAngles[2];
};
static_assert(sizeof(CAR_START_SET) == 40);
static_assert(offsetof(CAR_START_SET, aAngles) == 24);

// What the track-camera aiming reads and writes of a player's camera.
struct CAMERA_RECORD {
    std::uint8_t uIndex;
    std::uint8_t uTarget;
    QV_MATRIX mWorld;
    std::int32_t anView[5];
    std::int16_t nTrackCamera;
    std::int32_t nGroundDistance;
};

extern TRACK_CAMERA* gpTrackCameras;
extern std::int32_t gnNumTrackCameras;
extern std::int32_t gnFirstSearchedCamera;
extern std::int32_t gnLastSearchedCamera;
extern const CAR_START_SET* gpCarStartSet;
extern BOOL gboCarStartPositions;
extern QV_VECTOR gaCameraTarget[2];

void LoadTrackCameras(char* path);
void LoadCarStartPositions(char* path);
int FreeCarStartPositions();
void LinkTrackCameras();
int FindNearestTrackCamera(int car, std::int32_t* distance);
CAMERA_RECORD* TrackCam_Place(CAMERA_RECORD* record, const QV_VECTOR* target);
CAMERA_RECORD* TrackCam_Set(CAMERA_RECORD* record, const QV_VECTOR* target);
CAMERA_RECORD* TrackCam_Follow(CAMERA_RECORD* record, const QV_VECTOR* target);
void TrackCam_Aim(CAMERA_RECORD* record, const QV_VECTOR* target);
// Points the actor's local matrix from the eye at the target, its eye pulled back to 6.0 short
// of the target when asked.
void TrackCam_LookAt(QV_ACTOR* actor, const QV_VECTOR* eye, const QV_VECTOR* target, int pull);
void BuildLookAtMatrix(QV_MATRIX* matrix, const QV_VECTOR* eye, const QV_VECTOR* target, const std::int32_t* pull);
