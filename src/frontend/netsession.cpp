/*
 * Lists the sessions found as menu items, decodes their names for display and joins the chosen
 * one. Opening the menu lists the sessions already counted, while Tab searches afresh and rebuilds
 * the list. Item ids double as session indexes, so the cursor alone picks the session on the way
 * out, where the player is created or, failing that, the link is closed. Entries are replaced and
 * copied for drawing under the same kind of no-interrupt scope.
 */
#include "frontend/netsession.h"

#include "engine/sys/language.h"
#include "engine/sys/play.h"
#include "engine/sys/timer.h"
#include "engine/sys/wipe.h"
#include "frontend/frontend.h"
#include "frontend/menutree.h"
#include "frontend/netmenus.h"
#include "frontend/screenwipe.h"
#include "host/win32/keyboard.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

enum Text {
    kTextRally = 1,
    kTextTimeTrial = 120,
    kTextReady = 212,
    kTextSearching = 213,
    kTextNoSessions = 214,
    kTextTitle = 215,
};

constexpr int kTitleY = 70;
constexpr int kStatusY = 378;
// Lifts a name 4899/65536 of the screen height above its row, about 36 lines of 480.
constexpr std::int32_t kNameAbove = 4899;

// The list's panel swing: the session item of an empty search rides on it, with the options
// list's first panel. No entry swing starts it, so the list takes input at once until a search
// has found nothing; from then on the exit swing must come to rest first.
constexpr SwingItem kSessionSwingItems[] = {{3299, 2582, 2104, 0, 0}};
SwingSlot gaSessionSwing[std::size(kSessionSwingItems)] = {{QV_NO_WIPE, 0, 0}};

int gnStatusText = kTextReady;

void ClearEntries()
{
    QvNoInterruptScope section;
    for (NET_SESSION_ENTRY& entry : gaNetSessions)
        entry = NET_SESSION_ENTRY{};
}

void ListSessions(QV_MENU* menu)
{
    // All items are switched off first, so a shorter list leaves no item of an earlier search
    // selectable.
    for (int id = 0; id < kNetSessionItems; ++id) {
        QvSetMenuItemEnabled(menu, id, 0);
        QvSetMenuItemVisible(menu, id, 0);
        QvSetMenuItemSubmenu(menu, id, &NetStagingMenu);
    }
    if (gnNetSessions <= 0) {
        // With this flag off the exit closes the link instead of joining, so the one item shown
        // here only leads back to the connection menu.
        gboNetSessionsFound = FALSE;
        gnNetSessionSwingItems = 1;
        QvNoInterruptScope section;
        std::snprintf(gaNetSessions[0].szDisplayName, kNetSessionDisplaySize, "%s", QvGetText(kTextNoSessions));
        QvSetMenuItemSubmenu(menu, 0, &NetConnectionMenu);
        QvSetMenuItemEnabled(menu, 0, 1);
        QvSetMenuItemVisible(menu, 0, 1);
        return;
    }
    gboNetSessionsFound = TRUE;
    for (int i = 0; i < gnNetSessions && i < kNetSessionItems; ++i) {
        // One byte longer than the copy and zeroed, because strncpy adds no terminator to a name
        // of 60 characters or more.
        char name[kNetSessionDisplaySize + 1] = {};
        if (const char* found = GetSessionName(i))
            std::strncpy(name, found, kNetSessionDisplaySize);
        NET_SESSION_ENTRY entry{};
        DecodeSessionName(name, &entry);
        {
            QvNoInterruptScope section;
            gaNetSessions[i] = entry;
        }
        QvSetMenuItemEnabled(menu, i, 1);
        QvSetMenuItemVisible(menu, i, 1);
    }
}

void SearchAgain(QV_MENU* menu)
{
    // Input stays off while the list is rebuilt. The new count must be stored before ListSessions,
    // which reads it.
    QvSetMenuInputs(menu, 0, 0, 0, 0);
    gnStatusText = kTextSearching;
    FindSessions();
    gnNetSessions = GetNumSessions();
    ClearEntries();
    ListSessions(menu);
    gnStatusText = kTextReady;
    QvSetMenuInputs(menu, 1, 1, 1, 1);
}

void CloseOpenLink()
{
    // The state is cleared only after a successful close, so after a failure a later call tries
    // again.
    if (gnNetLinkState != 0 && CloseLink())
        gnNetLinkState = 0;
}

bool JoinChosenSession(QV_MENU* menu)
{
    JoinSession(menu->nCurrentItem);
    gnNetJoinedSession = menu->nCurrentItem;
    PLAYER_INFO& player = LocalNetPlayer();
    char longName[kPlayerNameSize + 1];
    char shortName[sizeof player.szShortName];
    NetPlayerNames(longName, sizeof longName, shortName, sizeof shortName, false);
    // The new id goes straight into the game record. On failure gboNetJoined is not set here and
    // the caller closes the link.
    if (!CreatePlayer(longName, shortName, &player.uPlayerId, nullptr))
        return false;
    TakeLocalNetPlayer();
    EnumeratePlayers();
    gboNetJoined = TRUE;
    return true;
}

}  // namespace

