/*
 * Checks what passes between the front end's record, GAME_INFO, and the game's own block,
 * GAME_DATA, which the fixture points at inside that same record. CopyFrontendDataToGameData
 * carries choices into the block, SetInGameOptionFlags decides which bonus bits get there, and
 * CopyGameDataToFrontendData brings results back. The tests fill both sides with differing values
 * first, so that a field left alone can be told from one copied or cleared. The fixture zeroes the
 * record before each test.
 */
#include "common/gamedata.h"

#include "common/gameinfo.h"
#include "engine/sys/destruct.h"
#include "engine/sys/qsnd.h"
#include "game/fx/soundmix.h"
#include "game_record_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>

namespace {

using BonusBytes = std::array<BYTE, kBonusBytes>;

// Copies the bytes into an array so that a single comparison covers them all and a failure prints
// both sides.
BonusBytes BonusOf(const GAME_DATA& data)
{
    BonusBytes bytes;
    std::memcpy(bytes.data(), data.auBonus, kBonusBytes);
    return bytes;
}

}  // namespace

struct OptionFlagCase {
    const char* name;
    int demo, school, special, mode;
    BYTE dataByte40Before;           // the block's own byte 40 before the choice
    BonusBytes expected;             // bytes 35-40 after, with every front-end bonus bit set
};

// GoogleTest finds this by its name and prints the case's name in place of the struct's raw bytes.
void PrintTo(const OptionFlagCase& c, std::ostream* os)
{
    *os << c.name;
}

class InGameOptionFlags : public GameRecordTest, public ::testing::WithParamInterface<OptionFlagCase> {};

TEST_P(InGameOptionFlags, ChooseWhichBonusBitsReachTheGame)
{
    const OptionFlagCase& c = GetParam();
    // With every front-end bit set, a zero in the expected bytes is a bit held back. The block
    // starts zeroed apart from byte 40, which is auBonus[5].
    std::memset(pGameInfo->auBonus, 0xFF, kBonusBytes);
    gpGame_Data->auBonus[5] = c.dataByte40Before;
    SetInGameOptionFlags(c.demo, c.school, c.special, c.mode);
    EXPECT_EQ(BonusOf(*gpGame_Data), c.expected);
}

constexpr BonusBytes kDemoLogoOnly = {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C};
constexpr BonusBytes kChampionshipSafe = {0x01, 0x80, 0xE8, 0x60, 0x03, 0x00};
// These two differ only in bit 0x04 of the last byte, the logo. For an ordinary stage that bit
// follows the block's earlier value, not the front end's: 0x00 before gives 0x0B, and 0x04 before
// gives 0x0F.
constexpr BonusBytes kAllButLogo = {0x01, 0xC0, 0xFF, 0xFF, 0xFF, 0x0B};
constexpr BonusBytes kAllLogoKept = {0x01, 0xC0, 0xFF, 0xFF, 0xFF, 0x0F};

// The special flag matters by mode: with it set, mode 1 gets the championship's reduced set, while
// mode 2 still gets everything but the logo. Demo and School both expect the logo bit set,
// whatever it was before.
INSTANTIATE_TEST_SUITE_P(
    Cases, InGameOptionFlags,
    ::testing::Values(OptionFlagCase{"Demo", 1, 0, 0, 1, 0x00, kDemoLogoOnly},
                      OptionFlagCase{"School", 0, 1, 1, 0, 0x04, kDemoLogoOnly},
                      OptionFlagCase{"Championship", 0, 0, 0, 0, 0x04, kChampionshipSafe},
                      OptionFlagCase{"RallySuperSpecial", 0, 0, 1, 1, 0x00, kChampionshipSafe},
                      OptionFlagCase{"RallyOrdinaryStage", 0, 0, 0, 1, 0x00, kAllButLogo},
                      OptionFlagCase{"RallyKeepsItsLogo", 0, 0, 0, 1, 0x04, kAllLogoKept},
                      OptionFlagCase{"TimeTrialSuperSpecial", 0, 0, 1, 2, 0x00, kAllButLogo}),
    [](const ::testing::TestParamInfo<OptionFlagCase>& info) { return info.param.name; });

// The progress counter is bits 0x0E of byte 0 and the bonus cars are bits 0x3F of byte 1. The
// front end's bits are all zero here, so these two values can only be the block's own.
TEST_F(GameRecordTest, OptionFlagsLeaveProgressCounterAndBonusCarsAlone)
{
    gpGame_Data->auBonus[0] = 0x0E;
    gpGame_Data->auBonus[1] = 0x3F;
    SetInGameOptionFlags(1, 0, 0, 0);
    EXPECT_EQ(BonusOf(*gpGame_Data), (BonusBytes{0x0E, 0x3F, 0, 0, 0, 0}));
}

