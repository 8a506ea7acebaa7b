/*
 * Checks the weather, its severity and the time of day chosen for a stage, first by direct lookup
 * and then for the current stage, whose conditions also set the track light colours. The lookups
 * take a rally and a stage, or a level and a task while the rally school is on. School comes
 * before podium, and podium before the bonuses. The same numbers drive the texts appended to a
 * caller's buffer. All of this hangs on globals, so the fixture clears them before and after each
 * test.
 */
#include "game/flow/stagecond.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "common/gameinfo.h"
#include "support/numbered_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class StageConditionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&gGameInfo, 0, sizeof gGameInfo);
        gpGame_Data = &gGameInfo.GameData;
        gboInRallySchool = FALSE;
        boThisIsPodiumStage = FALSE;
        UseNumberedTexts();
    }

    // Neither the school nor the podium stays for later tests, nor the conditions they chose.
    void TearDown() override
    {
        gboInRallySchool = FALSE;
        boThisIsPodiumStage = FALSE;
        std::memset(&gGameInfo, 0, sizeof gGameInfo);
        InitStageConditions();
    }

    // Bonus bytes are numbered from 35, so byte 37 is auBonus[2]. The bit is ORed in, and bonuses
    // set earlier stay on.
    static void SetBonus(BONUS_BIT b) { gpGame_Data->auBonus[b.byte - 35] |= static_cast<BYTE>(1 << b.bit); }

    template <typename Append>
    static std::string Text(Append append, int rally, int stage)
    {
        // The buffer must start as an empty string, because the functions under test add to what
        // is already there.
        char text[128] = "";
        append(text, sizeof text, rally, stage);
        return text;
    }
};

struct Conditions {
    int weather, severity, timeOfDay;
};

void ExpectConditions(int rally, int stage, Conditions expected)
{
    EXPECT_EQ(LookUpStageWeather(rally, stage), expected.weather) << rally << "/" << stage;
    EXPECT_EQ(LookUpStageWeatherSeverity(rally, stage), expected.severity) << rally << "/" << stage;
    EXPECT_EQ(LookUpStageTimeOfDay(rally, stage), expected.timeOfDay) << rally << "/" << stage;
}

}  // namespace

TEST_F(StageConditionsTest, ByRallyAndStage)
{
    struct Case {
        int rally, stage;
        Conditions expected;
    };
    // The last five rows have no entry: a seventh stage that rally 0 lacks, stage 4 of rally 8,
    // rallies 9 and -1, and stage index 7. They give zeros.
    constexpr Case kCases[] = {
        {0, 0, {2, 1, 1}}, {1, 6, {1, 1, 4}}, {2, 3, {2, 1, 8}}, {4, 1, {4, 2, 4}}, {6, 2, {3, 3, 7}},
        {7, 4, {5, 1, 7}}, {7, 6, {3, 2, 4}}, {8, 3, {5, 1, 5}},
        {0, 6, {0, 0, 0}}, {8, 4, {0, 0, 0}}, {9, 0, {0, 0, 0}}, {3, 7, {0, 0, 0}}, {-1, 0, {0, 0, 0}},
    };
    for (const Case& c : kCases)
        ExpectConditions(c.rally, c.stage, c.expected);
}

TEST_F(StageConditionsTest, RallySchoolByLevelAndTask)
{
    // Podium and night bonus are on as well, to show that the school ignores both. The number of
    // tasks depends on the level: task 3 exists at level 1 but not at level 0.
    gboInRallySchool = TRUE;
    boThisIsPodiumStage = TRUE;
    SetBonus(BONUS_NIGHT);
    ExpectConditions(0, 2, {1, 1, 4});
    ExpectConditions(1, 3, {3, 1, 5});
    ExpectConditions(2, 4, {2, 1, 8});
    ExpectConditions(0, 3, {0, 0, 0});
    ExpectConditions(3, 0, {0, 0, 0});
    ExpectConditions(0, 5, {0, 0, 0});
}

TEST_F(StageConditionsTest, PodiumAndBonusOverrides)
{
    boThisIsPodiumStage = TRUE;
    SetBonus(BONUS_NIGHT);
    ExpectConditions(6, 2, {2, 1, 4});
    ExpectConditions(9, 0, {2, 1, 4});

    boThisIsPodiumStage = FALSE;
    // The table gives 3, 3, 7 here. The night bonus changes the weather to 1 and the time of day
    // to 8 but keeps the severity.
    ExpectConditions(6, 2, {1, 3, 8});

    // The night bit lies in this byte. Unless it is cleared, the time of day below would stay 8
    // instead of going back to the table's 7.
    gpGame_Data->auBonus[2] = 0;
    SetBonus(BONUS_WEATHER_FIVE);
    ExpectConditions(6, 2, {5, 3, 7});
    ExpectConditions(2, 3, {5, 1, 8});
}

