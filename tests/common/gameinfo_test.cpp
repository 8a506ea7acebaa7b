/*
 * Tests how the global settings record gets its defaults, is saved to disk, is loaded again and
 * reaches the engine. The loading tests mostly write an image with WriteSettingsFile, call
 * InitialiseGameInfo on the record behind pGameInfo, then LoadConfigFile, and compare the record
 * or the engine's getters with the image. Defaults must be in place before the load, because a
 * refused file shows itself by their still being there. The record, the key bindings and the
 * controller types are global state, so a test sets up what it relies on before loading.
 */
#include "common/gameinfo.h"
#include "common/settingscheck.h"
#include "engine/sys/input.h"

#include "common/engine_services.h"
#include "engine/sys/qtime.h"
#include "engine/sys/regsettings.h"
#include "engine/sys/rand.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/language.h"
#include "support/numbered_texts.h"
#include "engine/sys/qtime.h"
#include "engine/sys/regsettings.h"
#include "engine/3d/3dbmp.h"
#include "engine/3d/rendr.h"
#include "host/win32/registry.h"
#include "game_record_fixture.h"
#include "mkdata/settings.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

namespace {

// A fresh record has entrant code 0, so finding 4321 after a load proves that the image was taken.
constexpr WORD kMarkerEntrantCode = 4321;

// A settings image that differs from the defaults in ways a load must show.
GAME_INFO MarkedImage()
{
    GAME_INFO image;
    // InitialiseGameInfo leaves a record alone if it looks valid, so the local is cleared first to
    // make sure the defaults are really filled in.
    std::memset(&image, 0, sizeof image);
    InitialiseGameInfo(&image);
    image.uEntrantCode = kMarkerEntrantCode;
    std::strcpy(image.aPlayers[0].szName, "LOADED");
    // The default priority is 3, so a 1 read back from the engine can only have come from the
    // file.
    image.Options.Graphics.uObjectPriority = 1;
    // Class 5 lies within the range 0 to 7 that the engine takes unchanged, so it comes back as 5.
    image.Options.Graphics.uHardwareClass = 5;
    // Filled only so that a load has something to clear: the network block must come back as zeros
    // whatever the file holds.
    for (PLAYER_INFO& player : image.NetPlayers.aPlayers) {
        std::strcpy(player.szName, "NETPLAYER");
        player.uActive = 1;
        player.uPlayerId = 77;
    }
    image.NetPlayers.uNetRate = 3;
    return image;
}

}  // namespace

// One file length to try: delta is added to the record's size in bytes, and taken says whether the
// load should accept the result.
struct SizeCase {
    const char* name;
    int delta;
    bool taken;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of its raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsFileSize : public GameRecordTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SettingsFileSize, OnlyAnImageOfExactlyTheRecordSizeIsTaken)
{
    const SizeCase& c = GetParam();
    ASSERT_TRUE(WriteSettingsFile(SettingsPath().c_str(), MarkedImage()));
    // Shortening cuts the tail off and lengthening adds a zero byte, so with OneOver the record
    // itself is still intact and only the length can cause the refusal. A negative delta wraps in
    // the unsigned addition and comes out right: minus the full size gives 0.
    std::filesystem::resize_file(SettingsPath(), sizeof(GAME_INFO) + c.delta);

    InitialiseGameInfo(pGameInfo);
    // The key is drawn at random for a fresh record, so an unchanged key later shows that nothing
    // of a refused file was copied in.
    const DWORD freshKey = pGameInfo->uKey;
    LoadConfigFile();

    // Comparing two truth values tests both directions: the marker must be there if the file is
    // taken and absent if it is not.
    EXPECT_EQ(pGameInfo->uEntrantCode == kMarkerEntrantCode, c.taken);
    EXPECT_EQ(std::string(pGameInfo->aPlayers[0].szName) == "LOADED", c.taken);
    if (!c.taken) {
        EXPECT_EQ(pGameInfo->uKey, freshKey);
        // Without a usable file the class comes from the registry setting, not from the 5 in the
        // image.
        EXPECT_EQ(pGameInfo->Options.Graphics.uHardwareClass, QvReadHardwareSetting());
    }
}

