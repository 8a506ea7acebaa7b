// The front end's menu tree: thirty menu records on the menu framework, each at its place on
// the menu canvas, with its title, parent, callbacks, fonts, colours, sound set and items. The
// tree is built anew at every stay in the front end, after the pictures and fonts are loaded.
#pragma once

#include "engine/sys/menu.h"

extern QV_MENU MainMenu;
extern QV_MENU OptionsMenu;
extern QV_MENU SettingsMenu;
extern QV_MENU GraphicsMenu;
extern QV_MENU DetailMenu;
extern QV_MENU DisplayMenu;
extern QV_MENU SoundMenu;
extern QV_MENU ControlsMenu;
extern QV_MENU ControllerSetupMenu;
extern QV_MENU RedefineKeysMenu;
extern QV_MENU RecordsMenu;
extern QV_MENU StageRecordsMenu;
extern QV_MENU RallyRecordsMenu;
extern QV_MENU ChampionshipRecordsMenu;
extern QV_MENU SkillLevelMenu;
extern QV_MENU ChampionshipSetupMenu;
extern QV_MENU ChampionshipNameEntryMenu;
extern QV_MENU RallySetupMenu;
extern QV_MENU RallyNameEntryMenu;
extern QV_MENU TimeTrialSetupMenu;
extern QV_MENU TimeTrialNameEntryMenu;
extern QV_MENU SelectYourStageMenu;
extern QV_MENU LoadGameSlotSelect;
extern QV_MENU QuitMenu;
extern QV_MENU NetConnectionMenu;
extern QV_MENU NetSessionMenu;
extern QV_MENU NetStagingMenu;
extern QV_MENU NetLobbyMenu;
// The two hand-over menus: a slide to one of them starts the game or the rally school.
extern QV_MENU StartGameMenu;
extern QV_MENU GoToRallySchoolMenu;

// Colours, red, green, blue, alpha.
extern const BYTE MenuWhite[4];
extern const BYTE MenuGrey[4];
extern const BYTE EngineWhite[4];

void BuildMenuTree();
// Whether the menu the front end shows is the main menu.
BOOL IsMainMenuCurrent();
// Looks the title and item texts of every menu up again in the current language.
void LookUpFrontendMenuTexts();
// The registry's first-run check: the first-run defaults apply until "Initialised" reads "1".
void CheckFirstRun();
