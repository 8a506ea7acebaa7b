// Track marker files (.cat) with their split targets (.cjp), loaded forwards and reversed, and
// passed by a car driven along the stage. The first two bytes give the length of the marker
// file; the rest after it is the first skill level's split targets.
#include "fuzz/support.h"

#include "common/gamedata.h"
#include "game/car/carrecords.h"
#include "game/flow/stageclock.h"
#include "game/hud/catseyes.h"

#include <algorithm>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t markers = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    fuzz::Round round;
    fuzz::Place("inputn.cjp", data + 2 + markers, size - 2 - markers);
    std::string path = fuzz::Place("input.cat", data + 2, markers);
    for (const BYTE reversed : {0, 1 << 3}) {
        gpGame_Data->auBonus[37 - 35] = reversed;
        ResetStageClock();
        ResetSplitTimes();
        LoadCatsEyes(path.data());
        CatsEyes_ResetPlayers();
        for (int step = 0; step < 64; ++step) {
            gaCarDynamics[0].vPosition = {0, 0, step << 18};
            CatsEyes_Advance(0);
            CatsEyes_AdvanceLapped(0);
        }
        CatsEyes_FindNearest(1);
        gaCarDynamics[0].boRecoveryRequest = 1;
        ReturnCarToCatsEye(0);
        CatsEye_Destructor();
    }
    return 0;
}
