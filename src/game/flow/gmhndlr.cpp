/*
 * Runs the game as a table of states. Each tick calls the pending state's game function, and
 * whatever that returns is pending for the next tick; the display side then draws the state that
 * ticked last. GameHandler_Frame decides who ticks: the frame itself, the 40 ms slot pacing, or a
 * timer that takes over once a stage state is pending. As the timer may tick on another thread,
 * the state numbers and counters it shares with the display are atomics. The rest keeps each
 * player's finished flag and starts the front end's music.
 */
#include "game/flow/gmhndlr.h"

#include "common/gamedata.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/regsettings.h"
#include "game/car/collide.h"
#include "game/car/gamebits.h"
#include "engine/sys/input.h"
#include "engine/sys/main.h"
#include "engine/sys/qsnd.h"
#include "engine/sys/timer.h"
#include "game/flow/gamedisp.h"
#include "game/flow/gameservices.h"
#include "game/flow/gamestates.h"
#include "game/flow/netplay.h"
#include "game/flow/pause.h"
#include "game/flow/race.h"
#include "game/flow/replay.h"
#include "game/flow/stageclock.h"
#include "game/flow/sstest.h"
#include "game/flow/stagestart.h"
#include "game/hud/endspeech.h"
#include "game/hud/endstage.h"
#include "game/hud/standings.h"
#include "host/win32/output.h"
#include "host/win32/clock.h"
#include "host/winmm/timer.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSource = "Game/C_Files/GmHndlr";

// Looked up by position, not by the id column, so the rows must stay in the numeric order of the
// GAME_STATE constants.
constexpr std::array<GameStateEntry, kNumGameStates> kGameStateTable = {{
    {GAME_STATE_IDLE, NullFunction, DispNullFunction},
    {GAME_STATE_INIT_GAME, InitGame, DispInitGame},
    {GAME_STATE_WELCOME, WelcomeScreenState, DispWelcomeScreen},
    {GAME_STATE_SETUP_REPAIR, SetupRepairState, DispSetupRepair},
    {GAME_STATE_INIT_STAGE, InitStage, DispInitStage},
    {GAME_STATE_RACE, RaceState, DispRace},
    {GAME_STATE_FINALE, ChampionshipFinaleState, DispRace},
    {GAME_STATE_SCHOOL, RallySchoolState, DispRallySchool},
    {GAME_STATE_END_STAGE, EndStageState, DispEndStage},
    {GAME_STATE_EXIT_PAN, RallyExitPanState, DispRallyExitPan},
    {GAME_STATE_PAUSE, PauseGame, DispPauseGame},
    {GAME_STATE_LEAVE, LeaveGameState, DispLeaveGame},
    {GAME_STATE_BACK_TO_FRONTEND, NullFunction, DispNullFunction},
}};

constexpr UINT kGameTimerFirstDelayMs = 33;
// Volume for one step of the options' music level: level 2 plays at 2 * 4000 = 8000.
constexpr int kMusicVolumeScale = 4000;
constexpr const char* kFrontEndMusic = "\\new_fe\\sounds\\music\\frontend.wav";
constexpr int kMusicPathSize = 260;

// kSkipNextDisplay is set when a display ran over its slot, and makes the next GameTick_RunSlots
// tick without drawing.
enum DisplaySlotMode { kSkipNextDisplay = 1, kDisplayInNextSlot = 2 };

// Written by the tick (the timer thread in conventional pacing), read by the display.
std::array<std::atomic<std::int32_t>, kNumGameStates> gaEntered{};
// The state the next tick will run. It differs from gnCurrentState, the state that ticked last,
// from the tick that returns a new state until the one after it.
std::atomic<GAME_STATE> gnNextState{GAME_STATE_IDLE};
std::atomic<GAME_STATE> gnCurrentState{GAME_STATE_IDLE};
// Together with guTicksInState this holds back the display of the states below GAME_STATE_RACE;
// both restart at zero on a change of state.
std::atomic<std::uint32_t> guDisplaysInState{0};
std::atomic<std::uint32_t> guTicksInState{0};
std::atomic<std::int32_t> gboTimerStarted{0};
std::atomic<std::int32_t> gaboStageFinished[2] = {};

