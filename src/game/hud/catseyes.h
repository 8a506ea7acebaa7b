// The track markers that measure each car's progress, splits, finish and reset point.
#pragma once

#include "host/win32/windef.h"

extern std::int32_t gnPlayerDriverRow[2];

void LoadCatsEyes(char* path);
void CatsEyes_Advance(int player);
void CatsEyes_AdvanceLapped(int player);
void ReturnCarToCatsEye(int player);
void DrawCatsEyeDebugText(int viewport);
