// The network menus against a second machine on 127.0.0.1: a host creates its session from the
// connection menu, sees the other player join its staging menu, answers its query, chats with
// it and leads it through the lobby into the race; a joining machine finds the other's session,
// joins it, learns its choices and starts the race with it; the lobby takes back the records
// of players it knew after the players change; session names read back into the list.
#include "frontend/netmenus.h"

#include "common/gameinfo.h"
#include "engine/sys/language.h"
#include "engine/sys/main.h"
#include "engine/sys/play.h"
#include "engine/sys/surf.h"
#include "engine/sys/text.h"
#include "frontend/screenwipe.h"
#include "frontend/setupmenus.h"
#include "frontend_fixture.h"
#include "game/car/gamebits.h"
#include "game/flow/netmsg.h"
#include "game/flow/netplay.h"
#include "support/net_peer.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using frontend_fixture::FrontendTest;

GUID gGame = {0x8806DAB5, 0x7C5D, 0x4891, {0x92, 0xFC, 0x77, 0xA0, 0x5A, 0xCC, 0xB5, 0x13}};

class NetMenus : public FrontendTest {
protected:
    void SetUp() override
    {
        FrontendTest::SetUp();
        KeepNetworkOnLoopback();
    }

    void TearDown() override
    {
        mPeer.reset();
        CloseLink();
        gnNetLinkState = 0;
        gboNetworkGame = 0;
        FrontendTest::TearDown();
    }

    // The front end on its main menu with the game record arranged for the network, then a move
    // to the connection menu, as the set-up's name entry leads there.
    void OpenConnectionMenu(int arrangement, int mode)
    {
        StartOnMainMenu();
        GAME_INFO& info = *pGameInfo;
        info.uArrangement = static_cast<BYTE>((info.uArrangement & ~ARRANGEMENT_PLAYERS_MASK) | arrangement);
        info.uMode = static_cast<BYTE>((info.uMode & ~MODE_GAME_MASK) | mode);
        std::strcpy(info.aPlayers[0].szName, "ME");
        std::strcpy(info.aPlayers[0].szShortName, "ME");
        info.aPlayers[0].uCarType = 3;
        QvSetNextMenu(&NetConnectionMenu);
        ASSERT_TRUE(Reach(&NetConnectionMenu));
    }

    static bool InputOn(const QV_MENU* menu)
    {
        return gpCurrentMenu == menu && gnFrontendTickState == TICK_INPUT && menu->boBackEnabled;
    }

    // The menu takes input, and a tick of it has seen that no key is held.
    static bool Reach(const QV_MENU* menu)
    {
        if (!TicksUntil([menu] { return InputOn(menu); }))
            return false;
        Tick();
        return true;
    }

    // Ticks until the condition holds, in real time as the link needs it; false after a few
    // seconds.
    static bool TicksUntil(const std::function<bool()>& condition)
    {
        return WaitFor([&] {
            if (condition())
                return true;
            Tick();
            return false;
        });
    }

    // Ticks until the peer has a message of the type, in real time as the link needs it.
    std::vector<BYTE> TicksUntilPeerGets(std::uint32_t type)
    {
        std::vector<BYTE> message;
        WaitFor([&] {
            Tick();
            message = mPeer->TakeType(type);
            return !message.empty();
        });
        return message;
    }

    // A joining machine's staging menu in the one session found, set up as a time trial.
    void JoinToStagingMenu()
    {
        OpenConnectionMenu(NETWORK_JOIN, GAME_MODE_TIME_TRIAL);
        Press(VK_RETURN);
        ASSERT_TRUE(Reach(&NetSessionMenu));
        Press(VK_RETURN);
        ASSERT_TRUE(TicksUntil([] { return gpCurrentMenu == &NetStagingMenu; }));
    }

    // The host's staging menu with the peer joined as the second player.
    void HostWithPeerInStaging()
    {
        OpenConnectionMenu(NETWORK_HOST, GAME_MODE_TIME_TRIAL);
        Press(VK_RETURN);
        ASSERT_TRUE(Reach(&NetStagingMenu));
        ASSERT_EQ(gnNetLinkState, 1);
        mPeer = std::make_unique<NetPeer>();
        ASSERT_TRUE(mPeer->Join(gGame, HostDirectPlayQueryPort(lpDirectPlay3A), "\x05PEER", "PER"));
        ASSERT_TRUE(TicksUntil([] { return NetStagingMenu.aItems[kNetGoItem].boShown == 1; }));
    }

