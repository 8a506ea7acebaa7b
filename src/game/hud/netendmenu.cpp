/*
 * Runs the menu on a network game's end-of-stage pages. NetEndMenu_Init resets five records and
 * links them for the host; NetEndMenu_Update then feeds keys to the chat line or moves between the
 * records, and DrawNetEndMenu shows the result. The country and stage records hold the next
 * choice: the host changes them and sends the change, while NetEndMenu_TakeChoice stores a choice
 * given from outside. When the host goes on, the choice is written into the game data first and
 * then sent from there, so the machines start from the same setup.
 */
#include "game/hud/netendmenu.h"

#include "common/gamedata.h"
#include "common/gameinfo.h"
#include "engine/3d/3dcap.h"
#include "engine/3d/pblt.h"
#include "engine/sys/display2d.h"
#include "engine/sys/input.h"
#include "engine/sys/keyrepeat.h"
#include "engine/sys/language.h"
#include "engine/sys/play.h"
#include "engine/sys/surf.h"
#include "engine/sys/text.h"
#include "game/flow/netchat.h"
#include "game/flow/netmsg.h"
#include "game/flow/netplay.h"
#include "game/hud/endpages.h"
#include "game/hud/endstage.h"
#include "host/win32/keyboard.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kSpecialProgressShift = 1;
constexpr BYTE kSpecialProgressMask = 0x07;
constexpr int kLastCountry = 7;
constexpr int kNoKey = -1;

enum Text {
    kTextQuit = 3,
    kTextNextStage = 5,
    kTextCountry = 36,
    kTextStage = 37,
    kTextFirstCountry = 60,
    kTextNextChoice = 318,
    kTextChat = 319,
};

constexpr BYTE kGold[4] = {240, 186, 0, 255};
constexpr BYTE kWhite[4] = {255, 255, 255, 255};
constexpr BYTE kShade[4] = {0, 0, 0, 128};
constexpr BYTE kDarkGrey[4] = {20, 20, 20, 255};
constexpr int kLeftTop = 0x11;
constexpr int kCentred = 0x12;

// Taken from gboNetHost in NetEndMenu_Init and used from then on, so the links and the buttons
// agree about the machine's part.
BOOL gboHost = FALSE;
bool gboFirstKey = true;
bool gboCursorShown = false;

NetMenuRecord& Record(int id)
{
    return gaNetMenuRecords[id];
}

NetMenuRecord* Link(int id)
{
    return &Record(id);
}

bool TimeTrial()
{
    return CurrentGameKind() == GAME_MODE_TIME_TRIAL;
}

// The host's chosen country and stage go to the others at once.
void SendChoice()
{
    const NetStageChoiceMsg message{NET_MSG_STAGE_CHOICE, static_cast<std::uint32_t>(Record(NETMENU_COUNTRY).nValue),
                                    static_cast<std::uint32_t>(Record(NETMENU_STAGE).nValue)};
    SendData(&message, sizeof message, QV_SEND_GUARANTEED_HIGH_PRIORITY, NET_TO_ALL);
}

// The country is limited first because the number of stages depends on it. With the country cut to
// one that has 6 stages, a stage index of 6 becomes 5.
void ClampChoice()
{
    std::int32_t& country = Record(NETMENU_COUNTRY).nValue;
    std::int32_t& stage = Record(NETMENU_STAGE).nValue;
    country = std::min(country, NetHighestCountry());
    stage = std::min(stage, NetStagesOfCountry(country) - 1);
}

void ChangeValue(NetMenuRecord& record, int step)
{
    if (record.uId == NETMENU_STAGE) {
        // Going down needs no clamp against the country, as a lower index stays within its stages.
        record.nValue = std::max(0, record.nValue + step);
        if (step > 0)
            ClampChoice();
    } else if (record.uId == NETMENU_COUNTRY) {
        record.nValue = std::clamp(record.nValue + step, 0, TimeTrial() ? kLastCountry : kLastCountry + 1);
        ClampChoice();
    }
}

