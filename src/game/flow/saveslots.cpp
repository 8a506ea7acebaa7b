/*
 * Writes the running game to numbered slot files, reads the files back into one heap table, and
 * draws the list a player picks from. SaveSlots_LoadAll allocates the table, fills it, then
 * derives a validity flag, a damage text and a description for the slots; the query and menu
 * functions work from those until SaveSlots_Free drops the table. One set of record checks decides
 * both what may be resumed and what gets set aside before a save. Saving writes only the file, so
 * the loaded list shows the new game after the next SaveSlots_LoadAll, with SaveSlots_Free called
 * before it.
 */
#include "game/flow/saveslots.h"

#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/language.h"
#include "engine/sys/rand.h"
#include "engine/sys/text.h"
#include "game/flow/gameservices.h"
#include "game/hud/endpages.h"
#include "host/win32/file.h"
#include "host/win32/output.h"
#include "host/win32/path.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr const char* kSource = "Game/C_Files/SaveSlots";

constexpr const char* kSlotFileFormat = "SAVE\\SAVESLOT%d.qvs";
// The expanded name for a one-digit slot takes 18 characters and a terminator, so 32 leaves room.
constexpr int kSlotFileNameSize = 32;
constexpr int kDateSize = 32;
constexpr int kDamageSize = 64;
constexpr DWORD kCheckMarker = 0xAA000000;
constexpr int kCountries = 8;
constexpr int kStagesPerCountry = 7;
constexpr BYTE kStageCountMask = 0x0F;
constexpr int kSkills = 3;
constexpr int kCarTypes = 14;
constexpr int kGameModes = 3;
constexpr int kArrangements = 6;
// The lowest skill (0) drives three stages in a rally, whatever count the stage set holds, and its
// championship ends with country 5 instead of 7.
constexpr int kLowestSkillStages = 3;
constexpr int kLowestSkillLastCountry = 5;
constexpr BYTE kPlayerRowFlag = 0x10;
constexpr BYTE kDriverNumberMask = 0x0F;
// Stands in for the points when no entrant row belongs to the player.
constexpr BYTE kNoPlayerRow = 0xFF;
constexpr int kWideScreen = 512;

constexpr int kTextStage = 37;
constexpr int kTextFirstSkill = 47;
constexpr int kTextFirstCountry = 60;
constexpr int kTextSlotTitle = 71;
constexpr int kTextEmptySlot = 75;
constexpr int kTextCancel = 76;
// How a slot whose file is there but holds no game to resume is listed.
constexpr int kTextDamagedSlot = 78;
constexpr int kTextPressReturn = 77;
constexpr int kTextPoints = 223;

constexpr std::int32_t kCentre = 0x8000;
constexpr std::int32_t kTitleY = 0x4CCC;
constexpr std::int32_t kLineGap = 0x1333;
constexpr std::int32_t kMessageY = 0x6666;
constexpr std::int32_t kPromptGap = 0xCCC;
constexpr int kCentred = 18;
constexpr BYTE kYellow[4] = {255, 255, 0, 255};
constexpr BYTE kWhite[4] = {255, 255, 255, 255};
constexpr BYTE kGrey[4] = {80, 80, 80, 255};

constexpr std::array<const char*, kCarTypes> kCarNames = {
    "VANTIGO", "SOLTA", "MIRELLA", "TRIDENT", "TR300", "MK II", "CORSAN",
    "PICO",    "VELOCISSA", "CORVINA", "VESPER", "VOLANE", "M4R", "ZEPHRA",
};

struct SLOT_TABLE {
    SaveSlotRecord aRecords[kSaveSlots];
};
static_assert(sizeof(SLOT_TABLE) == 20496);

// Written by the game tick and read by the display while the save prompt lists the slots.
std::atomic<SLOT_TABLE*> gpSlotTable{nullptr};
// These flags and the two text arrays below outlive the table, so they mean something only while
// gpSlotTable is set; the query functions test the pointer first.
bool gaboSlotValid[kSaveSlots] = {};
char gaszDamage[kSaveSlots][kDamageSize] = {};
char gaszDescriptions[kSaveSlots][kSaveSlotDescriptionSize] = {};
char gszDate[kDateSize] = "EMPTY SLOT";

