/*
 * Runs a rally school lesson from loading to its marks. InitRallySchool resets the run and picks
 * the first state, then RallySchoolUpdate steps that state tick by tick through waiting, running,
 * heading for the finish or one of two failures. A normal finish is settled by
 * RallySchoolCheckFinish, a failure by the update and a quit by AbandonSchoolRun, and all three
 * end in EndSchoolRun, which computes the marks and asks for the fade. The run lives in
 * gSchoolRun, with line crossings and loops in gSchoolLines, and the drawing functions only read
 * them. The lesson must be initialised before anything else here is used.
 */
#include "game/flow/school.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/pblt.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display2d.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/input.h"
#include "engine/sys/language.h"
#include "engine/sys/main.h"
#include "engine/sys/menu.h"
#include "engine/sys/rand.h"
#include "engine/sys/texmaker.h"
#include "engine/sys/text.h"
#include "engine/sys/timer.h"
#include "game/car/carrecords.h"
#include "game/car/collide.h"
#include "game/car/gamebits.h"
#include "game/car/recovery.h"
#include "game/flow/gamecam.h"
#include "game/flow/gameservices.h"
#include "game/flow/race.h"
#include "game/flow/replay.h"
#include "game/flow/schoollines.h"
#include "game/flow/schoolmarks.h"
#include "game/flow/schoolspeech.h"
#include "game/flow/stageclock.h"
#include "game/flow/welcome.h"
#include "game/hud/osd.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSource = "rs_main";
constexpr int kPathSize = 260;
constexpr int kFadeSteps = 12;
constexpr int kFadeStepsFast = 25;
// Seconds in 16.16 fixed point, by level: the clock starts by itself after 20, 10 or 2 seconds if
// the player does not accelerate.
constexpr std::int32_t kStartWait[kSchoolLevels] = {20 << 16, 10 << 16, 2 << 16};
// The highest count still allowed, so a hard run fails on its fourth cone, not its third.
constexpr int kConeLimit[kSchoolLevels] = {10, 8, 3};
// Seconds a run may take beyond the reference time, by level and task. The zeros at the end of a
// row fill tasks the level does not have: easy has three, medium four and hard five.
constexpr int kTimeMargin[kSchoolLevels][kSchoolMaxTasks] = {{10, 30, 40, 0, 0}, {30, 30, 30, 30, 0},
                                                            {25, 25, 30, 30, 40}};
constexpr const char* kLevelPanFolders[kSchoolLevels] = {"easy\\", "medium\\", "hard\\"};
// Tasks below this number take their pans from the shared skid folder at any level, and have an
// intro pan and the shorter grace.
constexpr int kSkidTasks = 2;
constexpr std::int32_t kStoppedSpeed = 1000;
// Both graces are in hundredths of a second, the unit of GetTimerHundredths: half a second and one
// second.
constexpr int kEarlyGrace = 50;
constexpr int kLateGrace = 100;
constexpr int kReverseGear = 7;
constexpr int kNeutral = 0;
constexpr int kTextOutOfTime = 275;
constexpr int kTextTooManyCones = 276;
constexpr int kTextLoopsLeft = 277;
constexpr int kTextHeadForFinish = 292;
constexpr std::int32_t kMessageX = 0x8000;
constexpr std::int32_t kMessageY = 13107;     // 0.2
constexpr std::int32_t kLoopsX = 3277;        // 0.05
constexpr std::int32_t kLoopsY = 4784;        // 0.073
constexpr std::int32_t kLoopsNumberY = 7406;  // 0.113
constexpr int kCentred = 34;
constexpr int kLeftMiddle = 33;
constexpr int kFirstHintLine = 4;
// The menu keys of a keyboard are read from the keyboard itself.
constexpr int kKeyboardController = 1;

// The key icons cut from the controls image: where each lies in the image.
struct KeyIcon {
    std::int16_t x, y, width, height;
};
constexpr KeyIcon kIconA = {2, 84, 84, 84};
constexpr KeyIcon kIconB = {2, 0, 84, 84};
constexpr KeyIcon kIconC = {92, 0, 84, 84};
constexpr KeyIcon kIconUp = {2, 168, 84, 84};
constexpr KeyIcon kIconDown = {92, 84, 84, 84};
constexpr KeyIcon kIconE = {181, 0, 75, 57};
constexpr KeyIcon kIconF = {181, 58, 75, 57};