    // Joins the peer's session from a game set up in the local mode and checks the stage line:
    // from the session's name, then after the host's choice of country 2, stage 3 (0: no line).
    void JoinAndReadStageLines(int localMode, int shownStage, int chosenStage)
    {
        OpenConnectionMenu(NETWORK_JOIN, localMode);
        Press(VK_RETURN);
        ASSERT_TRUE(Reach(&NetSessionMenu));
        Press(VK_RETURN);
        ASSERT_TRUE(TicksUntil([] { return gpCurrentMenu == &NetStagingMenu; }));
        const auto stageLine = [](int stage) {
            return stage == 0 ? std::string() : std::string(QvGetText(2)) + ": " + std::to_string(stage);
        };
        char line[64];
        GetNetStagingStageLine(line, sizeof line);
        EXPECT_EQ(line, stageLine(shownStage)) << "from the session's name";
        const NetStateMsg staging{NET_MSG_HOST_STAGING, {}};
        ASSERT_TRUE(mPeer->Send(&staging, sizeof staging));
        ASSERT_TRUE(TicksUntil([] { return gboNetHostAnswered != FALSE; }));
        const NetStageChoiceMsg choice{NET_MSG_STAGE_CHOICE, 2, 3};
        ASSERT_TRUE(mPeer->Send(&choice, sizeof choice));
        // The menu takes one message a tick: once the line said after the choice is in, so is the choice.
        NetChatMsg chat{NET_MSG_CHAT, "HOST: CHOSEN"};
        ASSERT_TRUE(mPeer->Send(&chat, sizeof chat));
        ASSERT_TRUE(TicksUntil([] { return std::strcmp(gaNetChatLines[kNetChatLines - 1].szText, "HOST: CHOSEN") == 0; }));
        GetNetStagingStageLine(line, sizeof line);
        EXPECT_EQ(line, stageLine(chosenStage)) << "from the host's choice";
    }

    std::unique_ptr<NetPeer> mPeer;
};

TEST_F(NetMenus, AHostListsTheProvidersCreatesItsSessionAndShowsTheGoItemOnceAPlayerJoins)
{
    OpenConnectionMenu(NETWORK_HOST, GAME_MODE_TIME_TRIAL);
    EXPECT_STREQ(gaszNetProviderNames[0], "TCP/IP");
    EXPECT_EQ(NetConnectionMenu.aItems[0].boShown, 1);
    EXPECT_EQ(NetConnectionMenu.aItems[1].boShown, 0);
    EXPECT_EQ(NetConnectionMenu.aItems[kNetRateItem].boShown, 1) << "the host chooses the rate";
    EXPECT_TRUE(gboNetHost);
    Draw();
    Press(VK_RETURN);
    ASSERT_TRUE(Reach(&NetStagingMenu));
    EXPECT_EQ(pGameInfo->NetPlayers.uNetRate, 10) << "the rate item's last value + 1";
    EXPECT_EQ(LocalNetPlayer().uActive, 1u);
    EXPECT_TRUE(gboSessionJoinable);
    EXPECT_STREQ(GetSessionName(0), nullptr) << "the host searched for nothing";
    EXPECT_EQ(NetStagingMenu.aItems[kNetGoItem].boShown, 0) << "alone, no go";

    mPeer = std::make_unique<NetPeer>();
    ASSERT_TRUE(mPeer->Join(gGame, HostDirectPlayQueryPort(lpDirectPlay3A), "\x05PEER", "PER"));
    EXPECT_FALSE(TicksUntilPeerGets(NET_MSG_STAGE_CHOICE).empty())
        << "a player joining the session is told the country and stage";
    ASSERT_TRUE(TicksUntil([] { return NetStagingMenu.aItems[kNetGoItem].boShown == 1; }));
    EXPECT_EQ(NetPlayerCar("\x05PEER"), 4);
    EXPECT_EQ(NetPlayerCar("\x6EHOST"), 9);
    EXPECT_EQ(NetPlayerCar("\x20X"), -1);
}

TEST_F(NetMenus, TheHostAnswersAQueryChatsAndLeadsTheOtherThroughTheLobbyIntoTheRace)
{
    HostWithPeerInStaging();
    const NetStateMsg query{NET_MSG_HOST_QUERY, {}};
    ASSERT_TRUE(mPeer->Send(&query, sizeof query));
    ASSERT_FALSE(TicksUntilPeerGets(NET_MSG_HOST_STAGING).empty());

    NetChatMsg chat{NET_MSG_CHAT, {}};
    std::strcpy(chat.szText, "PEER: HELLO");
    ASSERT_TRUE(mPeer->Send(&chat, sizeof chat));
    ASSERT_TRUE(TicksUntil([] { return std::strcmp(gaNetChatLines[kNetChatLines - 1].szText, "PEER: HELLO") == 0; }));
    EXPECT_EQ(gaNetChatLines[kNetChatLines - 1].uHighlight, 1);

    Press(VK_TAB);
    EXPECT_FALSE(gboNetChatClosed);
    EXPECT_EQ(NetStagingMenu.aItems[kNetGoItem].boShown, 0) << "typing hides the go item";
    Press('H');
    Press('I');
    Draw();
    Press(VK_RETURN);
    const std::vector<BYTE> said = mPeer->ReceiveType(NET_MSG_CHAT);
    ASSERT_EQ(said.size(), sizeof(NetChatMsg));
    EXPECT_STREQ(reinterpret_cast<const char*>(said.data() + 4), "ME: HI");
    EXPECT_STREQ(gaNetChatLines[kNetChatLines - 1].szText, "ME: HI");
    EXPECT_EQ(gaNetChatLines[kNetChatLines - 1].uHighlight, 0);
    Press(VK_TAB);
    ASSERT_TRUE(TicksUntil([] { return NetStagingMenu.aItems[kNetGoItem].boShown == 1; }));

    NetStagingMenu.nCurrentItem = kNetGoItem;
    Press(VK_RETURN);
    EXPECT_FALSE(mPeer->ReceiveType(NET_MSG_HOST_GOES).empty());
    ASSERT_TRUE(TicksUntil([] { return gpCurrentMenu == &NetLobbyMenu; }));
    const std::vector<BYTE> record = mPeer->ReceiveType(NET_MSG_PLAYER_INFO);
    ASSERT_EQ(record.size(), sizeof(NetPlayerInfoMsg));
    EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 4), "ME");

    NetPlayerInfoMsg mine{NET_MSG_PLAYER_INFO, {}};
    std::strcpy(mine.Player.szName, "PEER");
    mine.Player.uPlayerId = mPeer->Id();
    mine.Player.uActive = 1;
    ASSERT_TRUE(mPeer->Send(&mine, sizeof mine));
    const NetStateMsg ready{NET_MSG_LOBBY_READY, {}};
    ASSERT_TRUE(mPeer->Send(&ready, sizeof ready));
    ASSERT_TRUE(TicksUntil([] { return gboNetworkGame != 0; }));
    EXPECT_EQ(gpFrontendNextMenu, &StartGameMenu);
    EXPECT_STREQ(gpGame_Data->NetPlayers.aPlayers[0].szName, "PEER");
    const std::vector<BYTE> setup = mPeer->ReceiveType(NET_MSG_GAME_SETUP);
    ASSERT_EQ(setup.size(), sizeof(NetGameSetupMsg));
    EXPECT_STREQ(reinterpret_cast<const char*>(setup.data() + 4), "ME") << "the host's game record from its player";
    NET_MESSAGE taken{};
    EXPECT_TRUE(NetMsg_Read(setup.data(), static_cast<DWORD>(setup.size()), &taken)) << "every other machine takes it";
}

