/*
 * Checks wipes, which take an integer from a start to an end value over a number of steps, in a
 * table of QV_NUM_WIPES slots. QvStartWipe writes the slot number into the caller's BYTE, and each
 * QvGetWipeValue returns the current value and moves the wipe on by a step. QvIsWipeFinished
 * answers TRUE while the wipe still runs and FALSE once it is over. A slot belongs to the address
 * of the handle that started it, not to the number stored there, so an old owner whose slot was
 * taken reads finished. Table and instant setting are global.
 */
#include "engine/sys/wipe.h"

#include "engine/sys/debug.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Resets before and after each test, so that neither running wipes nor instant mode carry over
// into other tests.
class Wipes : public testing::Test {
protected:
    void SetUp() override
    {
        QvSetWipesInstant(0);
        QvResetWipes();
    }
    void TearDown() override
    {
        QvSetWipesInstant(0);
        QvResetWipes();
    }

    // Steps the handle's wipe n times, asking before each step whether it still runs.
    static std::vector<int> Run(const BYTE& handle, int n, std::vector<int>* running = nullptr)
    {
        // The handle comes in by reference because its address identifies the owner; a copy would
        // read finished from the start.
        std::vector<int> values;
        for (int i = 0; i < n; ++i) {
            // The question has to come before the step, since reading the last value may end the
            // wipe.
            if (running != nullptr)
                running->push_back(QvIsWipeFinished(&handle));
            values.push_back(QvGetWipeValue(handle));
        }
        return values;
    }
};

TEST_F(Wipes, EachCurveRunsItsValuesThenRestsOnTheEndValue)
{
    struct Case {
        const char* name;
        int type;
        int steps;
        int start;
        int end;
        std::vector<int> values;
    };
    // The last step lands on the end value whatever the curve: linear from 0 to 100 in four steps
    // gives 0, 25, 50 and then 100, not 75. The ease-in over 13 steps has covered k(k+1)/2 of 91
    // parts at step k, so step 2 gives 3/91 of 65536, which is 2160. The ease-out takes its
    // largest strides first. From -2000000000 to 2000000000 the distance does not fit into 32
    // bits.
    const Case kCases[] = {
        {"linear", 0, 4, 0, 100, {0, 25, 50, 100}},
        {"linear truncates toward zero", 0, 3, 0, -100, {0, -33, -100}},
        {"linear far apart", 0, 4, -2000000000, 2000000000, {-2000000000, -1000000000, 0, 2000000000}},
        {"ease-out slide", 2, 13, 0, 0x10000,
         {1, 9363, 18005, 25927, 33129, 39610, 45372, 50413, 54734, 58335, 61215, 63376, 0x10000}},
        {"ease-out back", 2, 15, 0x10000, 0,
         {65535, 57343, 49698, 42598, 36044, 30037, 24575, 19660, 15291, 11468, 8191, 5461, 3276, 1638, 0}},
        {"ease-in", 3, 13, 0, 0x10000,
         {0, 720, 2160, 4321, 7201, 10802, 15123, 20164, 25926, 32407, 39609, 47531, 0x10000}},
        {"linear bounce", 1, 4, 0, 100,
         {0, 25, 50, 75, 100, 97, 94, 94, 97, 100, 98, 96, 96, 98, 100, 99, 98, 98, 99, 100, 99}},
        {"ease-out bounce", 4, 4, 0, 100,
         {0, 40, 70, 90, 100, 97, 94, 94, 97, 100, 98, 96, 96, 98, 100, 99, 98, 98, 99, 100, 100}},
    };
    for (const Case& c : kCases) {
        QvResetWipes();
        BYTE handle = QV_NO_WIPE;
        QvStartWipe(&handle, c.type, c.steps, 0, c.start, c.end, 0);
        std::vector<int> running;
        EXPECT_EQ(Run(handle, static_cast<int>(c.values.size()), &running), c.values) << c.name;
        // TRUE before every step, the last one included; the wipe is over only when its final
        // value has been read.
        EXPECT_EQ(running, std::vector<int>(c.values.size(), TRUE)) << c.name;
        EXPECT_FALSE(QvIsWipeFinished(&handle)) << c.name;
        EXPECT_EQ(Run(handle, 4), std::vector<int>(4, c.end)) << c.name;
    }
}

