// The front end's frame driver and timer tick. The message loop calls FrontendFrame once a pass
// while the program is active: it (re)initialises the front end, draws one picture per tick, and
// while a game runs hands every frame to the game handler. The tick runs 43 times a second on
// the timer thread: it reads the controllers, feeds the current menu, runs the slides between
// menus, starts the idle demo and decides when the front end gives way to the game. When a game
// ends the front end starts again.
#pragma once

#include "engine/sys/menu.h"
#include "host/win32/windef.h"

#include <atomic>

struct QV_ACTOR;

// The tick's states: 1 input, 2 slide, 3 slide end, 4 start slide.
constexpr int TICK_INPUT = 1;
constexpr int TICK_SLIDE = 2;
constexpr int TICK_SLIDE_END = 3;
constexpr int TICK_START_SLIDE = 4;

constexpr DWORD IDLE_DEMO_DELAY = 60000;
constexpr int DEMO_STAGES = 5;
// Low four bits the country, high four the stage + 1.
extern const BYTE DemoStageTable[DEMO_STAGES];

// The frame driver's own flags.
extern BYTE gboFrontendReinit;
extern BOOL gboReturnedFromGame;
extern BOOL gboFirstGameFrame;
// The frame state is 0 while the set-up is due, then a copy of the tick state.
extern std::atomic<int> gnFrontendTickState;
extern std::atomic<int> gnFrontendFrameState;
// The tick sets 0; a frame draws only when it finds 0, and sets 1.
extern std::atomic<int> gnTicksSinceDraw;
// The menu shown and fed input, and the menu the slide moves to. (The menu framework's own
// gpNextMenu is its pending move, which an input pass hands over and clears.)
extern std::atomic<QV_MENU*> gpCurrentMenu;
extern std::atomic<QV_MENU*> gpFrontendNextMenu;
// Holds the main menu's objects; made anew at every (re)initialisation.
extern QV_ACTOR* gpFrontendObjects;
// The run-time clock when input was last seen.
extern std::atomic<DWORD> guIdleStartTime;

int FrontendFrame();
void FrontendTimerTick();
void LeaveFrontend();
// The program ends other than by the quit item (the window's close button, Ctrl+C, SIGTERM): the
// settings are written as the quit item writes them, once the game record holds them.
void SaveSettingsAtQuit();
void FrontendDraw();

// The menu flags with this tick's menu key added: Escape back, arrows, Return select.
int AddMenuKeyFlags(int flags);
BOOL IsFrontendTransitionActive();
void ValidatePlayerControllers();
void SetFrontendLanguage(int language);
// The virtual key the tick's key repeat reported, 0 on ticks without one, and whether Shift
// was down with it.
int GetFrontendMenuKey();
int GetFrontendMenuKeyShift();
// Forgets this tick's menu key, so that what comes after in the tick does not act on it again.
void ClearFrontendMenuKey();
// The demo table's entry for a random number 0 to 32767: 0 to 3, and 4 only for 32767.
int DemoStageIndex(int random);
