/*
 * Runs the menu where a network provider is chosen and the link is opened. Initialise clears the
 * link's state and lists the providers, and Handler holds input back until the menu has slid in.
 * Leaving forward, Exit calls OpenNetworkLink, which hosts or searches on the provider under the
 * cursor according to the game record's arrangement; leaving back closes the link. The link's
 * state is shared with the other network menus through the gnNet and gboNet variables.
 */
#include "frontend/netconnect.h"

#include "common/gameinfo.h"
#include "engine/sys/display2d.h"
#include "engine/sys/language.h"
#include "engine/sys/play.h"
#include "frontend/menutree.h"
#include "frontend/netmenus.h"
#include "frontend/palettebank.h"
#include "frontend/setupmenus.h"
#include "frontend/widgets.h"
#include "game/flow/netplay.h"
#include "host/win32/process.h"
#include "host/win32/window.h"

#include <cctype>
#include <cstdio>

namespace {

constexpr int kTitleText = 207;
constexpr int kRateText = 206;
constexpr std::int32_t kRateItemY = 51773;
constexpr int kTitleY = 70;
constexpr DWORD kSessionPlayers = 8;

bool Host()
{
    return (pGameInfo->uArrangement & ARRANGEMENT_PLAYERS_MASK) == NETWORK_HOST;
}

void ListProviders(QV_MENU* menu)
{
    // All seven provider rows are hidden first, so rows without a provider stay out of reach; the
    // loop below shows only those found.
    for (int id = 0; id < kNetProviderItems; ++id) {
        QvSetMenuItemEnabled(menu, id, 0);
        QvSetMenuItemVisible(menu, id, 0);
        QvSetMenuItemSubmenu(menu, id, Host() ? &NetStagingMenu : &NetSessionMenu);
    }
    QvSetMenuItemEnabled(menu, kNetRateItem, Host() ? 1 : 0);
    QvSetMenuItemVisible(menu, kNetRateItem, Host() ? 1 : 0);
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    EnumerateLinkDevices();
    // Providers beyond the seven rows are left out, which also keeps the name array within bounds.
    gnNetProviders = std::min(GetNumLinkDevices(), kNetProviderItems);
    for (int i = 0; i < gnNetProviders; ++i) {
        char* name = gaszNetProviderNames[i];
        std::snprintf(name, kNetProviderNameSize, "%s", GetLinkDeviceName(i));
        for (char* c = name; *c != '\0'; ++c) {
            // Only the first word is kept, in capitals: a name such as Serial Port would show as
            // SERIAL.
            if (*c == ' ') {
                *c = '\0';
                break;
            }
            *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        }
        QvSetMenuItemEnabled(menu, i, 1);
        QvSetMenuItemVisible(menu, i, 1);
    }
}

void HostSession(int device)
{
    if (!UseLinkDevice(device)) {
        // A device of -1 marks that no link is in use, so OpenNetworkLink will not try to close
        // one.
        gnNetLinkDevice = -1;
        return;
    }
    ResetNetworkPlayers(0);
    gnNetLinkDevice = device;
    char name[kNetSessionNameSize];
    PLAYER_INFO& player = LocalNetPlayer();
    FormatSessionName(name, sizeof name, pGameInfo->uMode & MODE_GAME_MASK, player.szName);
    CreateSession(name, kSessionPlayers);
    gnNetLinkState = 1;
    pGameInfo->NetPlayers.uLinkValue = static_cast<DWORD>(device);
    char longName[kPlayerNameSize + 1];
    char shortName[sizeof player.szShortName];
    NetPlayerNames(longName, sizeof longName, shortName, sizeof shortName, true);
    // Without a player of its own the host stops here, before the session is opened to others.
    if (!CreatePlayer(longName, shortName, &player.uPlayerId, nullptr))
        return;
    TakeLocalNetPlayer();
    // The flag follows only a successful call, so it tells whether the session really admits
    // others.
    if (!gboSessionJoinable && AllowOthersToJoinSession(TRUE))
        gboSessionJoinable = TRUE;
}

void SearchSessions(int device)
{
    if (!UseLinkDevice(device)) {
        gnNetLinkDevice = -1;
        return;
    }
    ResetNetworkPlayers(0);
    gnNetLinkDevice = device;
    FindSessions();
    // FindSessions has to come first, as the count is of what it found.
    gnNetSessions = GetNumSessions();
    gnNetLinkState = 1;
}

}  // namespace

