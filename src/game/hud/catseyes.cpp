#include "game/hud/catseyes.h"

#include "common/standin.h"

QV_STAND_IN std::int32_t gnPlayerDriverRow[2] = {};

QV_STAND_IN void LoadCatsEyes(char* path) {}

QV_STAND_IN void CatsEyes_Advance(int player) {}

QV_STAND_IN void CatsEyes_AdvanceLapped(int player) {}

QV_STAND_IN void ReturnCarToCatsEye(int player) {}

QV_STAND_IN void DrawCatsEyeDebugText(int viewport) {}