// The tick rate doubles with gboFiftyHertz, so the step count roughly doubles too: at one step a
// tick, 25 steps at 50 ticks a second and 12 at 25 both last about half a second.
int FadeSteps()
{
    return gboFiftyHertz ? kFadeStepsFast : kFadeSteps;
}

// Each level has one task more than the one before, starting from three. The per-level tables are
// indexed without further checks in most places, so a lesson must pass here before it is stored in
// gSchoolRun.
bool ValidLesson(int level, int task)
{
    return level >= 0 && level < kSchoolLevels && task >= 0 && task < level + 3;
}

CAR_MECHANICS& Mechanics()
{
    return gaCarMechanics[0];
}

CAR_DYNAMICS& Dynamics()
{
    return gaCarDynamics[0];
}

bool Silent()
{
    return IsSilentSchoolTask(gSchoolRun.nLevel, gSchoolRun.nTask);
}

bool FirstEasy()
{
    return IsFirstEasyTask(gSchoolRun.nLevel, gSchoolRun.nTask);
}

REPLAY_HEADER* LoadPan(const char* folder, const char* name)
{
    char path[kPathSize];
    const char* cd = QvGetCDPath();
    // snprintf returns the length the whole path would need, so a result of 260 or more means it
    // was cut short, and no file is tried under a truncated name.
    if (std::snprintf(path, sizeof path, "%srallschl\\pans\\%s%s", cd != nullptr ? cd : "", folder, name) >=
        static_cast<int>(sizeof path))
        return nullptr;
    return LoadReplayFile(path);
}

void StartFadeOut()
{
    FadeOut(FadeSteps());
}

bool Playing(const REPLAY_HEADER* pan)
{
    return pan != nullptr && pan->boPlaying;
}

// Running checks of states 0 and 1.
void RunningChecks()
{
    // These checks do not exclude each other, and the last state set in a tick wins: too many
    // cones overrides heading for the finish, which overrides out of time.
    if (IsSchoolRunTooSlow())
        SetSchoolState(SCHOOL_OUT_OF_TIME);
    if (gSchoolLines.boHeadingForFinish)
        SetSchoolState(SCHOOL_HEADING_FOR_FINISH);
    if (!Silent() && !gboSchoolCourseFinished) {
        AdviceStep();
        RateAdviceHeed();
    }
    // Cones count only in the looping tasks and the first easy one. The order of the test keeps
    // CheckSchoolCones from being called in other lessons.
    if ((gSchoolRun.boLooping || FirstEasy()) && CheckSchoolCones())
        SetSchoolState(SCHOOL_TOO_MANY_CONES);
}

// Called every tick while waiting. Timer 0 starts, and the run with it, as soon as the accelerator
// is pressed or the level's wait is used up. The clock and the armed flag are cleared on leaving,
// ready for another wait.
void WaitForStart()
{
    SCHOOL_RUN& run = gSchoolRun;
    if (!run.boIdleArmed) {
        SayIdleRemark(0, 1);
        run.boIdleArmed = TRUE;
    }
    SayIdleRemark(run.nWaitClock >> 16, 0);
    // One tick's share of a second in 16.16: 65536 / 25 gives 2621, so the hard level's two
    // seconds (131072) are exceeded on the 51st tick.
    run.nWaitClock += QV_FIXED_ONE / (gboFiftyHertz ? 50 : 25);
    const bool waited = run.nWaitClock > kStartWait[run.nLevel];
    if (IsTimerRunning(0) || (Mechanics().nAccelIn == 0 && !waited))
        return;
    if (waited) {
        SayIdleRemark(1000, 0);
        SayIdleRemark(0, 1);
    }
    run.nWaitClock = 0;
    StartTimer(0);
    run.boIdleArmed = FALSE;
    SetSchoolState(SCHOOL_RUNNING);
}

// Overwrites the target car's whole mechanics and dynamics records, so whatever was in that place
// is lost.
void CopyCar(int from, int to)
{
    std::memcpy(&gaCarMechanics[to], &gaCarMechanics[from], sizeof(CAR_MECHANICS));
    std::memcpy(&gaCarDynamics[to], &gaCarDynamics[from], sizeof(CAR_DYNAMICS));
}

