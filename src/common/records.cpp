#include "common/records.h"

#include "common/engine_services.h"
#include "common/gameinfo.h"
#include "common/stagetable.h"

#include <cstring>
#include <iterator>

namespace {

constexpr int kDriverNameLength = 11;
constexpr const char* kDriverNames[] = {
    "T. HARKONEN", "M. DELACOUR", "S. BRANDVIK", "R. OKAFORDE", "L. VANTRELL",
    "P. ESCOBARA", "J. MORRISEY", "K. TANABEKO", "A. FERRINTO", "D. KOSLOWSK",
    "H. LINDQVER", "B. CASTELLO", "E. MAKARIAN", "G. ROSSELLI", "N. PETRAKIS",
    "O. HALLBERG", "F. DUMONTEL", "C. ALVARESZ", "V. NOVOTNEK", "W. GRANTHOM",
};
constexpr int kDriverCount = static_cast<int>(std::size(kDriverNames));

constexpr BYTE kChampionshipPoints[kSkillLevels][kRecordRows] = {
    {50, 30, 20, 10, 5}, {70, 50, 30, 15, 5}, {70, 50, 30, 15, 5}};
constexpr BYTE kChampionshipTieBreaks[kSkillLevels][kRecordRows] = {
    {4, 2, 1, 0, 0}, {6, 4, 2, 0, 0}, {6, 4, 2, 0, 0}};

constexpr WORD kPlaceholderStageTime = 59999;
constexpr int kStageNameStages = 6;

constexpr bool HasSeventhStage(int rally)
{
    return rally == 1 || rally == 3 || rally == 5 || rally == 7;
}

constexpr void SetDriverName(char (&name)[kPlayerNameSize], int driver)
{
    const char* source = kDriverNames[driver % kDriverCount];
    for (int i = 0; i < kDriverNameLength; ++i)
        name[i] = source[i];
    name[kDriverNameLength] = '\0';
}

constexpr void SetStageTime(STAGE_RECORD& record, int driver, WORD time, bool withSplits)
{
    SetDriverName(record.szName, driver);
    record.uTime = time;
    for (int k = 0; k < kSplitTimes; ++k)
        record.auSplits[k] = withSplits ? static_cast<WORD>(time * (k + 1) / (kSplitTimes + 1)) : 0;
}

// A record is a clean, quick drive over the stage's length: about 97 km/h on the ordinary
// stages, and 112 km/h on the straight, wide roads where two cars drive side by side; a few
// hundredths apart from stage to stage.
constexpr int kRecordMetresPerSecond = 27;
constexpr int kSideBySideMetresPerSecond = 31;

constexpr WORD RecordStageTime(int rally, int stage, bool sideBySide)
{
    const STAGE_CONDITION* entry = StageTableEntry(rally, stage);
    const int metres = entry != nullptr ? entry->uLength * 100 : 0;
    const int speed = sideBySide ? kSideBySideMetresPerSecond : kRecordMetresPerSecond;
    return static_cast<WORD>(metres * 100 / speed + rally * 7 + stage * 3);
}

// The rally records are the sums of the rally's stage records, each row a little slower.
constexpr DWORD RallyRecordTime(const RECORD_TABLES& tables, int rally, int row)
{
    DWORD sum = 0;
    for (const STAGE_RECORD& stage : tables.aStage[rally])
        sum += stage.uTime;
    return sum + sum * static_cast<DWORD>(2 + 4 * row) / 100 + static_cast<DWORD>(row * 37);
}

constexpr RECORD_TABLES BuildDefaultRecordTables()
{
    RECORD_TABLES tables{};
    int driver = 0;
    for (int skill = 0; skill < kSkillLevels; ++skill) {
        for (int row = 0; row < kRecordRows; ++row) {
            CHAMPIONSHIP_RECORD& record = tables.aChampionship[skill][row];
            SetDriverName(record.szName, driver++);
            record.uPoints = kChampionshipPoints[skill][row];
            record.uCarTieBreak = kChampionshipTieBreaks[skill][row];
        }
    }
    int rallyDriver = driver;
    driver += kRecordRallies * kRecordRows;
    for (int rally = 0; rally < kStageRallies; ++rally) {
        for (int stage = 0; stage < kStagesPerRally; ++stage) {
            STAGE_RECORD& record = tables.aStage[rally][stage];
            const bool placeholder = rally == kStageRallies - 1 && stage >= 4;
            if (placeholder)
                SetStageTime(record, driver++, kPlaceholderStageTime, false);
            else if (stage < kStagesPerRally - 1)
                SetStageTime(record, driver++, RecordStageTime(rally, stage, false), true);
            else if (HasSeventhStage(rally))
                SetStageTime(record, driver++, RecordStageTime(rally, stage, true), false);
        }
    }
    for (int rally = 0; rally < kRecordRallies; ++rally) {
        for (int row = 0; row < kRecordRows; ++row) {
            RALLY_RECORD& record = tables.aRally[rally][row];
            SetDriverName(record.szName, rallyDriver++);
            record.uPacked = RallyRecordTime(tables, rally, row);
        }
    }
    for (int stage = 0; stage < kStagesPerRally; ++stage) {
        STAGE_RECORD& record = tables.aSecretStage[stage];
        if (stage >= 4)
            SetStageTime(record, driver++, kPlaceholderStageTime, false);
        else
            SetStageTime(record, driver++, RecordStageTime(kStageRallies - 1, stage, stage != 2), stage == 2);
    }
    return tables;
}

constexpr const char* kStageNames[kStageRallies][kStageNameStages] = {
    {"WHARETI", "OKAWERA", "MAROKAI", "GLENARIE", "TAHERU", "WAIKORA"},
    {"KALOSTRI", "MERIDAS", "ANTELIA", "VOROSSI", "ELATIRA", "PYRGOLI"},
    {"CHARENS", "PRADILLE", "SEVOLLE", "MONTIERE", "RIAUX", "BRAVENS"},
    {"MARRALUP", "COOLINDA", "BINDAWARRA", "WONGAROO HILLS", "BLUFF CREEK", "YANDERRA"},
    {"FILMSTAD", "LINDAHOLM", "VASSBRO", "BORKHULT", "LUDERNA", "ROSKEHOLM"},
    {"NOVELLA", "LURAZZU", "CAMPORESE", "SERMAGGIA", "EVISOLA", "AZZACCIU"},
    {"GEBARA", "BOTANGAN", "PARAPITU", "SIRAPIN", "SUKAMARA", "TANJUNGLARI"},
    {"NEWBRIDGE HOLT", "KESTON WATERS", "BARNSWORTH", "GREYSTONE HILL", "HARROWDENE", "DOLGARREG"},
    {"HOLLINGTON", "9,000FT", "KORVAL CLUSTER", "CRESCENT RIDGE", "-----", "-----"},
};
constexpr const char* kSchoolStageName = "SCOTLAND";

constexpr BYTE kRecordBarsByte36 = 0x40;
constexpr BYTE kRecordBarsByte37 = 0x3F;
constexpr BYTE kRecordBarsByte38 = 0x9F;

void FlagRecordEntered()
{
    gpGame_Data->Options.uLanguageSkill |= OPTIONS_RECORD_CHANGED;
    ++gpGame_Data->Options.uRecordsEntered;
}

}  // namespace

