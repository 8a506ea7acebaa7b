/*
 * Runs a stage tick by tick as a set of state functions, each of which does one tick's work and
 * returns the state for the next tick. RaceState advances the clock, steps each player through the
 * start phases in gaStart, then runs the mechanics and sounds until the stage is over.
 * EndStageState replays the recorded runs behind the results, ChampionshipFinaleState plays the
 * runs onto the podium, and the school states wrap a lesson in an introduction and an exit pan.
 * Progress between ticks lives in the flags and counters here, so ResetRaceStageState and then
 * InitPlayerStageState have to run before a stage starts.
 */
#include "game/flow/race.h"

#include "common/gamedata.h"
#include "engine/sys/rand.h"
#include "engine/3d/animtex.h"
#include "engine/3d/rendr.h"
#include "engine/sys/debug.h"
#include "engine/sys/play.h"
#include "engine/sys/qsnd.h"
#include "game/car/carrecords.h"
#include "game/car/carrieddamage.h"
#include "game/car/cartypes.h"
#include "game/car/collide.h"
#include "game/car/forcefeedback.h"
#include "game/car/gamebits.h"
#include "game/car/playercontrols.h"
#include "engine/sys/input.h"
#include "game/flow/carload.h"
#include "game/flow/gamecam.h"
#include "game/flow/gamestates.h"
#include "game/flow/gameservices.h"
#include "game/flow/mechanics.h"
#include "game/flow/netplay.h"
#include "game/flow/pause.h"
#include "game/flow/podium.h"
#include "game/flow/replay.h"
#include "game/flow/school.h"
#include "game/flow/schoolspeech.h"
#include "game/flow/sstest.h"
#include "game/flow/stageclock.h"
#include "game/flow/stagestart.h"
#include "game/flow/welcome.h"
#include "game/fx/carsound.h"
#include "game/fx/codriver.h"
#include "game/fx/crowdsnd.h"
#include "game/fx/effects.h"
#include "game/fx/prangsnd.h"
#include "game/fx/presnd.h"
#include "game/fx/soundmix.h"
#include "game/fx/surfacenoise.h"
#include "game/fx/weathsnd.h"
#include "game/fx/particles.h"
#include "game/hud/catseyes.h"
#include "game/hud/credits.h"
#include "game/hud/endstage.h"
#include "game/hud/standings.h"

#include <algorithm>
#include <iterator>

