#include "frontend/frontend.h"

#include "engine/sys/input.h"
#include "engine/sys/language.h"
#include "engine/sys/menu.h"
#include "engine/sys/qsnd.h"
#include "frontend/mainmenu.h"
#include "frontend/palettebank.h"
#include "frontend/savedgame.h"
#include "frontend/startup.h"
#include "frontend_fixture.h"
#include "game/flow/gamestates.h"
#include "mkdata/saveslot.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

using frontend_fixture::FrontendTest;

TEST_F(FrontendTest, TheFirstFrameShowsThePictureAndSetsUpTheMenusWithTheTextsSettingsPalettesAndSounds)
{
    StartFrontend();
    ASSERT_NE(d2d, nullptr);
    EXPECT_EQ(d2d->Width, 640u);
    EXPECT_EQ(d2d->Height, 480u);
    EXPECT_EQ(d2d->Depth, 8u);
    EXPECT_GE(PixelAt(d2d->PrimarySurface, 320, 100), mkdata::kRampStart) << "the picture is on the screen at once";
    EXPECT_STREQ(QvGetText(253), "LEFT AND RIGHT CHOOSE - RETURN SELECTS");
    EXPECT_EQ(pGameInfo->uMagic, GAME_INFO_MAGIC);
    EXPECT_EQ(GetPaletteCount(), 33);
    EXPECT_EQ(QvGetNumQSamples(), 19);
    EXPECT_EQ(QvGetNumQChannels(), 3);
    EXPECT_EQ(gnFrontendFrameState, TICK_SLIDE);
    EXPECT_EQ(gnFrontendTickState, TICK_SLIDE);
    EXPECT_EQ(gpCurrentMenu, &MainMenu);
    EXPECT_TRUE(gboInFrontend);
}

// The front end opens on a slide of no length to the main menu: thirteen steps, the fourteenth
// tick finds it ended and enters the main menu again, the fifteenth takes input.
TEST_F(FrontendTest, TheOpeningSlideTakesFourteenTicksAndTheMainMenuIsDrawnWithItsHelpLine)
{
    StartFrontend();
    for (int tick = 1; tick <= 13; ++tick) {
        Tick();
        ASSERT_EQ(gnFrontendTickState, TICK_SLIDE) << tick;
        ASSERT_TRUE(IsFrontendTransitionActive());
    }
    Tick();
    EXPECT_EQ(gnFrontendTickState, TICK_SLIDE_END);
    Tick();
    EXPECT_EQ(gnFrontendTickState, TICK_INPUT);
    EXPECT_FALSE(IsFrontendTransitionActive());

    Draw();
    EXPECT_EQ(gnTicksSinceDraw, 1);
    EXPECT_GT(PixelsOf(d2d->PrimarySurface, 0, 460, 639, 479, mkdata::kInkGrey), 100) << "the help line";
    EXPECT_GT(PixelsOf(d2d->PrimarySurface, 150, 390, 490, 450, mkdata::kMenuLabelInk), 200) << "the label";
    const int drawn = PixelsOf(d2d->PrimarySurface, 0, 0, 639, 479, 0);
    Draw();
    EXPECT_EQ(PixelsOf(d2d->PrimarySurface, 0, 0, 639, 479, 0), drawn) << "no tick, no new picture";
}

// Selecting an item slides to its menu; back slides home again. A slide to the start menu hands
// over to the game from its sixth step, and ticks after that do nothing.
TEST_F(FrontendTest, ASubmenuOpensAndGoesBackAndTheSlideToTheStartMenuHandsOver)
{
    StartOnMainMenu();
    Press(VK_RIGHT);
    EXPECT_EQ(MainMenu.nCurrentItem, 1);
    Press(VK_RETURN);
    EXPECT_EQ(gpCurrentMenu, &RallySetupMenu);
    Press(VK_ESCAPE);
    EXPECT_EQ(gpCurrentMenu, &MainMenu);
    EXPECT_EQ(MainMenu.nCurrentItem, 1);

    QvChangeToMenu(&StartGameMenu);
    Tick();
    EXPECT_EQ(gnFrontendTickState, TICK_START_SLIDE);
    Tick();
    for (int step = 1; step < 6; ++step) {
        Tick();
        ASSERT_TRUE(gboInFrontend) << step;
    }
    Tick();
    EXPECT_FALSE(gboInFrontend);
    EXPECT_TRUE(gboGoIntoGame);
    const QV_MENU* current = gpCurrentMenu;
    for (int tick = 0; tick < 10; ++tick)
        Tick();
    EXPECT_EQ(gpCurrentMenu, current) << "the slide no longer ends into the start menu";

    LeaveFrontend();
    EXPECT_TRUE(Exists("c/qvrally/save/zeVurud.cfg"));
    EXPECT_EQ(d2d->PrimarySurface.lpSurface, nullptr);
    EXPECT_FALSE(gboFirstGameFrame);
    EXPECT_STREQ(QvGetText(253), kInvalidTextString) << "the texts went with the heap they lay in";
}