TEST_F(NetMenus, AJoiningMachineFindsTheSessionLearnsTheHostsChoiceAndStartsWithIt)
{
    mPeer = std::make_unique<NetPeer>();
    ASSERT_TRUE(mPeer->Host(gGame, "T00000100HOST#", "\x6EHOST", "HST"));
    OpenConnectionMenu(NETWORK_JOIN, GAME_MODE_TIME_TRIAL);
    EXPECT_EQ(NetConnectionMenu.aItems[kNetRateItem].boShown, 0);
    Press(VK_RETURN);
    ASSERT_TRUE(Reach(&NetSessionMenu));
    EXPECT_EQ(gnNetSessions, 1);
    EXPECT_STREQ(gaNetSessions[0].szDisplayName, "HOST(TIME TRIAL)");
    Draw();
    Press(VK_RETURN);
    ASSERT_TRUE(TicksUntil([] { return gpCurrentMenu == &NetStagingMenu; }));
    EXPECT_TRUE(gboNetJoined);
    ASSERT_FALSE(TicksUntilPeerGets(NET_MSG_HOST_QUERY).empty()) << "the joining machine asks the host";

    const NetStateMsg staging{NET_MSG_HOST_STAGING, {}};
    ASSERT_TRUE(mPeer->Send(&staging, sizeof staging));
    ASSERT_TRUE(TicksUntil([] { return gboNetHostAnswered != FALSE; }));
    EXPECT_FALSE(gboNetHostInGame);
    Draw();
    const NetStageChoiceMsg choice{NET_MSG_STAGE_CHOICE, 2, 3};
    ASSERT_TRUE(mPeer->Send(&choice, sizeof choice));
    const NetStateMsg goes{NET_MSG_HOST_GOES, {}};
    ASSERT_TRUE(mPeer->Send(&goes, sizeof goes));
    ASSERT_TRUE(TicksUntil([] { return gpCurrentMenu == &NetLobbyMenu; }));

    NetPlayerInfoMsg host{NET_MSG_PLAYER_INFO, {}};
    std::strcpy(host.Player.szName, "HOST");
    host.Player.uPlayerId = mPeer->Id();
    host.Player.uActive = 1;
    ASSERT_TRUE(mPeer->Send(&host, sizeof host));
    ASSERT_FALSE(TicksUntilPeerGets(NET_MSG_LOBBY_READY).empty())
        << "holding every other record, the joining machine is ready";
    NetGameSetupMsg setup{NET_MSG_GAME_SETUP, {}};
    setup.Setup.uMode = GAME_MODE_TIME_TRIAL;
    setup.Setup.uRallyStage = 2 | 3 << 4;
    setup.Setup.aStageSets[2] = {1 << 3, 6};
    setup.Setup.aStageSets[8] = {1 << 1, 2};
    setup.Setup.aStageSets[9] = {0x7F, 0x07};
    setup.Setup.NetPlayers.uNetRate = 8;
    const RALLY_STAGE_SET secret = pGameInfo->aStageSets[9];
    ASSERT_TRUE(mPeer->Send(&setup, sizeof setup));
    ASSERT_TRUE(TicksUntil([] { return gboNetworkGame != 0; }));
    EXPECT_EQ(pGameInfo->aStageSets[8].uStageMask, 1 << 1) << "the ninth country's pair is the last taken";
    EXPECT_EQ(pGameInfo->aStageSets[8].uStageCount, 2);
    EXPECT_EQ(pGameInfo->aStageSets[9].uStageMask, secret.uStageMask) << "the secret country's pair stays ours";
    EXPECT_EQ(pGameInfo->aStageSets[9].uStageCount, secret.uStageCount);
    EXPECT_EQ(gnNetHostPlayerId, mPeer->Id());
    EXPECT_EQ(gpGame_Data->uRallyStage, 2 | 3 << 4);
    EXPECT_EQ(gpGame_Data->StageSet.uStageMask, 1 << 3);
    EXPECT_EQ(gpGame_Data->NetPlayers.uNetRate, 8);
    EXPECT_EQ(gpFrontendNextMenu, &StartGameMenu);
}