std::int32_t gboInitialised = 0;
DisplaySlotMode gnDisplaySlotMode = kDisplayInNextSlot;

bool IsValidState(GAME_STATE state)
{
    return state >= 0 && state < kNumGameStates;
}

// Depends on the numeric order of the states: 5 (race) to 10 (pause) count, while
// GAME_STATE_LEAVE, 11, does not.
bool IsStageState(GAME_STATE state)
{
    return state >= GAME_STATE_RACE && state <= GAME_STATE_PAUSE;
}

// The display of the state that ticked last, at most once more than it has ticked while it is
// below the stage states.
void RunGatedDisplay()
{
    // Read once, so that the checks and the lookup below concern the same state even if the timer
    // ticks in between.
    const GAME_STATE state = gnCurrentState.load();
    if (!IsValidState(state) || !gaEntered[state].load())
        return;
    if (state < GAME_STATE_RACE) {
        // After one tick the counts are 0 displays to 1 tick, so two displays pass (0 and 1 are
        // not above 1) and the third waits for another tick.
        if (guDisplaysInState.load() > guTicksInState.load()) {
            QvLog("**not doing display this frame**");
            return;
        }
        ++guDisplaysInState;
    }
    if (DisplayFunction display = GetStateDisplayFn(state))
        display();
}

void StartGameTimer()
{
    QvLog("starting interrupt");
    QvStartTimerprocedure(kGameTimerFirstDelayMs, QvTimedGameFns, static_cast<UINT>(TicksPerSecond()));
    // The destructor lowers gboTimerStarted again, which lets a later stage state start the timer
    // anew.
    QvAddDestructor(HighLevelTimerProcDestructor, "HighLevelTimerProcDestructor");
    gboTimerStarted = 1;
}

// Stages count from 0. Skill 0 ends with stage 2, the third; other skills take the low four bits
// of uStageCount, so a count of 6 gives 5.
int LastStageOfRally()
{
    const int skill = (gpGame_Data->Options.uLanguageSkill & OPTIONS_SKILL_MASK) >> OPTIONS_SKILL_SHIFT;
    if (skill == 0)
        return 2;
    return (gpGame_Data->StageSet.uStageCount & 0x0F) - 1;
}

void SayFinishComment()
{
    const int kind = gpGame_Data->uMode & MODE_GAME_MASK;
    const int stage = StageOf(gpGame_Data->uRallyStage);
    const int last = LastStageOfRally();
    // A single rally asks RallyIsDone, while a championship compares the stage number; every other
    // case, an unfinished rally included, gets the plain stage comment.
    if (kind == GAME_MODE_SINGLE_RALLY && RallyIsDone())
        SayRallyEndComment();
    else if (kind == GAME_MODE_CHAMPIONSHIP && stage >= last)
        SayChampionshipEndComment();
    else
        SayStageEndComment();
}

}  // namespace

BOOL gboAdvanceToNextStage = TRUE;

// Returns null after reporting a state outside the table, so callers must check before calling the
// result.
GameFunction GetStateGameFn(GAME_STATE state)
{
    if (!IsValidState(state)) {
        QvTryBoolFailed("Invalid State", __LINE__, kSource);
        return nullptr;
    }
    return kGameStateTable[state].pGameFn;
}

DisplayFunction GetStateDisplayFn(GAME_STATE state)
{
    if (!IsValidState(state)) {
        QvTryBoolFailed("Invalid State", __LINE__, kSource);
        return nullptr;
    }
    return kGameStateTable[state].pDisplayFn;
}

BOOL IsStateEntered(GAME_STATE state)
{
    return IsValidState(state) && gaEntered[state].load();
}

