// Horizon settings files (.ars): the horizon height and the clip distances, taken into the
// projection of a 16-bit display's 3D device.
#include "fuzz/support.h"

#include "game/flow/stagefiles.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Round round;
    if (!round.OpenScreen(16, true))
        return 0;
    std::string path = fuzz::Place("input.ars", data, size);
    LoadHorizonSettings(path.data());
    return 0;
}
