/*
 * Saves a prepared championship into slot files under a temporary home, loads the slots back and
 * checks what they report. One fixture fills the global game data that SaveSlots_Save reads, and
 * tests of bad input build a record, alter it and write its bytes directly to a slot.
 * SaveSlots_LoadAll must follow each change of the files before validity, damage or contents are
 * asked for. The remaining tests cover the three-byte summary, the one-line description in its
 * wide and narrow forms, the date, and the width of the line on a 640 pixel screen.
 */
#include "game/flow/saveslots.h"

#include "common/gameinfo.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/3d/device_fixture.h"
#include "engine/sys/text.h"
#include "mkdata/language.h"
#include "mkdata/resultpages.h"
#include "mkdata/saveslot.h"
#include "support/numbered_texts.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace {

// The saved game block is the game data from the players onward; what lies before this offset is
// not part of that block.
constexpr std::size_t kGameBlockStart = offsetof(GAME_DATA, aPlayers);

class SaveSlotsTest : public testing::Test {
protected:
    void SetUp() override
    {
        UseNumberedTexts();
        std::memset(&gGameInfo, 0, sizeof gGameInfo);
        // SaveSlots_Save takes only a slot number and reads the game through this pointer, so it
        // must be set before any save.
        gpGame_Data = &gGameInfo.GameData;
        QvSetHardDrivePath("c:\\qvrally\\");
        mHome.Make("c/qvrally/save/keep");
        FillGame(*gpGame_Data);
    }

    // Also runs after tests that loaded nothing or have already freed the slots, so freeing twice
    // must do no harm.
    void TearDown() override { SaveSlots_Free(); }

    // A championship in progress whose every byte says where it came from.
    static void FillGame(GAME_DATA& data)
    {
        // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so a block
        // copied from a slightly wrong offset is noticed. The fields set afterwards need real
        // values, since a slot with impossible ones is refused.
        auto* bytes = reinterpret_cast<BYTE*>(&data);
        for (std::size_t i = 0; i < sizeof data; ++i)
            bytes[i] = static_cast<BYTE>(i * 7 + 3);
        std::strcpy(data.aPlayers[0].szName, "MARA");
        data.aPlayers[0].uCarType = 4;
        data.aPlayers[1].uCarType = 13;
        // The stage index is in the high bits and the country in the low ones: here the third
        // stage of country 3. With six stages the championship still has somewhere to go on.
        data.uRallyStage = 2 << 4 | 3;
        data.StageSet.uStageCount = 6;
        data.Options.uLanguageSkill = 2 << OPTIONS_SKILL_SHIFT;
    }

    // Built with skill 1 although the game data say 2, so the skill comes from the argument. The
    // check word has 0xAA in its top byte, like those a real save draws.
    SaveSlotRecord GoodRecord() const
    {
        SaveSlotRecord record{};
        SaveSlots_MakeRecord(&record, *gpGame_Data, 1, 0xAA123456);
        return record;
    }

    // Bypasses SaveSlots_Save, so a slot can be given bytes that no save would write.
    void WriteSlot(int slot, const std::vector<std::uint8_t>& bytes)
    {
        ASSERT_TRUE(mkdata::WriteSaveSlot(mHome.path(), slot, bytes));
    }

    TempHome mHome;
};

TEST_F(SaveSlotsTest, ASavedGameLoadsBackWithoutTheFirstPlayersControls)
{
    ASSERT_EQ(SaveSlots_Save(4), 1);
    // The game block takes 1680 bytes and the rest of the record 28, 1708 together.
    EXPECT_EQ(std::filesystem::file_size(mHome.path() + "/c/qvrally/save/SAVESLOT4.qvs"), 1708u);
    ASSERT_EQ(SaveSlots_LoadAll(), 1);
    for (int slot = 0; slot < kSaveSlots; ++slot)
        EXPECT_EQ(SaveSlots_IsValid(slot), slot == 4 ? 1 : 0) << slot;
    const SaveSlotRecord* record = SaveSlots_Get(4);
    ASSERT_NE(record, nullptr);
    // The top byte is fixed; only the lower bits vary from save to save.
    EXPECT_EQ(record->uCheck & 0xAA000000, 0xAA000000u);
    EXPECT_EQ(record->uSkill, 2);
    EXPECT_EQ(std::memcmp(record->auProgress, reinterpret_cast<const BYTE*>(gpGame_Data) + 32, 10), 0);
    GAME_DATA expected = *gpGame_Data;
    // The first player's controls are left out of a save and stored as zeros, while the rest of
    // the block must match byte for byte.
    expected.aPlayers[0].Controls = PLAYER_CONTROLS{};
    EXPECT_EQ(std::memcmp(&record->Game, reinterpret_cast<const BYTE*>(&expected) + kGameBlockStart, 1680), 0);
    EXPECT_EQ(SaveSlots_Get(3), nullptr);
    EXPECT_STREQ(SaveSlots_Description(3), "");
    EXPECT_STRNE(SaveSlots_Description(4), "");
}

