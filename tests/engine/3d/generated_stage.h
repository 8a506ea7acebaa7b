// A small stage made by the data generators and loaded through the model loader into a real
// display of 640x480 in 16 bits: a flat track grid, the scenery, a car on the road, the horizon,
// fog, and the renderer's queues set up. The test of the dumped frame and the renderer's
// benchmark both draw it. The loader reaches the texture maker, the materials, the animated
// textures and the ambient colours through a services table filled here with those modules.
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
#include "mkdata/c3d.h"

#include <cstring>
#include <vector>

namespace generated_stage {

inline std::uint32_t NumTextures() { return guNumTextures; }
inline QV_TEXTURE* TextureInSlot(int slot) { return QvGetTexture(slot); }
inline QV_TEXTURE* ImageToTexture(const std::uint8_t* image, std::uint32_t size, int flags)
{
    return QvImageToTexture(image, size, static_cast<DWORD>(flags));
}
inline QV_TEXTURE* CreateImagelessTexture() { return QvAllocateTexture(); }
inline int TextureSlot(const QV_TEXTURE* texture) { return texture->nSlot; }
inline const char* TextureName(const QV_TEXTURE* texture) { return texture->Name; }
inline void SetTextureName(QV_TEXTURE* texture, const char* name12) { std::memcpy(texture->Name, name12, 12); }
inline std::uint32_t TextureHandle(const QV_TEXTURE* texture) { return texture->hTexture; }
inline void SetTextureHandle(QV_TEXTURE* texture, std::uint32_t handle) { texture->hTexture = handle; }
inline void SetTextureMaterial(QV_TEXTURE* texture, std::int16_t material) { texture->nMaterial = material; }
inline int HasDeviceTexture(const QV_TEXTURE* texture) { return texture->lpTexture != nullptr; }
inline void TextureSurfaceSize(const QV_TEXTURE* texture, int* width, int* height)
{
    QvTextureSize(texture, width, height);
}
// The generated files name every image once, and load no shared-course car or head.
inline int SameSourceImage(QV_TEXTURE*, QV_TEXTURE*) { return 0; }
inline void SetBlackColourKey(QV_TEXTURE*) {}
inline void SetImageConversionFlag(int) {}
inline std::int16_t CreateMaterial(QV_TEXTURE* texture, int textured, const std::uint8_t* diffuse,
                                   const std::uint8_t* ambient, const std::uint8_t* specular, float power, int rampSize)
{
    QV_MATERIAL* material = nullptr;
    return QvCreateMaterial(&material, texture, textured, diffuse, ambient, specular, power, rampSize);
}
inline int NumAnimatedTextures() { return QvNumAnimatedTextures(); }
inline void AddAnimatedTexture(const QV_C3D_ANIMATION* animation) { QvAddAnimatedTexture(animation); }
inline int FindAnimatedTexture(int slot) { return QvFindAnimatedTexture(slot); }
inline void SetAnimatedTextureVertices(void* vertices, int row) { QvSetAnimatedTextureVertices(vertices, row); }
inline const std::uint8_t* AmbientColour(QV_AMBIENT_KIND kind) { return QvGetAmbientColour(kind); }
inline void SetCarAmbientLight(const std::uint8_t* colour, const std::uint8_t* second)
{
    QvSetCarAmbientLight(colour, second);
}
inline int IsHardwareDevice() { return d3d->boHardware; }
inline int HardwareClass() { return QvGetHardwareClass(); }
inline int IsZBufferlessHSR() { return QvIsZBufferlessHSR(); }
inline int MediumDetailCar() { return 0; }
inline int SourceSurfaceFit(const QV_TEXTURE* texture, float* across, float* down)
{
    const QV_SURFACE* source = texture->pSourceSurface;
    if (!source || source->Rect.width <= 0 || source->Rect.height <= 0)
        return 0;
    *across = static_cast<float>(source->Rect.width - source->ExtraWidth) / static_cast<float>(source->Rect.width);
    *down = static_cast<float>(source->Rect.height - source->ExtraHeight) / static_cast<float>(source->Rect.height);
    return 1;
}
inline void PumpMessages() {}

inline constexpr QV_C3D_SERVICES kServices = {
    .NumTextures = NumTextures,
    .TextureInSlot = TextureInSlot,
    .ImageToTexture = ImageToTexture,
    .CreateImagelessTexture = CreateImagelessTexture,
    .TextureSlot = TextureSlot,
    .TextureName = TextureName,
    .SetTextureName = SetTextureName,
    .TextureHandle = TextureHandle,
    .SetTextureHandle = SetTextureHandle,
    .SetTextureMaterial = SetTextureMaterial,
    .HasDeviceTexture = HasDeviceTexture,
    .TextureSurfaceSize = TextureSurfaceSize,
    .SameSourceImage = SameSourceImage,
    .SetBlackColourKey = SetBlackColourKey,
    .SetImageConversionFlag = SetImageConversionFlag,
    .CreateMaterial = CreateMaterial,
    .NumAnimatedTextures = NumAnimatedTextures,
    .AddAnimatedTexture = AddAnimatedTexture,
    .FindAnimatedTexture = FindAnimatedTexture,
    .SetAnimatedTextureVertices = SetAnimatedTextureVertices,
    .AmbientColour = AmbientColour,
    .SetCarAmbientLight = SetCarAmbientLight,
    .IsHardwareDevice = IsHardwareDevice,
    .HardwareClass = HardwareClass,
    .IsZBufferlessHSR = IsZBufferlessHSR,
    .MediumDetailCar = MediumDetailCar,
    .SourceSurfaceFit = SourceSurfaceFit,
    .PumpMessages = PumpMessages,
};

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

struct Stage {
    HWND window = nullptr;
    QV_ACTOR* root = nullptr;
    QV_ACTOR* camera = nullptr;
    QV_ACTOR* car = nullptr;
    QV_ACTOR* horizon = nullptr;
    QV_VIEWPORT_RECT rect{0, 0, 640, 480};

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
        QvInitialiseTempHeap(1 << 20);
        QvInitialiseHeap(32 << 20);
        QvBuildTrigTables();
        QvSetHardwareClass(5);
        QvSetDisplayDevice(0);
        if (!InitGameWindow(nullptr, &window, "Generated Stage", WindowProcedure))
            return Fail("window");
        QvSetHardDrivePath("c:\\qvrally");
        if (!QvInitialiseDisplay(nullptr, 2, nullptr, QVID_16BIT, QV_PATH_HARD_DRIVE) || d2d->Width != 640 ||
            d2d->Depth != 16)
            return Fail("display");
        TakeDirect3D();
        QvInit3D();
        if (!d3d->lpD3DDevice2)
            return Fail("3D device");
        QvInitialised2DTriangles();
        QvInitialisePolyBlits();
        QvInitialise3DBitmaps();
        QvInitialiseTriangles();
        QvInitialiseLines();
        QvInitialiseShadows();
        QvSetC3dServices(&kServices);
        QvSetC3dDefaultColours(0);
        gboNightTrack = 0;
        QvSetAmbientLightStates(kTrackColour, kSceneryColour, kSceneryColour, kHorizonColour, kTrackColour,
                                kTrackColour);
        return Load();
    }

