// mkdata: writes the demo home, the game's registry file and data folders, into one folder; with
// a mode and a skill level it also writes a settings file that plays that game, and with a save
// slot, a country, a stage and a skill level a championship saved in that slot after that stage.
#include "common/gamedata.h"
#include "mkdata/home.h"
#include "mkdata/menus.h"
#include "mkdata/saveslot.h"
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

// The saved championship's player and car.
constexpr const char* kSavedPlayer = "SAVED";
constexpr int kSavedCar = 2;

bool InRange(const char* number, int least, int most)
{
    const int value = std::atoi(number);
    return value >= least && value <= most;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool saved = argc == 7 && std::strcmp(argv[2], "saveslot") == 0;
    const int mode = argc == 4 ? ModeNumber(argv[2]) : 0;
    const int skill = argc == 4 ? std::atoi(argv[3]) : 0;
    const bool savedInRange = !saved || (InRange(argv[3], 0, 11) && InRange(argv[4], 0, 7) && InRange(argv[5], 0, 6) &&
                                         InRange(argv[6], 0, 2));
    if ((argc != 2 && argc != 4 && !saved) || mode < 0 || skill < 0 || skill > 2 || !savedInRange) {
        std::fprintf(stderr, "usage: mkdata <folder> [championship|rally|timetrial <skill 0-2>]\n"
                             "       mkdata <folder> saveslot <slot 0-11> <country 0-7> <stage 0-6> <skill 0-2>\n");
        return 2;
    }
    const bool home = mkdata::WriteDemoHome(argv[1]) && mkdata::WriteFrontendScreen(argv[1]) &&
                      mkdata::WriteFrontendMenus(argv[1]) && mkdata::WriteStagePalettes(argv[1]);
    if (!home)
        return 1;
    if (saved) {
        const SaveSlotRecord record = mkdata::SavedChampionship(std::atoi(argv[4]), std::atoi(argv[5]),
                                                                std::atoi(argv[6]), kSavedCar, kSavedPlayer);
        return mkdata::WriteSaveSlot(argv[1], std::atoi(argv[3]), mkdata::SaveSlotBytes(record)) ? 0 : 1;
    }
    return argc == 4 && !mkdata::WriteGameSettings(argv[1], mode, skill) ? 1 : 0;
}