TEST_F(Wipes, TheBouncingTypesTakeSeventeenStepsMoreAndOnlyTheEasedOneFreesItsSlot)
{
    BYTE linear = QV_NO_WIPE;
    BYTE eased = QV_NO_WIPE;
    QvStartWipe(&linear, 1, 4, 0, 0, 100, 0);
    QvStartWipe(&eased, 4, 4, 0, 0, 100, 0);
    // Four steps of the curve and seventeen of bouncing make 21, so after 20 both wipes still run
    // and hold slots 0 and 1.
    Run(linear, 20);
    Run(eased, 20);
    EXPECT_TRUE(QvIsWipeFinished(&linear));
    EXPECT_TRUE(QvIsWipeFinished(&eased));
    EXPECT_EQ(QvFindFreeWipeSlot(), 2);
    QvGetWipeValue(linear);
    QvGetWipeValue(eased);
    EXPECT_FALSE(QvIsWipeFinished(&linear));
    EXPECT_FALSE(QvIsWipeFinished(&eased));
    EXPECT_EQ(QvFindFreeWipeSlot(), 1) << "type 1 rests on its end value and keeps its slot";
}

TEST_F(Wipes, EqualStartAndEndBounceUpward)
{
    BYTE handle = QV_NO_WIPE;
    QvStartWipe(&handle, 1, 2, 0, 50, 50, 0);
    // Two steps of the curve and the landing give 50 each, then the bounce adds 3, 6, 6 and 3.
    // With a start below the end it would dip under the end value instead.
    EXPECT_EQ(Run(handle, 7), (std::vector<int>{50, 50, 50, 53, 56, 56, 53}));
}

TEST_F(Wipes, TheDelayHoldsTheStartValueWithoutCountingSteps)
{
    BYTE handle = QV_NO_WIPE;
    QvStartWipe(&handle, 0, 4, 3, 10, 50, 0);
    std::vector<int> running;
    // Three reads are spent on the delay; the fourth 10 is the curve's own first value, followed
    // by 20, 30 and the end.
    EXPECT_EQ(Run(handle, 7, &running), (std::vector<int>{10, 10, 10, 10, 20, 30, 50}));
    EXPECT_EQ(running, std::vector<int>(7, TRUE));
    EXPECT_FALSE(QvIsWipeFinished(&handle));
}