TEST_F(SaveSlotsTest, EverySaveDrawsItsOwnCheckWord)
{
    ASSERT_EQ(SaveSlots_Save(0), 1);
    ASSERT_EQ(SaveSlots_Save(1), 1);
    ASSERT_EQ(SaveSlots_LoadAll(), 1);
    ASSERT_TRUE(SaveSlots_IsValid(0) && SaveSlots_IsValid(1));
    // Both slots hold the same game, so the difference comes from the save itself and not from the
    // contents.
    EXPECT_NE(SaveSlots_Get(0)->uCheck, SaveSlots_Get(1)->uCheck);
}

// A slot whose file is damaged, or holds a game this program cannot resume, is damaged, quietly:
// never empty, which only a slot without a file is.
TEST_F(SaveSlotsTest, ADamagedOrImpossibleSlotIsDamagedNotEmpty)
{
    struct Case {
        const char* name;
        void (*damage)(SaveSlotRecord&);
        // Bytes added to or taken from the finished file, to test its length apart from its
        // contents.
        int sizeChange;
        const char* why;
    };
    constexpr const char* kCheckWords = "its check words do not match";
    constexpr const char* kValues = "it holds values no saved game has";
    constexpr const char* kOver = "its championship has no stage left to drive";
    // Each case breaks one rule of an otherwise good record. Length is told apart from the check
    // words, and those from the values. Car types use the low four bits, so 0x1F is car 15; the
    // stage count likewise reads 0x28 as eight.
    const Case kCases[] = {
        {"intact", [](SaveSlotRecord&) {}, 0, ""},
        {"a byte short", [](SaveSlotRecord&) {}, -1, "1707 bytes, not 1708"},
        {"a byte long", [](SaveSlotRecord&) {}, 1, "1709 bytes, not 1708"},
        {"cut to nothing", [](SaveSlotRecord&) {}, -1708, "0 bytes, not 1708"},
        {"magic", [](SaveSlotRecord& r) { r.uMagic ^= 1; }, 0, kCheckWords},
        {"length", [](SaveSlotRecord& r) { r.uLength = 1679; }, 0, kCheckWords},
        {"check complement", [](SaveSlotRecord& r) { r.uCheckComplement ^= 0x100; }, 0, kCheckWords},
        {"country 8", [](SaveSlotRecord& r) { r.Game.uRallyStage = 8; }, 0, kValues},
        {"stage index 7", [](SaveSlotRecord& r) { r.Game.uRallyStage = 7 << 4; }, 0, kValues},
        {"skill 3", [](SaveSlotRecord& r) { r.uSkill = 3; }, 0, kValues},
        {"first car 14", [](SaveSlotRecord& r) { r.Game.aPlayers[0].uCarType = 14; }, 0, kValues},
        {"second car 15", [](SaveSlotRecord& r) { r.Game.aPlayers[1].uCarType = 0x1F; }, 0, kValues},
        {"game mode 3", [](SaveSlotRecord& r) { r.Game.uMode |= MODE_GAME_MASK; }, 0, kValues},
        {"arrangement 6", [](SaveSlotRecord& r) { r.Game.uMode |= 6 << MODE_ARRANGEMENT_SHIFT; }, 0, kValues},
        {"eight stages", [](SaveSlotRecord& r) { r.Game.StageSet.uStageCount = 0x28; }, 0, kValues},
        {"the last rally's last stage",
         [](SaveSlotRecord& r) {
             // Country 7 with stage index 6 of seven stages: neither a further stage nor a further
             // country is left.
             r.Game.uMode = GAME_MODE_CHAMPIONSHIP;
             r.Game.uRallyStage = 7 | 6 << 4;
             r.Game.StageSet.uStageCount = 7;
         },
         0, kOver},
        {"the lowest skill's last rally's last stage",
         [](SaveSlotRecord& r) {
             // At the lowest skill a rally ends with its third stage, index 2, whatever the stage
             // count says, and country 5 is the last.
             r.Game.uMode = GAME_MODE_CHAMPIONSHIP;
             r.uSkill = 0;
             r.Game.uRallyStage = 5 | 2 << 4;
         },
         0, kOver},
    };
    for (const Case& c : kCases) {
        SaveSlotRecord record = GoodRecord();
        c.damage(record);
        std::vector<std::uint8_t> bytes = mkdata::SaveSlotBytes(record);
        bytes.resize(bytes.size() + c.sizeChange, 0);
        WriteSlot(7, bytes);
        ReportCapture report;
        ASSERT_EQ(SaveSlots_LoadAll(), 1);
        const bool intact = std::string(c.name) == "intact";
        EXPECT_EQ(SaveSlots_IsValid(7), intact ? 1 : 0) << c.name;
        EXPECT_EQ(SaveSlots_Get(7) != nullptr, intact) << c.name;
        EXPECT_EQ(SaveSlots_IsDamaged(7), intact ? 0 : 1) << c.name;
        EXPECT_STREQ(SaveSlots_Damage(7), c.why) << c.name;
        EXPECT_EQ(SaveSlots_IsDamaged(6), 0) << c.name << ": a slot without a file is empty";
        // Damage is told through SaveSlots_Damage only; loading the slots must not raise a report
        // for it.
        EXPECT_EQ(report.Count(), 0) << c.name;
        SaveSlots_Free();
    }
}