// The lengths sit on both sides of the exact size, with an empty file as the extreme. The lambda
// makes the case name the test's suffix, so a name may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, SettingsFileSize,
                         ::testing::Values(SizeCase{"OneShort", -1, false}, SizeCase{"Exact", 0, true},
                                           SizeCase{"OneOver", +1, false},
                                           SizeCase{"Empty", -static_cast<int>(sizeof(GAME_INFO)), false}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

// The image carries active network players with ids, which belong to a past session; the load must
// drop them while keeping the rest.
TEST_F(GameRecordTest, LoadedImageHasItsNetworkPlayersEmptied)
{
    ASSERT_TRUE(WriteSettingsFile(SettingsPath().c_str(), MarkedImage()));

    InitialiseGameInfo(pGameInfo);
    LoadConfigFile();

    EXPECT_EQ(pGameInfo->uEntrantCode, kMarkerEntrantCode);
    // Reading the block as bytes covers every field and any padding without naming them. The
    // assertion stops at the first byte that is not zero.
    const BYTE* net = reinterpret_cast<const BYTE*>(&pGameInfo->NetPlayers);
    for (size_t i = 0; i < sizeof(NET_PLAYER_BLOCK); ++i)
        ASSERT_EQ(net[i], 0) << "network block byte " << i;
}

// A damaged file is kept beside as .bad, untouched, and the defaults stay in play with one line
// on stderr saying so.
TEST_F(GameRecordTest, DamagedImageIsKeptAsideAndTheDefaultsStay)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing and convert
        // to it.
        void (*damage)(GAME_INFO&);
        // Must match the reason inside the message word for word, because the whole line is
        // searched for below.
        const char* reason;
    };
    const Case kCases[] = {
        {"wrong magic", [](GAME_INFO& i) { i.uMagic = 0xDEADBEEF; }, "not a settings record"},
        {"garbage name", [](GAME_INFO& i) { std::memset(i.aPlayers[0].szName, 0x01, kPlayerNameSize); },
         "a player name is not text"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GAME_INFO image = MarkedImage();
        c.damage(image);
        ASSERT_TRUE(WriteSettingsFile(SettingsPath().c_str(), image));
        // The record left by the previous case is still valid and InitialiseGameInfo would keep
        // it, so it is wiped to get new defaults.
        std::memset(&gGameInfo, 0, sizeof gGameInfo);
        InitialiseGameInfo(pGameInfo);
        // Taken after the defaults are filled in and before the load, so any byte the refused file
        // leaks into the compared part shows up.
        const GAME_INFO defaults = *pGameInfo;

        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadConfigFile(), 0);
        const std::string stderrText = testing::internal::GetCapturedStderr();

        // The comparison ends where the graphics options begin, because the load writes the
        // registry's hardware class there even when it refuses the file.
        EXPECT_EQ(std::memcmp(pGameInfo, &defaults, offsetof(GAME_INFO, Options.Graphics)), 0);
        EXPECT_EQ(pGameInfo->uEntrantCode, 0);
        EXPECT_EQ(pGameInfo->Options.Graphics.uHardwareClass, QvReadHardwareSetting());
        // The damaged file is moved, not copied: its old name must be free again.
        EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
        const std::string aside = SettingsPath().string() + ".bad";
        ASSERT_TRUE(std::filesystem::exists(aside));
        GAME_INFO kept;
        std::FILE* file = std::fopen(aside.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fread(&kept, sizeof kept, 1, file), 1u);
        std::fclose(file);
        // The copy must equal the written image byte for byte, damage included, so nothing was
        // repaired on the way.
        EXPECT_EQ(std::memcmp(&kept, &image, sizeof kept), 0);
        // The line is built with its closing newline, so text added at the end of the message
        // would fail the search too.
        const std::string line = "Quorvel Rally: the settings file " + SettingsPath().string() + " is damaged (" +
                                 c.reason + "); it is kept as " + aside + " and the game starts from the defaults\n";
        EXPECT_NE(stderrText.find(line), std::string::npos) << stderrText;
        // Frees the name for the next case; otherwise its copy would go to .bad2 and the check for
        // .bad would find the old one.
        std::filesystem::remove(aside);
    }
}