// A joining machine in the staging menu whose host leaves is handed the session, and leaves the
// network menus for the connection menu, closing its link.
TEST_F(NetMenus, AJoiningMachineWhoseHostLeavesTheStagingMenuGoesBackToTheConnectionMenu)
{
    mPeer = std::make_unique<NetPeer>();
    ASSERT_TRUE(mPeer->Host(gGame, "T00000100HOST#", "\x6EHOST", "HST"));
    ASSERT_NO_FATAL_FAILURE(JoinToStagingMenu());
    const NetStateMsg staging{NET_MSG_HOST_STAGING, {}};
    ASSERT_TRUE(mPeer->Send(&staging, sizeof staging));
    ASSERT_TRUE(TicksUntil([] { return gboNetHostAnswered != FALSE; }));

    mPeer.reset();
    ASSERT_TRUE(TicksUntil([] { return gpCurrentMenu == &NetConnectionMenu; }));
    EXPECT_EQ(gnNetLinkState, 0);
    EXPECT_FALSE(IsSessionOpen());
}

// The joining machine shows the host's stage as the session's game has it, whatever game it set
// up itself: a time trial's stage from the session's name, then from each stage choice; a rally
// none.
TEST_F(NetMenus, AJoiningMachineShowsATimeTrialHostsStageThoughItSetUpARally)
{
    mPeer = std::make_unique<NetPeer>();
    ASSERT_TRUE(mPeer->Host(gGame, "T00000100HOST#", "\x6EHOST", "HST"));
    JoinAndReadStageLines(GAME_MODE_SINGLE_RALLY, 5, 4);
}

TEST_F(NetMenus, AJoiningMachineShowsNoStageOfARallyHostThoughItSetUpATimeTrial)
{
    mPeer = std::make_unique<NetPeer>();
    ASSERT_TRUE(mPeer->Host(gGame, "R00000000HOST#", "\x6EHOST", "HST"));
    JoinAndReadStageLines(GAME_MODE_TIME_TRIAL, 0, 0);
}

// A host's staging menu starts on the country its set-up chose when the menu offers it: a time
// trial offers the first four countries however few are open at every skill level.
TEST_F(NetMenus, TheHostsStagingMenuStartsOnTheCountryOfItsSetUp)
{
    OpenConnectionMenu(NETWORK_HOST, GAME_MODE_TIME_TRIAL);
    pGameInfo->uProgress = 0x11;
    pGameInfo->uRallyStage = 3;
    Press(VK_RETURN);
    ASSERT_TRUE(Reach(&NetStagingMenu));
    EXPECT_EQ(NetStagingMenu.aItems[kNetCountryItem].nValueCount, 4);
    EXPECT_EQ(QvGetMenuItemValue(&NetStagingMenu, kNetCountryItem), 3) << "Australia, not New Zealand";
}

// A rally host chooses among the countries open at every skill level: with only the first open,
// the country item offers no other (no arrow, no step), and a damaged count offers eight at most.
TEST_F(NetMenus, ARallyHostsCountryItemOffersTheCountriesOpenAtEverySkill)
{
    OpenConnectionMenu(NETWORK_HOST, GAME_MODE_SINGLE_RALLY);
    pGameInfo->uRallyStage = 0;
    Press(VK_RETURN);
    ASSERT_TRUE(Reach(&NetStagingMenu));
    NetStagingMenu.nCurrentItem = kNetCountryItem;
    struct Case {
        BYTE progress;
        int offered;
    };
    const Case cases[] = {{0x11, 1}, {0x31, 3}, {0x61, 6}, {0xF1, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "progress 0x" << std::hex << int{c.progress});
        pGameInfo->uProgress = c.progress;
        Tick();
        EXPECT_EQ(NetStagingMenu.aItems[kNetCountryItem].nValueCount, c.offered);
        for (int step = 0; step < 9; ++step)
            Press(VK_RIGHT);
        EXPECT_EQ(QvGetMenuItemValue(&NetStagingMenu, kNetCountryItem), c.offered - 1) << "the last one offered";
    }
}