// As the game's end does: the front end starts again at its next frame, not the first time.
void GameHandsBack()
{
    gboGoIntoGame = FALSE;
    gboInFrontend = TRUE;
    gboFrontendReinit = 1;
    gboReturnedFromGame = TRUE;
}

// When the game clears its flag the front end starts again: not the first-time path (the
// settings are not read again), with the game's data taken back.
TEST_F(FrontendTest, WhenTheGameReturnsTheFrontEndStartsAgainWithTheGamesData)
{
    StartOnMainMenu();
    pGameInfo->Options.uMainMenuPosition = 0;
    gboGoIntoGame = TRUE;
    gboInFrontend = FALSE;
    gboFirstGameFrame = FALSE;
    gpGame_Data->Options = pGameInfo->Options;
    gpGame_Data->Options.uMainMenuPosition = 4;
    QvStopTimerProcedure();
    QvResetAll();
    GameHandsBack();
    StartOnMainMenu();
    EXPECT_EQ(pGameInfo->Options.uMainMenuPosition, 4);
    EXPECT_EQ(MainMenu.nCurrentItem, 4);
    EXPECT_EQ(QuitCode(), -1) << "the run goes on";
}

// Without one of its files the front end cannot start: the report names the host path tried and
// the registry value naming its folder, and the run ends with a failure code.
TEST_F(FrontendTest, AMissingFrontEndFileEndsTheRunWithAFailureCodeAndSaysWhereItLooked)
{
    constexpr const char* kFiles[] = {
        "d/new_fe/FONTS/GR_INFO.FON",         "d/new_fe/language/english.txt",
        "d/new_fe/images/backdrop/main.bmp",  "d/new_fe/images/CENICON/CONE.BMP",
        "d/new_fe/IMAGES/FLAG/CHEQ/CHEQ_015.bmp",
    };
    for (const char* file : kFiles) {
        const std::filesystem::path path = std::filesystem::path(Home()) / file;
        const std::filesystem::path aside = path.string() + ".aside";
        std::filesystem::rename(path, aside);
        gboFrontendReinit = 1;
        gnFrontendFrameState = 0;
        ReportCapture reports;
        testing::internal::CaptureStdout();
        StartFrontend();
        const std::string out = testing::internal::GetCapturedStdout();
        std::filesystem::rename(aside, path);
        EXPECT_NE(out.find("ERROR!!!  File not found."), std::string::npos) << file;
        EXPECT_TRUE(reports.Has(path.filename().string())) << file << "\n" << reports.Text();
        EXPECT_TRUE(reports.Has("CDPath")) << file;
        EXPECT_EQ(QuitCode(), MISSING_FRONTEND_FILE_EXIT_CODE) << file;
        EXPECT_FALSE(QvIsTimerRunning()) << file;
        QvResetAll();
    }
}

TEST_F(FrontendTest, AMinuteWithoutInputOnTheMainMenuStartsTheDemo)
{
    StartOnMainMenu();
    guIdleStartTime = QvGetMilliseconds();
    for (int second = 0; second < 59; ++second)
        Tick(1000);
    Tick(990);
    EXPECT_FALSE(pGameInfo->uFlags & GAME_FLAG_DEMO);
    Tick(20);
    ASSERT_TRUE(pGameInfo->uFlags & GAME_FLAG_DEMO);
    EXPECT_EQ(gpGame_Data->uMode & MODE_GAME_MASK, GAME_MODE_TIME_TRIAL);
    const BYTE chosen = gpGame_Data->uRallyStage;
    bool fromTable = false;
    for (BYTE entry : DemoStageTable)
        fromTable |= chosen == static_cast<BYTE>((entry & 0x0F) | ((entry >> 4) - 1) << 4);
    EXPECT_TRUE(fromTable) << static_cast<int>(chosen);
    EXPECT_EQ(gpFrontendNextMenu, &StartGameMenu);
    for (int tick = 0; tick < 8; ++tick)
        Tick();
    EXPECT_TRUE(gboGoIntoGame);
    LeaveFrontend();
    EXPECT_FALSE(Exists("c/qvrally/save/zeVurud.cfg")) << "a demo saves no settings";
}

