/*
 * Gathers the players of a session before a race: the host picks country and stage and starts, and
 * the joining machines follow its choice. Each pass of the handler runs either the host's tick or
 * the joiner's, which refreshes the player list and takes at most one message, and then handles
 * the chat keys. A joiner queries the host until it is answered and only then follows its choices.
 * What the tick gathers goes into one shared record that drawing copies under a no-interrupt
 * scope. Opening the menu resets that record and the flags before the first tick.
 */
#include "frontend/netstaging.h"

#include "common/gamedata.h"
#include "common/gameinfo.h"
#include "engine/sys/display2d.h"
#include "engine/sys/language.h"
#include "engine/sys/play.h"
#include "engine/sys/surf.h"
#include "engine/sys/text.h"
#include "engine/sys/timer.h"
#include "frontend/carselect.h"
#include "frontend/frontend.h"
#include "frontend/menupictures.h"
#include "frontend/menutree.h"
#include "frontend/netchatbox.h"
#include "frontend/netmenus.h"
#include "frontend/screenwipe.h"
#include "frontend/setupmenus.h"
#include "frontend/widgets.h"
#include "game/flow/netmsg.h"
#include "game/flow/netplay.h"
#include "game/hud/netendmenu.h"
#include "host/win32/keyboard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

enum Text {
    kTextRally = 1,
    kTextStage = 2,
    kTextTimeTrial = 120,
    kTextCountry = 205,
    kTextTitle = 216,
    kTextGo = 217,
    kTextHostWaiting = 220,
    kTextJoinWaiting = 221,
    kTextHostRacing = 252,
};

constexpr int kCars = FRONTEND_CARS;
// Stages count from 0, so index 5 is shown as 6 and index 6 as SS.
constexpr int kLastStageShown = 5;
constexpr int kTypeX = 540;
constexpr int kTypeY = 57;
constexpr int kLineX = 91;
constexpr int kStageLineY = 83;
constexpr int kWaitingY = 334;
constexpr int kNameX = 156;
constexpr int kCarX = 320;
constexpr int kFirstRowY = 127;
constexpr int kRowStep = 25;
constexpr int kBadgeLeftX = 95;
constexpr int kBadgeRightX = 492;
constexpr int kFirstBadgeY = 124;
constexpr int kBadgeWidth = 45;
constexpr int kBadgeHeight = 23;
constexpr int kItemX = 53;
constexpr int kStripMargin = 5;
constexpr int kStripAbove = 1;
constexpr int kStripHeight = 20;
constexpr int kGoX = 538;
constexpr int kLeftTop = 0x11;
constexpr int kCentredTop = 0x12;
constexpr int kRightTop = 0x13;
constexpr std::int32_t kTitleDrop = 3277;
constexpr int kLineSize = 64;

struct BADGE {
    std::int16_t x, y;
};
// The top left corner of each car's badge in the logo sheet, indexed by car number. Some cars
// share a badge: 4, 5 and 10 all use the corner 0, 0.
constexpr BADGE kBadges[kCars] = {
    {0, 29}, {0, 85}, {0, 198}, {0, 113}, {0, 0}, {0, 0}, {53, 0}, {0, 142}, {0, 57}, {0, 170}, {0, 0}, {0, 226},
    {53, 29}, {0, 170},
};

// What the tick keeps and the drawing copies.
struct STAGING {
    // Set when the menu opens and cleared when the session is lost; without it the handler does no
    // tick and only the background and title are drawn.
    BOOL boActive;
    // Set once the menu is on its way out. It stops further ticks, hides the player list and keeps
    // a joiner from leaving the session twice.
    BOOL boLeaving;
    int nPlayers;
    char aszNames[kNetStagingPlayers][kNetStagingNameSize];
    char szHostType[kLineSize];
    char szJoinType[kLineSize];
    char szCountryLine[kLineSize];
    char szStageLine[kLineSize];
};

