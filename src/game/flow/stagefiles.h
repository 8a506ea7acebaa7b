// The loaders of a stage's own files. Each takes the full path of its file, with its extension
// in place, reports its own failures and returns nothing; the stage loading goes on.
#pragma once

#include "host/win32/windef.h"

extern BOOL gboHorizonModel;

void LoadTrackAndHeightData(char* path);
void LoadWallLines(char* path);
void LoadObjectFile(char* path);
void LoadShtFile(char* path);
void LoadHorizonSettings(char* path);
void LoadHorizon(char* path);
void LoadAnimationFile(char* path);
