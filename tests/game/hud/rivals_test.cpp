// The rival field: the slots the players take, the paces, the generated split and finish times,
// and the best split each row compares against.
#include "game/hud/rivals.h"

#include "../flow/stagefixture.h"

#include "common/gameinfo.h"
#include "common/records.h"
#include "engine/sys/rand.h"
#include "game/hud/catseyes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The middle target lies a third of the way from fastest to slowest, which gives the pace 255 *
// (8000 - 6000) / (12000 - 6000) = 85 that the pace test looks for.
constexpr std::uint32_t kFastest = 6000;
constexpr std::uint32_t kMiddle = 8000;
constexpr std::uint32_t kSlowest = 12000;

// Each test starts from known split targets, picks skill, cars and mode, and then calls
// SetUpRivalField, whose global results the static helpers read back. The helpers mean nothing
// before that call.
class RivalField : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        gSplitTargets = {};
        gSplitTargets.uFastest = kFastest;
        gSplitTargets.uSlowest = kSlowest;
        gSplitTargets.uMiddle = kMiddle;
        // The targets are running totals, 750 apart: row 0 is 0 and row 8 is 6000, so a nine-row
        // field ends exactly on the fastest target.
        for (int row = 0; row < kSplitRows; ++row)
            gSplitTargets.auSplit[row] = kFastest * static_cast<std::uint32_t>(row) / 8;
        gboNetworkGame = 0;
    }
    void TearDown() override
    {
        // The stored-record test leaves this flag at 1, so it is cleared here for whatever runs
        // next.
        gboNetworkGame = 0;
        StageFixture::TearDown();
    }

    void SetSkill(int skill)
    {
        // The whole byte is replaced, so the bits outside the skill field become zero.
        m_gameData.Options.uLanguageSkill = static_cast<BYTE>(skill << OPTIONS_SKILL_SHIFT);
    }
    void SetCars(int first, int second)
    {
        m_gameData.aPlayers[0].uCarType = static_cast<BYTE>(first);
        m_gameData.aPlayers[1].uCarType = static_cast<BYTE>(second);
    }
    static int Slot(int player) { return gnPlayerDriverRow[player]; }
    static std::uint32_t Section(int row)
    {
        // Undoes the running total to give one section's target. Row 0 has no row before it, so
        // its own value is the section.
        return row == 0 ? gSplitTargets.auSplit[0] : gSplitTargets.auSplit[row] - gSplitTargets.auSplit[row - 1];
    }
    // The rival's time at the row as the table holds it.
    static std::uint32_t TimeOf(int slot, int row)
    {
        // The rows are sorted by time, so a slot's position differs from row to row and the entry
        // has to be found by its identity. The check for nWho 2 keeps out the player's entry,
        // which has nWho 0 and carries a car number that could equal a slot.
        const SPLIT_ROW& split = gaSplitRow[row];
        for (int i = 0; i < split.nEntries; ++i)
            if (split.aEntry[i].nWho == 2 && split.aEntry[i].uIdentity == slot)
                return split.aEntry[i].uTime;
        // This failure does not stop the test; the 0 returned after it only lets the caller go on.
        ADD_FAILURE() << "slot " << slot << " missing from row " << row;
        return 0;
    }
};

TEST_F(RivalField, PlayersTakeTheSlotsOfTheirCars)
{
    struct Case {
        const char* name;
        int skill;
        int viewports;
        int arrangement;  // two-player mode of the mode byte
        int cars[2];
        int slots[2];     // -1: no second player
    };
    // A lone player gets the odd slot of the pair, and a second player of the same pair gets the
    // even one. At skill 0 a pair in slots 0 to 7 moves up by eight: car 6 takes slot 3 at skill 1
    // and slot 11 at skill 0.
    const Case cases[] = {
        {"car 1 takes the second of its pair", 1, 1, 0, {1, 0}, {11, -1}},
        {"car 3 has no pair of its own", 1, 1, 0, {3, 0}, {1, -1}},
        {"car 5 shares car 2's pair", 2, 1, 0, {5, 0}, {9, -1}},
        {"a car index above the table", 1, 1, 0, {13, 0}, {1, -1}},
        {"two players of one pair take both slots", 1, 2, 1, {6, 6}, {3, 2}},
        {"players in turn each take a slot", 1, 1, 2, {10, 11}, {5, 15}},
        {"at the lowest skill the first half's pairs move eight on", 0, 1, 0, {0, 0}, {9, -1}},
        {"car 9's pair moves too", 0, 1, 0, {9, 0}, {15, -1}},
        {"the second half's pairs stay", 0, 1, 0, {7, 0}, {13, -1}},
        {"a moved pair shared with the pair it lands on", 0, 2, 1, {3, 2}, {9, 8}},
        {"players in turn at the lowest skill", 0, 1, 2, {6, 10}, {11, 13}},
    };
    for (const Case& c : cases) {
        SetSkill(c.skill);
        gnNumViewports = c.viewports;
        m_gameData.uMode = static_cast<BYTE>(c.arrangement << MODE_ARRANGEMENT_SHIFT);
        SetCars(c.cars[0], c.cars[1]);
        SetUpRivalField(9, true);
        EXPECT_EQ(Slot(0), c.slots[0]) << c.name;
        EXPECT_EQ(gauRivalFinishTime[c.slots[0]], 0xFFFFFFFFu) << c.name;
        // The low five bits hold 0x10 plus the player's index for a player, and the plain slot
        // number, 0 to 15, for a rival. The mask drops the three bits above them.
        EXPECT_EQ(m_gameData.aEntrants[c.slots[0]].uIndexFlags & 0x1F, 0x10) << c.name;
        if (c.slots[1] >= 0) {
            EXPECT_EQ(Slot(1), c.slots[1]) << c.name;
            EXPECT_EQ(gauRivalFinishTime[c.slots[1]], 0xFFFFFFFEu) << c.name;
            EXPECT_EQ(m_gameData.aEntrants[c.slots[1]].uIndexFlags & 0x1F, 0x11) << c.name;
        }
        const int rival = c.slots[0] == 0 ? 15 : 0;
        EXPECT_EQ(m_gameData.aEntrants[rival].uIndexFlags & 0x1F, rival) << c.name << ": a rival row names its slot";
    }
}

