// One frame of the front end at 640x480 in 8 bits: the main menu over the demo home's canvas,
// with its label, wheel picture, icon, help line and the spinning 3D object, drawn and presented
// by the frame driver as it does after every tick.
#include "common/gameinfo.h"
#include "engine/sys/display.h"
#include "engine/sys/heap.h"
#include "engine/sys/main.h"
#include "engine/sys/timer.h"
#include "frontend/frontend.h"
#include "frontend/menutree.h"
#include "host/win32/window.h"
#include "mkdata/home.h"
#include "mkdata/menus.h"
#include "mkdata/startup.h"
#include "support/temp_home.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// The front end brought up on its main menu, the ticks given by hand.
bool OpenMainMenu(const TempHome& home)
{
    setenv("QV_HEADLESS", "1", 0);
    if (!mkdata::WriteDemoHome(home.path()) || !mkdata::WriteFrontendScreen(home.path()) ||
        !mkdata::WriteFrontendMenus(home.path()))
        return false;
    QvInitialiseTempHeap(0x300000);
    QvInitialiseHeap(0xE80000);
    if (!InitGameWindow(nullptr, &ghMainWindow, "Quorvel Rally", QvWindowProc))
        return false;
    gfIsActive = TRUE;
    FrontendFrame();
    QvStopTimerProcedure();
    for (int tick = 0; tick < 20 && gnFrontendTickState != TICK_INPUT; ++tick)
        FrontendTimerTick();
    return d2d != nullptr && d2d->Depth == 8 && gpCurrentMenu == &MainMenu && gnFrontendTickState == TICK_INPUT;
}

void BM_MainMenuFrame(benchmark::State& state)
{
    static const TempHome home;
    static const bool open = OpenMainMenu(home);
    if (!open) {
        state.SkipWithError("the front end did not come up on its main menu");
        return;
    }
    for (auto _ : state) {
        gnTicksSinceDraw = 0;
        FrontendFrame();
    }
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
