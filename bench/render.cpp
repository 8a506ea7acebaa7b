// The renderer's whole frame at 640x480 in 16 bits through the Direct3D stand-in, seen from a
// fixed camera: a synthetic stage of coloured geometry (a 32 x 32 ground grid, a horizon ring,
// 300 scenery boxes) with free triangles, lines and an overlay of 2D triangles; and the stage
// the data generators make (textured track grid, scenery, a car, the horizon, fog) loaded
// through the model loader, with 3D bitmaps and polygon blits; and the same stage with the
// stage effects of eight cars throwing dust off gravel in heavy rain, with their shadows; and the
// longest stage of the championship as the data generator writes it, seen from its start.
#include "../tests/engine/3d/generated_stage.h"
#include "effects_scene.h"
#include "support/temp_home.h"
#include "common/engine_services.h"
#include "engine/sys/displaycaps.h"
#include "engine/3d/2dtri.h"
#include "engine/3d/3dbmp.h"
#include "engine/3d/3dinit.h"
#include "engine/3d/actor.h"
#include "engine/3d/cameras.h"
#include "engine/3d/line.h"
#include "engine/3d/mats.h"
#include "engine/3d/model.h"
#include "engine/3d/rendr.h"
#include "engine/3d/tri.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display2d.h"
#include "engine/sys/heap.h"
#include "host/ddraw/ddraw.h"
#include "mkdata/rallystages.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

constexpr DWORD kWidth = 640;
constexpr DWORD kHeight = 480;

// One model of one coloured level built from quads.
struct Mesh {
    // Finish stores pointers into both vectors and to group, so no Quad may follow it, since
    // growth could move the storage. The mesh itself must stay at its address too, because model
    // points at its own group.
    std::vector<D3DLVERTEX> vertices;
    std::vector<std::uint16_t> indices;
    QV_MATERIAL_GROUP group{};
    QV_MODEL model{};

    // Corners come in strip order: the first two form one edge, the last two the opposite edge.
    // The triangles 0,1,2 and 2,1,3 share the diagonal 1-2 and wind the same way.
    void Quad(const D3DVECTOR (&corners)[4], D3DCOLOR colour)
    {
        // Indices are 16 bits wide, which limits a mesh to 65536 vertices. The ground is the
        // largest here, with 1024 quads and so 4096 vertices.
        const auto base = static_cast<std::uint16_t>(vertices.size());
        for (const D3DVECTOR& c : corners)
            vertices.push_back({c.x, c.y, c.z, 0, colour, 0xFF000000, 0, 0});
        // The second quad of a mesh has base 4 and adds the indices 4, 5, 6, 6, 5, 7.
        for (int i : {0, 1, 2, 2, 1, 3})
            indices.push_back(static_cast<std::uint16_t>(base + i));
    }
    // Call this once, after the last Quad: the counts and pointers are taken as they stand now.
    // The mesh keeps ownership of the returned model.
    QV_MODEL* Finish(bool worldSpace)
    {
        group = {-1, nullptr, static_cast<std::uint32_t>(vertices.size()), vertices.data(),
                 static_cast<std::uint32_t>(indices.size()), indices.data(), nullptr};
        model.Detail[0] = {1, {}, D3DVT_LVERTEX, &group};
        model.uNumDetails = 1;
        if (worldSpace)
            model.Centre = {-0x10000, -0x10000, -0x10000};
        return &model;
    }
};

struct Stage {
    QV_2D_DEVICE display{};
    // A deque, because adding at its end leaves the existing elements where they are. Actors
    // already hold pointers to the models inside, and a vector would move them as it grew.
    std::deque<Mesh> meshes;
    QV_ACTOR* root = nullptr;
    QV_ACTOR* camera = nullptr;
    QV_VIEWPORT_RECT rect{0, 0, static_cast<std::int16_t>(kWidth), static_cast<std::int16_t>(kHeight)};