// A save into a damaged slot keeps the damaged file beside as <name>.bad (then .bad2, ...), with
// one line in the log; a save over a game or into an empty slot keeps nothing.
TEST_F(SaveSlotsTest, ASaveKeepsADamagedFileBesideAndNoOtherFile)
{
    // Set before the log is opened and removed once it is closed, so that the tests after this one
    // do not inherit it.
    setenv("QV_LOG", "1", 1);
    ASSERT_EQ(QvOpenLog("c:\\error.txt"), 1);
    const std::string save = "c/qvrally/save/";
    const std::vector<std::uint8_t> random = {0x51, 0xC3, 0x07, 0x99, 0x2E};
    // Five bytes fail on the length. The second damaged file has the right 1708 bytes and fails on
    // its check words, so the log must give two different reasons.
    WriteSlot(3, random);
    ASSERT_EQ(SaveSlots_Save(3), 1);
    WriteSlot(3, std::vector<std::uint8_t>(1708, 0x5A));
    ASSERT_EQ(SaveSlots_Save(3), 1);
    ASSERT_EQ(SaveSlots_Save(3), 1) << "over the game saved there";
    ASSERT_EQ(SaveSlots_Save(4), 1) << "into an empty slot";
    // Closed before it is read, so that all of its lines are in the file.
    QvCloseLog();
    unsetenv("QV_LOG");
    EXPECT_EQ(mHome.Read(save + "SAVESLOT3.qvs.bad"), std::string(random.begin(), random.end()));
    EXPECT_EQ(mHome.Read(save + "SAVESLOT3.qvs.bad2"), std::string(1708, 0x5A));
    EXPECT_FALSE(std::filesystem::exists(mHome.path() + "/" + save + "SAVESLOT3.qvs.bad3"));
    EXPECT_FALSE(std::filesystem::exists(mHome.path() + "/" + save + "SAVESLOT4.qvs.bad"));
    ASSERT_EQ(SaveSlots_LoadAll(), 1);
    EXPECT_TRUE(SaveSlots_IsValid(3) && SaveSlots_IsValid(4)) << "the saves themselves were written";
    std::string log = mHome.Read("c/error.txt");
    // Carriage returns are dropped so that the searches can end in a plain newline.
    std::erase(log, '\r');
    const std::string path = mHome.path() + "/" + save + "SAVESLOT3.qvs";
    EXPECT_NE(log.find("The save slot " + path + " is damaged (5 bytes, not 1708); it is kept as " + path + ".bad\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("The save slot " + path + " is damaged (its check words do not match); it is kept as " + path +
                       ".bad2\n"),
              std::string::npos)
        << log;
}