    void Close()
    {
        QvSetC3dServices(nullptr);
        gpHorizonActor = nullptr;
        QvReleaseDirectDrawOnReset();
        QvCallAllDestructors();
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

    QV_ACTOR* LoadModel(const C3dModelSpec& spec, int type)
    {
        std::vector<std::uint8_t> image = WriteC3d(spec);
        return QvProcessC3dObject(image.data(), static_cast<std::uint32_t>(image.size()), type, root, 1, 0);
    }

    bool Load()
    {
        root = QvCreateWorldActor();
        C3dModelSpec track = MakeTrackC3d(kColumns, kRows, kBlockSize);
        // Flat ground, so that the scenery stands on it where the generator puts it.
        for (C3dShapeSpec& shape : track.shapes)
            for (C3D_VERTEX& vertex : shape.vertices)
                vertex.y = 0;
        LoadModel(track, QV_C3D_TRACK_DAY);
        if (guNumTrackBlocks != kColumns * kRows)
            return Fail("track");
        if (!LoadModel(MakeSceneryC3d(), QV_C3D_SCENERY))
            return Fail("scenery");
        car = LoadModel(MakeCarC3d(), QV_C3D_CAR);
        if (!car)
            return Fail("car");
        const QV_VECTOR onRoad{50 * kOne, 0, 18 * kOne};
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
};

}  // namespace generated_stage