char gaszNetProviderNames[kNetProviderItems][kNetProviderNameSize] = {};

void OpenNetworkLink(QV_MENU* menu)
{
    // A link still open from an earlier choice is closed and the play layer set up again before
    // the new provider is used. If closing fails, the state stays 1 and the test below leaves the
    // old link in place.
    if (gnNetLinkDevice >= 0 && gnNetLinkState == 1 && CloseLink()) {
        gnNetLinkState = 0;
        InitQvPlay();
    }
    if (gnNetLinkState == 1)
        return;
    const int arrangement = pGameInfo->uArrangement & ARRANGEMENT_PLAYERS_MASK;
    if (arrangement == NETWORK_HOST)
        HostSession(menu->nCurrentItem);
    else if (arrangement == NETWORK_JOIN)
        SearchSessions(menu->nCurrentItem);
}

void NetConnectionMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    gboSessionJoinable = FALSE;
    gnNetLinkState = 0;
    gnNetProviders = 0;
    gnNetSessions = 0;
    gboNetJoined = FALSE;
    gnNetLinkDevice = -1;
    SetShownFlagAndCar(NO_FLAG_SHOWN, NO_CAR_SHOWN);
    gboNetHost = Host() ? TRUE : FALSE;
    // Going back leads to the name entry the player came from, which depends on the game mode.
    QvSetMenuParent(menu, (pGameInfo->uMode & MODE_GAME_MASK) == GAME_MODE_TIME_TRIAL ? &TimeTrialNameEntryMenu
                                                                                       : &RallyNameEntryMenu);
    ListProviders(menu);
    RequestPalette(0, PALETTE_GROUP_NETWORK);
    // The slide in is played only after this menu was left by going back; otherwise it appears at
    // rest.
    if (gboNetMenuCameBack) {
        StartNetMenuSlide(kNetMenuAwayX, kNetMenuRestX);
        gboNetMenuCameBack = FALSE;
    } else {
        gnNetMenuX = kNetMenuRestX;
    }
    // Input stays off until the handler finds the slide finished.
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

void NetConnectionMenu_Handler(QV_MENU* menu)
{
    if (!StepNetMenuSlide())
        QvSetMenuInputs(menu, 1, 1, 1, 1);
    SkipDisabledNetItems(menu);
}

void NetConnectionMenu_Draw(QV_MENU* menu)
{
    DrawNetworkBackground();
    // The title is at x 320 when the menu rests and shifts with it during a slide.
    DrawNetMenuText(menu, gnNetMenuX - kNetMenuRestX + 320, kTitleY, QvGetText(kTitleText));
}

void NetConnectionMenu_Exit(QV_MENU* menu, BYTE leftByBack)
{
    if (leftByBack) {
        if (CloseLink())
            gnNetLinkState = 0;
        StartNetMenuSlide(kNetMenuRestX, kNetMenuAwayX);
        gboNetMenuCameBack = TRUE;
    } else {
        // The item counts from 0 and the stored rate from 1, so the first choice is kept as 1. It
        // is stored before the link opens.
        if (Host())
            pGameInfo->NetPlayers.uNetRate = static_cast<BYTE>(QvGetMenuItemValue(menu, kNetRateItem) + 1);
        // ShowCursor keeps a count, so this call and the one after the link is opened must stay
        // paired.
        ShowCursor(TRUE);
        OpenNetworkLink(menu);
        ShowCursor(FALSE);
        gboNetMenuCameBack = FALSE;
    }
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

void NetConnectionMenu_Close(QV_MENU* menu)
{
    StopNetMenuSlide();
}

void NetConnectionMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    // The rate item's id, 7, is just past the provider names and must not index them.
    if (item->nId < 0 || item->nId >= kNetProviderItems)
        return;
    DrawNetMenuItem(menu, item, kNetMenuRowY[item->nId], gaszNetProviderNames[item->nId], current);
}

void NetConnectionMenu_DrawCountItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    char text[64];
    // Shows the same value plus one that Exit stores.
    std::snprintf(text, sizeof text, "%s: %d", QvGetText(kRateText), item->nValue + 1);
    DrawNetMenuItem(menu, item, kRateItemY, text, current);
}