// One tick. It does nothing while QvRunsNow is false, and reads the controllers before the game
// function so that the function works on this tick's input.
void QvTimedGameFns()
{
    if (!QvRunsNow())
        return;
    QvReadAllControllers();
    const GAME_STATE next = gnNextState.load();
    const GameFunction game = GetStateGameFn(next);
    // A state outside the table has been reported; the game stays where it was.
    if (!IsValidState(next))
        return;
    const GAME_STATE current = gnCurrentState.load();
    // Cleared before the new flag is set: when the state stays the same both lines touch one
    // entry, and the other order would leave it not entered.
    if (IsValidState(current))
        gaEntered[current] = 0;
    gaEntered[next] = 1;
    gnCurrentState = next;
    if (game == nullptr) {
        QvTryBoolFailed("Invalid GAME_STATE in QvTimedGameFns", __LINE__, kSource);
        return;
    }
    const GAME_STATE result = game();
    // Stored without a check; a number outside the table is caught by the next tick.
    gnNextState = result;
    // The tick that changes the state already counts for the new one: a new state below
    // GAME_STATE_RACE starts with 1 tick and 0 displays.
    if (result != next) {
        guDisplaysInState = 0;
        guTicksInState = 0;
    }
    if (result < GAME_STATE_RACE)
        ++guTicksInState;
}

GAME_STATE GetGameState()
{
    return gnCurrentState.load();
}

void GameHandler_SetInited(int inited)
{
    gboInitialised = inited;
}

int GameHandler_IsInited()
{
    return gboInitialised;
}

int HighLevelTimerProcDestructor()
{
    gboTimerStarted = 0;
    return 1;
}

// Compares slot numbers, not elapsed time: 79 and 81 lie in slots 1 and 2 and so cross, while 80
// and 119 both lie in slot 2.
int GameTick_CrossesSlot(DWORD a, DWORD b)
{
    return a / kGameTickSlotMs != b / kGameTickSlotMs;
}

// Returns at the next slot boundary, not after a full slot: entered at 85, it leaves once the
// clock reaches 120.
void GameTick_WaitNextSlot()
{
    const DWORD start = timeGetTime();
    while (!GameTick_CrossesSlot(start, timeGetTime())) {
        // On the virtual clock time passes only while someone waits.
        if (HostClockIsVirtual())
            Sleep(1);
    }
}

void GameTick_RunSlots(void (*tick)(), void (*display)())
{
    DWORD before;
    DWORD after;
    // Ticks at least once, and again after each tick that crossed a boundary, so that lost game
    // time is caught up before anything is drawn.
    do {
        before = timeGetTime();
        tick();
        after = timeGetTime();
    } while (GameTick_CrossesSlot(before, after));

    if (gnDisplaySlotMode == kSkipNextDisplay) {
        GameTick_WaitNextSlot();
        gnDisplaySlotMode = kDisplayInNextSlot;
        return;
    }
    before = timeGetTime();
    display();
    after = timeGetTime();
    // The boundary has already passed, so there is no wait here; the next call makes up for it by
    // leaving out its display.
    if (GameTick_CrossesSlot(before, after)) {
        gnDisplaySlotMode = kSkipNextDisplay;
        return;
    }
    GameTick_WaitNextSlot();
}

// Leaves gnNextState alone; GameHandler_Frame sets it from InitGame straight afterwards.
void GameHandler_Reset()
{
    gnCurrentState = GAME_STATE_IDLE;
    for (std::atomic<std::int32_t>& entered : gaEntered)
        entered = 0;
    guDisplaysInState = 0;
    guTicksInState = 0;
}

int GameHandler_Frame()
{
    // A game's first frame calls InitGame and its display directly, not through a tick, so the
    // current state stays idle until the next frame.
    if (!gboInitialised) {
        GameHandler_Reset();
        gboAdvanceToNextStage = TRUE;
        gnNextState = InitGame();
        DispInitGame();
        QvLog("entry display and game state fns completed");
        OutputDebugString("entry display and game state fns completed\n");
        gboInitialised = 1;
        return 0;
    }
    const GAME_STATE next = gnNextState.load();
    if (gpGame_Data->Options.GAME_PACING_OPTION != 0) {
        OutputDebugString("Using optimised interrupt\n");
        if (IsStageState(next)) {
            GameTick_RunSlots(QvTimedGameFns, RunGatedDisplay);
        } else {
            QvTimedGameFns();
            RunGatedDisplay();
        }
        return 0;
    }
    OutputDebugString("Using conventional interrupt");
    // The frame that starts the timer does not tick itself. From then on the timer ticks and the
    // frame just displays; before that, each frame ticks once.
    if (!gboTimerStarted && IsStageState(next))
        StartGameTimer();
    else if (!gboTimerStarted)
        QvTimedGameFns();
    RunGatedDisplay();
    return 0;
}

