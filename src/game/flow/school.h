// The rally school's lessons and its front-end screens, as the game flow drives them.
#pragma once

#include "host/win32/windef.h"

struct REPLAY_HEADER;

extern BOOL gboSchoolIntroPan;
extern BOOL gboSchoolIntroPanStarted;
extern BOOL gboSchoolRunEnded;
// The school's on-screen-display switch: the stage's display is drawn in the school only while it
// is on.
extern BOOL gboSchoolOsd;
extern BOOL gboSchoolFrontendStepDone[2];
// The lesson's closing pan replay; none when its file did not load.
extern REPLAY_HEADER* gpreplSchoolExitPan;

int InitRallySchool(char* basePath);
int PlaySchoolIntroPan();
int PlaySchoolExitPan();
void LoadSchoolControlsImage();
void RallySchoolUpdate();
void RallySchoolCheckFinish();
void DrawSchoolMessage();
void DrawSchoolLoopsLeft();
void RestoreSchoolCar();
void InitSchoolCarSetup();
void PlaySchoolIntroSpeech();
void PlaySchoolVerdictSpeech();
int GetSchoolSpeechChannel();
// "rallschl\sounds\" and the folder of the game's language.
const char* GetSchoolSoundFolder();
void RunSchoolFrontend();
int UpdateSchoolFrontend();
int SchoolFrontendFinished();
void CloseSchoolFrontend();
// The pause menu's quit ends the lesson's run at once, every mark 0.
void AbandonSchoolRun();