    // The order matters: the heap and tables come first, then the display, then the Direct3D
    // interfaces, then the engine's drawing modules, and Build last because it creates actors.
    bool Open()
    {
        // The last argument of 0 leaves a value already set in the environment untouched.
        setenv("QV_HEADLESS", "1", 0);
        QvInitialiseHeap(16u << 20);
        QvBuildTrigTables();
        QvSetHardwareClass(5);
        if (DirectDrawCreate(nullptr, &display.lpDD, nullptr) != DD_OK ||
            display.lpDD->QueryInterface(IID_IDirectDraw2, reinterpret_cast<LPVOID*>(&display.lpDD2)) != DD_OK)
            return false;
        // No window is created; the handle is only a non-null number.
        const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000));
        if (display.lpDD2->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE) != DD_OK ||
            display.lpDD2->SetDisplayMode(kWidth, kHeight, 16, 0, 0) != DD_OK)
            return false;
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        // These flags tell DirectDraw which fields of the description to read. The size is left
        // out because a primary surface takes it from the display mode.
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
        desc.dwBackBufferCount = 1;
        if (display.lpDD2->CreateSurface(&desc, &display.PrimarySurface.lpSurface, nullptr) != DD_OK)
            return false;
        // The back buffer was created together with the primary surface, so it is fetched from it.
        // The call adds a reference, which Close gives back.
        DDSCAPS caps{DDSCAPS_BACKBUFFER};
        if (display.PrimarySurface.lpSurface->GetAttachedSurface(&caps, &display.BackSurface.lpSurface) != DD_OK)
            return false;
        display.Width = kWidth;
        display.Height = kHeight;
        display.Depth = 16;
        display.boFullScreen = TRUE;
        // The global points into this object, so the stage must outlive its use; Close sets it
        // back to null.
        d2d = &display;
        display.lpDD2->QueryInterface(IID_IDirect3D, reinterpret_cast<LPVOID*>(&d3d->lpD3D));
        display.lpDD2->QueryInterface(IID_IDirect3D2, reinterpret_cast<LPVOID*>(&d3d->lpD3D2));
        d3d->boHardware = 1;
        d3d->boHardwareDevice = 1;
        QvInit3D();
        QvInitialised2DTriangles();
        QvInitialise3DBitmaps();
        QvInitialiseTriangles();
        QvInitialiseLines();
        Build();
        return true;
    }

    // The camera stands 3 units up and 20 back on the z axis with all angles zero, and the whole
    // scene is laid out at positive z in front of it.
    void Build()
    {
        root = QvCreateWorldActor();
        // Positions are 16.16 fixed point, so 3 << 16 is 3.0, whereas the mesh vertices are plain
        // floats.
        const QV_VECTOR eye{0, 3 << 16, -20 << 16};
        const QV_ANGLES level{0, 0, 0, 0};
        camera = QvCreateCamera(&eye, &level, nullptr, root);

        Mesh& ground = meshes.emplace_back();
        for (int z = 0; z < 32; ++z) {
            for (int x = 0; x < 32; ++x) {
                // The grid runs from -128 to 128 in x and from 0 to 256 in z. Tile x = 0, z = 1
                // starts at (-128, 8) and takes the first colour because its sum is odd.
                const float x0 = (x - 16) * 8.0f, z0 = z * 8.0f;
                const D3DCOLOR colour = (x + z) % 2 ? 0xFF406020 : 0xFF806040;
                ground.Quad({{x0, 0, z0}, {x0 + 8, 0, z0}, {x0, 0, z0 + 8}, {x0 + 8, 0, z0 + 8}}, colour);
            }
        }
        Place(ground.Finish(true), 0, 0);

        Mesh& horizon = meshes.emplace_back();
        for (int i = 0; i < 32; ++i) {
            // The 32 panels of 62.5 cover x from -1000 to 1000 without gaps; the last one starts
            // at 937.5.
            const float x0 = -1000.0f + i * 62.5f;
            horizon.Quad({{x0, 0, 2000}, {x0 + 62.5f, 0, 2000}, {x0, 150, 2000}, {x0 + 62.5f, 150, 2000}},
                         0xFF8090C0);
        }
        gpHorizonActor = Place(horizon.Finish(false), 0, 0);

        // The multipliers scatter the boxes the same way in every run: x from -60 to 59, z from 4
        // to 243. Box 1 lands at (-23, 57). The pattern repeats after 240 boxes, so the last 60
        // stand exactly where the first 60 do.
        for (int i = 0; i < 300; ++i) {
            Mesh& box = meshes.emplace_back();
            // Each box is two upright quads crossing at right angles, 2 units wide and 3 high, so
            // 4 triangles.
            box.Quad({{-1, 0, 0}, {1, 0, 0}, {-1, 3, 0}, {1, 3, 0}}, 0xFF20A020);
            box.Quad({{0, 0, -1}, {0, 0, 1}, {0, 3, -1}, {0, 3, 1}}, 0xFF208020);
            Place(box.Finish(false), ((i * 37) % 120 - 60) << 16, ((i * 53) % 240 + 4) << 16);
        }
    }

    // Hangs a new actor under root at height 0. The actor only refers to the model, so the mesh
    // behind it has to stay in meshes while the actor is in use.
    QV_ACTOR* Place(QV_MODEL* model, std::int32_t x, std::int32_t z)
    {
        QV_ACTOR* actor = QvCreateActor(root);
        QvSetActorModel(actor, QV_ACTOR_MODEL, model);
        actor->uDrawFlag = 1;
        actor->uDrawMask = 0xFF;
        const QV_VECTOR at{x, 0, z};
        QvSetActorPosition(actor, &at);
        return actor;
    }

    // Gives the display back, so that another stage can take the screen.
    void Close()
    {
        // The engine's own destructors run first, while the surfaces and DirectDraw interfaces
        // still exist.
        QvCallAllDestructors();
        ObjectsDestructor();
        gpHorizonActor = nullptr;
        // The back buffer goes before the primary surface it is attached to, and both before the
        // interfaces that made them. Clearing each pointer makes a repeated Close skip it.
        for (IDirectDrawSurface** surface : {&display.BackSurface.lpSurface, &display.PrimarySurface.lpSurface}) {
            if (*surface)
                (*surface)->Release();
            *surface = nullptr;
        }
        if (display.lpDD2)
            display.lpDD2->Release();
        if (display.lpDD)
            display.lpDD->Release();
        display.lpDD2 = nullptr;
        display.lpDD = nullptr;
        d2d = nullptr;
    }

    // The benchmark calls this ahead of every QvRender3D, so the cost of queueing is part of the
    // frame time.
    void QueueEffects()
    {
        const std::uint8_t spark[4] = {255, 200, 80, 255};
        for (int i = 0; i < 100; ++i) {
            // The triangles stand side by side, one unit apart: the first has its corners at (-50,
            // 1, 30), (-50, 2, 31) and (-49, 1, 30). The line then follows its edge from a to b.
            const QV_VECTOR a{(i - 50) << 16, 1 << 16, 30 << 16};
            const QV_VECTOR b{(i - 50) << 16, 2 << 16, 31 << 16};
            const QV_VECTOR c{(i - 49) << 16, 1 << 16, 30 << 16};
            QvDrawTriangle(&a, &b, &c, spark, spark, spark);
            QvDrawLine(&a, &b, spark, nullptr);
        }
        const std::uint8_t bar[4] = {0, 0, 0, 160};
        // Screen positions are 16.16 as well. The bar covers 20 to 620 across and 440 to 470 down,
        // as two triangles sharing the diagonal p[1]-p[2].
        const std::int32_t p[4][2] = {{20 << 16, 440 << 16}, {620 << 16, 440 << 16}, {20 << 16, 470 << 16},
                                      {620 << 16, 470 << 16}};
        QvDraw2DTriangle(p[0], p[1], p[2], bar, 0.0f);
        QvDraw2DTriangle(p[2], p[1], p[3], bar, 0.0f);
    }
};

