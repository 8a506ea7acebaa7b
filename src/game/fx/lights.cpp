#include "game/fx/lights.h"

#include "engine/3d/actor.h"
#include "engine/3d/c3d.h"
#include "engine/3d/ff.h"
#include "engine/3d/light.h"
#include "engine/sys/debug.h"
#include "common/standin.h"
#include "game/flow/stagecond.h"

namespace {

constexpr std::int32_t kPointLight = 0;
constexpr std::int32_t kSceneLightDistance = 100 * QV_FIXED_ONE;

}  // namespace

CAR_LIGHT_STATE gCarLights[kMaxCars] = {};

void InitialiseStageLights()
{
    InitStageConditions();
    QvSetC3dDefaultColours(1);
    QvSetAmbientLightStates(gaTrackLightColours[0], gaTrackLightColours[1], gaTrackLightColours[2],
                            gaTrackLightColours[3], gaTrackLightColours[4], gaTrackLightColours[5]);
}

void CreateSceneLight()
{
    const QV_VECTOR position{kSceneLightDistance, kSceneLightDistance, kSceneLightDistance};
    const QV_ANGLES angles{};
    QvCreateLight(kPointLight, QV_FIXED_ONE, QV_FIXED_ONE, QV_FIXED_ONE, &position, &angles, gpWorldActor);
    QvLog("Lights initialised");
}

QV_STAND_IN void LoadHeadGlowTextures() {}

QV_STAND_IN void InitialiseAllLights(CAR_DYNAMICS* dynamics, int car) {}

QV_STAND_IN void UpdateCarLights(CAR_DYNAMICS* dynamics, CAR_MECHANICS* mechanics, int car) {}

QV_STAND_IN void DrawCarLightBeams(CAR_DYNAMICS* dynamics, CAR_MECHANICS* mechanics, int viewport) {}
