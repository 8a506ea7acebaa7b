#include "mkdata/settings.h"

#include "common/gamedata.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

namespace {

constexpr std::array<const char*, 8> kCountryFolders = {"NZ", "GR", "MC", "AU", "SW", "CO", "IN", "UK"};
constexpr int kFirstBonusByte = 35;

}  // namespace

bool WriteSettingsFile(const char* path, const GAME_INFO& info)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(&info, sizeof info, 1, file) == 1;
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

namespace mkdata {

bool WriteStageSettings(const std::string& homeFolder, const std::string& stage, bool night)
{
    int country = -1;
    for (std::size_t c = 0; c < kCountryFolders.size(); ++c) {
        if (stage.size() == 3 && stage.compare(0, 2, kCountryFolders[c]) == 0)
            country = static_cast<int>(c);
    }
    const int number = stage.size() == 3 ? stage[2] - '0' : 0;
    if (country < 0 || number < 1 || number > 7) {
        std::fprintf(stderr, "mkdata: %s names no stage\n", stage.c_str());
        return false;
    }
    // The record keeps each player's keys as the keyboard has them bound.
    SetDefaultPlayerKeys(0);
    SetDefaultPlayerKeys(1);
    static GAME_INFO info;
    info = GAME_INFO{};
    InitialiseGameInfo(&info);
    info.uMode = GAME_MODE_TIME_TRIAL;
    info.uRallyStage = static_cast<BYTE>(country | (number - 1) << 4);
    if (night)
        info.auBonus[BONUS_NIGHT.byte - kFirstBonusByte] |= static_cast<BYTE>(1 << BONUS_NIGHT.bit);
    const std::filesystem::path path = std::filesystem::path(homeFolder) / "c/qvrally" / SETTINGS_FILE_NAME;
    std::string file = path.string();
    std::replace(file.begin(), file.end(), '\\', '/');
    if (!WriteSettingsFile(file.c_str(), info)) {
        std::fprintf(stderr, "mkdata: can't write %s\n", file.c_str());
        return false;
    }
    return true;
}

}  // namespace mkdata
