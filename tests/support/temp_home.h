// A fresh, empty game home folder for one test: QV_HOME points at it while it lives.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class TempHome {
public:
    TempHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvhome-XXXXXX").string();
        mPath = mkdtemp(pattern.data());
        setenv("QV_HOME", mPath.c_str(), 1);
    }
    ~TempHome()
    {
        unsetenv("QV_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& Path() const { return mPath; }
    const std::string& path() const { return mPath; }

    // A native path under the home, its folders made.
    std::string Make(const std::string& relative) const
    {
        const std::filesystem::path path = std::filesystem::path(mPath) / relative;
        std::filesystem::create_directories(path.parent_path());
        return path.string();
    }

    void Write(const std::string& relative, const std::string& text = "") const
    {
        std::ofstream(Make(relative), std::ios::binary) << text;
    }

    std::string Read(const std::string& relative) const
    {
        std::ifstream in(std::filesystem::path(mPath) / relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    bool Exists(const std::string& relative) const
    {
        return std::filesystem::exists(std::filesystem::path(mPath) / relative);
    }

private:
    std::string mPath;
};