namespace {

// Lengths in seconds as 16.16 fixed point: 4 seconds, and 0x28000 / 65536 = 2.5 seconds for the
// school. They are split into 5 and 3 steps, about 0.8 seconds each.
constexpr std::int32_t kCountdownLength = 4 << 16;
constexpr std::int32_t kSchoolCountdownLength = 0x28000;
constexpr int kCountdownStart = 5;
constexpr int kSchoolCountdownStart = 3;
constexpr std::int32_t kStartSignFrames = 19;
constexpr int kStartWaitSeconds = 3;
constexpr int kReadyQueryTicks = 51;
constexpr int kStartCameraKind = 8;
constexpr int kHalfSizeStartCameraKind = 7;
constexpr int kEndStageCameraKind = 9;
constexpr int kGhostSlot = 2;
constexpr int kOpponentSlot = 1;
constexpr int kFinaleHoldTicks = 250;
constexpr std::int32_t kFollowSwitchSeconds = 10 << 16;
constexpr int kWinningCountry = 7;
constexpr int kWinningPosition = 6;
constexpr int kSchoolMarksScreen = 4;

// Where one player is in the start sequence. The phases follow in the order of the first five
// flags, and each update clears its own flag as it sets the next. With the five clear the player
// is simply driving. nWaitCounter, nPreCountdown, nStepFrames and nStartSignFrames count ticks,
// while nElapsed is time in fixed-point seconds.
struct PLAYER_START {
    BOOL boStartPending;
    BOOL boWaiting;
    BOOL boBeforeCountdown;
    BOOL boCountingDown;
    BOOL boShowingGo;
    BOOL boNumberShown;
    std::int16_t nWaitCounter;
    std::int16_t nPreCountdown;
    std::int32_t nElapsed;
    std::int32_t nStepFrames;
    std::int32_t nStartSignFrames;
};

PLAYER_START gaStart[2] = {};
int gnReadyQueryCounter = 0;
// Kept after the start because the end-of-stage replay must enter the opponent's recording at the
// same frame, or the two cars would be out of step with the race as driven.
std::int16_t gnSuperCPUStartFrame = 0;

std::uint8_t guFollowedPlayer = 0;
std::int32_t gnFollowSwitchTimer = 0;

int gnFinaleStep = 0;
// The input of the previous finale tick, against which FinaleSkipPressed detects a change.
DWORD guFinaleSkipInput = 0;

BOOL gboIntroSpeechStarted = FALSE;
BOOL gboVerdictStarted = FALSE;

bool IsPlayer(int player)
{
    return player == 0 || player == 1;
}

bool HalfSizeCars()
{
    return IsBonusBit(37, 2);
}

// The task number sits in the top three bits and the low three hold the screen that StepExitPan
// sets: 0x64 is task 3 with screen 4.
int SchoolTask()
{
    return gpGame_Data->uSchoolState >> 5;
}

CAR_MECHANICS* Mechanics(int car)
{
    return &gaCarMechanics[car];
}

// Has to be called after PlayerControls_Read, which would otherwise overwrite the held values. The
// accelerator is left as the player set it.
void HoldCar(int player)
{
    CAR_MECHANICS* mechanics = Mechanics(player);
    mechanics->nSteerLeftIn = 0;
    mechanics->nSteerRightIn = 0;
    mechanics->nBrakeIn = 0;
    mechanics->nHandbrakeIn = 1;
}

// A client asks the host whether it may start, every 51 ticks until the host answers.
void SendReadyQuery()
{
    if (gnReadyQueryCounter == 0 && !gboStageOver) {
        const NetStateMsg query{NET_MSG_READY_QUERY, {}};
        SendData(&query, sizeof query, QV_SEND_GUARANTEED_HIGH_PRIORITY, gnNetHostPlayerId);
    }
    // The counter keeps turning even when nothing is sent, so queries go out on calls 1, 52, 103
    // and so on.
    gnReadyQueryCounter = (gnReadyQueryCounter + 1) % kReadyQueryTicks;
}

void PutInFirstGear(int car)
{
    Mechanics(car)->nGear = 1;
    LaunchDrivenWheels(Mechanics(car));
}

void FadeOverHalfASecond(bool out)
{
    // Whole steps only: 25 at 50 ticks a second, 12 at 25.
    const int steps = TicksPerSecond() / 2;
    if (out)
        FadeOut(steps);
    else
        FadeIn(steps);
}

// A finished fade rests at its last level; asking for the level steps nothing then.
bool ScreenIsBlack()
{
    // The order of the two tests matters: StepFade is reached only once the fade has finished, so
    // asking here cannot advance a running one.
    return IsFadeFinished() && StepFade() == 0;
}

int ControlPlayer()
{
    // When two players take turns there is one car, in slot 0, and the controls of the player
    // whose turn it is drive it.
    return IsTwoPlayerAlternate() ? guCurrentPlayer : 0;
}

void StartSuperCPUReplay()
{
    // Picks a random start within about the first second of the recording, so the opponent does
    // not get away identically each time. A random value of 16383 gives the fraction 32766, and at
    // 50 ticks a second frame 24.
    const std::int32_t fraction = static_cast<std::int32_t>(static_cast<std::int64_t>(QvRand()) * 65536 / 32767);
    gnSuperCPUStartFrame = static_cast<std::int16_t>((fraction * TicksPerSecond()) >> 16);
    if (ReplayStartPlayback(gpreplSuperCPU, 0, gnSuperCPUStartFrame, kOpponentSlot)) {
        gboSuperCPUStarted = TRUE;
        QvLog("Started gpreplSuperCPU");
    } else {
        QvLog("Could not start gpreplSuperCPU");
    }
}

// The moment a player may go: gear, timer and recording all start in this one tick, so frame 0 of
// the replay matches time 0 of the stage. UpdateStartCountdown calls it once the number has
// dropped below 0.
void StartSignal(int player)
{
    PLAYER_START& start = gaStart[player];
    PutInFirstGear(player);
    start.boCountingDown = FALSE;
    start.boShowingGo = TRUE;
    StartTimer(player);
    // One start sound serves both players, so only player 0 triggers it. The flag is cleared again
    // when player 0's next count-down shows its first number.
    if (player == 0 && !gboStartSoundPlayed) {
        PreSnd_Play(0, player);
        gboStartSoundPlayed = TRUE;
    }
    if (HalfSizeCars())
        SetCameraMode(player, kHalfSizeStartCameraKind, 1, 0);
    gnCountdownNumber[player] = static_cast<std::int16_t>(CountdownStart());
    start.boNumberShown = FALSE;
    REPLAY_HEADER* replay = player < kMaxViewports ? gpreplViewport[player] : nullptr;
    if (replay != nullptr) {
        QvLog("\nReplay constructed...");
        QvLog(ReplayStartRecording(replay, 0, player) ? "Started recording successfully" : "Recording unsuccessful");
    } else {
        QvLog("Replay not constructed...");
    }
    // With a single viewport the super special's opponent is a recorded run in slot 1; with two
    // viewports the second player drives there.
    if (!gboInRallySchool && IsSuperSpecialStage() && gnNumViewports == 1)
        StartSuperCPUReplay();
}

// One tick of a player's start phase; a driving player's controls are read.
void StepPlayerPhase(int player, int controlPlayer)
{
    CAR_MECHANICS* mechanics = Mechanics(player);
    if (PlayerStartPending(player)) {
        BeginStartWait(player);
        return;
    }
    if (PlayerWaitingToStart(player)) {
        PlayerControls_Read(mechanics, controlPlayer, player);
        UpdateStartWait(player);
    } else if (PlayerBeforeCountdown(player)) {
        PlayerControls_Read(mechanics, controlPlayer, player);
        UpdateBeforeCountdown(player);
    } else if (PlayerCountingDown(player)) {
        PlayerControls_Read(mechanics, controlPlayer, player);
        UpdateStartCountdown(player);
    } else if (PlayerShowingGo(player)) {
        PlayerControls_Read(mechanics, controlPlayer, player);
        UpdateShowingGo(player);
    } else if (!gboInRallySchool) {
        if (player == 0 && gboSuperSpecialOpponentHit && IsSuperSpecialStage())
            FinishPlayerStage(0);
        // Tried again each tick until the ghost runs, since the flag is set only on success.
        if (player == 0 && GhostAvailable() && !GhostActive() && !gboGhostStarted)
            gboGhostStarted = StartGhost(kGhostSlot) || GhostActive();
        PlayerControls_Read(mechanics, controlPlayer, player);
    } else if (gboSchoolCourseFinished) {
        // Once the course is finished the controls are no longer read.
        RallySchoolCheckFinish();
    } else {
        PlayerControls_Read(mechanics, controlPlayer, player);
    }
}

void StageSoundsOneViewport()
{
    UpdateCarSoundPositions(0);
    CarSound_Update(0);
    SurfaceNoise_Update();
    PrangSnd_Update();
    WeatherSounds();
    CrowdNoise_Update();
}

void SilenceStage(int cars)
{
    for (int car = 0; car < cars; ++car)
        CarSound_SetLevel(0, car);
    // These three go quiet whatever the number of cars; only the engine sounds are silenced car by
    // car.
    SurfaceNoise_StopAll();
    CoDriver_Mute();
    WeatherNoise_Stop();
}

GAME_STATE EndRaceStage(int cars)
{
    SilenceStage(cars);
    StoreCarriedDamage();
    PlayFrontEndMusic();
    return GAME_STATE_END_STAGE;
}

// Each pause remembers only the state it was entered from (the school's introduction names
// itself after this): a pause left by quitting must not send a later pause back there.
bool PausePending()
{
    if (!StartPauseMenu())
        return false;
    ResetPauseState();
    gnPauseReturnState = 0;
    return true;
}

// The tick that pauses runs no mechanics, so no car moves in it: the clock gives its step back,
// or every pause would add a tick to the stage time.
GAME_STATE PauseStage()
{
    // Takes back the step RaceState added at the top of the same tick. The school states return to
    // the pause directly because they never advance the clock.
    AdvanceStageClock(-TickLength());
    return GAME_STATE_PAUSE;
}

void RunTickMechanics()
{
    RunMechanics();
    QvUpdateAnimatedTextures();
    UpdateAllEffects();
}

// Every tick of the school's lesson start and exit pan: the cars, the pan replays and the sounds
// run on while the instructor talks.
void RunSchoolTick()
{
    RunMechanics();
    QvUpdateAnimatedTextures();
    QvSetRenderBusy(1);
    UpdateAllEffects();
    StageSoundsOneViewport();
}

bool SchoolSpeechStopped()
{
    return !QvIsQChannelPlaying(GetSchoolSpeechChannel());
}

// The first tasks have no count-down to put the car in gear, with or without a pan: it is put in
// gear as the lesson starts, and the start sign shows the pupil the moment it may move.
void StartFirstTaskCar()
{
    PutInFirstGear(0);
    gaStart[0].boShowingGo = TRUE;
    // InitPlayerStageState returns early for tasks 0 and 1 and leaves this counter at 0, so it is
    // filled here; otherwise the sign would vanish at once.
    gaStart[0].nStartSignFrames = kStartSignFrames;
}

void StartLesson()
{
    // Later tasks need nothing more here: InitPlayerStageState has already put them in the
    // count-down, which begins with the first race tick.
    if (SchoolTask() <= 1)
        StartFirstTaskCar();
    QvLog("RS               lesson started");
}

// A lesson without an intro pan starts once the instructor's introduction has been said.
GAME_STATE SchoolIntroSpeech()
{
    RunSchoolTick();
    if (!gboIntroSpeechStarted) {
        PlaySchoolIntroSpeech();
        gboIntroSpeechStarted = TRUE;
    }
    if (!SchoolSpeechStopped())
        return GAME_STATE_SCHOOL;
    // Cleared so that the next lesson speaks its introduction again.
    gboIntroSpeechStarted = FALSE;
    StartLesson();
    return GAME_STATE_RACE;
}

// The pan ends in a fade to black; the car is put back at its start in the dark, the screen fades
// in, and the lesson starts after the introduction once the car stands on its wheels.
bool StepSchoolIntro()
{
    if (!gboSchoolIntroOver) {
        if (PlaySchoolIntroPan())
            return false;
        gboSchoolIntroOver = TRUE;
    }
    if (!gboSchoolIntroFading) {
        // Until the screen is black this only waits; moving the car and camera earlier would show
        // the jump.
        if (ScreenIsBlack()) {
            RestoreSchoolCar();
            SetCameraTarget(0, 0, 0, 0);
            SetCameraForCarState(0, 0);
            FadeOverHalfASecond(false);
            gboSchoolIntroFading = TRUE;
        }
        return false;
    }
    if (!IsFadeFinished())
        return false;
    if (!gboIntroSpeechStarted) {
        PlaySchoolIntroSpeech();
        gboIntroSpeechStarted = TRUE;
    }
    if (!SchoolSpeechStopped() || Mechanics(0)->boRecovering)
        return false;
    StartLesson();
    gboSchoolLessonStarted = TRUE;
    return true;
}

void StartExitPan()
{
    StopForceFeedback();
    // Without an exit pan recording the screen is still faded in, because StepExitPan waits for a
    // lit screen before it speaks the verdict.
    if (gpreplSchoolExitPan != nullptr) {
        ReplayStartPlayback(gpreplSchoolExitPan, 0, 0, 0);
        SetCameraTarget(1, 1, 0, 0);
        QvLog("rally exit pan initialised");
    }
    gboSchoolOsd = FALSE;
    FadeOverHalfASecond(false);
}

// The run's end fades to black; the exit pan starts in the dark and runs once the screen is lit,
// until the verdict has been said and the pan is over.
bool StepExitPan()
{
    if (gboSchoolExitDone)
        return true;
    // Entered twice: first when the fade-out has ended in black, which starts the pan and a
    // fade-in, and again when that fade has ended lit, which clears the request so the block is
    // not entered a third time.
    if (gboSchoolExitFadeRequested && IsFadeFinished()) {
        if (ScreenIsBlack()) {
            StartExitPan();
        } else {
            gboSchoolExitFadeRequested = FALSE;
            gboSchoolExitPanStarted = TRUE;
        }
    }
    if (!gboSchoolExitPanStarted)
        return false;
    if (!gboVerdictStarted) {
        PlaySchoolVerdictSpeech();
        PutInFirstGear(0);
        gboVerdictStarted = TRUE;
    }
    if (!SchoolSpeechStopped() || PlaySchoolExitPan())
        return false;
    gboSchoolExitPanStarted = FALSE;
    gboSchoolExitDone = TRUE;
    // Replaces only the low three bits and keeps the task number above them: 0x63 becomes 0x64.
    gpGame_Data->uSchoolState = static_cast<BYTE>((gpGame_Data->uSchoolState & ~0x07) | kSchoolMarksScreen);
    return true;
}

GAME_STATE RaceOneViewport()
{
    StoreStageTimes();
    StepPlayerPhase(0, ControlPlayer());
    // The pause is tested after the controls and before the mechanics, so a pausing tick moves
    // nothing.
    if (PausePending())
        return PauseStage();
    RunMechanics();
    QvUpdateAnimatedTextures();
    // The lesson's own checks wait until the count-down is over.
    if (gboInRallySchool && !PlayerCountingDown(0))
        RallySchoolUpdate();
    UpdateAllEffects();
    StageSoundsOneViewport();
    if (gboStageOver && !gboInRallySchool && !EndStageDeferred())
        return EndRaceStage(1);
    if (gboInRallySchool && gboSchoolRunEnded) {
        // The exit pan goes on running the mechanics but not StepPlayerPhase, so these values are
        // not replaced by a fresh control read: no throttle, no gear and the handbrake on bring
        // the car to rest.
        CAR_MECHANICS* mechanics = Mechanics(0);
        mechanics->nAccelIn = 0;
        mechanics->nBrakeIn = 0;
        gaCarDynamics[0].nEngineTorque = 0;
        mechanics->nGear = 0;
        mechanics->nHandbrakeIn = 1;
        return GAME_STATE_EXIT_PAN;
    }
    return GAME_STATE_RACE;
}

GAME_STATE RaceTwoViewports()
{
    StoreStageTimes();
    StepPlayerPhase(0, 0);
    StepPlayerPhase(1, 1);
    // A changed end count-down means player 1's run is ending. Clearing the inputs here, after the
    // controls were read, takes the car out of the player's hands.
    if (gnEndCountdown[1] != kEndCountdownStart) {
        CAR_MECHANICS* mechanics = Mechanics(1);
        mechanics->nAccelIn = 0;
        mechanics->nSteerLeftIn = 0;
        mechanics->nSteerRightIn = 0;
        mechanics->nBrakeIn = 0;
    }
    if (PausePending())
        return PauseStage();
    RunTickMechanics();
    for (int car = 0; car < 2; ++car) {
        UpdateCarSoundPositions(car);
        CarSound_Update(car);
    }
    if (gboStageOver) {
        QvLog("Entering End stage");
        return EndRaceStage(2);
    }
    return GAME_STATE_RACE;
}

// Compares the combined key and button value with that of the tick before. Holding the value 4
// gives no press; going from 0 to 4 does. The first call only records what is held, so a key still
// down from the stage before does not skip the finale.
bool FinaleSkipPressed()
{
    const int key = QvGetPressedKey(nullptr);
    const DWORD input = static_cast<DWORD>(key < 0 ? 0 : key) | QvGetControllerButtons();
    if (gboPodiumFirstKey) {
        gboPodiumFirstKey = FALSE;
        guFinaleSkipInput = input;
        return false;
    }
    const bool pressed = input != guFinaleSkipInput && input != 0;
    guFinaleSkipInput = input;
    return pressed;
}

// Looks at player row 0 only, and any position value up to 6 is enough, not just the first.
bool ChampionshipWon()
{
    return RallyOf(gpGame_Data->uRallyStage) == kWinningCountry &&
           ChampionshipPosition(gnPlayerDriverRow[0]) <= kWinningPosition;
}

// The runs onto the podium play third place first, each in car slot 0 drawn by that car's own
// actors, which stay on the podium after their run. Until its run begins a place's car is not
// drawn: its body and wheels stand apart wherever loading left them.
void StartFinaleReplays()
{
    if (gnFinaleStep >= kPodiumRuns)
        return;
    if (gnFinaleStep == 0) {
        for (int place = 0; place < kPodiumRuns; ++place)
            SetCarSlotDrawMask(place, kCarSlotNeverDrawn);
    }
    // Steps 0, 1 and 2 give runs 2, 1 and 0. The run before is therefore run + 1, and the next one
    // waits until it has stopped; a missing run holds nothing up.
    const int run = kPodiumRuns - 1 - gnFinaleStep;
    if (gnFinaleStep > 0) {
        const REPLAY_HEADER* previous = gapreplPodium[run + 1];
        if (previous != nullptr && previous->boPlaying)
            return;
    }
    // The actors must be bound before playback starts, because each run drives the dynamics of
    // slot 0 and only the binding decides which car is seen moving.
    BindCarActors(run, &gaCarDynamics[0]);
    ReplayStartPlayback(gapreplPodium[run], 0, 0, 0);
    gaboFinaleReplayStarted[run] = TRUE;
    SetCarSlotDrawMask(run, kCarSlotInEveryViewport);
    if (gnFinaleStep == 0)
        SetCameraTarget(1, 1, 0, 0);
    else
        SnapCamera(0);
    ++gnFinaleStep;
}

// After the last run the winner's car stands still on the podium: nothing drives or turns its
// wheels, and the display stops blending it between ticks.
void HoldFinaleCar()
{
    CAR_MECHANICS* mechanics = Mechanics(0);
    mechanics->nSteerLeftIn = 0;
    mechanics->nSteerRightIn = 0;
    mechanics->nAccelIn = 0;
    mechanics->nBrakeIn = 0;
    mechanics->nHandbrakeIn = 0;
    if (gboPodiumSkipRequested) {
        gboStageOver = TRUE;
    } else {
        // 250 ticks are 5 seconds at 50 ticks a second and 10 seconds at 25. A requested skip ends
        // the hold at once.
        if (++gnPodiumWaitTicks >= kFinaleHoldTicks)
            gboStageOver = TRUE;
        CAR_DYNAMICS& car = gaCarDynamics[0];
        car.nEngineTorque = 0;
        car.nSpeed = 0;
        std::fill(std::begin(car.anWheelTorque), std::end(car.anWheelTorque), 0);
        std::fill(std::begin(mechanics->anSpin), std::end(mechanics->anSpin), 0);
        HoldCarDisplayValues(0);
    }
    // FinaleTick leaves out RunMechanics during the hold, so the camera gets its update here.
    UpdateCamera(0);
}

void SwitchFollowedPlayer()
{
    // The old car is silenced before the switch: EndStageSounds updates only the followed player
    // in a two-player game, so nothing would turn it down later.
    CarSound_SetLevel(0, guFollowedPlayer);
    guFollowedPlayer ^= 1;
    for (int v = 0; v < gnNumViewports; ++v) {
        SetCameraTarget(1, 0, v, guFollowedPlayer);
        SetCameraMode(v, kEndStageCameraKind, 0, 0);
        SnapCamera(v);
    }
}

// A missing replay counts as stopped, so it cannot keep the others from starting again. Two-player
// games with two viewports wait for both recordings, a super special for the opponent's as well.
bool EndStageReplaysStopped()
{
    auto stopped = [](const REPLAY_HEADER* replay) { return replay == nullptr || !replay->boPlaying; };
    if (!stopped(gpreplViewport[0]))
        return false;
    if (gnNumViewports == 2 && IsTwoPlayerGame())
        return stopped(gpreplViewport[1]);
    if (IsSuperSpecialStage())
        return stopped(gpreplSuperCPU);
    return true;
}

// EndStageState calls this while the screen is black, which hides the cars and cameras jumping
// back to the start.
void RestartEndStageReplay()
{
    gnFollowSwitchTimer = 0;
    StopForceFeedback();
    for (int v = 0; v < gnNumViewports && v < kMaxViewports; ++v) {
        SetCameraTarget(1, 0, v, guFollowedPlayer);
        SetCameraMode(v, kEndStageCameraKind, 0, 0);
        SnapCamera(v);
        ReplayStartPlayback(gpreplViewport[v], 0, 0, v);
        FlagCarRepositioned(v);
    }
    if (IsSuperSpecialStage() && gnNumViewports == 1) {
        ReplayStartPlayback(gpreplSuperCPU, 0, gnSuperCPUStartFrame, kOpponentSlot);
        FlagCarRepositioned(kOpponentSlot);
    }
    EndStageHook(0);
}

// A two-player game sounds only the followed car. Surface, crash, weather and crowd sounds are
// left to the single-viewport case.
void EndStageSounds()
{
    if (IsTwoPlayerGame()) {
        UpdateCarSoundPositions(guFollowedPlayer);
        CarSound_Update(guFollowedPlayer);
        return;
    }
    UpdateCarSoundPositions(0);
    if (gnNumViewports == 2 || IsSuperSpecialStage())
        UpdateCarSoundPositions(1);
    CarSound_Update(0);
    if (gnNumViewports == 2)
        CarSound_Update(1);
    if (gnNumViewports == 1) {
        SurfaceNoise_Update();
        PrangSnd_Update();
        WeatherSounds();
        CrowdNoise_Update();
    }
}

GAME_STATE LeaveEndStage()
{
    ResetCreditsTicker();
    FadeOverHalfASecond(true);
    return GAME_STATE_LEAVE;
}

GAME_STATE FinaleTick()
{
    if (gboInRallySchool)
        return GAME_STATE_LEAVE;
    // Only the runs of second and third place are required here; the finale can go on without the
    // winner's.
    if (gapreplPodium[1] == nullptr || gapreplPodium[2] == nullptr) {
        gboStageOver = TRUE;
        return GAME_STATE_LEAVE;
    }
    AdvanceStageClock(TickLength());
    if (!IsStageDataLoaded())
        return gboStageLoadFailed ? GAME_STATE_LEAVE : GAME_STATE_FINALE;
    if (FinaleSkipPressed()) {
        // Skipping bypasses the credits, so a winner's unlocking is done before leaving.
        if (ChampionshipWon())
            UnlockAfterChampionshipWin();
        return GAME_STATE_END_STAGE;
    }
    // The mechanics run except while the winner stands on the podium after the last run, so that
    // the credits roll over the finale replay.
    bool holding = false;
    if (!CreditsRunning()) {
        StartFinaleReplays();
        holding = gnFinaleStep >= kPodiumRuns && IsPodiumReplayOver();
        if (holding)
            HoldFinaleCar();
        PodiumSkipKey_Check();
    }
    if (!holding) {
        RunMechanics();
        QvUpdateAnimatedTextures();
    }
    UpdateAllEffects();
    StageSoundsOneViewport();
    // gboStageOver stays set while the credits roll, so the second test keeps them from being
    // started again each tick.
    if (gboStageOver && !CreditsRunning()) {
        if (ChampionshipWon()) {
            StartCredits();
        } else {
            SilenceStage(1);
            return GAME_STATE_END_STAGE;
        }
    }
    // Asked again rather than in an else branch, so credits started just above take their first
    // step in this same tick.
    if (CreditsRunning()) {
        PlayDonutReplay();
        return UpdateCredits() ? GAME_STATE_LEAVE : GAME_STATE_FINALE;
    }
    return GAME_STATE_FINALE;
}

}  // namespace

