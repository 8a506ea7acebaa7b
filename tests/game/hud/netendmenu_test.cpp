// The network end-of-stage menu: its records linked as the machine's part and the stage allow,
// moving between them with the panel shown or hidden, the host's choice of the next country and
// stage kept to what is open and sent at every change, and the next-stage and quit buttons.
#include "game/hud/netendmenu.h"

#include "../flow/netrace_fixture.h"

#include "game/flow/gamestates.h"
#include "game/flow/netchat.h"
#include "game/flow/netmsg.h"
#include "game/flow/stagestart.h"
#include "game/flow/welcome.h"
#include "game/hud/endstage.h"
#include "host/win32/keyboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using netrace_fixture::gNetCalls;
using netrace_fixture::NetRace;

// Stands for a null link in the tables of expected links, so a missing neighbour compares like an
// ordinary record id.
constexpr int kNone = -1;

int Id(const NetMenuRecord* record)
{
    return record != nullptr ? record->uId : kNone;
}

// Up, down, left and right of each record.
using Links = std::vector<std::vector<int>>;

// Turns the pointers between records into rows of ids, one row for each entry of gaNetMenuRecords
// in array order. The whole menu can then be checked against a literal table with one comparison,
// null links included.
Links LinksNow()
{
    Links links;
    for (const NetMenuRecord& record : gaNetMenuRecords)
        links.push_back({Id(record.pUp), Id(record.pDown), Id(record.pLeft), Id(record.pRight)});
    return links;
}

// One machine's situation and the link table it must give. rallyStage packs the country in the low
// four bits and the stage index in the high four, so 0x50 is country 0, stage 5.
struct LinkCase {
    const char* name;
    BOOL host;
    BYTE mode;
    BYTE rallyStage;
    Links links;
};

class NetEndMenu : public NetRace {
protected:
    void SetUp() override
    {
        NetRace::SetUp();
        HostReleaseAllKeys();
        // The high four bits hold 8, so a test that doesn't set its own progress has countries 0
        // to 7 open.
        pGameInfo->uProgress = 0x80;
        pGameInfo->auBonus[0] = 0;
        // The stage was loaded and driven: an earlier test's failed load or refused lesson would
        // send the leave state to the front end.
        gboStageLoadFailed = FALSE;
        gboSchoolLessonRefused = FALSE;
        gboInRallySchool = FALSE;
    }

    // Sets the globals before InitEndStage, then runs one tick, so the records are linked and hold
    // their values when a test looks at them. The page passed is the same for a guest; gboNetHost
    // alone makes the difference. It can be called again within a test to open the pages afresh.
    void Start(BOOL host, BYTE mode, BYTE rallyStage)
    {
        gboNetHost = host;
        gpGame_Data->uMode = mode;
        gpGame_Data->uRallyStage = rallyStage;
        InitEndStage();
        NetEndMenu_Update(ENDPAGE_NET_MENU_HOST);
    }

    // One tick with one end-of-stage key newly pressed.
    static void Press(BOOL END_STAGE::*key)
    {
        // The flag is set straight in gEndStage, without going through the keyboard, and is
        // lowered after the tick so that the next update doesn't see the same press again.
        gEndStage.*key = TRUE;
        NetEndMenu_Update(ENDPAGE_NET_MENU_HOST);
        gEndStage.*key = FALSE;
    }

    // One tick with a keyboard key down, then one with it up.
    static void Type(int key)
    {
        // The release gets a tick of its own, so a later press of the same key starts from a key
        // that is up.
        HostSetKeyState(key, true);
        NetEndMenu_Update(ENDPAGE_NET_MENU_HOST);
        HostSetKeyState(key, false);
        NetEndMenu_Update(ENDPAGE_NET_MENU_HOST);
    }
};

