/*
 * Tests the tables of best championship, rally and stage results, and with them the stage names,
 * the bonuses that bar a record and the entrant code's check character. RecordTablesTest fills the
 * global record with defaults before a test and points tables at its Records, so the effect of an
 * Add call is read there directly. An accepted entry also raises a counter and sets a flag in the
 * options behind gpGame_Data, and a refused one must leave both alone.
 */
#include "common/records.h"

#include "common/engine_services.h"
#include "common/gameinfo.h"
#include "game_record_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The default championship table of skill level 0: points 50, 30, 20, 10, 5 with tie-break
// values 4, 2, 1, 0, 0.
class RecordTablesTest : public GameRecordTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first; the pointer then stays good because it leads into the
        // record that the Add calls change.
        GameRecordTest::SetUp();
        InitialiseGameInfo(pGameInfo);
        tables = &pGameInfo->Records;
    }

    // Works only while no entry has succeeded since SetUp, because the counter and the flag are
    // compared with zero and not with an earlier state.
    void ExpectNothingEntered(const RECORD_TABLES& before)
    {
        EXPECT_EQ(std::memcmp(tables, &before, sizeof before), 0);
        EXPECT_EQ(gpGame_Data->Options.uRecordsEntered, 0);
        EXPECT_EQ(gpGame_Data->Options.uLanguageSkill & OPTIONS_RECORD_CHANGED, 0);
    }

    RECORD_TABLES* tables = nullptr;
};

}  // namespace

TEST_F(RecordTablesTest, ChampionshipEntryByPointsThenTieBreak)
{
    struct Case {
        int points, tieBreak, row;
    };
    // Points decide first, the tie-break second, and a full tie goes below. 20 points with 2 beat
    // the default 20 with 1 and take row 2; 5 with 1 beat the last row's 5 with 0; 5 with 0 only
    // tie with it and get -1.
    constexpr Case kCases[] = {
        {51, 0, 0}, {50, 5, 0}, {50, 4, 1},  // same points and tie-break go below
        {30, 2, 2}, {20, 2, 2}, {5, 1, 4},
        {5, 0, -1}, {5, -1, -1}, {4, 15, -1},
    };
    for (const Case& c : kCases) {
        // An accepted entry pushes rows down, so the defaults are restored for each case.
        pGameInfo->Records = gDefaultRecordTables;
        EXPECT_EQ(AddChampionshipRecord("X", 0, c.tieBreak, c.points, 0, 0, 0), c.row)
            << c.points << "/" << c.tieBreak;
    }
}

TEST_F(RecordTablesTest, ChampionshipEntryShiftsRowsAndPacksTheResult)
{
    const RECORD_TABLES before = *tables;
    EXPECT_EQ(AddChampionshipRecord("ALONGERNAMETHANFITS", 13, 9, 71, 2, 1, 45), 0);

    const CHAMPIONSHIP_RECORD* table = tables->aChampionship[2];
    EXPECT_STREQ(table[0].szName, "ALONGERNAME");
    EXPECT_EQ(table[0].uPoints, 71 | CHAMPIONSHIP_PLAYER_ENTRY);
    // Car in the high four bits, tie-break in the low four: 13 * 16 + 9 = 217.
    EXPECT_EQ(table[0].uCarTieBreak, (13 << 4) | 9);
    // The gearbox takes bit 0 and the code the bits above it: 45 * 2 + 1 = 91.
    EXPECT_EQ(table[0].uGearboxCode, (45 << 1) | 1);
    // Every row below the new one must equal the row that stood one higher before; the old last
    // row drops out.
    for (int row = 1; row < kRecordRows; ++row)
        EXPECT_EQ(std::memcmp(&table[row], &before.aChampionship[2][row - 1], sizeof table[row]), 0) << row;
    EXPECT_EQ(gpGame_Data->Options.uRecordsEntered, 1);
    EXPECT_TRUE(gpGame_Data->Options.uLanguageSkill & OPTIONS_RECORD_CHANGED);
}