// Any value other than kEndCountdownStart tells the code here that the player's run is ending.
std::int32_t gnEndCountdown[2] = {kEndCountdownStart, kEndCountdownStart};
BOOL gboStageOver = FALSE;
std::int16_t gnCountdownNumber[2] = {};
// The share of the count-down still to go, QV_FIXED_ONE when full; it is updated only while
// half-size cars are on.
std::int32_t gnStartFraction[2] = {QV_FIXED_ONE, QV_FIXED_ONE};
BOOL gboStartSoundPlayed = FALSE;
BOOL gboSuperCPUStarted = FALSE;
BOOL gboGhostStarted = FALSE;
// Indexed by place like gapreplPodium. IsPodiumReplayOver needs the winner's entry to tell a
// finished run from one not yet begun.
BOOL gaboFinaleReplayStarted[3] = {};
// 0 means no particular state. RallySchoolState writes it after PausePending, which clears it.
GAME_STATE gnPauseReturnState = 0;
BOOL gboSchoolIntroOver = FALSE;
BOOL gboSchoolIntroFading = FALSE;
BOOL gboSchoolLessonStarted = FALSE;
BOOL gboSchoolExitFadeRequested = FALSE;
BOOL gboSchoolExitPanStarted = FALSE;
BOOL gboSchoolExitDone = FALSE;