// Each damaged file met is kept: a later one takes neither the first copy's name nor its place,
// and the copies stop at nine, the ninth replaced by later ones.
TEST_F(GameRecordTest, EachDamagedFileIsKeptBesideTheEarlierOnes)
{
    const std::string path = SettingsPath().string();
    // Eleven files for nine places: the first goes to .bad, files 2 to 8 to .bad2 to .bad8, and
    // files 9, 10 and 11 in turn to .bad9.
    for (DWORD n = 1; n <= 11; ++n) {
        GAME_INFO image = MarkedImage();
        // The wrong magic both damages the image and numbers it, so a copy can later be traced to
        // the round that wrote it.
        image.uMagic = n;
        ASSERT_TRUE(WriteSettingsFile(path.c_str(), image));
        InitialiseGameInfo(pGameInfo);
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadConfigFile(), 0);
        const std::string stderrText = testing::internal::GetCapturedStderr();
        if (n == 2) {
            // The space after the name keeps .bad2 from matching a longer name that starts the
            // same way.
            EXPECT_NE(stderrText.find("it is kept as " + path + ".bad2 "), std::string::npos) << stderrText;
        }
    }
    // Reads the magic from the start of a kept copy. A missing file yields 0, which is none of the
    // numbers written, so it fails the comparison.
    auto magicOf = [](const std::string& file) {
        DWORD magic = 0;
        std::FILE* stream = std::fopen(file.c_str(), "rb");
        if (stream) {
            EXPECT_EQ(std::fread(&magic, sizeof magic, 1, stream), 1u);
            std::fclose(stream);
        }
        return magic;
    };
    EXPECT_EQ(magicOf(path + ".bad"), 1u);
    for (DWORD n = 2; n <= 8; ++n)
        EXPECT_EQ(magicOf(path + ".bad" + std::to_string(n)), n);
    // The ninth place holds the latest file: 11 has replaced 10, which replaced 9.
    EXPECT_EQ(magicOf(path + ".bad9"), 11u);
    const auto files = std::distance(std::filesystem::directory_iterator(SettingsPath().parent_path()),
                                     std::filesystem::directory_iterator());
    // Nine entries are the copies alone; a settings file left in place or a stray temporary file
    // would raise the count.
    EXPECT_EQ(files, 9);
}

// A settings write that fails is said where the player sees it, with the file it was for: the
// changes made since the last write are lost when the game ends.
TEST_F(GameRecordTest, AFailedWriteOfTheSettingsIsSaidOnStderr)
{
    const std::string path = SettingsPath().string();
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A regular file in place of the folder makes any path below it impossible to open. Unlike
    // permission bits, this also stops a user with full rights.
    std::filesystem::remove_all(folder);
    // The temporary stream is closed at the end of this statement, so the obstacle is on disk
    // before the save runs.
    std::ofstream(folder) << "a file where the save folder belongs";
    InitialiseGameInfo(pGameInfo);
    testing::internal::CaptureStderr();
    SaveConfigFile();
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_NE(stderrText.find("Quorvel Rally: the settings could not be written to " + path),
              std::string::npos)
        << stderrText;
}

TEST_F(GameRecordTest, MissingFileKeepsDefaultsAndTakesHardwareClassFromRegistry)
{
    InitialiseGameInfo(pGameInfo);
    // Set by hand to show that the load overwrites the class with the registry's value even when
    // there is no file to read.
    pGameInfo->Options.Graphics.uHardwareClass = 5;
    LoadConfigFile();
    EXPECT_EQ(pGameInfo->Options.Graphics.uHardwareClass, QvReadHardwareSetting());
    EXPECT_EQ(QvGetHardwareClass(), QvReadHardwareSetting());
}

