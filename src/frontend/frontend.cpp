#include "frontend/frontend.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/sys/debug.h"
#include "engine/sys/file.h"
#include "engine/sys/input.h"
#include "engine/sys/regsettings.h"
#include "game/car/gamebits.h"
#include "game/flow/gmhndlr.h"
#include "host/win32/window.h"

#include <cstdio>
#include <string>

namespace {

BOOL gboGameHandedOver = FALSE;
constexpr int kKeyboards = 2;
constexpr int kLoggedControllers = 3;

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

// The keyboards and pads are found once, at the first stay in the front end.
void FindControllers()
{
    QvSearchControllers(kKeyboards);
    for (int n = 0; n < kLoggedControllers; ++n) {
        const QV_CONTROLLER* controller = QvGetController(n);
        char line[64];
        std::snprintf(line, sizeof line, "controller %d type = %d", n, QvGetControllerType(n));
        QvLog(line);
        std::snprintf(line, sizeof line, "no of buttons on controller %d = %d", n,
                      controller != nullptr ? static_cast<int>(controller->uButtons) : 0);
        QvLog(line);
    }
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
    FindControllers();
    SetUpFirstStageTimeTrial();
    gboInRallySchool = FALSE;
    gboGoIntoGame = TRUE;
    gboInFrontend = FALSE;
    gboGameHandedOver = TRUE;
    return 0;
}