TEST_F(NetEndMenu, TheRecordsAreLinkedByTheMachinesPartAndTheStage)
{
    // Row and id 4 are the next-stage button and 3 is quit. In a time trial both buttons lead up
    // to the stage (1), and that to the country (2). After a rally's last stage they lead straight
    // to the country, as the stage isn't chosen; on its other stages just the two buttons are
    // joined. A guest has no links at all.
    const LinkCase cases[] = {
        {"host, time trial", TRUE, GAME_MODE_TIME_TRIAL, 0x10,
         {{kNone, kNone, kNone, kNone}, {2, 4, kNone, kNone}, {kNone, 1, kNone, kNone}, {1, kNone, 4, kNone},
          {1, kNone, kNone, 3}}},
        {"host, a rally's last stage", TRUE, GAME_MODE_SINGLE_RALLY, 0x50,
         {{kNone, kNone, kNone, kNone}, {kNone, kNone, kNone, kNone}, {kNone, 4, kNone, kNone}, {2, kNone, 4, kNone},
          {2, kNone, kNone, 3}}},
        {"host, a rally's other stage", TRUE, GAME_MODE_SINGLE_RALLY, 0x20,
         {{kNone, kNone, kNone, kNone}, {kNone, kNone, kNone, kNone}, {kNone, kNone, kNone, kNone},
          {kNone, kNone, 4, kNone}, {kNone, kNone, kNone, 3}}},
        {"guest", FALSE, GAME_MODE_TIME_TRIAL, 0x10, Links(kNetMenuRecords, {kNone, kNone, kNone, kNone})},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.host, c.mode, c.rallyStage);
        EXPECT_EQ(LinksNow(), c.links);
        EXPECT_EQ(guNetMenuCurrent, NETMENU_CHAT);
        EXPECT_EQ(gaNetMenuRecords[NETMENU_COUNTRY].nValue, RallyOf(c.rallyStage));
        EXPECT_EQ(gaNetMenuRecords[NETMENU_STAGE].nValue, StageOf(c.rallyStage));
    }
}

TEST_F(NetEndMenu, TabAndEscapeMoveBetweenTheChatAndTheButtonsAndAHiddenPanelKeepsToTheButtons)
{
    Start(TRUE, GAME_MODE_TIME_TRIAL, 0x10);
    Type(VK_TAB);
    EXPECT_EQ(guNetMenuCurrent, NETMENU_NEXT_STAGE);
    EXPECT_TRUE(gEndStage.boKeysEnabled);
    Press(&END_STAGE::boUpPressed);
    EXPECT_EQ(guNetMenuCurrent, NETMENU_STAGE);
    Type(VK_TAB);
    EXPECT_EQ(guNetMenuCurrent, NETMENU_CHAT);
    EXPECT_FALSE(gEndStage.boKeysEnabled) << "the chat line has the keys";
    Type(VK_ESCAPE);
    EXPECT_EQ(gnNetMenuPanel, 0);
    EXPECT_EQ(guNetMenuCurrent, NETMENU_NEXT_STAGE);
    // With the panel shown, the same key moved from this button to the stage record.
    Press(&END_STAGE::boUpPressed);
    EXPECT_EQ(guNetMenuCurrent, NETMENU_NEXT_STAGE) << "with the panel hidden the choices are out of reach";
    Press(&END_STAGE::boRightPressed);
    EXPECT_EQ(guNetMenuCurrent, NETMENU_QUIT);
    Type(VK_ESCAPE);
    EXPECT_EQ(gnNetMenuPanel, 1);
}

// One key press on one record, with the country and stage before and after it. The key is a
// pointer to a member of END_STAGE, so the table can name the flag that Press raises.
struct ChoiceCase {
    const char* name;
    BYTE progress;  // countries open at every skill, high four bits
    BYTE special;   // special-stage progress, bits 1-3
    int country;
    int stage;
    std::uint8_t record;
    BOOL END_STAGE::*key;
    int wantedCountry;
    int wantedStage;
};

