/*
 * Hands out camera records from a fixed table, ties each one to an actor, and turns a camera
 * actor's world matrix into the device's view transform. A slot of gpCameras is free while it is
 * null and slot i uses record i, so deleting a camera only clears its entry and a later create
 * takes the slot again. The first create registers the destructor that empties the table.
 * QvSetCameraView needs the device record in place, since it writes ViewMatrix there before it
 * tests for a device.
 */
#include "engine/3d/cameras.h"

#include "engine/3d/3dinit.h"
#include "engine/3d/matrixop.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"

namespace {

constexpr const char* kSource = "cameras";

// Like main-heap blocks, records are zero-filled when taken and never given back on their own.
QV_CAMERA gCameraRecords[MAXCAMERAS];
int gboCameraDestructorRegistered = 0;

}  // namespace

QV_CAMERA* gpCameras[MAXCAMERAS];
std::uint32_t guNumCameras;
D3DMATRIX gViewTransform;

QV_ACTOR* QvCreateCamera(const QV_VECTOR* position, const QV_ANGLES* angles, QV_ACTOR* existing,
                         QV_ACTOR* parent)
{
    if (!gboCameraDestructorRegistered) {
        QvAddDestructor(CameraDestructor, "Camera Destructor");
        gboCameraDestructorRegistered = 1;
    }
    QV_ACTOR* actor = existing ? existing : QvCreateActor(parent);
    if (!actor)
        return nullptr;
    actor->uId = QV_CAMERA_ACTOR_ID;

    int slot = 0;
    while (slot < MAXCAMERAS && gpCameras[slot])
        ++slot;
    if (slot == MAXCAMERAS) {
        QvTryBoolFailed("ERROR(QvCreateCamera): Tried to use more than MAXCAMERAS cameras", __LINE__, kSource);
        return nullptr;
    }
    QV_CAMERA* record = &gCameraRecords[slot];
    *record = QV_CAMERA{};
    gpCameras[slot] = record;
    QvSetActorModel(actor, QV_ACTOR_CAMERA, record);

    // An actor passed in keeps its own place and turn: position, angles and parent count only for
    // an actor made here, where a null position or angles means zero.
    if (!existing) {
        const QV_VECTOR place = position ? *position : QV_VECTOR{};
        const QV_ANGLES turn = angles ? *angles : QV_ANGLES{};
        QvSetActor(actor, &place, &turn);
    }
    ++guNumCameras;
    return actor;
}

void QvDeleteCamera(QV_CAMERA* camera)
{
    bool cleared = false;
    for (QV_CAMERA*& entry : gpCameras) {
        // The first test keeps a null camera from matching the free slots and lowering the count.
        if (entry && entry == camera) {
            entry = nullptr;
            cleared = true;
        }
    }
    if (cleared)
        --guNumCameras;
}

int CameraDestructor()
{
    for (QV_CAMERA* camera : gpCameras)
        if (camera)
            QvDeleteCamera(camera);
    // Cleared so that the next QvCreateCamera registers the destructor again.
    gboCameraDestructorRegistered = 0;
    return 1;
}

void QvSetCameraView(QV_ACTOR* camera)
{
    if (!camera) {
        QvTryBoolFailed("ERROR(QvSetCameraView): Camera is NULL", __LINE__, kSource);
        return;
    }
    if (camera->nDirty == 0)
        return;
    QvInvertMatrix(&d3d->ViewMatrix, &camera->WorldMatrix);
    QvMatrixToFloat(&gViewTransform, &d3d->ViewMatrix);
    if (d3d->lpD3DDevice2)
        d3d->lpD3DDevice2->SetTransform(D3DTRANSFORMSTATE_VIEW, &gViewTransform);
}
