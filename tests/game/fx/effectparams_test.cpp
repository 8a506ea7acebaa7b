// The surface effects' parameter table and its text writer.
#include "game/fx/effectparams.h"

#include "engine/sys/debug.h"
#include "game/car/surfaces.h"
#include "game/fx/effectimages.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The table is checked twice, first in memory against a separate list of expected rows, then as
// the text SaveEffectFile writes from it. The writer's tests run in a temporary home whose c
// folder stands for drive c:, with the log open from SetUp on. They save, read the file back as
// lines, and finally read the log for the messages the writer left. A changed parameter needs its
// row here changed as well, and possibly the expected text.
struct Row {
    const char* name;
    std::int32_t fixed;
    std::int32_t value;
};

// The thirty rows: a name, the 16.16 column and the integer column.
constexpr Row kRows[kEffectsParameters] = {
    {"Gas_per_wheel", 0, 2},        {"Trail_per", 0, 1},           {"Solid_per_wheel", 0, 2},
    {"Dirty_wheels", 0, 4},         {"Liquid_per", 0, 8},          {"Not used", 0, 30},
    {"Tyre_mark_wheels", 0, 4},     {"Gravity_solid", -19661, 0},  {"FUNC_Gravity_solid", 642253, 0},
    {"FUNC_Air_fric_solid", 655, 0}, {"FUNC_V_Infinity", -163840, 0}, {"FUNC_time_period", 52429, 0},
    {"Initial_dust_size", 13107, 0}, {"Initial_follow_size", 13107, 0}, {"Follow_size_growth", 1311, 0},
    {"ABIT", 131, 0},               {"Wheel_width", 13107, 0},     {"Min_dirt_vertical", 9830, 0},
    {"Gas_alpha_delta", 0, 3},      {"Smoke_alpha_delta", 0, 2},   {"Dry_snow_alpha_delta", 0, 2},
    {"Loose_sand_alpha_delta", 0, 3}, {"Max_dust_size", 131072, 0}, {"Draw_dirt_my_viewport", 0, 100},
    {"Draw_dirt_other_viewport", 0, 30}, {"Minimum_separation", -7209, 0}, {"Spray_wetness", 0, 8},
    {"Splash_wetness", 0, 40},      {"Track_Decay_Life", 0, 1240}, {"Track_Decay_RATE", 0, 124},
};

TEST(EffectsParameters, TheTableHoldsEveryRowInItsColumn)
{
    for (int row = 0; row < kEffectsParameters; ++row) {
        SCOPED_TRACE(row);
        const EFFECTS_PARAMETER& parameter = gaEffectsParameter[row];
        EXPECT_STREQ(parameter.szName, kRows[row].name);
        EXPECT_EQ(parameter.nFixed, kRows[row].fixed);
        EXPECT_EQ(parameter.nValue, kRows[row].value);
        // Strictly less, so that the longest name still leaves room in its array for the closing
        // zero.
        EXPECT_LT(std::strlen(parameter.szName), sizeof parameter.szName);
    }
    // The accessors take the row number and read one column each: row 11 from the fixed column,
    // 52429 / 65536 = 0.8, and row 29 from the integer one.
    EXPECT_EQ(EffectsFixed(EP_FUNC_TIME_PERIOD), 52429) << "0.8 time units a tick";
    EXPECT_EQ(EffectsValue(EP_TRACK_DECAY_RATE), 124);
}

// A final newline adds no empty line at the end, which the exact line count below relies on. A
// carriage return would stay on its line and fail the comparisons.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class EffectFile : public testing::Test {
protected:
    void SetUp() override
    {
        // Set before the log is opened and removed in TearDown, so the setting does not leak into
        // later tests in the same process.
        setenv("QV_LOG", "1", 1);
        m_home.Make("c/log/x");
        QvOpenLog("c:\\log\\error.txt");
    }
    void TearDown() override
    {
        // Runs even when Log() has already closed the log, so QvCloseLog has to accept a second
        // call.
        QvCloseLog();
        unsetenv("QV_LOG");
    }

    // Ends the logging before reading the file back, so call it after the last step whose messages
    // matter.
    std::string Log()
    {
        QvCloseLog();
        return m_home.Read("c/log/error.txt");
    }

    // Made anew for each test and destroyed after TearDown, by which time the log inside it is
    // closed.
    TempHome m_home;
};

