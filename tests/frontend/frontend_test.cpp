#include "frontend/frontend.h"

#include "common/gamedata.h"
#include "common/gameinfo.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display.h"
#include "engine/sys/heap.h"
#include "engine/sys/language.h"
#include "engine/sys/main.h"
#include "engine/sys/timer.h"
#include "frontend/startup.h"
#include "host/win32/window.h"
#include "mkdata/home.h"
#include "mkdata/settings.h"
#include "mkdata/startup.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// The demo home with the front end's first screen, a game window and fresh heaps.
class FrontendStart : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mkdata::WriteDemoHome(mHome.path()));
        ASSERT_TRUE(mkdata::WriteFrontendScreen(mHome.path()));
        QvInitialiseTempHeap(0x300000);
        QvInitialiseHeap(0xE80000);
        ASSERT_TRUE(InitGameWindow(nullptr, &ghMainWindow, "Quorvel Rally", QvWindowProc));
        gfIsActive = TRUE;
    }

    void TearDown() override
    {
        QvReleaseDirectDrawOnReset();
        QvCallAllDestructors();
        if (IsWindow(ghMainWindow))
            DestroyWindow(ghMainWindow);
        ghMainWindow = nullptr;
        UnregisterClass("Quorvel Rally", nullptr);
    }

    // The 8-bit index at (x, y) of a display surface.
    static BYTE PixelAt(QV_SURFACE& surface, int x, int y)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        EXPECT_EQ(surface.lpSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        const BYTE value = static_cast<const BYTE*>(desc.lpSurface)[y * desc.lPitch + x];
        EXPECT_EQ(surface.lpSurface->Unlock(nullptr), DD_OK);
        return value;
    }

    static int PixelsOf(QV_SURFACE& surface, int y0, int y1, BYTE index)
    {
        int count = 0;
        for (int y = y0; y <= y1; ++y) {
            for (int x = 0; x < 640; ++x)
                count += PixelAt(surface, x, y) == index ? 1 : 0;
        }
        return count;
    }

    // The wParam of the quit message waiting in the queue, or -1 without one.
    static int QuitCode()
    {
        MSG message{};
        if (!PeekMessage(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
            return -1;
        return static_cast<int>(message.wParam);
    }

    TempHome mHome;
};

TEST_F(FrontendStart, TheFirstFrameShowsThePictureWithTheTextsAndSettingsLoadedAndTheNextDrawsTheHelpLine)
{
    FrontendFrame();
    ASSERT_NE(d2d, nullptr);
    EXPECT_EQ(d2d->Width, 640u);
    EXPECT_EQ(d2d->Height, 480u);
    EXPECT_EQ(d2d->Depth, 8u);
    const BYTE sky = PixelAt(d2d->PrimarySurface, 320, 100);
    EXPECT_GE(sky, mkdata::kRampStart) << "the picture is on the screen at once";
    EXPECT_EQ(PixelAt(d2d->BackSurface, 320, 100), sky);
    EXPECT_STREQ(QvGetText(253), "QUORVEL RALLY DEMO");
    EXPECT_EQ(pGameInfo->uMagic, GAME_INFO_MAGIC);
    EXPECT_EQ(gnFrontendFrameState, 2);
    EXPECT_TRUE(QvIsTimerRunning());
    EXPECT_TRUE(gboInFrontend);

    FrontendFrame();
    EXPECT_GT(PixelsOf(d2d->PrimarySurface, 460, 479, mkdata::kInkGrey), 100) << "the help line, presented";
    EXPECT_EQ(PixelsOf(d2d->PrimarySurface, 400, 455, mkdata::kInkGrey), 0);
    EXPECT_EQ(gnTicksSinceDraw, 1);
}

TEST_F(FrontendStart, TheFirstTickHandsOverToAOneStageTimeTrialAndLeavingSavesTheSettingsAndResetsTheScreen)
{
    FrontendFrame();
    gpGame_Data->uRallyStage = 0x35;
    FrontendTimerTick();
    EXPECT_FALSE(gboInFrontend);
    EXPECT_TRUE(gboGoIntoGame);
    EXPECT_EQ(gnTicksSinceDraw, 0);
    EXPECT_EQ(gpGame_Data->uMode & MODE_GAME_MASK, GAME_MODE_TIME_TRIAL);
    EXPECT_EQ(gpGame_Data->uRallyStage, 0);
    EXPECT_EQ(gpGame_Data->StageSet.uStageMask, 1);
    EXPECT_EQ(gpGame_Data->Options.Graphics.uScreenSize, pGameInfo->Options.Graphics.uScreenSize)
        << "the game takes the front end's options";

    gpGame_Data->uRallyStage = 0x35;
    FrontendTimerTick();
    EXPECT_EQ(gpGame_Data->uRallyStage, 0x35) << "ticks after the hand-over choose nothing again";

    LeaveFrontend();
    EXPECT_TRUE(mHome.Exists("c/qvrally/save/zeVurud.cfg"));
    EXPECT_EQ(d2d->PrimarySurface.lpSurface, nullptr);
    EXPECT_FALSE(QvIsTimerRunning());
    EXPECT_FALSE(gboFirstGameFrame);
}

// A settings file found at the start that holds a championship or a rally starts that game, from
// its first stage, at its skill level.
TEST_F(FrontendStart, ASettingsFileWithAChampionshipStartsTheChampionship)
{
    ASSERT_TRUE(mkdata::WriteGameSettings(mHome.path(), GAME_MODE_CHAMPIONSHIP, 0));
    FrontendFrame();
    FrontendTimerTick();
    EXPECT_EQ(gpGame_Data->uMode & MODE_GAME_MASK, GAME_MODE_CHAMPIONSHIP);
    EXPECT_EQ(gpGame_Data->Options.uLanguageSkill & OPTIONS_SKILL_MASK, 0);
    EXPECT_EQ(gpGame_Data->uRallyStage, 0);
}

TEST_F(FrontendStart, WhenTheGameComesBackTheRunEndsWithTheGamesDataSaved)
{
    SetupPathsFromRegistry();
    gboInFrontend = TRUE;
    gboReturnedFromGame = TRUE;
    gboFrontendReinit = 1;
    gpGame_Data->Options.uMainMenuPosition = 4;
    FrontendFrame();
    EXPECT_EQ(QuitCode(), 0);
    EXPECT_EQ(pGameInfo->Options.uMainMenuPosition, 4);
    EXPECT_TRUE(mHome.Exists("c/qvrally/save/zeVurud.cfg"));
}

// Without a font or its English texts the front end cannot start: the run ends with a failure
// code through the normal shut-down instead of going on (or, for the texts, starting again every
// frame).
TEST_F(FrontendStart, AMissingFontOrEnglishTextEndsTheRunWithAFailureCode)
{
    struct Case {
        const char* file;
        const char* report;
    };
    constexpr Case kCases[] = {
        {"d/new_fe/FONTS/GR_INFO.FON", "Front-end font FONTS\\GR_INFO.FON not found"},
        {"d/new_fe/language/english.txt", "The front end's English texts could not be loaded"},
    };
    for (const Case& c : kCases) {
        ASSERT_TRUE(mkdata::WriteFrontendScreen(mHome.path()));
        std::filesystem::remove(mHome.path() + "/" + c.file);
        gboFrontendReinit = 1;
        ReportCapture reports;
        FrontendFrame();
        EXPECT_TRUE(reports.Has(c.report)) << c.file << "\n" << reports.Text();
        EXPECT_EQ(QuitCode(), 1) << c.file;
        EXPECT_EQ(gboFrontendReinit, 1) << c.file;
        EXPECT_FALSE(QvIsTimerRunning()) << c.file;
        QvResetAll();
    }
}

}  // namespace
