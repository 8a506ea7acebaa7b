// mkdata: writes the demo home, the game's registry file and data folders, into one folder.
#include "mkdata/home.h"
#include "mkdata/menus.h"
#include "mkdata/stagepal.h"
#include "mkdata/startup.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkdata <folder>\n");
        return 2;
    }
    return mkdata::WriteDemoHome(argv[1]) && mkdata::WriteFrontendScreen(argv[1]) &&
                   mkdata::WriteFrontendMenus(argv[1]) && mkdata::WriteStagePalettes(argv[1])
               ? 0
               : 1;
}