// A hardware class beyond 7, from the registry or a hand-edited settings file, runs as class 6;
// the record holds the class the engine took, so the display page shows it and the file keeps it.
TEST_F(GameRecordTest, TheRecordKeepsTheHardwareClassTheEngineTook)
{
    // Each row names one source. With file at -1 no settings file is written and the registry text
    // decides; otherwise the registry text is empty and the file's class decides. So 7 stays 7
    // from either source, while 8, 9 and -1 all end as 6.
    const struct {
        const char* registry;  // the registry's value when no settings file is read
        int file;              // else the settings file's class
        int taken;
    } kCases[] = {
        {"5", -1, 5}, {"7", -1, 7}, {"9", -1, 6}, {"-1", -1, 6}, {"2147483647", -1, 6},
        {"", 7, 7},   {"", 8, 6},   {"", 255, 6},
    };
    for (const auto& c : kCases) {
        // The previous case may have left a file, which would win over the registry value under
        // test.
        std::filesystem::remove(SettingsPath());
        if (c.file >= 0) {
            GAME_INFO image = MarkedImage();
            // The field is one byte wide, so 255 is the largest class a file can hold.
            image.Options.Graphics.uHardwareClass = static_cast<BYTE>(c.file);
            ASSERT_TRUE(WriteSettingsFile(SettingsPath().c_str(), image));
        }
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Ostrevane\\Rally\\1.00", 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The length counts the terminating zero, as a REG_SZ value's size should.
        RegSetValueEx(key, "Hardware", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.registry),
                      static_cast<DWORD>(std::strlen(c.registry) + 1));
        RegCloseKey(key);
        InitialiseGameInfo(pGameInfo);
        LoadConfigFile();
        // Engine and record are compared with the same number, since a clamp applied to only one
        // of them would leave the display page out of step.
        EXPECT_EQ(QvGetHardwareClass(), c.taken) << c.registry << " " << c.file;
        EXPECT_EQ(pGameInfo->Options.Graphics.uHardwareClass, c.taken) << c.registry << " " << c.file;
    }
}

// Nothing is set in the engine directly here; the values its getters return have to arrive through
// the load.
TEST_F(GameRecordTest, LoadHandsDisplayAndDetailOptionsToTheEngine)
{
    ASSERT_TRUE(WriteSettingsFile(SettingsPath().c_str(), MarkedImage()));
    InitialiseGameInfo(pGameInfo);
    LoadConfigFile();
    EXPECT_EQ(QvGetHardwareClass(), 5);
    EXPECT_EQ(QvGetObjectDetailLimit(), 1);
    EXPECT_EQ(QvGet3DBitmapsEnabled(), 1);
}