TEST_F(Wipes, HoldReportsAFinishedWipeRunningForThreeMoreSteps)
{
    BYTE handle = QV_NO_WIPE;
    QvStartWipe(&handle, 0, 4, 0, 0, 100, 1);
    // Reading the fourth value ends the curve and frees the slot, although the handle still reads
    // as running for the three held steps.
    Run(handle, 4);
    EXPECT_EQ(QvFindFreeWipeSlot(), 0) << "the curve is over, so the slot is free";
    std::vector<int> running;
    EXPECT_EQ(Run(handle, 3, &running), (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(running, std::vector<int>(3, TRUE));
    EXPECT_FALSE(QvIsWipeFinished(&handle));

    BYTE bouncing = QV_NO_WIPE;
    QvStartWipe(&bouncing, 1, 4, 0, 0, 100, 1);
    // With hold the bouncing wipe takes 21 + 3 = 24 steps, so one is left after 23.
    Run(bouncing, 23);
    EXPECT_TRUE(QvIsWipeFinished(&bouncing));
    QvGetWipeValue(bouncing);
    EXPECT_FALSE(QvIsWipeFinished(&bouncing));
}

TEST_F(Wipes, AFreedSlotTakenByAnotherHandleReadsFinishedForItsOldOwner)
{
    BYTE held = QV_NO_WIPE;
    QvStartWipe(&held, 0, 2, 0, 0, 100, 1);
    Run(held, 2);
    ASSERT_TRUE(QvIsWipeFinished(&held));
    BYTE other = QV_NO_WIPE;
    QvStartWipe(&other, 0, 5, 0, 0, 100, 0);
    // Both handles now store the same number, and only their addresses tell the owner from the one
    // before.
    EXPECT_EQ(other, held);
    EXPECT_FALSE(QvIsWipeFinished(&held));
    EXPECT_TRUE(QvIsWipeFinished(&other));
}

TEST_F(Wipes, InstantWipesStartAtTheirEndValueAndStillTakeTheirSteps)
{
    QvSetWipesInstant(1);
    for (int type : {0, 2, 3}) {
        BYTE handle = QV_NO_WIPE;
        // Asks for a delay of 4 and a hold, but the wipe is over after exactly its five steps, so
        // instant mode drops both.
        QvStartWipe(&handle, type, 5, 4, 0, 0x10000, 1);
        std::vector<int> running;
        EXPECT_EQ(Run(handle, 5, &running), std::vector<int>(5, 0x10000)) << type;
        EXPECT_EQ(running, std::vector<int>(5, TRUE)) << type;
        EXPECT_FALSE(QvIsWipeFinished(&handle)) << "no hold in instant mode, type " << type;
    }
    BYTE bouncing = QV_NO_WIPE;
    QvStartWipe(&bouncing, 4, 2, 0, 0, 100, 0);
    // The start value is replaced by the end value, so the bounce goes upward to 103 and 106, as
    // it does when both are equal.
    EXPECT_EQ(Run(bouncing, 6), (std::vector<int>{100, 100, 100, 103, 106, 106}));

    QvSetWipesInstant(0);
    BYTE animated = QV_NO_WIPE;
    QvStartWipe(&animated, 0, 4, 0, 0, 100, 0);
    EXPECT_EQ(QvGetWipeValue(animated), 0);
}

TEST_F(Wipes, RestartingAHandleGivesUpItsOwnSlotOnly)
{
    BYTE first = QV_NO_WIPE;
    BYTE second = QV_NO_WIPE;
    QvStartWipe(&first, 0, 10, 0, 0, 100, 0);
    QvStartWipe(&second, 0, 10, 0, 0, 100, 0);
    // The handle's own slot is given up before a free one is looked for, so the restart gets slot
    // 0 again.
    QvStartWipe(&first, 3, 10, 0, 0, 100, 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(QvFindFreeWipeSlot(), 2) << "one handle never holds two slots";

    BYTE early = QV_NO_WIPE;
    QvStartWipe(&early, 0, 1, 0, 0, 100, 0);
    // A single step finishes this wipe and frees slot 2, which the next start then takes while the
    // early handle still stores its number.
    Run(early, 1);
    BYTE later = QV_NO_WIPE;
    QvStartWipe(&later, 0, 10, 0, 0, 100, 0);
    ASSERT_EQ(later, early);
    QvStartWipe(&early, 0, 10, 0, 0, 100, 0);
    EXPECT_NE(early, later);
    EXPECT_TRUE(QvIsWipeFinished(&later)) << "the slot taken since is not the old owner's to give up";
}

TEST_F(Wipes, StopFreesTheHandlesOwnSlotAndLeavesATakenOneAlone)
{
    BYTE handle = QV_NO_WIPE;
    QvStartWipe(&handle, 2, 10, 0, 0, 100, 0);
    QvStopWipe(&handle);
    EXPECT_EQ(QvFindFreeWipeSlot(), 0);
    EXPECT_EQ(QvGetWipeValue(handle), 100) << "a stopped wipe gives its end value";

    BYTE taker = QV_NO_WIPE;
    QvStartWipe(&taker, 2, 10, 0, 0, 100, 0);
    ASSERT_EQ(taker, handle);
    // The old handle still stores the number of the taken slot; the stop must see that the slot
    // has another owner and do nothing.
    QvStopWipe(&handle);
    EXPECT_TRUE(QvIsWipeFinished(&taker));
    EXPECT_EQ(QvFindFreeWipeSlot(), 1);
}

TEST_F(Wipes, ResetFreesEverySlot)
{
    // The handles start out as 0, which is a real slot number and not QV_NO_WIPE. Each start must
    // still leave slot 0 to the first handle, because the address does not match.
    std::array<BYTE, 5> handles{};
    for (BYTE& handle : handles)
        QvStartWipe(&handle, 1, 3, 0, 0, 10, 0);
    EXPECT_EQ(QvFindFreeWipeSlot(), 5);
    QvResetWipes();
    EXPECT_EQ(QvFindFreeWipeSlot(), 0);
    BYTE handle = QV_NO_WIPE;
    QvStartWipe(&handle, 0, 2, 0, 0, 10, 0);
    EXPECT_EQ(handle, 0);
}

TEST_F(Wipes, AFullTableGivesANewWipeSlotZeroAndItsOldOwnerReadsItFinished)
{
    std::array<BYTE, QV_NUM_WIPES> handles{};
    for (BYTE& handle : handles)
        QvStartWipe(&handle, 0, 4, 0, 0, 100, 0);
    // Slot 0 is also the answer when nothing is free, so the result alone does not tell a full
    // table from an empty one.
    EXPECT_EQ(QvFindFreeWipeSlot(), 0) << "all in use";

    BYTE late = QV_NO_WIPE;
    {
        ReportCapture reports;
        // The start succeeds without a report and simply takes over slot 0 from the wipe running
        // there.
        QvStartWipe(&late, 0, 2, 0, 50, 10, 0);
        EXPECT_EQ(reports.Count(), 0);
    }
    EXPECT_EQ(late, 0);
    EXPECT_TRUE(QvIsWipeFinished(&late));
    EXPECT_FALSE(QvIsWipeFinished(&handles[0])) << "the wipe in slot 0 was taken from its owner";
    for (std::size_t i = 1; i < handles.size(); ++i)
        EXPECT_TRUE(QvIsWipeFinished(&handles[i])) << i;
    // The old owner's stop leaves the new wipe alone.
    QvStopWipe(&handles[0]);
    EXPECT_TRUE(QvIsWipeFinished(&late));
    EXPECT_EQ(Run(late, 2), (std::vector<int>{50, 10}));
}

TEST_F(Wipes, AHandleNamingNoSlotIsReportedAndReadsFinished)
{
    BYTE outside = 200;
    EXPECT_FALSE(QvIsWipeFinished(&outside));
    QvStopWipe(&outside);
    // Set up after the query and the stop, so the single report counted below comes from reading
    // the value.
    ReportCapture reports;
    EXPECT_EQ(QvGetWipeValue(outside), 0);
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_TRUE(reports.Has("Invalid wipe handle = 200"));
}

TEST_F(Wipes, NoStepsEndAtOnceAndNegativeStepsAreRefused)
{
    for (int type : {0, 2, 3}) {
        BYTE handle = QV_NO_WIPE;
        QvStartWipe(&handle, type, 0, 0, 0, 100, 0);
        // With no steps the first read already gives the end value, and the slot is free
        // afterwards.
        EXPECT_EQ(QvGetWipeValue(handle), 100) << type;
        EXPECT_EQ(QvFindFreeWipeSlot(), 0) << type;
    }
    BYTE handle = QV_NO_WIPE;
    QvStartWipe(&handle, 0, 10, 0, 0, 100, 0);
    ReportCapture reports;
    // The handle's old wipe is given up before the step count is refused, so a failed restart
    // leaves no wipe running.
    QvStartWipe(&handle, 2, -2, 0, 0, 100, 0);
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_TRUE(reports.Has("Invalid wipe steps = -2"));
    EXPECT_FALSE(QvIsWipeFinished(&handle));
    EXPECT_EQ(QvFindFreeWipeSlot(), 0) << "the old wipe was given up";
}

TEST_F(Wipes, AnUnknownTypeIsLoggedAndLeavesTheHandleFinished)
{
    TempHome home;
    // The variable belongs to the whole process, so it is removed again below before other tests
    // run.
    setenv("QV_LOG", "1", 1);
    ASSERT_EQ(QvOpenLog("c:\\error.txt"), 1);
    BYTE handle = QV_NO_WIPE;
    QvStartWipe(&handle, 0, 10, 0, 0, 100, 0);
    // Types run from 0 to 4. The handle has a running wipe at this point, which an invalid type
    // must end without starting another.
    QvStartWipe(&handle, 5, 10, 0, 0, 100, 0);
    QvCloseLog();
    unsetenv("QV_LOG");
    EXPECT_NE(home.Read("c/error.txt").find("Invalid wipe type = 5\n"), std::string::npos);
    EXPECT_FALSE(QvIsWipeFinished(&handle)) << "even though its old slot was free for it to take again";
    EXPECT_EQ(QvFindFreeWipeSlot(), 0);
}

}  // namespace