TEST_F(NetEndMenu, TheHostsChoiceStaysWithinWhatIsOpenAndEveryChangeIsSent)
{
    constexpr BOOL END_STAGE::*right = &END_STAGE::boRightPressed;
    constexpr BOOL END_STAGE::*left = &END_STAGE::boLeftPressed;
    // Progress 0x50 opens countries 0 to 4, so right on 4 stays there. 0x20 opens just 0 and 1,
    // yet the choice still runs up to 3; moving from country 2 to 3 drops stage 4 to 0, because an
    // unopened country offers its first stage alone.
    const ChoiceCase cases[] = {
        {"an even country has six stages", 0x80, 0, 2, 5, NETMENU_STAGE, right, 2, 5},
        {"an odd country has its seventh with the special stages", 0x80, 0x02, 1, 5, NETMENU_STAGE, right, 1, 6},
        {"and not without them", 0x80, 0, 1, 5, NETMENU_STAGE, right, 1, 5},
        {"a stage never goes below the first", 0x80, 0, 3, 0, NETMENU_STAGE, left, 3, 0},
        {"the country is kept to the highest open", 0x50, 0, 4, 0, NETMENU_COUNTRY, right, 4, 0},
        {"with fewer than four open, up to country 3", 0x20, 0, 3, 0, NETMENU_COUNTRY, right, 3, 0},
        {"a country not open has only its first stage", 0x20, 0, 2, 4, NETMENU_COUNTRY, right, 3, 0},
        {"down a country, down to the open stages", 0x40, 0, 3, 2, NETMENU_COUNTRY, left, 2, 2},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        pGameInfo->uProgress = c.progress;
        pGameInfo->auBonus[0] = c.special;
        Start(TRUE, GAME_MODE_TIME_TRIAL, static_cast<BYTE>(c.country | c.stage << 4));
        // Set after Start, which leaves the chat line current.
        guNetMenuCurrent = c.record;
        // Drops whatever Start may have logged, so the comparison below sees the calls of this one
        // press.
        gNetCalls.clear();
        Press(c.key);
        EXPECT_EQ(gaNetMenuRecords[NETMENU_COUNTRY].nValue, c.wantedCountry);
        EXPECT_EQ(gaNetMenuRecords[NETMENU_STAGE].nValue, c.wantedStage);
        const bool changed = c.wantedCountry != c.country || c.wantedStage != c.stage;
        // One message covers a press even when both values move, as when country 2, stage 4
        // becomes country 3, stage 0. A press that hits a limit sends nothing.
        EXPECT_EQ(gNetCalls, changed ? std::vector<std::string>{"send 21 12 3 0"} : std::vector<std::string>{});
    }
}

TEST_F(NetEndMenu, TheHostsNextStageSendsTheChosenStageToEveryoneAndEndsTheStagePages)
{
    Start(TRUE, GAME_MODE_TIME_TRIAL, 0x10);
    gaNetMenuRecords[NETMENU_COUNTRY].nValue = 4;
    gaNetMenuRecords[NETMENU_STAGE].nValue = 3;
    guNetMenuCurrent = NETMENU_NEXT_STAGE;
    // Starts from a nonzero counter so that its reset by the button shows.
    gpGame_Data->uStageCounter = 5;
    gpGame_Data->NetPlayers.uNetRate = 6;
    Press(&END_STAGE::boReturnPressed);
    EXPECT_EQ(gpGame_Data->uRallyStage, 4 | 3 << 4);
    // A time trial holds the one chosen stage: index 3 gives a mask of 8.
    EXPECT_EQ(gpGame_Data->StageSet.uStageMask, 1 << 3);
    EXPECT_EQ(gpGame_Data->uStageCounter & STAGE_COUNTER_MASK, 0);
    EXPECT_FALSE(EndStageActive());
    EXPECT_FALSE(gboRestartRequested);
    const std::vector<BYTE> sent = mPeer->ReceiveType(NET_MSG_GAME_SETUP);
    ASSERT_EQ(sent.size(), sizeof(NetGameSetupMsg));
    // The game data starts after the message's first 4 bytes. Offset 333 in it is the packed
    // country and stage, here 4 + 3 x 16 = 52; the lines below find the mode, the low byte of the
    // stage mask and the net rate the same way.
    EXPECT_EQ(sent[4 + 333], 4 | 3 << 4);
    EXPECT_EQ(sent[4 + 332], GAME_MODE_TIME_TRIAL);
    EXPECT_EQ(sent[4 + 312 + 2 * 4], 1 << 3);
    EXPECT_EQ(sent[4 + 1437], 6);
    NET_MESSAGE taken{};
    EXPECT_TRUE(NetMsg_Read(sent.data(), static_cast<DWORD>(sent.size()), &taken)) << "every other machine takes it";
}

