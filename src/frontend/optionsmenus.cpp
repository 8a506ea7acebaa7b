#include "frontend/optionsmenus.h"

#include "common/standin.h"
#include "frontend/standinmenu.h"

QV_STAND_IN void OptionsMenu_Initialise(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void OptionsMenu_Handler(QV_MENU* menu) {}
QV_STAND_IN void OptionsMenu_Draw(QV_MENU* menu)
{
    DrawStandInMenu(menu);
}
QV_STAND_IN void OptionsMenu_Exit(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void OptionsMenu_Close(QV_MENU* menu) {}
QV_STAND_IN void OptionsMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current) {}

QV_STAND_IN void SettingsMenu_Initialise(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void SettingsMenu_Handler(QV_MENU* menu) {}
QV_STAND_IN void SettingsMenu_Draw(QV_MENU* menu)
{
    DrawStandInMenu(menu);
}
QV_STAND_IN void SettingsMenu_Exit(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void SettingsMenu_Close(QV_MENU* menu) {}
QV_STAND_IN void SettingsMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current) {}
QV_STAND_IN void SettingsMenu_SelectPlayerControls(QV_MENU* menu, QV_MENU_ITEM* item) {}

QV_STAND_IN void GraphicsMenu_Initialise(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void GraphicsMenu_Handler(QV_MENU* menu) {}
QV_STAND_IN void DetailMenu_Initialise(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void DetailMenu_Handler(QV_MENU* menu) {}
QV_STAND_IN void DisplayMenu_Initialise(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void DisplayMenu_Handler(QV_MENU* menu) {}
QV_STAND_IN void SoundMenu_Initialise(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void SoundMenu_Handler(QV_MENU* menu) {}

QV_STAND_IN void OptionPage_Handler(QV_MENU* menu) {}
QV_STAND_IN void OptionPage_Draw(QV_MENU* menu)
{
    DrawStandInMenu(menu);
}
QV_STAND_IN void OptionPage_Exit(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void OptionPage_Close(QV_MENU* menu) {}
