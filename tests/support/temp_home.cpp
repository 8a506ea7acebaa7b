/*
 * Gives a test its own directory under the system's temporary path, points QV_HOME at it and
 * deletes the tree when the object goes.
 */
#include "support/temp_home.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempHome::TempHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qvhome-XXXXXX").string();
    // mkdtemp replaces the six X's in the string itself; on failure the path is empty.
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    ::setenv("QV_HOME", path_.c_str(), 1);
}

TempHome::~TempHome()
{
    // With an error code given, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempHome::Write(const std::string& relative, const std::string& content) const
{
    std::filesystem::path full = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << content;
}

std::string TempHome::Read(const std::string& relative) const
{
    std::ifstream in(std::filesystem::path(path_) / relative, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}
