/*
 * Runs the game as a state machine: a state function does one step and returns the state to enter
 * next, or its own while it still has to wait. InitGame leads through the welcome and service
 * screens to InitStage, which picks the race, the lesson, the finale or the demo; LeaveGameState
 * then chooses the next stage, a restart, the second player's turn or the front end. Progress is
 * kept in packed bytes of gpGame_Data, read and written through the small accessors at the top. In
 * a paused network game the NetPause functions keep the remote cars up to date.
 */
#include "game/flow/gamestates.h"

#include "common/gamedata.h"
#include "engine/sys/rand.h"
#include "engine/3d/actor.h"
#include "engine/3d/ff.h"
#include "engine/3d/model.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "game/car/carcontrols.h"
#include "game/car/carmaths.h"
#include "game/car/carrecords.h"
#include "game/car/carrieddamage.h"
#include "game/car/collide.h"
#include "game/car/damage.h"
#include "game/car/forcefeedback.h"
#include "game/car/gamebits.h"
#include "game/car/heightdata.h"
#include "game/car/knockobjects.h"
#include "game/car/physicsrate.h"
#include "game/car/playercontrols.h"
#include "game/car/recovery.h"
#include "game/flow/carload.h"
#include "game/flow/cockpit.h"
#include "engine/3d/rendr.h"
#include "engine/sys/display.h"
#include "engine/sys/main.h"
#include "game/flow/gamecam.h"
#include "game/flow/gamedisp.h"
#include "game/flow/gameservices.h"
#include "game/flow/mechanics.h"
#include "game/flow/netplay.h"
#include "game/flow/pause.h"
#include "game/flow/podium.h"
#include "game/flow/race.h"
#include "game/flow/replay.h"
#include "game/flow/school.h"
#include "game/flow/schoolmenu.h"
#include "game/flow/sstest.h"
#include "game/flow/stageclock.h"
#include "game/flow/stagecond.h"
#include "game/flow/stagefolders.h"
#include "game/flow/stagestart.h"
#include "game/flow/superspecial.h"
#include "game/flow/welcome.h"
#include "game/fx/carsound.h"
#include "game/fx/codriver.h"
#include "game/fx/effects.h"
#include "game/fx/lights.h"
#include "game/fx/muddyup.h"
#include "game/fx/shadows.h"
#include "game/fx/surfacenoise.h"
#include "game/fx/weathsnd.h"
#include "game/hud/credits.h"
#include "game/hud/endstage.h"
#include "game/hud/osd.h"
#include "game/hud/rivals.h"
#include "game/hud/setuprepair.h"
#include "game/hud/standings.h"
#include "host/win32/keyboard.h"
#include "host/win32/output.h"

#include <utility>

