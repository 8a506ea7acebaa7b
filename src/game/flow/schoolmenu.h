// The rally school's own screens, run by the welcome state while the school runs: the menus of
// its levels and tasks, the cabin zoom and task movies with the instructor's introduction, the
// still while the lesson loads, the marks of the last lesson and the completion of a level.
#pragma once

#include "host/win32/windef.h"

// The school screens, bits 0-2 of the school byte.
enum SCHOOL_SCREEN : int {
    SCHOOL_SCREEN_MENUS = 0,
    SCHOOL_SCREEN_ZOOM = 1,
    SCHOOL_SCREEN_TASK_MOVIE = 2,
    SCHOOL_SCREEN_STILL = 3,
    SCHOOL_SCREEN_MARKS = 4,
    SCHOOL_SCREEN_COMPLETION = 5,
    SCHOOL_SCREEN_FINISHED = 6,
    SCHOOL_SCREEN_LEAVING = 7,
};

// 1 once, when the front end hands over to a lesson or back; once per frame of the welcome state.
int UpdateSchoolFrontend();
// 1 when the front end is closing; once per displayed frame of the welcome state.
int RunSchoolFrontend();
// The exit was chosen (or the school finished) and its fade has ended.
int SchoolFrontendFinished();
void CloseSchoolFrontend();
// The school is entered from the main menu: its screens are set up afresh.
void OpenSchoolFrontend();

int GetSchoolTaskCount(int level);
int GetSchoolTaskTextId(int level, int task);
// The marks screen's step after a key: the next task or level opened on a pass.
void AdvanceSchoolProgress(bool passed);
