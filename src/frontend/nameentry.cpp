#include "frontend/nameentry.h"

#include "common/gamedata.h"
#include "common/gameinfo.h"
#include "common/standin.h"
#include "frontend/frontend.h"
#include "frontend/menutree.h"
#include "frontend/standinmenu.h"
#include "host/win32/keyboard.h"

QV_STAND_IN void ChampionshipNameEntryMenu_Initialise(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void RallyNameEntryMenu_Initialise(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void TimeTrialNameEntryMenu_Initialise(QV_MENU* menu, BYTE leftByBack) {}

// The least body until names can be typed: Return keeps the stored name and goes on as a one-
// player game does, to the stage select of a time trial or to the game; Escape goes back.
QV_STAND_IN void NameEntryMenu_Handler(QV_MENU* menu)
{
    const int key = GetFrontendMenuKey();
    if (key == VK_ESCAPE) {
        QvSetNextMenu(menu->pParent);
        return;
    }
    if (key != VK_RETURN)
        return;
    if (menu == &TimeTrialNameEntryMenu) {
        QvSetNextMenu(&SelectYourStageMenu);
        return;
    }
    CopyFrontendDataToGameData(pGameInfo, gpGame_Data);
    QvSetNextMenu(&StartGameMenu);
}
QV_STAND_IN void NameEntryMenu_Draw(QV_MENU* menu)
{
    DrawStandInMenu(menu);
}
QV_STAND_IN void NameEntryMenu_Exit(QV_MENU* menu, BYTE leftByBack) {}
QV_STAND_IN void NameEntryMenu_Close(QV_MENU* menu) {}
