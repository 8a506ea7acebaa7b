// The car dirt painting of one displayed frame: the driver's pass for the frame over a 256 x 256
// 16-bit body texture with 32 x 32 brushes, after a tick's mud and dust from all four wheels,
// every count kept below its cap so that every pass paints. Goal: under 0.2 ms a frame. The
// heaviest single pass, dust (whose left side also dusts the whole texture), is measured alone.
#include "engine/3d/3dbmp.h"
#include "engine/3d/ff.h"
#include "engine/3d/mats.h"
#include "engine/3d/rendr.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/rand.h"
#include "engine/sys/surf.h"
#include "game/car/damageparts.h"
#include "game/car/gamebits.h"
#include "game/fx/effectimages.h"
#include "game/fx/effects.h"
#include "game/fx/muddypaint.h"
#include "game/fx/muddyup.h"
#include "host/ddraw/ddraw.h"
#include "support/kestra_dirt.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;

IDirectDrawSurface* Surface(IDirectDraw2* dd, DWORD side, std::uint16_t fill)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = desc.dwHeight = side;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = 16;
    IDirectDrawSurface* surface = nullptr;
    if (dd->CreateSurface(&desc, &surface, nullptr) != DD_OK)
        return nullptr;
    DDSURFACEDESC lock{};
    lock.dwSize = sizeof lock;
    surface->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr);
    for (DWORD y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(static_cast<BYTE*>(lock.lpSurface) + y * lock.lPitch);
        for (DWORD x = 0; x < side; ++x)
            row[x] = fill;
    }
    surface->Unlock(nullptr);
    return surface;
}

// The demo car's layout, its body texture and the stage's brushes.
struct Canvas {
    IDirectDraw* dd = nullptr;
    IDirectDraw2* dd2 = nullptr;
    QV_SURFACE body{};
    QV_SURFACE brush{};
    QV_TEXTURE brushTexture{};

    Canvas()
    {
        QvBuildTrigTables();
        QvSrand(1);
        QvSetHardwareClass(0);
        QvSet3DBitmapsEnabled(1);
        QvSetLowTextureDetail(0);
        gboMediumDetailCar = 0;
        gnNumViewports = 1;
        DirectDrawCreate(nullptr, &dd, nullptr);
        dd->QueryInterface(IID_IDirectDraw2, reinterpret_cast<LPVOID*>(&dd2));
        dd2->SetCooperativeLevel(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000)),
                                 DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
        dd2->SetDisplayMode(320, 240, 16, 0, 0);
        body.lpSurface = Surface(dd2, 256, 0xE8C3);
        brush.lpSurface = Surface(dd2, 32, 0x7BEF);
        brushTexture.pSourceSurface = &brush;
        for (int k = 0; k < kMudBrushes; ++k)
            gapEffectImages[IMAGES_CLOD_A][k] = &brushTexture;
        gapEffectImages[IMAGES_CAR_DUST][0] = &brushTexture;
        ResetCarDirtState();
        MUDDY_CAR& car = gCarDirtState[0];
        std::memset(&car, 0, sizeof car);
        car.pBodySurface = &body;
        car.boBodySurfaceFound = 1;
        car.boDustReady = 1;
        gboMuddyCarInitialised[0] = 1;
        gMuddyTexelFormat = {0, 1, 1};
        gMuddyBudgets = {800, 3, 500, 8, 1600, 170, 4, 20, 8, 50};
        gauDustColour[0] = 18;
        gauDustColour[1] = 21;
        gauDustColour[2] = 0;
        SetKestraDirtLayout(car);
    }

    ~Canvas()
    {
        std::memset(gapEffectImages, 0, sizeof gapEffectImages);
        ResetCarDirtState();
        body.lpSurface->Release();
        brush.lpSurface->Release();
        dd2->Release();
        dd->Release();
    }

    // What a tick of driving on a muddy, dusty road throws at the car, the counts kept low.
    static void Tick()
    {
        for (int wheel = 0; wheel < kMuddyCorners; ++wheel) {
            MuddyUp_AddBodyDirt(0, wheel, 3, kOne);
            MuddyUp_AddWheelDirt(0, wheel, 3, kOne);
            for (auto& kind : gCarDirtState[0].aDirt[wheel])
                kind.nSplats = 0;
        }
    }
};

void DirtPaintingOfOneFrame(benchmark::State& state)
{
    Canvas canvas;
    for (auto _ : state) {
        Canvas::Tick();
        MuddyUp_PaintSpread();
    }
}
BENCHMARK(DirtPaintingOfOneFrame)->Unit(benchmark::kMicrosecond);

// The dust of eight ticks painted in one pass.
void DustPassOfEightTicks(benchmark::State& state)
{
    Canvas canvas;
    for (auto _ : state) {
        for (int tick = 0; tick < 8; ++tick)
            Canvas::Tick();
        MuddyUp_PaintDust(nullptr, nullptr, 0);
    }
}
BENCHMARK(DustPassOfEightTicks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