// A link moves the selection; without one, a left or right step changes the current record's value
// instead. Up and down pass step 0, so they do nothing at the end of a column. Guests have no
// links and never stand on the country or stage, so their steps change nothing.
void Move(NetMenuRecord* link, int step)
{
    NetMenuRecord& current = Record(guNetMenuCurrent);
    if (link != nullptr) {
        // With the panel closed the choices are not drawn, so the selection may go to the two
        // buttons but not to a hidden record.
        if (gnNetMenuPanel || link->uId == NETMENU_QUIT || link->uId == NETMENU_NEXT_STAGE)
            guNetMenuCurrent = link->uId;
        return;
    }
    if (step == 0)
        return;
    const std::int32_t country = Record(NETMENU_COUNTRY).nValue;
    const std::int32_t stage = Record(NETMENU_STAGE).nValue;
    ChangeValue(current, step);
    // Compares both values, since a new country can also pull the stage down. A step stopped at a
    // limit sends nothing.
    if (Record(NETMENU_COUNTRY).nValue != country || Record(NETMENU_STAGE).nValue != stage)
        SendChoice();
}

std::uint8_t ButtonOfThisMachine()
{
    return gboHost ? NETMENU_NEXT_STAGE : NETMENU_QUIT;
}

// Escape opens and closes the panel, and Tab switches between the chat line and this machine's
// button while it is open. Keys are disabled on entering the chat and enabled on leaving it, so
// both ways out have to restore the flag. Opening the panel leaves the selection on its button.
void EscapeAndTab(int key)
{
    if (key == VK_ESCAPE) {
        if (gnNetMenuPanel) {
            gnNetMenuPanel = 0;
            guNetMenuCurrent = ButtonOfThisMachine();
            gEndStage.boKeysEnabled = TRUE;
        } else {
            gnNetMenuPanel = 1;
        }
    } else if (key == VK_TAB && gnNetMenuPanel) {
        if (guNetMenuCurrent == NETMENU_CHAT) {
            guNetMenuCurrent = ButtonOfThisMachine();
            gEndStage.boKeysEnabled = TRUE;
        } else {
            guNetMenuCurrent = NETMENU_CHAT;
            gEndStage.boKeysEnabled = FALSE;
        }
    }
}

// Does its work once: the flag is cleared here, so later calls return at once.
void CloseToJoiners()
{
    if (!gboSessionJoinable)
        return;
    AllowOthersToJoinSession(FALSE);
    gboSessionJoinable = FALSE;
}

// The next stage as the host chose it, sent to every machine in the fields the others take.
void SendNextStage()
{
    const GAME_DATA& data = *gpGame_Data;
    // The message starts zeroed, so the fields not set below go out as zero.
    NetGameSetupMsg message{};
    message.uType = NET_MSG_GAME_SETUP;
    NET_GAME_SETUP& setup = message.Setup;
    // The stage set goes into the slot of its own rally; the remainder keeps the index inside the
    // array.
    setup.aStageSets[RallyOf(data.uRallyStage) % kRallies] = data.StageSet;
    // The game kind and the stage counter share one byte, with the counter starting at bit 2.
    setup.uMode = static_cast<BYTE>((data.uMode & MODE_GAME_MASK) | (data.uStageCounter & STAGE_COUNTER_MASK) << 2);
    setup.uRallyStage = data.uRallyStage;
    setup.uArrangement = static_cast<BYTE>(((data.uMode & MODE_SUPER_SPECIAL_EVENT) ? ARRANGEMENT_SUPER_SPECIAL_EVENT : 0) |
                                           ((data.uMode & MODE_SECRET_STAGE_EVENT) ? ARRANGEMENT_SECRET_STAGE_EVENT : 0));
    setup.NetPlayers.uNetOptions = data.NetPlayers.uNetOptions;
    setup.NetPlayers.uNetRate = data.NetPlayers.uNetRate;
    SendData(&message, sizeof message, QV_SEND_GUARANTEED_HIGH_PRIORITY, NET_TO_ALL);
}

// One bit per stage, which must agree with StageCountOfCountry: 0x0F for 4 stages, 0x7F for 7 and
// 0x3F for 6.
BYTE StageMaskOfCountry(int country)
{
    if (country > kLastCountry)
        return 0x0F;
    return (country & 1) ? 0x7F : 0x3F;
}