// A session searched for in vain leaves one item on the list's swing, and keeps it: the list's
// exit swing then runs out before the menu takes input again.
TEST_F(NetMenus, AnEmptySearchLeadsBackAndItsItemSwingsOutBeforeTheListTakesInput)
{
    OpenConnectionMenu(NETWORK_JOIN, GAME_MODE_TIME_TRIAL);
    Press(VK_RETURN);
    ASSERT_TRUE(Reach(&NetSessionMenu));
    EXPECT_EQ(gnNetSessions, 0);
    EXPECT_FALSE(gboNetSessionsFound);
    EXPECT_EQ(gnNetSessionSwingItems, 1);
    EXPECT_EQ(NetSessionMenu.aItems[0].pSubmenu, &NetConnectionMenu);
    Press(VK_RETURN);
    ASSERT_TRUE(Reach(&NetConnectionMenu));
    EXPECT_EQ(gnNetLinkState, 0) << "the link closes";

    NetSessionMenu_Exit(&NetSessionMenu, 1);
    int ticks = 0;
    for (; ticks < 40 && !NetSessionMenu.boBackEnabled; ++ticks)
        NetSessionMenu_Handler(&NetSessionMenu);
    EXPECT_GE(ticks, SWING_STEPS) << "no input while the swing runs";
    EXPECT_LT(ticks, 40);
    NetSessionMenu_Close(&NetSessionMenu);
    EXPECT_EQ(gnNetSessionSwingItems, 1);
}

// A machine that loses focus in a session keeps answering the others: the staging menu's tick
// goes on.
TEST_F(NetMenus, AHostThatLosesFocusKeepsTakingTheOthersMessages)
{
    HostWithPeerInStaging();
    gfIsActive = FALSE;
    NetChatMsg chat{NET_MSG_CHAT, {}};
    std::strcpy(chat.szText, "PEER: STILL THERE");
    ASSERT_TRUE(mPeer->Send(&chat, sizeof chat));
    const bool taken = TicksUntil([] { return std::strcmp(gaNetChatLines[kNetChatLines - 1].szText, "PEER: STILL THERE") == 0; });
    gfIsActive = TRUE;
    EXPECT_TRUE(taken);
}

// When a player leaves the lobby every machine announces itself again: a player whose record
// the host held before takes its slot back, so the race can still start.
TEST_F(NetMenus, AfterAPlayerLeavesTheLobbyTheOthersRecordsAreTakenBackAndTheRaceStarts)
{
    HostWithPeerInStaging();
    auto second = std::make_unique<NetPeer>();
    ASSERT_TRUE(second->Join(gGame, HostDirectPlayQueryPort(lpDirectPlay3A), "\x02SECOND", "SEC"));
    ASSERT_TRUE(TicksUntil([] { return GetNumPlayers() == 3; }));
    NetStagingMenu.nCurrentItem = kNetGoItem;
    Press(VK_RETURN);
    ASSERT_TRUE(TicksUntil([] { return gpCurrentMenu == &NetLobbyMenu; }));
    NetPlayerInfoMsg record{NET_MSG_PLAYER_INFO, {}};
    std::strcpy(record.Player.szName, "PEER");
    record.Player.uPlayerId = mPeer->Id();
    record.Player.uActive = 1;
    ASSERT_TRUE(mPeer->Send(&record, sizeof record));
    ASSERT_TRUE(TicksUntil([] { return pGameInfo->NetPlayers.aPlayers[0].uActive != 0; }));

    second.reset();
    ASSERT_TRUE(TicksUntil([] { return pGameInfo->NetPlayers.aPlayers[0].uActive == 0; })) << "the lobby starts over";
    ASSERT_TRUE(mPeer->Send(&record, sizeof record));
    const NetStateMsg ready{NET_MSG_LOBBY_READY, {}};
    ASSERT_TRUE(mPeer->Send(&ready, sizeof ready));
    ASSERT_TRUE(TicksUntil([] { return gboNetworkGame != 0; }));
    EXPECT_EQ(pGameInfo->NetPlayers.aPlayers[0].uPlayerId, mPeer->Id());
}

// Every message waiting for this machine's link has been taken.
bool NothingWaiting()
{
    DPID from = 0;
    DPID to = 0;
    DWORD size = 0;
    return lpDirectPlay3A->Receive(&from, &to, DPRECEIVE_ALL | DPRECEIVE_PEEK, nullptr, &size) == DPERR_NOMESSAGES;
}

