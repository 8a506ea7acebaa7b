// A two-player split-screen frame at 800x600 in 16 bits through the Direct3D stand-in: the
// generated stage seen from two cameras, one viewport above the other, each with the stage
// effects of eight cars throwing dust off gravel in heavy rain, and their shadows. A program of
// its own, since the display of one size is set up once for a program.
#include "effects_scene.h"
#include "support/temp_home.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int kScreen800x600 = 3;

void BM_RenderSplitScreenEffectsFrame(benchmark::State& state)
{
    static TempHome home;  // the stage reads its data disc from it
    static generated_stage::Stage stage;
    static EffectsScene scene;
    static const bool open = [] {
        setenv("QV_HEADLESS", "1", 0);  // a memory framebuffer, as the other render benchmarks draw into
        stage.screenOption = kScreen800x600;
        if (!stage.Open())
            return false;
        scene.Open(stage, 2);
        return true;
    }();
    if (!open) {
        state.SkipWithError(stage.failed);
        return;
    }
    for (auto _ : state) {
        QvClearViewport();
        QvClearZBuffer();
        scene.Frame(stage);
    }
    scene.Count(state);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderSplitScreenEffectsFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
