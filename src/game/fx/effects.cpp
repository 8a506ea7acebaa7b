/*
 * Sequences the stage's effect modules and keeps the per-car copy of state that frame drawing
 * reads. InitialiseStageEffects prepares shadows, particles, weather, lights and sparks and fills
 * gaEffectCarView; after that TickStageEffects emits particles with the game tick and
 * SnapshotStageEffects refreshes the car views for a frame. UpdateStageEffects then moves shadows,
 * weather, sparks and lamps, and the sky and scene functions draw one viewport each. Pausing stops
 * the frame updates while drawing goes on. The inverse screen sizes set up at the start are needed
 * by ProjectPointToScreen.
 */
#include "game/fx/effects.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/3dcap.h"
#include "engine/3d/actor.h"
#include "engine/3d/light.h"
#include "engine/3d/line.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/surf.h"
#include "game/car/carrecords.h"
#include "game/car/damageparts.h"
#include "game/car/gamebits.h"
#include "game/car/impactdamage.h"
#include "game/flow/cockpit.h"
#include "game/flow/gamecam.h"
#include "game/flow/gameservices.h"
#include "game/flow/gamestates.h"
#include "game/flow/mechanics.h"
#include "game/flow/netplay.h"
#include "game/flow/race.h"
#include "game/flow/sstest.h"
#include "game/flow/stagecond.h"
#include "game/fx/effectdraw.h"
#include "game/fx/lights.h"
#include "game/fx/muddyup.h"
#include "game/fx/nightbeam.h"
#include "game/fx/particles.h"
#include "game/fx/shadows.h"
#include "game/fx/sky.h"
#include "game/fx/sparks.h"
#include "game/fx/tyremarks.h"
#include "game/fx/weather.h"

#include <algorithm>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr int kNoGlowHardwareClass = 3;
constexpr std::int32_t kNoDepth = -9999 * kOne;
constexpr std::int32_t kDebugLineReach = 2 * kOne;
constexpr std::uint8_t kDebugLineColour[4] = {255, 0, 0, 255};
// Doubling stays within a byte up to here: 125 gives 250, and anything above is set to 255, since
// 128 doubled would wrap to 0.
constexpr int kBrightestTint = 125;
constexpr int kPodiumPlaces = 3;

bool WeatherShown()
{
    return (gpGame_Data->Options.Graphics.uDisplayBits & GRAPHICS_WEATHER_EFFECTS) != 0;
}

bool Paused()
{
    return GetGameState() == GAME_STATE_PAUSE;
}

// The translation is the fourth row of the world matrix.
QV_VECTOR WorldPosition(const QV_ACTOR* actor)
{
    return {actor->WorldMatrix.m[3][0], actor->WorldMatrix.m[3][1], actor->WorldMatrix.m[3][2]};
}

bool CockpitShown(int player)
{
    return player >= 0 && player < kCockpitPlayers && gaCockpit[player].boInteriorShown;
}

// Position, axes, corners and ground normal come from the previous-pose fields, while the physics
// up vector, ground heights and speed come from the current ones. Mixing the two sets up would
// pull effects away from the drawn car.
void CopyCarView(int car)
{
    const CAR_DYNAMICS& dynamics = gaCarDynamics[car];
    EFFECT_CAR_VIEW& view = gaEffectCarView[car];
    view.vPosition = dynamics.vPrevPosition;
    view.vForward = dynamics.avPrevRow[0];
    view.vUp = dynamics.avPrevRow[1];
    view.vPhysicsUp = dynamics.avRow[1];
    view.vGroundNormal = dynamics.vPrevNormal;
    std::int64_t ground = 0;
    for (int c = 0; c < kCarCorners; ++c) {
        view.avCorner[c] = dynamics.avPrevCorner[c];
        view.anGroundHeight[c] = dynamics.anGroundHeight[c];
        view.auCornerClear[c] = dynamics.auCornerClear[c];
        if (c < kCarWheels)
            ground += dynamics.anGroundHeight[c];
    }
    // The heights are summed in 64 bits because several 16.16 values could overflow 32, and the
    // wheels alone count, not the other corners.
    view.nGroundHeight = static_cast<std::int32_t>(ground / kCarWheels);
    view.nSpeed = dynamics.nSpeed;
    view.nNightEvent = dynamics.nNightEvent;
    view.Sparks = gaSparkEmitter[car];
    // Only slots 0 and 1 have a player's camera, so the camera fields of higher slots are not
    // filled here.
    if (car < 2) {
        CameraHeadingToTarget(&view.nCameraHeading, car);
        view.boCarCamera = IsCarCameraKind(car);
        view.boCameraCut = gboCameraCutLastTick[car];
    }
}

// The podium's places in the order the finale starts their runs: each shows a shadow once its
// run has begun. Every run is driven by car slot 0, so a place's car is its own actor set's, which
// stays on the podium after the run; the slot's record holds only the car of the run under way.
void DrawPodiumShadows(int viewport)
{
    // Runs from the last place down and stops at the first whose run has not begun: with just
    // place 2 started, one shadow is drawn.
    for (int place = kPodiumPlaces - 1; place >= 0 && gaboFinaleReplayStarted[place]; --place)
        DrawObjectShadow(gaCarActorSets[place].pCar, viewport);
}

