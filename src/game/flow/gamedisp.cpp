#include "game/flow/gamedisp.h"

#include "common/gamedata.h"
#include "engine/3d/actor.h"
#include "engine/3d/cameras.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display2d.h"
#include "frontend/frontend.h"
#include "game/car/carrecords.h"
#include "game/car/collide.h"
#include "game/car/damageparts.h"
#include "game/car/gamebits.h"
#include "engine/3d/rendr.h"
#include "engine/sys/display.h"
#include "engine/sys/main.h"
#include "engine/sys/timer.h"
#include "game/flow/gamecam.h"
#include "game/flow/gameservices.h"
#include "game/flow/gamestates.h"
#include "game/flow/netplay.h"
#include "game/car/carcontrols.h"
#include "game/flow/mechanics.h"
#include "game/flow/pause.h"
#include "game/flow/podium.h"
#include "game/flow/race.h"
#include "game/flow/school.h"
#include "game/flow/stageclock.h"
#include "game/flow/stagestart.h"
#include "game/flow/welcome.h"
#include "game/fx/effects.h"
#include "game/hud/credits.h"
#include "game/hud/endstage.h"
#include "game/hud/osd.h"
#include "game/hud/setuprepair.h"
#include "host/win32/output.h"

namespace {

constexpr int kSchoolFrontendDone = 6;
constexpr int kWinningCountry = 7;

void TakeSnapshot()
{
    QvEnterCriticalSection();
    const std::int32_t fraction = QvGetTimerFraction();
    PlaceActorsForDisplay(fraction);
    QvExitCriticalSection();
    QvSetRenderBusy(1);
    for (int car = 0; car < gnNumMechCars; ++car)
        InterpolateEffectParticles(car, fraction);
}

void DrawStageOverlays(int viewport)
{
    Osd_UpdateGauges(viewport);
    if ((!gboInRallySchool || gboSchoolIntroPanStarted) && !(gpGame_Data->uFlags & GAME_FLAG_DEMO))
        Osd_DrawPlayer(viewport);
    if (gboInRallySchool || !PlayerStageFinished(viewport))
        return;
    if (gboSuperSpecialOpponentHit) {
        if (gnSuperSpecialHitCountdown > 0 && --gnSuperSpecialHitCountdown == 0) {
            gboStageOver = TRUE;
            gnEndCountdown[0] = gnEndCountdown[1] = 0;
        }
        return;
    }
    DrawStageEndMessage(viewport);
}

}  // namespace

QV_RECT gaViewportRect[2] = {};

BOOL IsDisplaySetUp()
{
    return d2d != nullptr && d2d->PrimarySurface.lpSurface != nullptr && d2d->BackSurface.lpSurface != nullptr;
}
BOOL gboPlayerTwoDisplay = FALSE;
std::int32_t gnTrackClipDistance = 250 * QV_FIXED_ONE;

const QV_RECT& ViewportRectFor(int viewport, int viewports)
{
    if (viewports != 2)
        return gaViewportRects[0];
    const int first = gboSplitScreenHorizontal ? 1 : 3;
    return gaViewportRects[first + (viewport == 1 ? 1 : 0)];
}

void DispNullFunction() {}

void DispInitGame()
{
    gboDeactivatePause = FALSE;
}

void DispWelcomeScreen()
{
    if (!gboInRallySchool) {
        boThisIsPodiumStage = gboFinaleDue;
        gaboFinaleReplayStarted[0] = gaboFinaleReplayStarted[1] = gaboFinaleReplayStarted[2] = FALSE;
        RunWelcomeScreen();
        return;
    }
    RunSchoolFrontend();
    if (IsDisplaySetUp())
        QvPresentFrame();
    if (SchoolFrontendFinished() || (gpGame_Data->uSchoolState & 0x07) == kSchoolFrontendDone) {
        CloseSchoolFrontend();
        gboResetCarDamage = TRUE;
        gboSchoolFrontendStepDone[0] = gboSchoolFrontendStepDone[1] = FALSE;
        gboInRallySchool = FALSE;
        gboInFrontend = TRUE;
        GameHandler_SetInited(0);
    }
}