// Clears gear, brake, throttle and revs but leaves the speed in the dynamics record as it is.
void StopCar()
{
    Mechanics().nGear = kNeutral;
    Mechanics().nBrake = 0;
    Mechanics().nAccelIn = 0;
    Mechanics().nRevs = 0;
}

// Takes positions and sizes on a 640 by 480 screen and scales them to the real one, so x 320
// becomes 640 on a screen 1280 wide. Multiplying before dividing keeps the precision of the
// integer arithmetic. Without the controls texture or a display nothing is queued.
void QueueIcon(const KeyIcon& icon, int x, int y, int width, int height)
{
    if (gSchoolRun.pControls == nullptr || d2d == nullptr)
        return;
    const int screenWidth = static_cast<int>(d2d->Width);
    const int screenHeight = static_cast<int>(d2d->Height);
    const QV_BLIT_RECT source = {icon.x, icon.y, icon.width, icon.height};
    const QV_BLIT_RECT target = {static_cast<std::int16_t>(x * screenWidth / 640),
                                 static_cast<std::int16_t>(y * screenHeight / 480),
                                 static_cast<std::int16_t>(width * screenWidth / 640),
                                 static_cast<std::int16_t>(height * screenHeight / 480)};
    QvQueuePolyBlit(&source, &target, gSchoolRun.pControls, 1, 0, 0, 0, 0, nullptr, 0);
}

}  // namespace

SCHOOL_RUN gSchoolRun = {};
std::atomic<int> gnSchoolState{SCHOOL_WAITING};
std::atomic<BOOL> gboSchoolIntroPan{FALSE};
std::atomic<BOOL> gboSchoolIntroPanStarted{FALSE};
std::atomic<BOOL> gboSchoolCourseFinished{FALSE};
// Set once the marks are computed and cleared by the next InitRallySchool. The update, the finish
// check and the abandon all return early on it, so a run is not marked twice.
std::atomic<BOOL> gboSchoolRunEnded{FALSE};
std::atomic<BOOL> gboSchoolOsd{FALSE};
REPLAY_HEADER* gpreplSchoolExitPan = nullptr;

// True for the easy level's second task and for the first two tasks of the other levels.
bool IsSchoolLoopingTask(int level, int task)
{
    return (level == kSchoolEasy && task == 1) || (level != kSchoolEasy && (task == 0 || task == 1));
}

bool IsFirstEasyTask(int level, int task)
{
    return level == kSchoolEasy && task == 0;
}

// From the hard level's third task on no advice is stepped or rated, and LoadSchoolPans opens the
// advice channel instead of loading the advice.
bool IsSilentSchoolTask(int level, int task)
{
    return level == kSchoolHard && task >= 2;
}

// Returns 0 when the lesson does not exist or its reference cannot be loaded, and 1 when the run
// is ready. The destructor is registered only on success.
int InitRallySchool(char* basePath)
{
    SCHOOL_RUN& run = gSchoolRun;
    const int level = GetSchoolLevel();
    const int task = GetSchoolTask();
    gSchoolLines.boRecording = FALSE;
    if (!ValidLesson(level, task)) {
        QvTryBoolFailed(QvFormatString("No rally school lesson of level %d, task %d", level, task), __LINE__, kSource);
        return 0;
    }
    // Clears every field, the controls texture pointer included, so LoadSchoolControlsImage has to
    // come after this for the key icons to appear. Level and task are set straight after because
    // the calls below read them from here.
    run = {};
    run.nLevel = static_cast<std::int8_t>(level);
    run.nTask = static_cast<std::int8_t>(task);
    if (!LoadRallySchoolReference(basePath))
        return 0;
    run.boLooping = IsSchoolLoopingTask(level, task);
    QvLog(QvFormatString("RS               level:%d, task %d", level, task));
    gboSchoolOsd = !run.boLooping && !FirstEasy();
    LoadSchoolPans();
    gboSchoolRunEnded = FALSE;
    gSchoolLines.boHeadingForFinish = FALSE;
    gSchoolLines.nLastCrossedId = 0;
    gSchoolMarks = {};
    // Looping tasks and the first easy one wait for the player to set off; the others go straight
    // to running and never pass through WaitForStart, so timer 0 is not started here for them.
    SetSchoolState(run.boLooping || FirstEasy() ? SCHOOL_WAITING : SCHOOL_RUNNING);
    StartSchoolRecording();
    QvAddDestructor(RallySchool_Destructor, "Rally School Destructor");
    return 1;
}

