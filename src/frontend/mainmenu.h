// The main menu and the quit menu. The main menu's seven items stand on a wheel; the item it
// stands on shows its label with a shadow, a large animated picture, a central icon and a
// spinning 3D object, with a help line at the bottom, and the front-end music fades in while it
// is drawn. The quit menu ends the program the moment it is entered.
#pragma once

#include "engine/sys/menu.h"

#include <cstdint>

struct QV_ACTOR;

constexpr int MAIN_MENU_ITEMS = 7;
constexpr int MAIN_MENU_OBJECTS = 6;
constexpr int MAIN_MENU_QUIT_ITEM = 6;
constexpr int MAIN_MENU_HELP_TEXT = 253;
constexpr int MAIN_MENU_WHEEL_STEPS = 8;
constexpr int MAIN_MENU_SPIN_STEP = 8;

// The wheel angle (16.16 turns) at which each item stands.
extern const std::int32_t MainMenuWheelTargets[MAIN_MENU_ITEMS];
extern const int MainMenuIconOfItem[MAIN_MENU_ITEMS];

void MainMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void MainMenu_Handler(QV_MENU* menu);
void MainMenu_Draw(QV_MENU* menu);
void MainMenu_Exit(QV_MENU* menu, BYTE leftByBack);
void MainMenu_Close(QV_MENU* menu);
void MainMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);
void MainMenu_Enter(QV_MENU* menu);

void QuitMenu_Initialise(QV_MENU* menu, BYTE leftByBack);
void QuitMenu_Draw(QV_MENU* menu);
void QuitMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current);

// The wheel angle the turn to `current` starts from, one turn added or taken away when the
// cursor crossed the ends of the wheel, so that the wheel turns the short way.
std::int32_t WheelTurnStart(std::int32_t wheel, int last, int current);
std::int32_t GetMainMenuWheel();
void DrawMainMenuPanel(std::int32_t wheel, int item);

void ResetMainMenuObjects();
void LoadMainMenuObjects();
void LoadMainMenuObject(int index);
void SpinMainMenuObject(int index, int step);
// The object of the item, or null when its file was missing.
QV_ACTOR* GetMainMenuObject(int index);