// The car, gearbox and set-up the menus hold for a player are those chosen.
void ExpectCarChosen(const PLAYER_INFO& held, const PLAYER_INFO& chosen)
{
    EXPECT_EQ(held.uCarType, chosen.uCarType);
    for (int i = 0; i < kSetupPairs; ++i)
        EXPECT_EQ(held.aSetup[i].uSetting, chosen.aSetup[i].uSetting) << "set-up " << i;
}

// The demo drives a car of its own: back from it, the player finds the car, gearbox and set-up
// they chose, not the demo's.
TEST_F(FrontendTest, AfterTheDemoThePlayerKeepsTheCarTheyChose)
{
    StartOnMainMenu();
    PLAYER_INFO& chosen = pGameInfo->aPlayers[0];
    chosen.uCarType = static_cast<BYTE>((chosen.uCarType & ~PLAYER_CAR_TYPE_MASK) | 6 | PLAYER_GEARBOX_BIT);
    for (SETUP_PAIR& pair : chosen.aSetup)
        pair.uSetting = static_cast<BYTE>(pair.uSetting & ~kSetupChoiceMask);
    std::memcpy(gpGame_Data->aPlayers, pGameInfo->aPlayers, sizeof gpGame_Data->aPlayers);
    const PLAYER_INFO before = chosen;
    guIdleStartTime = QvGetMilliseconds();
    for (DWORD waited = 0; waited <= IDLE_DEMO_DELAY && !(pGameInfo->uFlags & GAME_FLAG_DEMO); waited += 1000)
        Tick(1000);
    ASSERT_TRUE(pGameInfo->uFlags & GAME_FLAG_DEMO);
    for (int tick = 0; tick < 8 && !gboGoIntoGame; ++tick)
        Tick();
    ASSERT_TRUE(gboGoIntoGame);
    LeaveFrontend();

    // The demo ends as any game does: the front end starts again with the game's data.
    QvStopTimerProcedure();
    GameHandsBack();
    StartOnMainMenu();
    const PLAYER_INFO& after = pGameInfo->aPlayers[0];
    ExpectCarChosen(after, before);
    EXPECT_STREQ(after.szName, before.szName);
}

// A lesson drives the school's gearbox and set-up in the player's record: back from the school,
// the player finds the gearbox and set-up they chose, and the view they drove the lesson in.
TEST_F(FrontendTest, AfterTheSchoolThePlayerKeepsTheGearboxAndSetUpTheyChose)
{
    StartOnMainMenu();
    PLAYER_INFO& chosen = pGameInfo->aPlayers[0];
    chosen.uCarType = static_cast<BYTE>(chosen.uCarType | PLAYER_GEARBOX_BIT);
    for (SETUP_PAIR& pair : chosen.aSetup)
        pair.uSetting = static_cast<BYTE>((pair.uSetting & ~kSetupChoiceMask) | 3);
    const PLAYER_INFO before = chosen;
    pGameInfo->uArrangement |= ARRANGEMENT_RALLY_SCHOOL;
    PLAYER_INFO& driven = gpGame_Data->aPlayers[0];
    driven = chosen;
    driven.uCarType = static_cast<BYTE>(driven.uCarType & ~PLAYER_GEARBOX_BIT);
    for (SETUP_PAIR& pair : driven.aSetup)
        pair.uSetting = static_cast<BYTE>((pair.uSetting & ~kSetupChoiceMask) | 1);
    driven.uViewFlags = static_cast<BYTE>(before.uViewFlags ^ 0x0C);
    QvStopTimerProcedure();
    QvResetAll();
    GameHandsBack();
    StartOnMainMenu();
    const PLAYER_INFO& after = pGameInfo->aPlayers[0];
    ExpectCarChosen(after, before);
    EXPECT_EQ(after.uViewFlags, driven.uViewFlags) << "the view is the player's own choice, kept";
    EXPECT_FALSE(pGameInfo->uArrangement & ARRANGEMENT_RALLY_SCHOOL);
}