// Only the skid tasks get an intro pan; for the rest the pointer stays null and gboSchoolIntroPan
// is false. Needs gSchoolRun's level and task already set.
void LoadSchoolPans()
{
    SCHOOL_RUN& run = gSchoolRun;
    const char* folder = run.nTask < kSkidTasks ? "skid\\" : kLevelPanFolders[run.nLevel];
    run.pIntroPan = run.nTask < kSkidTasks ? LoadPan(folder, "intro.rsp") : nullptr;
    gpreplSchoolExitPan = LoadPan(folder, "exit.rsp");
    gboSchoolIntroPan = run.pIntroPan != nullptr;
    LoadSchoolTaskSpeech();
    if (Silent())
        OpenSchoolAdviceChannel();
    else
        LoadSchoolAdvice();
}

// Polled until it returns 0: 1 means the pan is still playing. The first call starts playback and
// the camera, guarded by a flag that RallySchool_Destructor clears for the next lesson. Each
// return of 0 starts a fade-out, so polling should stop there.
int PlaySchoolIntroPan()
{
    REPLAY_HEADER* pan = gSchoolRun.pIntroPan;
    if (pan == nullptr) {
        StartFadeOut();
        return 0;
    }
    if (!gboSchoolIntroPanStarted) {
        gboSchoolIntroPanStarted = TRUE;
        ReplayStartPlayback(pan, 0, 0, 0);
        SetCameraTarget(1, 1, 0, 0);
    }
    if (Playing(pan)) {
        if (!IsSchoolSkipPressed())
            return 1;
        ReplayStopPlayback(pan);
    }
    StartFadeOut();
    return 0;
}

// Only watches a pan that was started elsewhere; returns 1 while it plays and 0 when it is over,
// skipped or absent. Unlike the intro, it starts no fade.
int PlaySchoolExitPan()
{
    REPLAY_HEADER* pan = gpreplSchoolExitPan;
    if (!Playing(pan))
        return 0;
    if (!IsSchoolSkipPressed())
        return 1;
    ReplayStopPlayback(pan);
    return 0;
}

BOOL IsSchoolSkipPressed()
{
    const QV_CONTROLLER* controller = QvGetController(gpGame_Data->aPlayers[0].Controls.uControllerNumber);
    const bool pad = controller != nullptr && controller->nType != kKeyboardController;
    // A keyboard's own buttons are passed as 0, as its menu keys are read directly; a missing
    // controller is treated the same way.
    const DWORD keys = ReadMenuKeys(pad ? controller->uNewButtons : 0);
    return (keys & (QV_MENU_SELECT | QV_MENU_BACK)) != 0;
}

// Resets the flags that live outside gSchoolRun and so are not cleared by its reset in
// InitRallySchool.
int RallySchool_Destructor()
{
    gboSchoolIntroPanStarted = FALSE;
    gboSchoolLessonStarted = FALSE;
    gboSchoolIntroOver = FALSE;
    gboSchoolExitDone = FALSE;
    gboSchoolCourseFinished = FALSE;
    return 1;
}

int LoadSchoolControlsImage()
{
    gSchoolRun.pControls = nullptr;
    void* image = QvMallocLoadFile("rallschl\\images\\keys\\controls.bmp", QV_PATH_CD);
    if (image == nullptr)
        return 0;
    // The size is that of the last file loaded, so no other load may come between. The texture is
    // made from the file's bytes, which are freed whether or not that worked.
    gSchoolRun.pControls = QvImageToTexture(image, QvGetLastFileSize(), 1);
    QvHeapFree(image);
    return gSchoolRun.pControls != nullptr;
}

void SetSchoolState(int state)
{
    gnSchoolState = state;
}