STAGING gStaging = {};
// Cleared on the way to the lobby, so this menu takes no further message after the decision to
// move on.
BOOL gboReceiving = FALSE;
BOOL gboFirstPass = FALSE;
// The choice last sent to the players. The host's tick sends only when the items differ from it,
// and a newcomer is answered from it.
int gnSentCountry = 0;
int gnSentStage = 0;

bool Host()
{
    return gboNetHost != FALSE;
}

bool TimeTrial()
{
    return (pGameInfo->uMode & MODE_GAME_MASK) == GAME_MODE_TIME_TRIAL;
}

int OpenCountries()
{
    // The count sits in the upper four bits: a progress of 0x52 means 5 open countries.
    return pGameInfo->uProgress >> 4;
}

// The countries the host's country item steps through: a time trial offers at least the first
// four, as its set-up does; a rally only those open at every skill level.
int CountryChoices()
{
    // With 2 countries open this gives 4, with 6 it gives 6, and with 9 it gives 8.
    const int open = OpenCountries();
    return open >= 8 ? 8 : open >= 4 ? open : 4;
}

int OfferedCountries()
{
    return TimeTrial() ? CountryChoices() : OpenCountries();
}

const NET_SESSION_ENTRY& JoinedSession()
{
    // Clamped so that a stray index still yields an entry of the list.
    return gaNetSessions[std::clamp(gnNetJoinedSession, 0, kNetSessionItems - 1)];
}

// A joining machine shows the host's game, which need not be the one it set up itself.
bool JoinedTimeTrial()
{
    return JoinedSession().Info.uMode == kNetSessionTimeTrial;
}

const char* GameType(bool timeTrial)
{
    return QvGetText(timeTrial ? kTextTimeTrial : kTextRally);
}

void FormatCountryLine(char* line, int country)
{
    // The number may come from a message or a session name, so one outside the table falls back to
    // the first country's name.
    const int text = country >= 0 && country < COUNTRIES ? COUNTRY_INFO[country].uNameText : COUNTRY_INFO[0].uNameText;
    std::snprintf(line, kLineSize, "%s: %s", QvGetText(kTextCountry), QvGetText(text));
}

void FormatStageLine(char* line, int stage)
{
    if (stage > kLastStageShown)
        std::snprintf(line, kLineSize, "%s: SS", QvGetText(kTextStage));
    else
        std::snprintf(line, kLineSize, "%s: %d", QvGetText(kTextStage), stage + 1);
}

int HighestTickedStage(BYTE mask)
{
    // Searches from the top down: a mask of 22 has bits 1, 2 and 4 set and gives 4. An empty mask
    // gives 0, the same as stage 0 alone.
    for (int stage = 6; stage >= 0; --stage) {
        if (mask & (1 << stage))
            return stage;
    }
    return 0;
}

void RefreshPlayers()
{
    EnumeratePlayers();
    // The session may report more players than the record has rows for; those beyond are not
    // listed.
    const int count = std::clamp(GetNumPlayers(), 0, kNetStagingPlayers);
    QvNoInterruptScope section;
    gStaging.nPlayers = count;
    for (int i = 0; i < count; ++i) {
        const char* name = GetPlayerShortName(i);
        std::snprintf(gStaging.aszNames[i], kNetStagingNameSize, "%s", name != nullptr ? name : "");
    }
}

void SendStageChoice(int country, int stage)
{
    const NetStageChoiceMsg message{NET_MSG_STAGE_CHOICE, static_cast<std::uint32_t>(country),
                                    static_cast<std::uint32_t>(stage)};
    SendData(&message, sizeof message, QV_SEND_GUARANTEED, NET_TO_ALL);
}

void AllowJoining(BOOL allow)
{
    // The flag follows only a successful call, so after a failure the host's tick sees the old
    // state and tries again.
    if (AllowOthersToJoinSession(allow))
        gboSessionJoinable = allow;
}

