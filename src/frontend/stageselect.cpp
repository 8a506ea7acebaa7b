#include "frontend/stageselect.h"

#include "common/gamedata.h"
#include "common/gameinfo.h"
#include "common/standin.h"
#include "frontend/standinmenu.h"

namespace {

constexpr int kStageItems = 7;

int ChosenCountry()
{
    const int country = RallyOf(pGameInfo->uRallyStage);
    return country < kRallies ? country : 0;
}

}  // namespace

// Least bodies until the stage select is built: the items show the country's ticked stages, and
// leaving forward stores them and hands the choices to the game.
QV_STAND_IN void SelectYourStageMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    const int mask = pGameInfo->aStageSets[ChosenCountry()].uStageMask;
    for (int i = 0; i < kStageItems; ++i)
        menu->aItems[i].nValue = (mask >> i) & 1;
    if (mask == 0)
        menu->aItems[0].nValue = 1;
}
QV_STAND_IN void SelectYourStageMenu_Handler(QV_MENU* menu) {}
QV_STAND_IN void SelectYourStageMenu_Draw(QV_MENU* menu)
{
    DrawStandInMenu(menu);
}
QV_STAND_IN void SelectYourStageMenu_Exit(QV_MENU* menu, BYTE leftByBack)
{
    if (leftByBack)
        return;
    int mask = 0;
    for (int i = 0; i < kStageItems; ++i)
        mask |= (menu->aItems[i].nValue & 1) << i;
    pGameInfo->aStageSets[ChosenCountry()].uStageMask = static_cast<BYTE>(mask);
    CopyFrontendDataToGameData(pGameInfo, gpGame_Data);
}
QV_STAND_IN void SelectYourStageMenu_Close(QV_MENU* menu) {}