TEST_F(GameRecordTest, DefaultsOfAFreshRecord)
{
    UseNumberedTexts();
    // Draws the three numbers the key is made from, then seeds again so that InitialiseGameInfo
    // draws the same three.
    QvSrand(7);
    // Declarators in one declaration are evaluated from left to right, so a is certain to hold the
    // first draw. Calls within a single expression would have no such order.
    const DWORD a = QvRand(), b = QvRand(), c = QvRand();
    // The shifted draws are combined by exclusive or, then 0xAA000000 forces bits 31, 29, 27 and
    // 25 on whatever was drawn.
    const DWORD expectedKey = ((a << 20) ^ (b << 10) ^ c) | 0xAA000000u;
    QvSrand(7);
    EXPECT_EQ(InitialiseGameInfo(pGameInfo), 1);

    const GAME_INFO& info = *pGameInfo;
    // The global pointer leads into the record itself, so changes through gpGame_Data are changes
    // to what gets saved.
    EXPECT_EQ(gpGame_Data, &pGameInfo->GameData);
    EXPECT_EQ(info.uMagic, GAME_INFO_MAGIC);
    EXPECT_EQ(info.uSize, 7712u);
    EXPECT_EQ(info.uKey, expectedKey);
    EXPECT_EQ(info.uKeyComplement, ~expectedKey);

    const GAME_OPTIONS& o = info.Options;
    EXPECT_EQ(o.uCarSound, 0x85);
    EXPECT_EQ(o.uEffectsLevel, 3);
    EXPECT_EQ(o.uSpeechLevel, 3);
    EXPECT_EQ(o.uMusicLevel, 3);
    // This default depends on the processor's clock, so it is computed here too instead of being a
    // fixed number.
    EXPECT_EQ(o.Graphics.uDisplayBits, DefaultDisplayBits(QvGetCpuClockSpeed()));
    EXPECT_EQ(o.Graphics.uScreenSize, 2);
    EXPECT_EQ(o.Graphics.uTextureDetail, 1);
    EXPECT_EQ(o.Graphics.uObjectPriority, 3);
    EXPECT_EQ(o.Graphics.auViewDetail[0], 2);
    EXPECT_EQ(o.Graphics.auViewDetail[1], 2);
    EXPECT_EQ(o.Graphics.uCarResolution, 1);
    EXPECT_EQ(o.uLanguageSkill, QvReadLanguageSetting() | (1 << OPTIONS_SKILL_SHIFT) | OPTIONS_LANGUAGE_SETTLED);
    EXPECT_EQ(info.uProgress, 0x11);

    for (int rally = 0; rally < kRallies; ++rally) {
        // Rallies below 8 alternate between 6 stages for even and 7 for odd indexes, and from 8 on
        // there are 4. Rally 3 has 7, rally 8 has 4.
        const int expected = rally >= 8 ? 4 : (rally % 2 ? 7 : 6);
        // Only the low four bits hold the count, so the rest of the byte is masked off.
        EXPECT_EQ(info.aStageSets[rally].uStageCount & 0x0F, expected) << "rally " << rally;
    }

    for (int p = 0; p < 2; ++p) {
        const PLAYER_INFO& player = info.aPlayers[p];
        EXPECT_EQ(player.Controls.nControllerType, 1);
        EXPECT_EQ(player.Controls.uControllerNumber, p);
        // Expected action code of each control slot, in slot order; the same for both players,
        // whose keys differ.
        const WORD codes[] = {1, 2, 4, 8, 256, 512, 128, 64};
        for (int slot = 0; slot < kControlSlots; ++slot) {
            EXPECT_EQ(player.Controls.auActionCodes[slot], codes[slot]);
            // The record must show the bindings the engine has at the moment, looked up by action
            // code and player.
            EXPECT_EQ(player.Controls.anKeyCodes[slot], QvGetKeyBinding(codes[slot], p));
        }
        const BYTE values[] = {3, 15, 10, 12, 20};
        const BYTE settings[] = {0, 1, 1, 1, 2};
        for (int i = 0; i < kSetupPairs; ++i) {
            EXPECT_EQ(player.aSetup[i].uValue, values[i]);
            EXPECT_EQ(player.aSetup[i].uSetting, settings[i]);
            EXPECT_EQ(player.aRepair[i].uCondition, 100);
        }
    }
    EXPECT_EQ(std::string(info.aPlayers[1].szName), std::string(QvGetText(95)) + " 2");
    for (const PLAYER_CONTROLS& controls : info.aControllerControls)
        EXPECT_EQ(controls.nControllerType, -1);
    EXPECT_EQ(std::memcmp(&info.Records, &gDefaultRecordTables, sizeof(RECORD_TABLES)), 0);
    // GameData carries its own copy of the options, which must start out equal to the record's.
    EXPECT_EQ(std::memcmp(&info.GameData.Options, &info.Options, sizeof(GAME_OPTIONS)), 0);
}

