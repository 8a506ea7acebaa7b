// The stage clock and the players' timers at both tick rates, and the split display.
#include "game/flow/stageclock.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/ff.h"
#include "engine/sys/display2d.h"
#include "engine/sys/file.h"
#include "engine/sys/qsnd.h"
#include "game/car/gamebits.h"
#include "game/flow/gmhndlr.h"
#include "game/fx/soundmix.h"
#include "game/hud/catseyes.h"
#include "game/testscreen.h"
#include "mkdata/fon.h"
#include "mkdata/wav.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One second on the stage clock in 16.16 fixed point.
constexpr std::int32_t kOne = 65536;

// The clock, the timers and the split display are globals, so each test starts by resetting them;
// otherwise a timer left running by an earlier test would keep its old start.
class StageClock : public testing::Test {
protected:
    void SetUp() override
    {
        ResetStageClock();
        ResetSplitTimes();
        // As a stage starts: no player has finished it, so the clock's times are still taken.
        ResetStageEndFlags();
        gnNumViewports = 1;
        gboInRallySchool = 0;
    }
};

TEST_F(StageClock, ReadsWholeSecondsAndTruncatedHundredths)
{
    // 5472256 / 65536 is 83.5, so the timer reads 8350 hundredths, while the reading in seconds
    // drops the half and gives 83.
    StartTimer(0);
    AdvanceStageClock(5472256);  // 83.5 seconds
    EXPECT_EQ(GetTimerHundredths(0, 0), 8350);
    EXPECT_EQ(GetTimerSeconds(0), 83);
    char text[16];
    FormatStageTime(text, sizeof text, "", 8350);
    EXPECT_STREQ(text, "01:23.50");
    EXPECT_EQ(GetTimerHundredths(0, 1), 0) << "a stopped timer reads 0";
    // Stopping does not freeze the reading. A caller that needs the time must take it before this
    // call.
    StopTimer(0);
    EXPECT_EQ(GetTimerHundredths(0, 0), 0);
}

// Every line the clock and the split display print, from the start to past the hour's cap (a
// night event adds nine minutes after it) and for any stored value, uses only the time font's
// digits and punctuation.
TEST_F(StageClock, TimesUseOnlyTheTimeFontsGlyphs)
{
    // In hundredths: the start, 1:23.50, the last value under an hour (59:59.99), the hour itself,
    // the hour plus nine minutes (360000 + 54000), and the largest unsigned value.
    const std::uint32_t times[] = {0, 8350, 359999, 360000, 414000, 0xFFFFFFFFu};
    for (const char* sign : {"", "+", "-"}) {
        for (std::uint32_t t : times) {
            char text[40];
            FormatStageTime(text, sizeof text, sign, t);
            for (const char* c = text; *c != '\0'; ++c)
                EXPECT_NE(mkdata::DemoGlyphRows(*c), nullptr) << text;
        }
    }
}

TEST_F(StageClock, TicksAddUpAtTwentyFiveAndFiftyASecond)
{
    struct Rate {
        int ticksPerSecond;
        int ticks;
        std::int32_t hundredths;
    };
    // 1/25 and 1/50 of a second are not exact in 16.16; the truncation shows after many ticks.
    const Rate rates[] = {{25, 25, 99}, {25, 1500, 5998}, {50, 50, 99}, {50, 3000, 5996}};
    for (const Rate& rate : rates) {
        ResetStageClock();
        ResetSplitTimes();
        StartTimer(0);
        // The step is cut to whole raw units: 65536 / 25 gives 2621 instead of 2621.44, and 65536
        // / 50 gives 1310 instead of 1310.72. After 1500 ticks of 2621 the clock stands at
        // 3931500, just under 59.99 seconds, hence 5998; 3000 ticks of 1310 make 3930000, hence
        // 5996.
        const std::int32_t step = QvFixedDiv(kOne, rate.ticksPerSecond * kOne);
        for (int tick = 0; tick < rate.ticks; ++tick) {
            // The time is stored after the advance and so includes the tick just run; the other
            // way round it would lag one step behind.
            AdvanceStageClock(step);
            StoreStageTimes();
        }
        EXPECT_EQ(gnStoredStageTime[0], rate.hundredths) << rate.ticksPerSecond << " x " << rate.ticks;
    }
}

TEST_F(StageClock, StopsWithinOneStepOfAnHour)
{
    const std::int32_t step = QvFixedDiv(kOne, 25 * kOne);
    // One raw unit under the limit the clock still takes a whole step, and from there on it stands
    // still. It ends 2620 units past the limit (2621 - 1) and is not cut back to it.
    gnStageClock = kStageClockLimit - 1;
    AdvanceStageClock(step);
    EXPECT_EQ(gnStageClock, kStageClockLimit - 1 + step);
    AdvanceStageClock(step);
    EXPECT_EQ(gnStageClock, kStageClockLimit - 1 + step);
}