// A stranger in the host's session sends what only the host sends, and a joining machine follows
// its host alone: in the staging menu before the host has answered (an answer, the host gone
// ahead), after it (a stage choice, the host gone ahead), and in the lobby (a set-up, which would
// start the race and make the stranger the host the race listens to).
TEST_F(NetMenus, AJoiningMachineFollowsItsHostAloneThroughTheStagingMenuAndTheLobby)
{
    mPeer = std::make_unique<NetPeer>();
    ASSERT_TRUE(mPeer->Host(gGame, "T00000100HOST#", "\x6EHOST", "HST"));
    NetPeer stranger;
    ASSERT_TRUE(stranger.Join(gGame, HostDirectPlayQueryPort(mPeer->Object()), "\x03STRANGER", "STR"));
    ASSERT_NO_FATAL_FAILURE(JoinToStagingMenu());
    const auto taken = [](NetPeer& from, const auto& message) {
        ASSERT_TRUE(from.Send(&message, sizeof message));
        ASSERT_TRUE(WaitForLinkMessage());
        ASSERT_TRUE(TicksUntil(NothingWaiting));
    };
    const auto state = [](NET_MESSAGE_TYPE type) { return NetStateMsg{type, {}}; };
    const auto stillStaging = [] { return gpCurrentMenu == &NetStagingMenu && gnNetLinkState == 1; };

    for (const NET_MESSAGE_TYPE type : {NET_MSG_HOST_STAGING, NET_MSG_HOST_GOES, NET_MSG_GAME_SETUP}) {
        SCOPED_TRACE(type);
        if (type == NET_MSG_GAME_SETUP)
            ASSERT_NO_FATAL_FAILURE(taken(stranger, NetGameSetupMsg{NET_MSG_GAME_SETUP, {}}));
        else
            ASSERT_NO_FATAL_FAILURE(taken(stranger, state(type)));
        EXPECT_FALSE(gboNetHostAnswered);
        EXPECT_FALSE(gboNetHostInGame);
        EXPECT_TRUE(stillStaging());
    }
    ASSERT_NO_FATAL_FAILURE(taken(*mPeer, state(NET_MSG_HOST_STAGING)));
    ASSERT_TRUE(gboNetHostAnswered);

    char shown[64];
    GetNetStagingStageLine(shown, sizeof shown);
    ASSERT_NO_FATAL_FAILURE(taken(stranger, NetStageChoiceMsg{NET_MSG_STAGE_CHOICE, 2, 3}));
    ASSERT_NO_FATAL_FAILURE(taken(stranger, state(NET_MSG_HOST_GOES)));
    char line[64];
    GetNetStagingStageLine(line, sizeof line);
    EXPECT_STREQ(line, shown) << "the stranger's choice";
    EXPECT_TRUE(stillStaging());
    ASSERT_NO_FATAL_FAILURE(taken(*mPeer, NetStageChoiceMsg{NET_MSG_STAGE_CHOICE, 2, 3}));
    GetNetStagingStageLine(line, sizeof line);
    EXPECT_STRNE(line, shown) << "the host's choice";
    const NetStateMsg goes = state(NET_MSG_HOST_GOES);
    ASSERT_TRUE(mPeer->Send(&goes, sizeof goes));
    ASSERT_TRUE(TicksUntil([] { return gpCurrentMenu == &NetLobbyMenu; }));

    NetGameSetupMsg setup{NET_MSG_GAME_SETUP, {}};
    setup.Setup.uMode = GAME_MODE_TIME_TRIAL;
    setup.Setup.uRallyStage = 2 | 3 << 4;
    ASSERT_NO_FATAL_FAILURE(taken(stranger, setup));
    EXPECT_EQ(gboNetworkGame, 0) << "the stranger's set-up starts nothing";
    ASSERT_TRUE(mPeer->Send(&setup, sizeof setup));
    ASSERT_TRUE(TicksUntil([] { return gboNetworkGame != 0; }));
    EXPECT_EQ(gnNetHostPlayerId, mPeer->Id());
}

// A joining machine asks in the staging menu whether a race runs, and every machine racing in it
// answers, the host or not: whichever answer comes first sends it to wait in the lobby.
TEST_F(NetMenus, AJoiningMachineTakesTheRacingAnswerOfAnyMachineInTheRace)
{
    mPeer = std::make_unique<NetPeer>();
    ASSERT_TRUE(mPeer->Host(gGame, "T00000100HOST#", "\x6EHOST", "HST"));
    NetPeer racer;
    ASSERT_TRUE(racer.Join(gGame, HostDirectPlayQueryPort(mPeer->Object()), "\x03RACER", "RCR"));
    ASSERT_NO_FATAL_FAILURE(JoinToStagingMenu());
    const NetStateMsg racing{NET_MSG_HOST_RACING, {}};
    ASSERT_TRUE(racer.Send(&racing, sizeof racing));
    ASSERT_TRUE(TicksUntil([] { return gpCurrentMenu == &NetLobbyMenu; }));
    EXPECT_TRUE(gboNetHostAnswered);
    EXPECT_TRUE(gboNetHostInGame);
    EXPECT_EQ(gnNetLinkState, 1) << "still in the session";
}

// A player record in another's name is not taken in the host's lobby: its made-up player would be
// raced from the start though no machine drives it. The sender's own record is, and the race
// starts with the players there are.
TEST_F(NetMenus, TheLobbyTakesAPlayerRecordOnlyFromThePlayerItNames)
{
    HostWithPeerInStaging();
    NetStagingMenu.nCurrentItem = kNetGoItem;
    Press(VK_RETURN);
    ASSERT_TRUE(TicksUntil([] { return gpCurrentMenu == &NetLobbyMenu; }));
    NetPlayerInfoMsg record{NET_MSG_PLAYER_INFO, {}};
    std::strcpy(record.Player.szName, "GHOST");
    record.Player.uActive = 1;
    for (DWORD named : {mPeer->Id() + 100, mPeer->Id() + 200, LocalNetPlayer().uPlayerId}) {
        record.Player.uPlayerId = named;
        ASSERT_TRUE(mPeer->Send(&record, sizeof record));
    }
    const NetStateMsg ready{NET_MSG_LOBBY_READY, {}};
    ASSERT_TRUE(mPeer->Send(&ready, sizeof ready));
    ASSERT_TRUE(WaitForLinkMessage());
    ASSERT_TRUE(TicksUntil(NothingWaiting));
    EXPECT_EQ(gboNetworkGame, 0) << "the peer's own record has not come";
    for (const PLAYER_INFO& slot : pGameInfo->NetPlayers.aPlayers)
        EXPECT_EQ(slot.uActive, 0u) << slot.szName;

    std::strcpy(record.Player.szName, "PEER");
    record.Player.uPlayerId = mPeer->Id();
    ASSERT_TRUE(mPeer->Send(&record, sizeof record));
    ASSERT_TRUE(TicksUntil([] { return gboNetworkGame != 0; }));
    EXPECT_EQ(pGameInfo->NetPlayers.aPlayers[0].uPlayerId, mPeer->Id());
    EXPECT_STREQ(pGameInfo->NetPlayers.aPlayers[0].szName, "PEER");
    EXPECT_EQ(NetPlay_CountPlayers(0), 1) << "the race holds the peer alone";
}

