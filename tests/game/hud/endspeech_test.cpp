/*
 * Checks which spoken remark follows a finishing place and which folder its sample is loaded from.
 * The choosing functions are drawn from many times and the set of results is compared with the
 * expected group. The loading test writes sound files into a temporary home, loads them behind
 * another sample, lets the rally comment play and reads back from the channel what was chosen.
 * Both rely on the fixture's own game data for skill, language and bonuses.
 */
#include "game/hud/endspeech.h"

#include "common/gamedata.h"
#include "engine/sys/file.h"
#include "engine/sys/qsnd.h"
#include "engine/sys/rand.h"
#include "game/car/gamebits.h"
#include "game/hud/standings.h"
#include "game/testscreen.h"
#include "mkdata/resultsounds.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class EndSpeechTest : public testing::Test {
protected:
    void SetUp() override
    {
        kept = gpGame_Data;
        // The global pointer is aimed at the fixture's own record, so the tests can change options
        // and bonuses freely. TearDown must put the old pointer back, as this record dies with the
        // fixture.
        data = GAME_DATA{};
        gpGame_Data = &data;
        data.Options.uLanguageSkill = 1 << OPTIONS_SKILL_SHIFT;
        // A fixed seed makes the draws the same on each run.
        QvSrand(7);
    }
    void TearDown() override { gpGame_Data = kept; }

    // Collects the distinct results of 200 draws. The groups expected below have at most five
    // remarks, so comparing the sets for equality catches a remark that never comes up as well as
    // one from another group.
    static std::set<int> Drawn(int (*choose)(int), int position)
    {
        std::set<int> remarks;
        for (int draw = 0; draw < 200; ++draw)
            remarks.insert(choose(position));
        return remarks;
    }

    GAME_DATA data{};
    GAME_DATA* kept = nullptr;
};

// Each kind of remark draws from three groups of places: the podium, fourth to sixth, and the
// rest of the field, which at the lowest skill ends at eighth.
TEST_F(EndSpeechTest, EachPlaceDrawsFromItsGroupOfRemarks)
{
    struct Case {
        const char* name;
        int (*choose)(int);
        int skill;
        int position;
        std::set<int> remarks;
    };
    // A set holding only -1 means that no remark is chosen for that place.
    const Case kCases[] = {
        {"stage, first", ChooseStageRemark, 1, 1, {0, 1, 9, 10}},
        {"stage, fifth", ChooseStageRemark, 1, 5, {2, 3, 4, 8}},
        {"stage, sixteenth", ChooseStageRemark, 1, 16, {5, 6, 7}},
        {"stage, ninth at the lowest skill", ChooseStageRemark, 0, 9, {-1}},
        {"stage, unplaced", ChooseStageRemark, 1, 0, {-1}},
        {"rally, third", ChooseRallyRemark, 2, 3, {9, 10, 11, 14}},
        {"rally, fourth", ChooseRallyRemark, 2, 4, {2, 3, 4}},
        {"rally, eighth at the lowest skill", ChooseRallyRemark, 0, 8, {12, 13, 15}},
        {"championship, second", ChooseChampionshipRemark, 1, 2, {9, 10, 14}},
        {"championship, sixth", ChooseChampionshipRemark, 1, 6, {1, 2, 3, 4, 15}},
        {"championship, tenth", ChooseChampionshipRemark, 1, 10, {7, 12, 13}},
    };
    for (const Case& c : kCases) {
        data.Options.uLanguageSkill = static_cast<BYTE>(c.skill << OPTIONS_SKILL_SHIFT);
        EXPECT_EQ(Drawn(c.choose, c.position), c.remarks) << c.name;
    }
}

// The sixteen remarks load after the samples loaded before them, on a channel of their own, from
// the language's folder, or the helium folder under either helium bonus.
TEST_F(EndSpeechTest, TheRemarksComeFromTheLanguageOrTheHeliumFolder)
{
    TempHome home;
    ASSERT_TRUE(mkdata::WriteResultSounds(home.path() + "/d/game"));
    QvSetCDPath("d:\\game");
    struct Case {
        const char* name;
        int bonusByte;
        int bonusBit;
        const char* folder;
    };
    const Case kCases[] = {
        {"french", 0, 0, "french"}, {"helium voices", 38, 5, "helium"}, {"half-size cars", 37, 2, "helium"}};
    for (const Case& c : kCases) {
        data.Options.uLanguageSkill = 1;
        // The record is shared by all the cases, so the bonus of the case before has to be
        // cleared.
        data.auBonus[2] = data.auBonus[3] = 0;
        // Bytes are numbered from 35 here: byte 38 with bit 5 sets auBonus[3] to 32, and byte 37
        // with bit 2 sets auBonus[2] to 4. Zero stands for no bonus.
        if (c.bonusByte != 0)
            data.auBonus[c.bonusByte - 35] = static_cast<BYTE>(1 << c.bonusBit);
        TestScreen screen;
        screen.Enter();
        QvInitQSound();
        QvOpenQChannel(0);
        // Takes sample 0 on channel 0, so the remarks must start at sample 1 and play on channel
        // 1.
        QvLoadQSample("d:\\game\\sounds\\menu\\UPDOWN.WAV", 22050, 16, 0);
        LoadEndStageSpeech();
        EXPECT_EQ(QvGetNumQSamples(), 1 + kEndStageRemarks) << c.name;
        EXPECT_EQ(QvGetNumQChannels(), 2) << c.name;
        // Fifth place belongs to the middle group, whose rally remarks are 2, 3 and 4.
        gStageResults.nRallyPosition[0] = 5;
        SayRallyEndComment();
        const std::string played = QvGetQChannelSampleData(1);
        EXPECT_NE(played.find(std::string("\\") + c.folder + "\\endstage\\"), std::string::npos) << played;
        // Takes off the one sample loaded earlier. The files count from 1, so remark 2 is sample 3
        // and plays 3.WAV.
        const int remark = QvGetQChannelSample(1) - 1;
        EXPECT_TRUE(remark >= 2 && remark <= 4) << c.name << ": " << remark;
        EXPECT_NE(played.find("\\" + std::to_string(remark + 1) + ".WAV"), std::string::npos) << played;
    }
}

}  // namespace
