// mkdata: writes the demo home, the game's registry file and data folders, into one folder; with
// a mode and a skill level it also writes a settings file that plays that game.
#include "common/gamedata.h"
#include "mkdata/home.h"
#include "mkdata/menus.h"
#include "mkdata/settings.h"
#include "mkdata/stagepal.h"
#include "mkdata/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kModes[] = {"championship", "rally", "timetrial"};

int ModeNumber(const char* name)
{
    for (int mode = 0; mode < 3; ++mode) {
        if (std::strcmp(name, kModes[mode]) == 0)
            return mode;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    const int mode = argc == 4 ? ModeNumber(argv[2]) : 0;
    const int skill = argc == 4 ? std::atoi(argv[3]) : 0;
    if ((argc != 2 && argc != 4) || mode < 0 || skill < 0 || skill > 2) {
        std::fprintf(stderr, "usage: mkdata <folder> [championship|rally|timetrial <skill 0-2>]\n");
        return 2;
    }
    const bool home = mkdata::WriteDemoHome(argv[1]) && mkdata::WriteFrontendScreen(argv[1]) &&
                      mkdata::WriteFrontendMenus(argv[1]) && mkdata::WriteStagePalettes(argv[1]);
    if (!home)
        return 1;
    return argc == 4 && !mkdata::WriteGameSettings(argv[1], mode, skill) ? 1 : 0;
}
