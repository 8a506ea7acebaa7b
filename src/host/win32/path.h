// Windows paths mapped onto the host's file system under $QV_HOME: "x:\" is $QV_HOME/x/, a path
// without a drive is taken from $QV_HOME itself, "\" and "/" both separate, doubled separators
// collapse, and every component that exists is matched without regard to case. "." and ".."
// are resolved, and ".." never climbs above the drive's folder.
#pragma once

#include <string>

// $QV_HOME, or ~/.local/share/quorvel-rally.
std::string HostHomeFolder();
// The same, created when missing, with its c: drive folder.
std::string HostHomePath();
std::string HostMapPath(const char* windowsPath);