TEST_F(GameRecordTest, ValidRecordIsLeftUntouched)
{
    InitialiseGameInfo(pGameInfo);
    pGameInfo->uEntrantCode = 1234;
    pGameInfo->Options.uMusicLevel = 5;
    // The second call finds a valid record and must keep the edits. To get defaults again, a
    // caller has to wipe the record first.
    InitialiseGameInfo(pGameInfo);
    EXPECT_EQ(pGameInfo->uEntrantCode, 1234);
    EXPECT_EQ(pGameInfo->Options.uMusicLevel, 5);
}

TEST_F(GameRecordTest, FirstPlayerIsNamedAfterTheMachineCutToElevenCharacters)
{
    ::setenv("QV_PLAYER_NAME", "ABCDEFGHIJKLMNO", 1);
    // The variable is set only around this call, so later tests do not see the name.
    InitialiseGameInfo(pGameInfo);
    ::unsetenv("QV_PLAYER_NAME");
    EXPECT_STREQ(pGameInfo->aPlayers[0].szName, "ABCDEFGHIJK");
}

// The machine's name is the player's until changed, and is written into the settings file: a
// control character in it must not make the next start refuse that file.
TEST_F(GameRecordTest, AMachineNameWithControlCharactersLeavesSettingsTheNextStartTakes)
{
    ::setenv("QV_PLAYER_NAME", "ACE\tONE\n", 1);
    InitialiseGameInfo(pGameInfo);
    ::unsetenv("QV_PLAYER_NAME");
    // Each control character becomes one space, so the tab and the newline leave the name at eight
    // characters.
    EXPECT_STREQ(pGameInfo->aPlayers[0].szName, "ACE ONE ");
    EXPECT_EQ(SettingsImageDamage(*pGameInfo), nullptr);
}

TEST(DefaultDisplayBits, MenuSlidesOnlyAboveTheClockThreshold)
{
    // The limit itself does not count as above it: 198000000 gives no slides, one more does.
    EXPECT_FALSE(DefaultDisplayBits(198000000) & GRAPHICS_MENU_SLIDES);
    EXPECT_TRUE(DefaultDisplayBits(198000001) & GRAPHICS_MENU_SLIDES);
    EXPECT_EQ(DefaultDisplayBits(0), 0xD4);
}

TEST_F(GameRecordTest, SaveAndLoadRoundTrip)
{
    InitialiseGameInfo(pGameInfo);
    // The changes are spread over the record, from options and bonuses to a player and a rally
    // table, so a part that is not saved or restored shows up.
    pGameInfo->uEntrantCode = 4711;
    pGameInfo->Options.Graphics.uScreenSize = 3;
    pGameInfo->auBonus[2] = 0x5A;
    std::strcpy(pGameInfo->aPlayers[1].szName, "SECOND");
    pGameInfo->Records.aRally[3][0].uPacked = 99999;
    SaveConfigFile();
    ASSERT_EQ(std::filesystem::file_size(SettingsPath()), sizeof(GAME_INFO));
    GAME_INFO saved = *pGameInfo;

    // Wiping the record makes the next call build new defaults, so the edited values can only come
    // back from the file.
    std::memset(&gGameInfo, 0, sizeof gGameInfo);
    InitialiseGameInfo(pGameInfo);
    LoadConfigFile();
    // A load empties the network block, so the expected copy is emptied as well before the two are
    // compared whole.
    std::memset(&saved.NetPlayers, 0, sizeof saved.NetPlayers);
    EXPECT_EQ(std::memcmp(pGameInfo, &saved, sizeof saved), 0);
}