TEST_F(EffectFile, TheWriterListsTheParametersThenEachSurfacesWeights)
{
    m_home.Make("c/x");
    ASSERT_TRUE(SaveEffectFile("c:\\effects.dat"));
    const std::vector<std::string> lines = Lines(m_home.Read("c/effects.dat"));
    constexpr int kParameterLines = 28;
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kParameterLines + 1 + kSurfaceCount + 4));
    // The name is set right in 32 columns, then the integer, then the fixed value as a decimal
    // with six places. Row 9 shows the rounding: 655 / 65536 = 0.0099945, written as 0.009995.
    EXPECT_EQ(lines[0], "                   Gas_per_wheel    2 0.000000 ");
    EXPECT_EQ(lines[9], "             FUNC_Air_fric_solid    0 0.009995 ");
    EXPECT_EQ(lines[10], "                 FUNC_V_Infinity    0 -2.500000 ");
    EXPECT_EQ(lines[27], "                  Splash_wetness   40 0.000000 ");
    EXPECT_EQ(lines[28], "     Surface Mud Dust Wet Loose Solid DrySnow");
    EXPECT_EQ(lines[29 + DRY_TARMAC], "    DRY_TARMAC   0   0   0   0   0   0");
    EXPECT_EQ(lines[29 + WET_MUD1], "      WET_MUD1  20   0   0   0   0   0");
    EXPECT_EQ(lines[29 + DRY_DUSTY_MUD], " DRY_DUSTY_MUD   0  13   0   0   0   0");
    EXPECT_EQ(lines[29 + BEACH_SAND], "    BEACH_SAND   0   0   0  13   0   0");
    // Names are set right in 14 columns, and this one is longer, which pushes its numbers to the
    // right. Six numbers of four columns make 24, so they are taken from the end of the line; a
    // name that fits can be cut at 14, as with the shallow water below.
    EXPECT_EQ(lines[29 + MUD_PATCHES_ON_SNOW].substr(lines[29 + MUD_PATCHES_ON_SNOW].size() - 24),
              "   5   0   0   0   0   4")
        << "mud first, dry snow last";
    EXPECT_EQ(lines[29 + SHALLOW_WATER].substr(14), "   0   0  50   0   0   0");
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{".end.", "//Filename of this file will change when format changes",
                                              "//If file not found default values are used",
                                              "//and a new effectsvx.dat file is saved to C:"}));
    const std::string log = Log();
    EXPECT_NE(log.find("Saving Effect File : c:\\effects.dat\r\nSaved Effect File\r\n"), std::string::npos) << log;
}

TEST_F(EffectFile, AFileThatCannotBeWrittenIsLoggedAsSuch)
{
    ReportCapture reports;
    EXPECT_FALSE(SaveEffectFile("c:\\no such folder\\effects.dat"));
    // A null name has to fail in the same way as a folder that does not exist: false returned and
    // the failure logged.
    EXPECT_FALSE(SaveEffectFile(nullptr));
    const std::string log = Log();
    const auto saving = log.find("Saving Effect File : c:\\no such folder\\effects.dat\r\n");
    // Must stop the test here, because substr throws when it is given npos as its start.
    ASSERT_NE(saving, std::string::npos) << log;
    // Counting starts at the first save's message, and the two failures expected are one for each
    // call above.
    EXPECT_EQ(ReportCapture::Count(log.substr(saving), "Failed to open file\r\n"), 2) << log;
    EXPECT_EQ(log.find("Saved Effect File"), std::string::npos);
}

}  // namespace
