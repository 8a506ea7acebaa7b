#include "game/flow/gamedisp.h"

#include "game/flow/gamestates.h"
#include "game/flow/netplay.h"
#include "game/flow/stagestart.h"
#include "game/hud/osd.h"

#include "flow_fixture.h"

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

}  // namespace