// The stages of the country's rally: the stepping on between stages ends the rally at this count.
BYTE StageCountOfCountry(int country)
{
    if (country > kLastCountry)
        return 4;
    return (country & 1) ? 7 : 6;
}

// Works on the shared game data in place. A time trial takes the chosen country and stage, a
// finished rally starts the chosen country afresh, and in the middle of a rally the data is sent
// as it stands.
void GoOn()
{
    if (gboSessionJoinable) {
        CloseToJoiners();
        gboNetJoiningClosed = TRUE;
    }
    // Taken before the game data is changed below, because the end of the method still needs the
    // answer for the stage just driven.
    const bool finalStage = IsFinalStageOfRally() != 0;
    GAME_DATA& data = *gpGame_Data;
    const int country = Record(NETMENU_COUNTRY).nValue;
    if (TimeTrial()) {
        const int stage = Record(NETMENU_STAGE).nValue;
        // The country sits in the low four bits and the stage above them: country 3 and stage 2
        // give 0x23, with stage mask 1 << 2 = 4.
        data.uRallyStage = static_cast<BYTE>(country | stage << 4);
        data.StageSet.uStageMask = static_cast<BYTE>(1 << stage);
        data.uStageCounter &= static_cast<BYTE>(~STAGE_COUNTER_MASK);
    } else if (finalStage) {
        data.uRallyStage = static_cast<BYTE>(country | kNetNextRallyStage << 4);
        data.StageSet.uStageMask = StageMaskOfCountry(country);
        // Only the low four bits hold the count here; the upper four are carried over.
        data.StageSet.uStageCount =
            static_cast<BYTE>((data.StageSet.uStageCount & 0xF0) | StageCountOfCountry(country));
        data.uStageCounter &= static_cast<BYTE>(~STAGE_COUNTER_MASK);
        // Both event bits are cleared first, so an event does not carry over into an ordinary
        // rally. Country 8 sets the super special bit and country 9 sets both.
        data.uMode = static_cast<BYTE>((data.uMode & ~(MODE_SUPER_SPECIAL_EVENT | MODE_SECRET_STAGE_EVENT)) |
                                       (country == 8 || country == 9 ? MODE_SUPER_SPECIAL_EVENT : 0) |
                                       (country == 9 ? MODE_SECRET_STAGE_EVENT : 0));
    }
    // Must follow the changes above, since the message is filled from the game data.
    SendNextStage();
    if (finalStage && CurrentGameKind() == GAME_MODE_SINGLE_RALLY)
        RequestStageRestart();
    else
        StopEndStage();
}

void Act()
{
    if (guNetMenuCurrent == NETMENU_NEXT_STAGE && gboHost) {
        GoOn();
    } else if (guNetMenuCurrent == NETMENU_QUIT) {
        // A host that quits closes the session and tells the others before leaving; a guest just
        // leaves.
        if (gboHost) {
            CloseToJoiners();
            NetMsg_SendState(NET_MSG_END_STAGE_QUIT, QV_SEND_GUARANTEED_HIGH_PRIORITY, NET_TO_ALL);
        }
        EndStageQuit();
    }
}

void Box(int x, int y, int width, int height)
{
    QV_RECT box = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(width),
                   static_cast<std::int16_t>(height)};
    QvFillRect(nullptr, &box, QvCanAlphaTextures() ? kShade : kDarkGrey);
}

void Text(int x, int y, const char* text, int slot, const BYTE* colour, int alignment)
{
    // A font slot that holds null draws nothing.
    if (QV_FONT* font = *ResultFontSlot(slot))
        QvPrintText(x, y, text, font, &d2d->BackSurface, colour, alignment);
}

const BYTE* Lit(bool current)
{
    return current ? kGold : kWhite;
}