constinit const RECORD_TABLES gDefaultRecordTables = BuildDefaultRecordTables();

int AddChampionshipRecord(const char* name, int carType, int tieBreak, int points, int skill,
                          int gearbox, int randomCode)
{
    if (skill < 0 || skill >= kSkillLevels)
        return -1;
    CHAMPIONSHIP_RECORD* table = pGameInfo->Records.aChampionship[skill];
    for (int i = 0; i < kRecordRows; ++i) {
        const int rowPoints = table[i].uPoints & 0x7F;
        const int rowTieBreak = table[i].uCarTieBreak & 0x0F;
        if (points < rowPoints || (points == rowPoints && tieBreak <= rowTieBreak))
            continue;
        std::memmove(&table[i + 1], &table[i], sizeof table[0] * (kRecordRows - 1 - i));
        CHAMPIONSHIP_RECORD& row = table[i];
        row.uCarTieBreak = static_cast<BYTE>(((carType & 0x0F) << 4) | (tieBreak & 0x0F));
        row.uPoints = static_cast<BYTE>((points & 0x7F) | CHAMPIONSHIP_PLAYER_ENTRY);
        row.uGearboxCode = static_cast<BYTE>((row.uGearboxCode & 0x80) | ((randomCode & 0x3F) << 1) |
                                             (gearbox & 1));
        CopyBoundedName(row.szName, kPlayerNameSize, name);
        FlagRecordEntered();
        return i;
    }
    return -1;
}