// A saved championship is driven at the skill it was saved at, lent to the game only: back from
// it the options hold the player's own skill again, unless the game moved the skill on itself, as
// a championship won does.
TEST_F(FrontendTest, AfterASavedGameTheOptionsKeepThePlayersOwnSkill)
{
    const struct {
        const char* game;
        int saved;
        int ended;
        int kept;
    } kCases[] = {
        {"driven at the save's skill", 2, 2, 0},
        {"won, which raises the skill", 1, 2, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.game);
        TearDown();
        SetUp();
        StartOnMainMenu();
        pGameInfo->Options.uLanguageSkill &= static_cast<BYTE>(~OPTIONS_SKILL_MASK);
        LoadSavedGame(mkdata::SavedChampionship(2, 3, c.saved, 4, "SAVED"));
        gboGoIntoGame = TRUE;
        gboInFrontend = FALSE;
        QvStopTimerProcedure();
        QvResetAll();
        BYTE& driven = gpGame_Data->Options.uLanguageSkill;
        driven = static_cast<BYTE>((driven & ~OPTIONS_SKILL_MASK) | c.ended << OPTIONS_SKILL_SHIFT);
        GameHandsBack();
        StartOnMainMenu();
        EXPECT_EQ((pGameInfo->Options.uLanguageSkill & OPTIONS_SKILL_MASK) >> OPTIONS_SKILL_SHIFT, c.kept);
    }
}

// The program ended from inside a game (the window's close button, Ctrl+C, SIGTERM) keeps what
// the game earned and changed, as leaving the game for the menus and quitting there does: a
// country opened, a bonus car won, a level set in the pause menu. A run ended in a lesson leaves
// the school, with the gearbox the player chose.
TEST_F(FrontendTest, ARunEndedInsideAGameKeepsWhatTheGameChanged)
{
    for (const bool school : {false, true}) {
        SCOPED_TRACE(school ? "in a lesson" : "in a championship");
        TearDown();
        SetUp();
        StartOnMainMenu();
        pGameInfo->aPlayers[0].uCarType |= PLAYER_GEARBOX_BIT;
        if (school) {
            pGameInfo->uArrangement |= ARRANGEMENT_RALLY_SCHOOL;
            gboInRallySchool = TRUE;
        } else {
            gboGoIntoGame = TRUE;
        }
        gboInFrontend = FALSE;
        CopyFrontendDataToGameData(pGameInfo, gpGame_Data);
        QvStopTimerProcedure();
        LeaveFrontend();

        GAME_DATA& game = *gpGame_Data;
        game.uProgress = 0x43;
        game.auBonus[1] |= 0x01;
        game.Options.uSpeechLevel = static_cast<BYTE>((game.Options.uSpeechLevel & ~LEVEL_MASK) | 1);
        if (school)
            game.aPlayers[0].uCarType &= static_cast<BYTE>(~PLAYER_GEARBOX_BIT);
        SaveSettingsAtQuit();

        GAME_INFO saved{};
        const std::string file = frontend_fixture::ReadWhole(std::filesystem::path(Home()) / "c/qvrally/save/zeVurud.cfg");
        ASSERT_EQ(file.size(), sizeof saved);
        std::memcpy(&saved, file.data(), sizeof saved);
        EXPECT_EQ(saved.uProgress, 0x43) << "the countries opened";
        EXPECT_TRUE(saved.auBonus[1] & 0x01) << "the bonus car won";
        EXPECT_EQ(saved.Options.uSpeechLevel & LEVEL_MASK, 1) << "the level set in the pause menu";
        EXPECT_FALSE(saved.uArrangement & ARRANGEMENT_RALLY_SCHOOL) << "the next start is not in the school";
        EXPECT_TRUE(saved.aPlayers[0].uCarType & PLAYER_GEARBOX_BIT) << "the gearbox the player chose";
    }
}

TEST_F(FrontendTest, AnyKeyRestartsTheIdleWait)
{
    StartOnMainMenu();
    Tick(50000);
    Press(VK_RIGHT);
    Tick(50000);
    EXPECT_FALSE(pGameInfo->uFlags & GAME_FLAG_DEMO);
}

TEST(DemoStage, TheFifthEntryOnlyForTheLargestRandomNumber)
{
    const struct {
        int random;
        int index;
    } kCases[] = {{0, 0}, {8191, 0}, {8192, 1}, {16383, 1}, {24575, 2}, {32766, 3}, {32767, 4}};
    for (const auto& c : kCases)
        EXPECT_EQ(DemoStageIndex(c.random), c.index) << c.random;
}

