/*
 * Runs the night event for a viewport's car from its counter, nNightEvent. While the counter is
 * positive, DrawNightEventBeam saves the slot light's offset and moves it aside, once. While it is
 * negative, BeginHold relights the car on the first call, and each call draws the beam and,
 * without rain or snow, the sparkles. When a held car's counter is no longer negative, EndHold
 * ends the hold and clears both flags, which readies the record for the next event.
 */
#include "game/fx/nightbeam.h"

#include "engine/3d/actor.h"
#include "engine/3d/light.h"
#include "engine/3d/line.h"
#include "engine/3d/model.h"
#include "engine/3d/tri.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/rand.h"
#include "game/car/gamebits.h"
#include "game/flow/stagecond.h"
#include "game/fx/effects.h"
#include "game/fx/weather.h"

#include <algorithm>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr std::int32_t kLightAside = -10 * kOne;
constexpr int kFadeInSeconds = 6;
constexpr std::int32_t kBeamBack = 3 * kOne;
constexpr std::int32_t kBeamHalfWidth = kOne;
constexpr std::int32_t kBeamBelow = kOne;
constexpr std::int32_t kBeamAbove = 10 * kOne;
constexpr std::uint8_t kPlainDeviceBeam = 210;
constexpr int kPlainHardwareClass = 0;
constexpr int kSpawnDelay = 8;
constexpr std::int32_t kSparkleReach = 117965;   // 1.8
constexpr std::int32_t kSparkleStart = 10 * kOne;
constexpr std::int32_t kSparkleRise = 45875;     // 0.7
constexpr std::int32_t kSparkleTop = 20 * kOne;
constexpr std::int32_t kSparkleDrop = 30 * kOne;
constexpr std::int32_t kSparkleLength = 2 * kOne;
constexpr std::uint8_t kSparkleColour[4] = {255, 255, 255, 150};
constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};

int gnSpawnDelay = 0;

// Shading maps the dot product of normal and light from -1..1 to 0..1: a vertex facing the light
// gets the full colour, one side-on half, one facing away black. Nothing is rotated here, so the
// light must be given in the space of the normals. Groups without normals take the plain colour,
// and only that path uses the colour's own alpha.
void ShadeModel(QV_MODEL* model, const std::uint8_t* colour, const QV_VECTOR& light, int shade)
{
    const D3DCOLOR plain = RGBA_MAKE(colour[0], colour[1], colour[2], colour[3]);
    const float lx = light.x / 65536.0f;
    const float ly = light.y / 65536.0f;
    const float lz = light.z / 65536.0f;
    for (QV_DETAIL_LEVEL& level : model->Detail) {
        for (QV_MATERIAL_GROUP* group = level.pFirstGroup; group; group = group->pNext) {
            for (std::uint32_t i = 0; i < group->uNumVertices; ++i) {
                D3DLVERTEX& vertex = group->pVertices[i];
                if (!shade || group->pNormals == nullptr) {
                    vertex.color = plain;
                    continue;
                }
                const D3DVECTOR& n = group->pNormals[i];
                const float c = std::clamp((n.x * lx + n.y * ly + n.z * lz + 1.0f) * 0.5f, 0.0f, 1.0f);
                vertex.color = RGBA_MAKE(static_cast<int>(colour[0] * c), static_cast<int>(colour[1] * c),
                                         static_cast<int>(colour[2] * c), 255);
            }
        }
    }
}

QV_VECTOR LightPosition(const QV_ACTOR* light)
{
    return {light->LocalMatrix.m[3][0], light->LocalMatrix.m[3][1], light->LocalMatrix.m[3][2]};
}

// The car's old vertex colours are not kept, which is why EndHold writes one flat ambient colour.
// The light's position is saved before it moves to the origin, and the offset from before the
// event goes back in.
void BeginHold(NIGHT_BEAM& beam, int car)
{
    const EFFECT_CAR_VIEW& view = gaEffectCarView[car];
    ShadeActorTreeColours(ActorOfRef(gaCarDynamics[car].uCarActor), kWhite, view.vUp, 1);
    if (QV_ACTOR* light = QvGetSlotLight(car)) {
        beam.vSavedLight = LightPosition(light);
        const QV_VECTOR origin{0, 0, 0};
        QvSetActorPosition(light, &origin);
    }
    QvSetSlotLightOffset(beam.nSavedOffset);
    beam.boActive = 1;
}

void EndHold(NIGHT_BEAM& beam, int car)
{
    ShadeActorTreeColours(ActorOfRef(gaCarDynamics[car].uCarActor), QvGetAmbientColour(4), QV_VECTOR{}, 0);
    if (QV_ACTOR* light = QvGetSlotLight(car))
        QvSetActorPosition(light, &beam.vSavedLight);
    beam.boActive = 0;
    beam.boStarted = 0;
}

