/*
 * Builds the front end's menus as a graph of global records that point at one another, then puts
 * the front end on the main menu. Each builder opens a menu with StartMenu, adds its items in
 * screen order, and closes it with FinishMenu, which hands the framework the callbacks, fonts and
 * wrap setting. Items refer to other menus by address, so a menu can be a target or a parent
 * before its own builder has run. Some items take their starting values from the saved options in
 * pGameInfo, and the registry's first-run check happens in the middle of the options builder.
 * Choosing the first menu comes last, because it activates a menu that must already be complete.
 */
#include "frontend/menutree.h"

#include "common/gamedata.h"
#include "common/gameinfo.h"
#include "engine/sys/displaycaps.h"
#include "frontend/carselect.h"
#include "frontend/controlsmenus.h"
#include "frontend/frontend.h"
#include "frontend/loadgame.h"
#include "frontend/mainmenu.h"
#include "frontend/menusound.h"
#include "frontend/nameentry.h"
#include "frontend/netmenus.h"
#include "frontend/optionsmenus.h"
#include "frontend/recordsmenus.h"
#include "frontend/screenwipe.h"
#include "frontend/setupmenus.h"
#include "frontend/skillmenu.h"
#include "frontend/stageselect.h"
#include "frontend/startup.h"
#include "host/win32/registry.h"


// The records are globals because items and parents hold their addresses, and the addresses stay
// the same when the tree is rebuilt. A new menu also needs its extern in the header, a builder,
// and a place in the list of LookUpFrontendMenuTexts.
QV_MENU MainMenu;
QV_MENU OptionsMenu;
QV_MENU SettingsMenu;
QV_MENU GraphicsMenu;
QV_MENU DetailMenu;
QV_MENU DisplayMenu;
QV_MENU SoundMenu;
QV_MENU ControlsMenu;
QV_MENU ControllerSetupMenu;
QV_MENU RedefineKeysMenu;
QV_MENU RecordsMenu;
QV_MENU StageRecordsMenu;
QV_MENU RallyRecordsMenu;
QV_MENU ChampionshipRecordsMenu;
QV_MENU SkillLevelMenu;
QV_MENU ChampionshipSetupMenu;
QV_MENU ChampionshipNameEntryMenu;
QV_MENU RallySetupMenu;
QV_MENU RallyNameEntryMenu;
QV_MENU TimeTrialSetupMenu;
QV_MENU TimeTrialNameEntryMenu;
QV_MENU SelectYourStageMenu;
QV_MENU LoadGameSlotSelect;
QV_MENU QuitMenu;
QV_MENU NetConnectionMenu;
QV_MENU NetSessionMenu;
QV_MENU NetStagingMenu;
QV_MENU NetLobbyMenu;
QV_MENU StartGameMenu;
QV_MENU GoToRallySchoolMenu;

// The fourth byte differs between the two whites, 0 here and 255 in EngineWhite, so they are not
// interchangeable in the font sets below.
const BYTE MenuWhite[4] = {255, 255, 255, 0};
const BYTE MenuGrey[4] = {64, 64, 64, 2};
const BYTE EngineWhite[4] = {255, 255, 255, 255};