void CloseOpenLink()
{
    if (gnNetLinkState != 0 && CloseLink())
        gnNetLinkState = 0;
}

// The player is destroyed while the link is still open, since it belongs to that session. The move
// is asked for rather than set, because this also runs from a tick in which the front end may not
// take it; the handler repeats it.
void LeaveSession(QV_MENU* menu)
{
    QvSetMenuInputs(menu, 0, 0, 0, 0);
    gStaging.boLeaving = TRUE;
    DestroyPlayer(LocalNetPlayer().uPlayerId);
    CloseOpenLink();
    AskNetMenuMove(&NetConnectionMenu);
}

void KeepHostLimits(QV_MENU* menu)
{
    QV_MENU_ITEM* country = QvGetMenuItem(menu, kNetCountryItem);
    QV_MENU_ITEM* stage = QvGetMenuItem(menu, kNetStageItem);
    if (country == nullptr || stage == nullptr)
        return;
    // A rally limits the country item to the open countries, with at least one so that the clamp
    // below has a valid range. It replaces the wider count set when the menu opens.
    if (!TimeTrial()) {
        country->nValueCount = std::clamp(OpenCountries(), 1, RALLY_COUNTRIES);
        country->nValue = std::clamp(country->nValue, 0, country->nValueCount - 1);
        return;
    }
    // In a time trial the number of stages depends on the country, so a stage chosen for one
    // country is pulled back into range after a change to another.
    stage->nValueCount = NetStagesOfCountry(country->nValue);
    stage->nValue = std::clamp(stage->nValue, 0, stage->nValueCount - 1);
}

// One message a tick, from the players or the session.
void HostReceives()
{
    NET_INCOMING incoming;
    const NET_RECEIVED received = NetMsg_Receive(&incoming);
    if (received == NET_RECEIVED_SYSTEM) {
        // A new player missed the earlier sends, so the current choice goes out again.
        if (incoming.uSystemType == DPSYS_CREATEPLAYERORGROUP)
            SendStageChoice(gnSentCountry, gnSentStage);
        else
            HandleSessionDescMessage(incoming.pData, incoming.uSize);
    } else if (received == NET_RECEIVED_GAME) {
        if (incoming.Message.uType == NET_MSG_CHAT) {
            AddNetChatLine(incoming.Message.Chat.szText, 1);
        } else if (incoming.Message.uType == NET_MSG_HOST_QUERY) {
            // The staging answer goes out before the choice, because a joiner that has not been
            // answered yet ignores stage choices.
            NetMsg_SendState(NET_MSG_HOST_STAGING, QV_SEND_GUARANTEED_HIGH_PRIORITY, NET_TO_ALL);
            SendStageChoice(gnSentCountry, gnSentStage);
        }
    }
}

void HostTick(QV_MENU* menu)
{
    // The limits come first so that the values read below are already in range and no impossible
    // choice is sent.
    KeepHostLimits(menu);
    const int country = QvGetMenuItemValue(menu, kNetCountryItem);
    // A rally has no stage item to choose with, so its stage counts as 0 and never triggers a
    // send.
    const int stage = TimeTrial() ? QvGetMenuItemValue(menu, kNetStageItem) : 0;
    if (country != gnSentCountry || stage != gnSentStage) {
        gnSentCountry = country;
        gnSentStage = stage;
        SendStageChoice(country, stage);
    }
    RefreshPlayers();
    const int players = GetNumPlayers();
    // Both branches also test the current state, so the session is changed only when the player
    // count crosses the limit and not at every tick.
    if (players > kNetPlayers && gboSessionJoinable)
        AllowJoining(FALSE);
    else if (players <= kNetPlayers && !gboSessionJoinable)
        AllowJoining(TRUE);
    if (gboReceiving)
        HostReceives();
    // Starting needs a second player, and the item stays hidden while the host is typing in the
    // chat.
    const bool go = players > 1 && gboNetChatClosed;
    QvSetMenuItemEnabled(menu, kNetGoItem, go ? 1 : 0);
    QvSetMenuItemVisible(menu, kNetGoItem, go ? 1 : 0);
}