namespace {

// At the lowest skill a rally is three stages long and the championship ends with country 5
// instead of 7.
constexpr int kLowestSkillStages = 3;
constexpr int kLowestSkillLastCountry = 5;
constexpr int kLastCountry = 7;
constexpr int kSuperSpecialStageIndex = 6;
constexpr int kSecretCountry = 8;
constexpr int kSuperSpecialSeriesLength = 4;
// Stored in the signed nTieBreak, where it reads as -1.
constexpr BYTE kDriverOut = 0xFF;
constexpr BYTE kPlayerRowFlag = 0x10;
constexpr int kSchoolFrontendDone = 6;
constexpr int kStageCountWithSuperSpecial = 7;
constexpr int kStageCount = 6;
constexpr int kAlternatePlayerCameraKind = 6;
constexpr std::uint32_t kCarBodyPartId = 6;

int Skill()
{
    return (gpGame_Data->Options.uLanguageSkill & OPTIONS_SKILL_MASK) >> OPTIONS_SKILL_SHIFT;
}

int GameKind()
{
    return gpGame_Data->uMode & MODE_GAME_MASK;
}

int Country()
{
    return RallyOf(gpGame_Data->uRallyStage);
}

int StageIndex()
{
    return StageOf(gpGame_Data->uRallyStage);
}

// The country takes the low four bits and the stage the high four: country 3 with stage 6 is 0x63.
// Either value is cut to the range 0 to 15.
void SetCountryAndStage(int country, int stage)
{
    gpGame_Data->uRallyStage = static_cast<BYTE>((country & 0x0F) | ((stage & 0x0F) << 4));
}

int StageCounter()
{
    return gpGame_Data->uStageCounter & STAGE_COUNTER_MASK;
}

// Replaces the counter bits alone; the byte's other bits survive.
void SetStageCounter(int counter)
{
    gpGame_Data->uStageCounter =
        static_cast<BYTE>((gpGame_Data->uStageCounter & ~STAGE_COUNTER_MASK) | (counter & STAGE_COUNTER_MASK));
}

int RallyStageCount()
{
    return gpGame_Data->StageSet.uStageCount & 0x0F;
}

void SetRallyStageCount(int count)
{
    gpGame_Data->StageSet.uStageCount = static_cast<BYTE>((gpGame_Data->StageSet.uStageCount & 0xF0) | (count & 0x0F));
}

void ClearDriverTotals()
{
    for (CHAMPIONSHIP_ENTRANT& row : gpGame_Data->aEntrants)
        row.uTotal = 0;
}

void ResetDriverRows()
{
    for (int i = 0; i < kChampionshipEntrants; ++i) {
        CHAMPIONSHIP_ENTRANT& row = gpGame_Data->aEntrants[i];
        row.uTotal = 0;
        for (BYTE& points : row.auPoints)
            points = 0;
        // Gives each row its own index again and clears the player's mark, keeping the flags above
        // it.
        row.uIndexFlags = static_cast<BYTE>((row.uIndexFlags & ~(0x0F | kPlayerRowFlag)) | i);
        row.nTieBreak = 0;
    }
}

// Has to follow ResetDriverRows, which sets nTieBreak back to 0; InitGame calls them in that
// order.
void MarkLowestSkillDriversOut()
{
    for (int i = 0; i < kChampionshipEntrants; ++i) {
        const int carType = gaDriverRoster[i].uCarIndex;
        if (carType == 0 || carType == 6 || carType == 9 || carType == 10)
            gpGame_Data->aEntrants[i].nTieBreak = static_cast<signed char>(kDriverOut);
    }
}

void ChooseFirstStage()
{
    switch (GameKind()) {
    case GAME_MODE_CHAMPIONSHIP:
        SetCountryAndStage(0, 0);
        break;
    case GAME_MODE_SINGLE_RALLY:
        if (gpGame_Data->uMode & MODE_SUPER_SPECIAL_EVENT)
            SetCountryAndStage(SuperSpecialUnlockTable[0], kSuperSpecialStageIndex);
        else
            SetCountryAndStage(Country(), 0);
        break;
    default:
        // The stage counter is 0 when a new game starts, so this finds the first stage set in the
        // mask.
        SelectTimeTrialStage();
        break;
    }
}

// A championship or rally started on a stage of the game's own named on the command line starts
// there: its pages, its records and the stages after it are that stage's, as when it is chosen
// in the menus. A time trial of a stage file is driven in the conditions of the stage it chose.
void StartNewGame()
{
    int country = 0;
    int stage = 0;
    if (!gboNetworkGame && GameKind() != GAME_MODE_TIME_TRIAL && CommandLineStageOf(&country, &stage))
        SetCountryAndStage(country, stage);
    else
        ChooseFirstStage();
    ResetDriverRows();
}

void RewindProgressForRestart()
{
    switch (GameKind()) {
    case GAME_MODE_CHAMPIONSHIP:
        // The championship's counter runs on across countries, so just this country's stages are
        // taken back: counter 14 at stage index 2 returns to 12. The index must be read before the
        // next line resets it.
        SetStageCounter(StageCounter() - StageIndex());
        SetCountryAndStage(Country(), 0);
        break;
    case GAME_MODE_SINGLE_RALLY:
        SetStageCounter(0);
        // A network rally chosen after the last one carries no stage of its own (kNetNextRallyStage):
        // the special countries' event starts on the first country's super-special stage.
        if (gpGame_Data->uMode & MODE_SUPER_SPECIAL_EVENT)
            SetCountryAndStage(SuperSpecialUnlockTable[0], kSuperSpecialStageIndex);
        else
            SetCountryAndStage(Country(), 0);
        break;
    default:
        break;
    }
    ClearDriverTotals();
}

void FadeOutHalfASecond()
{
    FadeOut(TicksPerSecond() / 2);
}

// The two-player test comes first and is false in the school. A one-player game marks both players
// active although it has one viewport, while the school sets the first player's flag and leaves
// the second as it was.
void SetViewports()
{
    if (IsTwoPlayerGame()) {
        gnNumViewports = 2;
        gboPlayerActive[0] = gboPlayerActive[1] = TRUE;
        QvLog("Two Player Game Started");
    } else if (gboInRallySchool) {
        gnNumViewports = 1;
        gboPlayerActive[0] = TRUE;
        QvLog("\nONE PLAYER SCHOOL STARTED\n");
    } else {
        gnNumViewports = 1;
        gboPlayerActive[0] = gboPlayerActive[1] = TRUE;
        QvLog("\nONE PLAYER GAME STARTED\n");
    }
}

void SilenceStageSounds()
{
    CarSound_SetLevel(0, 0);
    CarSound_SetLevel(0, 1);
    SurfaceNoise_StopAll();
    CoDriver_Mute();
    WeatherNoise_Stop();
}

// Each player has a car and an opponent on a super-special stage (one car in a time trial); the
// turn's groups move into the driven slots and the others are parked.
void SwapSuperSpecialActorGroups()
{
    const int groups = GameKind() == GAME_MODE_TIME_TRIAL ? 1 : 2;
    for (int k = 0; k < groups; ++k) {
        // With two groups, slots 0 and 2 change places, then 1 and 3; in a time trial it is 0 and
        // 1. The group that ends up in the upper slots is parked.
        std::swap(gaCarSlots[k], gaCarSlots[k + groups]);
        SetCarSlotDrawMask(k, kCarSlotInEveryViewport);
        ParkCarSlot(k + groups);
    }
    PositionSuperSpecialCars(1);
}

// The records of slots 0 and 1 change places whole; the links that point into a record itself
// and the slot numbers are put back, and the actor set travels with its car.
void SwapCarRecords()
{
    std::swap(gaCarMechanics[0], gaCarMechanics[1]);
    std::swap(gaCarDynamics[0], gaCarDynamics[1]);
    std::swap(gaDamage[0], gaDamage[1]);
    std::swap(gCarLights[0], gCarLights[1]);
    std::swap(gCarShadows[0], gCarShadows[1]);
    std::swap(ganCarActorSet[0], ganCarActorSet[1]);
    for (int k = 0; k < 2; ++k) {
        // A matrix reference is the slot number plus one. The swap carried the other slot's
        // reference along, so each record is pointed at its own slot again.
        const auto self = static_cast<QvRef>(k + 1);
        gaCarDynamics[k].nSlot = static_cast<std::int8_t>(k);
        gaCarDynamics[k].uMatrixRef = self;
        gaCarMechanics[k].uSwayMatrixRef = self;
        gaCarMechanics[k].uSwayMatrix2Ref = self;
    }
    SetCarSlotDrawMask(1, kCarSlotInEveryViewport);
}

// Repeats the start of the stage for the second player of an alternate game. gboPlayerSwitch stays
// TRUE for the whole sequence, and the state that InitStage returns is dropped because
// LeaveGameState goes to the race itself.
void SwitchToPlayerTwo()
{
    QvLog("About to switch to Player2");
    gboPlayerSwitch = TRUE;
    gnCarLoadPlayer = 1;
    gboPlayerTwoDisplay = TRUE;
    InitStage();
    DispInitStage();
    Osd_ResetTimers();
    ResetSplitTimes();
    SilenceStageSounds();
    // Must come after InitStage, which sets guCurrentPlayer to 0; the swap flips it to 1. The
    // other way round, the second turn would be taken for the first and start over.
    SwapTwoPlayerAlternateCars();
    ResetStageEndFlags();
    InitPlayerStageState(0);
    SetCameraTarget(0, 0, 0, 0);
    SetCameraMode(0, kAlternatePlayerCameraKind, 0, 0);
    // The first player's times move to index 1, and whatever index 1 held comes to index 0.
    std::swap(gnStoredStageTime[0], gnStoredStageTime[1]);
    for (int i = 0; i < kSplitTimeEntries; ++i)
        std::swap(gSplitTimeTable[0][i], gSplitTimeTable[1][i]);
    CoDriver_RestoreVolume();
    gboPlayerSwitch = FALSE;
}

}  // namespace