// Every rival is timed over each section at its target, slowed by its pace toward the slowest
// target, plus a spread of at most a hundredth of the fastest target's share: never faster.
TEST_F(RivalField, GeneratedSplitsFollowTheTargetsAndThePace)
{
    struct Case {
        int skill;
        unsigned seed;
        int rows;
    };
    const Case cases[] = {{0, 1, 9}, {1, 2, 9}, {2, 3, 9}, {1, 4, 5}, {2, 5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "skill " << c.skill << " seed " << c.seed << " rows " << c.rows);
        SetSkill(c.skill);
        SetCars(2, 0);
        // The seed must be set before the field is built, because the paces and the spread are
        // drawn during that call.
        QvSrand(c.seed);
        SetUpRivalField(c.rows, true);
        std::uint32_t fastestFinish = 0xFFFFFFFFu;
        int winner = -1;
        for (int slot = 0; slot < kRivalSlots; ++slot) {
            if (slot == Slot(0))
                continue;
            // At skill 0 the rivals in slots 0 to 7 do not start, yet they still have an entry in
            // each row, with the time 0xFFFFFFFF.
            if (c.skill == 0 && slot < 8) {
                for (int row = 0; row < c.rows; ++row)
                    EXPECT_EQ(TimeOf(slot, row), 0xFFFFFFFFu) << "slot " << slot << " does not start";
                EXPECT_EQ(gauRivalFinishTime[slot], 0xFFFFFFFFu);
                continue;
            }
            std::uint32_t previous = 0;
            for (int row = 0; row < c.rows; ++row) {
                const std::uint32_t d = Section(row);
                const std::uint32_t slow = kSlowest * d / kFastest;
                // With d = 750 and slow = 1500, pace 0 gives 750, pace 255 gives 1500, and pace 85
                // gives 1500 - 750 * 170 / 255 = 1000. The division is on the part taken away, so
                // a fraction rounds the section time up; adding (slow - d) * pace / 255 instead
                // could come out one lower.
                const std::uint32_t paced = d + (slow - d) - (slow - d) * (255u - gauRivalPace[slot]) / 255u;
                const std::uint32_t section = TimeOf(slot, row) - previous;
                EXPECT_GE(section, paced) << "slot " << slot << " row " << row;
                // The spread for a 750 section is at most 60 * 750 / 6000 = 7 after truncation.
                // Row 0 has a zero target, so both bounds are 0 there.
                EXPECT_LE(section, paced + kFastest / 100 * d / kFastest) << "slot " << slot << " row " << row;
                previous = TimeOf(slot, row);
            }
            EXPECT_EQ(gauRivalFinishTime[slot], previous) << "the finish is the last split";
            // The winner is chosen by finish time alone, since the best splits must all come from
            // that one driver, even in a row where another rival was quicker.
            if (previous < fastestFinish) {
                fastestFinish = previous;
                winner = slot;
            }
        }
        ASSERT_GE(winner, 0);
        for (int row = 0; row < c.rows; ++row) {
            EXPECT_EQ(gauBestSplit[row], TimeOf(winner, row)) << "the best split is the fastest finisher's";
            const SPLIT_ROW& split = gaSplitRow[row];
            // A fatal check, because the lines below index entries up to 15.
            ASSERT_EQ(split.nEntries, 16);
            for (int i = 0; i + 1 < split.nEntries; ++i)
                EXPECT_LE(split.aEntry[i].uTime, split.aEntry[i + 1].uTime) << "row " << row << " is sorted";
            // At skill 0 the eight rivals that do not start share the time 0xFFFFFFFF, so the
            // player's entry must come after them even on equal times.
            EXPECT_EQ(split.aEntry[15].nWho, 0) << "the player's placeholder sorts last";
            EXPECT_EQ(split.aEntry[15].uIdentity, 2) << "and carries the player's car";
        }
    }
}

