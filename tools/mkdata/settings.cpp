/*
 * Builds the game's settings record and a championship save slot from "name=value" options, so
 * that a test can start from a known state. Both builders take the game's own defaults, then apply
 * the options in order through small readers that check syntax and range before a value is packed
 * into its bits. An unknown name or a refused value ends the build with a message and false.
 * MakeTestSlot starts from MakeTestSettings for its players and hands its finished data to
 * SaveSlots_MakeRecord, while WriteSettingsFile stores a settings record as it lies in memory.
 */
#include "mkdata/settings.h"

#include "common/gamedata.h"
#include "engine/sys/language.h"
#include "game/flow/sstest.h"
#include "mkdata/language.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

// The position is the country number that ReadStage packs, so the order is part of the format.
// Matching is exact: "nz1" in small letters is refused.
constexpr std::array<const char*, 8> kCountryFolders = {"NZ", "GR", "MC", "AU", "SW", "CO", "IN", "UK"};
// Options number the bonus bytes from 35, so byte 35 is auBonus[0]; the number is subtracted at
// each access.
constexpr int kFirstBonusByte = 35;

bool ReadMode(const std::string& text, long* mode)
{
    // The position in this list is the number stored under MODE_GAME_MASK, so the order can't
    // change freely. On an unknown word the output is left alone.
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
    // All the numbers are read here before the record is touched, so bad text leaves the record as
    // it was. The split times come first and the stage's full time last.
    long times[kSplitTimes + 1] = {};
    std::size_t at = 0;
    for (int i = 0; i <= kSplitTimes; ++i) {
        const std::size_t comma = text.find(',', at);
        const bool last = i == kSplitTimes;
        // Asks for exactly kSplitTimes commas: one missing before the last number, or one too many
        // after it, fails. For the last number the count runs past the end and substr stops at the
        // text's end. The upper bound is what a WORD holds, so the casts below lose nothing.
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

// The front end's word before a default player's number.
constexpr int kPlayerText = 95;

// A first run names a player the computer gives no name to by the front end's word and the
// player's number, in the game record and in its in-game copy. The front end has its texts by
// then; mkdata loads no table, so the engine answered with its refusal: such a name is made again
// from mkdata's own English texts.
void NameDefaultPlayers(GAME_INFO* info)
{
    const std::string refused = QvGetText(kPlayerText);
    const std::string word = mkdata::FrontendTexts()[kPlayerText];
    for (int p = 0; p < 2; ++p) {
        const std::string number = " " + std::to_string(p + 1);
        // The expected name is cut to the same size as a stored one, so the comparison holds even
        // when the refusal text is too long to fit. A player whose name differs keeps it.
        char unnamed[kPlayerNameSize];
        CopyBoundedName(unnamed, kPlayerNameSize, (refused + number).c_str());
        for (PLAYER_INFO* player : {&info->aPlayers[p], &info->GameData.aPlayers[p]}) {
            if (std::strncmp(player->szName, unnamed, kPlayerNameSize) == 0)
                CopyBoundedName(player->szName, kPlayerNameSize, (word + number).c_str());
        }
    }
}

// Numbers separated by a character, each within its range.
bool ReadNumbers(const std::string& text, char separator, std::initializer_list<std::pair<long, long>> ranges,
                 long* values)
{
    // Takes exactly one number for each range: "35.3" with '.' gives 35 and 3, while "35" and
    // "35.3.1" fail. The caller's array needs room for as many numbers as there are ranges, and
    // after a failure it may already hold the first of them.
    std::size_t at = 0;
    int i = 0;
    for (const auto& [low, high] : ranges) {
        const std::size_t end = text.find(separator, at);
        const bool last = i + 1 == static_cast<int>(ranges.size());
        if (last != (end == std::string::npos) || !ReadNumber(text.substr(at, end - at), low, high, &values[i]))
            return false;
        at = end + 1;
        ++i;
    }
    return true;
}

// A rally-school lesson as "<level>,<task>" (level 0 to 2, task 0 to level + 2), packed as the
// school's progress byte holds them: the level in bits 0-1, the task from bit 2.
bool ReadSchoolLesson(const std::string& text, long* lesson)
{
    // The fixed ranges admit the widest case and the extra test narrows the task by level: "0,3"
    // fails as 3 > 0 + 2, while "2,4" passes and packs to 2 | 4 << 2 = 18.
    long numbers[2] = {};
    if (!ReadNumbers(text, ',', {{0, 2}, {0, 4}}, numbers) || numbers[1] > numbers[0] + 2)
        return false;
    *lesson = numbers[0] | numbers[1] << 2;
    return true;
}

// The damage level that each repair group's condition carries over, as the damage store keeps it.
constexpr int kRepairGroupLevels[kRepairGroups] = {4, 5, 6, 7, 8};
// The stage counter's step from one rally to the next; a seventh stage doesn't widen it.
constexpr int kStagesOfRally = 6;

}  // namespace

// The whole text must be a decimal number. Empty text is tested for by itself, because strtol
// would stop at once on its terminator and look successful. A number too large for a long comes
// back as the type's limit, which a narrower range then refuses. The output is written even on
// failure, so a caller's default doesn't survive a refused text.
bool ReadNumber(const std::string& text, long low, long high, long* value)
{
    char* end = nullptr;
    *value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && *value >= low && *value <= high;
}

// Packs the country in the low four bits and the stage, counted from 0, above them: "SW4" gives 4
// | 3 << 4 = 0x34. A stage digit of 7 is accepted for every country. On failure the output is
// untouched.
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
    // The file is the struct's bytes as they are, padding included, so a change to GAME_INFO
    // changes the format.
    const bool written = std::fwrite(&info, sizeof info, 1, file) == 1;
    // Closing flushes the buffer, so a full disk may show up only here; its result counts as much
    // as the write's. The file is closed even after a failed write.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool MakeTestSettings(const std::vector<std::string>& options, GAME_INFO* info)
{
    // Clearing first leaves no old bytes in fields or padding that the defaults don't set, which
    // matters as the whole struct may be written to a file.
    std::memset(info, 0, sizeof *info);
    SetDefaultPlayerKeys(0);
    SetDefaultPlayerKeys(1);
    InitialiseGameInfo(info);
    NameDefaultPlayers(info);
    // Time trial is the mode unless an option names another. Only the mode bits change; the rest
    // of the byte keeps its default.
    info->uMode = static_cast<BYTE>((info->uMode & ~MODE_GAME_MASK) | GAME_MODE_TIME_TRIAL);
    // Options apply in order and a later one replaces an earlier one of the same name, except that
    // "bonus" sets its bit beside those already set. On a bad option the earlier ones have already
    // changed the record, so the caller must not use it after false.
    for (const std::string& option : options) {
        const std::size_t equals = option.find('=');
        const std::string name = option.substr(0, equals);
        // An option without '=' gets an empty value, which each reader refuses.
        const std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
        long number = 0;
        long bit[2] = {};
        bool ok = false;
        // Each test both matches the name and reads the value. A bad value falls through the
        // remaining names, matches none and leaves ok false, just as an unknown name does. Fields
        // that share a byte are masked first: view 3 becomes 3 << 2 = 0x0C under the mask 0x7C,
        // and car replaces the low four bits. "open=3" writes the same number into both halves,
        // 0x33.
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
        else if (name == "bonus" && (ok = ReadNumbers(value, '.', {{kFirstBonusByte, kFirstBonusByte + kBonusBytes - 1}, {0, 7}}, bit)))
            info->auBonus[bit[0] - kFirstBonusByte] |= static_cast<BYTE>(1 << bit[1]);
        else if (name == "open" && (ok = ReadNumber(value, 1, 8, &number)))
            info->uProgress = static_cast<BYTE>(number | number << 4);
        else if (name == "players" && (ok = ReadNumber(value, 0, 5, &number)))
            info->uArrangement = static_cast<BYTE>((info->uArrangement & ~ARRANGEMENT_PLAYERS_MASK) | number);
        else if (name == "name" && (ok = !value.empty() && value.size() < kPlayerNameSize)) {
            // The length test leaves room for the terminator in the full name; the short name is
            // cut to its own smaller field.
            CopyBoundedName(info->aPlayers[0].szName, kPlayerNameSize, value.c_str());
            CopyBoundedName(info->aPlayers[0].szShortName, sizeof info->aPlayers[0].szShortName, value.c_str());
        } else if (name == "record") {
            ok = ReadRecord(value, &info->Records.aStage[0][0]);
        } else if (name == "school" && (ok = ReadSchoolLesson(value, &number))) {
            // The lesson is stored twice: from bit 3 in the state byte, whose low three bits
            // become 0, and unshifted in the progress byte. "2,4" packs to 18, and 18 << 3 = 144
            // still fits a byte.
            info->GameData.uSchoolState = static_cast<BYTE>(number << 3);
            info->GameData.uSchoolProgress = static_cast<BYTE>(number);
        }
        if (!ok) {
            std::fprintf(stderr, "mkdata: bad settings option %s\n", option.c_str());
            return false;
        }
    }
    return true;
}

bool MakeTestSlot(const std::vector<std::string>& options, SaveSlotRecord* record)
{
    // Static, as is the data below, so calls share them: both are filled afresh each time, but two
    // calls must not run at once.
    static GAME_INFO info;
    if (!MakeTestSettings({"mode=championship"}, &info))
        return false;
    static GAME_DATA data;
    std::memset(&data, 0, sizeof data);
    // Just the two players come over from the settings; mode, stage and the rest are set at the
    // end, when the options are known.
    data.aPlayers[0] = info.aPlayers[0];
    data.aPlayers[1] = info.aPlayers[1];
    std::snprintf(data.aPlayers[0].szName, kPlayerNameSize, "DRIVER");
    long country = 0;
    long stage = 0;
    long skill = 1;
    for (int row = 0; row < kChampionshipEntrants; ++row)
        data.aEntrants[row].uIndexFlags = static_cast<BYTE>(row);
    // Points are kept until all options are read, because how many rallies they fill depends on
    // the country, which a later option may still change.
    std::vector<std::pair<long, long>> points;
    for (const std::string& option : options) {
        const std::size_t equals = option.find('=');
        const std::string name = option.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
        long numbers[3] = {};
        bool ok = false;
        if (name == "country") {
            ok = ReadNumber(value, 0, 7, &country);
        } else if (name == "stage") {
            long rallyStage = 0;
            ok = ReadNumber(value, 0, 6, &stage);
            // A plain number sets the stage alone, a code such as "AU3" the country too: it
            // unpacks to country 3 and stage 2. The failed ReadNumber has already overwritten the
            // stage by then, so both values must be taken from the code.
            if (!ok && (ok = ReadStage(value, &rallyStage))) {
                country = rallyStage & 0x0F;
                stage = rallyStage >> 4;
            }
        } else if (name == "name" && (ok = !value.empty() && value.size() < kPlayerNameSize)) {
            CopyBoundedName(data.aPlayers[0].szName, kPlayerNameSize, value.c_str());
            CopyBoundedName(data.aPlayers[0].szShortName, sizeof data.aPlayers[0].szShortName, value.c_str());
        } else if (name == "skill") {
            ok = ReadNumber(value, 0, 2, &skill);
        } else if (name == "car" && (ok = ReadNumber(value, 0, 13, &numbers[0]))) {
            data.aPlayers[0].uCarType = static_cast<BYTE>((data.aPlayers[0].uCarType & 0xF0) | numbers[0]);
        } else if (name == "points" && (ok = ReadNumbers(value, ':', {{0, 15}, {0, 127}}, numbers))) {
            points.emplace_back(numbers[0], numbers[1]);
        } else if (name == "repair" && (ok = ReadNumbers(value, ',', {{0, 4}, {0, 100}, {0, 63}}, numbers))) {
            // "repair=1,60,30" gives group 1 a condition of 60 and 30 repair minutes, keeping the
            // other bits of both bytes. The matching damage level, here 5, gets kFullCondition
            // less 60, so that condition and carried damage tell the same story.
            REPAIR_GROUP& group = data.aPlayers[0].aRepair[numbers[0]];
            group.uCondition = static_cast<BYTE>((group.uCondition & ~kConditionMask) | numbers[1]);
            group.uRepairMinutes = static_cast<BYTE>((group.uRepairMinutes & ~kRepairMinutesMask) | numbers[2]);
            data.aPlayers[0].auCarriedDamage[kRepairGroupLevels[numbers[0]]] =
                static_cast<BYTE>(kFullCondition - numbers[1]);
        }
        if (!ok) {
            std::fprintf(stderr, "mkdata: bad slot option %s\n", option.c_str());
            return false;
        }
    }
    // The score is given for each rally before the current one, not as a total: with country=3,
    // "points=2:10" puts 10 in rallies 0, 1 and 2 of row 2. For country 0 nothing is stored, and
    // for a row named twice the last score stands.
    for (const auto& [row, score] : points)
        for (long rally = 0; rally < country; ++rally)
            data.aEntrants[row].auPoints[rally] = static_cast<BYTE>(score);
    data.uMode = GAME_MODE_CHAMPIONSHIP;
    data.uRallyStage = static_cast<BYTE>(country | stage << 4);
    // Counts stages from 1 across the rallies: country 2 with stage 3 gives 2 * 6 + 3 + 1 = 16.
    data.uStageCounter = static_cast<BYTE>((country * kStagesOfRally + stage + 1) & STAGE_COUNTER_MASK);
    // The mask has its seven low bits set for every country; the count below is what tells six
    // stages from seven.
    data.StageSet.uStageMask = 0x7F;
    data.StageSet.uStageCount = static_cast<BYTE>(HasSuperSpecialStage(static_cast<int>(country)) ? 7 : 6);
    // The caller's record is first touched here, so a refused option leaves it as it was.
    SaveSlots_MakeRecord(record, data, static_cast<int>(skill), 0xAA123456);
    return true;
}
