#include "game/fx/lights.h"

#include "common/gamedata.h"
#include "engine/3d/actor.h"
#include "engine/3d/light.h"
#include "engine/sys/heap.h"
#include "game/flow/stagecond.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(StageLights, TheStagesLightColoursBecomeTheAmbientStates)
{
    ClearInGameData(gpGame_Data);
    InitialiseStageLights();
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ(std::memcmp(QvGetAmbientColour(kind), gaTrackLightColours[kind], 4), 0) << kind;
}

TEST(StageLights, TheSceneLightIsOneWhitePointLightUnderTheWorld)
{
    QvInitialiseHeap(1u << 20);
    QvCreateWorldActor();
    const std::uint32_t before = guNumLights;
    CreateSceneLight();
    ASSERT_EQ(guNumLights, before + 1);
    QV_ACTOR* light = gpWorldActor->pChild;
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->LocalMatrix.m[3][0], 100 << 16);
    EXPECT_EQ(light->LocalMatrix.m[3][1], 100 << 16);
    EXPECT_EQ(light->LocalMatrix.m[3][2], 100 << 16);
}

}  // namespace