void JoinerAnswered(const NET_MESSAGE& message)
{
    if (message.uType == NET_MSG_HOST_GOES) {
        gboReceiving = FALSE;
        AskNetMenuMove(&NetLobbyMenu);
    } else if (message.uType == NET_MSG_CHAT) {
        AddNetChatLine(message.Chat.szText, 1);
    } else if (message.uType == NET_MSG_STAGE_CHOICE) {
        QvNoInterruptScope section;
        FormatCountryLine(gStaging.szCountryLine, static_cast<int>(message.StageChoice.uCountry));
        // In a rally the stage line stays empty.
        if (JoinedTimeTrial())
            FormatStageLine(gStaging.szStageLine, static_cast<int>(message.StageChoice.uStage));
    }
}

void JoinerWaiting(QV_MENU* menu, const NET_MESSAGE& message)
{
    switch (message.uType) {
    // The host has started without having answered this machine, so it cannot take part and leaves
    // the session.
    case NET_MSG_GAME_SETUP:
    case NET_MSG_HOST_GOES:
        LeaveSession(menu);
        break;
    // The race is already running. Both flags are set, and JoinerTick then moves this machine on
    // to the lobby in the same tick.
    case NET_MSG_HOST_RACING:
        gboNetHostAnswered = TRUE;
        gboNetHostInGame = TRUE;
        break;
    case NET_MSG_HOST_STAGING:
        // From the next message on JoinerAnswered takes over, and the drawing begins to show the
        // players.
        gboNetHostAnswered = TRUE;
        gboNetHostInGame = FALSE;
        break;
    default:
        break;
    }
}

// What a joining machine takes only from the session's host: its set-up and its lead into the
// lobby (the host has started), its answer from the staging menu and its stage choice. That the
// race runs is answered by every machine racing in it, host or not.
bool HostsMessage(std::uint32_t type)
{
    return type == NET_MSG_GAME_SETUP || type == NET_MSG_HOST_GOES || type == NET_MSG_HOST_STAGING ||
           type == NET_MSG_STAGE_CHOICE;
}

void JoinerReceives(QV_MENU* menu)
{
    NET_INCOMING incoming;
    const NET_RECEIVED received = NetMsg_Receive(&incoming);
    if (received == NET_RECEIVED_SYSTEM) {
        const DWORD type = incoming.uSystemType;
        // DirectPlay sends DPSYS_HOST to the machine that becomes host after the old one has gone.
        // Either message means the session's host is lost, so a joiner leaves rather than taking
        // over.
        if (type == DPSYS_SESSIONLOST || type == DPSYS_HOST) {
            gStaging.boActive = FALSE;
            LeaveSession(menu);
        } else {
            HandleSessionDescMessage(incoming.pData, incoming.uSize);
        }
    } else if (received == NET_RECEIVED_GAME) {
        // The sender is checked before either phase sees the message, so another player cannot
        // start the race or change the stage in the host's name.
        if (HostsMessage(incoming.Message.uType) && !NetMsg_FromSessionHost(incoming.uFrom, incoming.Message.uType))
            return;
        if (gboNetHostAnswered)
            JoinerAnswered(incoming.Message);
        else
            JoinerWaiting(menu, incoming.Message);
    }
}

void JoinerTick(QV_MENU* menu)
{
    if (!gboNetJoined)
        return;
    RefreshPlayers();
    // Repeated at every tick until some answer arrives, so a host that is not yet taking messages
    // is still reached later.
    if (!gboNetHostAnswered)
        NetMsg_SendState(NET_MSG_HOST_QUERY, QV_SEND_GUARANTEED_HIGH_PRIORITY, NET_TO_ALL);
    if (gboReceiving)
        JoinerReceives(menu);
    // Testing and clearing gboReceiving makes this request happen once, although the in-game flag
    // stays set.
    if (gboNetHostInGame && gboReceiving) {
        gboReceiving = FALSE;
        AskNetMenuMove(&NetLobbyMenu);
    }
}

