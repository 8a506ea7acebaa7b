/*
 * Checks a main heap that hands out blocks one after another and a temporary heap that holds a
 * single block, both kept small enough to work out their limits by hand. Results are judged by the
 * returned pointer, the header in front of a main-heap block and the captured reports. The heaps
 * are state shared by the whole run and a second set-up is refused, so a test that sets them up
 * also runs the destructors before the next one starts.
 */
#include "engine/sys/heap.h"

#include "engine/sys/destruct.h"
#include "support/heap_bytes.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr DWORD kHeapSize = 64;

// The eight bytes in front of a main-heap block: its place in the order of allocation, counted
// from 0, and its size after rounding up to a multiple of 8.
struct Header {
    std::uint32_t number;
    std::uint32_t size;
};

Header HeaderOf(const void* block)
{
    Header header;
    std::memcpy(&header, static_cast<const BYTE*>(block) - 8, sizeof header);
    return header;
}

std::ptrdiff_t Distance(const void* from, const void* to)
{
    return static_cast<const BYTE*>(to) - static_cast<const BYTE*>(from);
}

class Heap : public testing::Test {
protected:
    void SetUp() override
    {
        QvInitialiseTempHeap(kHeapSize);
        QvInitialiseHeap(kHeapSize);
    }
    // Gives the heaps up again; otherwise the next SetUp would be refused and would go on with
    // used blocks.
    void TearDown() override { QvCallAllDestructors(); }
};

TEST_F(Heap, OneByteTakesAnEightByteZeroedBlockWithItsHeader)
{
    auto* first = static_cast<BYTE*>(QvHeapAlloc(1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(HeaderOf(first).number, 0u);
    EXPECT_EQ(HeaderOf(first).size, 8u);
    LetTestReadHeap(first, 8);
    EXPECT_EQ(std::memcmp(first, "\0\0\0\0\0\0\0\0", 8), 0);
    void* second = QvHeapAlloc(1);
    // 1 byte rounds up to 8, and the second block's own 8-byte header comes before it: 8 + 8 = 16.
    EXPECT_EQ(Distance(first, second), 16);
    EXPECT_EQ(HeaderOf(second).number, 1u);
}

TEST_F(Heap, BlocksFollowEachOtherAtMultiplesOfEightSoPointersAlign)
{
    struct Case {
        DWORD size;
        std::ptrdiff_t nextBlockAfter;
    };
    constexpr Case kCases[] = {{0, 8}, {1, 16}, {4, 16}, {8, 16}, {9, 24}, {20, 32}};
    for (const Case& c : kCases) {
        // Without the reset the cases would add up and soon fill the 64 bytes.
        QvResetHeap();
        void* block = QvHeapAlloc(c.size);
        EXPECT_EQ(HeaderOf(block).size, (c.size + 7) / 8 * 8) << c.size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(void*), 0u) << c.size;
        // The empty second block marks where the next one starts: 20 bytes round up to 24, plus
        // its header makes 32.
        EXPECT_EQ(Distance(block, QvHeapAlloc(0)), c.nextBlockAfter) << c.size;
    }
}

// 57 bytes round up to 64 and need 72 with the header, too many for the heap. The report gives the
// rounded size, not the size asked for.
TEST_F(Heap, ExactFitSucceedsAndOneByteMoreIsRefused)
{
    struct Case {
        DWORD size;
        bool fits;
        const char* report;
    };
    // 64 bytes hold one header and 56 bytes; the third case's rounding must not wrap to 0.
    constexpr Case kCases[] = {
        {56, true, nullptr},
        {57, false, "Cannot allocate 64 bytes on the heap."},
        {0xFFFFFFFFu, false, "Cannot allocate 4294967296 bytes on the heap."},
    };
    for (const Case& c : kCases) {
        QvResetHeap();
        ReportCapture reports;
        void* block = QvHeapAlloc(c.size);
        EXPECT_EQ(block != nullptr, c.fits) << c.size;
        EXPECT_EQ(reports.Count(), c.fits ? 0 : 1) << c.size;
        if (c.report) {
            EXPECT_TRUE(reports.Has(c.report)) << reports.Text();
        }
    }
}

// The first block uses 24 + 8 = 32 bytes. 25 more would need 32 + 8 = 40 and are refused, after
// which 24 + 8 still fit exactly. The refused request uses up neither space nor a block number.
TEST_F(Heap, ARefusedBlockLeavesTheHeapAsItWas)
{
    void* first = QvHeapAlloc(20);
    {
        ReportCapture reports;
        EXPECT_EQ(QvHeapAlloc(25), nullptr);
    }
    void* rest = QvHeapAlloc(24);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(Distance(first, rest), 32);
    EXPECT_EQ(HeaderOf(rest).number, 1u);
}

TEST_F(Heap, ResetStartsAgainAtTheBaseWithZeroedMemory)
{
    auto* first = static_cast<int*>(QvHeapAlloc(4));
    *static_cast<int*>(QvHeapAlloc(4)) = 5;
    *first = 7;
    QvResetHeap();
    auto* again = static_cast<int*>(QvHeapAlloc(8));
    EXPECT_EQ(again, first);
    EXPECT_EQ(HeaderOf(again).number, 0u);
    EXPECT_EQ(again[0], 0);
    EXPECT_EQ(again[1], 0);
}

// A new temporary block takes the place of the last one, so a caller must be done with the first
// before asking again. Only the 8 bytes asked for are zeroed; the ninth still holds the old 0xAB.
TEST_F(Heap, TheTemporaryHeapHoldsOneBlock)
{
    auto* first = static_cast<BYTE*>(QvTempHeapAlloc(16));
    std::memset(first, 0xAB, 16);
    auto* second = static_cast<BYTE*>(QvTempHeapAlloc(8));
    EXPECT_EQ(second, first);
    LetTestReadHeap(first, 16);
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[7], 0);
    EXPECT_EQ(first[8], 0xAB);
}

