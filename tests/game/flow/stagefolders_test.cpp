/*
 * Checks how a stage's folder and base name are worked out from the game data block or from a word
 * on the command line, and how a car type becomes an object folder and a file prefix. The
 * parameterised tests fill in the state, call GetStageFolderName and compare both its result and
 * the buffer it was given. Refused input is tested beside good input. A last test holds the driver
 * roster to a rule about its first eight slots.
 */
#include "game/flow/stagefolders.h"

#include "engine/sys/cmd_line.h"
#include "game/flow/stagestart.h"
#include "game/hud/rivals.h"

#include "flow_fixture.h"
#include "support/report_capture.h"

#include <string>

using namespace flow_fixture;

namespace {

struct FOLDER_CASE {
    const char* name;
    BYTE mode;
    // Country in the low four bits, stage counted from 0 above them: 1 | 2 << 4 is country 1,
    // stage index 2, which gives GR\3.
    BYTE rallyStage;
    BYTE school;
    bool inSchool;
    bool podium;
    const char* folder;
};

class StageFolder : public FlowTest, public testing::WithParamInterface<FOLDER_CASE> {};

TEST_P(StageFolder, NamesTheStagesFiles)
{
    const FOLDER_CASE& c = GetParam();
    gpGame_Data->uMode = c.mode;
    gpGame_Data->uRallyStage = c.rallyStage;
    gpGame_Data->uSchoolState = c.school;
    gboInRallySchool = c.inSchool;
    boThisIsPodiumStage = c.podium;
    // The starting text shows whether the buffer was written: for a stage or country beyond the
    // tables it must survive, though the result is still 0.
    char folder[kStageFolderSize] = "unchanged";
    EXPECT_EQ(GetStageFolderName(folder, sizeof folder), 0);
    EXPECT_STREQ(folder, c.folder);
    // The flag is a global outside the game data block, so it is put back here and not carried
    // into the next case.
    boThisIsPodiumStage = FALSE;
}

INSTANTIATE_TEST_SUITE_P(
    Stages, StageFolder,
    testing::Values(FOLDER_CASE{"Greece3", 0, 1 | 2 << 4, 0, false, false, "GR\\3\\GR3"},
                    FOLDER_CASE{"PodiumIsStageEight", 0, 0 | 3 << 4, 0, false, true, "NZ\\8\\NZ8"},
                    FOLDER_CASE{"SchoolHardTask5", 0, 0, 2 << 3 | 4 << 5, true, false, "RALLSCHL\\TRACKS\\HARD\\TASK5\\TASK5"},
                    FOLDER_CASE{"Secret2", MODE_SECRET_STAGE_EVENT, 5 | 2 << 4, 0, false, false, "SECRET\\KORVAL\\KORVAL"},
                    FOLDER_CASE{"SecretBeyondTheTable", MODE_SECRET_STAGE_EVENT, 4 << 4, 0, false, false, "unchanged"},
                    FOLDER_CASE{"CountryBeyondTheTable", 0, 9, 0, false, false, "unchanged"}),
    [](const testing::TestParamInfo<FOLDER_CASE>& info) { return info.param.name; });

struct WORD_CASE {
    const char* name;
    std::string word;
    int result;
};

class CommandLineWord : public FlowTest, public testing::WithParamInterface<WORD_CASE> {};

TEST_P(CommandLineWord, NamesAStageOnlyAsAPathThatFits)
{
    const WORD_CASE& c = GetParam();
    ParseCommandLine(c.word.c_str());
    // The buffer starts empty and must still be empty when the result is 1; with 0 it receives the
    // stage from the game data.
    char folder[kStageFolderSize] = "";
    ReportCapture report;
    EXPECT_EQ(GetStageFolderName(folder, sizeof folder), c.result);
    if (c.result == 0)
        EXPECT_STREQ(folder, "NZ\\1\\NZ1") << "the chosen stage";
    else
        EXPECT_STREQ(folder, "");
}

// The longest accepted path has 3 + 246 + 6 = 255 characters. The last one has 265 and must be
// refused whole, because a shortened path could name another file.
INSTANTIATE_TEST_SUITE_P(Words, CommandLineWord,
                         testing::Values(WORD_CASE{"Seven", "7", 0}, WORD_CASE{"Eleven", "11", 0},
                                         WORD_CASE{"Twelve", "c:\\s\\12.c3d", 1}, WORD_CASE{"Path", "d:\\x\\a.c3d", 1},
                                         WORD_CASE{"LeadingZero", "07.c3d", 1},
                                         WORD_CASE{"TooShort", "12", 0}, WORD_CASE{"TooShortPath", "a.b", 0},
                                         WORD_CASE{"NoExtension", "d:\\x\\abcdef", 0},
                                         WORD_CASE{"Longest", "d:\\" + std::string(246, 's') + "\\a.c3d", 1},
                                         // Cut to the word buffer, this would name ...\1\A.c3d.
                                         WORD_CASE{"CutShort", "d:\\" + std::string(249, 's') + "\\AU\\1\\AU1.c3d", 0}),
                         [](const testing::TestParamInfo<WORD_CASE>& info) { return info.param.name; });

TEST_F(FlowTest, CarPathsNameTheCarAndTheLight)
{
    gpGame_Data->aPlayers[1].uCarType = 12;
    char folder[kCarFolderSize];
    char prefix[kCarPrefixSize];
    EXPECT_EQ(SetPlayerCarTypes(1, folder, sizeof folder, prefix, sizeof prefix), 12);
    EXPECT_STREQ(folder, "OBJECTS\\CARS\\");
    EXPECT_STREQ(prefix, "M4RDAY");
    gpGame_Data->NetPlayers.aPlayers[3].uCarType = 9;
    EXPECT_EQ(GetCarObjectPaths(3, folder, sizeof folder, prefix, sizeof prefix), 9);
    EXPECT_STREQ(prefix, "KAIDAY");
}

// Car type 15 falls back to type 0, so the prefix is that car's. A bad network player also gives
// 0, and each refusal leaves its own report.
TEST_F(FlowTest, ACarTypeBeyondTheTableIsRefused)
{
    gpGame_Data->aPlayers[0].uCarType = 15;
    char folder[kCarFolderSize];
    char prefix[kCarPrefixSize];
    ReportCapture report;
    EXPECT_EQ(SetPlayerCarTypes(0, folder, sizeof folder, prefix, sizeof prefix), 0);
    EXPECT_STREQ(prefix, "KESDAY");
    EXPECT_EQ(GetCarObjectPaths(7, folder, sizeof folder, prefix, sizeof prefix), 0);
    EXPECT_TRUE(report.Has("Invalid car type 15"));
    EXPECT_TRUE(report.Has("Invalid network player 7"));
}

// The standings leave out at the lowest skill the same eight drivers that the rival field does
// not start: the first eight slots.
TEST(DriverTableRows, EightDriversSitOutTheLowestSkill)
{
    for (int slot = 0; slot < kDriverRows; ++slot) {
        const int car = gaDriverRoster[slot].uCarIndex;
        // Comparing the two conditions checks both directions: these four car types fill the first
        // eight slots and appear in no later one.
        EXPECT_EQ(car == 0 || car == 6 || car == 9 || car == 10, slot < 8) << slot;
    }
}

}  // namespace