TEST_F(StageClock, StartingARunningTimerKeepsTheFirstStart)
{
    StartTimer(0);
    AdvanceStageClock(10 * kOne);
    // Had this second call moved the start, the reading would be 0 instead of the ten seconds
    // already run.
    StartTimer(0);
    EXPECT_EQ(GetTimerHundredths(0, 0), 1000);
}

// A stage restarted before its finish times the new run from the new start signal, not from
// the clock's start before the count-down.
TEST_F(StageClock, ARestartedStageTimesFromItsNewStartSignal)
{
    StartTimer(0);
    AdvanceStageClock(30 * kOne);
    // The reset has to stop the timer as well as the clock. StartTimer leaves a running timer's
    // start alone, so the four seconds of count-down would be counted too and the reading would be
    // 500, not 100.
    ResetStageClock();
    EXPECT_FALSE(IsTimerRunning(0));
    AdvanceStageClock(4 * kOne);
    StartTimer(0);
    AdvanceStageClock(kOne);
    EXPECT_EQ(GetTimerHundredths(0, 0), 100);
}

TEST_F(StageClock, SplitLineComparesWithTheBestAndFadesOut)
{
    struct Case {
        std::uint32_t time;
        std::uint32_t best;
        int result;
        const char* line;
        BYTE red;
    };
    // Result 2 is a tie, 1 is faster than the best and 0 slower. The sign is that of the time
    // minus the best: 6000 - 7000 prints -00:10.00 and 7050 - 6000 prints +00:10.50. A tie prints
    // no sign but shares the slower line's full red.
    const Case cases[] = {
        {6000, 6000, 2, "00:00.00", 255},
        {6000, 7000, 1, "-00:10.00", 64},
        {7050, 6000, 0, "+00:10.50", 255},
    };
    for (const Case& c : cases) {
        ResetSplitTimes();
        gnStoredStageTime[0] = static_cast<std::int32_t>(c.time);
        gauBestSplit[3] = c.best;
        // Setting nSplit opens the display. DrawSplitTimes then does the comparison, builds the
        // line and its colour, and enters the time in gSplitTimeTable.
        gaSplitDisplay[0].nSplit = 3;
        DrawSplitTimes(0, 1, 1);
        EXPECT_EQ(gaSplitDisplay[0].nResult, c.result) << c.line;
        EXPECT_STREQ(gaSplitDisplay[0].szLine, c.line);
        EXPECT_EQ(gaSplitDisplay[0].aColour[0], c.red) << c.line;
        EXPECT_EQ(gSplitTimeTable[0][3], static_cast<std::int32_t>(c.time));
    }
    // Alpha is still 255 at frame 95 and then falls by 10 a frame: 245 at 96, and 255 - 10 * 24 =
    // 15 at 119. A draw uses the frame number first and advances it afterwards.
    gaSplitDisplay[0].nFrame = 95;
    DrawSplitTimes(0, 1, 1);
    EXPECT_EQ(gaSplitDisplay[0].aColour[3], 255);
    DrawSplitTimes(0, 1, 1);
    EXPECT_EQ(gaSplitDisplay[0].aColour[3], 245);
    gaSplitDisplay[0].nFrame = 119;
    DrawSplitTimes(0, 1, 0);
    EXPECT_EQ(gaSplitDisplay[0].aColour[3], 15);
    EXPECT_EQ(gaSplitDisplay[0].nSplit, 3) << "a paused frame does not advance";
    // The last argument lets the frame count move on. This draw takes it from 119 to 120, where
    // the display ends and nSplit becomes -1.
    DrawSplitTimes(0, 1, 1);
    EXPECT_EQ(gaSplitDisplay[0].nSplit, -1);
}