// One step per tick. A failure state set in one tick is acted on in the next, and the cone failure
// stays in its state for several ticks while the remark is spoken. Once the car is heading for the
// finish, time can still run out but cones no longer count.
void RallySchoolUpdate()
{
    // A marked run is over. A pause in its exit pan resumes to the race for a tick, which must not
    // mark a failed run again from the marks already stored.
    if (gboSchoolRunEnded)
        return;
    switch (gnSchoolState.load()) {
    case SCHOOL_WAITING:
        WaitForStart();
        RunningChecks();
        break;
    case SCHOOL_RUNNING:
        RunningChecks();
        break;
    case SCHOOL_OUT_OF_TIME:
        gSchoolRun.boFailed = TRUE;
        StopSchoolRecording();
        EndSchoolRun();
        break;
    case SCHOOL_TOO_MANY_CONES:
        gSchoolRun.boFailed = TRUE;
        FailSchoolRun();
        break;
    case SCHOOL_HEADING_FOR_FINISH:
        if (IsSchoolRunTooSlow())
            SetSchoolState(SCHOOL_OUT_OF_TIME);
        if (!Silent() && !gboSchoolCourseFinished) {
            AdviceStep();
            RateAdviceHeed();
        }
        break;
    default:
        QvTryBoolFailed("Invalid in game school state : exiting game", __LINE__, kSource);
        QvQuit();
        break;
    }
}

// The reference time is cut to whole seconds and cached on first use. With a reference of 6550
// hundredths and a margin of 30, the limit is 65 + 30: 95 seconds still passes and 96 is too slow.
BOOL IsSchoolRunTooSlow()
{
    SCHOOL_RUN& run = gSchoolRun;
    if (!run.boReferenceCached) {
        run.nReferenceSeconds = GetReferenceTime() / 100;
        run.boReferenceCached = TRUE;
    }
    const bool known = run.nLevel >= 0 && run.nLevel < kSchoolLevels && run.nTask >= 0 && run.nTask < kSchoolMaxTasks;
    const int margin = known ? kTimeMargin[run.nLevel][run.nTask] : 0;
    return run.nReferenceSeconds - GetTimerSeconds(0) < -margin;
}

BOOL CheckSchoolCones()
{
    SCHOOL_RUN& run = gSchoolRun;
    if (WasNewObjectHit()) {
        ++run.nConesHit;
        QvLog(QvFormatString("%d cones hit!", run.nConesHit));
    }
    if (run.nConesHit <= kConeLimit[run.nLevel])
        return FALSE;
    // Lets FailSchoolRun say its remark, which it does once and then sets the flag again.
    run.boConeRemarkSaid = FALSE;
    return TRUE;
}

// Called each tick in the cone failure state. The remark is said on the first call, and the run
// ends only when speech is no longer busy, so the player hears it out before the fade.
void FailSchoolRun()
{
    SCHOOL_RUN& run = gSchoolRun;
    if (!run.boConeRemarkSaid) {
        SaySchoolRemark(REMARK_OBJECT, -1, 80 + QvRand() % 3);
        run.boConeRemarkSaid = TRUE;
    }
    if (IsSchoolSpeechBusy())
        return;
    StopSchoolRecording();
    EndSchoolRun();
}

// Meant for the end of the course: outside the first easy task the car is braked before the
// finished flag is even looked at, so a call in mid-lesson would take the throttle away. After the
// finish a grace period runs, then the run ends.
void RallySchoolCheckFinish()
{
    SCHOOL_RUN& run = gSchoolRun;
    if (!FirstEasy()) {
        HoldSchoolCar();
    } else if (Mechanics().nGear == kNeutral) {
        Mechanics().nAccelIn = 0;
        Mechanics().nRevs = 0;
    }
    if (!gboSchoolCourseFinished || gboSchoolRunEnded)
        return;
    const std::int32_t now = GetTimerHundredths(0, 0);
    // The first call after the finish only notes the time. For a skid task started at 4000, the
    // run may end from 4051 on, as the wait must exceed 50.
    if (!run.boGraceArmed) {
        run.nGraceStart = now;
        run.nGraceThreshold = run.nTask < kSkidTasks ? kEarlyGrace : kLateGrace;
        run.boGraceArmed = TRUE;
        return;
    }
    const std::int32_t waited = now - run.nGraceStart;
    if ((waited < 0 ? -waited : waited) <= run.nGraceThreshold)
        return;
    if (!FirstEasy()) {
        EndSchoolRun();
        return;
    }
    // The first easy task is about stopping, so it goes on braking until the car is slow enough.
    // Position and time must be stored before EndSchoolRun, which computes the marks.
    HoldSchoolCar();
    if (Dynamics().nSpeed > kStoppedSpeed)
        return;
    gSchoolRecording.aLines[0].vPosition = Dynamics().vPosition;
    gSchoolRecording.nTime = now;
    QvLog(QvFormatString("time of run is: %d", now));
    EndSchoolRun();
}