TEST_F(RecordTablesTest, OutOfRangeIndexesChangeNothing)
{
    const RECORD_TABLES before = *tables;
    const DWORD splits[kSplitTimes] = {};
    // The results passed here, 127 points or a time of 1, are good enough to enter, so the index
    // alone must cause the refusal. Championship and rally calls answer -1 because 0 is a valid
    // row; the stage call answers 0.
    EXPECT_EQ(AddChampionshipRecord("X", 0, 0, 127, 3, 0, 0), -1);
    EXPECT_EQ(AddChampionshipRecord("X", 0, 0, 127, -1, 0, 0), -1);
    EXPECT_EQ(AddRallyRecord(8, "X", 0, 1, 0, 0), -1);
    EXPECT_EQ(AddRallyRecord(-1, "X", 0, 1, 0, 0), -1);
    EXPECT_EQ(AddStageRecord(9, 0, "X", 0, splits, 1, 0, 0), 0);
    EXPECT_EQ(AddStageRecord(0, 7, "X", 0, splits, 1, 0, 0), 0);
    EXPECT_EQ(AddStageRecord(-1, -1, "X", 0, splits, 1, 0, 0), 0);
    EXPECT_EQ(GetStageRecord(9, 0), nullptr);
    ExpectNothingEntered(before);
}

TEST_F(RecordTablesTest, RallyTimeEqualToARowGoesBelowIt)
{
    RALLY_RECORD* table = tables->aRally[4];
    const DWORD second = table[1].uPacked & RALLY_TIME_MASK;
    EXPECT_EQ(AddRallyRecord(4, "TIED", 7, second, 1, 63), 2);
    EXPECT_STREQ(table[2].szName, "TIED");
    // The time fills the low bits, the car starts at bit 19, the gearbox is bit 24 and the code
    // starts at bit 25.
    EXPECT_EQ(table[2].uPacked, second | (7u << 19) | RALLY_PLAYER_ENTRY | (1u << 24) | (63u << 25));

    // Copied before the next entry, which goes in at the top and moves this row from index 3 to 4.
    const RALLY_RECORD oldFourth = table[3];
    EXPECT_EQ(AddRallyRecord(4, "FIRST", 0, 100, 0, 0), 0);
    EXPECT_EQ(std::memcmp(&table[4], &oldFourth, sizeof oldFourth), 0);

    const DWORD last = table[4].uPacked & RALLY_TIME_MASK;
    EXPECT_EQ(AddRallyRecord(4, "SLOW", 0, last, 0, 0), -1);
    // Only TIED and FIRST count; SLOW equals the last row's time and finds no place.
    EXPECT_EQ(gpGame_Data->Options.uRecordsEntered, 2);
}

TEST_F(RecordTablesTest, StageRecordIsReplacedOnlyByAFasterTime)
{
    STAGE_RECORD* record = GetStageRecord(3, 2);
    const WORD best = record->uTime;
    // The last split needs more than 16 bits; the record keeps only the low 16, which are 700.
    const DWORD splits[kSplitTimes] = {100, 200, 300, 400, 500, 600, 0x10000 + 700};
    const RECORD_TABLES before = *tables;

    EXPECT_EQ(AddStageRecord(3, 2, "TIE", 1, splits, best, 0, 0), 0);
    // Cut to 16 bits this time would be 5 and look like a record, so the comparison must use the
    // full value.
    EXPECT_EQ(AddStageRecord(3, 2, "HUGE", 1, splits, 65536 + 5, 0, 0), 0);
    ExpectNothingEntered(before);

    EXPECT_EQ(AddStageRecord(3, 2, "FAST", 11, splits, best - 1u, 1, 33), 1);
    EXPECT_STREQ(record->szName, "FAST");
    EXPECT_EQ(record->uTime, best - 1);
    EXPECT_EQ(record->auSplits[6], 700);
    EXPECT_EQ(record->uPacked, 11 | STAGE_PLAYER_ENTRY | (1 << 5) | (33 << 6));
    EXPECT_EQ(gpGame_Data->Options.uRecordsEntered, 1);
}

TEST_F(RecordTablesTest, SecretStageEventUsesItsOwnRecords)
{
    // With this flag on, rally 9 leads to the secret stage's table; without it the same index
    // gives null, as tested above.
    gpGame_Data->uMode |= MODE_SECRET_STAGE_EVENT;
    EXPECT_EQ(GetStageRecord(9, 3), &tables->aSecretStage[3]);
    gpGame_Data->uMode = 0;
    EXPECT_EQ(GetStageRecord(8, 3), &tables->aStage[8][3]);
}

