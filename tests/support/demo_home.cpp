#include "support/demo_home.h"

#include "mkdata/home.h"
#include "mkdata/menus.h"
#include "mkdata/stagepal.h"
#include "mkdata/startup.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// What the run that wrote the shared home put in its marker, written after the home and removed
// before it (tests/support/shared_home.sh); empty while the home is not whole.
std::string SharedHomeMark(const std::string& shared)
{
    std::ifstream in(shared + ".written");
    std::string mark;
    std::getline(in, mark);
    return mark;
}

// A hard link outlives the shared home, which the run that wrote it removes at its end; across
// file systems the file is linked by name.
void LinkDiscFile(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error)
{
    std::filesystem::create_hard_link(from, to, error);
    if (error == std::errc::cross_device_link) {
        error.clear();
        std::filesystem::create_symlink(from, to, error);
    }
}

bool CopySharedHome(const std::filesystem::path& shared, const std::filesystem::path& folder)
{
    // The disc's folder is large and only read: its files are linked, so that a test may still
    // remove one of its own copy's files. The hard disk's folder is copied whole.
    const std::filesystem::path disc = shared / "d";
    std::error_code error;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(shared, error)) {
        if (entry.path() != disc)
            std::filesystem::copy(entry.path(), folder / entry.path().filename(),
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing,
                                  error);
        if (error)
            return false;
    }
    for (auto entry = std::filesystem::recursive_directory_iterator(disc, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        const std::filesystem::path target = folder / "d" / entry->path().lexically_relative(disc);
        if (entry->is_directory())
            std::filesystem::create_directories(target, error);
        else if (!std::filesystem::exists(target))
            LinkDiscFile(entry->path(), target, error);
    }
    return !error;
}

}  // namespace

bool WriteTestDemoHome(const std::string& folder)
{
    return TakeSharedDemoHome(QV_TEST_DEMO_HOME, folder) || WriteDemoHomeHere(folder);
}

bool TakeSharedDemoHome(const std::string& shared, const std::string& folder)
{
    const std::string mark = shared.empty() ? std::string() : SharedHomeMark(shared);
    if (mark.empty())
        return false;
    if (CopySharedHome(shared, folder) && SharedHomeMark(shared) == mark)
        return true;
    // What was linked of a home that went or changed meanwhile goes, so that a home written in
    // its place does not write through the links into the shared one.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(folder) / "d", ignored);
    return false;
}

bool WriteDemoHomeHere(const std::string& folder)
{
    return mkdata::WriteDemoHome(folder) && mkdata::WriteFrontendScreen(folder) && mkdata::WriteFrontendMenus(folder) &&
           mkdata::WriteStagePalettes(folder);
}