// What a highlight adds to the screen: the bounds of the pixels that differ between the item
// drawn current and drawn plain. Both draws print the same text, whose font follows the cursor.
struct BOX {
    int left, top, width, height;
    bool operator==(const BOX&) const = default;
};
std::ostream& operator<<(std::ostream& out, const BOX& box)
{
    return out << "(" << box.left << ", " << box.top << ", " << box.width << " x " << box.height << ")";
}

std::vector<BYTE> Screen()
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(d2d->BackSurface.lpSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    std::vector<BYTE> pixels(static_cast<std::size_t>(desc.dwWidth * desc.dwHeight));
    for (DWORD y = 0; y < desc.dwHeight; ++y)
        std::memcpy(&pixels[y * desc.dwWidth], static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch, desc.dwWidth);
    EXPECT_EQ(d2d->BackSurface.lpSurface->Unlock(nullptr), DD_OK);
    return pixels;
}

// The pixels of a band of rows that differ between two screens.
int DifferingPixels(const std::vector<BYTE>& a, const std::vector<BYTE>& b, int top, int bottom)
{
    const std::size_t width = d2d->Width;
    int differing = 0;
    for (std::size_t at = top * width; at < bottom * width; ++at)
        differing += a[at] != b[at] ? 1 : 0;
    return differing;
}

// While the host's staging menu is left for the lobby, its chat box, the newest line and the
// hint, is still drawn over the network background; the player list is not.
TEST_F(NetMenus, TheStagingMenuLeftKeepsItsChatBoxAndDropsItsPlayerList)
{
    HostWithPeerInStaging();
    AddNetChatLine("PEER: SEE YOU THERE", 1);
    NetStagingMenu.nCurrentItem = kNetGoItem;
    HostSetKeyState(VK_RETURN, true);
    Tick();
    HostSetKeyState(VK_RETURN, false);
    ASSERT_FALSE(mPeer->ReceiveType(NET_MSG_HOST_GOES).empty()) << "the host has gone ahead";
    ASSERT_EQ(gpCurrentMenu, &NetStagingMenu) << "still leaving";
    QvClearSurface(&d2d->BackSurface);
    DrawNetworkBackground();
    const std::vector<BYTE> background = Screen();
    QvClearSurface(&d2d->BackSurface);
    NetStagingMenu_Draw(&NetStagingMenu);
    const std::vector<BYTE> drawn = Screen();
    EXPECT_GT(DifferingPixels(background, drawn, 375, 387), 0) << "the newest line";
    EXPECT_GT(DifferingPixels(background, drawn, 391, 405), 0) << "the hint";
    EXPECT_EQ(DifferingPixels(background, drawn, 127, 177), 0) << "the players' rows";
}

using ItemDraw = void (*)(QV_MENU*, QV_MENU_ITEM*, BYTE);

