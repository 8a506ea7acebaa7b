/*
 * Builds and presents the picture for the race, school, stage-end, pause and leaving states. The
 * race, school, stage-end and exit-pan functions place the actors for the moment between two ticks
 * and then call DispRenderGame, which draws the viewports one after the other and flips. State
 * shared with the ticks is read inside a critical section, while QvRender3D runs after it is left.
 * The render-busy flag goes up once the actors are placed and comes down when DispRenderGame has
 * drawn the frame. Fades advance here too, one step for each frame drawn.
 */
#include "game/flow/gamedisp.h"

#include "common/gamedata.h"
#include "engine/3d/3dinit.h"
#include "engine/3d/actor.h"
#include "engine/3d/animtex.h"
#include "engine/3d/ff.h"
#include "engine/3d/mats.h"
#include "engine/3d/pblt.h"
#include "engine/3d/tblk.h"
#include "engine/3d/cameras.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display2d.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/framecount.h"
#include "engine/sys/language.h"
#include "engine/sys/text.h"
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
#include "game/flow/schoolmenu.h"
#include "game/flow/stageclock.h"
#include "game/flow/stagefiles.h"
#include "game/flow/sstest.h"
#include "game/flow/stagestart.h"
#include "game/flow/welcome.h"
#include "game/fx/effects.h"
#include "game/fx/sky.h"
#include "game/hud/credits.h"
#include "game/hud/catseyes.h"
#include "game/hud/catseyesdebug.h"
#include "game/hud/endpages.h"
#include "game/hud/endstage.h"
#include "game/hud/osd.h"
#include "game/hud/setuprepair.h"
#include "host/win32/output.h"

