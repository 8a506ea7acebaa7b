#include "game/hud/hiscore.h"

#include "common/gamedata.h"
#include "game/hud/catseyes.h"
#include "game/hud/endstage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The digits of a word come least significant first and without leading zeros; the check word
// (the extra byte over the check byte) always has five. An entrant number mixes into the word and
// the extra byte but not into the check byte, which is taken first.
TEST(CompetitionCode, DigitsOfTheWordAndTheCheckWord)
{
    struct Case {
        int entrant;
        std::uint32_t word;
        BYTE extra;
        const char* code;
    };
    const Case kCases[] = {
        // 0x01020304 is 16909060; check byte 4 + 3 + 2 + 1 + 5 + 2 = 17; 5 x 256 + 17 = 1297.
        {0, 0x01020304, 5, "0609096179210"},
        // 16909060 ^ 1234 = 16910291; (5 ^ 0xD2) x 256 + 17 = 55057.
        {1234, 0x01020304, 5, "4920196175055"},
        {0, 0, 0, "20000"},
    };
    for (const Case& c : kCases) {
        char code[kHiScoreCodeSize] = {};
        HiScoreCodeToDigits(c.entrant, c.word, c.extra, code);
        EXPECT_STREQ(code, c.code) << c.word << " for " << c.entrant;
    }
}

class HiScoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        data = GAME_DATA{};
        kept = gpGame_Data;
        gpGame_Data = &data;
        gnPlayerDriverRow[0] = 9;
    }
    void TearDown() override
    {
        gpGame_Data = kept;
        gnPlayerDriverRow[0] = 0;
        nRandom = 0;
    }

    std::string Code(int kind, std::int32_t value, int entrant)
    {
        char code[kHiScoreCodeSize] = "untouched";
        GenerateHiScoreString(kind, 0, value, code, entrant);
        return code;
    }

    GAME_DATA data{};
    GAME_DATA* kept = nullptr;
};

// Worked by hand from the field layouts: the stage code of 13:54.56 in car 5 with the gearbox bit,
// country 3, stage index 4, random 21 packs the word 0x6E3658CD and the extra byte 0x54; each
// byte of the word is then mixed with 42 and both are scrambled with the key tables.
TEST_F(HiScoreTest, StageRallyAndChampionshipCodesFromTheirFields)
{
    struct Case {
        const char* name;
        int kind;
        BYTE rallyStage;
        BYTE car;
        int skill;
        signed char wins;
        int random;
        std::int32_t value;
        int entrant;
        const char* code;
    };
    const Case kCases[] = {
        {"stage", HISCORE_STAGE, 4 << 4 | 3, 0x15, 0, 0, 21, 83456, 0, "215846155153122"},
        {"stage for an entrant", HISCORE_STAGE, 4 << 4 | 3, 0x15, 0, 0, 21, 83456, 2468, "864056155117026"},
        {"rally of 68 minutes", HISCORE_RALLY, 6, 11, 0, 0, 63, 412345, 0, "973729600109456"},
        {"championship past 127 points, out of the wins", HISCORE_CHAMPIONSHIP, 7, 0x1C, 2, -1, 0, 130, 6789,
         "616148429175033"},
    };
    for (const Case& c : kCases) {
        data.uRallyStage = c.rallyStage;
        data.aPlayers[0].uCarType = c.car;
        data.Options.uLanguageSkill = static_cast<BYTE>(c.skill << OPTIONS_SKILL_SHIFT);
        data.aEntrants[9].nTieBreak = c.wins;
        nRandom = static_cast<std::uint8_t>(c.random);
        EXPECT_EQ(Code(c.kind, c.value, c.entrant), c.code) << c.name;
    }
}

TEST_F(HiScoreTest, TheSecretStagesGiveABlankAndAnUnknownKindNothing)
{
    data.uMode = MODE_SECRET_STAGE_EVENT;
    EXPECT_EQ(Code(HISCORE_STAGE, 1000, 1234), " ");
    data.uMode = 0;
    EXPECT_EQ(Code(3, 1000, 0), "untouched");
}

}  // namespace