bool IsSlot(int slot)
{
    return slot >= 0 && slot < kSaveSlots;
}

// The upper bits of uCarType are masked off before the test, because only the masked part indexes
// the car names.
bool IsCarType(const PLAYER_INFO& player)
{
    return (player.uCarType & PLAYER_CAR_TYPE_MASK) < kCarTypes;
}

// Sums the player's points over the rallies before countriesDone, also stopping at the end of the
// row's array. The total is kept to its low byte to fit the summary: 300 points would come back as
// 44.
int PlayerRowPoints(const SAVED_GAME_BLOCK& game, int countriesDone)
{
    for (const CHAMPIONSHIP_ENTRANT& row : game.aEntrants) {
        // The player's row has the flag bit set and driver number 0; a flagged row with another
        // number is passed over.
        if (!(row.uIndexFlags & kPlayerRowFlag) || (row.uIndexFlags & kDriverNumberMask) != 0)
            continue;
        int points = 0;
        for (int rally = 0; rally < countriesDone && rally < static_cast<int>(std::size(row.auPoints)); ++rally)
            points += row.auPoints[rally];
        return points & 0xFF;
    }
    return kNoPlayerRow;
}

// Where a slot goes on from: the stage after the saved one, or the next rally's first after a
// rally's last stage. Its number counts from 1.
struct NextStage {
    int country;
    int number;
};

NextStage NextStageOf(const SaveSlotRecord& record)
{
    const SAVED_GAME_BLOCK& game = record.Game;
    const int stage = StageOf(game.uRallyStage);
    const int stages = record.uSkill == 0 ? kLowestSkillStages : game.StageSet.uStageCount & kStageCountMask;
    // Rally and stage count from 0, the returned number from 1. At the lowest skill, stage 0 of
    // rally 2 gives country 2, number 2, while stage 2 (2 + 1 >= 3) gives country 3, number 1.
    if (stage + 1 >= stages)
        return {RallyOf(game.uRallyStage) + 1, 1};
    return {RallyOf(game.uRallyStage), stage + 2};
}

// Past the skill's last rally a championship has no stage to go on from: resuming would drive a
// stage of no rally.
bool ChampionshipGoesOn(const SaveSlotRecord& record)
{
    // Other modes have no rally order to run out of, so the limit applies to championships alone.
    if ((record.Game.uMode & MODE_GAME_MASK) != GAME_MODE_CHAMPIONSHIP)
        return true;
    // After the last stage of rally 5 at skill 0 the next country is 6, past the limit of 5, so
    // the record is refused; at a higher skill the same position goes on.
    return NextStageOf(record).country <= (record.uSkill == 0 ? kLowestSkillLastCountry : kCountries - 1);
}

// What makes a record unfit to resume, or empty when it can be resumed.
const char* RecordDamage(const SaveSlotRecord& record)
{
    // A zeroed record fails here, since the complement of 0 is not 0. That is how a slot without a
    // file ends up not valid although no damage is reported for it.
    if (record.uMagic != kSaveSlotMagic || record.uLength != sizeof(SAVED_GAME_BLOCK) ||
        record.uCheckComplement != ~record.uCheck)
        return "its check words do not match";
    const SAVED_GAME_BLOCK& game = record.Game;
    // These fields later index the country texts, skill texts and car names, so they are bounded
    // before NextStageOf or a description uses them. A stage count of at most 7 also keeps the
    // next stage's number within the three bits the summary gives it.
    const bool inTables = RallyOf(game.uRallyStage) < kCountries && StageOf(game.uRallyStage) < kStagesPerCountry &&
                          record.uSkill < kSkills && IsCarType(game.aPlayers[0]) && IsCarType(game.aPlayers[1]) &&
                          (game.StageSet.uStageCount & kStageCountMask) <= kStagesPerCountry &&
                          (game.uMode & MODE_GAME_MASK) < kGameModes &&
                          ((game.uMode & MODE_ARRANGEMENT_MASK) >> MODE_ARRANGEMENT_SHIFT) < kArrangements;
    if (!inTables)
        return "it holds values no saved game has";
    if (!ChampionshipGoesOn(record))
        return "its championship has no stage left to drive";
    return "";
}

