// The loaders of a stage's own files. Each takes the full path of its file, with its extension
// in place, reports its own failures and returns nothing; the stage loading goes on.
#pragma once

#include "engine/3d/actor.h"
#include "host/win32/windef.h"

#include <cstddef>
#include <cstdint>

struct HORIZON_SETTINGS {
    std::int32_t nHorizonHeight;
    std::int32_t nObjectClipDistance;
    std::int32_t nTrackClipDistance;
    std::int32_t nSecondViewDistance;
};
static_assert(sizeof(HORIZON_SETTINGS) == 16);
static_assert(offsetof(HORIZON_SETTINGS, nTrackClipDistance) == 8);

constexpr std::size_t kAnimationRecordSize = 13;
constexpr std::size_t kWallLineSize = 48;

extern BOOL gboHorizonModel;
extern HORIZON_SETTINGS gHorizonSettings;
extern std::int32_t gnObjectClipCeiling;
extern std::int32_t gnSecondViewCeiling;
extern std::uint8_t* gpStageWallLines;
extern std::uint32_t gnNumStageWallLines;

void LoadTrackAndHeightData(char* path);
void LoadWallLines(char* path);
void LoadObjectFile(char* path);
void LoadShtFile(char* path);
void LoadHorizonSettings(char* path);
void LoadHorizon(char* path);
void LoadAnimationFile(char* path);
BOOL IsPlainBackgroundStage();
// The 3D device's background in a plain colour (components 0 to 1.0) in place of a horizon.
void SetPlainBackground(float red, float green, float blue);
