/*
 * Builds the default record tables at compile time and ranks finished runs against the live tables
 * in pGameInfo->Records. The Add functions look for a row or stage record the run beats, write a
 * packed entry there and call FlagRecordEntered, which marks the change in gpGame_Data->Options; a
 * run that does not place changes nothing. GetStageRecord picks the table from gpGame_Data->uMode,
 * so gpGame_Data and pGameInfo must both be set up first. Small lookups for stage names, barred
 * records and entrant check characters complete it.
 */
#include "common/records.h"

#include "common/engine_services.h"
#include "common/gameinfo.h"
#include "common/stagetable.h"

#include <cstring>
#include <iterator>

namespace {

// Each name below is exactly 11 characters long, so SetDriverName can copy a fixed count, and with
// the terminator it fills the 12-byte field.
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
// Values stay below 16: the high four bits of the same byte hold the car type, which is 0 in the
// default rows.
constexpr BYTE kChampionshipTieBreaks[kSkillLevels][kRecordRows] = {
    {4, 2, 1, 0, 0}, {6, 4, 2, 0, 0}, {6, 4, 2, 0, 0}};

// In hundredths of a second this is 9:59.99, so any quicker run replaces it.
constexpr WORD kPlaceholderStageTime = 59999;
constexpr int kStageNameStages = 6;
constexpr int kWholeShare = 10000;

// Where a record run passes each stage's seven split lines, as shares of its stage time in
// ten-thousandths, by rally and stage (the secret rally's last two stages hold no record): the
// shares of a quick run from a standing start over the stage as the data disc lays it, as fast
// as its bends allow between the lines.
constexpr WORD kRecordSplitShares[kStageRallies][kStageNameStages][kSplitTimes] = {
    {{1394, 2615, 3835, 5065, 6310, 7519, 8740}, {1405, 2633, 3832, 5100, 6295, 7527, 8729},
     {1369, 2590, 3847, 5066, 6282, 7534, 8749}, {1367, 2617, 3825, 5077, 6284, 7538, 8747},
     {1415, 2633, 3891, 5123, 6296, 7514, 8759}, {1398, 2603, 3823, 5065, 6278, 7484, 8732}},
    {{1357, 2604, 3808, 5065, 6331, 7539, 8764}, {1422, 2646, 3868, 5091, 6316, 7543, 8771},
     {1328, 2579, 3828, 5073, 6270, 7515, 8759}, {1377, 2601, 3809, 5075, 6285, 7526, 8729},
     {1371, 2616, 3856, 5081, 6332, 7531, 8744}, {1375, 2590, 3804, 5060, 6279, 7501, 8725}},
    {{1304, 2546, 3802, 5048, 6267, 7504, 8764}, {1343, 2587, 3796, 5063, 6295, 7502, 8748},
     {1308, 2549, 3777, 5050, 6283, 7499, 8744}, {1334, 2567, 3803, 5051, 6294, 7529, 8759},
     {1345, 2565, 3785, 5049, 6278, 7502, 8730}, {1307, 2539, 3801, 5059, 6244, 7505, 8763}},
    {{1559, 2766, 3931, 5126, 6301, 7597, 8800}, {1599, 2790, 3981, 5204, 6395, 7586, 8777},
     {1552, 2767, 3931, 5124, 6286, 7485, 8686}, {1551, 2782, 4043, 5251, 6434, 7616, 8798},
     {1561, 2740, 3918, 5126, 6305, 7492, 8727}, {1520, 2750, 3881, 5099, 6379, 7520, 8654}},
    {{1537, 2680, 3791, 5103, 6463, 7635, 8723}, {1323, 2582, 3914, 5187, 6239, 7356, 8637},
     {1480, 2652, 3752, 5085, 6373, 7478, 8640}, {1289, 2490, 3858, 5130, 6182, 7329, 8678},
     {1565, 2813, 3859, 5082, 6446, 7697, 8727}, {1249, 2429, 3787, 5088, 6151, 7345, 8722}},
    {{1328, 2572, 3794, 5013, 6261, 7474, 8707}, {1345, 2578, 3799, 5069, 6296, 7503, 8746},
     {1284, 2559, 3750, 5025, 6263, 7492, 8729}, {1333, 2551, 3816, 5034, 6253, 7518, 8735},
     {1348, 2586, 3785, 5077, 6271, 7512, 8718}, {1311, 2574, 3786, 5049, 6261, 7525, 8737}},
    {{1321, 2596, 3803, 5053, 6286, 7529, 8732}, {1388, 2639, 3836, 5062, 6330, 7557, 8782},
     {1343, 2567, 3783, 5023, 6275, 7524, 8755}, {1338, 2590, 3820, 5060, 6274, 7542, 8745},
     {1399, 2598, 3825, 5096, 6300, 7493, 8716}, {1370, 2615, 3800, 5048, 6305, 7497, 8750}},
    {{1298, 2539, 3805, 5054, 6256, 7461, 8740}, {1394, 2632, 3829, 5044, 6297, 7558, 8762},
     {1311, 2609, 3772, 5031, 6299, 7423, 8715}, {1354, 2591, 3811, 5062, 6289, 7546, 8763},
     {1395, 2656, 3866, 5067, 6321, 7596, 8795}, {1332, 2576, 3790, 5054, 6338, 7532, 8739}},
    {{2103, 3231, 4359, 5487, 6615, 7744, 8872}, {2629, 3714, 4741, 5767, 6793, 7819, 8846},
     {1497, 2651, 3743, 5077, 6432, 7769, 8855}, {1807, 2977, 4148, 5318, 6489, 7659, 8830}, {}, {}},
};

// The records of the stages two cars drive side by side, in hundredths: the recorded opponent's
// quickest run on each, as the results time it, so that a driver who finishes behind the opponent
// never sets a new record. By rally for the rallies' super-special stages, and by stage for the
// secret event's.
constexpr WORD kSuperSpecialRecordTimes[kStageRallies] = {0, 3424, 0, 2692, 0, 4700, 0, 4420, 0};
// The zeros are never used as times: stage 2 takes RecordStageTime, and stages 4 to 6 take the
// placeholder.
constexpr WORD kSecretSideBySideTimes[kStagesPerRally] = {4408, 2872, 0, 5788, 0, 0, 0};
constexpr int kSecretOrdinaryStage = 2;

constexpr bool HasSeventhStage(int rally)
{
    return rally == 1 || rally == 3 || rally == 5 || rally == 7;
}

// Numbers past the end of the list wrap round, so with 20 names driver 23 gets the name at index
// 3.
constexpr void SetDriverName(char (&name)[kPlayerNameSize], int driver)
{
    const char* source = kDriverNames[driver % kDriverCount];
    for (int i = 0; i < kDriverNameLength; ++i)
        name[i] = source[i];
    name[kDriverNameLength] = '\0';
}

// Splits as shares of the stage time, in ten-thousandths; none for a record without splits.
constexpr void SetStageTime(STAGE_RECORD& record, int driver, WORD time, const WORD* splitShares)
{
    SetDriverName(record.szName, driver);
    record.uTime = time;
    // The product is an int and cannot overflow, being at most 65535 * 8872. The division drops
    // the fraction: a time of 6000 with a share of 1394 gives 836.
    for (int k = 0; k < kSplitTimes; ++k)
        record.auSplits[k] = splitShares != nullptr ? static_cast<WORD>(time * splitShares[k] / kWholeShare) : 0;
}

// A record is a clean, quick drive over the stage's length: about 97 km/h, a few hundredths
// apart from stage to stage.
constexpr int kRecordMetresPerSecond = 27;

// Works in hundredths of a second from uLength, which counts units of 100 m: length 81 is 8100 m,
// 810000 / 27 = 30000, and rally 2, stage 1 adds 14 + 3 to make 30017. Lengths up to 176 fit the
// WORD. A stage with no table entry counts as 0 metres.
constexpr WORD RecordStageTime(int rally, int stage)
{
    const STAGE_CONDITION* entry = StageTableEntry(rally, stage);
    const int metres = entry != nullptr ? entry->uLength * 100 : 0;
    return static_cast<WORD>(metres * 100 / kRecordMetresPerSecond + rally * 7 + stage * 3);
}

// The rally records are the sums of the rally's stage records, each row a little slower.
constexpr DWORD RallyRecordTime(const RECORD_TABLES& tables, int rally, int row)
{
    DWORD sum = 0;
    for (const STAGE_RECORD& stage : tables.aStage[rally])
        sum += stage.uTime;
    // Row 0 adds 2 per cent, and each later row 4 per cent and 37 hundredths more: a sum of 100000
    // becomes 102000 in row 0 and 106037 in row 1.
    return sum + sum * static_cast<DWORD>(2 + 4 * row) / 100 + static_cast<DWORD>(row * 37);
}

// Stage records must be filled before the rally records, which add them up.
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
    // Sets aside a run of driver numbers for the rally records: they are written after the stages
    // but keep the numbers that follow the championship rows.
    int rallyDriver = driver;
    driver += kRecordRallies * kRecordRows;
    for (int rally = 0; rally < kStageRallies; ++rally) {
        for (int stage = 0; stage < kStagesPerRally; ++stage) {
            STAGE_RECORD& record = tables.aStage[rally][stage];
            const bool placeholder = rally == kStageRallies - 1 && stage >= 4;
            // A seventh slot in a rally without a seventh stage matches no branch and keeps the
            // zeros of tables{}. Its time of 0 adds nothing to the rally sum, and no run can beat
            // it.
            if (placeholder)
                SetStageTime(record, driver++, kPlaceholderStageTime, nullptr);
            else if (stage < kStagesPerRally - 1)
                SetStageTime(record, driver++, RecordStageTime(rally, stage), kRecordSplitShares[rally][stage]);
            else if (HasSeventhStage(rally))
                SetStageTime(record, driver++, kSuperSpecialRecordTimes[rally], nullptr);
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
            SetStageTime(record, driver++, kPlaceholderStageTime, nullptr);
        else if (stage == kSecretOrdinaryStage)
            SetStageTime(record, driver++, RecordStageTime(kStageRallies - 1, stage),
                         kRecordSplitShares[kStageRallies - 1][stage]);
        else
            SetStageTime(record, driver++, kSecretSideBySideTimes[stage], nullptr);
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

// Returns the row taken, counted from 0, or -1 when the result does not place. Rows are tried from
// the top, and a full tie leaves the older entry ahead. Against the default rows of skill 0, 50
// points with tie-break 3 lose to 50 and 4 in row 0 but beat the 30 of row 1.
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
        // Moves row i and those below it down by one, dropping the last; when i is the last row
        // the count is 0. The ranges overlap, hence memmove.
        std::memmove(&table[i + 1], &table[i], sizeof table[0] * (kRecordRows - 1 - i));
        CHAMPIONSHIP_RECORD& row = table[i];
        row.uCarTieBreak = static_cast<BYTE>(((carType & 0x0F) << 4) | (tieBreak & 0x0F));
        row.uPoints = static_cast<BYTE>((points & 0x7F) | CHAMPIONSHIP_PLAYER_ENTRY);
        // Bit 0 is the gearbox and bits 1 to 6 the code. Row i still holds the entry it had before
        // the move, so bit 7 comes from that one.
        row.uGearboxCode = static_cast<BYTE>((row.uGearboxCode & 0x80) | ((randomCode & 0x3F) << 1) |
                                             (gearbox & 1));
        CopyBoundedName(row.szName, kPlayerNameSize, name);
        FlagRecordEntered();
        return i;
    }
    return -1;
}

// The smallest time leads, and an equal time ranks below the entry already there. The packed word
// must be masked first, or the car type and flags above the time would decide the comparison.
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
        // Bit 31 is kept; the car type goes to bits 19 to 22, the gearbox to bit 24 and the code
        // to bits 25 to 30.
        row.uPacked = (row.uPacked & 0x80000000u) | (time & RALLY_TIME_MASK) |
                      (static_cast<DWORD>(carType & 0x0F) << 19) | RALLY_PLAYER_ENTRY |
                      (static_cast<DWORD>(gearbox & 1) << 24) | (static_cast<DWORD>(randomCode & 0x3F) << 25);
        CopyBoundedName(row.szName, kPlayerNameSize, name);
        FlagRecordEntered();
        return i;
    }
    return -1;
}