std::int32_t TicksPerSecond()
{
    return gboFiftyHertz ? 50 : 25;
}

// One tick in fixed-point seconds, rounded down: 1310 at 50 ticks a second, 2621 at 25.
std::int32_t TickLength()
{
    return QV_FIXED_ONE / TicksPerSecond();
}

std::int32_t CountdownLength()
{
    return gboInRallySchool ? kSchoolCountdownLength : kCountdownLength;
}

int CountdownStart()
{
    return gboInRallySchool ? kSchoolCountdownStart : kCountdownStart;
}

// Multiplies before it divides, to lose as little as possible: 262144 * 50 / 5 >> 16 = 40, less 1
// gives 39 ticks a step. The school gets 40 at the same rate.
int CountdownStepFrames()
{
    return ((CountdownLength() * TicksPerSecond() / CountdownStart()) >> 16) - 1;
}

// Sets up one player for a new stage; numbers other than 0 and 1 are ignored. Podium, demo and the
// first two school tasks get no start sequence: with the phase flags clear, StepPlayerPhase treats
// the car as driving from the first tick.
void InitPlayerStageState(int player)
{
    if (!IsPlayer(player))
        return;
    PLAYER_START& start = gaStart[player];
    start = {};
    gnCountdownNumber[player] = 0;
    gnEndCountdown[player] = kEndCountdownStart;
    gnStartFraction[player] = QV_FIXED_ONE;
    const bool noStart = boThisIsPodiumStage || (gboInRallySchool && SchoolTask() <= 1) || IsDemoGame();
    if (noStart) {
        PutInFirstGear(player);
        return;
    }
    start.nStepFrames = CountdownStepFrames();
    start.nStartSignFrames = kStartSignFrames;
    // The school enters the count-down directly, while other stages go through the wait and its
    // start camera first.
    start.boStartPending = !gboInRallySchool;
    start.boCountingDown = gboInRallySchool;
    start.nWaitCounter = static_cast<std::int16_t>(kStartWaitSeconds * TicksPerSecond());
    gnCountdownNumber[player] = static_cast<std::int16_t>(CountdownStart());
}

