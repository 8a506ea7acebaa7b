/*
 * Checks the small services around the stage flow: which two-player modes are on, where the game's
 * data and front-end music lie, how language texts are loaded and formatted, and how the ghost,
 * menu keys and demo logo answer. The services keep their state in globals, so each test sets the
 * mode, keys or files it needs first. Tests that change files under the fixture's home call
 * SetGameCDPath before loading from there, since the loaders work from the folder it sets.
 */
#include "game/flow/gameservices.h"

#include "engine/3d/3dinit.h"
#include "engine/3d/pblt.h"
#include "engine/sys/display.h"
#include "engine/sys/file.h"
#include "engine/sys/language.h"
#include "game/flow/gmhndlr.h"
#include "host/win32/keyboard.h"
#include "mkdata/bmp.h"

#include "flow_fixture.h"
#include "support/report_capture.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace flow_fixture;

namespace {

// One row sets an arrangement and the school flag and gives the answers expected of the three
// queries. Arrangement 3 counts both as a two-player game and as head to head, while 2 is
// alternate only; in the school all three answers are 0.
struct ARRANGEMENT_CASE {
    int arrangement;
    bool school;
    int game;
    int alternate;
    int headToHead;
};

class TwoPlayerModes : public FlowTest, public testing::WithParamInterface<ARRANGEMENT_CASE> {};

TEST_P(TwoPlayerModes, FollowTheArrangementOutsideTheSchool)
{
    const ARRANGEMENT_CASE& c = GetParam();
    // The whole mode byte is replaced, so only the arrangement bits can be set.
    gpGame_Data->uMode = static_cast<BYTE>(c.arrangement << MODE_ARRANGEMENT_SHIFT);
    gboInRallySchool = c.school;
    EXPECT_EQ(IsTwoPlayerGame(), c.game);
    EXPECT_EQ(IsTwoPlayerAlternate(), c.alternate);
    EXPECT_EQ(IsTwoPlayerHeadToHead(), c.headToHead);
    // Tests outside the stage flow's fixture take the game for one outside the school.
    gboInRallySchool = FALSE;
}

INSTANTIATE_TEST_SUITE_P(Arrangements, TwoPlayerModes,
                         testing::Values(ARRANGEMENT_CASE{0, false, 0, 0, 0}, ARRANGEMENT_CASE{1, false, 1, 0, 0},
                                         ARRANGEMENT_CASE{2, false, 0, 1, 0}, ARRANGEMENT_CASE{3, false, 1, 0, 1},
                                         ARRANGEMENT_CASE{1, true, 0, 0, 0}, ARRANGEMENT_CASE{2, true, 0, 0, 0},
                                         ARRANGEMENT_CASE{3, true, 0, 0, 0}));

struct CD_PATH_CASE {
    const char* registry;
    const char* path;
};

class GameDataPath : public FlowTest, public testing::WithParamInterface<CD_PATH_CASE> {};

// The separator is added only where the registry folder lacks one: "d:\" gives "d:\game" and
// "e:\rally" gives "e:\rally\game".
TEST_P(GameDataPath, IsTheRegistryFolderAndGame)
{
    mHome.Write("registry.ini", std::string("CDPath = ") + GetParam().registry + "\n");
    SetGameCDPath();
    EXPECT_STREQ(gszGamePath, GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Values, GameDataPath,
                         testing::Values(CD_PATH_CASE{"d:\\", "d:\\game"}, CD_PATH_CASE{"e:\\rally", "e:\\rally\\game"},
                                         CD_PATH_CASE{"", "Q:\\Game"}));

TEST_F(FlowTest, ALanguageBeyondTheFiveIsRefused)
{
    gpGame_Data->Options.uLanguageSkill = 7;
    ReportCapture report;
    LoadLanguageText();
    EXPECT_TRUE(report.Has("Invalid language 7"));
}

// A screen whose language file is missing from the disc draws its 322 texts empty: a lookup in no
// table at all is reported, and the screens look their texts up on every frame.
TEST_F(FlowTest, AMissingLanguageFileLeavesEmptyTexts)
{
    // Texts loaded earlier must go first, or the lookups below could be answered from them.
    QvFreeLanguageText();
    ASSERT_EQ(std::remove(mHome.Make("d/game/language/english.txt").c_str()), 0);
    SetGameCDPath();
    LoadLanguageText();
    // The first, one from the middle and the last of the 322 texts.
    for (int text : {0, 45, 321})
        EXPECT_STREQ(QvGetText(text), "") << text;
}

struct MUSIC_CASE {
    const char* wavPath;
    const char* music;
};

class MusicPath : public testing::TestWithParam<MUSIC_CASE> {};

TEST_P(MusicPath, HasOneBackslashBeforeTheFrontEndFolder)
{
    char path[64];
    ASSERT_TRUE(BuildFrontEndMusicPath(GetParam().wavPath, path, sizeof path));
    EXPECT_STREQ(path, GetParam().music);
}

INSTANTIATE_TEST_SUITE_P(Folders, MusicPath,
                         testing::Values(MUSIC_CASE{"d:\\", "d:\\new_fe\\sounds\\music\\frontend.wav"},
                                         MUSIC_CASE{"d:\\wav", "d:\\wav\\new_fe\\sounds\\music\\frontend.wav"},
                                         MUSIC_CASE{"d:\\wav\\", "d:\\wav\\new_fe\\sounds\\music\\frontend.wav"},
                                         MUSIC_CASE{nullptr, "\\new_fe\\sounds\\music\\frontend.wav"}));

// The fixed tail takes 33 characters and the folder 16, so with the terminator 50 bytes are needed
// and 40 are given. The failure must empty the buffer rather than leave a cut path.
TEST(MusicPathBounds, AFolderTooLongLeavesNoPath)
{
    char path[40];
    EXPECT_FALSE(BuildFrontEndMusicPath("d:\\a\\long\\folder", path, sizeof path));
    EXPECT_STREQ(path, "");
}

// Initialising succeeds without a recording, but the load fails and so the start after it is
// refused.
TEST_F(FlowTest, GhostNeverStartsWithoutAGhostFile)
{
    EXPECT_EQ(InitGhost(), 1);
    EXPECT_EQ(LoadGhost("d:\\x.fuz"), 0);
    EXPECT_EQ(StartGhost(2), 0);
    EXPECT_FALSE(GhostActive());
}

}  // namespace

namespace {

TEST(MenuKeys, AHeldKeyIsReportedOnce)
{
    HostReleaseAllKeys();
    // The reader remembers the last set of keys between calls, so a read with nothing held makes
    // the next press count as new.
    ReadMenuKeys(0);
    HostSetKeyState(VK_UP, true);
    EXPECT_EQ(ReadMenuKeys(0), 4u);
    EXPECT_EQ(ReadMenuKeys(0), 0u) << "still held";
    HostSetKeyState(VK_RETURN, true);
    // The up key's 4 is in 0x15 again although it never was released: the set is compared as a
    // whole, not key by key.
    EXPECT_EQ(ReadMenuKeys(1), 0x15u) << "a new set of keys, with the pad's flag";
    HostReleaseAllKeys();
}

TEST_F(FlowTest, TheDemoEndsOnceThirtySecondsOfTicksHaveRun)
{
    DemoLogo_Init();
    EXPECT_EQ(DemoLogo_Update(), 0) << "the first call only remembers the input";
    // A tick is 1/25 second truncated to 16.16, so 30.0 seconds take one tick more than 750.
    for (int tick = 1; tick <= 750; ++tick)
        ASSERT_EQ(DemoLogo_Update(), 0) << tick;
    // A tick is 2621 of 65536, so 750 ticks make 1965750, still 330 short of the 1966080 in 30
    // seconds; tick 751 passes it.
    EXPECT_EQ(DemoLogo_Update(), 1);
}

// The logo is queued as a front polygon blit every drawn frame of the demo once its image has
// loaded; without the image the prompt still blinks and nothing is queued.
TEST_F(FlowTest, TheDemoLogoIsQueuedInFrontEveryFrameWhenItsImageLoaded)
{
    static PALETTEENTRY palette[256];
    ASSERT_TRUE(QvInitialiseDisplay(palette, 2, nullptr, QVID_16BIT, QV_PATH_HARD_DRIVE));
    QvInit3D();
    QvInitialisePolyBlits();
    SetGameCDPath();
    DemoLogo_Init();
    DemoLogo_Draw();
    EXPECT_EQ(QvCountPolyBlits(BLIT_TO_FRONT), 0);

    const std::vector<PALETTEENTRY> colours(256, PALETTEENTRY{200, 200, 200, 0});
    const std::vector<std::uint8_t> image =
        mkdata::MakeBmp(128, 208, 8, colours, std::vector<std::uint8_t>(128 * 208, 1));
    mHome.Write("d/game/images/demo/demologo.bmp", std::string(image.begin(), image.end()));
    // The image is loaded by the initialisation, so the file written since the first one is seen
    // only after another.
    DemoLogo_Init();
    DemoLogo_Draw();
    EXPECT_EQ(QvCountPolyBlits(BLIT_TO_FRONT), 1);
    DemoLogo_Draw();
    // Nothing empties the queue between the draws, so the count grows by one for each.
    EXPECT_EQ(QvCountPolyBlits(BLIT_TO_FRONT), 2);
}

}  // namespace

namespace {

// A language file's text is a format only for the argument the program gives it: any other
// conversion, or more than one, leaves the text as it stands.
TEST(GameTexts, ATextFormatsOnlyTheArgumentItIsGiven)
{
    // Each line is one text, numbered from 0. The buffer is not const because the blocks are
    // handed over as plain char pointers.
    static std::string file = "%d POINTS\r\n%s IS OVER\r\n%d%% %d\r\n%n\r\nPLAIN\r\n%5.2s!\r\n";
    char* blocks[] = {file.data()};
    const DWORD sizes[] = {static_cast<DWORD>(file.size())};
    TestScreen screen;
    screen.Enter();
    QvInitialiseLanguageText(1, 6, blocks, sizes);
    struct Case {
        int text;
        bool number;
        const char* shown;
    };
    // Text 2 has two number conversions, so it stays raw, even its doubled percent sign. In text 5
    // the precision cuts GREECE to GR and the width pads it to five characters.
    const Case kCases[] = {
        {0, true, "12 POINTS"}, {0, false, "%d POINTS"}, {1, false, "GREECE IS OVER"}, {1, true, "%s IS OVER"},
        {2, true, "%d%% %d"},   {3, true, "%n"},         {4, true, "PLAIN"},           {5, false, "   GR!"},
    };
    for (const Case& c : kCases) {
        char out[32];
        if (c.number)
            FormatGameText(out, sizeof out, c.text, 12);
        else
            FormatGameText(out, sizeof out, c.text, "GREECE");
        EXPECT_STREQ(out, c.shown) << c.text;
    }
}

}  // namespace