TEST_F(StageClock, SplitSoundsLoadAsTheNextSamplesAndPlayDownWhenSlowerUpWhenFaster)
{
    TempHome home;
    const std::vector<std::uint8_t> wav = mkdata::MakeWav(11025, mkdata::MakeTone(11025, 440.0, 440.0, 0.5, 0.5));
    for (const char* name : {"DOWN.WAV", "UP.WAV"})
        home.Write(std::string("d/game/sounds/") + name, std::string(wav.begin(), wav.end()));
    TestScreen screen;
    screen.Enter();
    QvInitQSound();
    // The layers loaded before took three channels and ten samples.
    for (int channel = 0; channel < 3; ++channel)
        QvOpenQChannel(channel);
    while (QvGetNumQSamples() < 10)
        QvLoadQSample("d:\\game\\sounds\\UP.WAV", 11025, 16, 0);
    QvSetCDPath("d:\\game");
    // The split sounds are effects: their volumes come at the effects percentage.
    SetEffectsVolume(50);
    // The loader takes the next free numbers: with three channels and ten samples in use, the
    // split sounds get channel 3 and samples 10 (DOWN) and 11 (UP).
    LoadSplitTimeSounds();
    EXPECT_EQ(QvGetNumQChannels(), 4);
    EXPECT_EQ(QvGetNumQSamples(), 12);
    EXPECT_EQ(QvGetQChannelVolume(3), 3500);
    struct Case {
        std::uint32_t time;
        int sample;  // -1: silent
        const char* file;
    };
    for (const Case& c : {Case{7000, 10, "d:\\game\\sounds\\DOWN.WAV"}, Case{5000, 11, "d:\\game\\sounds\\UP.WAV"},
                          Case{6000, -1, nullptr}}) {
        ResetSplitTimes();
        // Stopping the channel and setting its volume to 1 wipes out what the previous case left.
        // In the tie, a volume still at 1 shows that the draw did not touch the channel.
        QvStopQChannel(3);
        QvSetQChannelVolume(3, 1);
        gnStoredStageTime[0] = static_cast<std::int32_t>(c.time);
        gauBestSplit[2] = 6000;
        gaSplitDisplay[0].nSplit = 2;
        DrawSplitTimes(0, 1, 1);
        if (c.sample < 0) {
            EXPECT_EQ(QvGetQChannelVolume(3), 1) << c.time;
            EXPECT_FALSE(QvIsQChannelPlaying(3)) << c.time;
            continue;
        }
        EXPECT_EQ(QvGetQChannelVolume(3), 5625) << c.time;
        EXPECT_TRUE(QvIsQChannelPlaying(3)) << c.time;
        EXPECT_EQ(QvGetQChannelSample(3), c.sample) << c.time;
        EXPECT_STREQ(QvGetQChannelSampleData(3), c.file);
        EXPECT_EQ(QvGetQChannelFrequency(3), 11025) << "played at the rate it was loaded at";
    }
    screen.Leave();
    // The effects volume outlives the test, so it must not stay at 50 for the tests that follow.
    SetEffectsVolume(100);
}

TEST_F(StageClock, AnUnknownBestTimeClosesTheSplitToOtherMachines)
{
    gboSplitNetOpen[4] = TRUE;
    gboSplitNetOpen[5] = TRUE;
    // This huge value stands for a best time that is not known. It closes its own split only;
    // split 5, with a real best of 6000, stays open.
    gauBestSplit[4] = 1000000000;
    gauBestSplit[5] = 6000;
    for (int split : {4, 5}) {
        ResetSplitTimes();
        gaSplitDisplay[0].nSplit = static_cast<std::int16_t>(split);
        DrawSplitTimes(0, 1, 1);
    }
    EXPECT_FALSE(gboSplitNetOpen[4]);
    EXPECT_TRUE(gboSplitNetOpen[5]);
}

TEST_F(StageClock, StageTimeSitsByTheViewportsArrangement)
{
    struct Case {
        const char* what;
        int viewports;
        bool sideBySide;
        int player, x, y;
    };
    // Stacked views give the lower one the place of a single view. Side by side, the right view's
    // x is the left one's plus half the screen: 22 + 320 = 342.
    const Case cases[] = {
        {"one view", 1, false, 0, 28, 428},
        {"upper view", 2, false, 0, 28, 194},
        {"lower view", 2, false, 1, 28, 428},
        {"left view", 2, true, 0, 22, 70},
        {"right view", 2, true, 1, 342, 70},
    };
    GAME_DATA data{};
    GAME_DATA* saved = gpGame_Data;
    gpGame_Data = &data;
    // On the 640 by 480 screen the places are given for, whatever display an earlier stage set.
    QV_2D_DEVICE display{};
    display.Width = 640;
    display.Height = 480;
    QV_2D_DEVICE* savedDisplay = d2d;
    d2d = &display;
    for (const Case& c : cases) {
        gnNumViewports = c.viewports;
        data.Options.Graphics.uDisplayBits = c.sideBySide ? GRAPHICS_SPLIT_SIDE_BY_SIDE : 0;
        // Starting from -1, which no case expects, a coordinate left unwritten shows up as a
        // failure.
        int x = -1;
        int y = -1;
        SplitTimePosition(c.player, &x, &y);
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
    }
    d2d = savedDisplay;
    gpGame_Data = saved;
    gnNumViewports = 1;
}

TEST(AbsTimeDifference, SaysWhetherTheFirstIsFaster)
{
    std::uint32_t d = 0;
    // The smaller time is taken from the larger, since 100 - 250 would wrap in unsigned
    // arithmetic. Equal times count as not faster, and the pointer may be null when only the
    // answer is wanted.
    EXPECT_EQ(AbsTimeDifference(&d, 100, 250), 1);
    EXPECT_EQ(d, 150u);
    EXPECT_EQ(AbsTimeDifference(&d, 250, 100), 0);
    EXPECT_EQ(d, 150u);
    EXPECT_EQ(AbsTimeDifference(nullptr, 5, 5), 0);
}

}  // namespace
