/*
 * Follows the memory tracker through one life: refused before it is set up, then adding, listing
 * and freeing blocks, and last the destructor's closing summary. The steps share the tracker's
 * list and guTotalMemUsed, so each one relies on the blocks that the steps before it left behind.
 */
#include "engine/sys/checkmem.h"

#include "engine/sys/destruct.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

namespace {

// The tracker is set up once per run, so its whole life is one test.
TEST(MemChecker, RecordsAndReleasesNamedBlocks)
{
    int a = 0;
    int b = 0;
    {
        ReportCapture reports;
        AddMemBlock(&a, 4, "early", 1, "x");
        EXPECT_TRUE(reports.Has("AddMemBlock() : Memory checker has not been initialised"));
    }
    InitMemChecker();
    {
        ReportCapture reports;
        InitMemChecker();
        AddMemBlock(nullptr, 4, "null", 10, "game.cpp");
        AddMemBlock(&a, 0, "empty", 11, "game.cpp");
        AddMemBlock(&a, 4, nullptr, 12, "game.cpp");
        // One report for the second InitMemChecker and one for each refused block, with its null
        // pointer, zero size or null name: 1 + 3 = 4.
        EXPECT_EQ(reports.Count(), 4);
        EXPECT_TRUE(reports.Has("Error : Multiple attempts to initialise the memory checker"));
        EXPECT_TRUE(reports.Has("NULL pointer passed\n\nThe call to add this block was made on line 10, in game.cpp"));
        EXPECT_EQ(guTotalMemUsed, 0u);
    }
    AddMemBlock(&a, 100, "car body", 20, "car.cpp");
    AddMemBlock(&b, 28, "wheels", 21, "car.cpp");
    EXPECT_EQ(guTotalMemUsed, 128u);
    {
        ReportCapture reports;
        AddMemBlock(&a, 4, "again", 30, "car.cpp");
        // The repeated pointer is reported but not added, so two blocks remain in the list.
        EXPECT_EQ(DumpUsedMemoryBlocks(), 2);
        EXPECT_TRUE(reports.Has("'again' on line 30 in car.cpp\nwhich is already in the list as :\nBlock #0 ('car body', added in file car.cpp, line 20)."));
        EXPECT_TRUE(reports.Has("Block 1 ('wheels', added in file car.cpp, line 21), is using 28 bytes of memory\n"));
    }
    FreeMemBlock(&a, 40, "car.cpp");
    EXPECT_EQ(guTotalMemUsed, 28u);
    {
        ReportCapture reports;
        FreeMemBlock(&a, 41, "car.cpp");
        FreeMemBlock(&a, 42, "car.cpp");
        // The block is already off the list, so neither call finds it, yet the two calls make one
        // report between them.
        EXPECT_EQ(reports.Count(), 1);
        EXPECT_TRUE(reports.Has("Pointer not found in memory check list."));
    }
    FreeMemBlock(&b, 43, "car.cpp");
    {
        ReportCapture output;
        QvCallAllDestructors();
        EXPECT_TRUE(output.Has("MemCheckerDestructor()\n"));
        EXPECT_TRUE(output.Has("ALL MEMORY BLOCKS ARE FREE!\n"));
        EXPECT_EQ(output.Count(), 0);
    }
}

}  // namespace
