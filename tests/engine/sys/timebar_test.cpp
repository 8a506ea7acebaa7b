/*
 * Checks the timing bars, which are started and stopped by number, and the two ways of drawing
 * them as coloured strips at the bottom of a surface. Time comes from the headless clock, moved on
 * by hand between start and stop, so the counter values and strip lengths are exact. The bars sit
 * in a shared table where a colour value marks a free entry, and both reset and clear walk it from
 * bar 0 until they meet one. The drawing tests time bars 3 and 7 and compare single pixels.
 */
#include "engine/sys/timebar.h"

#include "engine/sys/display2d.h"
#include "engine/sys/surf.h"
#include "host/ddraw/ddraw_fixture.h"
#include "host/win32/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeBars, MeasureCounterUnitsAndRefuseNumbersOutsideTheTable)
{
    if (!HostClockIsVirtual())
        GTEST_SKIP() << "needs the headless clock";
    // These are the nearest numbers on either side of the table, whose valid range is 0 to
    // QV_NUM_TIME_BARS - 1.
    for (int bar : {-1, QV_NUM_TIME_BARS}) {
        EXPECT_EQ(QvStartTimeBar(bar, 1, "outside"), 0) << bar;
        EXPECT_EQ(QvStopTimeBar(bar), 0) << bar;
    }
    ASSERT_EQ(QvStartTimeBar(20, 0x1F, "physics"), 1);
    HostSetVirtualClock(HostClockNanoseconds() + 1000000000);
    ASSERT_EQ(QvStopTimeBar(20), 1);
    EXPECT_EQ(QvGetTimeBar(20)->counter, 3579545u) << "one second of the performance counter";
    EXPECT_STREQ(QvGetTimeBar(20)->name, "physics");
    EXPECT_EQ(QvGetTimeBar(20)->colour, 0x1F);

    // The clearing stops at the first free bar: it reaches bar 20 over the bars below it.
    for (int bar = 0; bar < 20; ++bar)
        QvStartTimeBar(bar, 1, "below");
    QvClearTimeBars();
    EXPECT_EQ(QvGetTimeBar(20)->colour, QV_TIME_BAR_FREE);
}

TEST(TimeBars, ResetAndClearStopAtTheFirstFreeBar)
{
    for (int bar : {0, 1, 3})
        QvStartTimeBar(bar, 5, "bar");
    QvClearTimeBars();
    EXPECT_EQ(QvGetTimeBar(1)->colour, QV_TIME_BAR_FREE);
    EXPECT_STREQ(QvGetTimeBar(1)->name, "");
    EXPECT_EQ(QvGetTimeBar(3)->colour, 5) << "bar 2 was free, so the clearing stopped there";
    EXPECT_STREQ(QvGetTimeBar(3)->name, "bar");

    // Bar 3 still holds its entry from above, so filling 0 to 2 closes the gap and lets the reset
    // run through all four.
    for (int bar : {0, 1, 2})
        QvStartTimeBar(bar, 6, "again");
    QvResetTimeBars();
    for (int bar : {0, 1, 2, 3})
        EXPECT_EQ(QvGetTimeBar(bar)->colour, QV_TIME_BAR_FREE) << bar;
    EXPECT_STREQ(QvGetTimeBar(0)->name, "again") << "a reset keeps the names";
}

}  // namespace

namespace {

class TimeBarDrawing : public DirectDrawTest {
protected:
    void SetUp() override
    {
        // Skipping in SetUp() also keeps the test body from running, so the bodies need no check
        // of their own.
        if (!HostClockIsVirtual())
            GTEST_SKIP() << "needs the headless clock";
        QvClearTimeBars();
        Time(3, 0x1111, 10);
        Time(7, 0x2222, 5);
    }

    // A bar lasting whole milliseconds: 10 ms is 35795 counter units, 182 pixels long.
    static void Time(int bar, LONG colour, int milliseconds)
    {
        QvStartTimeBar(bar, colour, "bar");
        // The clock is moved rather than waited on, so the bar measures the same length on every
        // run.
        HostSetVirtualClock(HostClockNanoseconds() + std::int64_t{milliseconds} * 1000000);
        QvStopTimeBar(bar);
    }

    QV_SURFACE Surface(DWORD width, DWORD height)
    {
        // At 16 bits the bar colours and the expected pixels are raw surface values: 0xFFFF is
        // white and 0xF800 is red.
        Open(width, height, 16);
        QV_SURFACE surface{};
        surface.lpSurface = Plain(width, height);
        return surface;
    }