int BeginStartWait(int player)
{
    gaStart[player].boStartPending = FALSE;
    gaStart[player].boWaiting = TRUE;
    SetCameraMode(player, kStartCameraKind, 0, 0);
    return 0;
}

// Returns 1 while the car is held and 0 in the tick that moves on. After the three-second wait
// (150 ticks at 50 a second) a network game goes on holding until gboNetRaceStarted is set, so
// that the machines begin their count-downs together.
int UpdateStartWait(int player)
{
    PLAYER_START& start = gaStart[player];
    if (start.nWaitCounter != 0) {
        --start.nWaitCounter;
        HoldCar(player);
        return 1;
    }
    if (gboNetworkGame) {
        // The host marks itself ready, while a client keeps asking as long as its answer is
        // outstanding.
        if (gboNetHost)
            gboNetOwnReady = TRUE;
        else if (gboNetAwaitingReadyAnswer)
            SendReadyQuery();
        NetPlay_SendCarState(0);
        if (!gboNetRaceStarted) {
            NetPlay_Update();
            HoldCar(player);
            return 1;
        }
    }
    start.boWaiting = FALSE;
    start.boBeforeCountdown = TRUE;
    SetCameraForCarState(player, 1);
    return 0;
}

int UpdateBeforeCountdown(int player)
{
    PLAYER_START& start = gaStart[player];
    if (start.nPreCountdown != 0) {
        --start.nPreCountdown;
        HoldCar(player);
        return 1;
    }
    start.boBeforeCountdown = FALSE;
    start.boCountingDown = TRUE;
    return 0;
}

