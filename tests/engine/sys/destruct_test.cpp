/*
 * Exercises the clean-up table: registration, newest-first unwinding, and the screen reset that
 * unwinds only part of it. The tests register numbered functions that append their number to
 * gCalls, so that vector shows which clean-ups ran and in what order. The engine's table outlives
 * a single test, so the base fixture empties it before and after each one. The screen tests put
 * heaps, a window and sometimes a display on top, then check how far QvResetAll unwinds and what
 * it leaves in place.
 */
#include "engine/sys/destruct.h"

#include "engine/sys/display.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "support/heap_bytes.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace {

std::vector<int> gCalls;
// Number of the recorder that returns 0, the failure result. Recorder numbers start at 0, so -1
// makes none of them fail.
int gFailing = -1;

// Each N gives a separate function with its own address. The table treats a repeated pointer as a
// duplicate, so one shared function could not fill several entries.
template <int N>
int Recorder()
{
    gCalls.push_back(N);
    return N == gFailing ? 0 : 1;
}

// Expands the pack so that entry i is Recorder<i>, which lets a runtime loop index pick a template
// instance.
template <int... N>
constexpr std::array<QvDestructor, sizeof...(N)> MakeRecorders(std::integer_sequence<int, N...>)
{
    return {Recorder<N>...};
}

// One more than the table holds, so the overflow test still has a function that is not registered
// yet.
constexpr auto kRecorders = MakeRecorders(std::make_integer_sequence<int, MAX_DESTRUCTORS + 1>{});

class Destruct : public testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        // Runs before the two resets below, because leftover recorders push into gCalls while they
        // are called.
        QvCallAllDestructors();
        gCalls.clear();
        gFailing = -1;
    }
};

TEST_F(Destruct, CallsNewestFirstAndForgetsWhatItCalled)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QvAddDestructor(kRecorders[i], "module"), i);
    QvCallAllDestructors();
    EXPECT_EQ(gCalls, (std::vector<int>{2, 1, 0}));
    gCalls.clear();
    QvCallAllDestructors();
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(Destruct, HoldsSixtyFourAndRefusesTheNext)
{
    for (int i = 0; i < MAX_DESTRUCTORS; ++i)
        ASSERT_EQ(QvAddDestructor(kRecorders[i], "module"), i);
    ReportCapture reports;
    EXPECT_EQ(QvAddDestructor(kRecorders[MAX_DESTRUCTORS], "one too many"), -1);
    EXPECT_TRUE(reports.Has("Too many destructors added to the destructor-list!!!"));
    QvCallAllDestructors();
    EXPECT_EQ(gCalls.size(), static_cast<std::size_t>(MAX_DESTRUCTORS));
    // The last one accepted runs first. Had the refused recorder been stored, its number,
    // MAX_DESTRUCTORS, would stand here instead.
    EXPECT_EQ(gCalls.front(), MAX_DESTRUCTORS - 1);
}

TEST_F(Destruct, RefusesNullAndDuplicateRegistrations)
{
    ReportCapture reports;
    EXPECT_EQ(QvAddDestructor(nullptr, "nothing"), -1);
    EXPECT_EQ(QvAddDestructor(kRecorders[0], "first"), 0);
    EXPECT_EQ(QvAddDestructor(kRecorders[1], "second"), 1);
    // A duplicate answers the index of the entry already there, 0, where null gets -1. It is
    // reported but takes no entry, which is why the third function below lands on index 2.
    EXPECT_EQ(QvAddDestructor(kRecorders[0], "again"), 0);
    EXPECT_EQ(reports.Count(), 2);
    EXPECT_TRUE(reports.Has("NULL function pointer"));
    EXPECT_TRUE(reports.Has("Error : Destructor function (again) has been previously added!"));
    EXPECT_EQ(QvAddDestructor(kRecorders[2], "third"), 2);
}

TEST_F(Destruct, UnwindsDownToAnIndexInclusive)
{
    for (int i = 0; i < 4; ++i)
        QvAddDestructor(kRecorders[i], "module");
    // Four entries fill indices 0 to 3, so 4 is one past the newest and leaves nothing to unwind.
    QvCallDestructorsDownTo(4);
    EXPECT_TRUE(gCalls.empty());
    QvCallDestructorsDownTo(2);
    EXPECT_EQ(gCalls, (std::vector<int>{3, 2}));
    EXPECT_EQ(QvAddDestructor(kRecorders[5], "registered again"), 2);
}

TEST_F(Destruct, RefusesAnIndexOutsideTheTable)
{
    QvAddDestructor(kRecorders[0], "module");
    // With one entry, 2 is the first index beyond the count; an index equal to the count merely
    // unwinds nothing, as in the test above.
    for (int index : {-1, 2}) {
        ReportCapture reports;
        QvCallDestructorsDownTo(index);
        EXPECT_EQ(reports.Count(), 1) << index;
    }
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(QvAddDestructor(kRecorders[1], "next"), 1);
}