namespace {

// The menus' places on the canvas.
MENU_CANVAS_POSITION gMainPlace = {0x8000, 0};
// Pages that replace one another on the same spot share one place: the options, records and skill
// pages all use this one. Moving it moves them all.
MENU_CANVAS_POSITION gOptionsPlace = {0x851, -0x8000};
MENU_CANVAS_POSITION gChampionshipSetupPlace = {0x14CCC, -0x8000};
MENU_CANVAS_POSITION gChampionshipNamePlace = {0x1CCCC, -0x8000};
MENU_CANVAS_POSITION gRallySetupPlace = {0x12B85, 0x8000};
// Shared by the rally and time-trial name entry, the stage selection and the four network menus.
MENU_CANVAS_POSITION gRallyNamePlace = {0x1A666, 0x8000};
MENU_CANVAS_POSITION gLoadPlace = {-0x3147, 0x6BE7};

// The values index kFontSets, so the order here and the order of its rows must change together.
// FONTS_LOBBY has no row and must stay last: a set added after it would need row 8 of a table
// whose rows end at 6.
enum FontSet { FONTS_STANDARD, FONTS_OPTION_PAGE, FONTS_NAME_ENTRY, FONTS_STAGE_SELECT, FONTS_NETWORK_LIST,
               FONTS_LOAD, FONTS_MAIN, FONTS_LOBBY };

// Four fonts, as indices into gpFrontendFonts, with a colour for each. A null first colour means
// that the set brings no colours at all, so a row gives either all four or none.
struct FONT_SET {
    int fonts[4];
    const BYTE* colours[4];
};

// One row for each FontSet value in the same order, from FONTS_STANDARD at 0 to FONTS_MAIN at 6.
// The last row leaves its colours null, so FinishMenu does not set any for the main menu.
const FONT_SET kFontSets[] = {
    {{FONT_TITLE, FONT_OPTIONS, FONT_OP_RED, FONT_OPT_GREY}, {MenuWhite, MenuWhite, MenuWhite, MenuGrey}},
    {{FONT_TITLE, FONT_RED_DY, FONT_BLUE_DY, FONT_GREY_DY}, {MenuWhite, MenuWhite, MenuWhite, MenuWhite}},
    {{FONT_TITLE, FONT_BLUE_DY, FONT_RED_DY, FONT_GREY_DY}, {MenuWhite, EngineWhite, EngineWhite, MenuWhite}},
    {{FONT_TITLE, FONT_BLUE_DY, FONT_RED_DY, FONT_GREY_DY}, {MenuWhite, EngineWhite, EngineWhite, EngineWhite}},
    {{FONT_TITLE, FONT_BLUETIT, FONT_WHITTIT, FONT_BLUETIT}, {MenuWhite, MenuWhite, MenuWhite, MenuGrey}},
    {{FONT_TITLE, FONT_WHITTIT, FONT_WHITTIT, FONT_WHITTIT}, {MenuWhite, MenuWhite, MenuWhite, MenuGrey}},
    {{FONT_RED_DY, FONT_OPTIONS, FONT_OPTIONS, FONT_OPTIONS}, {}},
};

// Filled by position from brace lists, so the order of the members matters: handler, draw and
// close have the same type, and swapping two of them would still compile. An empty list makes all
// five null.
struct MENU_CALLBACKS {
    QvMenuInitialiseFn initialise;
    QvMenuFn handler;
    QvMenuFn draw;
    QvMenuExitFn exit;
    QvMenuFn close;
};

constexpr char kNoText[] = "";
// Zero is also a real id, that of the main menu's first item for example, so an id of 0 alone does
// not show that an item was left without one.
constexpr int kNoItemId = 0;
constexpr BYTE kWraps = 1;
constexpr BYTE kStops = 0;

// Must come before anything is added to the menu. Titles are given by text id, and a menu without
// a title passes QV_MENU_NO_TEXT_ID. A null parent leaves the menu with none to go back to.
void StartMenu(QV_MENU* menu, int titleTextId, MENU_CANVAS_POSITION* place, QV_MENU* parent, MenuSoundSet* sounds)
{
    QvInitMenu(menu, kNoText, titleTextId, place, parent, sounds);
}

// The closing steps every menu takes after its items.
void FinishMenu(QV_MENU* menu, const MENU_CALLBACKS& callbacks, FontSet fontSet)
{
    QvSetMenuCallbacks(menu, callbacks.initialise, callbacks.handler, callbacks.draw, callbacks.exit,
                       callbacks.close);
    // This test keeps FONTS_LOBBY, value 7, from indexing past the seven rows of the table.
    if (fontSet != FONTS_LOBBY) {
        const FONT_SET& set = kFontSets[fontSet];
        // The font pointers are read here, at build time, so the fonts must be loaded before the
        // tree is built, and the tree must be built again if they are loaded anew.
        QvSetMenuFonts(menu, gpFrontendFonts[set.fonts[0]], gpFrontendFonts[set.fonts[1]],
                       gpFrontendFonts[set.fonts[2]], gpFrontendFonts[set.fonts[3]]);
        // Only the first colour is tested; it stands for the whole row.
        if (set.colours[0] != nullptr)
            QvSetMenuColours(menu, set.colours[0], set.colours[1], set.colours[2], set.colours[3]);
    }
    // Wrapping is switched on for each menu that passes through here. A menu that must stop at its
    // ends has to say so after FinishMenu, as the load-game menu does.
    QvSetMenuWrap(menu, kWraps);
    QvRefreshMenuTexts(menu);
}

// Adds the item first and then sets its callbacks and id. The second call names only the menu, not
// the item, so it has to follow its own add directly, before another item is added. The other Add
// helpers keep the same order.
void AddSubmenu(QV_MENU* menu, const char* text, int textId, QV_MENU* target, QvMenuItemDrawFn draw,
                QvMenuItemSelectFn select, int id)
{
    QvAddMenuSubmenuItem(menu, text, textId, target);
    QvSetMenuItemId(menu, draw, select, id);
}

// The item has no target menu, so choosing it leads nowhere by itself: what happens is up to the
// select callback or to the menu's handler, which can know the item by its id.
void AddPlain(QV_MENU* menu, int textId, QvMenuItemDrawFn draw, QvMenuItemSelectFn select, int id)
{
    QvAddMenuItem(menu, kNoText, textId);
    QvSetMenuItemId(menu, draw, select, id);
}

// The value counts from 0 up to count - 1: a count of 10 with value 9 starts on the last choice.
// The wraps argument concerns stepping through the item's values, not moving the cursor through
// the menu, which FinishMenu settles.
void AddValue(QV_MENU* menu, const char* text, int textId, int count, int value, BYTE wraps, QvMenuItemDrawFn draw,
              int id)
{
    QvAddMenuValueItem(menu, text, textId, count, value, wraps, nullptr);
    QvSetMenuItemId(menu, draw, nullptr, id);
}

// The state is passed as exactly 1 or 0. These items have no draw or select callback of their own.
void AddOnOff(QV_MENU* menu, int textId, bool on, int id)
{
    QvAddMenuOnOffItem(menu, kNoText, textId, on ? 1 : 0, nullptr);
    QvSetMenuItemId(menu, nullptr, nullptr, id);
}

// The item id is also the index into targets and kTexts, so the two arrays must stay in step. Id
// 2, for example, shows text 120 and leads to TimeTrialSetupMenu, whose title is text 120 as well.
void BuildMainMenu()
{
    StartMenu(&MainMenu, QV_MENU_NO_TEXT_ID, &gMainPlace, nullptr, &MainSoundSet);
    // The championship, rally-school and load-game items lead to the menus whose titles and
    // parents show that they belong to them; without targets they would lead nowhere.
    QV_MENU* const targets[MAIN_MENU_ITEMS] = {&ChampionshipSetupMenu, &RallySetupMenu, &TimeTrialSetupMenu,
                                               &GoToRallySchoolMenu,   &OptionsMenu,    &LoadGameSlotSelect,
                                               &QuitMenu};
    constexpr int kTexts[MAIN_MENU_ITEMS] = {0, 1, 120, 3, 4, 5, 6};
    // MAIN_MENU_ITEMS sizes both arrays and bounds the loop. If it grew without new entries, the
    // extra items would get a null target and text 0.
    for (int id = 0; id < MAIN_MENU_ITEMS; ++id)
        AddSubmenu(&MainMenu, kNoText, kTexts[id], targets[id], MainMenu_DrawItem, nullptr, id);
    QvSetMenuLayout(&MainMenu, 0);
    // Set after the items exist, so that the cursor starts on the first of them, the championship.
    QvSetMenuCurrentItem(&MainMenu, 0);
    FinishMenu(&MainMenu, {MainMenu_Initialise, MainMenu_Handler, MainMenu_Draw, MainMenu_Exit, MainMenu_Close},
               FONTS_MAIN);
}

// The items carry neither text nor target, so what they show comes from their draw callbacks and
// the tree fixes no way onward from them. Going back is fixed by the parents: sessions and lobby
// return to the connection menu, which returns to the time trial's name entry, while the staging
// menu has no parent.
void BuildNetworkMenus()
{
    StartMenu(&NetConnectionMenu, QV_MENU_NO_TEXT_ID, &gRallyNamePlace, &TimeTrialNameEntryMenu, &StandardSoundSet);
    for (int id = 0; id < 7; ++id)
        AddSubmenu(&NetConnectionMenu, kNoText, QV_MENU_NO_TEXT_ID, nullptr, NetConnectionMenu_DrawItem, nullptr, id);
    // Takes id 7, the next after the loop's 0 to 6, and starts on the last of its ten choices.
    AddValue(&NetConnectionMenu, kNoText, QV_MENU_NO_TEXT_ID, 10, 9, kStops, NetConnectionMenu_DrawCountItem, 7);
    FinishMenu(&NetConnectionMenu,
               {NetConnectionMenu_Initialise, NetConnectionMenu_Handler, NetConnectionMenu_Draw,
                NetConnectionMenu_Exit, NetConnectionMenu_Close},
               FONTS_NETWORK_LIST);

    StartMenu(&NetSessionMenu, QV_MENU_NO_TEXT_ID, &gRallyNamePlace, &NetConnectionMenu, &StandardSoundSet);
    for (int id = 0; id < 8; ++id)
        AddSubmenu(&NetSessionMenu, kNoText, QV_MENU_NO_TEXT_ID, nullptr, NetSessionMenu_DrawItem, nullptr, id);
    FinishMenu(&NetSessionMenu,
               {NetSessionMenu_Initialise, NetSessionMenu_Handler, NetSessionMenu_Draw, NetSessionMenu_Exit,
                NetSessionMenu_Close},
               FONTS_NETWORK_LIST);

    StartMenu(&NetStagingMenu, QV_MENU_NO_TEXT_ID, &gRallyNamePlace, nullptr, &StandardSoundSet);
    AddSubmenu(&NetStagingMenu, kNoText, QV_MENU_NO_TEXT_ID, nullptr, NetStagingMenu_DrawGoItem, nullptr, 0);
    AddValue(&NetStagingMenu, kNoText, QV_MENU_NO_TEXT_ID, 8, 0, kStops, NetStagingMenu_DrawCountryItem, 1);
    AddValue(&NetStagingMenu, kNoText, QV_MENU_NO_TEXT_ID, 7, 0, kStops, NetStagingMenu_DrawStageItem, 2);
    FinishMenu(&NetStagingMenu,
               {NetStagingMenu_Initialise, NetStagingMenu_Handler, NetStagingMenu_Draw, NetStagingMenu_Exit,
                NetStagingMenu_Close},
               FONTS_STANDARD);

    StartMenu(&NetLobbyMenu, QV_MENU_NO_TEXT_ID, &gRallyNamePlace, &NetConnectionMenu, &StandardSoundSet);
    // The lobby's only item gets no id and no callbacks. FONTS_LOBBY below also makes FinishMenu
    // leave the menu's fonts and colours alone.
    QvAddMenuSubmenuItem(&NetLobbyMenu, kNoText, QV_MENU_NO_TEXT_ID, nullptr);
    FinishMenu(&NetLobbyMenu,
               {NetLobbyMenu_Initialise, NetLobbyMenu_Handler, NetLobbyMenu_Draw, NetLobbyMenu_Exit, nullptr},
               FONTS_LOBBY);
}

// Needs pGameInfo to be valid, since the graphics and display items start from the saved options.
void BuildOptionsMenus()
{
    StartMenu(&OptionsMenu, 4, &gOptionsPlace, &MainMenu, &StandardSoundSet);
    AddSubmenu(&OptionsMenu, kNoText, 7, &SettingsMenu, OptionsMenu_DrawItem, nullptr, 9);
    AddSubmenu(&OptionsMenu, kNoText, 8, &RecordsMenu, OptionsMenu_DrawItem, nullptr, 10);
    AddSubmenu(&OptionsMenu, kNoText, 102, &SkillLevelMenu, OptionsMenu_DrawItem, nullptr, 11);
    AddPlain(&OptionsMenu, 10, OptionsMenu_DrawItem, nullptr, 8);
    FinishMenu(&OptionsMenu,
               {OptionsMenu_Initialise, OptionsMenu_Handler, OptionsMenu_Draw, OptionsMenu_Exit, OptionsMenu_Close},
               FONTS_STANDARD);

    StartMenu(&SettingsMenu, 7, &gOptionsPlace, &OptionsMenu, &StandardSoundSet);
    AddSubmenu(&SettingsMenu, kNoText, 11, &GraphicsMenu, SettingsMenu_DrawItem, nullptr, 14);
    AddSubmenu(&SettingsMenu, kNoText, 12, &SoundMenu, SettingsMenu_DrawItem, nullptr, 15);
    // Both player items lead to the same ControlsMenu through the same select callback. Apart from
    // the text, only the ids 16 and 17 tell the callback which player was chosen.
    AddSubmenu(&SettingsMenu, kNoText, 13, &ControlsMenu, SettingsMenu_DrawItem, SettingsMenu_SelectPlayerControls,
               16);
    AddSubmenu(&SettingsMenu, kNoText, 14, &ControlsMenu, SettingsMenu_DrawItem, SettingsMenu_SelectPlayerControls,
               17);
    AddPlain(&SettingsMenu, 10, SettingsMenu_DrawItem, nullptr, 8);
    FinishMenu(&SettingsMenu,
               {SettingsMenu_Initialise, SettingsMenu_Handler, SettingsMenu_Draw, SettingsMenu_Exit,
                SettingsMenu_Close},
               FONTS_STANDARD);

    // A reference, not a copy: each item below reads the option as it stands when that item is
    // added.
    const GRAPHICS_OPTIONS& graphics = pGameInfo->Options.Graphics;
    StartMenu(&GraphicsMenu, 11, &gOptionsPlace, &SettingsMenu, &StandardSoundSet);
    AddOnOff(&GraphicsMenu, 121, (graphics.uDisplayBits & GRAPHICS_CALL_ICONS) != 0, 4);
    // The mask drops the other display bits before the shift brings the level down to bit 0. The
    // result has to lie between 0 and 2 to fit the three choices.
    AddValue(&GraphicsMenu, kNoText, 122, 3, (graphics.uDisplayBits & GRAPHICS_INFO_LEVEL_MASK) >> GRAPHICS_INFO_LEVEL_SHIFT,
             kWraps, nullptr, 5);
    // This item and the next start off whatever the options say; only the two above take their
    // state from the display bits.
    AddOnOff(&GraphicsMenu, 123, false, 2);
    AddOnOff(&GraphicsMenu, 124, false, 6);
    QvAddMenuSubmenuItem(&GraphicsMenu, kNoText, 224, &DetailMenu);
    QvAddMenuSubmenuItem(&GraphicsMenu, kNoText, 225, &DisplayMenu);
    // Id 8 marks the closing item on many of these pages, and with no target or select callback
    // the id is all that sets it apart.
    AddPlain(&GraphicsMenu, 223, nullptr, nullptr, 8);
    FinishMenu(&GraphicsMenu,
               {GraphicsMenu_Initialise, GraphicsMenu_Handler, OptionPage_Draw, OptionPage_Exit, OptionPage_Close},
               FONTS_OPTION_PAGE);

    StartMenu(&DetailMenu, 226, &gOptionsPlace, &GraphicsMenu, &StandardSoundSet);
    AddOnOff(&DetailMenu, 227, false, 12);
    // The ids do not follow the screen order here: 14 comes before 13. Code that looks for an item
    // must go by its id, not by its position.
    AddValue(&DetailMenu, kNoText, 228, 3, 0, kStops, nullptr, 14);
    AddValue(&DetailMenu, kNoText, 229, 3, 0, kStops, nullptr, 13);
    AddValue(&DetailMenu, kNoText, 249, 3, 0, kStops, nullptr, 15);
    AddOnOff(&DetailMenu, 230, false, 16);
    AddOnOff(&DetailMenu, 231, false, 17);
    AddPlain(&DetailMenu, 223, nullptr, nullptr, 8);
    FinishMenu(&DetailMenu,
               {DetailMenu_Initialise, DetailMenu_Handler, OptionPage_Draw, OptionPage_Exit, OptionPage_Close},
               FONTS_OPTION_PAGE);

    StartMenu(&DisplayMenu, 232, &gOptionsPlace, &GraphicsMenu, &StandardSoundSet);
    // The number of choices is the number of display devices found when the tree is built, so it
    // can differ from one build to the next.
    AddValue(&DisplayMenu, kNoText, 233, QvGetNumDisplayDevices(), graphics.uDisplayDevice, kWraps, nullptr, 7);
    // Id 8 belongs to a real setting in this menu, unlike its neighbours, where it marks the
    // closing item. That is why the closing item below is added without an id.
    AddValue(&DisplayMenu, kNoText, 234, 8, graphics.uHardwareClass, kWraps, nullptr, 8);
    AddValue(&DisplayMenu, kNoText, 199, 4, graphics.uScreenSize, kWraps, nullptr, 9);
    AddValue(&DisplayMenu, kNoText, 235, 2, graphics.uTextureDetail, kWraps, nullptr, 10);
    AddValue(&DisplayMenu, kNoText, 236, 2, static_cast<int>(pGameInfo->Options.GAME_PACING_OPTION), kWraps, nullptr,
             11);
    QvAddMenuItem(&DisplayMenu, kNoText, 223);
    FinishMenu(&DisplayMenu,
               {DisplayMenu_Initialise, DisplayMenu_Handler, OptionPage_Draw, OptionPage_Exit, OptionPage_Close},
               FONTS_OPTION_PAGE);
    // Runs after the graphics and display items have taken their starting values, so whatever the
    // first-run defaults change comes later than those reads.
    CheckFirstRun();

    StartMenu(&SoundMenu, 12, &gOptionsPlace, &SettingsMenu, &StandardSoundSet);
    // The three levels start at 3 of 0 to 5, without looking at the options, and stop at both ends
    // instead of jumping from loudest to silent.
    AddValue(&SoundMenu, kNoText, 17, 6, 3, kStops, nullptr, 33);
    AddValue(&SoundMenu, kNoText, 18, 6, 3, kStops, nullptr, 34);
    AddValue(&SoundMenu, kNoText, 19, 6, 3, kStops, nullptr, 35);
    AddPlain(&SoundMenu, 223, nullptr, nullptr, 8);
    FinishMenu(&SoundMenu, {SoundMenu_Initialise, SoundMenu_Handler, OptionPage_Draw, OptionPage_Exit, OptionPage_Close},
               FONTS_OPTION_PAGE);
}

void BuildControlsMenus()
{
    StartMenu(&ControlsMenu, 193, &gOptionsPlace, &SettingsMenu, &StandardSoundSet);
    AddValue(&ControlsMenu, kNoText, 194, 18, 0, kWraps, nullptr, 18);
    AddValue(&ControlsMenu, kNoText, 195, 3, 0, kWraps, nullptr, 19);
    QvAddMenuType4Item(&ControlsMenu, kNoText, 197, 0, nullptr);
    QvSetMenuItemId(&ControlsMenu, nullptr, ControlsMenu_SelectCalibrate, kNoItemId);
    // The target is the settings menu, but a select callback is attached too, so leaving through
    // this item also runs ControlsMenu_SelectController.
    AddSubmenu(&ControlsMenu, kNoText, 223, &SettingsMenu, nullptr, ControlsMenu_SelectController, kNoItemId);
    FinishMenu(&ControlsMenu,
               {ControlsMenu_Initialise, ControlPage_Handler, ControlsMenu_Draw, ControlsMenu_Exit, ControlPage_Close},
               FONTS_OPTION_PAGE);

    // No item built here has this menu as its fixed target. Its closing item goes on to the key
    // page instead of back, while its parent is the settings menu, so going back skips
    // ControlsMenu.
    StartMenu(&ControllerSetupMenu, 56, &gOptionsPlace, &SettingsMenu, &StandardSoundSet);
    AddOnOff(&ControllerSetupMenu, 21, true, 27);
    AddOnOff(&ControllerSetupMenu, 22, false, 29);
    AddOnOff(&ControllerSetupMenu, 23, false, 28);
    AddOnOff(&ControllerSetupMenu, 196, false, 3);
    QvAddMenuSubmenuItem(&ControllerSetupMenu, kNoText, 223, &RedefineKeysMenu);
    FinishMenu(&ControllerSetupMenu,
               {ControllerSetupMenu_Initialise, ControlPage_Handler, ControllerSetupMenu_Draw,
                ControllerSetupMenu_Exit, ControlPage_Close},
               FONTS_OPTION_PAGE);

    StartMenu(&RedefineKeysMenu, 57, &gOptionsPlace, &ControllerSetupMenu, &StandardSoundSet);
    constexpr int kKeyTexts[] = {183, 184, 59, 60, 61, 62, 63, 64, 204};
    // The id of a key item is its index in kKeyTexts, 0 to 8. The closing item's id, 9, is written
    // out by hand below and must move up if a key is added.
    for (int id = 0; id < static_cast<int>(std::size(kKeyTexts)); ++id) {
        QvAddMenuType4Item(&RedefineKeysMenu, kNoText, kKeyTexts[id], 0, nullptr);
        QvSetMenuItemId(&RedefineKeysMenu, nullptr, RedefineKeysMenu_SelectKey, id);
    }
    // Finishing the keys leads straight to the settings menu, while the parent, for going back, is
    // the controller page.
    AddSubmenu(&RedefineKeysMenu, kNoText, 223, &SettingsMenu, nullptr, RedefineKeysMenu_SelectDone, 9);
    FinishMenu(&RedefineKeysMenu,
               {RedefineKeysMenu_Initialise, ControlPage_Handler, RedefineKeysMenu_Draw, RedefineKeysMenu_Exit,
                ControlPage_Close},
               FONTS_OPTION_PAGE);
}

// A records page is a single value item that picks the table to show. The three pages share their
// callbacks, so the title, the range and the id are what set them apart.
void BuildRecordsTable(QV_MENU* menu, int titleTextId, int textId, int count, int id)
{
    StartMenu(menu, titleTextId, &gOptionsPlace, &RecordsMenu, &StandardSoundSet);
    QvAddMenuValueItem(menu, kNoText, textId, count, 0, kWraps, nullptr);
    QvSetMenuItemId(menu, nullptr, RecordsTableMenu_SelectItem, id);
    FinishMenu(menu, {RecordsTableMenu_Initialise, OptionPage_Handler, OptionPage_Draw, OptionPage_Exit,
                      OptionPage_Close},
               FONTS_OPTION_PAGE);
}

void BuildRecordsMenus()
{
    StartMenu(&RecordsMenu, 8, &gOptionsPlace, &OptionsMenu, &StandardSoundSet);
    // The ids run down, 21 to 19, against the screen order.
    AddSubmenu(&RecordsMenu, kNoText, 46, &ChampionshipRecordsMenu, RecordsMenu_DrawItem, nullptr, 21);
    AddSubmenu(&RecordsMenu, kNoText, 45, &RallyRecordsMenu, RecordsMenu_DrawItem, nullptr, 20);
    AddSubmenu(&RecordsMenu, kNoText, 44, &StageRecordsMenu, RecordsMenu_DrawItem, nullptr, 19);
    AddPlain(&RecordsMenu, 10, RecordsMenu_DrawItem, nullptr, 8);
    FinishMenu(&RecordsMenu,
               {RecordsMenu_Initialise, RecordsMenu_Handler, RecordsMenu_Draw, RecordsMenu_Exit, RecordsMenu_Close},
               FONTS_STANDARD);
    BuildRecordsTable(&StageRecordsMenu, 44, 205, 8, 22);
    BuildRecordsTable(&RallyRecordsMenu, 45, 205, 8, 22);
    // The championship page chooses by skill level instead of by the eight choices of the other
    // two: text 102 is also the title of SkillLevelMenu, and 3 matches its three levels.
    BuildRecordsTable(&ChampionshipRecordsMenu, 46, 102, 3, 23);

    StartMenu(&SkillLevelMenu, 102, &gOptionsPlace, &OptionsMenu, &StandardSoundSet);
    // The three levels share one select callback and differ by id, 24 to 26. The closing item has
    // no select callback, so choosing it does not set a level.
    AddPlain(&SkillLevelMenu, 103, SkillLevelMenu_DrawItem, SkillLevelMenu_SelectItem, 24);
    AddPlain(&SkillLevelMenu, 104, SkillLevelMenu_DrawItem, SkillLevelMenu_SelectItem, 25);
    AddPlain(&SkillLevelMenu, 105, SkillLevelMenu_DrawItem, SkillLevelMenu_SelectItem, 26);
    AddPlain(&SkillLevelMenu, 10, SkillLevelMenu_DrawItem, nullptr, 8);
    FinishMenu(&SkillLevelMenu,
               {SkillLevelMenu_Initialise, SkillLevelMenu_Handler, SkillLevelMenu_Draw, SkillLevelMenu_Exit,
                SkillLevelMenu_Close},
               FONTS_STANDARD);
}

// A name-entry menu reads the keyboard itself: every input of the framework is off.
void BuildNameEntryMenu(QV_MENU* menu, MENU_CANVAS_POSITION* place, QV_MENU* parent, QvMenuInitialiseFn initialise)
{
    // The three name-entry menus share this title and have no items, so drawing and typing rest
    // wholly with the callbacks.
    StartMenu(menu, 237, place, parent, &NameEntrySoundSet);
    QvSetMenuInputs(menu, 0, 0, 0, 0);
    FinishMenu(menu, {initialise, NameEntryMenu_Handler, NameEntryMenu_Draw, NameEntryMenu_Exit, NameEntryMenu_Close},
               FONTS_NAME_ENTRY);
}

// The rally and time-trial set-up menus; the cursor starts on their start item.
void BuildSetupMenu(QV_MENU* menu, int titleTextId, int countries, QV_MENU* nameEntry, QvMenuInitialiseFn initialise,
                    QvMenuFn draw)
{
    StartMenu(menu, titleTextId, &gRallySetupPlace, &MainMenu, &StandardSoundSet);
    AddValue(menu, "PLAYERS", QV_MENU_NO_TEXT_ID, PLAYER_ARRANGEMENTS, 0, kWraps, SetupMenu_DrawPlayersItem, 1);
    // The ids pair the players, cars being 2 and 3 and gears 4 and 5, while the screen order is
    // car 1, gear 1, car 2, gear 2. Position and id therefore differ in the middle of the menu.
    AddValue(menu, "CHOOSE CAR 1", QV_MENU_NO_TEXT_ID, 14, 0, kStops, SetupMenu_DrawCar1Item, 2);
    AddValue(menu, "CHOOSE GEAR 1", QV_MENU_NO_TEXT_ID, 2, 0, kWraps, SetupMenu_DrawGear1Item, 4);
    AddValue(menu, "CHOOSE CAR 2", QV_MENU_NO_TEXT_ID, 14, 0, kStops, SetupMenu_DrawCar2Item, 3);
    AddValue(menu, "CHOOSE GEAR 2", QV_MENU_NO_TEXT_ID, 2, 0, kWraps, SetupMenu_DrawGear2Item, 5);
    AddValue(menu, "CHOOSE COUNTRY", QV_MENU_NO_TEXT_ID, countries, 0, kStops, SetupMenu_DrawCountryItem, 6);
    AddSubmenu(menu, kNoText, 24, nameEntry, SetupMenu_DrawStartItem, nullptr, 7);
    // Has to follow the last add, because it picks whichever item is last at the time of the call.
    QvSelectLastMenuItem(menu);
    FinishMenu(menu, {initialise, SetupMenu_Handler, draw, SetupMenu_Exit, SetupMenu_Close}, FONTS_STANDARD);
}

void BuildGameSetupMenus()
{
    // A championship has one player and no choice of country, so only car, gear and start appear.
    // They keep the ids 2, 4 and 7 of the other set-up menus, which lets them share the same draw,
    // exit and close callbacks.
    StartMenu(&ChampionshipSetupMenu, 0, &gChampionshipSetupPlace, &MainMenu, &StandardSoundSet);
    AddValue(&ChampionshipSetupMenu, "CHOOSE CAR", QV_MENU_NO_TEXT_ID, 14, 0, kStops, SetupMenu_DrawCar1Item, 2);
    AddValue(&ChampionshipSetupMenu, "CHOOSE GEAR", QV_MENU_NO_TEXT_ID, 2, 0, kWraps, SetupMenu_DrawGear1Item, 4);
    AddSubmenu(&ChampionshipSetupMenu, kNoText, 24, &ChampionshipNameEntryMenu, SetupMenu_DrawStartItem, nullptr, 7);
    QvSelectLastMenuItem(&ChampionshipSetupMenu);
    FinishMenu(&ChampionshipSetupMenu,
               {ChampionshipSetupMenu_Initialise, ChampionshipSetupMenu_Handler, ChampionshipSetupMenu_Draw,
                SetupMenu_Exit, SetupMenu_Close},
               FONTS_STANDARD);
    BuildNameEntryMenu(&ChampionshipNameEntryMenu, &gChampionshipNamePlace, &ChampionshipSetupMenu,
                       ChampionshipNameEntryMenu_Initialise);

    BuildSetupMenu(&RallySetupMenu, 1, 8, &RallyNameEntryMenu, RallySetupMenu_Initialise, RallySetupMenu_Draw);
    BuildNameEntryMenu(&RallyNameEntryMenu, &gRallyNamePlace, &RallySetupMenu, RallyNameEntryMenu_Initialise);

    // Offers ten countries where the rally offers eight. Both menus stand at the same place on the
    // canvas.
    BuildSetupMenu(&TimeTrialSetupMenu, 120, 10, &TimeTrialNameEntryMenu, TimeTrialSetupMenu_Initialise,
                   TimeTrialSetupMenu_Draw);
    BuildNameEntryMenu(&TimeTrialNameEntryMenu, &gRallyNamePlace, &TimeTrialSetupMenu,
                       TimeTrialNameEntryMenu_Initialise);
}

void BuildStageSelectMenu()
{
    StartMenu(&SelectYourStageMenu, 47, &gRallyNamePlace, &TimeTrialNameEntryMenu, &StandardSoundSet);
    constexpr const char* kStageLabels[] = {"1", "2", "3", "4", "5", "6"};
    for (const char* label : kStageLabels) {
        QvAddMenuOnOffItem(&SelectYourStageMenu, label, QV_MENU_NO_TEXT_ID, 0, nullptr);
        // Applies to the item just added, as no item is named, so it must be repeated after each
        // add.
        QvSetMenuItemSelectSteps(&SelectYourStageMenu);
    }
    QvAddMenuOnOffItem(&SelectYourStageMenu, kNoText, 43, 0, nullptr);
    QvSetMenuItemSelectSteps(&SelectYourStageMenu);
    // The only item here with an id. Six stages and the item with text 43 take positions 0 to 6,
    // so 7 is also its position. Its target is the hand-over menu that starts the game.
    AddSubmenu(&SelectYourStageMenu, kNoText, 223, &StartGameMenu, nullptr, nullptr, 7);
    FinishMenu(&SelectYourStageMenu,
               {SelectYourStageMenu_Initialise, SelectYourStageMenu_Handler, SelectYourStageMenu_Draw,
                SelectYourStageMenu_Exit, SelectYourStageMenu_Close},
               FONTS_STAGE_SELECT);
}

void BuildLoadGameMenu()
{
    StartMenu(&LoadGameSlotSelect, 5, &gLoadPlace, &MainMenu, &StandardSoundSet);
    static constexpr const char* kSlotNames[] = {"SLOT 1", "SLOT 2", "SLOT 3", "SLOT 4",  "SLOT 5",  "SLOT 6",
                                                 "SLOT 7", "SLOT 8", "SLOT 9", "SLOT 10", "SLOT 11", "SLOT 12"};
    constexpr int kFirstSlotId = 99;
    for (int slot = 0; slot < static_cast<int>(std::size(kSlotNames)); ++slot) {
        // The slot number, 0 to 11, travels as the item's own value, since the ids below do not
        // identify the slots.
        QvAddMenuType4Item(&LoadGameSlotSelect, kSlotNames[slot], QV_MENU_NO_TEXT_ID, slot, nullptr);
        // Only the first slot gets id 99; the other eleven all get 0. A callback that needs the
        // slot must not take it from the id.
        QvSetMenuItemId(&LoadGameSlotSelect, LoadGameSlotSelect_DrawSlot, LoadGameSlotSelect_SelectSlot,
                        slot == 0 ? kFirstSlotId : kNoItemId);
    }
    // Drawn by the same callback as the slots, which can tell it apart by id 8.
    AddPlain(&LoadGameSlotSelect, 10, LoadGameSlotSelect_DrawSlot, nullptr, 8);
    FinishMenu(&LoadGameSlotSelect,
               {LoadGameSlotSelect_Initialise, LoadGameSlotSelect_Handler, LoadGameSlotSelect_Draw,
                LoadGameSlotSelect_Exit, LoadGameSlotSelect_Close},
               FONTS_LOAD);
    // Must stay after FinishMenu, which has just switched wrapping on; placed earlier, it would be
    // overwritten.
    QvSetMenuWrap(&LoadGameSlotSelect, kStops);
}

void BuildQuitAndHandOverMenus()
{
    StartMenu(&QuitMenu, 6, &gMainPlace, &MainMenu, &StandardSoundSet);
    // The two answers have no id and no select callback; the values 0 and 1 tell them apart.
    QvAddMenuType4Item(&QuitMenu, kNoText, 25, 0, nullptr);
    QvSetMenuItemId(&QuitMenu, QuitMenu_DrawItem, nullptr, kNoItemId);
    QvAddMenuType4Item(&QuitMenu, kNoText, 26, 1, nullptr);
    QvSetMenuItemId(&QuitMenu, QuitMenu_DrawItem, nullptr, kNoItemId);
    FinishMenu(&QuitMenu, {QuitMenu_Initialise, nullptr, QuitMenu_Draw, nullptr, nullptr}, FONTS_STANDARD);

    // The hand-over menus have no place, parent, items or callbacks. They exist so that an item
    // can name them as a target and other code can compare a menu's address with theirs.
    StartMenu(&GoToRallySchoolMenu, QV_MENU_NO_TEXT_ID, nullptr, nullptr, &StandardSoundSet);
    FinishMenu(&GoToRallySchoolMenu, {}, FONTS_STANDARD);
    StartMenu(&StartGameMenu, QV_MENU_NO_TEXT_ID, nullptr, nullptr, &StandardSoundSet);
    FinishMenu(&StartGameMenu, {}, FONTS_STANDARD);
}

// The front end opens on the main menu, after a slide of no length to it.
void ChooseFirstMenu()
{
    // Cleared before the main menu is activated, so a menu left over from an earlier stay is not
    // taken for the current one.
    gpCurrentMenu = nullptr;
    gpFrontendNextMenu = &MainMenu;
    BYTE& options = pGameInfo->Options.uLanguageSkill;
    // While the language is not yet settled, its bits are set to 0 and the settled flag is raised,
    // without a call to SetFrontendLanguage. Later builds find the flag and apply the stored
    // language. The byte's other bits are kept in both cases.
    if (!(options & OPTIONS_LANGUAGE_SETTLED))
        options = static_cast<BYTE>((options & ~OPTIONS_LANGUAGE_MASK) | OPTIONS_LANGUAGE_SETTLED);
    else
        SetFrontendLanguage(options & OPTIONS_LANGUAGE_MASK);
    options &= static_cast<BYTE>(~OPTIONS_RECORD_CHANGED);
    QvActivateMenu(&MainMenu, gboMenuLeftByBack);
    ScreenWipe_Start(nullptr, &MainMenu);
    // Clears the low three bits and keeps the rest: 0x2D becomes 0x28.
    gpGame_Data->uSchoolState &= static_cast<BYTE>(~0x07);
}

}  // namespace

