/*
 * Holds what the network menus share: one x position that a slide moves, one pending menu move,
 * and the local player's slot with the names it is announced under. A menu starts a slide and
 * steps it from its tick, which stores the x position that the draw helpers read. A requested move
 * is remembered until the front end reaches its input state, so a menu has to keep asking until
 * the move is handed over.
 */
#include "frontend/netmenus.h"

#include "common/gameinfo.h"
#include "engine/sys/display2d.h"
#include "engine/sys/play.h"
#include "engine/sys/surf.h"
#include "engine/sys/text.h"
#include "engine/sys/wipe.h"
#include "frontend/frontend.h"
#include "frontend/menupictures.h"
#include "frontend/widgets.h"
#include "game/car/gamebits.h"
#include "game/flow/netplay.h"
#include "game/flow/netrefusals.h"

#include <cstdio>

namespace {

constexpr int kNetSlideSteps = 15;
constexpr int kEaseOut = 2;
constexpr int kBackgroundY = 16;
constexpr int kHostCarBase = 101;
constexpr int kJoinCarBase = 1;
constexpr std::int32_t kHalf = QV_FIXED_ONE / 2;

// Every session of the game carries this application id.
GUID gApplicationGuid = {0x8806DAB5, 0x7C5D, 0x4891, {0x92, 0xFC, 0x77, 0xA0, 0x5A, 0xCC, 0xB5, 0x13}};
BYTE guSlideWipe = QV_NO_WIPE;
// Read and written by the front end's tick alone.
QV_MENU* gpAskedMove = nullptr;

}  // namespace

int gnNetLinkDevice = 0;
int gnNetLinkState = 0;
int gnNetProviders = 0;
int gnNetSessions = 0;
BOOL gboNetJoined = FALSE;
std::atomic<std::int32_t> gnNetMenuX{kNetMenuRestX};
BOOL gboNetMenuCameBack = FALSE;
// The rows start at 0.4 of the screen height and step by 0.05: on 480 lines the first is at 192
// and the next 24 lower.
const std::int32_t kNetMenuRowY[kNetMenuRows] = {26214, 29491, 32768, 36044, 39321, 42598, 45875, 49152};

void ResetNetworkPlayers(int flag)
{
    NetRefusals_Report();
    if (flag) {
        gboNetworkGame = 0;
        gboNetHost = FALSE;
    }
    SetSessionApplicationGuid(&gApplicationGuid);
    for (PLAYER_INFO& slot : pGameInfo->NetPlayers.aPlayers) {
        slot.uPlayerId = 0;
        slot.uActive = 0;
        slot.uJoining = 0;
        slot.uNetResult = 0;
        slot.szName[0] = '\0';
    }
}

void DrawNetworkBackground()
{
    if (QV_SURFACE* panel = MenuPicture(PIC_NETPANEL))
        QvBlitToBackSurface(panel, gnNetMenuX, kBackgroundY, 0, 0);
}

void StartNetMenuSlide(std::int32_t from, std::int32_t to)
{
    // The starting place is stored at once, so a draw before the first step does not show the menu
    // where it last stood.
    gnNetMenuX = from;
    QvStartWipe(&guSlideWipe, kEaseOut, kNetSlideSteps, 0, from, to, 0);
}

bool StepNetMenuSlide()
{
    // Zero here means the slide has ended; the x position then keeps the value of the last step.
    if (!QvIsWipeFinished(&guSlideWipe))
        return false;
    gnNetMenuX = QvGetWipeValue(guSlideWipe);
    return true;
}

void StopNetMenuSlide()
{
    QvStopWipe(&guSlideWipe);
}

void DrawNetMenuText(QV_MENU* menu, int x, int y, const char* text, int slot, int alignment)
{
    QV_FONT* font = menu->apFonts[slot];
    if (font != nullptr && d2d != nullptr && text != nullptr)
        QvPrintText(x, y, text, font, &d2d->BackSurface, menu->apColours[slot], alignment);
}

void DrawNetMenuItem(QV_MENU* menu, QV_MENU_ITEM* item, std::int32_t y, const char* text, BYTE current)
{
    if (d2d == nullptr || d2d->Width == 0)
        return;
    // At rest the offset is 0 and the item is centred at half the width; with x at 650 on a 640
    // pixel screen the result is 612 * 65536 / 640 + 32768 = 95436, past the right edge.
    const std::int32_t x = (gnNetMenuX - kNetMenuRestX) * QV_FIXED_ONE / static_cast<std::int32_t>(d2d->Width) + kHalf;
    DrawMenuItemCentred(menu, item, x, y, text, current, ALIGN_TOP | ALIGN_CENTRE, nullptr, TRUE);
}

void SkipDisabledNetItems(QV_MENU* menu)
{
    // One pass at most, so with every item disabled a valid cursor ends where it began, and an
    // empty menu never reaches the division by the item count.
    for (int passed = 0; passed < menu->nItemCount; ++passed) {
        const int current = menu->nCurrentItem;
        if (current >= 0 && current < menu->nItemCount && menu->aItems[current].boEnabled)
            return;
        menu->nCurrentItem = (current + 1) % menu->nItemCount;
    }
}

void AskNetMenuMove(QV_MENU* target)
{
    gpAskedMove = target;
    KeepAskingNetMenuMove();
}

void KeepAskingNetMenuMove()
{
    if (gpAskedMove == nullptr || gnFrontendTickState != TICK_INPUT)
        return;
    QvSetNextMenu(gpAskedMove);
    gpAskedMove = nullptr;
}

void ForgetNetMenuMove()
{
    gpAskedMove = nullptr;
}

PLAYER_INFO& LocalNetPlayer()
{
    return pGameInfo->aPlayers[0];
}

void NetPlayerNames(char* longName, int longSize, char* shortName, int shortSize, bool host)
{
    const PLAYER_INFO& player = LocalNetPlayer();
    // Car 5 becomes byte 106 on a host and 6 on a joining machine; NetPlayerCar undoes both.
    const int car = (player.uCarType & PLAYER_CAR_TYPE_MASK) + (host ? kHostCarBase : kJoinCarBase);
    std::snprintf(longName, static_cast<std::size_t>(longSize), "%c%.*s", static_cast<char>(car), kPlayerNameSize - 1,
                  player.szName);
    std::snprintf(shortName, static_cast<std::size_t>(shortSize), "%.*s", static_cast<int>(sizeof player.szShortName) - 1,
                  player.szShortName);
}

void TakeLocalNetPlayer()
{
    PLAYER_INFO& player = LocalNetPlayer();
    player.uActive = 1;
    player.uJoining = 0;
    player.uNetResult = 0;
}
