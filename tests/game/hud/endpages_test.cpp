/*
 * Checks how the result pages write a time counted in hundredths of a second, and that asking for
 * an unknown font slot is reported once and still gives a slot holding null.
 */
#include "game/hud/endpages.h"

#include "game/hud/standings.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ResultPages, TimesShowMinutesSecondsAndHundredths)
{
    struct Case {
        std::uint32_t hundredths;
        const char* shown;
    };
    // 359999 is one hundredth short of an hour; 600000 shows that minutes run past 59 without an
    // hours field.
    const Case kCases[] = {
        {0, "00:00.00"},      {1379, "00:13.79"},  {359999, "59:59.99"},
        {600000, "100:00.00"}, {kOutTime, "-"},    {kNoStartTime, "-"},
    };
    for (const Case& c : kCases) {
        char shown[16];
        FormatResultTime(shown, sizeof shown, c.hundredths);
        EXPECT_STREQ(shown, c.shown) << c.hundredths;
    }
}

TEST(ResultPages, OnlyTheThreeResultFontSlotsExist)
{
    EXPECT_NE(ResultFontSlot(kResultFont), ResultFontSlot(kTitleFont));
    ReportCapture report;
    EXPECT_EQ(*ResultFontSlot(107), nullptr);
    EXPECT_EQ(report.Count(), 1);
}

}  // namespace