// Cleared when a continued game is taken up and set again on the way back to the front end.
BOOL gboResetCarDamage = TRUE;
// Whose turn it is in alternate play, 0 or 1.
std::uint8_t guCurrentPlayer = 0;
BOOL gboPlayerSwitch = FALSE;
std::atomic<BOOL> gboInFrontend{TRUE};
std::atomic<BOOL> gboGoIntoGame{FALSE};

GAME_STATE NullFunction()
{
    OutputDebugString("*******GAME_STATE NullFunction*********");
    return GAME_STATE_IDLE;
}

GAME_STATE InitGame()
{
    gnCarLoadPlayer = 0;
    SetGameCDPath();
    LoadLanguageText();
    ResetPauseState();
    if (gboInRallySchool) {
        OpenSchoolFrontend();
        return GAME_STATE_WELCOME;
    }
    if (gboRestartRequested) {
        QvLog("Restart: initgame");
        // A requested restart goes back to the first stage of the current country, with the
        // counter at 0.
        SetCountryAndStage(Country(), 0);
        SetStageCounter(0);
        gboRestartRequested = FALSE;
    } else {
        if (!IsDemoGame()) {
            if (gpGame_Data->uMode & MODE_CONTINUED) {
                // Cleared before the step, so that a later InitGame does not skip another stage.
                gpGame_Data->uMode &= static_cast<BYTE>(~MODE_CONTINUED);
                QvLog("Calling step onto next stage from init game...");
                StepOntoNextStage();
                gboResetCarDamage = FALSE;
            } else if (StageCounter() == 0) {
                // A counter above 0 means a game under way, whose stage and driver rows are kept.
                StartNewGame();
            }
        }
        // Comes after StartNewGame, whose row reset would wipe the marks.
        if (Skill() == 0)
            MarkLowestSkillDriversOut();
    }
    gboSuperCPUStarted = FALSE;
    return WelcomeScreenWanted() ? GAME_STATE_WELCOME : GAME_STATE_SETUP_REPAIR;
}

