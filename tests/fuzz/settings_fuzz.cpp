// The settings file: the whole game record taken from the hard disk, its checks, and the key
// bindings and options handed on from it.
#include "fuzz/support.h"

#include "common/gameinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Round round;
    fuzz::Place(SETTINGS_FILE_NAME, data, size);
    static GAME_INFO info;
    info = GAME_INFO{};
    pGameInfo = &info;
    InitialiseGameInfo(pGameInfo);
    LoadConfigFile();
    ApplyPlayerKeyBindings();
    InitialiseGameInfo(pGameInfo);
    return 0;
}