void ResetStageEndFlags()
{
    gaboStageFinished[0] = 0;
    gaboStageFinished[1] = 0;
}

BOOL PlayerStageFinished(int player)
{
    if (player != 0 && player != 1)
        return FALSE;
    return gaboStageFinished[player].load();
}

// Can be called again for the same player: the finished flag keeps the end-of-stage work from
// running twice, while the timer stop and the flag are simply repeated.
void FinishPlayerStage(int player)
{
    if (player != 0 && player != 1)
        return;
    // The full ending is for player 0's first finish in the race state, outside the school, the
    // demo and both two-player modes. Other calls just stop the timer and set the flag.
    const bool counts = !gboInRallySchool && gnCurrentState.load() == GAME_STATE_RACE &&
                        !gaboStageFinished[player].load() && !(gpGame_Data->uFlags & GAME_FLAG_DEMO) &&
                        !IsTwoPlayerGame() && !IsTwoPlayerAlternate() && player == 0;
    if (counts) {
        gaboStageFinished[player] = 1;
        StartPauseMenu();
        gnStoredStageTime[player] = GetTimerHundredths(0, player);
        if (!gboNetworkGame)
            InitEndStage();
        if (!gboSuperSpecialOpponentHit && !(gpGame_Data->uMode & MODE_SUPER_SPECIAL_EVENT))
            SayFinishComment();
    }
    StopTimer(player);
    gaboStageFinished[player] = 1;
}

BOOL BuildFrontEndMusicPath(const char* wavPath, char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return FALSE;
    buffer[0] = '\0';
    const char* folder = wavPath != nullptr ? wavPath : "";
    std::size_t length = std::strlen(folder);
    // The music file's path brings its own leading backslash: "D:\wav\" and "D:\wav" both give
    // "D:\wav\new_fe\sounds\music\frontend.wav".
    if (length > 0 && folder[length - 1] == '\\')
        --length;
    const int written = std::snprintf(buffer, static_cast<std::size_t>(size), "%.*s%s", static_cast<int>(length),
                                      folder, kFrontEndMusic);
    // snprintf returns the length it needed without the terminator, so a result equal to size is
    // already cut short; the buffer is emptied rather than left with half a path.
    if (written < 0 || written >= size) {
        buffer[0] = '\0';
        return FALSE;
    }
    return TRUE;
}

void StartFrontEndMusic()
{
    // Both counts are taken before the stream and channel are set up, since a count before an
    // addition is the index the new entry gets.
    const int channel = QvGetNumQChannels();
    const int sample = QvGetNumQSamples();
    char path[kMusicPathSize];
    if (!BuildFrontEndMusicPath(QvReadRegistryString("WAVPath"), path, sizeof path)) {
        QvTryBoolFailed("WAVPath is too long for the music path", __LINE__, kSource);
        return;
    }
    QvSetUpQStream(path);
    QvOpenQChannel(channel);
    QvSetQChannelVolume(channel, (gpGame_Data->Options.uMusicLevel & LEVEL_MASK) * kMusicVolumeScale);
    QvPlayQSample(sample, channel, -1);
}

void PlayFrontEndMusic()
{
    if (gboInRallySchool)
        return;
    // Recordings are stopped before the music starts. The loop is held to kMaxViewports as well,
    // so a larger viewport count cannot run past the array.
    for (int v = 0; v < gnNumViewports && v < kMaxViewports; ++v)
        ReplayStopRecording(gpreplViewport[v]);
    if (IsSuperSpecialStage() && gnNumViewports == 1)
        ReplayStopRecording(gpreplSuperCPU);
    StartFrontEndMusic();
}
