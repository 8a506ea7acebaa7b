#include "frontend/frontend.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/sys/file.h"
#include "engine/sys/regsettings.h"
#include "game/car/gamebits.h"
#include "game/flow/gmhndlr.h"
#include "host/win32/window.h"

#include <string>

namespace {

BOOL gboGameHandedOver = FALSE;

std::string RegistryPath(const char* value)
{
    std::string path = QvReadRegistryString(value);
    if (!path.empty() && path.back() == '\\') {
        path.pop_back();
    }
    return path;
}

void SetupPathsFromRegistry()
{
    const std::string cd = RegistryPath("CDPath");
    QvSetCDPath(cd.empty() ? "q:\\new_fe" : (cd + "\\new_fe").c_str());
    const std::string hd = RegistryPath("HDPath");
    QvSetHardDrivePath(hd.empty() ? "c:\\ostrevan\\zevurud" : hd.c_str());
}

}  // namespace

BOOL gboInFrontend = TRUE;
BOOL gboGoIntoGame = FALSE;

void SetUpFirstStageTimeTrial()
{
    GAME_DATA& data = *gpGame_Data;
    data.uFlags &= static_cast<BYTE>(~GAME_FLAG_DEMO);
    data.uMode = GAME_MODE_TIME_TRIAL;
    data.uStageCounter &= static_cast<BYTE>(~STAGE_COUNTER_MASK);
    data.uRallyStage = 0;
    data.StageSet.uStageMask = 1;
    data.StageSet.uStageCount = static_cast<BYTE>((data.StageSet.uStageCount & 0xF0) | 1);
}

int FrontendFrame()
{
    if (!gboInFrontend) {
        GameHandler_Frame();
        return 0;
    }
    if (gboGameHandedOver) {
        PostQuitMessage(0);
        return 0;
    }
    SetupPathsFromRegistry();
    SetUpFirstStageTimeTrial();
    gboInRallySchool = FALSE;
    gboGoIntoGame = TRUE;
    gboInFrontend = FALSE;
    gboGameHandedOver = TRUE;
    return 0;
}
