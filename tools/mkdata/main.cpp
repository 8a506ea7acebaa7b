// mkdata: writes the demo home, the game's registry file and data folders, into one folder; or,
// for the whole-program tests, a settings file, a save slot or a stage that ends at sea.
#include "engine/sys/heap.h"
#include "mkdata/home.h"
#include "mkdata/menus.h"
#include "mkdata/qvpr.h"
#include "mkdata/saveslot.h"
#include "mkdata/seaedge.h"
#include "mkdata/settings.h"
#include "mkdata/stagepal.h"
#include "mkdata/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Room for the height data of the longest stage.
constexpr DWORD kRecordingHeapSize = 1 << 24;

constexpr const char* kUsage = "usage: mkdata [--short-stages] <folder>\n       mkdata --settings <file> [name=value...]\n"
                               "       mkdata --saveslot <file> [name=value...]\n"
                               "       mkdata --sea-edge <stage path without extension>\n";

bool IsHelp(const char* word)
{
    return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--settings") == 0) {
        static GAME_INFO info;
        const std::vector<std::string> options(argv + 3, argv + argc);
        if (!MakeTestSettings(options, &info))
            return 2;
        if (!WriteSettingsFile(argv[2], info)) {
            std::fprintf(stderr, "mkdata: can't write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--saveslot") == 0) {
        static SaveSlotRecord record;
        const std::vector<std::string> options(argv + 3, argv + argc);
        if (!MakeTestSlot(options, &record))
            return 2;
        if (!mkdata::WriteFileInFolders(argv[2], mkdata::SaveSlotBytes(record))) {
            std::fprintf(stderr, "mkdata: can't write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--sea-edge") == 0) {
        if (!mkdata::WriteSeaEdgeStage(argv[2])) {
            std::fprintf(stderr, "mkdata: can't write the stage %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc == 2 && IsHelp(argv[1])) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const bool shortStages = argc == 3 && std::strcmp(argv[1], "--short-stages") == 0;
    // No folder is named with a leading '-': such a word is an option mkdata does not have, or
    // one missing the file it needs. An empty name, an unset variable's, would be the current folder.
    if ((argc != 2 && !shortStages) || argv[argc - 1][0] == '-' || argv[argc - 1][0] == '\0') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char* folder = argv[argc - 1];
    // Recording the demo's runs steps the game's own car physics, which hands its stage data back
    // to the engine's main heap.
    QvInitialiseHeap(kRecordingHeapSize);
    const mkdata::StageLengths lengths = shortStages ? mkdata::StageLengths::Short : mkdata::StageLengths::Table;
    // The demo home ends with the registry file, which scripts/run takes as the sign of a whole
    // home: a run stopped half-way must not leave one, so every other file is written before it.
    return mkdata::WriteFrontendScreen(folder) && mkdata::WriteFrontendMenus(folder) &&
                   mkdata::WriteStagePalettes(folder) && mkdata::WriteDemoHome(folder, lengths)
               ? 0
               : 1;
}