// Applies brake and handbrake while the car moves and drops the revs once it stands. Reverse is
// turned into neutral first, so that the last test clears the revs in that case too.
void HoldSchoolCar()
{
    CAR_MECHANICS& mechanics = Mechanics();
    mechanics.nAccelIn = 0;
    if (Dynamics().nSpeed > 0) {
        mechanics.nBrakeIn = 1;
        mechanics.nHandbrakeIn = 1;
    } else {
        mechanics.nRevs = 0;
    }
    if (mechanics.nGear == kReverseGear)
        mechanics.nGear = kNeutral;
    if (mechanics.nGear == kNeutral)
        mechanics.nRevs = 0;
}

void EndSchoolRun()
{
    SCHOOL_RUN& run = gSchoolRun;
    StopCar();
    // Comes before the loop count, the failed flag and timer 0 are reset below, so the marks are
    // computed while these still hold the run's values.
    ComputeSchoolMarks();
    gboSchoolRunEnded = TRUE;
    if (run.boLooping) {
        QvLog(QvFormatString("loops completed b4 init: %d\n", gSchoolLines.nLoopsCompleted));
        gSchoolLines.nLoopsCompleted = 0;
        QvLog(QvFormatString("loops completed after init: %d\n", gSchoolLines.nLoopsCompleted));
    }
    if (run.boFailed) {
        run.boAbandoned = FALSE;
        run.boFailed = FALSE;
        ResetSchoolFailStage();
    }
    gboSchoolExitFadeRequested = TRUE;
    run.boGraceArmed = FALSE;
    StopTimer(0);
    gSchoolLines.boHeadingForFinish = FALSE;
    StartFadeOut();
}

void DrawSchoolMessage()
{
    if (d2d == nullptr)
        return;
    // State and flag are copied together under the lock, and the text is drawn after it is
    // released.
    QvEnterCriticalSection();
    const int state = gnSchoolState;
    const bool finished = gboSchoolCourseFinished;
    QvExitCriticalSection();
    int text = -1;
    if (state == SCHOOL_OUT_OF_TIME)
        text = kTextOutOfTime;
    else if (state == SCHOOL_TOO_MANY_CONES)
        text = kTextTooManyCones;
    else if (state == SCHOOL_HEADING_FOR_FINISH && !finished)
        text = kTextHeadForFinish;
    if (text >= 0)
        QvPrintTextScaled(kMessageX, kMessageY, QvGetText(text), gpOsdTitleFont, &d2d->BackSurface, nullptr, kCentred);
}

void DrawSchoolLoopsLeft()
{
    if (d2d == nullptr)
        return;
    QvEnterCriticalSection();
    // Hidden once the loop number passes kSchoolLoops, which is when none are left, so the player
    // sees a count down to 1 and never 0.
    const bool shown = gSchoolRun.boLooping && GetSchoolLoopNumber() <= kSchoolLoops && gSchoolLines.boRecording;
    const int left = kSchoolLoops - gSchoolLines.nLoopsCompleted;
    QvExitCriticalSection();
    if (!shown)
        return;
    QvPrintTextScaled(kLoopsX, kLoopsY, QvGetText(kTextLoopsLeft), gpOsdTitleFont, &d2d->BackSurface, nullptr,
                      kLeftMiddle);
    // Centres the number under the label just printed. The width is that of the last text, so this
    // must be read before anything else is printed.
    const std::int32_t x = kLoopsX + gnLastTextWidthScaled / 2;
    char number[16];
    std::snprintf(number, sizeof number, "%d", left);
    QvPrintTextScaled(x, kLoopsNumberY, number, gpOsdTitleFont, &d2d->BackSurface, nullptr, kCentred);
}

// Uses the second car's place as the store, which is free only with a single viewport; with two it
// would overwrite the other player's car, so the call is refused.
void StoreSchoolCar()
{
    if (gnNumViewports != 1) {
        QvTryBoolFailed("2 PLAYERS, CANNOT STORE P1 INFO IN P2", __LINE__, kSource);
        return;
    }
    CopyCar(0, 1);
}

