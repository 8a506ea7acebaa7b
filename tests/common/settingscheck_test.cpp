/*
 * Tests SettingsImageDamage, which answers null for a settings record it accepts and something
 * else for a damaged one. The accepting tests feed it the defaults, a record put through Play,
 * legal option values one field at a time and images from MakeTestSettings. The refusing tests
 * start from the played record and apply one entry of kDamages to a copy. Together they fix the
 * limits from both sides, so a change to a legal range needs both kinds of test adjusted.
 */
#include "common/settingscheck.h"

#include "common/records.h"
#include "game_record_fixture.h"
#include "mkdata/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

namespace {

// A game record as the game leaves it after some play: records set at every table, bonuses,
// a player named from a UTF-8 environment and the rally school finished.
void Play(GAME_INFO& info)
{
    // Car 13 and code 63 are the largest values that fit the rules, so the check is tried at its
    // upper limits.
    AddChampionshipRecord("CHAMPION", 13, 9, 90, 2, 1, 63);
    AddRallyRecord(7, "RALLYIST", 13, 0x7FFFF, 1, 63);
    const DWORD splits[kSplitTimes] = {100, 9000, 100, 9000, 100, 9000, 100};
    AddStageRecord(8, 6, "STAGER", 13, splits, 0, 1, 63);
    // The last two bytes are one UTF-8 letter. Both are above 0x7F, and the check must not take
    // them for control characters, even where char is signed.
    std::strcpy(info.aPlayers[0].szName, "JOS\xC3\x89");
    std::strcpy(info.aPlayers[0].szShortName, "JOS");
    // An empty name is legal as well; only the terminator matters.
    info.aPlayers[1].szName[0] = '\0';
    for (BYTE& bonus : info.auBonus)
        bonus = 0xFF;
    info.uProgress = 0x89;
    info.uEntrantCode = 9999;
    // The level is in the low two bits and the task above them: level 2 with task 4, its last,
    // gives 18.
    info.GameData.uSchoolProgress = 2 | 4 << 2;
}

// A named way to spoil a good record; apply changes the record it is given in place.
struct Damage {
    const char* name;
    std::function<void(GAME_INFO&)> apply;
};

void PrintTo(const Damage& d, std::ostream* os)
{
    *os << d.name;
}

// Apart from RandomBytes, each entry breaks one rule. KeyWithoutItsFixedBits recomputes the
// complement, so that only the missing bits can be the cause. Or-ing 5 into the language gives 5
// or 7 in its three bits whatever stood there, both past the last legal value, 4.
const Damage kDamages[] = {
    {"Magic", [](GAME_INFO& i) { i.uMagic ^= 1; }},
    {"Size", [](GAME_INFO& i) { i.uSize = 7711; }},
    {"KeyComplement", [](GAME_INFO& i) { i.uKeyComplement ^= 0x100; }},
    {"KeyWithoutItsFixedBits", [](GAME_INFO& i) { i.uKey &= ~GAME_INFO_KEY_BITS; i.uKeyComplement = ~i.uKey; }},
    {"PlayerNameUnterminated", [](GAME_INFO& i) { std::memset(i.aPlayers[1].szName, 'A', kPlayerNameSize); }},
    {"PlayerNameControlCharacter", [](GAME_INFO& i) { i.aPlayers[0].szName[2] = '\x07'; }},
    {"ShortNameUnterminated", [](GAME_INFO& i) { std::memset(i.aPlayers[0].szShortName, 'A', 4); }},
    {"ChampionshipNameDelete", [](GAME_INFO& i) { i.Records.aChampionship[2][4].szName[0] = 0x7F; }},
    {"RallyNameUnterminated", [](GAME_INFO& i) { std::memset(i.Records.aRally[7][4].szName, 'B', kPlayerNameSize); }},
    {"SecretStageNameControl", [](GAME_INFO& i) { i.Records.aSecretStage[6].szName[0] = '\n'; }},
    {"Language", [](GAME_INFO& i) { i.Options.uLanguageSkill |= 5; }},
    {"Skill", [](GAME_INFO& i) { i.Options.uLanguageSkill |= OPTIONS_SKILL_MASK; }},
    {"EffectsLevel", [](GAME_INFO& i) { i.Options.uEffectsLevel = 6; }},
    {"SpeechLevel", [](GAME_INFO& i) { i.Options.uSpeechLevel = 0x7F; }},
    {"MusicLevel", [](GAME_INFO& i) { i.Options.uMusicLevel = 0x86; }},
    {"InformationLevel", [](GAME_INFO& i) { i.Options.Graphics.uDisplayBits |= GRAPHICS_INFO_LEVEL_MASK; }},
    {"ScreenSize", [](GAME_INFO& i) { i.Options.Graphics.uScreenSize = 4; }},
    {"CarDetail", [](GAME_INFO& i) { i.Options.Graphics.uCarResolution = 3; }},
    {"GameMode", [](GAME_INFO& i) { i.uMode |= 3; }},
    {"Arrangement", [](GAME_INFO& i) { i.uArrangement |= 6; }},
    {"Rally", [](GAME_INFO& i) { i.uRallyStage = 10; }},
    {"Stage", [](GAME_INFO& i) { i.uRallyStage = 7 << 4; }},
    {"StageBetweenTheLastAndTheNetworkOnes", [](GAME_INFO& i) { i.uRallyStage = 14 << 4; }},
    {"RallyOfEightStages", [](GAME_INFO& i) { i.aStageSets[3].uStageCount = 0x28; }},
    {"PlayerCar", [](GAME_INFO& i) { i.aPlayers[1].uCarType |= 14; }},
    {"ChampionshipCar", [](GAME_INFO& i) { i.Records.aChampionship[0][0].uCarTieBreak = 14 << 4; }},
    {"ChampionshipUnusedBit", [](GAME_INFO& i) { i.Records.aChampionship[1][3].uGearboxCode |= 0x80; }},
    {"RallyCar", [](GAME_INFO& i) { i.Records.aRally[0][1].uPacked |= 15u << 19; }},
    {"RallyUnusedBit", [](GAME_INFO& i) { i.Records.aRally[2][2].uPacked |= 0x80000000u; }},
    {"StageCar", [](GAME_INFO& i) { i.Records.aStage[3][3].uPacked |= 14; }},
    {"StageUnusedBits", [](GAME_INFO& i) { i.Records.aStage[8][6].uPacked |= 0x1000; }},
    {"SecretStageCar", [](GAME_INFO& i) { i.Records.aSecretStage[0].uPacked |= 15; }},
    {"SchoolLevel", [](GAME_INFO& i) { i.GameData.uSchoolProgress = 3; }},
    {"SchoolTaskBeyondItsLevel", [](GAME_INFO& i) { i.GameData.uSchoolProgress = 0 | 3 << 2; }},
    {"RandomBytes",
     [](GAME_INFO& i) {
         // The fixed seed and the generator's standardised output give the same bytes on every run
         // and platform.
         std::mt19937 random(7712);
         auto* bytes = reinterpret_cast<BYTE*>(&i);
         for (std::size_t n = 0; n < sizeof i; ++n)
             bytes[n] = static_cast<BYTE>(random());
     }},
};

class SettingsCheck : public GameRecordTest {
protected:
    void SetUp() override
    {
        GameRecordTest::SetUp();
        // The keys are bound before the record is filled, because its defaults take over the
        // bindings in force at that time.
        SetDefaultPlayerKeys(0);
        SetDefaultPlayerKeys(1);
        InitialiseGameInfo(pGameInfo);
    }
};

class DamagedSettings : public SettingsCheck, public ::testing::WithParamInterface<Damage> {};

}  // namespace