void ShowGoItem(QV_MENU* menu, bool shown)
{
    QvSetMenuItemEnabled(menu, kNetGoItem, shown ? 1 : 0);
    QvSetMenuItemVisible(menu, kNetGoItem, shown ? 1 : 0);
}

void ChatKeys(QV_MENU* menu)
{
    const int key = GetFrontendMenuKey();
    if (!TakeNetChatLatch())
        return;
    if (!gboNetChatClosed && key != VK_TAB)
        NetChatTypingKeys(key, GetFrontendMenuKeyShift());
    if (key != VK_TAB)
        return;
    ResetNetChatLatch();
    // Emptied both on opening and on closing, so an unsent line is dropped and does not reappear
    // next time.
    gszNetChatInput[0] = '\0';
    if (gboNetChatClosed) {
        gboNetChatClosed = FALSE;
        // While the chat is open the host's items must not react to the keys being typed, so the
        // first three inputs are switched off and the start item is hidden.
        if (Host()) {
            QvSetMenuInputs(menu, 0, 0, 0, 1);
            ShowGoItem(menu, false);
        }
    } else {
        gboNetChatClosed = TRUE;
        if (Host() && GetNumPlayers() > 1) {
            ShowGoItem(menu, true);
            QvSetMenuInputs(menu, 1, 1, 1, 1);
        }
    }
}

void DrawBadge(int car, int x, int y)
{
    QV_SURFACE* sheet = MenuPicture(PIC_NETLOGOS);
    // The car number comes from another machine's player name, so it is checked before it indexes
    // the badge table.
    if (sheet == nullptr || car < 0 || car >= kCars || d2d == nullptr)
        return;
    QV_RECT source = {kBadges[car].x, kBadges[car].y, kBadgeWidth, kBadgeHeight};
    QV_RECT target = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), kBadgeWidth, kBadgeHeight};
    QvBlitPC(sheet, &source, &d2d->BackSurface, &target, 0, 0, FALSE, 0);
}

void DrawPlayers(QV_MENU* menu, const STAGING& staging, bool answered, bool closed)
{
    const int x = gnNetMenuX - kNetMenuRestX;
    if (Host()) {
        DrawNetMenuText(menu, x + kTypeX, kTypeY, staging.szHostType, QV_MENU_NORMAL, kRightTop);
    } else {
        DrawNetMenuText(menu, x + kTypeX, kTypeY, staging.szJoinType, QV_MENU_NORMAL, kRightTop);
        DrawNetMenuText(menu, x + kLineX, kTypeY, staging.szCountryLine, QV_MENU_NORMAL, kLeftTop);
        DrawNetMenuText(menu, x + kLineX, kStageLineY, staging.szStageLine, QV_MENU_NORMAL, kLeftTop);
    }
    // The open chat takes the place of the player list.
    if (!closed || (!Host() && !answered))
        return;
    if (staging.nPlayers < kNetStagingPlayers) {
        if (Host())
            DrawNetMenuText(menu, x + kLineX, kWaitingY, QvGetText(kTextHostWaiting), QV_MENU_NORMAL, kLeftTop);
        else if (d2d != nullptr)
            DrawNetMenuText(menu, static_cast<int>(d2d->Width) / 2 + x, kWaitingY, QvGetText(kTextJoinWaiting),
                            QV_MENU_NORMAL, kCentredTop);
    }
    for (int i = 0; i < staging.nPlayers; ++i) {
        const char* name = staging.aszNames[i];
        // The first byte of a listed name holds the car, so the text printed starts at the second.
        // An empty name is printed as it is, since there is nothing after its terminator.
        const int car = NetPlayerCar(name);
        const int y = kFirstRowY + kRowStep * i;
        DrawNetMenuText(menu, x + kNameX, y, name[0] != '\0' ? name + 1 : name, QV_MENU_NORMAL, kLeftTop);
        if (car < 0)
            continue;
        DrawNetMenuText(menu, x + kCarX, y, CarFullName(car), QV_MENU_NORMAL, kLeftTop);
        DrawBadge(car, kBadgeLeftX, kFirstBadgeY + kRowStep * i);
        DrawBadge(car, kBadgeRightX, kFirstBadgeY + kRowStep * i);
    }
}