QV_VECTOR DebugPoint(const QV_VECTOR& position, const QV_VECTOR& forward)
{
    return {position.x + QvFixedMul(forward.x, kDebugLineReach), position.y + QvFixedMul(forward.y, kDebugLineReach),
            position.z + QvFixedMul(forward.z, kDebugLineReach)};
}

}  // namespace

std::int32_t gboGlowEffects = 0;
std::int32_t gnInverseScreenWidth = 0;
std::int32_t gnInverseScreenHeight = 0;
EFFECT_CAR_VIEW gaEffectCarView[kMaxCars] = {};

void SetGlowEffectsEnabled()
{
    // LoadHeadGlowTextures reads this flag, so it has to be set before the glow textures are
    // loaded.
    gboGlowEffects = QvCanBlendInvSrcColor() && QvGetHardwareClass() != kNoGlowHardwareClass ? 1 : 0;
}

void InitialiseStageEffects(QV_ACTOR* camera)
{
    QvLog("InitialiseShadows");
    InitialiseShadows();
    QvLog("InitializeEffects");
    InitializeEffects();
    if (WeatherShown()) {
        QvLog("InitialiseWeather");
        InitialiseWeather(camera, GetStageWeather(), GetStageWeatherSeverity());
        QvLog(QvFormatString("Weather : %d Severity : %d", gWeather.nKind, gWeather.nSeverity));
    } else {
        // Cleared by hand because InitialiseWeather, skipped in this branch, is not there to set
        // the new stage's state.
        gboHeavyRain = FALSE;
        // Nor any weather of the stage before: a flash or a thunderclap it ended in would go on
        // being drawn or heard here, where nothing moves it on.
        gWeather.boSetUp = false;
    }
    // When two players alternate, the lamps of two cars are prepared whatever the number of
    // simulated cars, so the second player's car has its lamps ready too.
    const int lit = !gboInRallySchool && IsTwoPlayerAlternate() ? 2 : gnNumMechCars;
    for (int car = 0; car < lit && car < kMaxCars; ++car) {
        QvLog("InitialiseAllLights");
        InitialiseAllLights(&gaCarDynamics[car], car);
    }
    QvLog("InitialiseSparks");
    InitialiseSparks();
    if (d2d != nullptr && d2d->Width != 0 && d2d->Height != 0) {
        // At a width of 640 this is 102 in 16.16, so a screen x of 320.0 later becomes about
        // 0.498. Without a display size the earlier values stay.
        gnInverseScreenWidth = QvFixedDiv(kOne, static_cast<std::int32_t>(d2d->Width) * kOne);
        gnInverseScreenHeight = QvFixedDiv(kOne, static_cast<std::int32_t>(d2d->Height) * kOne);
    }
    // Fills every slot once, so that a frame drawn before the first snapshot does not read the
    // last stage's cars.
    for (int car = 0; car < kMaxCars; ++car)
        CopyCarView(car);
}

void TickStageEffects()
{
    EmitAllEffects();
    if (IsBonusBit(37, 7))
        UpdateNightSky();
}

// The fraction is passed on to place the particles between ticks; the car views are copied as they
// stand, so the cars must be posed first.
void SnapshotStageEffects(std::int32_t fraction)
{
    guEffectTint = static_cast<std::uint32_t>(QvGetModelTint());
    for (int car = 0; car < gnNumMechCars && car < kMaxCars; ++car) {
        InterpolateEffectParticles(car, fraction);
        SnapshotTyreMarks(car);
        CopyCarView(car);
    }
}

void UpdateStageEffects()
{
    if (Paused())
        return;
    UpdateCarShadows();
    if (WeatherShown()) {
        UpdateWindGusts();
        UpdateWeatherDensity();
        UpdateLightning();
    }
    MuddyUp_PaintSpread();
    for (int car = 0; car < gnNumMechCars && car < kMaxCars; ++car) {
        // Sparks are emitted for each car inside the loop and moved once for all of them after it;
        // calling Sparks_Update in the loop would move them once per car.
        Sparks_Emit(car);
        UpdateCarLights(&gaCarDynamics[car], &gaCarMechanics[car], car);
    }
    Sparks_Update();
}

