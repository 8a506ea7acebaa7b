#include "support/demo_home.h"

#include "mkdata/home.h"
#include "mkdata/menus.h"
#include "mkdata/stagepal.h"
#include "mkdata/startup.h"

#include <filesystem>
#include <system_error>

bool WriteTestDemoHome(const std::string& folder)
{
    std::error_code error;
    if (std::filesystem::is_directory(QV_TEST_DEMO_HOME, error)) {
        // The disc's folder is large and only read: its files are linked, so that a test may
        // still remove one of its own copy's files. The hard disk's folder is copied whole.
        const std::filesystem::path shared = QV_TEST_DEMO_HOME;
        const std::filesystem::path disc = shared / "d";
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(shared, error)) {
            if (entry.path() != disc)
                std::filesystem::copy(entry.path(), std::filesystem::path(folder) / entry.path().filename(),
                                      std::filesystem::copy_options::recursive |
                                          std::filesystem::copy_options::overwrite_existing,
                                      error);
            if (error)
                return false;
        }
        for (auto entry = std::filesystem::recursive_directory_iterator(disc, error);
             !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
            const std::filesystem::path target = std::filesystem::path(folder) / "d" / entry->path().lexically_relative(disc);
            if (entry->is_directory())
                std::filesystem::create_directories(target, error);
            else if (!std::filesystem::exists(target))
                std::filesystem::create_symlink(entry->path(), target, error);
        }
        return !error;
    }
    return WriteDemoHomeHere(folder);
}

bool WriteDemoHomeHere(const std::string& folder)
{
    return mkdata::WriteDemoHome(folder) && mkdata::WriteFrontendScreen(folder) && mkdata::WriteFrontendMenus(folder) &&
           mkdata::WriteStagePalettes(folder);
}