// A pixel place of the menus' design as a fraction of the screen that converts back to the same
// pixel.
std::int32_t PixelFraction(int pixel, DWORD size)
{
    const auto span = static_cast<std::int32_t>(size);
    // Rounding up is what makes the pixel survive: 53 of 640 gives 5428, which converts back to
    // 53, while rounding down gives 5427, which converts back to 52.
    return (pixel * QV_FIXED_ONE + span - 1) / span;
}

// An item of the staging menu at a pixel place of the menus' design, with the network menus'
// item widget. Its strip, when current, stands a pixel above the line and reaches five pixels
// past the text on either side, whichever way the text is aligned.
void DrawStagingItem(QV_MENU* menu, QV_MENU_ITEM* item, int x, int y, const char* text, BYTE current, int alignment)
{
    if (d2d == nullptr || d2d->Width == 0 || d2d->Height == 0)
        return;
    if (current) {
        QV_FONT* font = menu->apFonts[MenuItemState(menu, item)];
        const int width = font != nullptr ? QvStringLength(text, font) : 0;
        // The strip starts at the text's left edge: right-aligned text 40 wide at x 538 starts at
        // 498, so the strip runs from 493 for 50 pixels.
        const int left = (alignment & 0x0F) == ALIGN_RIGHT ? x - width : x;
        StretchHighlight(left - kStripMargin, y - kStripAbove, width + 2 * kStripMargin, kStripHeight);
    }
    // Passed as not current, because the strip has already been drawn above.
    DrawMenuItemCentred(menu, item, PixelFraction(x, d2d->Width), PixelFraction(y, d2d->Height), text, FALSE,
                        alignment, nullptr, FALSE);
}

}  // namespace

// Chooses how a joiner treats messages: JoinerWaiting until the host's state is known,
// JoinerAnswered afterwards.
BOOL gboNetHostAnswered = FALSE;
// Atomic because the drawing reads it outside the scope in which it copies the rest.
std::atomic<BOOL> gboNetHostInGame{FALSE};

int NetPlayerCar(const char* longName)
{
    if (longName == nullptr || longName[0] == '\0')
        return -1;
    // Read as unsigned so that bytes above 127 do not turn negative. Bytes 106 and 6 both give car
    // 5; a byte of 100 gives 99, which is rejected unless there are that many cars.
    int car = static_cast<unsigned char>(longName[0]);
    if (car > 100)
        car -= 100;
    car -= 1;
    return car >= 0 && car < kCars ? car : -1;
}