// Counts one player down, one tick a call. From 5, the first tick plays 5 and moves the number to
// 4; each later step plays the number and lowers it, so 4, 3, 2 and 1 follow. The last step goes
// from 0 to -1 without a sound, and the next tick gives the start signal, which plays 0.
int UpdateStartCountdown(int player)
{
    PLAYER_START& start = gaStart[player];
    std::int16_t& number = gnCountdownNumber[player];
    if (number < 0) {
        StartSignal(player);
        return 0;
    }
    if (gnEndCountdown[player] != kEndCountdownStart)
        HoldCar(player);
    if (!start.boNumberShown) {
        if (player == 0) {
            PreSnd_Play(number, player);
            gboStartSoundPlayed = FALSE;
        }
        --number;
        start.boNumberShown = TRUE;
    }
    if (start.nStepFrames > 0)
        --start.nStepFrames;
    const std::int32_t stepLength = CountdownLength() / CountdownStart();
    start.nElapsed += TickLength();
    // The comparison is strict: at 50 ticks a second 40 ticks make 52400, not above the step
    // length of 52428, so the step ends on the 41st.
    if (start.nElapsed > stepLength) {
        if (player == 0 && number > 0)
            PreSnd_Play(number, player);
        start.nElapsed = 0;
        --number;
        start.nStepFrames = CountdownStepFrames();
    }
    if (HalfSizeCars() && number >= 0) {
        const std::int64_t first = CountdownStart();
        // What is left of this step, divided among the steps, plus the whole steps still to come.
        // Number 3 with half the step gone: 32768 / 5 = 6553 plus 196608 / 5 = 39321 gives 45874,
        // about 0.7. The 64-bit types are needed because the elapsed time shifted by 16 can pass
        // the 32-bit range.
        const std::int64_t remaining = QV_FIXED_ONE - (static_cast<std::int64_t>(start.nElapsed) << 16) / stepLength;
        std::int64_t fraction = remaining / first + (static_cast<std::int64_t>(number) << 16) / first;
        if (fraction < 0)
            fraction = 0;
        if (fraction > QV_FIXED_ONE)
            fraction = QV_FIXED_ONE;
        gnStartFraction[player] = static_cast<std::int32_t>(fraction);
    }
    return 1;
}