TEST_F(Destruct, AFailedCleanUpIsReportedAndTheRestStillRun)
{
    for (int i = 0; i < 3; ++i)
        QvAddDestructor(kRecorders[i], i == 1 ? "Font destructor" : "module");
    // The failing clean-up sits in the middle, so recorder 0 appearing after it shows that the
    // unwinding went on.
    gFailing = 1;
    ReportCapture reports;
    QvCallAllDestructors();
    EXPECT_EQ(gCalls, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_TRUE(reports.Has("Destructor function 'Font destructor' returned FALSE,\nwhich may indicate an error!"));
}

TEST_F(Destruct, NamesAreCutToThirtyOneCharacters)
{
    QvAddDestructor(kRecorders[0], "A_clean_up_name_that_is_far_too_long_to_keep");
    ReportCapture output;
    QvDumpDestructors();
    // The text in brackets is exactly 31 characters long; everything from "_long" onwards is gone.
    EXPECT_TRUE(output.Has("*Dumping* Destructor 0 = (A_clean_up_name_that_is_far_too)\n"));
}

LRESULT TestWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

// A screen: the window and the heaps from start-up, then the display, then what the screen
// set up on it.
class ScreenReset : public Destruct {
protected:
    void SetUp() override
    {
        Destruct::SetUp();
        QvInitialiseTempHeap(256);
        QvInitialiseHeap(256);
        ASSERT_TRUE(InitGameWindow(nullptr, &window_, "Reset Test", TestWindowProcedure));
        // Registered last, so the display set up afterwards takes the index right above start_.
        start_ = QvAddDestructor(kRecorders[0], "Start-up module");
    }

    // Kept out of SetUp because one test needs a reset with no display, and another sets the
    // display up twice.
    static void SetUpDisplay()
    {
        QvSetHardwareClass(0);
        QvSetDisplayDevice(0);
        EXPECT_TRUE(QvInitialiseDisplay(nullptr, 0, nullptr, QVID_16BIT, QV_PATH_HARD_DRIVE));
    }

    TempHome home_;
    HWND window_ = nullptr;
    int start_ = -1;
};

TEST_F(ScreenReset, GivesBackTheDisplayUnwindsWhatCameAfterItAndWipesBothHeaps)
{
    auto* first = static_cast<int*>(QvHeapAlloc(4));
    *first = 7;
    auto* scratch = static_cast<int*>(QvTempHeapAlloc(4));
    *scratch = 9;
    SetUpDisplay();
    QvAddDestructor(kRecorders[2], "Font destructor");
    QvAddDestructor(kRecorders[3], "Actor Destructor");
    ASSERT_NE(d2d->lpDD, nullptr);
    // Recorder 2 runs between recorder 3 and the display's own clean-up, so the display checks
    // below also prove that a failure does not stop the reset.
    gFailing = 2;

    ReportCapture reports;
    QvResetAll();
    // Recorder 0 is absent: the unwinding ends with the display's entry and leaves what was
    // registered before it.
    EXPECT_EQ(gCalls, (std::vector<int>{3, 2}));
    EXPECT_EQ(reports.Count(), 1) << "the failed clean-up is reported, the unwinding goes on";
    EXPECT_EQ(d2d->BackSurface.lpSurface, nullptr);
    EXPECT_EQ(d2d->lpDD, nullptr) << "the DirectDraw objects are given back with the display";
    LetTestReadHeap(first, sizeof *first);
    LetTestReadHeap(scratch, sizeof *scratch);
    EXPECT_EQ(*first, 0);
    EXPECT_EQ(*scratch, 0);
    // The same address comes back, so the heap hands out memory from its earlier starting point
    // again.
    EXPECT_EQ(QvHeapAlloc(4), first);
    EXPECT_EQ(QvAddDestructor(kRecorders[2], "Font destructor"), start_ + 1) << "where the display was";

    gCalls.clear();
    QvCallAllDestructors();
    EXPECT_EQ(gCalls, (std::vector<int>{2, 0}));
}

TEST_F(ScreenReset, WithoutADisplayUnwindsNothingAndKeepsTheHeaps)
{
    QvAddDestructor(kRecorders[1], "Font destructor");
    auto* block = static_cast<int*>(QvHeapAlloc(4));
    *block = 7;

    ReportCapture reports;
    QvResetAll();
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(*block, 7);
    // A wiped heap would return the same address, as in the test above; here the first block is
    // still taken.
    EXPECT_NE(QvHeapAlloc(4), block);
}

TEST_F(ScreenReset, ASecondResetFindsTheDisplayGoneAndTheNextDisplayIsNew)
{
    SetUpDisplay();
    QvAddDestructor(kRecorders[1], "Font destructor");
    QvResetAll();
    gCalls.clear();
    ReportCapture reports;
    QvResetAll();
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(reports.Count(), 1);

    SetUpDisplay();
    EXPECT_NE(d2d->lpDD, nullptr) << "the next screen makes its DirectDraw objects again";
    QvResetAll();
    EXPECT_EQ(d2d->lpDD, nullptr);
}

}  // namespace