    struct Pixel {
        int x, y;
        DWORD value;
    };
    static void Expect(IDirectDrawSurface* surface, std::initializer_list<Pixel> pixels)
    {
        const auto rows = Pixels(surface);
        for (const Pixel& p : pixels)
            EXPECT_EQ(rows[p.y][p.x], p.value) << p.x << "," << p.y;
    }
};

TEST_F(TimeBarDrawing, BarsFromTheLastUpWithPeaksAndAScale)
{
    QV_SURFACE surface = Surface(640, 480);
    ASSERT_EQ(QvDrawTimeBars(&surface), 1);
    // Bar 7 is lowest, on rows 468 to 475, with bar 3 ten rows higher after a two-row gap. The 5
    // ms strip covers columns 3 to 92 and its peak mark is column 93. The white pixels from row
    // 476 down belong to the scale.
    Expect(surface.lpSurface, {
                                  {3, 468, 0x2222}, {92, 475, 0x2222}, {93, 470, 0x2222}, {94, 470, 0},
                                  {2, 468, 0},      {3, 467, 0},       {3, 466, 0},       {3, 458, 0x1111},
                                  {181, 465, 0x1111}, {182, 460, 0x1111}, {183, 460, 0},  {3, 476, 0xFFFF},
                                  {78, 479, 0xFFFF}, {603, 476, 0xFFFF}, {4, 477, 0},     {628, 476, 0},
                              });

    // A shorter time shrinks the strip to columns 3 to 20, 18 pixels against 90 for 5 ms, while
    // the peak mark stays at 93.
    Time(7, 0x2222, 1);
    Fill(surface.lpSurface, 0);
    ASSERT_EQ(QvDrawTimeBars(&surface), 1);
    Expect(surface.lpSurface, {{20, 470, 0x2222}, {21, 470, 0}, {93, 470, 0x2222}});
}

TEST_F(TimeBarDrawing, PlainBarsFromTheFirstUpWithoutPeaks)
{
    QV_SURFACE surface = Surface(640, 480);
    ASSERT_EQ(QvDrawTimeBarsPlain(&surface), 1);
    // The order is reversed, with bar 3 lowest, and the strips end one column earlier because no
    // peak mark follows them.
    Expect(surface.lpSurface, {
                                  {3, 468, 0x1111}, {181, 475, 0x1111}, {182, 470, 0}, {3, 458, 0x2222},
                                  {92, 465, 0x2222}, {93, 460, 0},      {3, 476, 0xFFFF},
                              });
}

TEST_F(TimeBarDrawing, NothingOnANarrowSurface)
{
    QV_SURFACE surface = Surface(320, 240);
    EXPECT_EQ(QvDrawTimeBars(&surface), 0);
    EXPECT_EQ(QvDrawTimeBarsPlain(&surface), 0);
    for (const auto& row : Pixels(surface.lpSurface))
        EXPECT_EQ(row, std::vector<DWORD>(320, 0));
}

// The names go through the debug text onto the display's back surface, over their bars: white
// with the peaks, red in the plain form. The letter B's first column is inked from top to bottom.
TEST_F(TimeBarDrawing, NamesAreWrittenOverTheBarsOnTheBackSurface)
{
    struct Case {
        int (*draw)(QV_SURFACE*);
        DWORD name;
    };
    const Case kCases[] = {{QvDrawTimeBars, 0xFFFF}, {QvDrawTimeBarsPlain, 0xF800}};
    QV_SURFACE surface = Surface(640, 480);
    QV_2D_DEVICE display{};
    display.Width = 640;
    display.Height = 480;
    // The copy shares the DirectDraw surface the bars are drawn on, so the names written through
    // d2d land over them and can be read back from the same pixels.
    display.BackSurface = surface;
    d2d = &display;
    for (const Case& c : kCases) {
        Fill(surface.lpSurface, 0);
        ASSERT_EQ(c.draw(&surface), 1);
        // Column 4 lies just left of the letter and still shows the lowest strip: bar 7 in the
        // form with peaks, bar 3 in the plain one.
        Expect(surface.lpSurface, {{5, 470, c.name}, {5, 460, c.name}, {4, 470, c.name == 0xFFFF ? 0x2222u : 0x1111u}});
    }
    // The display is a local variable, so the global pointer must not outlive this test.
    d2d = nullptr;
}

}  // namespace
