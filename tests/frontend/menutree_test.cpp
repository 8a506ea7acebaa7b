#include "frontend/menutree.h"

#include "engine/sys/regsettings.h"
#include "frontend_fixture.h"
#include "host/win32/registry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using frontend_fixture::FrontendTest;

QV_MENU* const kMenus[] = {
    &MainMenu, &OptionsMenu, &SettingsMenu, &GraphicsMenu, &DetailMenu, &DisplayMenu, &SoundMenu, &ControlsMenu,
    &ControllerSetupMenu, &RedefineKeysMenu, &RecordsMenu, &StageRecordsMenu, &RallyRecordsMenu,
    &ChampionshipRecordsMenu, &SkillLevelMenu, &ChampionshipSetupMenu, &ChampionshipNameEntryMenu, &RallySetupMenu,
    &RallyNameEntryMenu, &TimeTrialSetupMenu, &TimeTrialNameEntryMenu, &SelectYourStageMenu, &LoadGameSlotSelect,
    &QuitMenu, &NetConnectionMenu, &NetSessionMenu, &NetLobbyMenu,
};

// Every menu shown leads back to the main menu through its parents, sits at a place on the
// canvas and has fonts to draw its items in.
TEST_F(FrontendTest, EveryMenuGoesBackToTheMainMenuFromItsPlaceOnTheCanvas)
{
    StartFrontend();
    for (QV_MENU* menu : kMenus) {
        const QV_MENU* step = menu;
        for (int hop = 0; hop < 8 && step != &MainMenu && step != nullptr; ++hop)
            step = step->pParent;
        EXPECT_EQ(step, &MainMenu) << menu->pTitleText;
        EXPECT_NE(menu->pUserData, nullptr) << menu->pTitleText;
        EXPECT_LE(menu->nItemCount, QV_MENU_MAX_ITEMS);
        if (menu != &NetLobbyMenu) {
            EXPECT_NE(menu->apFonts[QV_MENU_NORMAL], nullptr) << menu->pTitleText;
        }
    }
    EXPECT_EQ(StartGameMenu.pUserData, nullptr);
    EXPECT_EQ(GoToRallySchoolMenu.pUserData, nullptr);
}

// Every item of the main menu leads to its menu, the championship, rally school and load game
// among them.
TEST_F(FrontendTest, TheMainMenusItemsLeadToTheirMenus)
{
    StartFrontend();
    const QV_MENU* const kTargets[] = {&ChampionshipSetupMenu, &RallySetupMenu, &TimeTrialSetupMenu,
                                       &GoToRallySchoolMenu,   &OptionsMenu,    &LoadGameSlotSelect,
                                       &QuitMenu};
    ASSERT_EQ(MainMenu.nItemCount, 7);
    for (int item = 0; item < 7; ++item) {
        EXPECT_EQ(MainMenu.aItems[item].nType, QV_MENU_ITEM_SUBMENU) << item;
        EXPECT_EQ(MainMenu.aItems[item].pSubmenu, kTargets[item]) << item;
        EXPECT_EQ(MainMenu.aItems[item].nId, item);
    }
    EXPECT_STREQ(MainMenu.aItems[2].pText, "TIME TRIAL");
    EXPECT_STREQ(OptionsMenu.pTitleText, "OPTIONS");
    EXPECT_STREQ(RallySetupMenu.aItems[1].pText, "CHOOSE CAR 1") << "literal texts stay";
    EXPECT_EQ(RallySetupMenu.nCurrentItem, RallySetupMenu.nItemCount - 1) << "on the start item";
    EXPECT_FALSE(LoadGameSlotSelect.boWrap);
    EXPECT_FALSE(TimeTrialNameEntryMenu.boAlongEnabled || TimeTrialNameEntryMenu.boSelectEnabled);
}

// The main menu is current when the front end opens, not while another menu is shown, and again
// when that menu is left.
TEST_F(FrontendTest, TheMainMenuIsCurrentOnlyWhileItIsShown)
{
    StartOnMainMenu();
    EXPECT_TRUE(IsMainMenuCurrent());
    Press(VK_RETURN);
    ASSERT_EQ(gpCurrentMenu, &ChampionshipSetupMenu);
    EXPECT_FALSE(IsMainMenuCurrent());
    Press(VK_ESCAPE);
    EXPECT_TRUE(IsMainMenuCurrent());
}

// A first start (no "Initialised" = "1" in the registry) applies the graphics defaults of the
// hardware class and writes the value; the next start keeps what the player chose since.
TEST_F(FrontendTest, TheFirstRunDefaultsApplyUntilTheRegistrySaysInitialised)
{
    StartFrontend();
    EXPECT_STREQ(QvReadRegistryString("Initialised"), "1") << "the demo home starts as a first run";
    const struct {
        const char* initialised;
        bool applied;
    } kCases[] = {{"0", true}, {"10", true}, {"1", false}};
    for (const auto& c : kCases) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Ostrevane\\Rally\\1.00", 0, KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        RegSetValueEx(key, "Initialised", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.initialised),
                      static_cast<DWORD>(std::strlen(c.initialised) + 1));
        RegCloseKey(key);
        pGameInfo->Options.Graphics.uScreenSize = 3;
        CheckFirstRun();
        EXPECT_EQ(pGameInfo->Options.Graphics.uScreenSize, c.applied ? 2 : 3) << c.initialised;
        EXPECT_STREQ(QvReadRegistryString("Initialised"), "1") << c.initialised;
    }
}

// The demo home's first run is on the renderer's own hardware class, whose defaults draw the
// effects' 3D bitmaps: dust, spray and tyre marks.
TEST_F(FrontendTest, TheDemoHomesFirstRunHasTheEffectsOn)
{
    StartFrontend();
    const GRAPHICS_OPTIONS& graphics = pGameInfo->Options.Graphics;
    EXPECT_EQ(graphics.uHardwareClass, 5);
    EXPECT_TRUE(graphics.uDisplayBits & GRAPHICS_3D_BITMAPS);
    EXPECT_TRUE(graphics.uDisplayBits & GRAPHICS_WEATHER_EFFECTS);
    EXPECT_EQ(graphics.uScreenSize, 2);
}

TEST_F(FrontendTest, AnUnchosenLanguageBecomesEnglishAndIsMarkedChosen)
{
    StartFrontend();
    pGameInfo->Options.uLanguageSkill = 3;
    BuildMenuTree();
    EXPECT_EQ(pGameInfo->Options.uLanguageSkill & OPTIONS_LANGUAGE_MASK, 0);
    EXPECT_TRUE(pGameInfo->Options.uLanguageSkill & OPTIONS_LANGUAGE_SETTLED);
}

}  // namespace
