#include "frontend/setupmenus.h"

#include "common/gameinfo.h"
#include "common/standin.h"
#include "frontend/menutree.h"
#include "frontend/standinmenu.h"

std::atomic<std::int32_t> gnInfoBoxX{0};
std::atomic<std::int32_t> gnInfoBoxY{0};

namespace {

constexpr int kPlayersItem = 1;
constexpr int kCar1Item = 2;
constexpr int kCar2Item = 3;
constexpr int kGear1Item = 4;
constexpr int kGear2Item = 5;
constexpr int kCountryItem = 6;
constexpr int kCarTypes = 14;
constexpr int kRallyCountries = 8;

void SetItemValue(QV_MENU* menu, int id, int value)
{
    QV_MENU_ITEM* item = QvGetMenuItem(menu, id);
    if (item != nullptr && value >= 0 && value < item->nValueCount)
        item->nValue = value;
}

void SetPlayerCar(PLAYER_INFO& player, int car, int gearbox)
{
    if (car < 0 || car >= kCarTypes)
        return;
    player.uCarType = static_cast<BYTE>((player.uCarType & ~(PLAYER_CAR_TYPE_MASK | PLAYER_GEARBOX_BIT)) | car |
                                        (gearbox != 0 ? PLAYER_GEARBOX_BIT : 0));
}

// Until the set-up menus are built their least bodies choose the mode on entry, show the stored
// choices in the items, and write them back for one player when the menu is left.
void EnterSetupMenu(QV_MENU* menu, int mode)
{
    GAME_INFO& info = *pGameInfo;
    info.uMode = static_cast<BYTE>((info.uMode & ~MODE_GAME_MASK) | mode);
    const PLAYER_INFO* players = info.aPlayers;
    SetItemValue(menu, kCar1Item, players[0].uCarType & PLAYER_CAR_TYPE_MASK);
    SetItemValue(menu, kGear1Item, (players[0].uCarType & PLAYER_GEARBOX_BIT) != 0);
    SetItemValue(menu, kCar2Item, players[1].uCarType & PLAYER_CAR_TYPE_MASK);
    SetItemValue(menu, kGear2Item, (players[1].uCarType & PLAYER_GEARBOX_BIT) != 0);
    if (QV_MENU_ITEM* country = QvGetMenuItem(menu, kCountryItem)) {
        country->nValueCount = kRallyCountries;
        country->nValue = RallyOf(info.uRallyStage) < kRallyCountries ? RallyOf(info.uRallyStage) : 0;
    }
    QvSetMenuItemVisible(menu, kPlayersItem, 0);
    QvSetMenuItemVisible(menu, kCar2Item, 0);
    QvSetMenuItemVisible(menu, kGear2Item, 0);
}

}  // namespace

QV_STAND_IN void ChampionshipSetupMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    EnterSetupMenu(menu, GAME_MODE_CHAMPIONSHIP);
    pGameInfo->uRallyStage = 0;
}
QV_STAND_IN void ChampionshipSetupMenu_Handler(QV_MENU* menu) {}
QV_STAND_IN void ChampionshipSetupMenu_Draw(QV_MENU* menu)
{
    DrawStandInMenu(menu);
}
QV_STAND_IN void RallySetupMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    EnterSetupMenu(menu, GAME_MODE_SINGLE_RALLY);
}
QV_STAND_IN void RallySetupMenu_Draw(QV_MENU* menu)
{
    DrawStandInMenu(menu);
}
QV_STAND_IN void TimeTrialSetupMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    EnterSetupMenu(menu, GAME_MODE_TIME_TRIAL);
}
QV_STAND_IN void TimeTrialSetupMenu_Draw(QV_MENU* menu)
{
    DrawStandInMenu(menu);
}
QV_STAND_IN void SetupMenu_Handler(QV_MENU* menu) {}
QV_STAND_IN void SetupMenu_Exit(QV_MENU* menu, BYTE leftByBack)
{
    GAME_INFO& info = *pGameInfo;
    SetPlayerCar(info.aPlayers[0], QvGetMenuItemValue(menu, kCar1Item), QvGetMenuItemValue(menu, kGear1Item));
    info.uArrangement &= static_cast<BYTE>(~(ARRANGEMENT_PLAYERS_MASK | ARRANGEMENT_SECRET_STAGE_EVENT |
                                             ARRANGEMENT_SUPER_SPECIAL_EVENT));
    const int country = QvGetMenuItemValue(menu, kCountryItem);
    info.uRallyStage = static_cast<BYTE>(info.uRallyStage & 0xF0);
    if (country >= 0 && country < COUNTRIES)
        info.uRallyStage = static_cast<BYTE>(info.uRallyStage | country);
}
QV_STAND_IN void SetupMenu_Close(QV_MENU* menu) {}
QV_STAND_IN void SetupMenu_DrawPlayersItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current) {}
QV_STAND_IN void SetupMenu_DrawCountryItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current) {}
QV_STAND_IN void SetupMenu_DrawStartItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current) {}
