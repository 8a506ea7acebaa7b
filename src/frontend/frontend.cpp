#include "frontend/frontend.h"

#include "common/gamedata.h"
#include "common/gameinfo.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display.h"
#include "engine/sys/file.h"
#include "engine/sys/language.h"
#include "engine/sys/main.h"
#include "engine/sys/timer.h"
#include "frontend/startup.h"
#include "game/car/gamebits.h"
#include "game/flow/gmhndlr.h"
#include "host/win32/window.h"

#include <array>

namespace {

constexpr const char* kSource = "frontend";

constexpr int kLanguages = 5;
constexpr int kFrontendTextStrings = 254;
// The fifth slot takes the English file again.
constexpr std::array<const char*, kLanguages> kLanguageFiles = {
    "language\\english.txt", "language\\french.txt", "language\\german.txt", "language\\spanish.txt",
    "language\\english.txt",
};
constexpr int kUnofferedLanguage = 4;
constexpr UINT kTimerPeriodMs = 33;
constexpr int kTimeTrialCountries = 8;
constexpr UINT kTicksPerSecond = 43;
constexpr int kTickStateSlide = 2;
constexpr int kHelpLineText = 253;
constexpr int kHelpLineX = 320;
constexpr int kHelpLineY = 470;
constexpr int kCentredBothWays = 0x22;
// Without its English texts the front end cannot start; it ends the run with this code.
constexpr int kMissingTextsExitCode = 1;

char* gapLanguageBlocks[kLanguages] = {};
DWORD gauLanguageSizes[kLanguages] = {};

// FALSE when the English file did not load: then nothing is installed.
bool LoadFrontendLanguages()
{
    for (int i = 0; i < kLanguages; ++i) {
        gapLanguageBlocks[i] = static_cast<char*>(QvMallocLoadFile(kLanguageFiles[i], QV_PATH_CD));
        gauLanguageSizes[i] = gapLanguageBlocks[i] != nullptr ? QvGetLastFileSize() : 0;
    }
    if (gapLanguageBlocks[0] == nullptr)
        return false;
    QvInitialiseLanguageText(kLanguages, kFrontendTextStrings, gapLanguageBlocks, gauLanguageSizes);
    return true;
}

int GameInfoLanguage()
{
    return pGameInfo->Options.uLanguageSkill & OPTIONS_LANGUAGE_MASK;
}

void TakeSettings()
{
    InitialiseGameInfo(pGameInfo);
    LoadConfigFile();
    pGameInfo->uFlags &= static_cast<BYTE>(~GAME_FLAG_DEMO);
    if (GameInfoLanguage() == kUnofferedLanguage)
        pGameInfo->Options.uLanguageSkill &= static_cast<BYTE>(~OPTIONS_LANGUAGE_MASK);
}

// The least front end has no menu to go back to: the game's data is taken back and saved, and
// the run ends as the quit menu ends it.
void EndAfterGame()
{
    CopyGameDataToFrontendData(gpGame_Data, pGameInfo);
    SaveConfigFile();
    QvLog("!!! QUIT !!! QUIT !!! QUIT !!! QUIT !!! QUIT !!! QUIT !!! QUIT !!!");
    PostQuitMessage(0);
}

// FALSE while the initialisation is not finished.
bool ReinitialiseFrontend()
{
    const int first = !gboReturnedFromGame;
    if (!InitialiseFrontend(first))
        return false;
    ShowStartupPicture(first);
    if (!LoadFrontendLanguages()) {
        QvTryBoolFailed("The front end's English texts could not be loaded", __LINE__, kSource);
        PostQuitMessage(kMissingTextsExitCode);
        return false;
    }
    if (first)
        TakeSettings();
    QvSetLanguage(GameInfoLanguage());
    gnFrontendFrameState = 0;
    gboFrontendReinit = 0;
    return true;
}

void SetUpFrontend()
{
    gboNetworkGame = 0;
    QvSetActivateDispatch(0);
    gnFrontendFrameState = kTickStateSlide;
    gnFrontendTickState = kTickStateSlide;
    QvSetActivateDispatch(1);
    QvStartTimerprocedure(kTimerPeriodMs, FrontendTimerTick, kTicksPerSecond);
}

void RunFrontendFrameState()
{
    if (gnFrontendFrameState == 0) {
        SetUpFrontend();
        return;
    }
    if (gnTicksSinceDraw != 0)
        return;
    gnTicksSinceDraw = 1;
    FrontendDraw();
    QvPresentFrame();
}

}  // namespace

