#include "game/flow/gamedisp.h"

#include "engine/3d/actor.h"
#include "engine/3d/ff.h"
#include "engine/3d/rendrobj.h"
#include "game/car/carrecords.h"
#include "game/flow/gamecam.h"
#include "game/flow/gamestates.h"
#include "game/flow/netplay.h"
#include "game/flow/stagefiles.h"
#include "game/flow/stagestart.h"
#include "game/hud/osd.h"

#include "flow_fixture.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace flow_fixture;

namespace {

using Calls = std::vector<std::string>;

// A network race draws the name tags in every viewport; the display's debug switch adds the
// network lines before the scene and the debug text after it.
TEST_F(FlowTest, ANetworkRaceDrawsItsNameTagsAndWithTheDebugSwitchItsOverlays)
{
    StartTimeTrial();
    InitStage();
    DispInitStage();
    ASSERT_TRUE(IsStageDataLoaded());
    gboNetworkGame = 1;
    DispRenderGame(0, 0);
    EXPECT_EQ(gNetCalls, Calls{"name tags"});

    gNetCalls.clear();
    gboOsdDebug = TRUE;
    DispRenderGame(0, 0);
    EXPECT_EQ(gNetCalls, (Calls{"lines", "name tags", "debug"}));

    gNetCalls.clear();
    gboNetworkGame = 0;
    DispRenderGame(0, 0);
    EXPECT_TRUE(gNetCalls.empty());
    gboOsdDebug = FALSE;
}

// The horizon stays over the camera, raised by the stage's horizon height; a damaged height at
// either end of the range wraps as the engine's sums do instead of overflowing.
TEST_F(FlowTest, TheHorizonFollowsTheCameraRaisedByTheStagesHeight)
{
    StartTimeTrial();
    InitStage();
    DispInitStage();
    QV_ACTOR* const camera = gpCameraActor[0];
    ASSERT_NE(camera, nullptr);
    QV_ACTOR* const savedHorizon = gpHorizonActor;
    const BOOL savedModel = gboHorizonModel;
    const std::int32_t savedHeight = gHorizonSettings.nHorizonHeight;
    // Above the ground, so that the highest height goes past the end of the range.
    camera->LocalMatrix.m[3][1] = 3 * QV_FIXED_ONE;
    gpHorizonActor = QvCreateActor(nullptr);
    gboHorizonModel = TRUE;
    using Limits = std::numeric_limits<std::int32_t>;
    for (std::int32_t height : {-7 * QV_FIXED_ONE, Limits::max(), Limits::min()}) {
        gHorizonSettings.nHorizonHeight = height;
        DispRenderGame(0, 0);
        ASSERT_EQ(camera->WorldMatrix.m[3][1], 3 * QV_FIXED_ONE);
        EXPECT_EQ(gpHorizonActor->LocalMatrix.m[3][0], camera->WorldMatrix.m[3][0]) << height;
        EXPECT_EQ(gpHorizonActor->LocalMatrix.m[3][1], WrapSum(camera->WorldMatrix.m[3][1], height)) << height;
        EXPECT_EQ(gpHorizonActor->LocalMatrix.m[3][2], camera->WorldMatrix.m[3][2]) << height;
    }
    gpHorizonActor = savedHorizon;
    gboHorizonModel = savedModel;
    gHorizonSettings.nHorizonHeight = savedHeight;
}

// Outside the running stage a split screen draws one viewport, whose camera may follow either
// player's car (the end-of-stage replay turns to player two's): the car it follows is the one the
// renderer draws as the player's own, lit by the day and not blended. With one screen it is
// always the first car.
TEST_F(FlowTest, OutsideTheRaceASplitScreenRendersTheFollowedCarAsTheOwnCar)
{
    StartTimeTrial();
    InitStage();
    DispInitStage();
    ASSERT_NE(gpCameraActor[0], nullptr);
    const GAME_STATE state = GetGameState();
    ASSERT_TRUE(state != GAME_STATE_RACE && state != GAME_STATE_PAUSE) << state;
    QV_ACTOR* body[2];
    QV_ACTOR* second[2];
    for (int k = 0; k < 2; ++k) {
        body[k] = QvCreateActor(nullptr);
        second[k] = QvCreateActor(nullptr);
        gaCarDynamics[k].uBodyDummyActor = RefOfActor(body[k]);
        gaCarDynamics[k].uBodyActor = RefOfActor(second[k]);
    }
    struct Case {
        int viewports;
        int followed;
        int drawn;
    };
    for (const Case& c : {Case{2, 1, 1}, Case{2, 0, 0}, Case{1, 1, 0}}) {
        gnNumViewports = c.viewports;
        SetCameraTarget(0, 0, 0, c.followed);
        ASSERT_EQ(GetCameraView(0), c.followed);
        DispRenderGame(0, 0);
        EXPECT_EQ(gFrame.car, body[c.drawn]) << c.viewports << " viewports following car " << c.followed;
        EXPECT_EQ(gFrame.car2, second[c.drawn]) << c.viewports << " viewports following car " << c.followed;
    }
    SetCameraTarget(0, 0, 0, 0);
}

}  // namespace