// A copy of the text cut to at most n characters.
std::string Cut(const char* text, std::size_t n)
{
    return std::string(text).substr(0, n);
}

// The slot file's whole path on the hard-disk path; false when it does not fit.
bool SlotPath(int slot, char (&path)[MAX_PATH])
{
    char name[kSlotFileNameSize];
    const char* root = QvGetHardDrivePath();
    // snprintf returns the length it wanted to write, so a result of MAX_PATH or more means the
    // path was cut and must not be used.
    return SaveSlots_FileName(slot, name, sizeof name) &&
           std::snprintf(path, sizeof path, "%s%s", root != nullptr ? root : "", name) < static_cast<int>(sizeof path);
}

// A slot without a file is simply empty: it is looked for quietly before it is loaded.
bool SlotFileExists(int slot)
{
    char path[MAX_PATH];
    if (!SlotPath(slot, path))
        return false;
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// Reads the slot's file into the record when it has a record's size. What makes the file unfit,
// or empty when it holds a game to resume or is not there at all (the slot is then empty).
std::string ReadSlotFile(int slot, SaveSlotRecord* record)
{
    char name[kSlotFileNameSize];
    // A missing file leaves the record untouched and reports no damage, so the caller must pass a
    // zeroed record to tell an empty slot from a valid one.
    if (!SaveSlots_FileName(slot, name, sizeof name) || !SlotFileExists(slot))
        return {};
    void* file = QvMallocLoadFile(name, QV_PATH_HARD_DRIVE);
    if (file == nullptr)
        return "it cannot be read";
    // The size belongs to the most recent load, so it is fetched before another file can be
    // loaded.
    const DWORD size = QvGetLastFileSize();
    std::string damage;
    if (size == sizeof(SaveSlotRecord)) {
        // The bytes are copied before they are checked, so a damaged record of the right size
        // still reaches the table; its validity flag is what keeps it from being used.
        std::memcpy(record, file, sizeof(SaveSlotRecord));
        damage = RecordDamage(*record);
    } else {
        damage = std::to_string(size) + " bytes, not " + std::to_string(sizeof(SaveSlotRecord));
    }
    QvHeapFree(file);
    return damage;
}

// A save does not write over a damaged file: it is kept beside, for its owner to look at.
void KeepDamagedSlotAside(int slot)
{
    SaveSlotRecord record{};
    const std::string damage = ReadSlotFile(slot, &record);
    // Empty covers both a good game, which the save may replace, and a slot with no file.
    if (damage.empty())
        return;
    const std::string path = SaveSlots_HostPath(slot);
    QvLog(("The save slot " + path + " is damaged (" + damage + "); " + HostKeepAside(path)).c_str());
}

// The slot's description in its wide form, or in the narrow one with its words cut short.
void DescribeSlot(char* line, const SaveSlotRecord& record, bool wide)
{
    // Must start at zero: SaveSlots_Summary keeps the upper four bits of the third byte as it
    // finds them.
    BYTE summary[3] = {};
    SaveSlots_Summary(summary, &record);
    const int country = summary[1] & 7;
    const int number = (summary[1] >> 3) & 7;
    const int skill = summary[1] >> 6;
    const char* name = record.Game.aPlayers[0].szName;
    // The name field may be filled to its end without a terminator, so its length is bounded by
    // the field.
    const std::string player(name, strnlen(name, kPlayerNameSize));
    const char* car = GetCarName(summary[2] & PLAYER_CAR_TYPE_MASK);
    const char* skillText = QvGetText(kTextFirstSkill + skill);
    const char* countryText = QvGetText(kTextFirstCountry + country);
    int written = 0;
    if (wide) {
        written = std::snprintf(line, kSaveSlotDescriptionSize, "%s - %s - %s - %s %s %d - ", player.c_str(), car,
                                skillText, countryText, QvGetText(kTextStage), number);
    } else {
        // Player, car, skill and country are cut to 3, 6, 6 and 11 characters. The temporary
        // strings live until the call ends, which is long enough for their c_str pointers.
        written = std::snprintf(line, kSaveSlotDescriptionSize, "%s - %s - %s - %s - %d - ", Cut(player.c_str(), 3).c_str(),
                                Cut(car, 6).c_str(), Cut(skillText, 6).c_str(), Cut(countryText, 11).c_str(), number);
    }
    // With the buffer already full there is no room for the points, and the subtraction below
    // would leave a size of zero or less.
    if (written < 0 || written >= kSaveSlotDescriptionSize)
        return;
    FormatGameText(line + written, static_cast<std::size_t>(kSaveSlotDescriptionSize - written), kTextPoints,
                   summary[0]);
}

// The slot's line in the list: its description, in the narrow form where the wide one would be
// wider than the screen in the list's font and so run over onto the next slot's row.
const char* ListLine(int slot, QV_FONT* font, char (&narrow)[kSaveSlotDescriptionSize])
{
    const char* line = gaszDescriptions[slot];
    if (font == nullptr || d2d == nullptr || QvStringLength(line, font) < static_cast<int>(d2d->Width))
        return line;
    // The result points into the caller's buffer, so it holds only until the next row is formatted
    // there.
    DescribeSlot(narrow, gpSlotTable.load()->aRecords[slot], false);
    return narrow;
}

void UpperCase(char* text)
{
    // toupper is undefined for negative values other than EOF, hence the cast for characters above
    // 127.
    for (char* c = text; *c != '\0'; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
}

}  // namespace

// Fails for a slot out of range, a null buffer or a name that would be cut, so a true result means
// a complete name.
bool SaveSlots_FileName(int slot, char* name, std::size_t size)
{
    if (!IsSlot(slot) || name == nullptr)
        return false;
    const int written = std::snprintf(name, size, kSlotFileFormat, slot);
    return written > 0 && static_cast<std::size_t>(written) < size;
}

bool SaveSlots_RecordIsValid(const SaveSlotRecord& record)
{
    return RecordDamage(record)[0] == '\0';
}

// Fills the record in an order that matters: it is cleared first, so bytes not set below are
// written to the file as zero.
void SaveSlots_MakeRecord(SaveSlotRecord* record, const GAME_DATA& data, int skill, DWORD check)
{
    *record = SaveSlotRecord{};
    // Copies a run of game data that starts at aPlayers and is as long as the saved block, so the
    // members from there on must keep the same layout as SAVED_GAME_BLOCK. The progress copy below
    // relies on the same match, starting from uEntrantCode.
    std::memcpy(&record->Game, &data.aPlayers, sizeof record->Game);
    std::memcpy(record->auProgress, &data.uEntrantCode, sizeof record->auProgress);
    // The first player's controls are blanked after the block copy, which would otherwise bring
    // them back.
    record->Game.aPlayers[0].Controls = PLAYER_CONTROLS{};
    record->uSkill = static_cast<BYTE>(skill);
    record->uMagic = kSaveSlotMagic;
    record->uLength = sizeof(SAVED_GAME_BLOCK);
    record->uCheck = check;
    record->uCheckComplement = ~check;
}

// Replaces the table pointer without releasing an earlier table, so SaveSlots_Free comes first
// when one is held. On failure it returns 0 and leaves the lists as they were.
int SaveSlots_Alloc()
{
    auto* table = static_cast<SLOT_TABLE*>(QvHeapAlloc(sizeof(SLOT_TABLE)));
    if (table == nullptr)
        return 0;
    std::memset(table, 0, sizeof *table);
    std::fill(std::begin(gaboSlotValid), std::end(gaboSlotValid), false);
    for (char* line : gaszDescriptions)
        line[0] = '\0';
    for (char* damage : gaszDamage)
        damage[0] = '\0';
    // Published last, so a reader that sees the new pointer finds a zeroed table and cleared lists
    // behind it.
    gpSlotTable = table;
    return 1;
}

// Returns 0 only when the table cannot be allocated; missing or damaged files still give 1 and
// show up per slot.
int SaveSlots_LoadAll()
{
    if (!SaveSlots_Alloc())
        return 0;
    SLOT_TABLE* table = gpSlotTable;
    for (int slot = 0; slot < kSaveSlots; ++slot) {
        const std::string damage = ReadSlotFile(slot, &table->aRecords[slot]);
        std::snprintf(gaszDamage[slot], sizeof gaszDamage[slot], "%s", damage.c_str());
    }
    for (int slot = 0; slot < kSaveSlots; ++slot) {
        // Validity is judged from the record itself and not from the damage text, so slots with no
        // file or a wrong-sized one, whose records stayed zero, come out as not valid.
        gaboSlotValid[slot] = SaveSlots_RecordIsValid(table->aRecords[slot]);
        if (gaboSlotValid[slot])
            SaveSlots_Describe(gaszDescriptions[slot], &table->aRecords[slot]);
    }
    return 1;
}

void SaveSlots_Free()
{
    // The exchange clears the pointer before the memory goes back, so later queries report no
    // slots and a second call does nothing.
    if (SLOT_TABLE* table = gpSlotTable.exchange(nullptr))
        QvHeapFree(table);
}

int SaveSlots_IsValid(int slot)
{
    return IsSlot(slot) && gpSlotTable.load() != nullptr && gaboSlotValid[slot];
}

int SaveSlots_IsDamaged(int slot)
{
    return *SaveSlots_Damage(slot) != '\0' ? 1 : 0;
}

// Gives an empty text for a slot out of range or when no table is loaded, as well as for an
// undamaged or empty slot.
const char* SaveSlots_Damage(int slot)
{
    return IsSlot(slot) && gpSlotTable.load() != nullptr ? gaszDamage[slot] : "";
}

std::string SaveSlots_HostPath(int slot)
{
    char path[MAX_PATH];
    return SlotPath(slot, path) ? HostMapPath(path) : std::string();
}

// The pointer leads into the table and is good until SaveSlots_Free.
const SaveSlotRecord* SaveSlots_Get(int slot)
{
    return SaveSlots_IsValid(slot) ? &gpSlotTable.load()->aRecords[slot] : nullptr;
}

int SaveSlots_Save(int slot)
{
    char name[kSlotFileNameSize];
    if (!SaveSlots_FileName(slot, name, sizeof name)) {
        QvTryBoolFailed(QvFormatString("SaveSlots_Save() : There is no slot %d", slot), __LINE__, kSource);
        return 0;
    }
    auto* record = static_cast<SaveSlotRecord*>(QvHeapAlloc(sizeof(SaveSlotRecord)));
    if (record == nullptr)
        return 0;
    // Has to come before the write, which would otherwise replace the damaged file.
    KeepDamagedSlotAside(slot);
    const DWORD first = static_cast<DWORD>(QvRand()) << 20;
    const DWORD second = static_cast<DWORD>(QvRand()) << 10;
    // The marker is ORed in last, so bits 31, 29, 27 and 25 are set whatever the random draws give
    // and the check is not zero.
    const DWORD check = (first ^ second ^ static_cast<DWORD>(QvRand())) | kCheckMarker;
    SaveSlots_MakeRecord(record, *gpGame_Data, CurrentSkill(), check);
    const int saved = QvSaveFile(name, QV_PATH_HARD_DRIVE, record, sizeof *record) ? 1 : 0;
    QvHeapFree(record);
    return saved;
}

void SaveSlots_Summary(BYTE* summary, const SaveSlotRecord* record)
{
    const SAVED_GAME_BLOCK& game = record->Game;
    const int skill = record->uSkill;
    const NextStage next = NextStageOf(*record);
    // Countries count from 0, so the next country's number is also how many rallies lie behind it:
    // going on in country 2 adds up rallies 0 and 1.
    summary[0] = static_cast<BYTE>(PlayerRowPoints(game, next.country));
    // Bits 0-2 hold the country, 3-5 the stage number and 6-7 the skill. Country 2, stage 3, skill
    // 1 packs as 2 + 24 + 64 = 90, which DescribeSlot takes apart again.
    summary[1] = static_cast<BYTE>((next.country & 7) | (next.number & 7) << 3 | (skill & 3) << 6);
    summary[2] = static_cast<BYTE>((summary[2] & 0xF0) | (game.aPlayers[0].uCarType & PLAYER_CAR_TYPE_MASK));
}

void SaveSlots_Describe(char* line, const SaveSlotRecord* record)
{
    // Without a display the wide form is built; ListLine can still swap in the narrow one when the
    // row is drawn.
    DescribeSlot(line, *record, d2d == nullptr || d2d->Width >= kWideScreen);
}

const char* SaveSlots_Description(int slot)
{
    return SaveSlots_IsValid(slot) ? gaszDescriptions[slot] : "";
}

// Takes the date from the file's modification time, so it works without a loaded table. The text
// sits in one shared buffer that the next call overwrites.
const char* SaveSlots_GetDate(int slot)
{
    char path[MAX_PATH];
    if (!SlotPath(slot, path)) {
        std::snprintf(gszDate, sizeof gszDate, "EMPTY SLOT");
        return gszDate;
    }
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        OutputDebugString(QvFormatString("Failed to open %s\n", path));
        std::snprintf(gszDate, sizeof gszDate, "EMPTY SLOT");
        return gszDate;
    }
    struct stat info {};
    // ctime_r writes up to 26 bytes, which fits the 32 here.
    char date[kDateSize] = {};
    if (stat(HostMapPath(path).c_str(), &info) != 0 || ctime_r(&info.st_mtime, date) == nullptr)
        OutputDebugString("Bad file handle\n");
    else
        std::snprintf(gszDate, sizeof gszDate, "%s", date);
    CloseHandle(file);
    UpperCase(gszDate);
    return gszDate;
}