int AddRallyRecord(int rally, const char* name, int carType, DWORD time, int gearbox, int randomCode)
{
    if (rally < 0 || rally >= kRecordRallies)
        return -1;
    RALLY_RECORD* table = pGameInfo->Records.aRally[rally];
    for (int i = 0; i < kRecordRows; ++i) {
        if ((table[i].uPacked & RALLY_TIME_MASK) <= time)
            continue;
        std::memmove(&table[i + 1], &table[i], sizeof table[0] * (kRecordRows - 1 - i));
        RALLY_RECORD& row = table[i];
        row.uPacked = (row.uPacked & 0x80000000u) | (time & RALLY_TIME_MASK) |
                      (static_cast<DWORD>(carType & 0x0F) << 19) | RALLY_PLAYER_ENTRY |
                      (static_cast<DWORD>(gearbox & 1) << 24) | (static_cast<DWORD>(randomCode & 0x3F) << 25);
        CopyBoundedName(row.szName, kPlayerNameSize, name);
        FlagRecordEntered();
        return i;
    }
    return -1;
}

int AddStageRecord(int rally, int stage, const char* name, int carType, const DWORD* splits,
                   DWORD time, int gearbox, int randomCode)
{
    STAGE_RECORD* record = GetStageRecord(rally, stage);
    if (!record || time >= record->uTime)
        return 0;
    record->uPacked = static_cast<WORD>((record->uPacked & 0xF000) | (carType & 0x0F) | STAGE_PLAYER_ENTRY |
                                        ((gearbox & 1) << 5) | ((randomCode & 0x3F) << 6));
    record->uTime = static_cast<WORD>(time);
    CopyBoundedName(record->szName, kPlayerNameSize, name);
    for (int k = 0; k < kSplitTimes; ++k)
        record->auSplits[k] = splits ? static_cast<WORD>(splits[k]) : 0;
    FlagRecordEntered();
    return 1;
}

STAGE_RECORD* GetStageRecord(int rally, int stage)
{
    if (stage < 0 || stage >= kStagesPerRally)
        return nullptr;
    if (gpGame_Data->uMode & MODE_SECRET_STAGE_EVENT)
        return &pGameInfo->Records.aSecretStage[stage];
    if (rally < 0 || rally >= kStageRallies)
        return nullptr;
    return &pGameInfo->Records.aStage[rally][stage];
}

const char* GetStageName(int rally, int stage)
{
    if (gboInRallySchool)
        return kSchoolStageName;
    if (rally < 0 || rally >= kStageRallies || stage < 0 || stage >= kStageNameStages)
        return nullptr;
    return kStageNames[rally][stage];
}

int RecordsAllowed(const BYTE* entrantAndBonus)
{
    const BYTE* bonus36 = entrantAndBonus + 4;
    const bool barred = (bonus36[0] & kRecordBarsByte36) || (bonus36[1] & kRecordBarsByte37) ||
                        (bonus36[2] & kRecordBarsByte38);
    return barred ? 0 : 1;
}

char ComputeEntrantCodeCheckChar(int number)
{
    const unsigned n = static_cast<unsigned>(number) % 10000;
    const int a = static_cast<int>(n / 1000) * 10 + static_cast<int>(n / 10 % 10);
    const int b = static_cast<int>(n / 100 % 10) * 10 + static_cast<int>(n % 10);
    const int c = a > b ? a - b : b - a;
    return static_cast<char>('0' + ((c / 10) ^ (c % 10)));
}
