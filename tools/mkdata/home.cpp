/*
 * Builds a complete demo home on disk in one pass: folders first, then an empty probe file, the
 * stages, images and sounds, and the registry file last, once the data its paths lead to are in
 * place. Control runs straight down WriteDemoHome, and the first step to fail ends it with false,
 * leaving whatever was already written. The stage shapes are worked out once and shared by the
 * writers that need them.
 */
#include "mkdata/home.h"

#include "host/win32/registry.h"
#include "mkdata/championship.h"
#include "mkdata/effectimages.h"
#include "mkdata/gamefonts.h"
#include "mkdata/loading.h"
#include "mkdata/osdimages.h"
#include "mkdata/qvpr.h"
#include "mkdata/resultpages.h"
#include "mkdata/resultsounds.h"
#include "mkdata/school.h"
#include "mkdata/setrep.h"
#include "mkdata/shadow.h"
#include "mkdata/stage.h"
#include "mkdata/stagesounds.h"
#include "mkdata/wav.h"
#include "mkdata/welcome.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace mkdata {

namespace {

// The folders of the home, relative to it: the drive letters map to folders named after them.
constexpr const char* kFolders[] = {"c/qvrally/save", "c/qvrally/ini", "d/game/objects/cars"};

bool MakeFolder(const std::filesystem::path& path)
{
    // create_directories returns false for a folder that already exists, so the error code is what
    // tells a failure, and a home that is already there can be written again.
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        std::fprintf(stderr, "mkdata: can't make %s: %s\n", path.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

bool WriteRegistry(const std::filesystem::path& home)
{
    const RegistryValues values = {
        {"CDPath", kDemoCDPath}, {"HDPath", kDemoHardDrivePath}, {"WAVPath", kDemoCDPath}, {"AVIPath", kDemoCDPath},
        {"Language", "ENGLISH"}, {"Hardware", kDemoHardwareClass}, {"Initialised", "0"},
    };
    const std::filesystem::path file = home / kRegistryFileName;
    if (!HostWriteRegistryFile(file.string(), values)) {
        std::fprintf(stderr, "mkdata: can't write %s\n", file.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool WriteDemoHome(const std::string& folder, StageLengths lengths)
{
    const std::filesystem::path home = folder;
    for (const char* relative : kFolders) {
        if (!MakeFolder(home / relative))
            return false;
    }
    // An empty file is enough, as only its presence counts. Its folder is one of kFolders, so the
    // loop above has to run first.
    const std::filesystem::path probe = home / kDiscProbeFile;
    if (!WriteBytes(probe.string(), {})) {
        std::fprintf(stderr, "mkdata: can't write %s\n", probe.c_str());
        return false;
    }
    const std::string dataFolder = (home / kDemoDataFolder).string();
    // The stages, loading screens and championship runs all take this one list, so a change of
    // lengths reaches the three together.
    const std::vector<DemoStageShape> stages = AllStageShapes(lengths);
    if (!WriteDemoStages(dataFolder, stages) || !WriteGameFonts(dataFolder) || !WriteOsdImages(dataFolder) ||
        !WriteShadowImages(dataFolder) || !WriteEffectImages(dataFolder) || !WriteLoadingScreens(dataFolder, stages) ||
        !WriteWelcomeScreens(dataFolder) || !WriteResultPages(dataFolder) || !WriteResultSounds(dataFolder) ||
        !WriteDemoSounds(folder, dataFolder) || !WriteStageSounds(dataFolder) ||
        !WriteSetupRepairScreen(folder, dataFolder) || !WriteChampionshipRuns(dataFolder, stages) ||
        !WriteRallySchool(dataFolder))
        return false;
    return WriteRegistry(home);
}

}  // namespace mkdata
