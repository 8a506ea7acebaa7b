// The controller file (CONTROL.DAT) loaded from the hard disk, and every controller it
// describes read.
#include "fuzz/support.h"

#include "engine/sys/input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Round round;
    fuzz::Place("CONTROL.DAT", data, size);
    if (!QvLoadControls())
        return 0;
    QvGetConfiguredControllers();
    for (int n = 0; n < MAX_CONTROLLERS; ++n) {
        QvGetControllerType(n);
        QvGetControllerState(n);
        QvReadController(n);
    }
    QvReadAllControllers();
    return 0;
}
