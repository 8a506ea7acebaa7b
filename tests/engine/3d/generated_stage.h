// A small stage made by the data generators and loaded through the model loader into a real
// display of 640x480 in 16 bits: a flat track grid with a gravel road painted on it, the
// scenery, a car on the road, the horizon, fog, and the renderer's queues set up. The test of
// the dumped frame and the renderer's benchmark both draw it. The loader goes through the
// program's own services.
#pragma once

#include "engine/3d/2dtri.h"
#include "engine/3d/3dbmp.h"
#include "engine/3d/3dcap.h"
#include "engine/3d/3dinit.h"
#include "engine/3d/animtex.h"
#include "engine/3d/c3d.h"
#include "engine/3d/cameras.h"
#include "engine/3d/fog.h"
#include "engine/3d/light.h"
#include "engine/3d/line.h"
#include "engine/3d/mats.h"
#include "engine/3d/pblt.h"
#include "engine/3d/renderdevice.h"
#include "engine/3d/rendr.h"
#include "engine/3d/shad.h"
#include "engine/3d/tblk.h"
#include "engine/3d/tri.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/texmaker.h"
#include "game/car/surfaces.h"
#include "host/win32/path.h"
#include "mkdata/c3d.h"
#include "mkdata/home.h"
#include "mkdata/stage.h"
#include "support/demo_home.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace generated_stage {

inline LRESULT WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

constexpr int kColumns = 10;
constexpr int kRows = 12;
constexpr std::int32_t kBlockSize = 10 << 16;
constexpr std::int32_t kOne = 1 << 16;
// Ambient colours the loader writes into the faces, told apart by hue in the frame.
constexpr std::uint8_t kTrackColour[4] = {255, 190, 120, 255};
constexpr std::uint8_t kSceneryColour[4] = {90, 255, 90, 255};
constexpr std::uint8_t kHorizonColour[4] = {110, 150, 255, 255};
constexpr std::uint8_t kFogColour[3] = {255, 255, 255};

// A gravel road winding gently up the grid past the car.
inline mkdata::RoadPlan GentleRoad()
{
    return {[](double z) { return 50.0 + 4.0 * std::sin(z / 20.0); }, 7.0, 10.0,
            mkdata::DemoGroundLook(DRY_GREY_GRAVEL_ROAD)};
}

struct Stage {
    HWND window = nullptr;
    QV_ACTOR* root = nullptr;
    QV_ACTOR* camera = nullptr;
    QV_ACTOR* car = nullptr;
    QV_ACTOR* horizon = nullptr;
    QV_VIEWPORT_RECT rect{0, 0, 640, 480};
    // The road painted on the track, the screen size option (2: 640x480, 3: 800x600) and the
    // device's hardware class; set before Open.
    mkdata::RoadPlan road = GentleRoad();
    int screenOption = 2;
    int hardwareClass = 5;
    // Set where the test program keeps one main heap for all its tests: the stage then draws on
    // that heap and leaves it wiped on closing, instead of making a heap of its own and giving it
    // back.
    bool programHeap = false;
    // Loads the models in place of the generated grid when set (a stage of the data disc).
    std::function<bool(Stage&)> load;

    // The set-up step that failed, for the message of a test that cannot go on.
    const char* failed = nullptr;

    bool Fail(const char* step)
    {
        failed = step;
        return false;
    }

    // False when the display, the device or a model could not be set up.
    bool Open()
    {
        m_mark = QvAddDestructor(Opened, "Generated stage");
        QvInitialiseTempHeap(1 << 20);
        if (!programHeap)
            QvInitialiseHeap(32 << 20);
        QvBuildTrigTables();
        QvSetHardwareClass(hardwareClass);
        QvSetDisplayDevice(0);
        if (!InitGameWindow(nullptr, &window, "Generated Stage", WindowProcedure))
            return Fail("window");
        QvSetHardDrivePath("c:\\qvrally");
        if (!QvInitialiseDisplay(nullptr, screenOption, nullptr, QVID_16BIT, QV_PATH_HARD_DRIVE) || d2d->Depth != 16)
            return Fail("display");
        rect = {0, 0, static_cast<std::int16_t>(d2d->Width), static_cast<std::int16_t>(d2d->Height)};
        TakeDirect3D();
        QvInit3D();
        if (!d3d->lpD3DDevice2)
            return Fail("3D device");
        QvInitialised2DTriangles();
        QvInitialisePolyBlits();
        QvInitialise3DBitmaps();
        QvInitialiseTriangles();
        QvInitialiseLines();
        // The shadows read their images from the data disc: the demo home's, in the run's home.
        if (!WriteTestDemoHome(HostHomePath()))
            return Fail("data disc");
        QvSetCDPath("d:\\game");
        QvInitialiseShadows();
        QvSetC3dServices(nullptr);
        QvSetC3dDefaultColours(0);
        gboNightTrack = 0;
        // Only a program's start clears it: a daylight car that a test before loaded would have
        // this stage's car tinted towards the ground, a step each frame.
        gboDaylightCarLoaded = 0;
        QvSetAmbientLightStates(kTrackColour, kSceneryColour, kSceneryColour, kHorizonColour, kTrackColour,
                                kTrackColour);
        // As the stage start does, the scene's records go with the stage's display: a model
        // left in the table would lend its shapes, in a freed heap, to the next load.
        QvAddDestructor(ObjectsDestructor, "ObjectsDestructor");
        return load ? load(*this) : Load();
    }