// Each stage keeps one record, so a quicker run overwrites it and there are no rows to shift.
// Returns 1 when the record was set, 0 when the run was no quicker or no record exists for the
// stage.
int AddStageRecord(int rally, int stage, const char* name, int carType, const DWORD* splits,
                   DWORD time, int gearbox, int randomCode)
{
    STAGE_RECORD* record = GetStageRecord(rally, stage);
    if (!record || time >= record->uTime)
        return 0;
    // Bits 12 to 15 are kept. Car type 3, gearbox 1 and code 10 give 3 + 32 + 640 = 675, plus the
    // player flag.
    record->uPacked = static_cast<WORD>((record->uPacked & 0xF000) | (carType & 0x0F) | STAGE_PLAYER_ENTRY |
                                        ((gearbox & 1) << 5) | ((randomCode & 0x3F) << 6));
    // Nothing is cut off here, since the time has just been found below the WORD it replaces.
    record->uTime = static_cast<WORD>(time);
    CopyBoundedName(record->szName, kPlayerNameSize, name);
    for (int k = 0; k < kSplitTimes; ++k)
        record->auSplits[k] = splits ? static_cast<WORD>(splits[k]) : 0;
    FlagRecordEntered();
    return 1;
}

STAGE_RECORD* GetStageRecord(int rally, int stage)
{
    // The stage is tested before the mode because the secret event's table is indexed by stage
    // alone; there the rally is ignored, even one out of range.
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
    // Only the first six stages of a rally have names, so a seventh gives null and callers must
    // allow for that.
    if (rally < 0 || rally >= kStageRallies || stage < 0 || stage >= kStageNameStages)
        return nullptr;
    return kStageNames[rally][stage];
}

// Needs at least seven bytes, since it reads offsets 4 to 6. One set bit under a mask is enough to
// bar records; bits outside the masks, such as bits 5 and 6 of the last byte, have no effect.
int RecordsAllowed(const BYTE* entrantAndBonus)
{
    const BYTE* bonus36 = entrantAndBonus + 4;
    const bool barred = (bonus36[0] & kRecordBarsByte36) || (bonus36[1] & kRecordBarsByte37) ||
                        (bonus36[2] & kRecordBarsByte38);
    return barred ? 0 : 1;
}

// Pairs the first digit with the third and the second with the fourth, then XORs the two digits of
// their difference. For 4721 that is |42 - 71| = 29 and 2 ^ 9 = 11, giving ';'. Results from 10 to
// 15 run past '9', up to '?'.
char ComputeEntrantCodeCheckChar(int number)
{
    const unsigned n = static_cast<unsigned>(number) % 10000;
    const int a = static_cast<int>(n / 1000) * 10 + static_cast<int>(n / 10 % 10);
    const int b = static_cast<int>(n / 100 % 10) * 10 + static_cast<int>(n % 10);
    const int c = a > b ? a - b : b - a;
    return static_cast<char>('0' + ((c / 10) ^ (c % 10)));
}