GAME_STATE WelcomeScreenState()
{
    if (!gboInRallySchool)
        return StepWelcomeScreen() ? GAME_STATE_SETUP_REPAIR : GAME_STATE_WELCOME;
    QvSetActivateDispatch(0);
    if (!UpdateSchoolFrontend())
        return GAME_STATE_WELCOME;
    // The school's menus have closed: either to leave the school, or, when neither test holds, to
    // go on to a lesson.
    if (SchoolFrontendFinished() || (gpGame_Data->uSchoolState & 0x07) == kSchoolFrontendDone) {
        QvSetActivateDispatch(1);
        return GAME_STATE_BACK_TO_FRONTEND;
    }
    return GAME_STATE_SETUP_REPAIR;
}

GAME_STATE SetupRepairState()
{
    gnCarLoadPlayer = 0;
    // Without a service due, the screen is passed over and the stage starts at once.
    if (!IsServiceDue())
        return GAME_STATE_INIT_STAGE;
    return SetupRepairUpdate() ? GAME_STATE_INIT_STAGE : GAME_STATE_SETUP_REPAIR;
}

// Prepares everything a stage needs and returns the state it starts in. SwitchToPlayerTwo calls it
// a second time for the same stage, so each step here must bear repeating.
GAME_STATE InitStage()
{
    QvLog("\n****************************");
    QvLog("** FUNCTION : InitStage() **");
    QvLog("****************************\n");
    ResetCarDirtState();
    ResetEndStage();
    gboCleanCarStored = FALSE;
    gnEndStagePageState = 0;
    gboNetResultsReady = FALSE;
    gboDeactivatePause = 0;
    // A stage left with Shift+Q left the pause menu's input armed, which would keep Escape from
    // pausing this one.
    ResetPauseState();
    gnNetPlayers = NetPlay_CountPlayers(0);
    NetPlay_ActivateJoined();
    PlayerControls_Reset();
    // The stage byte may still name a super-special stage while the school runs, so the school is
    // ruled out first.
    const bool special = !gboInRallySchool && IsSuperSpecialStage();
    SetInGameOptionFlags(IsDemoGame(), gboInRallySchool, special, GameKind());
    ResetStageClock();
    ResetRaceStageState();
    if (!gboInRallySchool) {
        gboSuperSpecialOpponentHit = FALSE;
        gboRestartRequested = FALSE;
        // The finale is driven as a stage of its own: the flag set here sends the end of this
        // function to GAME_STATE_FINALE.
        boThisIsPodiumStage = gboFinaleDue;
        if (gboFinaleDue)
            InitPodiumData();
    } else {
        // A lesson is never the podium stage, though the stage before it may have been.
        boThisIsPodiumStage = FALSE;
        InitSchoolCarSetup();
    }
    // The conditions are those of the stage about to start: the podium's own, once it is known to
    // be the podium.
    InitialiseStageLights();
    gboFiftyHertz = !gboInRallySchool && !IsTwoPlayerGame() && GetStageTimeOfDay() != kTimeOfDayNight &&
                    IsBonusBit(38, 2);
    gaSnapCameraRequest[0] = gaSnapCameraRequest[1] = 0;
    gboDoInterior = TRUE;
    gboBrakeAfterFinish = TRUE;
    OutputDebugString("Initialising the game\n");
    // A screen reset takes the text table away, so the texts are loaded again for the stage, and
    // the path is set first because the language file is opened through it.
    SetGameCDPath();
    LoadLanguageText();
    if (!gboInRallySchool && !IsDemoGame() && gboNetworkGame) {
        NetPlay_InitStage();
        gnNetSendCountdown = gnNetSendInterval;
    }
    // Both players' states are set up, even if one viewport is used.
    InitPlayerStageState(0);
    InitPlayerStageState(1);
    SetViewports();
    gboStageEndMessage[0] = gboStageEndMessage[1] = FALSE;
    guCurrentPlayer = 0;
    QvBuildTrigTables();
    ResetCredits();
    // The rate is passed in fixed point with 16 fraction bits: 50 ticks a second becomes 50 << 16,
    // or 3276800.
    SetPhysicsRate(TicksPerSecond() << 16);
    ClearAllCarRecords();
    gboFirstTick = TRUE;
    gboInitialShadow = FALSE;
    gboFirstTickDone = FALSE;
    SetSteeringSensitivity();
    InitStageForceFeedback();
    if (gboNetworkGame)
        gboNetJoiningClosed = FALSE;
    QvSrandFromClock();
    if (gboInRallySchool)
        return GAME_STATE_SCHOOL;
    if (boThisIsPodiumStage)
        return GAME_STATE_FINALE;
    // The demo has no race to drive and goes straight to the end-of-stage state.
    return IsDemoGame() ? GAME_STATE_END_STAGE : GAME_STATE_RACE;
}