// The fonts, pGameInfo and gpGame_Data must be ready before this call. ChooseFirstMenu has to stay
// last; CheckFirstRun is reached through BuildOptionsMenus, before the language is chosen.
void BuildMenuTree()
{
    BuildMainMenu();
    BuildNetworkMenus();
    BuildOptionsMenus();
    BuildControlsMenus();
    BuildRecordsMenus();
    BuildGameSetupMenus();
    BuildStageSelectMenu();
    BuildLoadGameMenu();
    BuildQuitAndHandOverMenus();
    ChooseFirstMenu();
}

// Compares addresses, so it is also false while there is no current menu.
BOOL IsMainMenuCurrent()
{
    return gpCurrentMenu == &MainMenu;
}

// The list is kept by hand and holds all thirty menus. One left out would keep the texts of the
// previous language after a change.
void LookUpFrontendMenuTexts()
{
    QV_MENU* const menus[] = {
        &MainMenu,           &OptionsMenu,          &SettingsMenu,          &GraphicsMenu,
        &DetailMenu,         &DisplayMenu,          &SoundMenu,             &ControlsMenu,
        &ControllerSetupMenu, &RedefineKeysMenu,    &RecordsMenu,           &StageRecordsMenu,
        &RallyRecordsMenu,   &ChampionshipRecordsMenu, &SkillLevelMenu,     &ChampionshipSetupMenu,
        &ChampionshipNameEntryMenu, &RallySetupMenu, &RallyNameEntryMenu,   &TimeTrialSetupMenu,
        &TimeTrialNameEntryMenu, &SelectYourStageMenu, &LoadGameSlotSelect, &QuitMenu,
        &NetConnectionMenu,  &NetSessionMenu,       &NetStagingMenu,        &NetLobbyMenu,
        &StartGameMenu,      &GoToRallySchoolMenu,
    };
    for (QV_MENU* menu : menus)
        QvLookUpMenuTexts(menu);
}