// Brings back the car saved by StoreSchoolCar, which must have run before. StopCar follows the
// copy so that the stored gear, throttle and revs do not come back with it, and the camera is
// asked to snap to the moved car.
void RestoreSchoolCar()
{
    if (gnNumViewports != 1) {
        QvTryBoolFailed("2 PLAYERS", __LINE__, kSource);
        return;
    }
    CopyCar(1, 0);
    StopCar();
    gaSnapCameraRequest[0] = 1;
    // The view is a signed five-bit number in bits 2 to 6 of the flags: 3 stays 3, while 31
    // becomes -1.
    const int bits = (gpGame_Data->aPlayers[0].uViewFlags >> 2) & 0x1F;
    const int view = bits >= 16 ? bits - 32 : bits;
    SetCameraMode(0, view, 0, 0);
}

void InitSchoolCarSetup()
{
    const int level = GetSchoolLevel();
    const int task = GetSchoolTask();
    SETUP_PAIR* setup = gpGame_Data->aPlayers[0].aSetup;
    auto choose = [&](int pair, int value) {
        // Replaces the low three bits and keeps the rest: 0x2D with value 1 becomes 0x29. The
        // value must lie between 0 and 7.
        setup[pair].uSetting = static_cast<BYTE>((setup[pair].uSetting & ~7) | value);
    };
    const bool hardBrakes = (level == kSchoolMedium && task == 3) || (level == kSchoolHard && task == 2);
    choose(2, hardBrakes ? 0 : 1);
    choose(1, 1);
    choose(3, 1);
    choose(4, level == kSchoolHard && task == 2 ? 3 : 2);
}

int GetSchoolLoopNumber()
{
    return gSchoolLines.nLoopsCompleted + 1;
}

// At most four icons fill the row, since up and down exclude each other. The row starts 44 units
// left of the middle per icon, so a single one spans 276 to 364 around 320. The last two arguments
// draw at the same two places near the screen's edges.
void DrawSchoolKeyIcons(int a, int b, int c, int d, int e, int f)
{
    const KeyIcon* row[4] = {};
    int n = 0;
    if (a != 0)
        row[n++] = &kIconA;
    if (b != 0)
        row[n++] = &kIconB;
    if (c != 0)
        row[n++] = &kIconC;
    if (d == 1)
        row[n++] = &kIconUp;
    else if (d == -1)
        row[n++] = &kIconDown;
    for (int k = 0; k < n; ++k)
        QueueIcon(*row[k], 320 - 44 * n + 100 * k, 37, 88, 84);
    if (e != 0) {
        QueueIcon(kIconE, 22, 222, 75, 57);
        QueueIcon(kIconE, 540, 222, 75, 57);
    }
    if (f != 0) {
        QueueIcon(kIconF, 540, 222, 75, 57);
        QueueIcon(kIconF, 22, 222, 75, 57);
    }
}

// Shows what the reference run did at the line last crossed: the second icon for its brake, the
// third for its handbrake. Appears only in the first easy task, past the opening lines and with
// the clock running.
void ShowSchoolKeyHints()
{
    if (!FirstEasy() || gboSchoolCourseFinished || gSchoolLines.nCurrentIndex <= kFirstHintLine || !IsTimerRunning(0))
        return;
    const RALLY_SCHOOL_LINE* reference = SchoolReferenceAt(gSchoolLines.nLastCrossedId);
    if (reference == nullptr)
        return;
    DrawSchoolKeyIcons(0, reference->nBrake > 0, reference->nHandbrake > 0, 0, 0, 0);
}

// Records where the car came to rest after the finish, in the recording's first line, and then
// closes the recording. Does nothing unless a recording is still open.
void NoteSchoolStopPoint()
{
    if (!gboSchoolCourseFinished || Dynamics().nSpeed >= kStoppedSpeed || !gSchoolLines.boRecording)
        return;
    gSchoolRecording.aLines[0].vPosition = Dynamics().vPosition;
    StopSchoolRecording();
}

void AbandonSchoolRun()
{
    // A run already marked is over: a quit in its exit pan leaves the marks of its verdict.
    if (gboSchoolRunEnded)
        return;
    // Both flags are set before EndSchoolRun so that they already hold when the marks are
    // computed.
    gSchoolRun.boAbandoned = TRUE;
    gboSchoolCourseFinished = TRUE;
    EndSchoolRun();
}
