#include "host/win32/home.h"

#include "host/win32/path.h"
#include "host/win32/registry.h"

#include <dirent.h>
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kHowToMake = "scripts/run makes the demo home";
constexpr const char* kDataFolderValue = "CDPath";
constexpr const char* kSettingsFolderValue = "HDPath";
constexpr const char* kSaveFolder = "save";
// Every folder the game reads from the registry: the data, the settings, the music and the movies.
constexpr const char* kFolderValues[] = {kDataFolderValue, kSettingsFolderValue, "WAVPath", "AVIPath"};

std::string ValueOf(const RegistryValues& values, const char* name)
{
    for (const RegistryValue& value : values) {
        if (::strcasecmp(value.name.c_str(), name) == 0)
            return value.text;
    }
    return {};
}

// Why the folder can't be listed, or empty when it can.
std::string FolderProblem(const std::string& path)
{
    DIR* folder = ::opendir(path.c_str());
    if (!folder)
        return errno == ENOENT ? "does not exist" : std::string("cannot be read (") + std::strerror(errno) + ")";
    ::closedir(folder);
    return {};
}

// A path value longer than the game can read reads as missing: the game would look for its data
// on the default drive, keep the settings in another folder, or play without music or movies, and
// say nothing.
std::string TooLongPathValue(const RegistryValues& values, const std::string& registry, std::size_t longest)
{
    for (const char* name : kFolderValues) {
        if (const std::string value = ValueOf(values, name); value.size() > longest)
            return registry + " names a " + name + " of " + std::to_string(value.size()) + " characters, more than the " +
                   std::to_string(longest) + " the game can read (" + value.substr(0, longest) +
                   "...); name a shorter folder";
    }
    return {};
}

}  // namespace

bool HostMakeSaveFolder(const std::string& settingsFolder)
{
    const std::string save = HostMapPath((settingsFolder + "\\" + kSaveFolder).c_str());
    std::error_code error;
    std::filesystem::create_directories(save, error);
    return std::filesystem::is_directory(save, error);
}

std::string HostPrepareHome(std::size_t longestPathValue)
{
    const std::string home = HostHomeFolder();
    if (const std::string problem = FolderProblem(home); !problem.empty())
        return "the game's home " + home + " (QV_HOME) " + problem + "; " + kHowToMake;
    const std::string registry = home + "/" + kRegistryFileName;
    if (const std::string damage = HostSetAsideDamagedRegistryFile(registry); !damage.empty())
        return damage + "; " + kHowToMake;
    RegistryValues values;
    if (!HostReadRegistryFile(registry, values))
        return "the game's home " + home + " (QV_HOME) has no readable " + kRegistryFileName + "; " + kHowToMake;
    if (const std::string tooLong = TooLongPathValue(values, registry, longestPathValue); !tooLong.empty())
        return tooLong;
    const std::string data = ValueOf(values, kDataFolderValue);
    if (data.empty())
        return registry + " names no data folder (" + kDataFolderValue + "); " + kHowToMake;
    const std::string mapped = HostMapPath(data.c_str());
    if (const std::string problem = FolderProblem(mapped); !problem.empty())
        return "the data folder " + data + " (" + mapped + ") named in " + registry + " " + problem + "; " + kHowToMake;
    if (const std::string settings = ValueOf(values, kSettingsFolderValue); !settings.empty())
        HostMakeSaveFolder(settings);
    return {};
}
