// Car dirt region files (.TXT beside the car models): read for the first car as its dirt is set
// up, each region kept inside the body texture. The files come from the disc, so the disc's
// probe file stands in the fuzz folder and the registry points there.
#include "fuzz/support.h"

#include "game/flow/stagefolders.h"
#include "game/fx/muddyup.h"
#include "host/win32/registry.h"

#include <fstream>
#include <string>

namespace {

bool InsertDisc()
{
    std::ofstream(HostRegistryFilePath()) << "CDPath = c:\\fuzz\\\n";
    const std::uint8_t probe[] = {0};
    fuzz::Place("game\\objects\\cars\\kestra.c3d", probe, sizeof probe);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool inserted = InsertDisc();
    static_cast<void>(inserted);
    fuzz::Round round;
    char folder[64];
    char prefix[64];
    SetPlayerCarTypes(0, folder, sizeof folder, prefix, sizeof prefix);
    fuzz::Place((std::string(folder) + prefix + ".TXT").c_str(), data, size);
    gCarDirtState[0] = MUDDY_CAR{};
    SetupUV(0, 0);
    return 0;
}