BOX HighlightOf(QV_MENU& menu, int index, ItemDraw draw)
{
    menu.nCurrentItem = index;
    QvClearSurface(&d2d->BackSurface);
    draw(&menu, &menu.aItems[index], 0);
    const std::vector<BYTE> plain = Screen();
    QvClearSurface(&d2d->BackSurface);
    draw(&menu, &menu.aItems[index], 1);
    const std::vector<BYTE> current = Screen();
    const int width = static_cast<int>(d2d->Width);
    int left = width, top = static_cast<int>(d2d->Height), right = -1, bottom = -1;
    for (std::size_t at = 0; at < plain.size(); ++at) {
        if (plain[at] == current[at])
            continue;
        const int x = static_cast<int>(at) % width;
        const int y = static_cast<int>(at) / width;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    return right < 0 ? BOX{} : BOX{left, top, right - left + 1, bottom - top + 1};
}

// The connection menu's providers, the session list and the staging menu's items are highlighted
// by a strip 20 pixels high and ten wider than the item's text: centred on a centred item, and
// reaching five pixels past either end of the staging menu's left- and right-aligned texts. The
// three menus stand at one place of the canvas, where the connection menu has brought the view.
TEST_F(NetMenus, TheNetworkMenusHighlightAStripTenPixelsWiderThanTheText)
{
    OpenConnectionMenu(NETWORK_HOST, GAME_MODE_TIME_TRIAL);
    ASSERT_EQ(gnNetMenuX, kNetMenuRestX);
    std::strcpy(gaszNetProviderNames[0], "TCP/IP");
    std::strcpy(gaNetSessions[0].szDisplayName, "HOST(TIME TRIAL)");
    NetStagingMenu.aItems[kNetCountryItem].nValue = 3;
    NetStagingMenu.aItems[kNetStageItem].nValue = 1;
    const std::string country = std::string(QvGetText(205)) + ": " + QvGetText(COUNTRY_INFO[3].uNameText);
    const std::string stage = std::string(QvGetText(2)) + ": 2";
    enum Anchor { CENTRED_ON, TEXT_FROM, TEXT_TO };
    struct Case {
        QV_MENU* menu;
        int index;
        ItemDraw draw;
        std::string text;
        Anchor anchor;
        int x, top;
    };
    const Case cases[] = {
        {&NetConnectionMenu, 0, NetConnectionMenu_DrawItem, "TCP/IP", CENTRED_ON, 320, 189},
        {&NetSessionMenu, 0, NetSessionMenu_DrawItem, "HOST(TIME TRIAL)", CENTRED_ON, 320, 154},
        {&NetStagingMenu, kNetGoItem, NetStagingMenu_DrawGoItem, QvGetText(217), TEXT_TO, 538, 333},
        {&NetStagingMenu, kNetCountryItem, NetStagingMenu_DrawCountryItem, country, TEXT_FROM, 53, 56},
        {&NetStagingMenu, kNetStageItem, NetStagingMenu_DrawStageItem, stage, TEXT_FROM, 53, 82},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int text = QvStringLength(c.text.c_str(), c.menu->apFonts[QV_MENU_CURRENT]);
        ASSERT_GT(text, 0);
        int left = c.x - (text + 10) / 2;
        if (c.anchor == TEXT_FROM)
            left = c.x - 5;
        else if (c.anchor == TEXT_TO)
            left = c.x - text - 5;
        EXPECT_EQ(HighlightOf(*c.menu, c.index, c.draw), (BOX{left, c.top, text + 10, 20}));
    }
}

struct SessionNameCase {
    const char* name;
    const char* host;
    int mode;
    int country;
    int firstFlag;
};

TEST(NetSessionNames, ANamesGameAndHostReadBackAndTheDisplayNameIsCutToItsField)
{
    const SessionNameCase cases[] = {
        {"T31000000ANNE#", "ANNE", 2, 3, 1},
        {"RS0000000BOB#", "BOB", 1, 8, 0},
        {"RB0000000CAT#junk", "CAT", 1, 9, 0},
        {"RX0000000NO END", "NO END", 1, 0, 0},
        {"T", "", 2, 0, 0},
        {"", "", 1, 0, 0},
    };
    for (const SessionNameCase& c : cases) {
        SCOPED_TRACE(c.name);
        NET_SESSION_ENTRY entry{};
        DecodeSessionName(c.name, &entry);
        EXPECT_EQ(entry.Info.uMode, c.mode);
        EXPECT_EQ(entry.Info.uCountry, c.country);
        EXPECT_EQ(entry.Info.anStageFlags[0], c.firstFlag);
        const std::string game = QvGetText(c.mode == 2 ? 120 : 1);
        EXPECT_EQ(entry.szDisplayName, std::string(c.host) + "(" + game + ")");
    }
    const std::string longName = "T00000000" + std::string(80, 'L') + "#";
    NET_SESSION_ENTRY entry{};
    DecodeSessionName(longName.c_str(), &entry);
    EXPECT_EQ(std::strlen(entry.szDisplayName), kNetSessionDisplaySize - 1u);
}

TEST(NetChat, TheTypedLineHoldsFiftyCharactersAndAnEmptyLineSaysNothing)
{
    ClearNetChat();
    for (int i = 0; i < 51; ++i)
        NetChatTypingKeys('A', 0);
    EXPECT_EQ(std::strlen(gszNetChatInput), 50u);
    NetChatTypingKeys(VK_BACK, 0);
    EXPECT_EQ(std::strlen(gszNetChatInput), 49u);
    ClearNetChat();
    NetChatTypingKeys('1', 1);
    NetChatTypingKeys('1', 0);
    NetChatTypingKeys(VkKeyScanA('?') & 0xFF, 1);
    NetChatTypingKeys(VkKeyScanA('.') & 0xFF, 0);
    EXPECT_STREQ(gszNetChatInput, "!1?.") << "with Shift the key of 1 types its '!'";
    ClearNetChat();
    std::strcpy(pGameInfo->aPlayers[0].szName, "ME");
    NetChatTypingKeys(VK_RETURN, 0);
    EXPECT_STREQ(gaNetChatLines[kNetChatLines - 1].szText, "") << "Return on an empty line adds no line";
    NetChatTypingKeys('H', 0);
    NetChatTypingKeys('I', 0);
    NetChatTypingKeys(VK_RETURN, 0);
    EXPECT_STREQ(gaNetChatLines[kNetChatLines - 1].szText, "ME: HI");
    EXPECT_STREQ(gszNetChatInput, "") << "the sent line is emptied";
    AddNetChatLine(std::string(400, 'Z').c_str(), 1);
    EXPECT_EQ(std::strlen(gaNetChatLines[kNetChatLines - 1].szText), kNetChatLineSize - 1u);
    EXPECT_STREQ(gaNetChatLines[kNetChatLines - 2].szText, "ME: HI") << "the lines scroll up";
}

}  // namespace
