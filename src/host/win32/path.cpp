/*
 * Maps Windows paths onto folders under a home folder, matching names without regard to case. A
 * drive letter becomes a lower-case folder there, and each further component is looked up on disk.
 * HostMapPath takes its root from HostHomePath, which makes the c folder when it is missing;
 * nothing is cached, so each call reads the environment and the disk again.
 */
#include "host/win32/path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <vector>

namespace {

constexpr const char* kDefaultHome = "/.local/share/quorvel-rally";
constexpr const char* kSystemDrive = "/c";

void MakeFolders(const std::string& path)
{
    // The search starts past a leading slash: "/a/b" makes "/a", then the whole path once no slash
    // is left. For a folder already there mkdir just fails, which is ignored.
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0755);
        if (slash == std::string::npos)
            return;
    }
}

bool Exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// The entry of folder whose name matches name ignoring case, or name itself.
std::string MatchEntry(const std::string& folder, const std::string& name)
{
    // An exact match wins over an entry that differs only in case.
    if (Exists(folder + "/" + name))
        return name;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return name;
    // Without a match the name stays as asked, so a file yet to be created still gets a path.
    std::string found = name;
    while (dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::vector<std::string> SplitComponents(const char* text)
{
    std::vector<std::string> parts;
    std::string current;
    for (const char* p = text; *p; ++p) {
        if (*p == '\\' || *p == '/') {
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    if (!current.empty())
        parts.push_back(current);
    return parts;
}

}  // namespace

std::string HostHomeFolder()
{
    std::string home;
    // An empty QV_HOME counts as unset.
    if (const char* set = std::getenv("QV_HOME"); set && *set) {
        home = set;
    } else {
        const char* user = std::getenv("HOME");
        home = std::string(user && *user ? user : ".") + kDefaultHome;
    }
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home;
}

std::string HostHomePath()
{
    const std::string home = HostHomeFolder();
    // Like the system drive, c: is always there; other drives exist when their folders do.
    if (!Exists(home + kSystemDrive))
        MakeFolders(home + kSystemDrive);
    return home;
}

std::string HostMapPath(const char* windowsPath)
{
    std::string root = HostHomePath();
    const char* rest = windowsPath ? windowsPath : "";
    // A path without a drive lands directly under the home, not under its c folder.
    if (std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
        root += '/';
        root += static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0])));
        rest += 2;
    }
    std::vector<std::string> resolved;
    for (const std::string& part : SplitComponents(rest)) {
        if (part == ".")
            continue;
        if (part == "..") {
            // With nothing left to pop, ".." is dropped: "c:\..\a" maps like "c:\a".
            if (!resolved.empty())
                resolved.pop_back();
            continue;
        }
        // Rebuilt from the names as matched so far, so that the next lookup opens the folder as it
        // is spelled on disk.
        std::string folder = root;
        for (const std::string& done : resolved)
            folder += "/" + done;
        resolved.push_back(MatchEntry(folder, part));
    }
    std::string mapped = root;
    for (const std::string& done : resolved)
        mapped += "/" + done;
    return mapped;
}