// Runs on each tick of the pause and stays in it until a choice is made. The tests are in order of
// precedence: Shift+Q, quit, restart, abort, resume.
GAME_STATE PauseGame()
{
    ResetForceFeedback();
    if (gboNetworkGame)
        NetPause_KeepAlive();
    PausePollInput();
    if ((GetAsyncKeyState(VK_SHIFT) >> 8) != 0 && (GetAsyncKeyState('Q') >> 8) != 0)
        return GAME_STATE_LEAVE;
    if (PauseQuitChosen()) {
        QvLog("Leaving from PauseGame ####~~~~####~~~~####~~~~####~~~~####~~~~####~~~~####~~~~####~~~~####~~~~####~~~~");
        FadeOutHalfASecond();
        return GAME_STATE_LEAVE;
    }
    if (!gboInRallySchool && PauseRestartChosen()) {
        // LeaveGameState reads this flag and rewinds the progress instead of stepping to the next
        // stage.
        gboRestartRequested = TRUE;
        FadeOutHalfASecond();
        return GAME_STATE_LEAVE;
    }
    if (PauseSchoolAbortChosen()) {
        // The abort choice means leaving by the exit pan in a lesson; elsewhere it ends the stage,
        // with the car's damage stored to be carried on.
        if (gboInRallySchool) {
            gboSchoolExitFadeRequested = TRUE;
            return GAME_STATE_EXIT_PAN;
        }
        StoreCarriedDamage();
        PlayFrontEndMusic();
        return GAME_STATE_END_STAGE;
    }
    if (PauseResumed()) {
        // A pause entered from the school state goes back there. The stored state is cleared as it
        // is used, so it cannot steer a later resume.
        if (gboInRallySchool && gnPauseReturnState == GAME_STATE_SCHOOL) {
            gnPauseReturnState = 0;
            return GAME_STATE_SCHOOL;
        }
        return GAME_STATE_RACE;
    }
    return GAME_STATE_PAUSE;
}

