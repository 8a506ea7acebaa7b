// The settings file: the whole game record taken from the hard disk, its checks, and the key
// bindings and options handed on from it. A record that is taken must pass the check again as it
// stands in memory, and its names must end inside their fields.
#include "fuzz/support.h"

#include "common/gameinfo.h"
#include "common/settingscheck.h"

#include <cstdlib>
#include <cstring>

namespace {

bool Terminated(const char* field, std::size_t size)
{
    return std::memchr(field, '\0', size) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Round round;
    fuzz::Place(SETTINGS_FILE_NAME, data, size);
    static GAME_INFO info;
    info = GAME_INFO{};
    pGameInfo = &info;
    InitialiseGameInfo(pGameInfo);
    if (LoadConfigFile()) {
        if (SettingsImageDamage(info) != nullptr)
            std::abort();
        for (const PLAYER_INFO& player : info.aPlayers) {
            if (!Terminated(player.szName, sizeof player.szName))
                std::abort();
        }
    }
    ApplyPlayerKeyBindings();
    InitialiseGameInfo(pGameInfo);
    return 0;
}
