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
        std::filesystem::copy(QV_TEST_DEMO_HOME, folder,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                              error);
        return !error;
    }
    return mkdata::WriteDemoHome(folder) && mkdata::WriteFrontendScreen(folder) && mkdata::WriteFrontendMenus(folder) &&
           mkdata::WriteStagePalettes(folder);
}
