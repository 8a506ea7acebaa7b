/*
 * Moves a free camera for each viewport from the keyboard and controllers, and draws the stage
 * through it or through the ordinary camera. SnapshotKeys changes an eye and a look-at point per
 * viewport and then aims the cameras from them; SnapshotRender draws from the result and presents
 * one frame. Two flags are kept apart: the mode lets the points be moved, while the view chooses
 * which camera is drawn. The cameras are made on first use and live until the stage's destructors
 * run.
 */
#include "game/flow/snapshot.h"

#include "common/gamedata.h"
#include "engine/3d/actor.h"
#include "engine/3d/cameras.h"
#include "engine/3d/ff.h"
#include "engine/3d/rendr.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display.h"
#include "engine/sys/display2d.h"
#include "engine/sys/input.h"
#include "engine/sys/timer.h"
#include "game/car/carrecords.h"
#include "game/car/gamebits.h"
#include "game/flow/gamecam.h"
#include "game/flow/stageclock.h"
#include "game/flow/stagestart.h"
#include "game/flow/trackcams.h"
#include "game/fx/effects.h"
#include "game/hud/osd.h"
#include "host/win32/keyboard.h"

#include <cstdio>

namespace {

constexpr int kViewports = 2;
// 16.16 fixed point, about 0.1 of a unit per reading; with the fast factor 5 it is 32765, about
// half a unit.
constexpr std::int32_t kStep = 6553;
constexpr int kFastStep = 5;
// Added along the world's axes, so the eye starts on the same side of the car whichever way the
// car faces.
constexpr QV_VECTOR kEyeFromCar = {8 << 16, 4 << 16, 0};
constexpr DWORD kEffectsButton = 0x40;

struct SNAPSHOT_CAMERA {
    QV_ACTOR* pCamera;
    QV_VECTOR vEye;
    QV_VECTOR vLookAt;
};

enum SnapshotRect { kWhole, kTop, kBottom, kLeft, kRight, kSnapshotRects };

int gboSnapshotMode = 0;
int gboSnapshotView = 0;
int gboSnapshotEffects = 0;
SNAPSHOT_CAMERA gaSnapshot[kViewports] = {};
int gboSnapshotDestructorRegistered = 0;
int gnScreenShots = 0;

// The shift drops the low byte, where the "pressed since the last call" bit sits, and leaves the
// sign bit that tells the key is down now.
bool Held(int key)
{
    return (GetAsyncKeyState(key) >> 8) != 0;
}

// The low bit reports a press since the previous query and is used up by reading it, so a held key
// does not flip a switch at every reading.
bool Pressed(int key)
{
    return (GetAsyncKeyState(key) & 1) != 0;
}

bool HasCamera(int viewport)
{
    return gaSnapshot[viewport].pCamera != nullptr;
}

// The cameras are actors of the stage's scene and go with it. The next stage's world and scenery
// take the freed actor records again, often the very same ones, so a camera must not outlive it.
int SnapshotDestructor()
{
    for (SNAPSHOT_CAMERA& snapshot : gaSnapshot)
        snapshot = SNAPSHOT_CAMERA{};
    // Cleared so that the first camera of the next stage registers the destructor again.
    gboSnapshotDestructorRegistered = 0;
    return 1;
}

QV_ACTOR* CreateSnapshotCamera(const QV_VECTOR& eye)
{
    if (!gboSnapshotDestructorRegistered) {
        QvAddDestructor(SnapshotDestructor, "Snapshot cameras");
        gboSnapshotDestructorRegistered = 1;
    }
    const QV_ANGLES level{};
    return QvCreateCamera(&eye, &level, nullptr, gpWorldActor);
}

DWORD ViewportButtons(int viewport)
{
    const QV_CONTROLLER* controller = QvGetController(gpGame_Data->aPlayers[viewport].Controls.uControllerNumber);
    return controller != nullptr ? controller->uButtons : 0;
}

int Viewports()
{
    return gnNumViewports == 2 ? 2 : 1;
}

// Both points are set afresh from the car each time, but a camera already made in this stage is
// used again. The last loop therefore places new and old cameras alike.
void SwitchOn()
{
    for (int v = 0; v < Viewports(); ++v) {
        SNAPSHOT_CAMERA& snapshot = gaSnapshot[v];
        snapshot.vLookAt = gaCarDynamics[v].vPosition;
        snapshot.vEye = {snapshot.vLookAt.x + kEyeFromCar.x, snapshot.vLookAt.y + kEyeFromCar.y,
                         snapshot.vLookAt.z + kEyeFromCar.z};
        if (!HasCamera(v))
            snapshot.pCamera = CreateSnapshotCamera(snapshot.vEye);
    }
    QvLog("snapshot mode enabled");
    gboSnapshotMode = 1;
    for (int v = 0; v < Viewports(); ++v) {
        if (HasCamera(v))
            QvSetActorPosition(gaSnapshot[v].pCamera, &gaSnapshot[v].vEye);
    }
}

// The button bits move the point along the world's axes, not the camera's; two opposite buttons
// held together cancel out.
void Shift(QV_VECTOR& point, DWORD buttons, std::int32_t step)
{
    if (buttons & 0x1)
        point.z += step;
    if (buttons & 0x2)
        point.z -= step;
    if (buttons & 0x4)
        point.x -= step;
    if (buttons & 0x8)
        point.x += step;
    if (buttons & 0x2000)
        point.y += step;
    if (buttons & 0x1000)
        point.y -= step;
}

// T and F move the first viewport's camera along its view and end the reading of the keys.
bool MoveCameras(const DWORD* buttons, std::int32_t step)
{
    for (int v = 0; v < Viewports(); ++v) {
        SNAPSHOT_CAMERA& snapshot = gaSnapshot[v];
        if (!HasCamera(v))
            continue;
        if (Held('T') || Held('F')) {
            QvMoveActorForward(snapshot.pCamera, Held('T') ? step : -step);
            const QV_MATRIX& m = snapshot.pCamera->LocalMatrix;
            // The moved position is read back from the translation row of the matrix, so that the
            // stored eye agrees with the actor when the cameras are next aimed from it.
            snapshot.vEye = {m.m[3][0], m.m[3][1], m.m[3][2]};
            return true;
        }
        // The look-at point is a copy of the car's position and is renewed only while R is held.
        if (Held('R'))
            snapshot.vLookAt = gaCarDynamics[v].vPosition;
        Shift(Held(VK_SPACE) ? snapshot.vLookAt : snapshot.vEye, buttons[v], step);
    }
    return false;
}

void ReadKeys()
{
    const std::int32_t step = Held('X') ? kStep * kFastStep : kStep;
    DWORD buttons[kViewports] = {ViewportButtons(0), ViewportButtons(1)};
    if (Pressed('V'))
        gboSnapshotView ^= 1;
    if (gboSnapshotMode && Pressed(VK_MULTIPLY)) {
        QvLog("snapshot mode disabled");
        gboSnapshotMode = 0;
    } else if (!gboSnapshotMode && Pressed(VK_DIVIDE)) {
        SwitchOn();
    }
    // A move with T or F ends the reading here, so the cameras are not aimed again and the effects
    // flag keeps its earlier value.
    if (gboSnapshotMode && MoveCameras(buttons, step))
        return;
    if (Held('S')) {
        char name[32];
        std::snprintf(name, sizeof name, "c:\\rally%d.bmp", gnScreenShots++);
        QvLog(QvFormatString("taken screen shot written to: %s", name));
    }
    gboSnapshotEffects = (buttons[0] & kEffectsButton) != 0;
    // Done with the mode off as well, for each viewport that has a camera.
    for (int v = 0; v < Viewports(); ++v) {
        if (HasCamera(v))
            TrackCam_LookAt(gaSnapshot[v].pCamera, &gaSnapshot[v].vEye, &gaSnapshot[v].vLookAt, 0);
    }
}

// With two viewports each gets half the screen: at 640x480 side by side, the second starts at x
// 320 and is 320 wide.
QV_VIEWPORT_RECT ViewportRect(int v)
{
    const auto w = static_cast<std::int16_t>(d2d->Width);
    const auto h = static_cast<std::int16_t>(d2d->Height);
    const QV_VIEWPORT_RECT rects[kSnapshotRects] = {
        {0, 0, w, h}, {0, 0, w, static_cast<std::int16_t>(h / 2)},
        {0, static_cast<std::int16_t>(h / 2), w, static_cast<std::int16_t>(h / 2)},
        {0, 0, static_cast<std::int16_t>(w / 2), h},
        {static_cast<std::int16_t>(w / 2), 0, static_cast<std::int16_t>(w / 2), h},
    };
    if (Viewports() == 1)
        return rects[kWhole];
    if (gboSplitScreenHorizontal)
        return rects[v == 0 ? kTop : kBottom];
    return rects[v == 0 ? kLeft : kRight];
}

}  // namespace