    // Takes down what Open set up, newest first, and nothing registered before it.
    void Close()
    {
        QvSetC3dServices(nullptr);
        gpHorizonActor = nullptr;
        QvReleaseDirectDrawOnReset();
        if (m_mark >= 0)
            QvCallDestructorsDownTo(m_mark);
        m_mark = -1;
        if (programHeap)
            QvResetHeap();
        QvSetAllTrackBlocksVisible(0);
        guNumTrackBlocks = 0;
        guNumVisibleTrackBlocks = 0;
        gboTrackGridExists = 0;
    }

    // The fog of a stage's weather: from 10.0 to 80.0, at most 80 per cent.
    static void SetFog()
    {
        QvSetFog(10 * kOne, 80 * kOne, RGB_MAKE(kFogColour[0], kFogColour[1], kFogColour[2]));
        QvSetFogMaximum(0.8f);
        QvSetFogMode(20 * kOne);
    }

    QV_ACTOR* LoadModel(const C3dModelSpec& spec, int type, QV_ACTOR* parent = nullptr)
    {
        std::vector<std::uint8_t> image = WriteC3d(spec);
        return QvProcessC3dObject(image.data(), static_cast<std::uint32_t>(image.size()), type,
                                  parent != nullptr ? parent : root, 1, 0);
    }

    bool Load()
    {
        root = QvCreateWorldActor();
        C3dModelSpec track = MakeRoadTrackC3d(kColumns, kRows, kBlockSize, road);
        // Flat ground, so that the scenery stands on it where the generator puts it.
        for (C3dShapeSpec& shape : track.shapes)
            for (C3D_VERTEX& vertex : shape.vertices)
                vertex.y = 0;
        LoadModel(track, QV_C3D_TRACK_DAY);
        if (guNumTrackBlocks != kColumns * kRows)
            return Fail("track");
        if (!LoadModel(MakeSceneryC3d(), QV_C3D_SCENERY))
            return Fail("scenery");
        // As the game loads a car: under a dummy of its own, which places the body and the wheels.
        car = QvCreateActor(root);
        if (!car || !LoadModel(MakeCarC3d(), QV_C3D_CAR, car))
            return Fail("car");
        // The car model's ground lies its body's half height below its origin.
        const QV_VECTOR onRoad{50 * kOne, 2 * kOne / 5, 18 * kOne};
        QvSetActorPosition(car, &onRoad);
        QvInitialiseTrackBlocks();
        // The whole grid is drawn: which blocks a view reaches is the grid's own business.
        QvSetAllTrackBlocksVisible(1);
        horizon = LoadModel(MakeHorizonC3d(), QV_C3D_HORIZON);
        if (!horizon)
            return Fail("horizon");
        gpHorizonActor = horizon;
        // On the road behind the car, with the scenery's first tree straight ahead beyond it.
        const QV_VECTOR eye{50 * kOne, 4 * kOne, 4 * kOne};
        const QV_ANGLES ahead{0, 0, 0, 0};
        camera = QvCreateCamera(&eye, &ahead, nullptr, root);
        SetFog();
        return camera ? true : Fail("camera");
    }

    // The display set-up's hand-over to Direct3D, for a set-up that does not make it itself: the
    // interfaces from the DirectDraw object and the hardware device of a full screen.
    static void TakeDirect3D()
    {
        if (d3d->lpD3D2)
            return;
        d2d->lpDD2->QueryInterface(IID_IDirect3D, reinterpret_cast<LPVOID*>(&d3d->lpD3D));
        d2d->lpDD2->QueryInterface(IID_IDirect3D2, reinterpret_cast<LPVOID*>(&d3d->lpD3D2));
        d3d->boHardware = 1;
        d3d->boHardwareDevice = d2d->boFullScreen;
    }

    // One frame as a stage's display step draws it: clear, bring the camera's world placement up
    // to date (the visible blocks are chosen from it before the renderer updates the tree),
    // render, present.
    void RenderFrame()
    {
        QvClearViewport();
        QvClearZBuffer();
        QvUpdateActorAndAncestors(camera);
        QvRender3D(root, camera, &rect, car, car, 0);
        QvPresentFrame();
    }

private:
    static int Opened() { return 1; }
    int m_mark = -1;
};

}  // namespace generated_stage