// Takes several ticks: it waits for the fade, then for the screen reset, and only then decides
// where to go. The lines before the decision run again on each waiting tick.
GAME_STATE LeaveGameState()
{
    // The results' replay stops the wheel, but a quit from the pause or the podium's end leaves
    // the stage without it.
    if (gboForceFeedbackStarted)
        StopForceFeedback();
    if (!IsFadeFinished()) {
        CarSound_SetLevel(0, 0);
        CarSound_SetLevel(0, 1);
        SurfaceNoise_StopAll();
        return GAME_STATE_LEAVE;
    }
    for (int v = 0; v < gnNumViewports && v < kMaxViewports; ++v)
        ReplayStopPlayback(gpreplViewport[v]);
    if (!gboInRallySchool && IsSuperSpecialStage())
        ReplayStopPlayback(gpreplSuperCPU);
    gboStageOver = FALSE;
    // The surfaces still exist, so the reset has not happened yet; the state is kept and the test
    // made again on the next call.
    if (IsDisplaySetUp()) {
        QvLog("Leaving game, not ready to go onto next state though");
        QvSetRenderBusy(1);
        return GAME_STATE_LEAVE;
    }
    QvLog("Before quit check...");
    bool quit;
    if (gboStageLoadFailed) {
        quit = true;
    } else if (gboSchoolLessonRefused) {
        // A refused lesson returns to the school's menus unless the player chose to quit.
        quit = PauseQuitChosen();
        if (!quit) {
            ReturnToSchoolMenus();
            return GAME_STATE_WELCOME;
        }
    } else if (gboInRallySchool) {
        quit = PauseQuitChosen();
    } else if (gboRestartRequested) {
        quit = false;
        RewindProgressForRestart();
    } else if (IsTwoPlayerAlternate() && !PauseQuitChosen() && guCurrentPlayer == 0) {
        // The first player's turn is over and the second drives the same stage. guCurrentPlayer is
        // 1 afterwards, so the next visit falls through to the branch that steps on.
        SwitchToPlayerTwo();
        return GAME_STATE_RACE;
    } else {
        // The order counts: StepOntoNextStage changes the stored progress, so it must not run for
        // a demo or after a quit. The credits are checked last, once the step has succeeded.
        quit = IsDemoGame() || PauseQuitChosen() || !StepOntoNextStage() || CreditsRunning();
    }
    if (quit) {
        gboResetCarDamage = TRUE;
        ReturnToFrontEnd();
        GameHandler_SetInited(0);
        return GAME_STATE_BACK_TO_FRONTEND;
    }
    if (gboInRallySchool)
        return GAME_STATE_WELCOME;
    return WelcomeScreenWanted() ? GAME_STATE_WELCOME : GAME_STATE_SETUP_REPAIR;
}

// Returns nonzero when there is something more to drive and 0 when the series has ended or the
// player does not advance.
int StepOntoNextStage()
{
    if (!gboInRallySchool) {
        if (IsTwoPlayerAlternate() && guCurrentPlayer == 1) {
            // After the second player's turn the advance flag alone decides, ahead of the finale
            // and restart test used otherwise.
            if (!gboAdvanceToNextStage)
                return 0;
        } else {
            // The finale and a restart go on without moving the stage or the counter.
            if (gboFinaleDue || gboRestartRequested)
                return 1;
            if (!gboAdvanceToNextStage)
                return 0;
        }
    }
    // Raised before the switch, because the super-special series and the time trial choose their
    // stage by the new value.
    SetStageCounter(StageCounter() + 1);
    switch (GameKind()) {
    case GAME_MODE_SINGLE_RALLY:
        return StepOntoNextRallyStage();
    case GAME_MODE_TIME_TRIAL:
        return SelectTimeTrialStage();
    case GAME_MODE_CHAMPIONSHIP:
        break;
    default:
        return 0;
    }
    const int stage = (StageIndex() + 1) & 0x0F;
    SetCountryAndStage(Country(), stage);
    // Stages count from 0: in a rally of six, stage 5 is the last, and reaching 6 moves on to the
    // next country.
    const int last = Skill() == 0 ? kLowestSkillStages : RallyStageCount();
    if (stage >= last)
        return StepOntoNextChampionshipCountry();
    return 1;
}

int StepOntoNextRallyStage()
{
    if (gpGame_Data->uMode & MODE_SUPER_SPECIAL_EVENT) {
        // The caller has already raised the counter: after the first event it is 1 and picks the
        // table's second country, and 4 ends the series.
        const int counter = StageCounter();
        if (counter >= kSuperSpecialSeriesLength)
            return 0;
        SetCountryAndStage(SuperSpecialUnlockTable[counter], kSuperSpecialStageIndex);
        return 1;
    }
    const int stage = (StageIndex() + 1) & 0x0F;
    // Stored before the range is tested, so a result of 0 leaves the stage byte one past the last
    // stage.
    SetCountryAndStage(Country(), stage);
    if (Skill() == 0)
        return stage < kLowestSkillStages;
    return stage < RallyStageCount();
}