TEST_F(StageConditionsTest, CurrentStageSetsTheTrackLight)
{
    struct Case {
        bool school;
        BYTE rallyStage, schoolState;
        Conditions expected;
        BYTE lit, dimmed;
    };
    // uRallyStage holds the stage in the high four bits and the rally in the low four, so 0x51 is
    // rally 1 stage 5. uSchoolState holds the task from bit 5 and the level from bit 3.
    constexpr Case kCases[] = {
        {false, 0x32, 0, {2, 1, 8}, 70, 50},           // rally 2 stage 3 is a night stage
        {false, 0x00, 0, {2, 1, 1}, 150, 150},
        {false, 0x51, 0, {1, 1, 7}, 140, 140},
        {true, 0x32, (4 << 5) | (2 << 3), {2, 1, 8}, 70, 50},
        {false, 0x09, 0, {0, 0, 0}, 200, 200},         // no entry for rally 9
    };
    for (const Case& c : kCases) {
        gboInRallySchool = c.school;
        gpGame_Data->uRallyStage = c.rallyStage;
        gpGame_Data->uSchoolState = c.schoolState;
        InitStageConditions();
        EXPECT_EQ(GetStageWeather(), c.expected.weather);
        EXPECT_EQ(GetStageWeatherSeverity(), c.expected.severity);
        EXPECT_EQ(GetStageTimeOfDay(), c.expected.timeOfDay);
        for (int i = 0; i < kTrackLightColours; ++i) {
            // Colours 2, 3 and 5 are darker than the rest only at time of day 8, with 50 against
            // 70.
            const BYTE expected = (i == 2 || i == 3 || i == 5) ? c.dimmed : c.lit;
            EXPECT_EQ(gaTrackLightColours[i][0], expected) << i;
            EXPECT_EQ(gaTrackLightColours[i][1], expected) << i;
            EXPECT_EQ(gaTrackLightColours[i][2], expected) << i;
            EXPECT_EQ(gaTrackLightColours[i][3], 255) << i;
        }
    }
}

TEST_F(StageConditionsTest, InformationTexts)
{
    EXPECT_EQ(Text(AppendStageLength, 0, 0), "4.9KM");
    EXPECT_EQ(Text(AppendStageLength, 1, 6), "1.7KM");
    EXPECT_EQ(Text(AppendWeatherText, 0, 0), "T113");
    EXPECT_EQ(Text(AppendWeatherText, 6, 2), "T117");
    EXPECT_EQ(Text(AppendWeatherText, 9, 0), "");
    EXPECT_EQ(Text(AppendTimeOfDayText, 0, 0), "T182");
    EXPECT_EQ(Text(AppendTimeOfDayText, 2, 3), "T111");
    EXPECT_EQ(Text(AppendTimeOfDayText, 9, 0), "");
    EXPECT_EQ(Text(AppendStageSurfaceText, 0, 0), "T96");
    // A mixed surface lists each share with a ^ after it, while a single surface is just its name.
    EXPECT_EQ(Text(AppendStageSurfaceText, 1, 4), "70% T97^30% T94^");
    EXPECT_EQ(Text(AppendStageSurfaceText, 7, 3), "50% T93^30% T99^20% T96^");
    EXPECT_EQ(Text(AppendStageSurfaceText, 9, 0), "");
    EXPECT_STREQ(GetSurfaceMixName(14), "T106");
    EXPECT_STREQ(GetSurfaceMixName(0), "T92");
    // The names run from text 92, so mix 14 is text 106; 15 is past the end and falls back to mix
    // 0.
    EXPECT_STREQ(GetSurfaceMixName(15), "T92");

    gboInRallySchool = TRUE;
    EXPECT_EQ(Text(AppendStageLength, 0, 0), "");
    EXPECT_EQ(Text(AppendStageSurfaceText, 1, 3), "T101");
}

TEST_F(StageConditionsTest, AppendsStayWithinTheBuffer)
{
    // The functions are told 8 of the 12 bytes. "AB50% T" and its terminator fill exactly those,
    // so text[8] must keep its x, and a further append finds no room and changes nothing.
    char text[12];
    std::memset(text, 'x', sizeof text);
    std::strcpy(text, "AB");
    AppendStageSurfaceText(text, 8, 7, 3);
    EXPECT_STREQ(text, "AB50% T");
    EXPECT_EQ(text[8], 'x');
    AppendWeatherText(text, 8, 0, 0);
    EXPECT_STREQ(text, "AB50% T");
}
