// The command line cut into its words, and a stage named on it taken as the stage's base path.
#include "fuzz/support.h"

#include "engine/sys/cmd_line.h"
#include "game/flow/stagefolders.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Round round;
    const std::string line(reinterpret_cast<const char*>(data), size);
    ParseCommandLine(line.c_str());
    for (unsigned n = 0; n <= MAX_PARAMS; ++n)
        GetCommandLineParameter(n);
    char folder[kStageBasePathSize];
    GetStageFolderName(folder, sizeof folder);
    FreeCommandLine();
    return 0;
}
