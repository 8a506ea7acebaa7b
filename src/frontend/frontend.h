// The front end's frame driver and the flags of the hand-over between the front end and the
// game. Until the menus exist, the front end hands over at once to a one-player time trial of
// the stage the command line names, or of the first country's first stage, and quits when the
// game comes back.
#pragma once

#include "host/win32/windef.h"

extern BOOL gboInFrontend;
extern BOOL gboGoIntoGame;

int FrontendFrame();
// The time trial the front end starts: one player, one stage.
void SetUpFirstStageTimeTrial();