void NetStagingMenu_Initialise(QV_MENU* menu, BYTE leftByBack)
{
    const int country = RallyOf(pGameInfo->uRallyStage);
    if (Host()) {
        // The country kept in the game record may not be on offer in this mode; the host then
        // starts at country 0 and stage 0.
        const bool open = country < OfferedCountries();
        if (QV_MENU_ITEM* item = QvGetMenuItem(menu, kNetCountryItem))
            item->nValue = open ? country : 0;
        if (QV_MENU_ITEM* item = QvGetMenuItem(menu, kNetStageItem))
            item->nValue = open ? HighestTickedStage(pGameInfo->aStageSets[country].uStageMask) : 0;
    }
    {
        QvNoInterruptScope section;
        gStaging = STAGING{};
        const NET_SESSION_ENTRY& joined = JoinedSession();
        std::snprintf(gStaging.szJoinType, kLineSize, "%s", GameType(JoinedTimeTrial()));
        FormatCountryLine(gStaging.szCountryLine, joined.Info.uCountry);
        if (JoinedTimeTrial()) {
            // Until the host's first choice arrives, the line shows the highest stage flagged in
            // the session's name: flags 1 and 4 set give stage index 4, shown as 5.
            int highest = 0;
            for (int flag = 0; flag < kNetSessionStageFlags; ++flag) {
                if (joined.Info.anStageFlags[flag])
                    highest = flag;
            }
            FormatStageLine(gStaging.szStageLine, highest);
        }
        std::snprintf(gStaging.szHostType, kLineSize, "%s", GameType(TimeTrial()));
        gStaging.boActive = TRUE;
    }
    gnSentCountry = 0;
    gnSentStage = 0;
    gboNetHostInGame = FALSE;
    gboNetHostAnswered = FALSE;
    // Lets the handler switch the inputs on exactly once. They stay off until then.
    gboFirstPass = TRUE;
    ClearNetChat();
    gboNetChatClosed = TRUE;
    gboReceiving = TRUE;
    ForgetNetMenuMove();
    ResetNetChatLatch();
    QvSetMenuParent(menu, &NetConnectionMenu);
    QvSetMenuItemSubmenu(menu, kNetGoItem, &NetLobbyMenu);
    ShowGoItem(menu, false);
    const bool host = Host();
    QvSetMenuItemEnabled(menu, kNetStageItem, host && TimeTrial() ? 1 : 0);
    QvSetMenuItemVisible(menu, kNetStageItem, host && TimeTrial() ? 1 : 0);
    QvSetMenuItemEnabled(menu, kNetCountryItem, host ? 1 : 0);
    QvSetMenuItemVisible(menu, kNetCountryItem, host ? 1 : 0);
    if (QV_MENU_ITEM* item = QvGetMenuItem(menu, kNetCountryItem))
        item->nValueCount = CountryChoices();
    gnNetMenuX = kNetMenuRestX;
    QvSetMenuInputs(menu, 0, 0, 0, 0);
}

void NetStagingMenu_Handler(QV_MENU* menu)
{
    // Must come before the early return: a menu that is leaving does no more ticks but still has
    // to repeat its request until it is taken.
    KeepAskingNetMenuMove();
    if (!gStaging.boActive || gStaging.boLeaving)
        return;
    // Done only on the first pass without a slide, otherwise each tick would overwrite the inputs
    // that the chat keys switch.
    if (!StepNetMenuSlide() && gboFirstPass) {
        gboFirstPass = FALSE;
        if (Host())
            QvSetMenuInputs(menu, 1, 1, 1, 1);
        else
            QvSetMenuInputs(menu, 0, 0, 0, 1);
    }
    if (Host())
        HostTick(menu);
    else
        JoinerTick(menu);
    // Tested again because the tick itself may just have left the session.
    if (!gStaging.boLeaving)
        ChatKeys(menu);
}

void NetStagingMenu_Draw(QV_MENU* menu)
{
    // Working from a copy keeps the scope short and gives the whole frame one consistent set of
    // names and lines.
    STAGING staging;
    bool answered = false;
    bool closed = true;
    {
        QvNoInterruptScope section;
        staging = gStaging;
        answered = gboNetHostAnswered != FALSE;
        closed = gboNetChatClosed != FALSE;
    }
    DrawNetworkBackground();
    // Centred on the screen's top edge the title would be cut in half: it stands on the
    // background's top band instead, above the first line of text.
    const auto* place = static_cast<const MENU_CANVAS_POSITION*>(menu->pUserData);
    // With the canvas at the middle of the screen, 32768, the title lands at 3277, about 24 lines
    // down on 480.
    if (place != nullptr)
        DrawMenuTitle(menu, place->x, place->y - QV_FIXED_ONE / 2 + kTitleDrop, QvGetText(kTextTitle), kCentredTop);
    // A joiner sees the players only once the host has answered from its staging menu; on the way
    // to a running race it sees just the background and title.
    const bool shown = Host() || (answered && !gboNetHostInGame);
    if (!staging.boActive || !shown)
        return;
    // The chat box slides out with the menu; the player list is gone as soon as the menu is left.
    if (!staging.boLeaving)
        DrawPlayers(menu, staging, answered, closed);
    DrawNetChat(menu);
}