int StepOntoNextChampionshipCountry()
{
    // Totals count within one country and start again here; the points kept per stage in the rows
    // stay.
    ClearDriverTotals();
    QvLog("StepOntoNextChampionshipCountry");
    if (gboInRallySchool)
        return 0;
    const int lastCountry = Skill() == 0 ? kLowestSkillLastCountry : kLastCountry;
    if (Country() >= lastCountry || !gboAdvanceToNextStage)
        return 0;
    const int country = Country() + 1;
    SetCountryAndStage(country, 0);
    // Seven stages are indices 0 to 6, and the last of them is kSuperSpecialStageIndex.
    SetRallyStageCount(HasSuperSpecialStage(country) ? kStageCountWithSuperSpecial : kStageCount);
    return 1;
}

// Picks the set bit of the stage mask whose rank equals the stage counter. With bits 1, 2 and 4
// set in a rally of six, counter 0 gives stage 1 and counter 2 gives stage 4; counter 3 finds none
// and returns 0, which ends the trial.
int SelectTimeTrialStage()
{
    const int mask = gpGame_Data->StageSet.uStageMask;
    int chosen = 0;
    for (int j = 0; j < RallyStageCount(); ++j) {
        if (!(mask & (1 << j)))
            continue;
        // A network trial takes the lowest stage set and puts the counter back to 0.
        if (gboNetworkGame) {
            SetStageCounter(0);
            SetCountryAndStage(Country(), j);
            return 1;
        }
        if (chosen == StageCounter()) {
            // In an event the bit number is not a plain stage of the current country: it is a
            // stage of the secret country, or else an index into the unlock table, where one past
            // the table's end returns 0.
            const BYTE mode = gpGame_Data->uMode;
            if (!(mode & MODE_SUPER_SPECIAL_EVENT))
                SetCountryAndStage(Country(), j);
            else if (mode & MODE_SECRET_STAGE_EVENT)
                SetCountryAndStage(kSecretCountry, j);
            else if (j < static_cast<int>(kSuperSpecialCountries))
                SetCountryAndStage(SuperSpecialUnlockTable[j], kSuperSpecialStageIndex);
            else
                return 0;
            return 1;
        }
        ++chosen;
    }
    return 0;
}

void SwapTwoPlayerAlternateCars()
{
    QvLog("SwapTwoPlayerAlternateCars");
    std::swap(gCarDirtState[0], gCarDirtState[1]);
    std::swap(gapInteriorActor[0], gapInteriorActor[1]);
    std::swap(gaCockpit[0], gaCockpit[1]);
    if (IsSuperSpecialStage() && !gboInRallySchool)
        SwapSuperSpecialActorGroups();
    else
        SwapCarRecords();
    // Flips between 0 and 1 together with the cars, so it keeps naming the player whose car is
    // being driven.
    guCurrentPlayer ^= 1;
}

void ReturnToFrontEnd()
{
    gboGoIntoGame = FALSE;
    gboInRallySchool = FALSE;
    gboSchoolLessonRefused = FALSE;
    // Stored last: a thread that reads this TRUE also sees the flags above already cleared.
    gboInFrontend = TRUE;
}

void ReturnToSchoolMenus()
{
    gboSchoolLessonRefused = FALSE;
    gboInRallySchool = TRUE;
    // Just the low three bits, which name the school's screen, are replaced; the rest of the byte
    // is kept.
    gpGame_Data->uSchoolState = static_cast<BYTE>(gpGame_Data->uSchoolState & ~0x07) | SCHOOL_SCREEN_MENUS;
}

// The order matters: the pose history is shifted first to free the current entry, the own state is
// sent and the others' received, and only then are the remote cars placed from that data and
// settled.
void NetPause_KeepAlive()
{
    NetPause_ShiftPoses();
    NetPlay_SendCarState(1);
    NetPlay_Update();
    NetPause_PlaceRemoteCars();
    NetPause_SettleMovedCars();
}

void NetPause_ShiftPoses()
{
    for (int i = kNetPlayers - 1; i >= 0; --i) {
        // Network slot i belongs to car slot i + 1 throughout these functions, so car slot 0 is
        // left alone.
        if (IsNetworkSlotActive(i))
            ShiftBodyPoseHistory(i + 1);
    }
}