TEST_F(GameRecordTest, DemoNeverWritesTheSettingsFile)
{
    InitialiseGameInfo(pGameInfo);
    // With this flag set the save must do nothing, not even create the file.
    pGameInfo->uFlags |= GAME_FLAG_DEMO;
    SaveConfigFile();
    EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

TEST_F(GameRecordTest, LoadedControllerTypesReachTheInputLayerWhenValid)
{
    GAME_INFO image = MarkedImage();
    image.aPlayers[0].Controls.uControllerNumber = 5;
    image.aPlayers[0].Controls.nControllerType = 2;
    image.aPlayers[1].Controls.uControllerNumber = 6;
    image.aPlayers[1].Controls.nControllerType = -1;
    ASSERT_TRUE(WriteSettingsFile(SettingsPath().c_str(), image));
    // Controller 6 gets a type beforehand, because the -1 in the file is not a valid type and must
    // leave this 4 in place.
    QvSetControllerType(6, 4);

    InitialiseGameInfo(pGameInfo);
    LoadConfigFile();
    EXPECT_EQ(QvGetControllerType(5), 2);
    EXPECT_EQ(QvGetControllerType(6), 4);
}

TEST_F(GameRecordTest, LoadedControllerNumberBeyondTheControllersIsRefused)
{
    GAME_INFO image = MarkedImage();
    // Controllers are numbered from 0 to 17, so 18 is the first number refused; 0xFFFF is the
    // largest the field can hold.
    image.aPlayers[0].Controls.uControllerNumber = 18;
    image.aPlayers[0].Controls.nControllerType = 2;
    image.aPlayers[1].Controls.uControllerNumber = 0xFFFF;
    ASSERT_TRUE(WriteSettingsFile(SettingsPath().c_str(), image));
    InitialiseGameInfo(pGameInfo);

    testing::internal::CaptureStderr();
    LoadConfigFile();
    const std::string reports = testing::internal::GetCapturedStderr();
    EXPECT_NE(reports.find("Settings name controller 18, there are 18"), std::string::npos);
    EXPECT_NE(reports.find("Settings name controller 65535, there are 18"), std::string::npos);
    // A bad controller number is reported but does not make the file damaged: the rest of it is
    // still taken.
    EXPECT_EQ(pGameInfo->uEntrantCode, kMarkerEntrantCode);
}

TEST_F(GameRecordTest, LoadedKeyBindingsAreApplied)
{
    GAME_INFO image = MarkedImage();
    for (int p = 0; p < 2; ++p) {
        // Gives each player and slot its own key code, so a mix-up shows: player 1, slot 3 gets 40
        // + 10 + 3 = 53.
        for (int slot = 0; slot < kControlSlots; ++slot)
            image.aPlayers[p].Controls.anKeyCodes[slot] = 40 + p * 10 + slot;
    }
    ASSERT_TRUE(WriteSettingsFile(SettingsPath().c_str(), image));
    InitialiseGameInfo(pGameInfo);
    LoadConfigFile();
    for (int p = 0; p < 2; ++p) {
        for (int slot = 0; slot < kControlSlots; ++slot) {
            // The engine is asked by action code, not by slot number, so the code stored beside
            // each key is what links the two.
            EXPECT_EQ(QvGetKeyBinding(image.aPlayers[p].Controls.auActionCodes[slot], p), 40 + p * 10 + slot);
        }
    }
}

TEST_F(GameRecordTest, DefaultKeysOfEachPlayer)
{
    // An action code with the key expected for player 0 and for player 1.
    struct Binding {
        int action, first, second;
    };
    constexpr Binding kBindings[] = {{1, 37, 65},  {2, 39, 83},   {4, 38, 82},  {8, 40, 68},   {256, 100, 84},
                                     {512, 104, 9}, {128, 98, 81}, {64, 102, 92}, {1024, 27, 27}};
    SetDefaultPlayerKeys(0);
    SetDefaultPlayerKeys(1);
    for (const Binding& b : kBindings) {
        EXPECT_EQ(QvGetKeyBinding(b.action, 0), b.first) << b.action;
        EXPECT_EQ(QvGetKeyBinding(b.action, 1), b.second) << b.action;
    }

    testing::internal::CaptureStderr();
    // Only players 0 and 1 have default keys; another number must be reported on stderr.
    SetDefaultPlayerKeys(2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("No default keys for player 2"), std::string::npos);
}