namespace {

constexpr int kSchoolFrontendDone = 6;
constexpr int kWinningCountry = 7;
constexpr int kNoFadeHardware = 6;
// Split indices below this are shown as soon as they are set; from this one on, the player must
// also have finished the stage.
constexpr int kFinishSplit = 8;
constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr int kStartWaitText = 45;
constexpr int kHostWaitText = 302;
constexpr int kHostMigratedWaitText = 308;
constexpr int kCentredText = 18;
constexpr BYTE kWhite[4] = {255, 255, 255, 255};
constexpr int kStartSignFrames = 20;
constexpr std::int32_t kStartSignWidthShare = 52429;   // 0.8
constexpr std::int32_t kCountdownWidthShare = 39322;   // 0.6
constexpr std::int16_t kCountdownDigitHeight = 64;

// Where each count-down number's digit lies in the count-down texture: number n shows n + 1.
struct CountdownDigit {
    std::int16_t x;
    std::int16_t width;
};
constexpr CountdownDigit kCountdownDigits[] = {{213, 35}, {157, 47}, {104, 46}, {51, 50}, {0, 44}};

void TakeSnapshot()
{
    // The timer fraction is read inside the critical section, so that it belongs to the same pair
    // of ticks as the positions placed with it; a tick in between would make the cars jump.
    QvEnterCriticalSection();
    const std::int32_t fraction = QvGetTimerFraction();
    PlaceActorsForDisplay(fraction);
    SnapshotStageEffects(fraction);
    QvExitCriticalSection();
    QvSetRenderBusy(1);
}

bool SplitTimesShown(int viewport)
{
    // An index of -1 means there is no split to show.
    const CATS_EYE_PLAYER& marker = gaCatsEyePlayer[viewport];
    return marker.nSplitIndex != -1 && (marker.nSplitIndex < kFinishSplit || PlayerStageFinished(viewport));
}

// Not in the demo, nor in a network race once the stage-end statistics have gone out.
bool PlayerDisplayShown()
{
    if ((gpGame_Data->uFlags & GAME_FLAG_DEMO) || (gboNetworkGame && gboStatsSent))
        return false;
    return !gboInRallySchool || gboSchoolOsd;
}

void DrawStageOverlays(int viewport, GAME_STATE state)
{
    // The gauges are updated even when PlayerDisplayShown keeps the rest of the display hidden.
    Osd_UpdateGauges(viewport);
    if (PlayerDisplayShown()) {
        Osd_DrawPlayer(viewport);
        DrawSplitTimes(viewport, SplitTimesShown(viewport), state != GAME_STATE_PAUSE);
    }
    if (gboInRallySchool && !gboSchoolCourseFinished)
        DrawSchoolLoopsLeft();
    if (gboInRallySchool || !PlayerStageFinished(viewport))
        return;
    // After a hit in the super special the usual end message is withheld. The countdown falls by
    // one per call, so it runs with the drawing and not with the ticks, and reaching 0 ends the
    // stage for both players at once. The test for a value above 0 first keeps that from happening
    // again on later frames.
    if (gboSuperSpecialOpponentHit) {
        if (gnSuperSpecialHitCountdown > 0 && --gnSuperSpecialHitCountdown == 0) {
            gboStageOver = TRUE;
            gnEndCountdown[0] = gnEndCountdown[1] = 0;
        }
        return;
    }
    DrawStageEndMessage(viewport);
}

QV_RECT ScreenRect()
{
    return {0, 0, static_cast<std::int16_t>(d2d->Width), static_cast<std::int16_t>(d2d->Height)};
}

// A sprite of the whole screen's height scaled by t and of the given share of its width, centred.
void DrawCentredSprite(const QV_BLIT_RECT& source, QV_TEXTURE* texture, std::int32_t widthShare, std::int32_t t,
                       BYTE alpha)
{
    if (d2d == nullptr)
        return;
    // The height is scaled by t here but the width is not, so callers pass a share already
    // multiplied by t to keep the proportions. On a 640 by 480 screen a share of 0.6 with t at 1.0
    // gives 384 by 480, placed at x 128, y 0.
    const auto width = static_cast<std::int16_t>(QvFixedMul(widthShare, static_cast<std::int32_t>(d2d->Width)));
    const auto height = static_cast<std::int16_t>(QvFixedMul(t, static_cast<std::int32_t>(d2d->Height)));
    const QV_BLIT_RECT destination{static_cast<std::int16_t>((static_cast<int>(d2d->Width) - width) / 2),
                                   static_cast<std::int16_t>((static_cast<int>(d2d->Height) - height) / 2), width,
                                   height};
    const BYTE colour[4] = {255, 255, 255, alpha};
    QvPolyAlphaBlit(&source, &destination, texture, colour, BLIT_TO_FRONT, 0, 0, 0, 0, nullptr, 0);
}

void DrawStartSigns()
{
    // At most one of the three is drawn, the wait text taking precedence over the digit and the
    // digit over the sign.
    if (PlayerWaitingToStart(0))
        DrawStartWaitText(0);
    else if (PlayerCountingDown(0))
        DrawCountdownDigit(0);
    else if (PlayerShowingGo(0))
        DrawStartSign(0);
}

// The horizon stays centred on the camera, raised by the stage's horizon height; the height
// comes from the stage's file as it stands, so the sum wraps as the engine's sums do.
void FollowWithHorizon(QV_ACTOR* camera)
{
    if (!gboHorizonModel || gpHorizonActor == nullptr)
        return;
    // Only the position row is written, so the horizon keeps its own orientation while the camera
    // turns. The camera's world matrix must already be up to date, which DispRenderGame sees to
    // just before.
    gpHorizonActor->LocalMatrix.m[3][0] = camera->WorldMatrix.m[3][0];
    gpHorizonActor->LocalMatrix.m[3][1] = WrapSum(camera->WorldMatrix.m[3][1], gHorizonSettings.nHorizonHeight);
    gpHorizonActor->LocalMatrix.m[3][2] = camera->WorldMatrix.m[3][2];
    QvUpdateActorAndAncestors(gpHorizonActor);
    QvUpdateActorTrackBlock(gpHorizonActor);
}

void UpdateCarActors()
{
    // In a super special outside the school every simulated car is updated, also those without a
    // viewport of their own; otherwise one car per viewport.
    const int cars = IsSuperSpecialStage() && !gboInRallySchool ? gnNumMechCars : gnNumViewports;
    for (int k = 0; k < cars && k < kMaxCars; ++k) {
        QV_ACTOR* body = ActorOfRef(gaCarDynamics[k].uBodyDummyActor);
        QV_ACTOR* second = ActorOfRef(gaCarDynamics[k].uBodyActor);
        QV_ACTOR* third = ActorOfRef(gaCarDynamics[k].uCarActor);
        // A car lacking either of these two actors is skipped whole, while the second one may be
        // missing on its own.
        if (body == nullptr || third == nullptr)
            continue;
        QvUpdateActorAndAncestors(body);
        QvUpdateActorAndAncestors(third);
        QvUpdateActorTrackBlock(body);
        if (second != nullptr)
            QvUpdateActorTrackBlock(second);
    }
}

// What QvRender3D is given for a viewport; no camera, nothing to render.
struct ViewportScene {
    QV_ACTOR* camera;
    QV_VIEWPORT_RECT rect;
    QV_ACTOR* body;
    QV_ACTOR* bodyActor;
};

// Outside the running stage and its pause a split screen draws one viewport, and the car its
// camera follows is the one drawn as the player's own.
ViewportScene PrepareViewport(int v, int viewports, bool stageStates, QV_ACTOR* camera)
{
    const bool splitScreen = gnNumViewports == 2;
    // Both the car index and the camera are checked below before gaCarDynamics is read.
    const int car = splitScreen && !stageStates ? GetCameraView(0) : v;
    const bool splitStage = viewports == 2 && stageStates;
    QvSetFullScreenOverlayPass(0);
    // With two viewports the overlay pass is left to the second, so it comes once per frame and
    // after both views; a single viewport always has it.
    QvSetFullScreenOverlayPass(!splitStage || v == 1);
    if (gboNetworkGame)
        NetPlay_DrawNameTags();
    if (camera == nullptr || gpWorldActor == nullptr || car < 0 || car >= kMaxCars)
        return {};
    const QV_RECT& r = gaViewportRect[v];
    return {camera, {r.x, r.y, r.width, r.height}, ActorOfRef(gaCarDynamics[car].uBodyDummyActor),
            ActorOfRef(gaCarDynamics[car].uBodyActor)};
}

void DrawDebugText(int v)
{
    QvDrawFpsOverlay();
    DrawCatsEyeDebugText(v);
    if (gboNetworkGame)
        NetPlay_DrawDebug();
}

// In a network race the wait after the start camera tells whether the host has started the race
// or this machine is waiting for it (as the new host, when the old one has left).
int StartWaitText(int player)
{
    // The host texts need all three: a network race, a wait counter that has run down to 0, and a
    // race not yet started.
    if (!gboNetworkGame || PlayerStartWaitCounter(player) != 0 || gboNetRaceStarted)
        return kStartWaitText;
    return gboNetHostMigrated ? kHostMigratedWaitText : kHostWaitText;
}

// The horizon's land ends where the stage's ground does: a camera beyond it sees past both, and
// there the frame shows the sky, not what earlier frames left.
void ClearToSky()
{
    QvSetBackgroundColour(gSky.auSkyColour);
    QvClearViewport();
}

}  // namespace