void SnapshotKeys()
{
    // SnapshotRender takes the same critical section while it sets up a view, so it does not meet
    // half-changed cameras.
    QvEnterCriticalSection();
    ReadKeys();
    QvExitCriticalSection();
}

void SnapshotRender()
{
    if (d2d == nullptr || gpWorldActor == nullptr)
        return;
    for (int v = 0; v < Viewports(); ++v) {
        QvClearZBuffer();
        // A viewport without a snapshot camera falls back to its game camera, so the view flag may
        // be set before the mode was ever on.
        QV_ACTOR* camera = gboSnapshotView && HasCamera(v) ? gaSnapshot[v].pCamera : gpCameraActor[v];
        if (camera == nullptr)
            continue;
        const QV_VIEWPORT_RECT rect = ViewportRect(v);
        CameraFieldOfView(v);
        QvEnterCriticalSection();
        QvSetCameraView(camera);
        if (gboSnapshotView && Viewports() != 2) {
            Osd_DrawPlayer(0);
            // The last argument 0 draws the split display without advancing its frame count.
            DrawSplitTimes(0, 1, 0);
        }
        if (gboSnapshotEffects) {
            UpdateStageEffects();
            DrawSkyEffects(camera, v);
        }
        DrawSceneEffects(v);
        QvExitCriticalSection();
        QvRender3D(gpWorldActor, camera, &rect, ActorOfRef(gaCarDynamics[v].uBodyDummyActor),
                   ActorOfRef(gaCarDynamics[v].uBodyActor), v);
    }
    // Flipped once after the loop, so that both halves of a split screen appear together.
    QvFlipWithPacing();
    QvSetRenderBusy(0);
}

int IsSnapshotModeOn()
{
    return gboSnapshotMode;
}

int SnapshotEffectsWanted()
{
    return gboSnapshotEffects;
}

QV_ACTOR* SnapshotCamera(int viewport)
{
    return viewport >= 0 && viewport < kViewports && HasCamera(viewport) ? gaSnapshot[viewport].pCamera : nullptr;
}