void DrawBeam(const QV_ACTOR* camera, std::uint8_t alpha)
{
    // Dropping the vertical part before normalising keeps the beam upright and its distance the
    // same however the camera tilts.
    QV_VECTOR forward{camera->WorldMatrix.m[2][0], 0, camera->WorldMatrix.m[2][2]};
    QvVecNormalise(&forward, &forward);
    const QV_VECTOR& car = gaEffectCarView[0].vPosition;
    // Three units back along the view, toward the camera. The beam is two units wide and reaches
    // from one below to ten above.
    const QV_VECTOR middle{car.x - QvFixedMul(forward.x, kBeamBack), car.y, car.z - QvFixedMul(forward.z, kBeamBack)};
    const QV_VECTOR side{QvFixedMul(-forward.z, kBeamHalfWidth), 0, QvFixedMul(forward.x, kBeamHalfWidth)};
    const std::int32_t low = middle.y - kBeamBelow;
    const std::int32_t high = middle.y + kBeamAbove;
    const QV_VECTOR leftLow{middle.x - side.x, low, middle.z - side.z};
    const QV_VECTOR leftHigh{middle.x - side.x, high, middle.z - side.z};
    const QV_VECTOR rightLow{middle.x + side.x, low, middle.z + side.z};
    const QV_VECTOR rightHigh{middle.x + side.x, high, middle.z + side.z};
    const QV_VECTOR centreLow{middle.x, low, middle.z};
    const QV_VECTOR centreHigh{middle.x, high, middle.z};
    const bool plain = QvGetHardwareClass() == kPlainHardwareClass;
    // Hardware class 0 gets one even strength over the whole beam, at most 210; others get a
    // centre line that fades to nothing at both edges.
    const std::uint8_t centreAlpha = plain ? std::min(alpha, kPlainDeviceBeam) : alpha;
    const std::uint8_t edgeAlpha = plain ? centreAlpha : 0;
    const std::uint8_t centre[4] = {255, 255, 255, centreAlpha};
    const std::uint8_t edge[4] = {255, 255, 255, edgeAlpha};
    QvDrawTriangle(&leftLow, &centreLow, &centreHigh, edge, centre, centre);
    QvDrawTriangle(&leftLow, &centreHigh, &leftHigh, edge, centre, edge);
    QvDrawTriangle(&centreLow, &rightLow, &rightHigh, centre, edge, edge);
    QvDrawTriangle(&centreLow, &rightHigh, &centreHigh, centre, edge, centre);
}

void MoveSparkles(NIGHT_BEAM& beam, int car)
{
    const EFFECT_CAR_VIEW& view = gaEffectCarView[car];
    if (gnSpawnDelay > 0)
        --gnSpawnDelay;
    // A sparkle, once added, is never removed one by one, only sent round again, and it keeps the
    // x and z of its birth even if the car moves. The list stops growing at 200.
    if (gnSpawnDelay == 0 && beam.nSparkles < kBeamSparkles) {
        const int angle = QvRand() & QV_ANGLE_MASK;
        const std::int32_t reach = QvFixedMul(kSparkleReach, QvRandFraction());
        beam.avSparkle[beam.nSparkles++] = {view.vPosition.x + QvFixedMul(QvSin(angle), reach),
                                             view.nGroundHeight - kSparkleStart,
                                             view.vPosition.z + QvFixedMul(QvCos(angle), reach)};
        gnSpawnDelay = kSpawnDelay;
    }
    for (int i = 0; i < beam.nSparkles; ++i) {
        QV_VECTOR& sparkle = beam.avSparkle[i];
        sparkle.y += kSparkleRise;
        // A sparkle 20.1 above the ground drops by 30 to 9.9 below it and climbs again.
        if (sparkle.y > view.nGroundHeight + kSparkleTop)
            sparkle.y -= kSparkleDrop;
        const QV_VECTOR top{sparkle.x, sparkle.y + kSparkleLength, sparkle.z};
        QvDrawLine(&sparkle, &top, kSparkleColour, nullptr);
    }
}

}  // namespace

NIGHT_BEAM gaNightBeam[2] = {};

// At 25 ticks a second the fade takes 150 counts, so a counter of -75 gives 127. The counter must
// not be positive, as the cast would wrap the negative result.
std::uint8_t BeamAlpha(int counter, int ticksPerSecond)
{
    const int fadeIn = kFadeInSeconds * ticksPerSecond;
    if (counter < -fadeIn)
        return 255;
    return static_cast<std::uint8_t>(255 * -counter / fadeIn);
}

void ShadeActorTreeColours(QV_ACTOR* actors, const std::uint8_t* colour, const QV_VECTOR& light, int shade)
{
    for (QV_ACTOR* actor = actors; actor; actor = actor->pNext) {
        const std::uint32_t id = actor->uId & 0xFFF;
        // Actors numbered 0 or 6 in their low 12 bits keep their colours, but their children are
        // still visited.
        if (actor->nType == QV_ACTOR_MODEL && actor->pModel != nullptr && id != 0 && id != 6)
            ShadeModel(static_cast<QV_MODEL*>(actor->pModel), colour, light, shade);
        if (actor->pChild)
            ShadeActorTreeColours(actor->pChild, colour, light, shade);
    }
}

void DrawNightEventBeam(const QV_RECT&, QV_ACTOR* camera, int car)
{
    if (car < 0 || car >= 2 || camera == nullptr)
        return;
    NIGHT_BEAM& beam = gaNightBeam[car];
    const int counter = gaEffectCarView[car].nNightEvent;
    // Without boStarted a second call would save the moved-aside offset as the one to restore.
    if (counter > 0 && !beam.boStarted) {
        beam.nSavedOffset = QvGetSlotLightOffset();
        QvSetSlotLightOffset(kLightAside);
        beam.boStarted = 1;
    }
    if (counter < 0) {
        if (!beam.boActive)
            BeginHold(beam, car);
        // Drops the sparkles of an earlier hold, which only happens if a call sees the counter at
        // exactly -1.
        if (counter == -1) {
            beam.nSparkles = 0;
            gnSpawnDelay = 0;
        }
        DrawBeam(camera, BeamAlpha(counter, gboFiftyHertz ? 50 : 25));
        const int weather = GetStageWeather();
        if (weather != WEATHER_RAIN && weather != WEATHER_SNOW)
            MoveSparkles(beam, car);
    } else if (beam.boActive) {
        EndHold(beam, car);
    }
}