void DrawChat(int w, int h)
{
    // The number of chat lines left out on narrow screens. Skipping 13 lines at width 320 shrinks
    // the box from 250 to 120 pixels, and the typing line moves up from 230 to 100 to stay inside
    // it.
    const int k = w == 320 ? 13 : w == 512 ? 5 : 0;
    Box(w / 40, h / 8, w * 38 / 40, 250 - 10 * k);
    const bool current = guNetMenuCurrent == NETMENU_CHAT;
    Text(w / 40 + w * 38 / 80, h / 8 + 10, QvGetText(kTextChat), kTitleFont, Lit(current), kCentred);
    for (int i = k; i < kNetChatLines; ++i) {
        const NET_CHAT_LINE& line = gaNetChatLines[i];
        Text(w / 20, h / 8 + (i - k + 2) * 10, line.szText, kResultFont, Lit(line.uHighlight != 0), kLeftTop);
    }
    // Flips on each draw, so the cursor's blink rate follows the frame rate.
    gboCursorShown = !gboCursorShown;
    // Room for the typed text, the cursor character and the terminator.
    char typing[kNetChatInputChars + 2];
    std::snprintf(typing, sizeof typing, "%s%c", gszNetChatInput, gboCursorShown ? '.' : ' ');
    Text(w / 20, h / 8 + (20 - k + 3) * 10, typing, kResultFont, Lit(current), kLeftTop);
}

void DrawChoice(int w, int h)
{
    Box(w / 40, h * 70 / 100, w / 20 + 232, h * 20 / 100);
    // The value is used as an offset into the country texts, so it is limited before the lookup.
    const int country = std::clamp(Record(NETMENU_COUNTRY).nValue, 0, kNetLastCountry);
    const int stage = Record(NETMENU_STAGE).nValue;
    const bool onCountry = guNetMenuCurrent == NETMENU_COUNTRY;
    const bool onStage = guNetMenuCurrent == NETMENU_STAGE;
    Text(w / 40 + (w / 20 + 232) / 2, h * 75 / 100, QvGetText(kTextNextChoice), kTitleFont, Lit(onCountry || onStage),
         kCentred);
    char line[96];
    std::snprintf(line, sizeof line, "%s: %s", QvGetText(kTextCountry), QvGetText(kTextFirstCountry + country));
    Text(w / 20, h * 80 / 100, line, kResultFont, Lit(onCountry), kLeftTop);
    // Outside a time trial the country alone is chosen, so the stage line is left out.
    if (!TimeTrial())
        return;
    if (stage == kNetLastStage)
        std::snprintf(line, sizeof line, "%s: SS", QvGetText(kTextStage));
    else
        std::snprintf(line, sizeof line, "%s: %d", QvGetText(kTextStage), stage + 1);
    Text(w / 20, h * 85 / 100, line, kResultFont, Lit(onStage), kLeftTop);
}

}  // namespace

NetMenuRecord gaNetMenuRecords[kNetMenuRecords] = {};
std::uint8_t guNetMenuCurrent = NETMENU_CHAT;
std::int32_t gnNetMenuPanel = 1;

int NetHighestCountry()
{
    // The upper four bits count the open countries: 5 gives index 4, below 4 gives 3, and 8 or
    // more gives 7.
    const int open = pGameInfo->uProgress >> 4;
    if (open >= 8)
        return kLastCountry;
    return open < 4 ? 3 : open - 1;
}

int NetStagesOfCountry(int country)
{
    const int open = pGameInfo->uProgress >> 4;
    if (country < 0 || country > kLastCountry)
        return kNetLastStage + 1;
    // A country up to index 3 can be chosen before it is open, but then offers just its first
    // stage.
    if (open <= country)
        return 1;
    if (!(country & 1))
        return 6;
    // Odd countries gain a seventh stage once this three-bit progress is high enough: 1 for
    // country 1, 2 for country 3, 3 for country 5 and 4 for country 7.
    const int special = (pGameInfo->auBonus[0] >> kSpecialProgressShift) & kSpecialProgressMask;
    return special >= (country + 2) / 2 ? 7 : 6;
}