TEST_F(RecordTablesTest, DefaultTablesAreOrderedAndNamed)
{
    const RECORD_TABLES& d = gDefaultRecordTables;
    for (int rally = 0; rally < kRecordRallies; ++rally) {
        for (int row = 0; row < kRecordRows; ++row) {
            const RALLY_RECORD& r = d.aRally[rally][row];
            EXPECT_EQ(std::strlen(r.szName), 11u);
            // The default rows carry no car, gearbox, code or player mark, so the packed value is
            // the bare time and can be compared directly.
            EXPECT_EQ(r.uPacked & ~RALLY_TIME_MASK, 0u);
            EXPECT_GE(r.uPacked, 17u * 6000);
            EXPECT_LT(r.uPacked, 31u * 6000);
            if (row > 0) {
                EXPECT_GT(r.uPacked, d.aRally[rally][row - 1].uPacked);
            }
        }
    }
    for (int rally = 0; rally < kStageRallies - 1; ++rally) {
        for (int stage = 0; stage < 6; ++stage) {
            const STAGE_RECORD& s = d.aStage[rally][stage];
            for (int k = 1; k < kSplitTimes; ++k)
                EXPECT_GT(s.auSplits[k], s.auSplits[k - 1]);
            EXPECT_GT(s.uTime, s.auSplits[kSplitTimes - 1]);
        }
        const STAGE_RECORD& seventh = d.aStage[rally][6];
        // Only odd rallies have a seventh stage; for even ones the slot exists but its time is 0.
        EXPECT_EQ(seventh.uTime != 0, rally % 2 == 1) << rally;
        EXPECT_EQ(seventh.auSplits[0], 0);
    }
    EXPECT_EQ(d.aChampionship[1][0].uPoints, 70);
    EXPECT_EQ(d.aChampionship[1][0].uCarTieBreak, 6);
}

TEST_F(RecordTablesTest, StageNames)
{
    EXPECT_STREQ(GetStageName(0, 0), "WHARETI");
    EXPECT_STREQ(GetStageName(3, 3), "WONGAROO HILLS");
    EXPECT_STREQ(GetStageName(8, 1), "9,000FT");
    EXPECT_EQ(GetStageName(1, 6), nullptr);
    EXPECT_EQ(GetStageName(9, 0), nullptr);
    EXPECT_EQ(GetStageName(-1, 0), nullptr);
    // In the rally school the name no longer depends on the indexes, so even 15 and 15, out of
    // range otherwise, give one.
    gboInRallySchool = TRUE;
    EXPECT_STREQ(GetStageName(1, 6), "SCOTLAND");
    EXPECT_STREQ(GetStageName(15, 15), "SCOTLAND");
}

TEST(RecordsAllowed, OnlyAssistingBonusesBarRecords)
{
    struct Case {
        int byte, bit;
        bool allowed;
    };
    constexpr Case kCases[] = {
        {35, 0, true},  {36, 6, false}, {36, 7, true},  {37, 0, false}, {37, 3, false}, {37, 5, false},
        {37, 6, true},  {37, 7, true},  {38, 2, false}, {38, 4, false}, {38, 5, true},  {38, 6, true},
        {38, 7, false}, {39, 0, true},  {39, 7, true},  {40, 2, true},  {40, 3, true},
    };
    for (const Case& c : kCases) {
        GAME_DATA data{};
        // Bytes are counted so that 35 is the first bonus byte. The case 36, 6 sets auBonus[1] to
        // 0x40, one bonus alone.
        data.auBonus[c.byte - 35] = static_cast<BYTE>(1 << c.bit);
        EXPECT_EQ(RecordsAllowed(reinterpret_cast<const BYTE*>(&data) + 32), c.allowed ? 1 : 0)
            << c.byte << "." << c.bit;
    }
}

TEST(EntrantCode, CheckCharacter)
{
    struct Case {
        int number;
        char check;
    };
    constexpr Case kCases[] = {{1234, '0'}, {2222, '0'}, {9000, '9'}, {109, '8'}, {307, '4'}, {2090, ';'}, {0, '0'}};
    for (const Case& c : kCases)
        EXPECT_EQ(ComputeEntrantCodeCheckChar(c.number), c.check) << c.number;
    // Covers each number of up to four digits. The result is one of 16 consecutive ASCII
    // characters, so signs such as ';' after the digits are legal.
    for (int n = 0; n <= 9999; ++n) {
        const char check = ComputeEntrantCodeCheckChar(n);
        ASSERT_TRUE(check >= '0' && check <= '?') << n;
    }
}
