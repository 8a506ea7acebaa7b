// Wall-line files (.dat) loaded, turned round for a reversed stage, and tested against a car
// driven along a line through the stage.
#include "fuzz/support.h"

#include "game/car/carrecords.h"
#include "game/car/walllines.h"
#include "game/flow/stagefiles.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Round round;
    std::string path = fuzz::Place("input.dat", data, size);
    LoadWallLines(path.data());
    ReverseWallLines();
    for (int step = 0; step < 16; ++step) {
        gaCarDynamics[0].vPosition = {step << 20, 0, step << 19};
        TestCarAgainstWallLines(&gaCarDynamics[0], &gaCarMechanics[0], 0);
    }
    return 0;
}
