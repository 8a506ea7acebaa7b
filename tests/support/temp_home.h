// A fresh, empty QV_HOME for one test, removed afterwards.
#pragma once

#include <string>

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& path() const { return path_; }
    const std::string& Path() const { return path_; }
    // Creates a file (and its folders) under the home, given a path relative to it.
    void Write(const std::string& relative, const std::string& content = "") const;
    std::string Read(const std::string& relative) const;
    // The host path of a file under the home, its folders created.
    std::string Make(const std::string& relative) const;
    bool Exists(const std::string& relative) const;

private:
    std::string path_;
};
