#include "mkdata/settings.h"

#include "common/gamedata.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::array<const char*, 8> kCountryFolders = {"NZ", "GR", "MC", "AU", "SW", "CO", "IN", "UK"};
constexpr int kFirstBonusByte = 35;

bool ReadMode(const std::string& text, long* mode)
{
    constexpr const char* kModes[] = {"championship", "rally", "timetrial"};
    for (long m = 0; m < 3; ++m) {
        if (text == kModes[m]) {
            *mode = m;
            return true;
        }
    }
    return false;
}

bool ReadRecord(const std::string& text, STAGE_RECORD* record)
{
    long times[kSplitTimes + 1] = {};
    std::size_t at = 0;
    for (int i = 0; i <= kSplitTimes; ++i) {
        const std::size_t comma = text.find(',', at);
        const bool last = i == kSplitTimes;
        if (last != (comma == std::string::npos) || !ReadNumber(text.substr(at, comma - at), 0, 0xFFFF, &times[i]))
            return false;
        at = comma + 1;
    }
    for (int i = 0; i < kSplitTimes; ++i)
        record->auSplits[i] = static_cast<WORD>(times[i]);
    record->uTime = static_cast<WORD>(times[kSplitTimes]);
    std::snprintf(record->szName, sizeof record->szName, "RECORD");
    record->uPacked |= STAGE_PLAYER_ENTRY;
    return true;
}

}  // namespace

bool ReadNumber(const std::string& text, long low, long high, long* value)
{
    char* end = nullptr;
    *value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && *value >= low && *value <= high;
}

bool ReadStage(const std::string& text, long* rallyStage)
{
    for (std::size_t c = 0; c < kCountryFolders.size(); ++c) {
        if (text.size() == 3 && text.compare(0, 2, kCountryFolders[c]) == 0 && text[2] >= '1' && text[2] <= '7') {
            *rallyStage = static_cast<long>(c) | (text[2] - '1') << 4;
            return true;
        }
    }
    return false;
}

bool WriteSettingsFile(const char* path, const GAME_INFO& info)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(&info, sizeof info, 1, file) == 1;
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool MakeTestSettings(const std::vector<std::string>& options, GAME_INFO* info)
{
    std::memset(info, 0, sizeof *info);
    SetDefaultPlayerKeys(0);
    SetDefaultPlayerKeys(1);
    InitialiseGameInfo(info);
    info->uMode = static_cast<BYTE>((info->uMode & ~MODE_GAME_MASK) | GAME_MODE_TIME_TRIAL);
    for (const std::string& option : options) {
        const std::size_t equals = option.find('=');
        const std::string name = option.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
        long number = 0;
        bool ok = false;
        if (name == "mode" && (ok = ReadMode(value, &number)))
            info->uMode = static_cast<BYTE>((info->uMode & ~MODE_GAME_MASK) | number);
        else if (name == "skill" && (ok = ReadNumber(value, 0, 2, &number)))
            info->Options.uLanguageSkill = static_cast<BYTE>((info->Options.uLanguageSkill & ~OPTIONS_SKILL_MASK) |
                                                             (number << OPTIONS_SKILL_SHIFT));
        else if (name == "screen" && (ok = ReadNumber(value, 0, 3, &number)))
            info->Options.Graphics.uScreenSize = static_cast<BYTE>(number);
        else if (name == "car" && (ok = ReadNumber(value, 0, 13, &number)))
            info->aPlayers[0].uCarType = static_cast<BYTE>((info->aPlayers[0].uCarType & 0xF0) | number);
        else if (name == "view" && (ok = ReadNumber(value, 0, 4, &number)))
            info->aPlayers[0].uViewFlags = static_cast<BYTE>((info->aPlayers[0].uViewFlags & ~0x7C) | (number << 2));
        else if (name == "display" && (ok = ReadNumber(value, 0, 2, &number)))
            info->Options.Graphics.uDisplayBits = static_cast<BYTE>(
                (info->Options.Graphics.uDisplayBits & ~GRAPHICS_INFO_LEVEL_MASK) | (number << GRAPHICS_INFO_LEVEL_SHIFT));
        else if (name == "stage" && (ok = ReadStage(value, &number)))
            info->uRallyStage = static_cast<BYTE>(number);
        else if (name == "night" && (ok = ReadNumber(value, 0, 1, &number)))
            info->auBonus[BONUS_NIGHT.byte - kFirstBonusByte] = static_cast<BYTE>(
                (info->auBonus[BONUS_NIGHT.byte - kFirstBonusByte] & ~(1 << BONUS_NIGHT.bit)) | number << BONUS_NIGHT.bit);
        else if (name == "players" && (ok = ReadNumber(value, 0, 5, &number)))
            info->uArrangement = static_cast<BYTE>((info->uArrangement & ~ARRANGEMENT_PLAYERS_MASK) | number);
        else if (name == "name" && (ok = !value.empty() && value.size() < kPlayerNameSize)) {
            CopyBoundedName(info->aPlayers[0].szName, kPlayerNameSize, value.c_str());
            CopyBoundedName(info->aPlayers[0].szShortName, sizeof info->aPlayers[0].szShortName, value.c_str());
        } else if (name == "record")
            ok = ReadRecord(value, &info->Records.aStage[0][0]);
        if (!ok) {
            std::fprintf(stderr, "mkdata: bad settings option %s\n", option.c_str());
            return false;
        }
    }
    return true;
}