TEST_F(GameRecordTest, CopyBuildsTheGameFromTheFrontEndChoices)
{
    InitialiseGameInfo(pGameInfo);
    GAME_INFO& info = *pGameInfo;
    // The loaded counter 5 must not reach the block: the expected mode has 3 in those bits, taken
    // from the low bits of uArrangement.
    info.uMode = 0x01 | (5 << 2);                   // single rally, a loaded stage counter
    info.uArrangement = 3 | ARRANGEMENT_SECRET_STAGE_EVENT | ARRANGEMENT_SUPER_SPECIAL_EVENT;
    info.uRallyStage = 0x43;                        // rally 3, stage 4
    info.aStageSets[3] = {0x7F, 0x27};
    info.Options.uLanguageSkill |= OPTIONS_RECORD_CHANGED | OPTIONS_BONUS_EARNED;
    info.Options.uRecordsEntered = 2;
    info.Options.uResultCounter = 3;
    info.Options.uBonusCarsEarned = 1;
    info.uEntrantCode = 1234;
    info.uProgress = 0x35;
    info.auBonus[0] = 0x0A;
    info.auBonus[1] = 0x15;
    std::strcpy(info.aPlayers[1].szName, "SECOND");
    info.NetPlayers.uNetRate = 4;
    // Leftovers from an earlier game. The exact comparison of uMode below shows the old value is
    // replaced, and the stage counter must go from 0xFF to 0xC0, its low six bits zero.
    gpGame_Data->uMode = MODE_CONTINUED;
    gpGame_Data->uStageCounter = 0xFF;

    CopyFrontendDataToGameData(&info, gpGame_Data);

    const GAME_DATA& data = *gpGame_Data;
    // The change marks and counters are cleared in the front end's record too, and the memcmp
    // shows that the block receives the options in that cleared state.
    EXPECT_EQ(info.Options.uLanguageSkill & (OPTIONS_RECORD_CHANGED | OPTIONS_BONUS_EARNED), 0);
    EXPECT_EQ(info.Options.uRecordsEntered, 0);
    EXPECT_EQ(info.Options.uResultCounter, 0);
    EXPECT_EQ(info.Options.uBonusCarsEarned, 0);
    EXPECT_EQ(std::memcmp(&data.Options, &info.Options, sizeof(GAME_OPTIONS)), 0);
    EXPECT_EQ(data.uMode, 0x01 | (3 << 2) | MODE_SUPER_SPECIAL_EVENT | MODE_SECRET_STAGE_EVENT);
    EXPECT_EQ(data.uStageCounter, 0xC0);
    EXPECT_EQ(data.uRallyStage, 0x43);
    // The low digit of uRallyStage picks the stage set: 0x43 uses aStageSets[3].
    EXPECT_EQ(data.StageSet.uStageMask, 0x7F);
    EXPECT_EQ(data.StageSet.uStageCount, 0x27);
    EXPECT_EQ(data.uEntrantCode, 1234);
    EXPECT_EQ(data.uProgress, 0x35);
    // The masks leave out the bonus bits that share these bytes with the progress counter and the
    // cars.
    EXPECT_EQ(data.auBonus[0] & 0x0E, 0x0A);
    EXPECT_EQ(data.auBonus[1] & 0x3F, 0x15);
    EXPECT_STREQ(data.aPlayers[1].szName, "SECOND");
    EXPECT_EQ(data.NetPlayers.uNetRate, 4);
}

// In a demo the block's name, rally, mode and network players stay as they were, yet the player's
// option flags still come from the front end, and the front end's record counter is still cleared.
TEST_F(GameRecordTest, DemoKeepsItsOwnPlayersRallyAndNetworkPlayers)
{
    InitialiseGameInfo(pGameInfo);
    GAME_DATA& data = *gpGame_Data;
    std::strcpy(data.aPlayers[0].szName, "DEMO CAR");
    data.uRallyStage = 0x25;
    data.uMode = 0x02;
    data.NetPlayers.uNetRate = 9;
    pGameInfo->uFlags |= GAME_FLAG_DEMO;
    pGameInfo->aPlayers[0].Controls.uOptionFlags = 0x05;
    pGameInfo->Options.uRecordsEntered = 4;

    CopyFrontendDataToGameData(pGameInfo, gpGame_Data);

    EXPECT_STREQ(data.aPlayers[0].szName, "DEMO CAR");
    EXPECT_EQ(data.uRallyStage, 0x25);
    EXPECT_EQ(data.uMode, 0x02);
    EXPECT_EQ(data.NetPlayers.uNetRate, 9);
    EXPECT_EQ(data.aPlayers[0].Controls.uOptionFlags, 0x05);
    EXPECT_EQ(data.uFlags & GAME_FLAG_DEMO, GAME_FLAG_DEMO);
    EXPECT_EQ(pGameInfo->Options.uRecordsEntered, 0);
}

