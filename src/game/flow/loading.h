// The loading screen: the stage's picture with a progress bar that grows a step for each piece
// loaded, or the congratulations screen before the podium stage.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>

struct QV_FONT;

extern BOOL gboLoadingPictureShown;

void Loading_Begin(const char* basePath, int steps);
void Loading_Step();
void Loading_End();
int Loading_IsShown();
void Loading_DrawBar(int step);
// The stage's title, stage line and stage information (the school: its level and task), in grey
// scaled by the 16.16 brightness, on the back surface.
void Loading_DrawTitle(QV_FONT* titleFont, QV_FONT* dataFont, std::int32_t brightness);
void CongratsScreen();
// The bar's drawn width on a screen of this width at this step: 213/640 of the screen at step 26.
int LoadingBarWidth(int screenWidth, int step);
int LoadingStep();