// Walks down the registry one key at a time and keeps each handle, so that all of them can be
// closed at the end. If a key is missing or may not be opened with full access, the walk stops,
// the value counts as unset, and the defaults are applied on each call.
void CheckFirstRun()
{
    constexpr const char* kLevels[] = {"Software", "Ostrevane", "Rally", "1.00"};
    HKEY keys[std::size(kLevels)] = {};
    HKEY parent = HKEY_LOCAL_MACHINE;
    int opened = 0;
    for (const char* level : kLevels) {
        if (RegOpenKeyEx(parent, level, 0, KEY_ALL_ACCESS, &keys[opened]) != ERROR_SUCCESS)
            break;
        // Advances only after a successful open, so opened is both the number of handles to close
        // and the next free slot.
        parent = keys[opened++];
    }
    // A longer value fails the read; the buffer must not then hold what was there before.
    char value[2] = {};
    // In bytes, and changed by the read: two bytes hold exactly "1" and its terminator.
    DWORD size = sizeof value;
    DWORD type = 0;
    if (opened == static_cast<int>(std::size(kLevels)))
        RegQueryValueEx(parent, "Initialised", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    // The buffer starts as zeros, so a value that is missing or was never read fails the first
    // test. A stored "0" fails there too, and "1" passes both.
    if (value[0] != '1' || value[1] != '\0') {
        SetFirstRunDefaults();
        // With fewer than four keys open, parent is a key higher up, and the mark would land in
        // the wrong place. The length 2 counts the terminator, as a REG_SZ value requires.
        if (opened == static_cast<int>(std::size(kLevels)))
            RegSetValueEx(parent, "Initialised", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
    }
    // Closes the innermost key first. HKEY_LOCAL_MACHINE is never in the array, so it is not
    // closed, and with nothing opened the loop does not run.
    for (int i = opened - 1; i >= 0; --i)
        RegCloseKey(keys[i]);
}
