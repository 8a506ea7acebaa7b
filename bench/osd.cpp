// The on-screen display of one player at 640x480 over the generated stage's display, with the
// generated images and fonts: a championship stage in the middle of the field, the position
// board, the progress bar with its splits, two call icons and the modern gauges. Measured: the
// gauge values and the display's drawing into the blit queues; and the same with the queued
// blits drawn.
#include "../tests/engine/3d/generated_stage.h"
#include "support/temp_home.h"

#include "common/gamedata.h"
#include "engine/3d/pblt.h"
#include "engine/sys/text.h"
#include "game/car/carrecords.h"
#include "game/hud/catseyes.h"
#include "game/hud/osd.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::int32_t kOne = 1 << 16;

GAME_DATA gData;
CATS_EYE gaMarkers[100];

bool OpenDisplay()
{
    static TempHome home;  // the stage reads its data disc from it
    static generated_stage::Stage stage;
    static const bool open = [] {
        setenv("QV_HEADLESS", "1", 0);
        if (!stage.Open())
            return false;
        QvInitialiseFonts(8);
        std::memset(&gData, 0, sizeof gData);
        gpGame_Data = &gData;
        gData.Options.Graphics.uDisplayBits = GRAPHICS_CALL_ICONS | (2 << GRAPHICS_INFO_LEVEL_SHIFT);
        gData.Options.uLanguageSkill = 1 << OPTIONS_SKILL_SHIFT;
        Osd_Initialise();
        gpCatsEyes = gaMarkers;
        gnNumCatsEyes = 100;
        gnSplitRows = 9;
        for (int row = 0; row < 9; ++row) {
            ganSplitFraction[row] = row * kOne / 8;
            gaSplitRow[row].nEntries = kSplitRowEntries;
            for (int i = 0; i < kSplitRowEntries; ++i)
                gaSplitRow[row].aEntry[i] = {static_cast<std::uint32_t>(100 * i), static_cast<std::int16_t>(i == 6 ? 0 : 2),
                                             static_cast<std::uint16_t>(i)};
        }
        gaCatsEyePlayer[0].nCurrent = 55;
        gaCatsEyePlayer[0].nSplitIndex = 4;
        for (int split = 1; split <= 4; ++split)
            Osd_SetSplitReached(split, split % 2, 0);
        gaCallSlots[0] = {{3, 12}, 2};
        gaCarMechanics[0].nMaxRevs = 8 * kOne;
        gaCarMechanics[0].nRevs = 5 * kOne;
        gaCarMechanics[0].nGear = 3;
        gaCarDynamics[0].nSpeed = kOne;
        return true;
    }();
    return open;
}

void BM_OsdDrawOnePlayer(benchmark::State& state)
{
    if (!OpenDisplay()) {
        state.SkipWithError("the display could not be set up");
        return;
    }
    int blits = 0;
    for (auto _ : state) {
        Osd_UpdateGauges(0);
        Osd_DrawPlayer(0);
        state.PauseTiming();
        blits = QvCountPolyBlits(BLIT_TO_FRONT);
        QvProcessFrontPolyBlits();
        state.ResumeTiming();
    }
    state.counters["blits"] = blits;
}
BENCHMARK(BM_OsdDrawOnePlayer)->Unit(benchmark::kMicrosecond);

void BM_OsdDrawAndBlitOnePlayer(benchmark::State& state)
{
    if (!OpenDisplay()) {
        state.SkipWithError("the display could not be set up");
        return;
    }
    for (auto _ : state) {
        Osd_UpdateGauges(0);
        Osd_DrawPlayer(0);
        QvProcessFrontPolyBlits();
    }
}
BENCHMARK(BM_OsdDrawAndBlitOnePlayer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