// 49 bytes round up to 56 and make 64 with 8 more, which equals the heap and is refused, while the
// main heap accepts an exact fit.
TEST_F(Heap, TheTemporaryHeapMustBeLargerThanTheNeed)
{
    struct Case {
        DWORD size;
        bool fits;
    };
    constexpr Case kCases[] = {{48, true}, {49, false}, {kHeapSize - 8, false}, {0xFFFFFFFFu, false}};
    for (const Case& c : kCases) {
        ReportCapture reports;
        EXPECT_EQ(QvTempHeapAlloc(c.size) != nullptr, c.fits) << c.size;
        EXPECT_EQ(reports.Has("bytes on the temporary heap."), !c.fits) << c.size;
    }
}

TEST_F(Heap, ASecondSetUpIsRefusedAndKeepsTheHeap)
{
    auto* block = static_cast<int*>(QvHeapAlloc(4));
    *block = 7;
    ReportCapture reports;
    QvInitialiseHeap(kHeapSize);
    QvInitialiseTempHeap(kHeapSize);
    EXPECT_TRUE(reports.Has("ERROR - HEAP ALREADY INITIALISED!"));
    EXPECT_TRUE(reports.Has("ERROR - TEMPORARY HEAP ALREADY INITIALISED!"));
    EXPECT_EQ(*block, 7);
    EXPECT_EQ(Distance(block, QvHeapAlloc(4)), 16);
}

// Uses no fixture, so that neither heap is set up. The three equal reports come from the
// allocation, the reset and the free on the main heap.
TEST(HeapBeforeSetUp, UseIsRefusedWithItsReport)
{
    ReportCapture reports;
    EXPECT_EQ(QvHeapAlloc(4), nullptr);
    EXPECT_EQ(QvTempHeapAlloc(4), nullptr);
    QvResetHeap();
    QvResetTempHeap();
    EXPECT_EQ(QvHeapFree(nullptr), TRUE);
    EXPECT_EQ(reports.Occurrences("ERROR - HEAP NOT INTIIALISED!"), 3);
    EXPECT_TRUE(reports.Has("ERROR - TEMP HEAP NOT INTIIALISED!"));
    EXPECT_TRUE(reports.Has("ERROR - TEMPORARY HEAP NOT INTIIALISED!"));
}

TEST(HeapBlockTable, TheBlockAfterTheTableIsFullIsRefused)
{
    // An empty block takes just its 8-byte header, so 64 bytes are still free when the table is
    // full and the refusal can't come from lack of space.
    QvInitialiseHeap(MAX_HEAP_BLOCKS * 8 + 64);
    for (DWORD i = 0; i < MAX_HEAP_BLOCKS; ++i)
        ASSERT_NE(QvHeapAlloc(0), nullptr) << i;
    {
        ReportCapture reports;
        EXPECT_EQ(QvHeapAlloc(0), nullptr);
        EXPECT_TRUE(reports.Has("Cannot allocate 0 bytes on the heap."));
    }
    QvResetHeap();
    EXPECT_NE(QvHeapAlloc(0), nullptr);
    // There is no fixture to do this here, and a heap left standing would make the next set-up
    // fail.
    QvCallAllDestructors();
}

}  // namespace