// Here the stage half of the byte carries kNetNextRallyStage in place of a stage index, and the
// mask has bits 0 to 6 set. Unlike the time trial's button, this one also requests a restart.
TEST_F(NetEndMenu, AfterARallysLastStageTheHostLeadsEveryoneIntoTheChosenRally)
{
    Start(TRUE, GAME_MODE_SINGLE_RALLY, 0x50);
    gaNetMenuRecords[NETMENU_COUNTRY].nValue = 3;
    guNetMenuCurrent = NETMENU_NEXT_STAGE;
    Press(&END_STAGE::boReturnPressed);
    EXPECT_EQ(gpGame_Data->uRallyStage, 3 | kNetNextRallyStage << 4);
    EXPECT_EQ(gpGame_Data->StageSet.uStageMask, 0x7F);
    EXPECT_TRUE(gboRestartRequested);
    const std::vector<BYTE> sent = mPeer->ReceiveType(NET_MSG_GAME_SETUP);
    ASSERT_EQ(sent.size(), sizeof(NetGameSetupMsg));
    EXPECT_EQ(sent[4 + 333], 3 | kNetNextRallyStage << 4);
    NET_MESSAGE taken{};
    EXPECT_TRUE(NetMsg_Read(sent.data(), static_cast<DWORD>(sent.size()), &taken)) << "every other machine takes it";
}

struct NextRallyCase {
    const char* name;
    BYTE rallyStage;  // the last stage of the rally just driven
    BYTE stageCount;  // that rally's
    int country;      // the host's choice
    BYTE firstStage;  // where the chosen rally starts
    int lastStage;    // and its last stage, reached by going on from the one before
};

// The rally the host leads everyone into starts where a new game of it would and runs to its own
// last stage, whatever the rally before it held.
TEST_F(NetEndMenu, TheChosenRallyStartsOnItsFirstStageAndRunsToItsLast)
{
    // The rally just driven always has a different stage count or country from the chosen one, so
    // values left over from it would show. Choosing 8 must lead to country 1, stage index 6; its
    // lastStage of -1 skips the check of going on.
    const NextRallyCase cases[] = {
        {"an even country after an odd one", 3 | 6 << 4, 7, 4, 4, 5},
        {"an odd country after an even one", 2 | 5 << 4, 6, 3, 3, 6},
        {"the special countries' event", 2 | 5 << 4, 6, 8, 1 | 6 << 4, -1},
    };
    for (const NextRallyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start(TRUE, GAME_MODE_SINGLE_RALLY, c.rallyStage);
        gpGame_Data->Options.uLanguageSkill = 1 << OPTIONS_SKILL_SHIFT;
        gpGame_Data->StageSet.uStageCount = c.stageCount;
        gpGame_Data->uStageCounter = 5;
        gaNetMenuRecords[NETMENU_COUNTRY].nValue = c.country;
        guNetMenuCurrent = NETMENU_NEXT_STAGE;
        Press(&END_STAGE::boReturnPressed);
        ASSERT_TRUE(gboRestartRequested);
        FadeIn(0);
        ASSERT_NE(LeaveGameState(), GAME_STATE_LEAVE) << "the stage's screen has gone";
        // Cleared so that the next case's assertion can't pass on this case's request.
        gboRestartRequested = FALSE;
        EXPECT_EQ(gpGame_Data->uRallyStage, c.firstStage);
        if (c.lastStage < 0)
            continue;
        // Jumps to the stage before the last: for country 4 that is index 4, and one step must
        // reach index 5 and count as final. With the 7 stages of the rally before, index 5 would
        // not be the last.
        gpGame_Data->uRallyStage = static_cast<BYTE>(c.country | (c.lastStage - 1) << 4);
        gboAdvanceToNextStage = TRUE;
        EXPECT_EQ(StepOntoNextStage(), 1) << "the stage before the last goes on";
        EXPECT_EQ(gpGame_Data->uRallyStage, c.country | c.lastStage << 4);
        EXPECT_TRUE(IsFinalStageOfRally());
    }
}

