// The rally school's lessons in the game: setting a lesson up when its stage is loaded, the
// instructor's pans, the per-tick school state machine (the lesson clock, the time and cone
// limits, the end of the run), the copy of the car put back after the intro pan, the school's
// fixed car set-up and the school messages drawn over the stage.
#pragma once

#include "host/win32/windef.h"

#include <atomic>
#include <cstdint>

struct REPLAY_HEADER;
struct QV_TEXTURE;

constexpr int kSchoolLevels = 3;
constexpr int kSchoolMaxTasks = 5;
constexpr int kSchoolEasy = 0;
constexpr int kSchoolMedium = 1;
constexpr int kSchoolHard = 2;

// The in-game school states.
enum SCHOOL_STATE : int {
    SCHOOL_WAITING = 0,
    SCHOOL_RUNNING = 1,
    SCHOOL_OUT_OF_TIME = 2,
    SCHOOL_TOO_MANY_CONES = 3,
    SCHOOL_HEADING_FOR_FINISH = 4,
};

struct SCHOOL_RUN {
    std::int8_t nLevel;
    std::int8_t nTask;
    BOOL boLooping;
    std::int32_t nWaitClock;  // 16.16 seconds waited in state 0
    BOOL boIdleArmed;
    REPLAY_HEADER* pIntroPan;
    BOOL boFailed;
    BOOL boAbandoned;
    BOOL boConeRemarkSaid;
    int nConesHit;
    BOOL boReferenceCached;
    int nReferenceSeconds;
    std::int32_t nGraceStart;
    std::int32_t nGraceThreshold;
    BOOL boGraceArmed;
    QV_TEXTURE* pControls;
};

extern SCHOOL_RUN gSchoolRun;
// Read by the display on the main thread while the ticks write them.
extern std::atomic<int> gnSchoolState;
extern std::atomic<BOOL> gboSchoolIntroPan;
extern std::atomic<BOOL> gboSchoolIntroPanStarted;
// The last line has been crossed or the run was abandoned: the controls are no longer read.
extern std::atomic<BOOL> gboSchoolCourseFinished;
// EndSchoolRun has run and the marks are stored.
extern std::atomic<BOOL> gboSchoolRunEnded;
// The school's on-screen-display switch: the stage's display is drawn in the school only while it
// is on.
extern std::atomic<BOOL> gboSchoolOsd;
// The lesson's closing pan replay; none when its file did not load.
extern REPLAY_HEADER* gpreplSchoolExitPan;

// Task kinds, from level and task alone.
bool IsSchoolLoopingTask(int level, int task);
bool IsFirstEasyTask(int level, int task);
bool IsSilentSchoolTask(int level, int task);

int InitRallySchool(char* basePath);
void LoadSchoolPans();
int PlaySchoolIntroPan();
int PlaySchoolExitPan();
BOOL IsSchoolSkipPressed();
int RallySchool_Destructor();
int LoadSchoolControlsImage();
void SetSchoolState(int state);
void RallySchoolUpdate();
void RallySchoolCheckFinish();
void HoldSchoolCar();
void EndSchoolRun();
BOOL IsSchoolRunTooSlow();
BOOL CheckSchoolCones();
void FailSchoolRun();
void DrawSchoolMessage();
void DrawSchoolLoopsLeft();
void StoreSchoolCar();
void RestoreSchoolCar();
void InitSchoolCarSetup();
int GetSchoolLoopNumber();
void DrawSchoolKeyIcons(int a, int b, int c, int d, int e, int f);
void ShowSchoolKeyHints();
void NoteSchoolStopPoint();
// The pause menu's quit ends the lesson's run at once, every mark 0, unless it is already marked.
void AbandonSchoolRun();
