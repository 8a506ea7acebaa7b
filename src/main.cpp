// The program's entry: answers --help, makes sure the game's home can be used and that there is
// a display to show the game on, and hands the arguments to the game's entry as the command-line
// text it expects (the words after the program's name, separated by single spaces).
#include "engine/sys/main.h"
#include "engine/sys/regsettings.h"
#include "frontend/layers.h"
#include "host/backend/backend.h"
#include "host/win32/home.h"
#include "host/win32/output.h"

#include <cstdio>
#include <cstring>
#include <string>

struct HINSTANCE__ {};

namespace {

constexpr int kCannotStartExitCode = 1;
constexpr int kUsageExitCode = 2;

constexpr const char* kUsage =
    "usage: Game [STAGE | SLOT]\n"
    "Starts the rally game in its window, with the game's home in $QV_HOME (by default\n"
    "~/.local/share/quorvel-rally); scripts/run makes the demo home and starts the game on it.\n"
    "\n"
    "  STAGE       a stage file to drive in place of the chosen stage, named as the game names\n"
    "              its files, for instance 'd:\\game\\AU\\1\\AU1.c3d'\n"
    "  SLOT        a save slot's number, 0 to 11: starts the championship saved there\n"
    "  -h, --help  prints this text\n"
    "\n"
    "The README lists the environment variables (QV_HOME, QV_HEADLESS, QV_LOG, QV_DEBUG_OUTPUT, ...).\n";

HINSTANCE__ gThisProgram;

bool AsksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    }
    return false;
}

// The first argument that looks like an option the game does not have, or nullptr. No stage
// name or slot number starts with '-'.
const char* UnknownOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-')
            return argv[i];
    }
    return nullptr;
}

std::string JoinArguments(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

}  // namespace

int main(int argc, char** argv)
{
    if (AsksForHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (const char* option = UnknownOption(argc, argv)) {
        std::fprintf(stderr, "Game: unknown option %s\n%s", option, kUsage);
        return kUsageExitCode;
    }
    if (const std::string problem = HostPrepareHome(QV_REGISTRY_STRING_SIZE - 1); !problem.empty()) {
        HostWarn("Game: " + problem);
        return kCannotStartExitCode;
    }
    if (!HostCheckDisplay())
        return kCannotStartExitCode;
    ConnectLayers();
    std::string commandLine = JoinArguments(argc, argv);
    return WinMain(&gThisProgram, nullptr, commandLine.data(), SW_SHOWNORMAL);
}