TEST_F(GameRecordTest, RallyBeyondTheStageSetsCopiesNoStageSet)
{
    InitialiseGameInfo(pGameInfo);
    // The low digit is 12, past the last stage set. The block's set is filled beforehand to show
    // that it gets zeroed rather than left over, and the warning names the rally.
    pGameInfo->uRallyStage = 0x0C;
    gpGame_Data->StageSet = {0x11, 0x22};
    testing::internal::CaptureStderr();
    CopyFrontendDataToGameData(pGameInfo, gpGame_Data);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Rally 12 has no stage set"), std::string::npos);
    EXPECT_EQ(gpGame_Data->StageSet.uStageMask, 0);
    EXPECT_EQ(gpGame_Data->StageSet.uStageCount, 0);
}

// The way back adds the block's bonus bits, 0x01 | 0x06 giving 0x07, but leaves out the logo bit.
// The front end keeps its own rally stage, 0x21 and not 0x55, while its demo and rally school
// flags are cleared.
TEST_F(GameRecordTest, MergeBackOnlyAddsBonusBitsAndNeverTheDemoLogo)
{
    InitialiseGameInfo(pGameInfo);
    GAME_INFO& info = *pGameInfo;
    GAME_DATA& data = *gpGame_Data;
    info.uFlags |= GAME_FLAG_DEMO;
    info.uArrangement |= ARRANGEMENT_RALLY_SCHOOL;
    info.uRallyStage = 0x21;
    std::memset(data.auBonus, 0, kBonusBytes);
    data.auBonus[0] = 0x01 | 0x06;               // championship bonus, progress counter 3
    data.auBonus[1] = 0x40 | 0x05;               // hop, bonus cars 0 and 2
    data.auBonus[5] = 0x04;                      // demo logo
    data.uProgress = 0x43;
    data.uEntrantCode = 9876;
    data.uRallyStage = 0x55;
    data.Options.uRecordsEntered = 2;
    std::strcpy(data.aPlayers[0].szName, "WINNER");

    CopyGameDataToFrontendData(&data, &info);

    EXPECT_EQ(info.auBonus[0], 0x07);
    EXPECT_EQ(info.auBonus[1], 0x45);
    EXPECT_EQ(info.auBonus[5] & 0x04, 0);
    EXPECT_EQ(info.uProgress, 0x43);
    EXPECT_EQ(info.uEntrantCode, 9876);
    EXPECT_EQ(info.uRallyStage, 0x21);
    EXPECT_EQ(info.Options.uRecordsEntered, 2);
    EXPECT_STREQ(info.aPlayers[0].szName, "WINNER");
    EXPECT_EQ(info.uFlags & GAME_FLAG_DEMO, 0);
    EXPECT_EQ(info.uArrangement & ARRANGEMENT_RALLY_SCHOOL, 0);
}

// A round trip. The withheld bit is 0 in the block when the game ends, so a plain copy back would
// lose it; merging keeps it and adds the 0x10 earned meanwhile.
TEST_F(GameRecordTest, BonusWithheldFromAChampionshipSurvivesIt)
{
    InitialiseGameInfo(pGameInfo);
    pGameInfo->auBonus[2] = 0x01;                // low gravity: not for a championship
    pGameInfo->uMode = GAME_MODE_CHAMPIONSHIP;
    CopyFrontendDataToGameData(pGameInfo, gpGame_Data);
    EXPECT_EQ(gpGame_Data->auBonus[2], 0x00);
    gpGame_Data->auBonus[3] |= 0x10;             // earned during the game
    CopyGameDataToFrontendData(gpGame_Data, pGameInfo);
    EXPECT_EQ(pGameInfo->auBonus[2], 0x01);
    EXPECT_EQ(pGameInfo->auBonus[3], 0x10);
}

TEST_F(GameRecordTest, ClearInGameDataZeroesTheWholeBlock)
{
    // A non-zero fill makes any byte that was missed show up, and ASSERT_EQ stops at the first one
    // with its index.
    std::memset(gpGame_Data, 0xA5, sizeof(GAME_DATA));
    ClearInGameData(gpGame_Data);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(gpGame_Data);
    for (size_t i = 0; i < sizeof(GAME_DATA); ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

// The sound levels reach the game's volumes as they start it; a damaged level is the loudest.
TEST_F(GameRecordTest, SoundLevelsBecomeTheGamesVolumesAtMostFull)
{
    QvInitQSound();
    QvOpenQChannel(0);
    const struct {
        BYTE level;
        int volume;
    } kCases[] = {{0, 0}, {2, 4000}, {5, 10000}, {0x7F, 10000}, {0x80 | 3, 6000}};
    for (const auto& c : kCases) {
        gGameInfo.Options.uEffectsLevel = c.level;
        CopyFrontendDataToGameData(&gGameInfo, gpGame_Data);
        // Asking for the full 10000 makes the channel's volume equal to the effects volume itself.
        SetEffectsChannelVolume(0, 10000);
        EXPECT_EQ(QvGetQChannelVolume(0), c.volume) << static_cast<int>(c.level);
    }
    QvCallAllDestructors();
}