void DrawSkyEffects(QV_ACTOR* camera, int viewport)
{
    // Comes before the early returns, so the rain or snow that DrawSceneEffects draws later still
    // moves in a two-player game, where the sky layer is skipped.
    if (!Paused() && WeatherShown())
        UpdateWeatherParticles(camera, viewport);
    if (camera == nullptr || d2d == nullptr)
        return;
    const QV_RECT screen{0, 0, static_cast<std::int16_t>(d2d->Width), static_cast<std::int16_t>(d2d->Height)};
    const QV_VECTOR centre = WorldPosition(camera);
    if (IsTwoPlayerGame() && !gboInRallySchool)
        return;
    if (WeatherShown()) {
        const int weather = GetStageWeather();
        // Sunny weather by day gets the sun flare and by night the night sky; other weather gets
        // neither.
        if (GetStageTimeOfDay() != kTimeOfDayNight && weather == WEATHER_SUN)
            DrawSunFlare(screen, camera, centre);
        else if (weather == WEATHER_SUN)
            DrawNightSky(screen, camera, centre);
    }
    DrawNightEventBeam(screen, camera, viewport);
}

void DrawScreenTint(CAR_DYNAMICS* dynamics, CAR_MECHANICS* mechanics, QV_RECT* rect)
{
    if (dynamics == nullptr || mechanics == nullptr || rect == nullptr)
        return;
    const int slot = dynamics->nSlot & 7;
    const int alpha = guCarDisplayByte[slot];
    if (alpha == 0)
        return;
    // The usual tint is black at twice the car's display byte, so 100 gives an alpha of 200. The
    // night recovery below replaces it with white at the undoubled value.
    BYTE colour[4] = {0, 0, 0, static_cast<BYTE>(alpha > kBrightestTint ? 255 : 2 * alpha)};
    if (mechanics->boNightRecovery) {
        colour[0] = colour[1] = colour[2] = 255;
        colour[3] = static_cast<BYTE>(alpha);
    }
    QvFillPolyRect(nullptr, rect, colour);
}

void DrawSceneEffects(int viewport)
{
    for (int car = 0; car < gnNumMechCars && car < kMaxCars; ++car) {
        // A player looking out of the cockpit interior does not see the sparks of their own car,
        // though the other viewport still does.
        if (!(car == viewport && CockpitShown(viewport)))
            Sparks_Draw(car);
    }
    DrawAllEffects(viewport);
    if (WeatherShown())
        DrawWeatherParticles(viewport);
    for (int car = 0; car < gnNumMechCars && car < kMaxCars; ++car)
        DrawCarLightBeams(&gaCarDynamics[car], &gaCarMechanics[car], viewport);
    DrawCarShadows(viewport);
    // Drawn with the first viewport only, so a split screen does not flash twice in one frame.
    if (viewport == 0)
        DrawLightningFlash();
    if (boThisIsPodiumStage)
        DrawPodiumShadows(viewport);
    else if ((gpGame_Data->uMode & MODE_GAME_MASK) == GAME_MODE_CHAMPIONSHIP && IsSuperSpecialStage())
        UpdatePullActor();
    if (IsBonusBit(39, 2))
        DrawNetworkDebugLines();
}

// The offset is added along the world axes. A point behind the camera gives a negative depth but
// out is still written, so callers must test the depth first; without both actors out is left
// untouched.
std::int32_t ProjectPointToScreen(const QV_ACTOR* actor, const QV_ACTOR* camera, std::int32_t out[2],
                                  const QV_VECTOR* offset)
{
    if (actor == nullptr || camera == nullptr)
        return kNoDepth;
    QV_VECTOR point = WorldPosition(actor);
    if (offset != nullptr)
        point = {point.x + offset->x, point.y + offset->y, point.z + offset->z};
    std::int32_t screen[2];
    ProjectSkyPoint(screen, point, camera);
    out[0] = QvFixedMul(screen[0], gnInverseScreenWidth);
    out[1] = QvFixedMul(screen[1], gnInverseScreenHeight);
    // The camera's third matrix row is its viewing direction, so the dot product with the vector
    // from the eye is the depth.
    const QV_VECTOR axis{camera->WorldMatrix.m[2][0], camera->WorldMatrix.m[2][1], camera->WorldMatrix.m[2][2]};
    const QV_VECTOR eye = WorldPosition(camera);
    const QV_VECTOR seen{point.x - eye.x, point.y - eye.y, point.z - eye.z};
    return QvVecDot(&axis, &seen);
}

void DrawNetworkDebugLines()
{
    if (!gboNetworkGame)
        return;
    const QV_ACTOR* body = ActorOfRef(gaCarDynamics[0].uBodyDummyActor);
    if (body == nullptr)
        return;
    // Both ends of a line sit 2.0 ahead of their cars along the forward axis, not at the cars'
    // centres.
    const QV_VECTOR own =
        DebugPoint(WorldPosition(body), {body->WorldMatrix.m[0][0], body->WorldMatrix.m[0][1], body->WorldMatrix.m[0][2]});
    for (int n = 0; n < kNetPlayers; ++n) {
        if (!IsNetworkSlotActive(n))
            continue;
        const NET_REMOTE_CAR& remote = gaNetRemoteCar[n];
        const QV_VECTOR other = DebugPoint(remote.vPosition, remote.avRow[0]);
        QvDrawLine(&own, &other, kDebugLineColour, nullptr);
        QvDrawLine(&other, &own, kDebugLineColour, nullptr);
    }
}