TEST_F(NetEndMenu, QuittingOnTheHostEndsTheGameForAllAndOnAGuestOnlyForItself)
{
    Start(TRUE, GAME_MODE_TIME_TRIAL, 0x10);
    guNetMenuCurrent = NETMENU_QUIT;
    gNetCalls.clear();
    Press(&END_STAGE::boReturnPressed);
    EXPECT_EQ(gNetCalls, std::vector<std::string>{"send 22 16 3 0"});
    EXPECT_FALSE(EndStageActive());
    EXPECT_FALSE(mPeer->ReceiveType(NET_MSG_END_STAGE_QUIT).empty());

    // Opens the pages again, since the host's quit above closed them, this time as a guest whose
    // quit must send nothing.
    Start(FALSE, GAME_MODE_TIME_TRIAL, 0x10);
    guNetMenuCurrent = NETMENU_QUIT;
    gNetCalls.clear();
    Press(&END_STAGE::boReturnPressed);
    EXPECT_TRUE(gNetCalls.empty());
    EXPECT_FALSE(EndStageActive());
}

// Start leaves the chat line current, so the letters go into it without any move first. The text
// sent begins after the message's first 4 bytes and carries the player's name in front.
TEST_F(NetEndMenu, OnTheChatLineTheKeysTypeAndReturnSendsTheLine)
{
    std::strcpy(pGameInfo->aPlayers[0].szName, "ME");
    Start(TRUE, GAME_MODE_TIME_TRIAL, 0x10);
    Type('H');
    Type('I');
    Type(VK_RETURN);
    const std::vector<BYTE> sent = mPeer->ReceiveType(NET_MSG_CHAT);
    ASSERT_EQ(sent.size(), sizeof(NetChatMsg));
    EXPECT_STREQ(reinterpret_cast<const char*>(sent.data() + 4), "ME: HI");
}

// Each stage's pages open on an empty chat window: not on the lobby's lines, the race's or an
// earlier stage's, nor on a line half typed at the last pages.
TEST_F(NetEndMenu, EachStagesPagesOpenOnAnEmptyChatWindow)
{
    // The two lines differ in highlight, 1 and 0, so the check covers the reset of the highlight
    // as well as the text. The second pass fills the window again before it starts as a guest.
    for (const BOOL host : {TRUE, FALSE}) {
        SCOPED_TRACE(host ? "host" : "guest");
        AddNetChatLine("HOST: SAID IN THE LOBBY", 1);
        AddNetChatLine("ME: SAID ON THE LAST PAGES", 0);
        std::strcpy(gszNetChatInput, "HALF TYP");
        Start(host, GAME_MODE_TIME_TRIAL, 0x10);
        for (const NET_CHAT_LINE& line : gaNetChatLines) {
            EXPECT_STREQ(line.szText, "");
            EXPECT_EQ(line.uHighlight, 0);
        }
        EXPECT_STREQ(gszNetChatInput, "");
    }
}

}  // namespace