// Rewritten by DispRenderGame for each viewport it draws, before the overlays, tint and renderer
// use it.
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
    // Entry 0 is the single view, 1 and 2 the horizontal split, 3 and 4 the other split. The
    // second viewport of the latter gives 3 + 1 = 4.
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
        // Set before the welcome screen runs; DispRenderGame later leaves out the start signs on a
        // podium stage.
        boThisIsPodiumStage = gboFinaleDue;
        gaboFinaleReplayStarted[0] = gaboFinaleReplayStarted[1] = gaboFinaleReplayStarted[2] = FALSE;
        RunWelcomeScreen();
        return;
    }
    RunSchoolFrontend();
    if (IsDisplaySetUp())
        QvPresentFrame();
    // Either sign of completion will do: the front end's own report, or the value 6 in the low
    // three bits of the school state. Leaving returns to the main front end and has the game
    // handler initialise again.
    if (SchoolFrontendFinished() || (gpGame_Data->uSchoolState & 0x07) == kSchoolFrontendDone) {
        CloseSchoolFrontend();
        gboResetCarDamage = TRUE;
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
    // Drawing the race completes the switch to player two; while the flag is up, DispLeaveGame
    // neither resets the display nor draws over that turn.
    gboPlayerTwoDisplay = FALSE;
    if (gboInRallySchool)
        DrawSchoolMessage();
    // The pause is tested after the snapshot, and a frame in which it has just begun is not drawn
    // from here.
    TakeSnapshot();
    if (!PauseBegan())
        DispRenderGame(1, 1);
}

