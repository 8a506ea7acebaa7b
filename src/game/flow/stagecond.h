// The fixed conditions of every stage and rally-school task (weather, severity, time of day,
// length, surface mix), the conditions of the current stage with the track light they set,
// and the stage information lines of the loading screen and the set-up and repair panel.
#pragma once

#include "host/win32/windef.h"

struct QV_FONT;

constexpr int kTimeOfDayNight = 8;
// The track's light level (0-255) by time of day.
constexpr int kTimeOfDayLight[kTimeOfDayNight + 1] = {200, 150, 180, 210, 240, 210, 180, 140, 70};

constexpr int kTrackLightColours = 6;

// RGBA, one byte each; the stage's ambient light set-up reads them.
extern BYTE gaTrackLightColours[kTrackLightColours][4];

void InitStageConditions();
int GetStageWeather();
int GetStageWeatherSeverity();
int GetStageTimeOfDay();

// By rally and stage, or in the rally school by level and task; 0 where there is no entry.
int LookUpStageWeather(int rally, int stage);
int LookUpStageWeatherSeverity(int rally, int stage);
int LookUpStageTimeOfDay(int rally, int stage);

void SetTrackLightColours(int level);

// Each appends its piece to the text, never beyond `size` bytes with the terminator.
void AppendStageLength(char* text, int size, int rally, int stage);
void AppendWeatherText(char* text, int size, int rally, int stage);
void AppendTimeOfDayText(char* text, int size, int rally, int stage);
void AppendStageSurfaceText(char* text, int size, int rally, int stage);
const char* GetSurfaceMixName(int kind);

int DrawStageInfo(int rally, int stage, int x, int y, QV_FONT* font, const BYTE* colour);
int DrawStageInfoTyped(int rally, int stage, int x, int titleY, int y, QV_FONT* font, const BYTE* colour);
// Hides the typed panel again, so that it types out from the start.
void ResetStageInfoTyped();
