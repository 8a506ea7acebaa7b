/*
 * Decides whether a GAME_INFO image can be taken as settings by holding its fields against the
 * limits of the game's tables. SettingsImageDamage runs the checks in a fixed order, header first,
 * and returns the first complaint as a string literal, or nullptr when there is none. The checks
 * only read, so the image stays as it was. Most limits apply to masked bit fields, and bits
 * outside a mask pass unless a check tests them on their own.
 */
#include "common/settingscheck.h"

#include "common/gamedata.h"

#include <iterator>

namespace {

constexpr int kLanguages = 5;
// The highest level allowed, itself included; the counts around it are one past the last valid
// value.
constexpr int kLoudestLevel = 5;
constexpr int kInfoLevels = 3;
constexpr int kScreenSizes = 4;
constexpr int kCarDetails = 3;
constexpr int kGameModes = 3;
constexpr int kArrangements = 6;
constexpr int kCarTypes = 14;
constexpr int kSchoolLevels = 3;
// Tasks at school level 0. Each higher level adds one, giving 3, 4 and 5, the filled rows of
// kSchoolConditions.
constexpr int kFirstLevelTasks = 3;
constexpr BYTE kStageCountMask = 0x0F;

// Bits no writer of the game ever sets in a record row (the unused top bits, kept as the
// built-in tables have them).
constexpr BYTE kChampionshipUnusedBits = 0x80;
constexpr DWORD kRallyUnusedBits = 0x80000000u;
constexpr WORD kStageUnusedBits = 0xF000;

// A name field holds printable text up to its terminator, inside the field. Bytes above 127 are
// taken: a player name from the environment may be UTF-8.
bool IsName(const char* field, int size)
{
    for (int i = 0; i < size; ++i) {
        // Where char is signed, a byte such as 0xC3 would be negative without this cast and be
        // refused as a control character.
        const auto c = static_cast<unsigned char>(field[i]);
        if (c == '\0')
            return true;
        if (c < ' ' || c == 0x7F)
            return false;
    }
    // No terminator within the field: read as a C string, it would run on into the next member.
    return false;
}

// Takes the field by reference to its array, so the size comes from the declaration and cannot
// disagree with it.
template <int N>
bool IsName(const char (&field)[N])
{
    return IsName(field, N);
}

const char* HeaderDamage(const GAME_INFO& info)
{
    if (info.uMagic != GAME_INFO_MAGIC || info.uSize != sizeof(GAME_INFO))
        return "not a settings record";
    // The second word must be the key with every bit flipped, so a change to only one of the two
    // shows.
    if ((info.uKey & GAME_INFO_KEY_BITS) != GAME_INFO_KEY_BITS || info.uKeyComplement != static_cast<DWORD>(~info.uKey))
        return "its key does not match its check value";
    return nullptr;
}

const char* OptionsDamage(const GAME_OPTIONS& options)
{
    if ((options.uLanguageSkill & OPTIONS_LANGUAGE_MASK) >= kLanguages)
        return "language out of range";
    if (((options.uLanguageSkill & OPTIONS_SKILL_MASK) >> OPTIONS_SKILL_SHIFT) >= kSkillLevels)
        return "skill level out of range";
    for (BYTE level : {options.uEffectsLevel, options.uSpeechLevel, options.uMusicLevel}) {
        if ((level & LEVEL_MASK) > kLoudestLevel)
            return "sound level out of range";
    }
    const GRAPHICS_OPTIONS& graphics = options.Graphics;
    if (((graphics.uDisplayBits & GRAPHICS_INFO_LEVEL_MASK) >> GRAPHICS_INFO_LEVEL_SHIFT) >= kInfoLevels)
        return "information level out of range";
    if (graphics.uScreenSize >= kScreenSizes)
        return "screen size out of range";
    if (graphics.uCarResolution >= kCarDetails)
        return "car detail out of range";
    return nullptr;
}

const char* GameChoiceDamage(const GAME_INFO& info)
{
    if ((info.uMode & MODE_GAME_MASK) >= kGameModes)
        return "game mode out of range";
    if ((info.uArrangement & ARRANGEMENT_PLAYERS_MASK) >= kArrangements)
        return "player arrangement out of range";
    // A network game's set-up names the next rally's first stage with a stage index of its own.
    const int stage = StageOf(info.uRallyStage);
    // Stages 0 to 6 pass, and beyond them only the network marker.
    if (RallyOf(info.uRallyStage) >= kRallies || (stage >= kStagesPerRally && stage != kNetNextRallyStage))
        return "rally or stage out of range";
    // A rally is driven up to its stage count: past the seventh lies a stage no rally has.
    for (const RALLY_STAGE_SET& set : info.aStageSets) {
        // Only the low four bits are the count, so 7 passes and 8 is refused whatever the upper
        // four hold.
        if ((set.uStageCount & kStageCountMask) > kStagesPerRally)
            return "a rally's stage count out of range";
    }
    // Bits 0-1 are the level and bits 2-4 the task. 0x12 gives level 2, task 4, which passes as 4
    // < 3 + 2; 0x11 gives level 1, task 4, which is refused as that level ends at task 3.
    const BYTE school = info.GameData.uSchoolProgress;
    const int level = school & 3;
    const int task = (school >> 2) & 7;
    if (level >= kSchoolLevels || task >= kFirstLevelTasks + level)
        return "rally-school progress out of range";
    return nullptr;
}

const char* PlayersDamage(const GAME_INFO& info)
{
    for (const PLAYER_INFO& player : info.aPlayers) {
        if (!IsName(player.szName) || !IsName(player.szShortName))
            return "a player name is not text";
        if ((player.uCarType & PLAYER_CAR_TYPE_MASK) >= kCarTypes)
            return "a player's car out of range";
    }
    return nullptr;
}

const char* RecordsDamage(const RECORD_TABLES& records)
{
    for (const auto& table : records.aChampionship) {
        for (const CHAMPIONSHIP_RECORD& row : table) {
            if (!IsName(row.szName))
                return "a record name is not text";
            // The car is the upper half of the byte: 0xD5 is car 13 and passes, 0xE0 is car 14 and
            // does not. Points and tie-break are not judged.
            if ((row.uCarTieBreak >> 4) >= kCarTypes || (row.uGearboxCode & kChampionshipUnusedBits))
                return "a championship record holds impossible values";
        }
    }
    for (const auto& table : records.aRally) {
        for (const RALLY_RECORD& row : table) {
            if (!IsName(row.szName))
                return "a record name is not text";
            if (((row.uPacked >> 19) & 0x0F) >= kCarTypes || (row.uPacked & kRallyUnusedBits))
                return "a rally record holds impossible values";
        }
    }
    // Shared by the rally stages and the secret stages, which are separate tables with the same
    // row type.
    auto stageDamage = [](const STAGE_RECORD& row) -> const char* {
        if (!IsName(row.szName))
            return "a record name is not text";
        if ((row.uPacked & 0x0F) >= kCarTypes || (row.uPacked & kStageUnusedBits))
            return "a stage record holds impossible values";
        return nullptr;
    };
    for (const auto& rally : records.aStage) {
        for (const STAGE_RECORD& row : rally) {
            if (const char* damage = stageDamage(row))
                return damage;
        }
    }
    for (const STAGE_RECORD& row : records.aSecretStage) {
        if (const char* damage = stageDamage(row))
            return damage;
    }
    return nullptr;
}

}  // namespace

const char* SettingsImageDamage(const GAME_INFO& info)
{
    using Check = const char* (*)(const GAME_INFO&);
    // The header has to come first: the later checks read fields by the layout of GAME_INFO, which
    // means something only once magic and size match. The lambdas capture nothing, so they convert
    // to plain function pointers.
    constexpr Check kChecks[] = {
        HeaderDamage,
        [](const GAME_INFO& i) { return OptionsDamage(i.Options); },
        GameChoiceDamage,
        PlayersDamage,
        [](const GAME_INFO& i) { return RecordsDamage(i.Records); },
    };
    for (Check check : kChecks) {
        if (const char* damage = check(info))
            return damage;
    }
    return nullptr;
}