void NetStagingMenu_Exit(QV_MENU* menu, BYTE leftByBack)
{
    if (!Host()) {
        // A joiner going on to the lobby keeps its session; only Back gives it up, unless the
        // leaving was already done by a message.
        if (leftByBack && !gStaging.boLeaving)
            LeaveSession(menu);
        return;
    }
    QvSetMenuInputs(menu, 0, 0, 0, 0);
    gStaging.boLeaving = TRUE;
    if (leftByBack) {
        CloseOpenLink();
        QvSetNextMenu(&NetConnectionMenu);
        return;
    }
    StartNetMenuSlide(kNetMenuRestX, kNetMenuAwayX);
    // A rally is closed to newcomers once the host goes; a time trial keeps whatever state it had.
    if (!TimeTrial() && gboSessionJoinable)
        AllowJoining(FALSE);
    EnumeratePlayers();
    pGameInfo->NetPlayers.uNetOptions = 0;
    const int country = QvGetMenuItemValue(menu, kNetCountryItem);
    int stage = 0;
    if (TimeTrial()) {
        stage = QvGetMenuItemValue(menu, kNetStageItem);
        // A time trial runs a single stage, so the mask is replaced by one bit: stage 4 gives 16.
        pGameInfo->aStageSets[country].uStageMask = static_cast<BYTE>(1 << stage);
    }
    // The country takes the low four bits and the stage the next ones: country 3 with stage 4
    // gives 0x43.
    pGameInfo->uRallyStage = static_cast<BYTE>(country | stage << 4);
    gboReceiving = FALSE;
    // The set-up is copied into the game data only if the start message was sent.
    if (NetMsg_SendState(NET_MSG_HOST_GOES, QV_SEND_GUARANTEED, NET_TO_ALL))
        CopyFrontendDataToGameData(pGameInfo, gpGame_Data);
}

void NetStagingMenu_Close(QV_MENU* menu)
{
    // The slide started by the exit may still be running when the menu closes.
    StopNetMenuSlide();
}

void NetStagingMenu_DrawGoItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    DrawStagingItem(menu, item, kGoX, kWaitingY, QvGetText(kTextGo), current, kRightTop);
}

void NetStagingMenu_DrawCountryItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    char line[kLineSize];
    // Formatted from the item itself, so the host sees a change at once, before the tick has sent
    // it.
    FormatCountryLine(line, item->nValue);
    DrawStagingItem(menu, item, gnNetMenuX - kNetMenuRestX + kItemX, kTypeY, line, current, kLeftTop);
}

void NetStagingMenu_DrawStageItem(QV_MENU* menu, QV_MENU_ITEM* item, BYTE current)
{
    // The stage item means nothing in a rally.
    if (!TimeTrial())
        return;
    char line[kLineSize];
    FormatStageLine(line, item->nValue);
    DrawStagingItem(menu, item, gnNetMenuX - kNetMenuRestX + kItemX, kStageLineY, line, current, kLeftTop);
}

void GetNetStagingStageLine(char* line, int size)
{
    // Copied under the scope because the tick may be rewriting the line; a result too long for the
    // caller's buffer is cut short.
    QvNoInterruptScope section;
    std::snprintf(line, static_cast<std::size_t>(size), "%s", gStaging.szStageLine);
}
