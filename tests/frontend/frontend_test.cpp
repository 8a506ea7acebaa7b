#include "frontend/frontend.h"

#include "common/gamedata.h"
#include "game/flow/gmhndlr.h"
#include "host/win32/window.h"

#include <gtest/gtest.h>

namespace {

TEST(FrontendFrame, HandsOverToAOneStageTimeTrialAndQuitsWhenTheGameComesBack)
{
    gpGame_Data->uRallyStage = 0x35;
    FrontendFrame();
    EXPECT_FALSE(gboInFrontend);
    EXPECT_TRUE(gboGoIntoGame);
    EXPECT_EQ(gpGame_Data->uMode & MODE_GAME_MASK, GAME_MODE_TIME_TRIAL);
    EXPECT_EQ(gpGame_Data->uRallyStage, 0);
    EXPECT_EQ(gpGame_Data->StageSet.uStageMask, 1);

    gboInFrontend = TRUE;
    FrontendFrame();
    MSG message{};
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
}

}  // namespace