void DispRallySchool()
{
    // The bits from bit 5 up must hold at least 2, unless the intro pan has started: 0x45 >> 5 is
    // 2 and draws, 0x3F >> 5 is 1 and does not.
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
    else if (EndStageActive()) {
        DrawEndStageTint();
        DrawEndStagePage();
    }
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
    // A network race goes on behind the menu, so the other machines' cars are still placed between
    // ticks. Otherwise nothing is placed again here.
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
    // Until the fade is finished each call draws a frame, and DrawFadeOverlay in that frame moves
    // the fade on, which is what brings this branch about.
    if (IsFadeFinished()) {
        OutputDebugString("/n/n *******leaving the game********\n");
        // The switch to player two's turn sets up that turn's display inside the leaving tick;
        // the flag stays up until the race draws it, and that display is not this one's to reset.
        if (IsDisplaySetUp() && !(IsTwoPlayerAlternate() && gboPlayerTwoDisplay)) {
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
    if (IsFadeFinished())
        return;
    // Stepped before the hardware test, so that the fade also comes to its end where no overlay
    // can be drawn; DispLeaveGame waits for that end.
    const int level = StepFade();
    if (QvGetHardwareClass() == kNoFadeHardware || d2d == nullptr)
        return;
    // The level is 16.16: 0 gives alpha 255, full black, 0x8000 gives 255 - 127 = 128, and 0x10000
    // gives 0.
    const BYTE black[4] = {0, 0, 0, static_cast<BYTE>(255 - ((level * 255) >> 16))};
    QV_RECT screen = ScreenRect();
    QvFillPolyRect(nullptr, &screen, black);
}

void DrawStartWaitText(int player)
{
    if (player != 0 || gpOsdTitleFont == nullptr || d2d == nullptr)
        return;
    QvPrintTextScaled(0x8000, 0x4CCC, QvGetText(StartWaitText(player)), gpOsdTitleFont, &d2d->BackSurface, kWhite,
                      kCentredText);
}

void DrawCountdownDigit(int player)
{
    if (!PlayerCountingDown(player) || !PlayerCountdownNumberShown(player) || gpCountdownTexture == nullptr)
        return;
    // The number indexes a table of five, so anything outside 0 to 4 draws nothing. Number 2 takes
    // the 46 wide piece at x 104.
    const int number = gnCountdownNumber[player & 1];
    if (number < 0 || number >= static_cast<int>(std::size(kCountdownDigits)))
        return;
    // The elapsed part of the current step in 16.16, which scales both the digit's size and its
    // alpha.
    const std::int32_t t = QvFixedDiv(PlayerCountdownStepFrames(player) << 16, CountdownStepFrames() << 16);
    const CountdownDigit& digit = kCountdownDigits[number];
    const QV_BLIT_RECT source{digit.x, 0, digit.width, kCountdownDigitHeight};
    // The cast to a byte wraps: half way through a step 127 - 255 = -128 becomes 128, and at the
    // full step 255 - 255 gives 0.
    const BYTE alpha = static_cast<BYTE>(((255 * t) >> 16) - 255);
    DrawCentredSprite(source, gpCountdownTexture, QvFixedMul(t, kCountdownWidthShare), t, alpha);
}

void DrawStartSign(int player)
{
    if (!PlayerShowingGo(player) || gpStartSignTexture == nullptr)
        return;
    // The remainder runs from 0 to 19, so t goes from 1.0 down to 1/20 and does not reach 0. At
    // frame 5 it is 15/20: the sign covers 0.6 of the screen's width and 0.75 of its height, with
    // alpha 63.
    const std::int32_t t = ((kStartSignFrames - PlayerStartSignFrames(player) % kStartSignFrames) << 16) /
                           kStartSignFrames;
    if (gpStartSignTexture->pSurface == nullptr)
        return;
    const QV_RECT& size = gpStartSignTexture->pSurface->Rect;
    const QV_BLIT_RECT source{0, 0, size.width, size.height};
    const BYTE alpha = static_cast<BYTE>(((kOne - t) * 255) >> 16);
    DrawCentredSprite(source, gpStartSignTexture, QvFixedMul(t, kStartSignWidthShare), t, alpha);
}

void DrawEndStageTint()
{
    // In a split screen the tint follows the car that the first camera shows, which need not be
    // car 0.
    const int car = gnNumViewports == 2 ? GetCameraView(0) : 0;
    if (d2d == nullptr || car < 0 || car >= kMaxCars)
        return;
    QV_RECT screen = ScreenRect();
    DrawScreenTint(&gaCarDynamics[car], &gaCarMechanics[car], &screen);
}

void DispRenderGame(int present, int startSigns)
{
    const GAME_STATE state = GetGameState();
    // Cleared before the early return, so the count restarts even for a frame that is not drawn.
    guMechanicsTicks = 0;
    // A stage that could not be loaded has no track, cars or cameras to draw while the game
    // leaves it.
    if (gboPlayerSwitch || !IsStageDataLoaded())
        return;
    const bool stageStates = state == GAME_STATE_RACE || state == GAME_STATE_PAUSE;
    // Only the race and its pause are ever split; the school and the other states use one
    // viewport.
    const int viewports = stageStates && !gboInRallySchool ? gnNumViewports : 1;
    DrawFadeOverlay();
    for (int v = 0; v < viewports; ++v) {
        // What the viewport shows of the ticks' state (phases, times, cameras, cars) is read with
        // the ticks held back; only the rendering runs beside them.
        QvEnterCriticalSection();
        // Once per frame, so that both viewports show the same animation frame.
        if (v == 0)
            QvShowAnimatedTextureFrames();
        // Depth is cleared for each viewport, since the first view's depths would otherwise hide
        // parts of the second; the sky colour is laid down only before the first.
        QvClearZBuffer();
        if (viewports == 1 || v == 0)
            ClearToSky();
        gaViewportRect[v] = ViewportRectFor(v, viewports);
        CameraFieldOfView(v);
        QV_ACTOR* camera = gpCameraActor[v];
        if (camera != nullptr)
            QvSetCameraView(camera);
        if (state == GAME_STATE_RACE || state == GAME_STATE_SCHOOL || state == GAME_STATE_EXIT_PAN ||
            state == GAME_STATE_PAUSE)
            DrawStageOverlays(v, state);
        if (state == GAME_STATE_FINALE && !gboInRallySchool) {
            if (RallyOf(gpGame_Data->uRallyStage) == kWinningCountry && CreditsRunning())
                DrawCredits();
            else
                DrawPodium();
        }
        // FollowWithHorizon and the rendering below use the camera's world matrix, so it is
        // brought up to date before them.
        if (camera != nullptr)
            QvUpdateActorAndAncestors(camera);
        UpdateStageEffects();
        DrawSkyEffects(camera, v);
        // While the end-stage page is active DispEndStage has already drawn the tint over the
        // whole screen; a second one here would darken or colour the picture twice.
        if (!EndStageActive())
            DrawScreenTint(&gaCarDynamics[v], &gaCarMechanics[v], &gaViewportRect[v]);
        if (v == 0 && startSigns && !boThisIsPodiumStage)
            DrawStartSigns();
        if (camera != nullptr)
            FollowWithHorizon(camera);
        // The first pass updates the cars for both viewports, before either is rendered.
        if (v == 0)
            UpdateCarActors();
        DrawSceneEffects(v);
        if (gboOsdDebug && gboNetworkGame)
            NetPlay_DrawLines();
        // Gathers the camera, rectangle and car actors while the ticks are still held back, so
        // that the renderer call after the critical section needs no further look at the car
        // records.
        const ViewportScene scene = PrepareViewport(v, viewports, stageStates, camera);
        QvExitCriticalSection();
        if (scene.camera != nullptr)
            QvRender3D(gpWorldActor, scene.camera, &scene.rect, scene.body, scene.bodyActor, v);
        if (gboOsdDebug)
            DrawDebugText(v);
    }
    if (present)
        QvFlipWithPacing();
    // Lowered only after the flip, matching the raise in TakeSnapshot or DispPauseGame.
    QvSetRenderBusy(0);
}
