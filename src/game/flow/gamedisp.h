// The display function of every game state and the rendering of the running game per viewport.
#pragma once

#include "engine/sys/surf.h"
#include "host/win32/windef.h"

extern QV_RECT gaViewportRect[2];
extern BOOL gboPlayerTwoDisplay;
// The far plane of the track, which the zone lines shorten.
extern std::int32_t gnTrackClipDistance;

// The display's primary and back surfaces exist: the screen reset has not run yet.
BOOL IsDisplaySetUp();
void DispNullFunction();
void DispInitGame();
void DispWelcomeScreen();
void DispSetupRepair();
void DispRace();
void DispRallySchool();
void DispEndStage();
void DispRallyExitPan();
void DispPauseGame();
void DispLeaveGame();
void DispRenderGame(int present, int startSigns);
void DrawFadeOverlay();
void DrawStartWaitText(int player);
void DrawCountdownDigit(int player);
void DrawStartSign(int player);
void DrawEndStageTint();
// The rectangle of viewport v of the game's viewports, as DispRenderGame chooses it.
const QV_RECT& ViewportRectFor(int viewport, int viewports);