NET_SESSION_ENTRY gaNetSessions[kNetSessionItems] = {};
int gnNetJoinedSession = 0;
BOOL gboNetSessionsFound = FALSE;
int gnNetSessionSwingItems = 0;

// Characters 0 and 1 give mode and country, 2 to 8 the stage flags, and the host's name starts at
// 9. T30100000HOST# gives a time trial, country 3, flag 1 set, and HOST followed by the game's
// name in brackets. A name that ends early leaves the remaining fields at their defaults.
void DecodeSessionName(const char* name, NET_SESSION_ENTRY* entry)
{
    *entry = NET_SESSION_ENTRY{};
    const std::size_t length = strnlen(name, kNetSessionDisplaySize);
    NetSessionInfo& info = entry->Info;
    info.uMode = length > 0 && name[0] == 'T' ? kNetSessionTimeTrial : kNetSessionRally;
    if (length > 1) {
        // Any other character leaves the country at 0 from the cleared entry.
        const char country = name[1];
        if (country >= '0' && country <= '7')
            info.uCountry = static_cast<BYTE>(country - '0');
        else if (country == 'S')
            info.uCountry = 8;
        else if (country == 'B')
            info.uCountry = 9;
    }
    for (int flag = 0; flag < kNetSessionStageFlags; ++flag) {
        const std::size_t at = 2 + static_cast<std::size_t>(flag);
        info.anStageFlags[flag] = at < length && name[at] == '1' ? 1 : 0;
    }
    constexpr std::size_t kHostNameAt = 9;
    std::size_t hostLength = 0;
    if (length > kHostNameAt) {
        const char* host = name + kHostNameAt;
        while (kHostNameAt + hostLength < length && host[hostLength] != '#')
            ++hostLength;
    }
    const char* game = QvGetText(info.uMode == kNetSessionTimeTrial ? kTextTimeTrial : kTextRally);
    std::snprintf(entry->szDisplayName, sizeof entry->szDisplayName, "%.*s(%s)", static_cast<int>(hostLength),
                  length > kHostNameAt ? name + kHostNameAt : "", game != nullptr ? game : "");
}

void NetSessionMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    gnStatusText = kTextReady;
    ClearEntries();
    ListSessions(menu);
    gnNetMenuX = kNetMenuRestX;
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

void NetSessionMenu_Handler(QV_MENU* menu)
{
    if (UpdateSwing(&MenuSwing, gaSessionSwing, gnNetSessionSwingItems))
        QvSetMenuInputs(menu, 1, 1, 1, 1);
    if (GetFrontendMenuKey() == VK_TAB)
        SearchAgain(menu);
    // A new search may have disabled the item under the cursor.
    SkipDisabledNetItems(menu);
}

void NetSessionMenu_Draw(QV_MENU* menu)
{
    DrawNetworkBackground();
    const int x = gnNetMenuX - kNetMenuRestX + 320;
    DrawNetMenuText(menu, x, kTitleY, QvGetText(kTextTitle));
    DrawNetMenuText(menu, x, kStatusY, QvGetText(gnStatusText));
}

void NetSessionMenu_Exit(QV_MENU* menu, BYTE leftByBack)
{
    if (leftByBack || !gboNetSessionsFound) {
        CloseOpenLink();
    } else if (!JoinChosenSession(menu)) {
        CloseOpenLink();
        // Overrides the staging menu that the chosen item leads to, since no player was created in
        // the session.
        QvSetNextMenu(&NetConnectionMenu);
    }
    StartSwing(&MenuSwing, kSessionSwingItems, gaSessionSwing, gnNetSessionSwingItems, false);
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

void NetSessionMenu_Close(QV_MENU* menu)
{
    StopSwing(&MenuSwing, kSessionSwingItems, gaSessionSwing, gnNetSessionSwingItems);
}

void NetSessionMenu_DrawItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    // The id indexes both the entries and the row table, each eight long.
    if (item->nId < 0 || item->nId >= kNetSessionItems)
        return;
    char name[kNetSessionDisplaySize];
    {
        // Copied so that the text can be drawn outside the scope from an entry that no longer
        // changes.
        QvNoInterruptScope section;
        std::memcpy(name, gaNetSessions[item->nId].szDisplayName, sizeof name);
    }
    name[kNetSessionDisplaySize - 1] = '\0';
    DrawNetMenuItem(menu, item, kNetMenuRowY[item->nId] - kNameAbove, name, current);
}