Stage gSyntheticStage;
bool gboSyntheticStageOpen = false;

void BM_RenderStageFrame(benchmark::State& state)
{
    Stage& stage = gSyntheticStage;
    // The library calls this function several times with growing iteration counts, so the stage is
    // opened on the first call only. The flag records the result for CloseOpenStages, while open
    // keeps its value even after the stage is closed.
    static const bool open = gboSyntheticStageOpen = stage.Open();
    if (!open) {
        state.SkipWithError("the display could not be set up");
        return;
    }
    for (auto _ : state) {
        stage.QueueEffects();
        QvClearViewport();
        QvClearZBuffer();
        QvRender3D(stage.root, stage.camera, &stage.rect, stage.camera, stage.camera, 0);
    }
    // One item is one frame, so the reported items per second are frames per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderStageFrame)->Unit(benchmark::kMillisecond);

// Sprites along the road and a row of blits over the picture, as the stage effects and the
// on-screen display queue them each frame.
struct GeneratedStageEffects {
    static constexpr int kSprites = 24;
    static constexpr int kBlits = 24;
    QV_3D_BITMAP sprites[kSprites]{};
    QV_TEXTURE* texture = nullptr;

    // The sprites are chained through pointers into this object's own array, so a copy would still
    // link to the original's sprites.
    explicit GeneratedStageEffects(QV_TEXTURE* sign) : texture(sign)
    {
        for (int i = 0; i < kSprites; ++i) {
            QV_3D_BITMAP& b = sprites[i];
            // The sprites alternate between x = 38 and x = 52 and recede in steps of 4, from z =
            // 10 to z = 102.
            b.Position = {(38 + (i % 2) * 14) << 16, 1 << 16, (10 + 4 * i) << 16};
            b.Extent[0] = -(1 << 16);
            b.Extent[3] = 1 << 16;
            b.Extent[1] = 1 << 16;
            b.Extent[4] = -(1 << 16);
            b.uColour1 = 200;
            b.uColour2 = 255;
            b.pNext = i + 1 < kSprites ? &sprites[i + 1] : nullptr;
        }
    }

    void Queue()
    {
        QvDraw3DBitmap(sprites, kSprites, texture, QV_3DBMP_UPRIGHT, 0);
        const QV_BLIT_RECT source{0, 0, 16, 16};
        const std::uint8_t colour[4] = {255, 255, 255, 200};
        for (int i = 0; i < kBlits; ++i) {
            // A step of 26 leaves 2 pixels between blits. The last one starts at 8 + 26 * 23 = 606
            // and ends at 630, still inside the 640 pixel screen.
            const QV_BLIT_RECT destination{static_cast<std::int16_t>(8 + 26 * i), 440, 24, 24};
            // Even blits go to the back and odd ones to the front, so both paths are measured, 12
            // blits each.
            QvPolyAlphaBlit(&source, &destination, texture, colour, i % 2 ? BLIT_TO_FRONT : BLIT_TO_BACK, 0, -1, -1,
                            -1, nullptr, 0);
        }
    }
};

generated_stage::Stage gGeneratedStage;
bool gboGeneratedStageOpen = false;

// The window is the program's one screen: a stage that opens its own takes it from the others.
void CloseOpenStages()
{
    // The flags make sure that only a stage that did open is closed, and only once. The longest
    // stage has no flag here because its benchmark is registered last.
    if (gboSyntheticStageOpen)
        gSyntheticStage.Close();
    gboSyntheticStageOpen = false;
    if (gboGeneratedStageOpen)
        gGeneratedStage.Close();
    gboGeneratedStageOpen = false;
}

// The generated stage, opened once for the program (the synthetic stage gives up the screen to
// it); the effects scene is set up on it when a benchmark first asks for it.
generated_stage::Stage* TakeGeneratedStage(benchmark::State& state)
{
    static TempHome home;  // the stage reads its data disc from it
    // Runs once for both benchmarks that use this stage. A failure is remembered, so each later
    // call skips with the same message.
    static const bool open = [] {
        setenv("QV_HEADLESS", "1", 0);
        CloseOpenStages();
        return gboGeneratedStageOpen = gGeneratedStage.Open();
    }();
    if (!open) {
        state.SkipWithError(gGeneratedStage.failed);
        return nullptr;
    }
    return &gGeneratedStage;
}

void BM_RenderGeneratedStageFrame(benchmark::State& state)
{
    generated_stage::Stage* open = TakeGeneratedStage(state);
    if (!open)
        return;
    generated_stage::Stage& stage = *open;
    // Looked up only after the stage is open, since its textures are loaded by then.
    static QV_TEXTURE* sign = QvFindTexture("SIGN");
    if (!sign) {
        state.SkipWithError("the sign texture is missing");
        return;
    }
    GeneratedStageEffects effects(sign);
    for (auto _ : state) {
        effects.Queue();
        QvClearViewport();
        QvClearZBuffer();
        QvRender3D(stage.root, stage.camera, &stage.rect, stage.car, stage.car, 0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderGeneratedStageFrame)->Unit(benchmark::kMillisecond);

void BM_RenderStageEffectsFrame(benchmark::State& state)
{
    generated_stage::Stage* stage = TakeGeneratedStage(state);
    if (!stage)
        return;
    static EffectsScene scene;
    // The lambda exists to run scene.Open once, on the first call; 1 asks for a single view, where
    // the split-screen program passes 2.
    static const bool opened = [stage] {
        scene.Open(*stage, 1);
        return true;
    }();
    if (!opened)
        return;
    for (auto _ : state) {
        QvClearViewport();
        QvClearZBuffer();
        scene.Frame(*stage);
    }
    scene.Count(state);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderStageEffectsFrame)->Unit(benchmark::kMillisecond);

// The championship's longest stage of the demo home written on the data disc: its track, scenery
// and horizon through the model loader, the car on its start and the camera behind it; the
// renderer picks the track blocks in view as the game's does, on a screen of its own.
bool LoadLongestStage(generated_stage::Stage& stage)
{
    const std::vector<mkdata::RallyStage> stages = mkdata::RallyStageShapes(mkdata::StageLengths::Table);
    // Points into stages, which therefore has to live until the end of the function. The table
    // must hold at least one stage, as the pointer is dereferenced without a test.
    const mkdata::DemoStageShape* longest = nullptr;
    for (const mkdata::RallyStage& entry : stages) {
        // The strict comparison keeps the first of several stages of equal length.
        if (!longest || mkdata::RoadLength(entry.shape) > mkdata::RoadLength(*longest))
            longest = &entry.shape;
    }
    const std::string base = HostHomePath() + "/d/game/" + mkdata::DemoStageBase(*longest);
    stage.root = QvCreateWorldActor();
    // A missing or empty file gives null without reaching the loader. The image is freed on
    // return, so the loader may keep no pointer into it.
    auto load = [&](const char* extension, int type, QV_ACTOR* parent) -> QV_ACTOR* {
        std::vector<std::uint8_t> image;
        if (std::FILE* file = std::fopen((base + extension).c_str(), "rb")) {
            std::uint8_t buffer[1 << 16];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
                image.insert(image.end(), buffer, buffer + n);
            std::fclose(file);
        }
        return image.empty() ? nullptr
                             : QvProcessC3dObject(image.data(), static_cast<std::uint32_t>(image.size()), type, parent, 1, 0);
    };
    load(".c3d", QV_C3D_TRACK_DAY, stage.root);
    // The track is judged by the number of blocks it registered, not by the actor that load
    // returns.
    if (guNumTrackBlocks == 0)
        return stage.Fail("track");
    if (!load(".obj", QV_C3D_SCENERY, stage.root))
        return stage.Fail("scenery");
    stage.car = QvCreateActor(stage.root);
    if (!stage.car || !stage.LoadModel(MakeCarC3d(), QV_C3D_CAR, stage.car))
        return stage.Fail("car");
    const CAR_START_SET start = mkdata::DemoStartSet(*longest);
    QvSetActorPosition(stage.car, &start.avPosition[0]);
    QvInitialiseTrackBlocks();
    QvSetAllTrackBlocksVisible(0);
    stage.horizon = load(".hzn", QV_C3D_HORIZON, stage.root);
    if (!stage.horizon)
        return stage.Fail("horizon");
    gpHorizonActor = stage.horizon;
    // The eye is 3 units above the start position and 7 behind it along z, which suits the zero
    // angles of the camera.
    const QV_VECTOR eye{start.avPosition[0].x, start.avPosition[0].y + 3 * generated_stage::kOne,
                        start.avPosition[0].z - 7 * generated_stage::kOne};
    const QV_ANGLES ahead{0, 0, 0, 0};
    stage.camera = QvCreateCamera(&eye, &ahead, nullptr, stage.root);
    generated_stage::Stage::SetFog();
    return stage.camera ? true : stage.Fail("camera");
}

void BM_RenderLongestStageFrame(benchmark::State& state)
{
    static TempHome home;
    static generated_stage::Stage stage;
    static const bool open = [] {
        setenv("QV_HEADLESS", "1", 0);
        CloseOpenStages();
        // Must be set before Open, which uses it to fill the stage.
        stage.load = LoadLongestStage;
        return stage.Open();
    }();
    if (!open) {
        state.SkipWithError(stage.failed);
        return;
    }
    for (auto _ : state) {
        QvClearViewport();
        QvClearZBuffer();
        QvUpdateActorAndAncestors(stage.camera);
        QvRender3D(stage.root, stage.camera, &stage.rect, stage.car, stage.car, 0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderLongestStageFrame)->Unit(benchmark::kMillisecond);

} // namespace

// Benchmarks run in the order they are registered. The generated stage thus takes the screen from
// the synthetic one, and the longest stage takes it last.
BENCHMARK_MAIN();