void NetEndMenu_Init()
{
    gboHost = gboNetHost;
    gboFirstKey = true;
    gnNetMenuPanel = 1;
    ClearNetChat();
    guNetMenuCurrent = NETMENU_CHAT;
    for (int id = 0; id < kNetMenuRecords; ++id)
        gaNetMenuRecords[id] = NetMenuRecord{static_cast<std::uint8_t>(id), 0, nullptr, nullptr, nullptr, nullptr};
    Record(NETMENU_COUNTRY).nValue = CurrentCountry();
    Record(NETMENU_STAGE).nValue = CurrentStageIndex();
    // Guests keep the null links, which is what stops them from reaching the choices.
    if (!gboHost)
        return;
    // A time trial links country, stage and buttons in a column, and a finished rally leaves out
    // the stage. In the middle of a rally neither is linked, so the host has just the two buttons.
    if (TimeTrial()) {
        Record(NETMENU_COUNTRY).pDown = Link(NETMENU_STAGE);
        Record(NETMENU_STAGE).pUp = Link(NETMENU_COUNTRY);
        Record(NETMENU_STAGE).pDown = Link(NETMENU_NEXT_STAGE);
        Record(NETMENU_NEXT_STAGE).pUp = Link(NETMENU_STAGE);
        Record(NETMENU_QUIT).pUp = Link(NETMENU_STAGE);
    } else if (IsFinalStageOfRally()) {
        Record(NETMENU_COUNTRY).pDown = Link(NETMENU_NEXT_STAGE);
        Record(NETMENU_NEXT_STAGE).pUp = Link(NETMENU_COUNTRY);
        Record(NETMENU_QUIT).pUp = Link(NETMENU_COUNTRY);
    }
    Record(NETMENU_NEXT_STAGE).pRight = Link(NETMENU_QUIT);
    Record(NETMENU_QUIT).pLeft = Link(NETMENU_NEXT_STAGE);
}

std::int32_t NetEndMenu_Update(std::int32_t kind)
{
    int shift = 0;
    const int key = ReadMenuKey(&shift);
    // A key still held when the menu opens is ignored until no key is down, so it cannot act here
    // by accident.
    if (gboFirstKey && QvGetPressedKey(nullptr) != kNoKey)
        return kind;
    gboFirstKey = false;
    // Escape and Tab are kept from the chat because they steer the menu. Typing is handled before
    // EscapeAndTab, so the key goes to the line that was current when it was pressed.
    if (guNetMenuCurrent == NETMENU_CHAT && key != VK_ESCAPE && key != VK_TAB)
        NetChatTypingKeys(key, shift);
    EscapeAndTab(key);
    // Read after EscapeAndTab, which may have changed the selection.
    NetMenuRecord& current = Record(guNetMenuCurrent);
    if (gEndStage.boLeftPressed)
        Move(current.pLeft, -1);
    if (gEndStage.boRightPressed)
        Move(current.pRight, 1);
    if (gEndStage.boUpPressed)
        Move(current.pUp, 0);
    if (gEndStage.boDownPressed)
        Move(current.pDown, 0);
    if (gEndStage.boReturnPressed)
        Act();
    return kind;
}

// Stores the values without limiting them and without sending anything back.
void NetEndMenu_TakeChoice(int country, int stage)
{
    Record(NETMENU_COUNTRY).nValue = country;
    Record(NETMENU_STAGE).nValue = stage;
}

void DrawNetEndMenu()
{
    if (d2d == nullptr)
        return;
    const int w = static_cast<int>(d2d->Width);
    const int h = static_cast<int>(d2d->Height);
    QvSetTextBlitOrder(BLIT_TO_FRONT);
    if (gnNetMenuPanel) {
        DrawChat(w, h);
        if (TimeTrial() || IsFinalStageOfRally())
            DrawChoice(w, h);
    }
    if (gboHost)
        Text(w / 4, h * 95 / 100, QvGetText(kTextNextStage), kResultFont, Lit(guNetMenuCurrent == NETMENU_NEXT_STAGE),
             kCentred);
    // A guest has no next-stage button, so its quit text stands in the middle.
    Text(gboHost ? w * 3 / 4 : w / 2, h * 95 / 100, QvGetText(kTextQuit), kResultFont,
         Lit(guNetMenuCurrent == NETMENU_QUIT), kCentred);
    // Restores the order for the text drawn after the menu.
    QvSetTextBlitOrder(BLIT_TO_MIDDLE);
}