// Keeps the start sign up for its 19 ticks while the player already drives. In a network game the
// name tags become due only when the sign has gone.
int UpdateShowingGo(int player)
{
    PLAYER_START& start = gaStart[player];
    if (start.nStartSignFrames > 0) {
        --start.nStartSignFrames;
        return 1;
    }
    start.boShowingGo = FALSE;
    if (gboNetworkGame)
        gboNetNameTagsDue = TRUE;
    return 0;
}

// The player number is tested before gaStart is indexed, here and in the queries below, so a
// number other than 0 or 1 answers false or 0.
BOOL PlayerStartPending(int player)
{
    return IsPlayer(player) && gaStart[player].boStartPending;
}

BOOL PlayerWaitingToStart(int player)
{
    return IsPlayer(player) && gaStart[player].boWaiting;
}

BOOL PlayerBeforeCountdown(int player)
{
    return IsPlayer(player) && gaStart[player].boBeforeCountdown;
}

BOOL PlayerCountingDown(int player)
{
    return IsPlayer(player) && gaStart[player].boCountingDown;
}

BOOL PlayerShowingGo(int player)
{
    return IsPlayer(player) && gaStart[player].boShowingGo;
}

BOOL PlayerCountdownNumberShown(int player)
{
    return IsPlayer(player) && gaStart[player].boNumberShown;
}

std::int32_t PlayerCountdownStepFrames(int player)
{
    return IsPlayer(player) ? gaStart[player].nStepFrames : 0;
}

std::int32_t PlayerStartSignFrames(int player)
{
    return IsPlayer(player) ? gaStart[player].nStartSignFrames : 0;
}

