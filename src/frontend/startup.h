// The front end's part of the program's start-up and the set-up of every stay in the front end
// that does not belong to the menus: the data paths from the registry, the display with the
// start-up picture, the front end's fonts and its 3D scene, the graphics defaults of a first
// run and the NumLock key.
#pragma once

#include "engine/sys/surf.h"
#include "engine/sys/text.h"

struct QV_ACTOR;

// The front end's fonts, in their load order.
enum FRONTEND_FONT {
    FONT_TITLE,
    FONT_OP_RED,
    FONT_OPTIONS,
    FONT_OPT_GREY,
    FONT_RED_DY,
    FONT_BLUE_DY,
    FONT_GREY_DY,
    FONT_GR_INFO,
    FONT_BL_INFO,
    FONT_RED_LCD,
    FONT_WHITTIT,
    FONT_WHITSEAR,
    FONT_BLUETIT,
    FONT_WHITE,
    FONT_GREY,
    FONT_YELLOW,
    kFrontendFonts
};

// The number of command-line words, kept for the front end.
extern int gnFrontendCommandLineParams;
extern QV_ACTOR* gpFrontendRoot;
extern QV_ACTOR* gpFrontendCamera;
extern QV_ACTOR* gpFrontendLights[2];
extern QV_RECT FrontendViewport;
extern QV_FONT* gpFrontendFonts[kFrontendFonts];

// Splits the command line into words and logs how many there were.
void ParseFrontendCommandLine(const char* commandLine);
// The set-up of a stay in the front end; first is true only for the first stay of the run.
// FALSE when a front-end font is missing: the program is then asked to end.
BOOL InitialiseFrontend(int first);
void ShowStartupPicture(int first);
void SetupPathsFromRegistry();
BOOL LoadFrontendFonts();
void InitialiseFrontendLights();
void InitialiseFrontendCamera();
// The graphics settings of a first run, by the registry's hardware class.
void SetFirstRunDefaults();

void SetNumLock(int on);
void SaveNumLockState();
void RestoreNumLock();

// A front-end file that could not be read ends the run: the report names the file, the host
// path that was tried and the registry value that names its folder, and the program is asked to
// end with a failure code.
void ReportMissingFrontendFile(const char* name, int pathKind);
// The exit code of a run that a missing front-end file ended.
constexpr int MISSING_FRONTEND_FILE_EXIT_CODE = 1;