TEST_F(SaveSlotsTest, ASlotThatCannotBeWrittenKeepsTheGameSavedThere)
{
    const std::vector<std::uint8_t> old = mkdata::SaveSlotBytes(GoodRecord());
    WriteSlot(2, old);
    // A directory with the temporary file's name stops the save from writing there. The new
    // contents must go to that name first, because the old game has to survive a write that fails.
    std::filesystem::create_directory(mHome.path() + "/c/qvrally/save/SAVESLOT2.qvs.tmp");
    ReportCapture report;
    EXPECT_EQ(SaveSlots_Save(2), 0);
    EXPECT_GE(report.Count(), 1);
    EXPECT_EQ(mHome.Read("c/qvrally/save/SAVESLOT2.qvs"), std::string(old.begin(), old.end()));
    EXPECT_EQ(SaveSlots_Save(kSaveSlots), 0) << "there is no thirteenth slot";
}

// The summary tells where the game resumes: the stage after the saved one, or the next country's
// first after a rally's last stage; the player's points over the countries done; the car.
TEST_F(SaveSlotsTest, TheSummaryGivesTheResumePointPointsAndCar)
{
    struct Case {
        const char* name;
        int skill;
        int country;
        int stage;
        int stageCount;
        // The second summary byte: the country to resume in the low three bits, the stage counted
        // from 1 above them, and the skill from bit 6. Expert with the fifth stage done in country
        // 1 gives 1 + 6 * 8 + 2 * 64 = 177.
        BYTE expected1;
    };
    const Case kCases[] = {
        {"lowest skill, third stage done", 0, 2, 2, 6, 3 | 1 << 3 | 0 << 6},
        {"lowest skill, second stage done", 0, 2, 1, 6, 2 | 3 << 3 | 0 << 6},
        {"clubman, sixth of six done", 1, 4, 5, 6, 5 | 1 << 3 | 1 << 6},
        {"expert, fifth of seven done", 2, 1, 4, 7, 1 | 6 << 3 | 2 << 6},
    };
    for (const Case& c : kCases) {
        GAME_DATA data{};
        data.uRallyStage = static_cast<BYTE>(c.stage << 4 | c.country);
        data.StageSet.uStageCount = static_cast<BYTE>(c.stageCount);
        data.aPlayers[0].uCarType = 0x19;
        // The first player's row is found by its flags, 0x10, and not by its place in the table.
        // Row 3 gets 0x11, another player's index, and must not be taken for it.
        CHAMPIONSHIP_ENTRANT& player = data.aEntrants[11];
        player.uIndexFlags = 0x10;
        for (int rally = 0; rally < 8; ++rally)
            player.auPoints[rally] = static_cast<BYTE>(rally + 1);
        data.aEntrants[3].uIndexFlags = 0x11;
        SaveSlotRecord record{};
        SaveSlots_MakeRecord(&record, data, c.skill, 0xAA000000);
        // The high bits of the last byte are set beforehand to show that only the car's low four
        // bits are replaced: 0x19 is car 9, so 0xA0 becomes 0xA9.
        BYTE summary[3] = {0, 0, 0xA0};
        SaveSlots_Summary(summary, &record);
        const int resumeCountry = c.expected1 & 7;
        // Rally n is worth n + 1 points, so resuming in country 3 counts 1 + 2 + 3 = 6, which is 3
        // * 4 / 2. A country still being driven adds nothing.
        EXPECT_EQ(summary[0], resumeCountry * (resumeCountry + 1) / 2) << c.name;
        EXPECT_EQ(summary[1], c.expected1) << c.name;
        EXPECT_EQ(summary[2], 0xA9) << c.name << ": the car in the low bits, the rest kept";
        // With this change no row is marked 0x10 any more, and the points byte turns to 0xFF.
        record.Game.aEntrants[11].uIndexFlags = 0x11;
        SaveSlots_Summary(summary, &record);
        EXPECT_EQ(summary[0], 0xFF) << c.name << ": no row of the first player";
    }
}

TEST_F(SaveSlotsTest, TheDescriptionNamesPlayerCarSkillCountryStageAndPoints)
{
    SaveSlotRecord record = GoodRecord();
    // Stage index 1 is the second stage, so the line names stage 3 as the one to resume.
    record.Game.uRallyStage = 1 << 4 | 3;
    char line[kSaveSlotDescriptionSize];
    // The width of the current display picks the form of the line, so a device with nothing but a
    // width is put in its place. The real one has to be put back before the test ends.
    QV_2D_DEVICE* const kept = d2d;
    QV_2D_DEVICE wide{};
    wide.Width = 640;
    d2d = &wide;
    SaveSlots_Describe(line, &record);
    EXPECT_STREQ(line, "MARA - TR300 - T48 - T63 T37 3 - T223");

    QV_2D_DEVICE narrow{};
    narrow.Width = 320;
    d2d = &narrow;
    std::strcpy(record.Game.aPlayers[0].szName, "KRISTOF");
    record.Game.aPlayers[0].uCarType = 8;
    SaveSlots_Describe(line, &record);
    d2d = kept;
    // The narrow form cuts the name to three letters and drops the word before the stage number.
    EXPECT_STREQ(line, "KRI - VELOCI - T48 - T63 - 3 - T223");
}

