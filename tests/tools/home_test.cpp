#include "mkdata/home.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/rand.h"
#include "engine/sys/regsettings.h"
#include "game/car/gamebits.h"
#include "game/car/physicsrate.h"
#include "mkdata/resultsounds.h"
#include "support/demo_home.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

// The tests that only read the home take the one the test run shares, which the data writer wrote
// (a home written in the program is the same: DemoHomeWriter below); writing one costs minutes
// under the sanitizers.
class DemoHome : public testing::Test {
protected:
    void SetUp() override
    {
        QvInitialiseTempHeap(1 << 12);
        QvInitialiseHeap(1 << 12);
    }
    void TearDown() override { QvCallAllDestructors(); }

    TempHome home;
};

TEST_F(DemoHome, RegistryNamesFoldersThatExist)
{
    ASSERT_TRUE(WriteTestDemoHome(home.path()));
    EXPECT_STREQ(QvReadRegistryString("CDPath"), mkdata::kDemoCDPath);
    EXPECT_STREQ(QvReadRegistryString("HDPath"), mkdata::kDemoHardDrivePath);
    EXPECT_STREQ(QvReadRegistryString("WAVPath"), mkdata::kDemoCDPath);
    EXPECT_STREQ(QvReadRegistryString("AVIPath"), mkdata::kDemoCDPath);
    EXPECT_EQ(QvReadLanguageSetting(), 0);
    EXPECT_EQ(QvReadHardwareSetting(), 5) << "the renderer's class";
    EXPECT_STREQ(QvReadRegistryString("Initialised"), "0");
    EXPECT_EQ(QvIsGameCDPresent(), 1);
}

TEST_F(DemoHome, SavesAndLoadsGoThroughTheRegistryPaths)
{
    ASSERT_TRUE(WriteTestDemoHome(home.path()));
    QvSetHardDrivePath(QvReadRegistryString("HDPath"));
    constexpr char kSettings[] = "settings";
    ASSERT_NE(QvSaveFile("SAVE\\zeVurud.cfg", QV_PATH_HARD_DRIVE, kSettings, sizeof kSettings), 0);
    EXPECT_EQ(home.Read("c/qvrally/save/zeVurud.cfg"), std::string(kSettings, sizeof kSettings));

    std::string cd = QvReadRegistryString("CDPath");
    cd.pop_back();
    QvSetCDPath((cd + "\\game").c_str());
    EXPECT_NE(QvMallocLoadFile("Objects\\Cars\\Kestra.c3d", QV_PATH_CD), nullptr);
    EXPECT_EQ(QvGetLastFileSize(), 0u);
}

// The short stages' home: whether a home is written over an old one does not depend on the length
// of its stages, and it is written in half the time.
TEST_F(DemoHome, WritingAgainKeepsTheHome)
{
    ASSERT_TRUE(mkdata::WriteDemoHome(home.path(), mkdata::StageLengths::Short));
    ASSERT_TRUE(mkdata::WriteDemoHome(home.path(), mkdata::StageLengths::Short));
    EXPECT_EQ(QvIsGameCDPresent(), 1);
}

// Every file under the folder, by its path relative to it, with its bytes.
std::map<std::string, std::string> FilesUnder(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().lexically_relative(folder).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// A test program without a demo home written before it writes its own, after whatever its other
// tests left behind: the game's data holding other settings, a split screen, the podium stage or
// the school, the random streams part way, another physics rate, the speech synthesizer having
// spoken other words first. Its home is still the one mkdata writes, file for file and byte for
// byte.
TEST(DemoHomeWriter, AHomeWrittenAfterOtherTestsIsTheOneMkdataWrites)
{
    QvInitialiseHeap(1 << 12);
    TempHome top;
    const std::filesystem::path fromMkdata = std::filesystem::path(top.path()) / "mkdata";
    const std::filesystem::path here = std::filesystem::path(top.path()) / "here";
    const std::string command = std::string("'") + QV_TEST_MKDATA + "' '" + fromMkdata.string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    GAME_DATA* const kept = gpGame_Data;
    GAME_DATA left;
    std::memset(&left, 0x5A, sizeof left);
    gpGame_Data = &left;
    gnNumViewports = 2;
    boThisIsPodiumStage = TRUE;
    gboInRallySchool = TRUE;
    QvSrand(12345);
    {
        const QvTickRandStream ticks;
        QvSrand(54321);
    }
    SetPhysicsRate(50 << 16);
    const bool spokeFirst = mkdata::WriteResultSounds((std::filesystem::path(top.path()) / "before").string());
    const bool written = WriteDemoHomeHere(here.string());
    gpGame_Data = kept;
    gnNumViewports = 1;
    boThisIsPodiumStage = FALSE;
    gboInRallySchool = FALSE;
    SetPhysicsRate(25 << 16);
    QvCallAllDestructors();
    ASSERT_TRUE(spokeFirst);
    ASSERT_TRUE(written);

    const std::map<std::string, std::string> expected = FilesUnder(fromMkdata);
    const std::map<std::string, std::string> actual = FilesUnder(here);
    ASSERT_FALSE(expected.empty());
    for (const auto& [name, bytes] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end()) {
            ADD_FAILURE() << name << " is missing";
            continue;
        }
        const auto [at, other] = std::mismatch(bytes.begin(), bytes.end(), found->second.begin(), found->second.end());
        EXPECT_TRUE(at == bytes.end() && other == found->second.end())
            << name << " differs from byte " << (at - bytes.begin()) << " (" << bytes.size() << " bytes from mkdata, "
            << found->second.size() << " here)";
    }
    for (const auto& [name, bytes] : actual)
        EXPECT_TRUE(expected.contains(name)) << name << " is written here only";
}

// A test takes its home from the one its run shares only while that home is whole, marked as
// the run marks it once written: a half-made one is not taken. A home taken stays whole when the
// run removes the shared one.
TEST(DemoHomeWriter, TheSharedHomeIsTakenOnlyWhileItIsWhole)
{
    TempHome top;
    const std::filesystem::path shared = std::filesystem::path(top.path()) / "shared";
    std::filesystem::create_directories(shared / "d/game");
    std::ofstream(shared / "registry.ini") << "shared";
    std::ofstream(shared / "d/game/shared.txt") << "on the shared disc";
    const std::filesystem::path taken = std::filesystem::path(top.path()) / "taken";
    std::filesystem::create_directories(taken);

    EXPECT_FALSE(TakeSharedDemoHome(shared.string(), taken.string())) << "half made";
    EXPECT_FALSE(std::filesystem::exists(taken / "d/game/shared.txt")) << "half made";

    std::ofstream(shared.string() + ".written") << "1 2\n";
    ASSERT_TRUE(TakeSharedDemoHome(shared.string(), taken.string()));
    std::filesystem::remove_all(shared);
    std::ifstream linked(taken / "d/game/shared.txt");
    std::string text;
    std::getline(linked, text);
    EXPECT_EQ(text, "on the shared disc");
    std::ifstream registry(taken / "registry.ini");
    std::getline(registry, text);
    EXPECT_EQ(text, "shared");
}

}  // namespace
