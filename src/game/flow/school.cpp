#include "game/flow/school.h"

#include "common/standin.h"

QV_STAND_IN BOOL gboSchoolIntroPan = FALSE;
QV_STAND_IN BOOL gboSchoolIntroPanStarted = FALSE;
QV_STAND_IN BOOL gboSchoolRunEnded = FALSE;
QV_STAND_IN BOOL gboSchoolOsd = FALSE;
QV_STAND_IN BOOL gboSchoolFrontendStepDone[2] = {};
QV_STAND_IN REPLAY_HEADER* gpreplSchoolExitPan = nullptr;

QV_STAND_IN int InitRallySchool(char* basePath)
{
    return 0;
}

QV_STAND_IN int PlaySchoolIntroPan()
{
    return 0;
}

QV_STAND_IN int PlaySchoolExitPan()
{
    return 0;
}

QV_STAND_IN void LoadSchoolControlsImage() {}

QV_STAND_IN void RallySchoolUpdate() {}

QV_STAND_IN void RallySchoolCheckFinish() {}

QV_STAND_IN void DrawSchoolMessage() {}

QV_STAND_IN void DrawSchoolLoopsLeft() {}

QV_STAND_IN void RestoreSchoolCar() {}

QV_STAND_IN void InitSchoolCarSetup() {}

QV_STAND_IN void PlaySchoolIntroSpeech() {}

QV_STAND_IN void PlaySchoolVerdictSpeech() {}

QV_STAND_IN int GetSchoolSpeechChannel()
{
    return -1;
}

QV_STAND_IN const char* GetSchoolSoundFolder()
{
    return "rallschl\\sounds\\english\\";
}

QV_STAND_IN void RunSchoolFrontend() {}

QV_STAND_IN int UpdateSchoolFrontend()
{
    return 1;
}

QV_STAND_IN int SchoolFrontendFinished()
{
    return 1;
}

QV_STAND_IN void CloseSchoolFrontend() {}

QV_STAND_IN void AbandonSchoolRun() {}