TEST_F(SettingsCheck, TheDefaultsAndAPlayedRecordAreTaken)
{
    EXPECT_EQ(SettingsImageDamage(*pGameInfo), nullptr);
    Play(*pGameInfo);
    EXPECT_EQ(SettingsImageDamage(*pGameInfo), nullptr);
}

// Every value the options, set-up and school menus can give, one field at a time.
TEST_F(SettingsCheck, EveryLegalOptionValueIsTaken)
{
    // Each value is tried on a new copy of the defaults, so one setting cannot hide or cause the
    // refusal of another.
    const GAME_INFO base = *pGameInfo;
    auto expectTaken = [&](const char* field, int value, const std::function<void(GAME_INFO&)>& set) {
        GAME_INFO info = base;
        set(info);
        EXPECT_EQ(SettingsImageDamage(info), nullptr) << field << " " << value;
    };
    // The bits around the field are set too, to show that they do not disturb it: v = 4 gives 0xE0
    // + 16 + 4 = 0xF4.
    for (int v = 0; v < 5; ++v)
        expectTaken("language", v, [v](GAME_INFO& i) { i.Options.uLanguageSkill = static_cast<BYTE>(0xE0 | v | 2 << 3); });
    for (int v = 0; v < 3; ++v)
        expectTaken("skill", v, [v](GAME_INFO& i) { i.Options.uLanguageSkill = static_cast<BYTE>(0xE4 | v << 3); });
    // Levels run from 0 to 5. Bit 7 is separate from the level and is allowed for effects and
    // music, so 0x85 passes.
    for (int v = 0; v <= 5; ++v) {
        expectTaken("levels", v, [v](GAME_INFO& i) {
            i.Options.uEffectsLevel = static_cast<BYTE>(0x80 | v);
            i.Options.uSpeechLevel = static_cast<BYTE>(v);
            i.Options.uMusicLevel = static_cast<BYTE>(0x80 | v);
        });
    }
    // The information level is in bits 3 and 4 with all other bits set; the fourth value, 3, is
    // among the damages.
    for (int v = 0; v < 3; ++v)
        expectTaken("information", v, [v](GAME_INFO& i) { i.Options.Graphics.uDisplayBits = static_cast<BYTE>(0xE7 | v << 3); });
    for (int v = 0; v < 4; ++v)
        expectTaken("screen", v, [v](GAME_INFO& i) { i.Options.Graphics.uScreenSize = static_cast<BYTE>(v); });
    for (int v = 0; v < 3; ++v)
        expectTaken("mode", v, [v](GAME_INFO& i) { i.uMode = static_cast<BYTE>(0xFC | v); });
    for (int v = 0; v < 6; ++v)
        expectTaken("arrangement", v, [v](GAME_INFO& i) { i.uArrangement = static_cast<BYTE>(0x38 | v); });
    // The rally goes into the low four bits and the stage into the high four; the loop visits each
    // pair once.
    for (int v = 0; v < kRallies * kStagesPerRally; ++v)
        expectTaken("rally and stage", v, [v](GAME_INFO& i) { i.uRallyStage = static_cast<BYTE>(v % kRallies | v / kRallies << 4); });
    // Stage 15 is accepted apart from the normal range, while 14 is refused among the damages. The
    // byte is 0xF9.
    expectTaken("a network game's next rally", 9, [](GAME_INFO& i) { i.uRallyStage = static_cast<BYTE>(9 | 15 << 4); });
    // Cars 0 to 13 are legal. Player 0 has the high four bits set and player 1 has them clear, so
    // those bits must not matter.
    for (int v = 0; v < 14; ++v) {
        expectTaken("car", v, [v](GAME_INFO& i) {
            i.aPlayers[0].uCarType = static_cast<BYTE>(0xF0 | v);
            i.aPlayers[1].uCarType = static_cast<BYTE>(v);
        });
    }
    // Each level has one task more than the one before: three, four and five. Level 1 with task 3
    // gives 0xE0 + 1 + 12 = 0xED.
    for (int level = 0; level < 3; ++level) {
        for (int task = 0; task < level + 3; ++task)
            expectTaken("school", level * 8 + task, [=](GAME_INFO& i) { i.GameData.uSchoolProgress = static_cast<BYTE>(0xE0 | level | task << 2); });
    }
}

TEST_F(SettingsCheck, FixtureSettingsOfTheDataWriterAreTaken)
{
    const std::vector<std::vector<std::string>> fixtures = {
        {},
        {"mode=championship", "skill=2", "screen=0", "car=13", "view=4", "display=0", "stage=UK7", "night=1"},
        {"players=5", "name=ABCDEFGHIJK", "record=100,9000,100,9000,100,9000,100,65535", "school=2,4"},
    };
    for (const auto& options : fixtures) {
        GAME_INFO info;
        ASSERT_TRUE(MakeTestSettings(options, &info));
        // The number of options identifies the failing set, since the three have 0, 8 and 4.
        EXPECT_EQ(SettingsImageDamage(info), nullptr) << options.size();
    }
}

TEST_P(DamagedSettings, IsRefused)
{
    // The played record is known to be accepted from the test above, so a refusal here is due to
    // the damage alone.
    Play(*pGameInfo);
    GAME_INFO info = *pGameInfo;
    GetParam().apply(info);
    EXPECT_NE(SettingsImageDamage(info), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedSettings, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });
