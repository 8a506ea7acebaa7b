#include "mkdata/settings.h"

#include "common/gamedata.h"
#include "engine/sys/input.h"
#include "mkdata/qvpr.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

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

void MakeGameSettings(GAME_INFO* info, int mode, int skill)
{
    std::memset(info, 0, sizeof *info);
    // The players' keys are the keyboards' default bindings, which the search sets.
    QvSearchControllers(2);
    InitialiseGameInfo(info);
    info->uMode = static_cast<BYTE>(mode & MODE_GAME_MASK);
    info->Options.uLanguageSkill = static_cast<BYTE>((info->Options.uLanguageSkill & ~OPTIONS_SKILL_MASK) |
                                                     ((skill << OPTIONS_SKILL_SHIFT) & OPTIONS_SKILL_MASK));
}

bool WriteGameSettings(const std::string& home, int mode, int skill)
{
    const auto info = std::make_unique<GAME_INFO>();
    MakeGameSettings(info.get(), mode, skill);
    const std::filesystem::path path = std::filesystem::path(home) / "c" / "qvrally" / "save" / "zeVurud.cfg";
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error || !WriteSettingsFile(path.c_str(), *info)) {
        std::fprintf(stderr, "mkdata: can't write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace mkdata