std::int16_t PlayerStartWaitCounter(int player)
{
    return IsPlayer(player) ? gaStart[player].nWaitCounter : 0;
}

GAME_STATE RaceState()
{
    // The clock moves before the load check, so it also advances in ticks spent waiting for the
    // stage data. A failed load leaves the race; an unfinished one tries again next tick.
    AdvanceStageClock(TickLength());
    if (!IsStageDataLoaded())
        return gboStageLoadFailed ? GAME_STATE_LEAVE : GAME_STATE_RACE;
    CoDriver_Update();
    return gnNumViewports == 2 ? RaceTwoViewports() : RaceOneViewport();
}

GAME_STATE ChampionshipFinaleState()
{
    const GAME_STATE next = FinaleTick();
    // Only the end-of-stage state says the finale is over. Its other ways out (the credits' own
    // keys, a podium that cannot run or load) must not leave it due: the next stage, of this game
    // or of the next, would be the podium again.
    if (next == GAME_STATE_LEAVE)
        gboFinaleDue = FALSE;
    return next;
}

GAME_STATE RallySchoolState()
{
    if (PausePending()) {
        // Must follow PausePending, which resets this to 0; set earlier, it would be lost and the
        // pause could not return to the introduction.
        gnPauseReturnState = GAME_STATE_SCHOOL;
        return GAME_STATE_PAUSE;
    }
    if (!gboInRallySchool)
        return GAME_STATE_RACE;
    if (!IsStageDataLoaded())
        return gboStageLoadFailed ? GAME_STATE_LEAVE : GAME_STATE_SCHOOL;
    if (!gboSchoolIntroPan)
        return SchoolIntroSpeech();
    // With the lesson already begun, the introduction is not stepped again and control goes
    // straight to the race.
    if (gboSchoolLessonStarted)
        return GAME_STATE_RACE;
    RunSchoolTick();
    return StepSchoolIntro() ? GAME_STATE_RACE : GAME_STATE_SCHOOL;
}

GAME_STATE EndStageState()
{
    // A lesson driven without its reference run has no results: it was never a timed stage.
    if (gboInRallySchool || gboSchoolLessonRefused)
        return LeaveEndStage();
    if (boThisIsPodiumStage) {
        gboFinaleDue = FALSE;
        return LeaveEndStage();
    }
    bool done = false;
    if (IsDemoGame())
        done = DemoLogo_Update();
    else
        UpdateEndStage();
    // The view changes over after 10 seconds: 655360 / 1310 is just over 500, so on the 501st tick
    // at 50 a second.
    if (IsTwoPlayerGame() && !PlayerStageFinished(guFollowedPlayer ^ 1)) {
        gnFollowSwitchTimer += TickLength();
        if (gnFollowSwitchTimer >= kFollowSwitchSeconds) {
            gnFollowSwitchTimer = 0;
            SwitchFollowedPlayer();
        }
    }
    // Repeats the replay for as long as the results are up. When the recordings stop on a lit
    // screen a fade-out begins; once that has ended in black they restart and the screen fades in.
    // While a fade runs, nothing is done here.
    if (IsFadeFinished() && EndStageReplaysStopped()) {
        if (ScreenIsBlack()) {
            RestartEndStageReplay();
            FadeOverHalfASecond(false);
        } else {
            FadeOverHalfASecond(true);
        }
    }
    RunTickMechanics();
    EndStageSounds();
    // The demo's answer came from its logo above; for other games the results pages decide.
    if (!IsDemoGame())
        done = !EndStageActive();
    return done ? LeaveEndStage() : GAME_STATE_END_STAGE;
}

GAME_STATE RallyExitPanState()
{
    if (PausePending())
        return GAME_STATE_PAUSE;
    RunSchoolTick();
    if (gboInRallySchool && !StepExitPan())
        return GAME_STATE_EXIT_PAN;
    // Reached when the exit pan has ended, or at once outside the school. The clock is cleared
    // before the stage is left.
    ResetStageClock();
    return GAME_STATE_LEAVE;
}

void EndStageHook(int restart) {}

std::int16_t SuperCPUStartFrame()
{
    return gnSuperCPUStartFrame;
}

// Clears gaStart as well, so it has to run before InitPlayerStageState, which fills it. The
// count-down numbers and start fractions are not touched here; InitPlayerStageState sets those.
void ResetRaceStageState()
{
    gboStageOver = FALSE;
    gboStartSoundPlayed = FALSE;
    gboSuperCPUStarted = FALSE;
    gboGhostStarted = FALSE;
    gaboFinaleReplayStarted[0] = gaboFinaleReplayStarted[1] = gaboFinaleReplayStarted[2] = FALSE;
    gaStart[0] = gaStart[1] = PLAYER_START{};
    gnEndCountdown[0] = gnEndCountdown[1] = kEndCountdownStart;
    gnReadyQueryCounter = 0;
    guFollowedPlayer = 0;
    gnFollowSwitchTimer = 0;
    gnFinaleStep = 0;
    gboIntroSpeechStarted = FALSE;
    gboVerdictStarted = FALSE;
    gboSchoolIntroOver = FALSE;
    gboSchoolIntroFading = FALSE;
    gboSchoolLessonStarted = FALSE;
    gboSchoolExitFadeRequested = FALSE;
    gboSchoolExitPanStarted = FALSE;
    gboSchoolExitDone = FALSE;
}