TEST_F(RivalField, PacesSpreadFromTheFastestThroughTheMiddleToTheSlowest)
{
    for (unsigned seed : {7u, 8u, 9u}) {
        SCOPED_TRACE(seed);
        SetCars(0, 0);
        SetSkill(1);
        QvSrand(seed);
        SetUpRivalField(9, true);
        // Slots 0 to 7 form the fast half and 8 to 15 the slow half. Both pointers look into the
        // live array, so they show the new paces after the second set-up below.
        const std::uint8_t* fast = gauRivalPace;
        const std::uint8_t* slow = gauRivalPace + 8;
        EXPECT_EQ(*std::min_element(gauRivalPace, gauRivalPace + 16), 0);
        EXPECT_EQ(std::count(fast, fast + 8, 85), 1) << "the default targets put the middle at 85, the sixth rival";
        const std::uint8_t highest = *std::max_element(fast, fast + 8);
        EXPECT_EQ(std::count(slow, slow + 8, 255), 1) << "one rival of the slow half at the slowest";
        EXPECT_GE(*std::min_element(slow, slow + 8), highest) << "the slow half starts where the fast half ends";

        SetSkill(0);
        QvSrand(seed);
        SetUpRivalField(9, true);
        EXPECT_EQ(std::count(fast, fast + 8, 255), 8) << "the fast half does not start";
        EXPECT_EQ(std::count(slow, slow + 8, 255), 1);
        // With the fast half out, the slow half still begins at the middle pace, 85.
        EXPECT_GE(std::count(slow, slow + 8, 85), 1);
    }
}

TEST_F(RivalField, TheBestSplitOfATimeTrialIsTheStoredRecord)
{
    SetSkill(1);
    m_gameData.uMode = GAME_MODE_TIME_TRIAL;
    // The low four bits hold the country and the bits above them the stage, so this selects the
    // record aStage[3][1] used below.
    m_gameData.uRallyStage = 3 | (1 << 4);
    STAGE_RECORD& record = pGameInfo->Records.aStage[3][1];
    // The record is a reference into the shared game record, so a copy is kept and put back at the
    // end of the test.
    const STAGE_RECORD kept = record;
    // The seven stored splits fill rows 1 to 7. Row 0 is the start, and row 8 takes the record's
    // finish time, 8500.
    for (int i = 0; i < 7; ++i)
        record.auSplits[i] = static_cast<WORD>(1000 * (i + 1));
    record.uTime = 8500;
    SetUpRivalField(9, true);
    EXPECT_EQ(gauBestSplit[0], 0u) << "the start compares against zero";
    for (int row = 1; row < 8; ++row)
        EXPECT_EQ(gauBestSplit[row], 1000u * row);
    EXPECT_EQ(gauBestSplit[8], 8500u);

    // The mode is still time trial and the record is still filled in, so this shows that the
    // network flag takes precedence over the stored times.
    gboNetworkGame = 1;
    SetUpRivalField(9, true);
    EXPECT_EQ(gauBestSplit[0], 0u);
    for (int row = 1; row < 9; ++row)
        EXPECT_EQ(gauBestSplit[row], 1000000000u) << "a network race lowers them as the splits come in";
    record = kept;
}

TEST_F(RivalField, ASuperSpecialStageTimesOnlyTheFinish)
{
    // Country 1, stage 6: the stage number in the upper bits is what makes this a super-special
    // stage.
    m_gameData.uRallyStage = 1 | (6 << 4);
    for (int skill : {0, 2}) {
        SetSkill(skill);
        QvSrand(11);
        SetUpRivalField(9, true);
        for (int row = 0; row < kSplitRows; ++row)
            EXPECT_EQ(gaSplitRow[row].nEntries, 0);
        for (int slot = 0; slot < kRivalSlots; ++slot) {
            const std::uint32_t finish = gauRivalFinishTime[slot];
            if (slot == Slot(0) || (skill == 0 && slot < 8)) {
                EXPECT_EQ(finish, 0xFFFFFFFFu) << slot;
            } else {
                // With no splits to add up, the finish is checked against the whole-stage targets:
                // from 6000 up to 12000 plus a spread of 60.
                EXPECT_TRUE(finish >= kFastest && finish <= kSlowest + kFastest / 100) << slot << ": " << finish;
            }
        }
    }
}

TEST_F(RivalField, WithoutATargetFileTheFastestFinishIsSpreadOverTheSplits)
{
    SetSkill(1);
    QvSrand(3);
    // Passing false makes the set-up replace the fixture's splits with an even division of the
    // fastest target over the rows. With five rows, row 2 becomes 6000 * 2 / 4 = 3000 where the
    // fixture had put 1500.
    SetUpRivalField(5, false);
    EXPECT_EQ(gSplitTargets.auSplit[0], 0u);
    EXPECT_EQ(gSplitTargets.auSplit[2], kFastest / 2);
    EXPECT_EQ(gSplitTargets.auSplit[4], kFastest);
    for (int slot = 0; slot < kRivalSlots; ++slot) {
        if (slot != Slot(0)) {
            EXPECT_GE(gauRivalFinishTime[slot], kFastest) << "every rival is timed to a real finish";
        }
    }
}

}  // namespace