std::atomic<BOOL> gboInFrontend{TRUE};
std::atomic<BOOL> gboGoIntoGame{FALSE};
BYTE gboFrontendReinit = 1;
BOOL gboReturnedFromGame = FALSE;
BOOL gboFirstGameFrame = TRUE;
std::atomic<int> gnFrontendTickState{0};
std::atomic<int> gnFrontendFrameState{0};
std::atomic<int> gnTicksSinceDraw{0};

void SetUpFirstStageTimeTrial()
{
    GAME_INFO& info = *pGameInfo;
    info.uFlags &= static_cast<BYTE>(~GAME_FLAG_DEMO);
    info.uMode = GAME_MODE_TIME_TRIAL;
    info.uArrangement &= static_cast<BYTE>(~(ARRANGEMENT_PLAYERS_MASK | ARRANGEMENT_SECRET_STAGE_EVENT |
                                             ARRANGEMENT_SUPER_SPECIAL_EVENT | ARRANGEMENT_RALLY_SCHOOL));
    int rally = RallyOf(info.uRallyStage);
    int stage = StageOf(info.uRallyStage);
    if (rally >= kTimeTrialCountries || stage >= (info.aStageSets[rally].uStageCount & 0x0F))
        rally = stage = 0;
    info.uRallyStage = static_cast<BYTE>(rally | stage << 4);
    info.aStageSets[rally].uStageMask = static_cast<BYTE>(1 << stage);
}

int FrontendFrame()
{
    if (gboInFrontend) {
        if (gboFrontendReinit) {
            if (gboReturnedFromGame) {
                EndAfterGame();
                return 0;
            }
            if (!ReinitialiseFrontend())
                return 0;
        }
        RunFrontendFrameState();
        return 0;
    }
    if (gboGoIntoGame) {
        if (gboFirstGameFrame) {
            LeaveFrontend();
            QvLog("\n\n***************************");
            QvLog("*** GOING INTO THE GAME ***");
            QvLog("***************************\n\n");
        }
        GameHandler_Frame();
        if (!gboGoIntoGame) {
            gboFrontendReinit = 1;
            gboReturnedFromGame = TRUE;
            gboFirstGameFrame = TRUE;
        }
        return 0;
    }
    QvTryBoolFailed(QvFormatString("ERROR : The game state %d is not valid", gnFrontendFrameState.load()), 2682,
                    kSource);
    return 0;
}

// Until the menus exist there is nothing to choose: the tick hands over to the time trial as the
// slide to the start-game menu does once it has passed its middle. Ticks that come before the
// screen reset stops the timer find the game running and do nothing more.
void FrontendTimerTick()
{
    if (!gfIsActive)
        return;
    gnTicksSinceDraw = 0;
    if (!gboInFrontend)
        return;
    gnFrontendFrameState = gnFrontendTickState.load();
    SetUpFirstStageTimeTrial();
    CopyFrontendDataToGameData(pGameInfo, gpGame_Data);
    gboInRallySchool = FALSE;
    gboGoIntoGame = TRUE;
    gboInFrontend = FALSE;
}

void LeaveFrontend()
{
    SaveConfigFile();
    if (d2d != nullptr) {
        QvClearSurface(&d2d->BackSurface);
        QvClearSurface(&d2d->PrimarySurface);
    }
    QvDumpDestructors();
    QvResetAll();
    gboFirstGameFrame = FALSE;
}

void FrontendDraw()
{
    if (d2d == nullptr)
        return;
    QvPrintText(kHelpLineX, kHelpLineY, QvGetText(kHelpLineText), gpFrontendFonts[FONT_GR_INFO], &d2d->BackSurface,
                nullptr, kCentredBothWays);
}
