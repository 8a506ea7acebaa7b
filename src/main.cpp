// The program's entry: the arguments become the command-line text the game's entry expects
// (the words after the program's name, separated by single spaces).
#include "engine/sys/main.h"

#include <string>

struct HINSTANCE__ {};

namespace {

HINSTANCE__ gThisProgram;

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
    std::string commandLine = JoinArguments(argc, argv);
    return WinMain(&gThisProgram, nullptr, commandLine.data(), SW_SHOWNORMAL);
}
