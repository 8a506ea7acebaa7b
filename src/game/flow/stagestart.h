// Stage start-up: the display set-up of a stage, the loading of its files in their fixed order
// of extensions, the cars and sounds, and the layout of the viewports.
#pragma once

#include "engine/sys/surf.h"
#include "game/flow/stagefolders.h"

constexpr int kStageLoadingSteps = 26;
constexpr int kViewportRects = 5;

extern BOOL gboStageDataLoaded;
extern BOOL gboCommandLineStage;
extern BOOL gboSplitScreenHorizontal;
extern BOOL gboLowVideoMemory;
extern BOOL gboCleanCarStored;
// Set when the stage's track or cars could not be loaded: the stage states then leave the game
// instead of waiting for a stage that will not come.
extern BOOL gboStageLoadFailed;
// What the menus show when they come back from a stage that could not be loaded, lines broken by
// '^'; empty when there is nothing to show.
const char* StageNotLoadedMessage();
void ForgetStageNotLoadedMessage();
// A loader of the stage's files or its cars names a file that is there but cannot be read whole
// (the full path): once the loader returns the stage is abandoned as one whose track is missing.
void RefuseDamagedStageFile(const char* path);
// The file named so since the stage's loading began, or null.
const char* DamagedStageFile();
void ForgetDamagedStageFile();
// Set when a lesson's reference run was refused: the lesson's stage runs as an ordinary stage,
// and its end leads back to the school's menus.
extern BOOL gboSchoolLessonRefused;
extern char gszStageBasePath[kStageBasePathSize];
extern char gszStageFolder[kStageFolderSize];
extern QV_RECT gaViewportRects[kViewportRects];
// The stage's palette on the software 8-bit display: the car palette's first 64 colours over the
// country's palette.
extern PALETTEENTRY gaStagePalette[256];

// What the stage loading calls for the stage's files and its cars: the real loaders, or in tests
// recording ones that note the order.
struct STAGE_LOADERS {
    void (*pLoadTrackAndHeightData)(char* path);
    void (*pLoadWallLines)(char* path);
    void (*pLoadObjectFile)(char* path);
    void (*pMovingScenery_Load)(char* path);
    void (*pLoadShtFile)(char* path);
    void (*pLoadHorizonSettings)(char* path);
    void (*pLoadHorizon)(char* path);
    void (*pLoadTrackCameras)(char* path);
    void (*pLoadCarStartPositions)(char* path);
    void (*pLoadCatsEyes)(char* path);
    void (*pReverseWallLines)();
    void (*pLinkTrackCameras)();
    void (*pLoadAnimationFile)(char* path);
    int (*pLoadCars)(int mask);
};
extern const STAGE_LOADERS kStageLoaders;
extern STAGE_LOADERS gStageLoaders;

void DispInitStage();
void LoadStageData(char* basePath, int extensionPosition);
BOOL IsStageDataLoaded();
BOOL IsCommandLineStage();
int StageData_Destructor();
void CreateViewportReplays();
// Writes the extension (a dot and three characters) over the four characters at the position;
// FALSE, leaving the path as it was, when they would not lie inside it.
BOOL SetStageExtension(char* basePath, int extensionPosition, const char* extension);
// The five viewport rectangles of a screen: whole, top and bottom halves, left and right halves.
void FillViewportRects(int width, int height);
void BuildStagePalette();