// The name-entry menus read the keyboard themselves: a key the framework would act on (here, up
// to a neighbour above) does nothing there.
TEST_F(FrontendTest, TheNameEntryMenusGetNoMenuFlags)
{
    StartOnMainMenu();
    gpCurrentMenu = &TimeTrialNameEntryMenu;
    QvSetMenuInputs(&TimeTrialNameEntryMenu, 1, 1, 1, 1);
    QvSetMenuNeighbours(&TimeTrialNameEntryMenu, &MainMenu, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    HostSetKeyState(VK_UP, true);
    Tick();
    HostSetKeyState(VK_UP, false);
    Tick();
    EXPECT_EQ(gnFrontendTickState, TICK_INPUT);

    gpCurrentMenu = &TimeTrialSetupMenu;
    QvSetMenuNeighbours(&TimeTrialSetupMenu, &MainMenu, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    QvSetMenuCurrentItem(&TimeTrialSetupMenu, 0);
    HostSetKeyState(VK_UP, true);
    Tick();
    HostSetKeyState(VK_UP, false);
    EXPECT_EQ(gnFrontendTickState, TICK_START_SLIDE) << "the same key moves any other menu";
}

// A stored controller the machine does not have, or a number past the eighteen records, gives
// the player their own keyboard back.
TEST_F(FrontendTest, APlayersControllerWithoutARecordOrPortBecomesTheirKeyboard)
{
    StartOnMainMenu();
    QvGetController(5)->nType = CONTROLLER_JOYPAD;
    QvGetController(5)->nPort = 7;
    const struct {
        WORD stored;
        WORD kept;
    } kCases[] = {{0, 0}, {1, 1}, {5, 1}, {18, 1}, {500, 1}};
    for (const auto& c : kCases) {
        pGameInfo->aPlayers[1].Controls.uControllerNumber = c.stored;
        ValidatePlayerControllers();
        EXPECT_EQ(pGameInfo->aPlayers[1].Controls.uControllerNumber, c.kept) << c.stored;
    }
}

// A player whose pad is not plugged in at a start drives with their own keyboard, at that start
// and at the starts after it: the settings written then name the keyboard with the keys it
// answers to, and no start turns the keyboard's record into a pad. The stored blocks: the pad's
// own, and the pad's type beside the keyboard's number as earlier starts wrote it.
TEST_F(FrontendTest, APadMissingAtAStartLeavesTheKeyboardDrivingAtEveryStartAfter)
{
    StartOnMainMenu();
    constexpr WORD kPadMasks[kControlSlots] = {1, 2, 4, 8, 0x40, 0x10, 0x20, 0x80};
    const struct {
        WORD controller;
        int type;
    } kStored[] = {{2, CONTROLLER_JOYPAD}, {0, CONTROLLER_JOYPAD}, {0, CONTROLLER_ANALOG}};
    PLAYER_CONTROLS& block = pGameInfo->aPlayers[0].Controls;
    for (const auto& c : kStored) {
        block.uControllerNumber = c.controller;
        block.nControllerType = c.type;
        std::copy(std::begin(kPadMasks), std::end(kPadMasks), block.auActionCodes);
        std::fill(std::begin(block.anKeyCodes), std::end(block.anKeyCodes), 0);
        for (int start = 1; start <= 2; ++start) {
            SaveConfigFile();
            ASSERT_EQ(LoadConfigFile(), 1);
            Tick();
            const std::string name = std::to_string(c.controller) + "/" + std::to_string(c.type) + ", start " +
                                     std::to_string(start);
            EXPECT_EQ(block.uControllerNumber, 0) << name;
            EXPECT_EQ(block.nControllerType, CONTROLLER_KEYBOARD) << name;
            EXPECT_EQ(QvGetControllerType(0), CONTROLLER_KEYBOARD) << name;
            for (int slot = 0; slot < kControlSlots; ++slot)
                EXPECT_EQ(QvGetKeyBinding(block.auActionCodes[slot], 0), block.anKeyCodes[slot]) << name << " " << slot;
            HostSetKeyState(VK_UP, true);
            EXPECT_EQ(QvReadController(0)->uButtons & QV_BUTTON_UP, QV_BUTTON_UP) << name;
            HostSetKeyState(VK_UP, false);
            QvReadController(0);
        }
    }
}

TEST_F(FrontendTest, QuittingSavesTheSettingsRestoresNumLockAndEndsTheLoop)
{
    StartOnMainMenu();
    EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 1) << "the front end switches NumLock on";
    for (int item = 0; item < MAIN_MENU_QUIT_ITEM; ++item)
        Press(VK_RIGHT);
    EXPECT_EQ(MainMenu.nCurrentItem, MAIN_MENU_QUIT_ITEM);
    Press(VK_RETURN);
    EXPECT_EQ(gpCurrentMenu, &QuitMenu);
    EXPECT_EQ(gfQuitProgram, 1);
    EXPECT_TRUE(Exists("c/qvrally/save/zeVurud.cfg"));
}

}  // namespace
