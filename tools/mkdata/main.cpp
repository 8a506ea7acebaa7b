// mkdata: writes the demo home, the game's registry file and data folders, into one folder; with
// a stage named as its folder is ("IN3"), also the settings of a time trial on it, at night when
// "night" follows.
#include "mkdata/home.h"
#include "mkdata/settings.h"
#include "mkdata/stagepal.h"
#include "mkdata/startup.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool night = argc == 4 && std::strcmp(argv[3], "night") == 0;
    if (argc < 2 || argc > 4 || (argc == 4 && !night)) {
        std::fprintf(stderr, "usage: mkdata <folder> [<stage> [night]]\n");
        return 2;
    }
    const bool home = mkdata::WriteDemoHome(argv[1]) && mkdata::WriteFrontendScreen(argv[1]) &&
                      mkdata::WriteStagePalettes(argv[1]);
    if (!home)
        return 1;
    return argc < 3 || mkdata::WriteStageSettings(argv[1], argv[2], night) ? 0 : 1;
}