TEST_F(SaveSlotsTest, TheDateOfAnEmptySlotSaysSo)
{
    EXPECT_STREQ(SaveSlots_GetDate(5), "EMPTY SLOT");
    ASSERT_EQ(SaveSlots_Save(5), 1);
    // The pattern is that of ctime in capitals, with a space before a one-digit day and the
    // newline at the end kept.
    EXPECT_TRUE(std::regex_match(SaveSlots_GetDate(5), std::regex("[A-Z]{3} [A-Z]{3} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n")))
        << SaveSlots_GetDate(5);
}

}  // namespace

namespace {

// At 640x480 the save list's line of every saved game fits the screen in the data's result font
// and English words, whatever the name, car, skill and country: the wide form where it fits, else
// the narrow one.
TEST_F(DeviceTest, EverySaveSlotsLineFitsA640ScreenInTheDatasFontAndWords)
{
    OpenDisplay(8, true, false, 6);
    QvInitialiseFonts(1);
    TempHome home;
    ASSERT_TRUE(mkdata::WriteResultPages(home.path() + "/d/game"));
    std::ifstream in(home.path() + "/d/game/fonts/640x480/result.fon", std::ios::binary);
    const std::vector<std::uint8_t> fon((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QV_FONT font{};
    ASSERT_TRUE(QvFontFileToFont(&font, fon.data(), static_cast<DWORD>(fon.size()), 0));

    GAME_DATA data{};
    QV_2D_DEVICE* const display = d2d;
    QV_2D_DEVICE screen{};
    // This device only decides which form is written; the real display is put back each time
    // before the line is measured.
    screen.Width = 640;
    int narrowed = 0;
    // In every language's words: their texts may be longer than the English ones.
    for (int language = 0; language < mkdata::kLanguageCount; ++language) {
        SCOPED_TRACE(mkdata::kLanguageNames[language]);
        std::string texts = mkdata::MakeLanguageText(mkdata::GameTexts(language));
        char* blocks[] = {texts.data()};
        const DWORD sizes[] = {static_cast<DWORD>(texts.size())};
        QvInitialiseLanguageText(1, static_cast<int>(mkdata::GameTexts(language).size()), blocks, sizes);
        // Eleven of the widest capitals, to make the longest name a line has to hold.
        for (const char* name : {"WWWWWWWWWWW", "MMMMMMMMMMM"}) {
            for (int car = 0; car < 14; ++car) {
                for (int skill = 0; skill < 3; ++skill) {
                    for (int country = 0; country < 8; ++country) {
                        std::strcpy(data.aPlayers[0].szName, name);
                        data.aPlayers[0].uCarType = static_cast<BYTE>(car);
                        data.uRallyStage = static_cast<BYTE>(6 << 4 | country);
                        data.StageSet.uStageCount = 6;
                        SaveSlotRecord record{};
                        SaveSlots_MakeRecord(&record, data, skill, 0xAA123456);
                        char line[kSaveSlotDescriptionSize];
                        d2d = &screen;
                        SaveSlots_Describe(line, &record);
                        d2d = display;
                        // Too wide for the screen, so the line is made again in the narrow form.
                        // The width then returns to 640, or every later line would start out
                        // narrow.
                        if (QvStringLength(line, &font) >= 640) {
                            ++narrowed;
                            screen.Width = 320;
                            d2d = &screen;
                            SaveSlots_Describe(line, &record);
                            d2d = display;
                            screen.Width = 640;
                        }
                        EXPECT_LT(QvStringLength(line, &font), 640) << line;
                        // The English words with these names never leave a line this short.
                        if (language == 0) {
                            // A lower bound as well, so that missing words or a font without
                            // widths cannot pass as a line that fits.
                            EXPECT_GT(QvStringLength(line, &font), 480) << line;
                        }
                    }
                }
            }
        }
    }
    // Makes sure the fallback really ran; otherwise the narrow form would have gone unmeasured.
    EXPECT_GT(narrowed, 0) << "the narrow form is never needed";
}

}  // namespace
