// Car start position files (.csp), for a stage run forwards and reversed.
#include "fuzz/support.h"

#include "common/gamedata.h"
#include "engine/sys/destruct.h"
#include "game/flow/trackcams.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Round round;
    std::string path = fuzz::Place("input.csp", data, size);
    for (const BYTE reversed : {0, 1 << 3}) {
        gpGame_Data->auBonus[37 - 35] = reversed;
        LoadCarStartPositions(path.data());
        FreeCarStartPositions();
    }
    return 0;
}