void SaveSlots_DrawMenu(int selected, int count)
{
    if (d2d == nullptr)
        return;
    QV_SURFACE* back = &d2d->BackSurface;
    QvPrintTextScaled(kCentre, kTitleY, QvGetText(kTextSlotTitle), *ResultFontSlot(kTitleFont), back, kYellow, kCentred);
    QV_FONT* font = *ResultFontSlot(kResultFont);
    char narrow[kSaveSlotDescriptionSize];
    int y = kTitleY + kLineGap;
    for (int line = 0; line < count; ++line) {
        const char* text = nullptr;
        if (line == count - 1) {
            // An extra gap sets the cancel row apart from the slots.
            y += kLineGap;
            text = QvGetText(kTextCancel);
        } else {
            text = SaveSlots_IsValid(line)     ? ListLine(line, font, narrow)
                   : SaveSlots_IsDamaged(line) ? QvGetText(kTextDamagedSlot)
                                               : QvGetText(kTextEmptySlot);
        }
        // Each call returns the position for the next row, so the list follows the height of what
        // was printed.
        y = QvPrintTextScaled(kCentre, y, text, font, back, line == selected ? kWhite : kGrey, kCentred);
    }
}

void SaveSlots_DrawMessage(const char* text, int prompt)
{
    if (d2d == nullptr)
        return;
    QV_SURFACE* back = &d2d->BackSurface;
    // The returned position places the prompt below the message, however tall the message turns
    // out.
    const int y = QvPrintTextScaled(kCentre, kMessageY, text, *ResultFontSlot(kResultFont), back, kWhite, kCentred);
    if (prompt)
        QvPrintTextScaled(kCentre, y + kPromptGap, QvGetText(kTextPressReturn), *ResultFontSlot(kResultFont), back,
                          kWhite, kCentred);
}

const char* GetCarName(int carType)
{
    // A type outside the table gives an empty name, so callers can print the result without a null
    // test.
    return carType >= 0 && carType < kCarTypes ? kCarNames[carType] : "";
}
