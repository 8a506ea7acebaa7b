#include "game/flow/stagefiles.h"

#include "common/standin.h"

QV_STAND_IN BOOL gboHorizonModel = FALSE;

QV_STAND_IN void LoadTrackAndHeightData(char* path) {}

QV_STAND_IN void LoadWallLines(char* path) {}

QV_STAND_IN void LoadObjectFile(char* path) {}

QV_STAND_IN void LoadShtFile(char* path) {}

QV_STAND_IN void LoadHorizonSettings(char* path) {}

QV_STAND_IN void LoadHorizon(char* path) {}

QV_STAND_IN void LoadAnimationFile(char* path) {}