void NetPause_PlaceRemoteCars()
{
    for (int i = 0; i < kNetPlayers; ++i) {
        if (!IsNetworkSlotActive(i))
            continue;
        const NET_REMOTE_CAR& remote = gaNetRemoteCar[i];
        QV_MATRIX* pose = gaBodyPose[i + 1];
        if (remote.boPaused) {
            // A car whose player is paused too stands still: its current pose repeats the one that
            // NetPause_ShiftPoses has just moved back.
            pose[kPoseCurrent] = pose[kPosePrevious];
            continue;
        }
        WriteMatrixRows(&pose[kPoseCurrent], remote.avRow, remote.vPosition);
        // The received position is corrected against the ground found on this machine.
        DropCarToGround(i + 1);
    }
}

void NetPause_SettleMovedCars()
{
    for (int i = 0; i < kNetPlayers; ++i)
        SettleRepositionedBodyPose(i + 1);
}

// Moves the slot's current pose along y until the corner of the body nearest the ground touches
// it. The pose is left alone when the slot is out of range, has no model or has no usable body
// part.
void DropCarToGround(int carSlot)
{
    if (carSlot < 0 || carSlot >= kDisplayCarSlots || gaCarSlots[carSlot].pModel == nullptr)
        return;
    const QV_ACTOR* body = QvFindActorById(gaCarSlots[carSlot].pModel->pChild, kCarBodyPartId);
    if (body == nullptr || body->nType != QV_ACTOR_MODEL || body->pModel == nullptr)
        return;
    // A model's extent is its half box: the car drops from its own corners.
    const QV_VECTOR& extent = static_cast<const QV_MODEL*>(body->pModel)->Extent;
    const QV_VECTOR half{QvFixedMul(extent.x, body->Scale[0]), QvFixedMul(extent.y, body->Scale[1]),
                         QvFixedMul(extent.z, body->Scale[2])};
    // With a side of zero there is no box to take corners from.
    if (half.x == 0 || half.y == 0 || half.z == 0)
        return;
    QV_MATRIX& pose = gaBodyPose[carSlot][kPoseCurrent];
    const QV_VECTOR centre{pose.m[3][0], pose.m[3][1], pose.m[3][2]};
    QV_VECTOR corners[kBoxCorners];
    ComputeBoxCorners(corners, &centre, &pose, &half);
    const std::int32_t clearance = CarClearanceAboveGround(&centre, &pose, corners);
    // A negative clearance would move the car the other way along y, and is ignored.
    if (clearance >= 0)
        pose.m[3][1] += clearance;
}

// Gives the distance along y that brings the box's lowest corner onto the plane of the ground
// under position. The corners must come from the same pose as matrix.
std::int32_t CarClearanceAboveGround(const QV_VECTOR* position, const QV_MATRIX* matrix, const QV_VECTOR* corners)
{
    QV_VECTOR normal{};
    std::int16_t surface = 0;
    std::int16_t triangle = -1;
    const std::int32_t ground = HeightData_GroundUnder(position, &normal, &surface, &triangle, position->y);
    const QV_VECTOR n = Normalise(normal);
    // No slope can be divided out of a vertical or missing plane, so 0 leaves the car where it is.
    if (n.y == 0)
        return 0;
    QV_VECTOR rows[3];
    ReadMatrixRows(matrix, rows);
    // The reversed ground normal is turned into the car's own axes, where its three signs tell
    // which corner reaches furthest towards the ground.
    const QV_VECTOR down = IntoFrame(rows, VecNeg(n));
    // The weights 4, 2 and 1 must match the order in which ComputeBoxCorners fills its array. A
    // direction of (-0.1, -0.9, 0.2) gives 0 + 2 + 0, corner 2.
    const int lowest = (down.y >= 0 ? 4 : 0) + (down.x < 0 ? 2 : 0) + (down.z < 0 ? 1 : 0);
    const QV_VECTOR groundPoint{position->x, ground, position->z};
    // The dot product is the distance along the normal, and dividing by n.y makes it a distance
    // along y: 0.4 on a slope with n.y of 0.8 becomes 0.5. On level ground at height 10 with n.y
    // of 1, a corner at 8 gives 2.
    return QvFixedDiv(Dot(VecSub(groundPoint, corners[lowest]), n), n.y);
}