void DispSetupRepair()
{
    if (IsServiceDue() && !SetupRepairDisplay())
        QvPresentFrame();
}

void DispRace()
{
    gboPlayerTwoDisplay = FALSE;
    if (gboInRallySchool)
        DrawSchoolMessage();
    TakeSnapshot();
    if (!PauseBegan())
        DispRenderGame(1, 1);
}

void DispRallySchool()
{
    if (!gboInRallySchool || !(gboSchoolIntroPanStarted || (gpGame_Data->uSchoolState >> 5) > 1))
        return;
    TakeSnapshot();
    if (!PauseBegan())
        DispRenderGame(1, 0);
}

void DispEndStage()
{
    if (gboInRallySchool) {
        gboResetCarDamage = TRUE;
        return;
    }
    TakeSnapshot();
    if (gpGame_Data->uFlags & GAME_FLAG_DEMO)
        DemoLogo_Draw();
    else if (EndStageActive())
        DrawEndStagePage();
    DispRenderGame(1, 0);
}

void DispRallyExitPan()
{
    if (!gboInRallySchool)
        return;
    DrawSchoolMessage();
    TakeSnapshot();
    DispRenderGame(1, 0);
}

void DispPauseGame()
{
    if (gboNetworkGame) {
        QvEnterCriticalSection();
        PlaceRemoteCarsForDisplay(QvGetTimerFraction());
        QvExitCriticalSection();
        QvSetRenderBusy(1);
    }
    DrawPauseMenu();
    DispRenderGame(1, 0);
}

void DispLeaveGame()
{
    if (IsFadeFinished()) {
        OutputDebugString("/n/n *******leaving the game********\n");
        if (IsDisplaySetUp()) {
            QvResetAll();
            gboDeactivatePause = FALSE;
        }
        return;
    }
    if (IsTwoPlayerAlternate() && guCurrentPlayer == 1 && gboPlayerTwoDisplay) {
        OutputDebugString("not doing rendering in the fn DispLeaveGame()\n");
        return;
    }
    DispRenderGame(1, 0);
}

void DrawFadeOverlay()
{
    if (!IsFadeFinished())
        StepFade();
}

void DispRenderGame(int present, int startSigns)
{
    const GAME_STATE state = GetGameState();
    guMechanicsTicks = 0;
    if (gboPlayerSwitch)
        return;
    const bool stageStates = state == GAME_STATE_RACE || state == GAME_STATE_PAUSE;
    const int viewports = stageStates && !gboInRallySchool ? gnNumViewports : 1;
    DrawFadeOverlay();
    for (int v = 0; v < viewports; ++v) {
        gaViewportRect[v] = ViewportRectFor(v, viewports);
        CameraFieldOfView(v);
        if (gpCameraActor[v] != nullptr)
            QvSetCameraView(gpCameraActor[v]);
        if (state == GAME_STATE_RACE || state == GAME_STATE_SCHOOL || state == GAME_STATE_EXIT_PAN ||
            state == GAME_STATE_PAUSE)
            DrawStageOverlays(v);
        if (state == GAME_STATE_FINALE && !gboInRallySchool) {
            if (RallyOf(gpGame_Data->uRallyStage) == kWinningCountry && CreditsRunning())
                DrawCredits();
            else
                DrawPodium();
        }
        if (gpCameraActor[v] != nullptr)
            QvUpdateActorAndAncestors(gpCameraActor[v]);
        UpdateStageEffects();
        DrawSkyEffects(gpCameraActor[v], v);
        if (!EndStageActive())
            DrawScreenTint(&gaCarDynamics[v], &gaCarMechanics[v], &gaViewportRect[v]);
        DrawSceneEffects(v);
    }
    if (present)
        QvFlipWithPacing();
    QvSetRenderBusy(0);
}
