// Engine cameras: actors of type 2 and id 999 that the renderer looks through. The view
// transform is the inverse of the camera actor's world matrix; the camera looks along its
// positive z axis with x to the right and y up.
#pragma once

#include "engine/3d/actor.h"
#include "host/d3d/d3dtypes.h"

#include <cstdint>

constexpr int MAXCAMERAS = 256;
constexpr int QV_CAMERA_RECORD_SIZE = 260;

// The engine only allocates, lists and forgets it; nothing reads its contents.
struct QV_CAMERA {
    std::uint8_t Data[QV_CAMERA_RECORD_SIZE];
};
static_assert(sizeof(QV_CAMERA) == QV_CAMERA_RECORD_SIZE);

extern QV_CAMERA* gpCameras[MAXCAMERAS];
extern std::uint32_t guNumCameras;
// The view last set as the float matrix that is the device's view transform; the device record
// keeps it in 16.16 (ViewMatrix) for code that projects points itself.
extern D3DMATRIX gViewTransform;

QV_ACTOR* QvCreateCamera(const QV_VECTOR* position, const QV_ANGLES* angles, QV_ACTOR* existing,
                         QV_ACTOR* parent);
void QvDeleteCamera(QV_CAMERA* camera);
int CameraDestructor();
void QvSetCameraView(QV_ACTOR* camera);
