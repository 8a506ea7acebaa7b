// The network race between this program's link and a second machine on 127.0.0.1: the remote
// car dead-reckoned between its states, the car states at their rates, the ready-and-start
// handshake, splits and stage ends of the other player, a player joining during the race and
// one leaving it, and the host's next-stage set-up taken by a guest.
#include "game/flow/netplay.h"

#include "netrace_fixture.h"

#include "engine/sys/debug.h"
#include "engine/sys/play.h"
#include "game/car/carrecords.h"
#include "game/car/gamebits.h"
#include "game/flow/gmhndlr.h"
#include "game/flow/netchat.h"
#include "game/flow/race.h"
#include "game/hud/catseyes.h"
#include "game/hud/endstage.h"
#include "game/hud/netendmenu.h"
#include "game/hud/osd.h"
#include "support/report_capture.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using flow_fixture::gNetCalls;
using netrace_fixture::kOne;
using netrace_fixture::NetRace;
using netrace_fixture::StateAt;

TEST_F(NetRace, ARemoteCarIsPulledHalfwayToEachStateAndCarriesOnAlongItsLastMotion)
{
    PeerSends(CarStateMessage{NET_MSG_CAR_STATE, StateAt(10 * kOne, kOne)});
    NetPlay_Update();
    EXPECT_EQ(Remote().vPosition.x, (10 * kOne + kOne) / 2) << "halfway between the dead reckoning and the state";
    EXPECT_EQ(Remote().nReceivedCount, 1);
    EXPECT_NEAR(Remote().avRow[0].x, kOne, 32) << "the axes made square again";
    EXPECT_FALSE(Remote().boPaused);
    const std::int32_t blended = Remote().vPosition.x;
    for (int tick = 1; tick <= 3; ++tick) {
        NetPlay_Update();
        EXPECT_EQ(Remote().vPosition.x, blended + tick * kOne);
        EXPECT_EQ(Remote().nMissedTicks, tick);
    }
    EXPECT_EQ(Remote().nMostMissed, 0) << "the longest silence counts only once the race has started";
    EXPECT_EQ(gaRemoteCarPose[0].vPosition.x, Remote().vPosition.x);

    PeerSends(CarStateMessage{NET_MSG_CAR_STATE, StateAt(0, 0, 64)});
    NetPlay_Update();
    const QV_VECTOR turned = Remote().avRow[0];
    NetPlay_Update();
    EXPECT_NE(Remote().avRow[0].z, turned.z) << "a turning car keeps turning";
    EXPECT_EQ(Remote().nMissedTicks, 1);
}

// A car state from the edge of the world and one from the opposite edge: the silent car runs on
// to the edge and stops there, and the next state pulls it halfway across, to the middle.
TEST_F(NetRace, ARemoteCarDeadReckonedToTheWorldsEdgeStaysWithinItAndBlendsAcrossIt)
{
    CarStateMessage far{NET_MSG_CAR_STATE, StateAt(kNetCarPositionLimit, 0)};
    far.State.vMotion = {kNetCarMotionLimit, -kNetCarMotionLimit, 0};
    PeerSends(far);
    NetPlay_Update();
    EXPECT_EQ(Remote().vPosition.x, kNetCarPositionLimit / 2 + kNetCarMotionLimit / 2);
    for (int tick = 0; tick < 40; ++tick)
        NetPlay_Update();
    EXPECT_EQ(Remote().vPosition.x, kNetCarPositionLimit);
    EXPECT_EQ(Remote().vPosition.y, -kNetCarPositionLimit);
    EXPECT_EQ(gaRemoteCarPose[0].vPosition.x, kNetCarPositionLimit);

    CarStateMessage across{NET_MSG_CAR_STATE, StateAt(-kNetCarPositionLimit, 0)};
    across.State.vPosition.y = kNetCarPositionLimit;
    PeerSends(across);
    NetPlay_Update();
    EXPECT_EQ(Remote().vPosition.x, 0) << "halfway across the world";
    EXPECT_EQ(Remote().vPosition.y, 0);
}

TEST_F(NetRace, PausedAndSplitStatesMarkTheRemoteCar)
{
    PeerSends(CarStatePausedMessage{NET_MSG_CAR_STATE_PAUSED, {}, StateAt(kOne, 0)});
    NetPlay_Update();
    EXPECT_TRUE(Remote().boPaused);
    PeerSends(CarStateSplitMessage{NET_MSG_CAR_STATE_SPLIT, StateAt(kOne, 0), 42, 1234});
    NetPlay_Update();
    EXPECT_FALSE(Remote().boPaused);
    EXPECT_EQ(Remote().nReportedMarker, 42);
    EXPECT_EQ(Remote().uReportedMarkerTime, 1234u);

    gpGame_Data->NetPlayers.aPlayers[0].uPlayerId = mPeer->Id() + 100;
    PeerSends(CarStateSplitMessage{NET_MSG_CAR_STATE_SPLIT, StateAt(kOne, 0), 43, 99});
    NetPlay_Update();
    EXPECT_EQ(Remote().nReportedMarker, 42) << "a state from a player without a slot is dropped";
}

struct RateCase {
    BYTE rate;
    int interval;
    std::vector<std::string> sent;
};

TEST_F(NetRace, CarStatesGoAtTheChosenRateWithAFullStateEveryFewAndNoneOnceTheStageIsOver)
{
    const std::string full = "send 9 68 0 0";
    const std::string plain = "send 7 60 0 0";
    const RateCase cases[] = {
        {0, 10, {full, plain, plain, plain, plain, plain, full, plain}},
        {9, 1, {full, full, full}},
        {5, 5, {full, plain, plain, full}},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rate));
        gpGame_Data->NetPlayers.uNetRate = c.rate;
        NetPlay_InitStage();
        EXPECT_EQ(gnNetSendInterval, c.interval);
        gNetCalls.clear();
        for (std::size_t n = 0; n < c.sent.size(); ++n)
            NetPlay_SendCarState(0);
        EXPECT_EQ(gNetCalls, c.sent);
    }
    gNetCalls.clear();
    NetPlay_SendCarState(1);
    gboStageOver = TRUE;
    NetPlay_SendCarState(0);
    NetPlay_SendCarState(1);
    EXPECT_EQ(gNetCalls, std::vector<std::string>{"send 8 64 0 0"});
}

TEST_F(NetRace, TheHostAnswersReadyQueriesAndStartsWhenEveryoneAndItselfAreReady)
{
    PeerSends(NetStateMsg{NET_MSG_READY_QUERY, {}});
    NetPlay_Update();
    EXPECT_TRUE(Remote().boReady);
    EXPECT_FALSE(mPeer->ReceiveType(NET_MSG_READY_ANSWER).empty());
    EXPECT_FALSE(gboNetRaceStarted) << "the host's own wait has not run out";
    gboNetOwnReady = TRUE;
    NetPlay_Update();
    EXPECT_TRUE(gboNetRaceStarted);
    EXPECT_FALSE(mPeer->ReceiveType(NET_MSG_START).empty());
    gNetCalls.clear();
    NetPlay_Update();
    EXPECT_TRUE(gNetCalls.empty()) << "the start goes once";
}

TEST_F(NetRace, OtherPlayersSplitsLowerTheBestOnlyWhileOpenAndStageEndsAddUp)
{
    gauBestSplit[2] = 6000;
    PeerSends(NetSplitTimeMsg{NET_MSG_SPLIT_TIME, 2, {}, 5000});
    NetPlay_Update();
    EXPECT_EQ(gauBestSplit[2], 5000u);
    PeerSends(NetSplitTimeMsg{NET_MSG_SPLIT_TIME, 2, {}, 5000});
    NetPlay_Update();
    EXPECT_EQ(gauBestSplit[2], 5000u) << "an equal time changes nothing";
    gboSplitNetOpen[2] = FALSE;
    PeerSends(NetSplitTimeMsg{NET_MSG_SPLIT_TIME, 2, {}, 100});
    NetPlay_Update();
    EXPECT_EQ(gauBestSplit[2], 5000u) << "a closed split changes nothing";

    PLAYER_INFO& second = gpGame_Data->NetPlayers.aPlayers[1];
    second.uPlayerId = 9999;
    second.uActive = 1;
    gaNetRemoteCar[0].uTotalTime = 1000;
    PeerSends(NetStageEndMsg{NET_MSG_STAGE_END, 3000, {}});
    NetPlay_Update();
    EXPECT_TRUE(Remote().boStatsReceived);
    EXPECT_EQ(Remote().uStageTime, 3000u);
    EXPECT_EQ(Remote().uTotalTime, 4000u);
    EXPECT_EQ(NetPlay_AllSentStats(), 0) << "the second player has not finished";
    second.uActive = 0;
    EXPECT_EQ(NetPlay_AllSentStats(), 1);
}

// A player's stage ends once a stage: a second stage end, honest or not, neither changes its time
// nor adds to its total; the next stage takes one again.
TEST_F(NetRace, APlayersStageEndIsTakenOnceAStage)
{
    gpGame_Data->uRallyStage = 1 << 4;
    NetPlay_InitStage();
    gaNetRemoteCar[0].uTotalTime = 1000;
    for (const DWORD time : {3000u, 2000u}) {
        PeerSends(NetStageEndMsg{NET_MSG_STAGE_END, time, {}});
        NetPlay_Update();
    }
    EXPECT_EQ(Remote().uStageTime, 3000u);
    EXPECT_EQ(Remote().uTotalTime, 4000u);

    gpGame_Data->uRallyStage = 2 << 4;
    NetPlay_InitStage();
    EXPECT_FALSE(Remote().boStatsReceived);
    PeerSends(NetStageEndMsg{NET_MSG_STAGE_END, 2500, {}});
    NetPlay_Update();
    EXPECT_EQ(Remote().uStageTime, 2500u);
    EXPECT_EQ(Remote().uTotalTime, 6500u);
}

TEST_F(NetRace, APlayerWhoJoinsDuringTheRaceWaitsForTheNextStageAndIsSentThisRecordUntilItAnswers)
{
    NetPeer late;
    ASSERT_TRUE(late.Join(netrace_fixture::gGame, HostDirectPlayQueryPort(lpDirectPlay3A), "\x66Late", "LTE"));
    ASSERT_TRUE(WaitForLinkMessage());
    NetPlay_Update();
    PLAYER_INFO record{};
    std::strcpy(record.szName, "LATE");
    record.uPlayerId = late.Id();
    record.uActive = 1;
    SendsFrom(late, NetPlayerInfoMsg{NET_MSG_PLAYER_INFO, record});
    NetPlay_Update();
    const PLAYER_INFO& slot = gpGame_Data->NetPlayers.aPlayers[1];
    EXPECT_STREQ(slot.szName, "LATE");
    EXPECT_EQ(slot.uActive, 0u);
    EXPECT_EQ(slot.uJoining, 1u);
    EXPECT_EQ(NetPlay_CountPlayers(0), 1);
    EXPECT_EQ(NetPlay_CountPlayers(1), 2);
    const std::vector<BYTE> mine = late.ReceiveType(NET_MSG_PLAYER_INFO);
    ASSERT_EQ(mine.size(), sizeof(NetPlayerInfoMsg));
    EXPECT_EQ(std::memcmp(mine.data() + 4, "ME", 2), 0) << "this machine's own record";
    NetPlay_Update();
    EXPECT_FALSE(late.ReceiveType(NET_MSG_PLAYER_INFO).empty()) << "again every tick";
    SendsFrom(late, NetStateMsg{NET_MSG_LOBBY_READY, {}});
    NetPlay_Update();
    gNetCalls.clear();
    NetPlay_Update();
    EXPECT_TRUE(gNetCalls.empty()) << "answered: the record goes no more";
    NetPlay_ActivateJoined();
    EXPECT_EQ(slot.uActive, 1u);
    EXPECT_EQ(slot.uJoining, 0u);

    for (PLAYER_INFO& other : gpGame_Data->NetPlayers.aPlayers)
        other.uActive = 1;
    NetPeer full;
    ASSERT_TRUE(full.Join(netrace_fixture::gGame, HostDirectPlayQueryPort(lpDirectPlay3A), "\x66" "Full", "FUL"));
    ASSERT_TRUE(WaitForLinkMessage());
    NetPlay_Update();
    record.uPlayerId = full.Id();
    SendsFrom(full, NetPlayerInfoMsg{NET_MSG_PLAYER_INFO, record});
    NetPlay_Update();
    EXPECT_EQ(NetPlay_SlotOf(full.Id()), -1) << "with no slot free the record is dropped";
}

// A machine speaks for its own player alone: records in other players' names, made-up or of
// machines in the race, take no slot, so no player appears at the next stage whose stage end
// never comes, and the session stays open to real joiners.
TEST_F(NetRace, APlayerRecordInAnothersNameTakesNoSlot)
{
    NetPeer stranger;
    ASSERT_TRUE(stranger.Join(netrace_fixture::gGame, HostDirectPlayQueryPort(lpDirectPlay3A), "\x66Str", "STR"));
    ASSERT_TRUE(WaitForLinkMessage());
    NetPlay_Update();
    struct Case {
        const char* name;
        NetPeer* sender;
        DWORD named;
    };
    const Case cases[] = {
        {"a made-up player, from a racer", mPeer.get(), mPeer->Id() + 100},
        {"a made-up player, from a stranger", &stranger, stranger.Id() + 100},
        {"the racer, from a stranger", &stranger, mPeer->Id()},
        {"this machine, from a stranger", &stranger, gpGame_Data->aPlayers[0].uPlayerId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PLAYER_INFO record{};
        std::strcpy(record.szName, "GHOST");
        record.uPlayerId = c.named;
        for (int n = 0; n < kNetPlayers; ++n) {
            SendsFrom(*c.sender, NetPlayerInfoMsg{NET_MSG_PLAYER_INFO, record});
            NetPlay_Update();
            record.uPlayerId += 1000;
        }
        EXPECT_EQ(NetPlay_CountPlayers(1), 1) << "only the racer holds a slot";
        EXPECT_EQ(gpGame_Data->NetPlayers.aPlayers[0].uPlayerId, mPeer->Id());
        EXPECT_TRUE(gNetCalls.empty()) << "no one is sent this machine's record";
    }
    NetPlay_ActivateJoined();
    EXPECT_EQ(NetPlay_CountPlayers(0), 1);
    EXPECT_TRUE(gboSessionJoinable);
}

// Two machines that join during the same race wait in their lobbies for every racing machine's
// record: each is sent this machine's record until it has answered, whoever joined last.
TEST_F(NetRace, TwoPlayersWhoJoinDuringTheRaceAreEachSentThisRecordUntilEachAnswers)
{
    const WORD port = HostDirectPlayQueryPort(lpDirectPlay3A);
    NetPeer first;
    NetPeer second;
    ASSERT_TRUE(first.Join(netrace_fixture::gGame, port, "\x66One", "ONE"));
    ASSERT_TRUE(second.Join(netrace_fixture::gGame, port, "\x66Two", "TWO"));
    ASSERT_TRUE(WaitForLinkMessage());
    NetPlay_Update();
    const auto recordTo = [](const NetPeer& peer) { return "send 1 160 1 " + std::to_string(peer.Id()); };
    const auto recordsSent = [] {
        gNetCalls.clear();
        NetPlay_Update();
        return gNetCalls;
    };
    for (NetPeer* joiner : {&first, &second}) {
        PLAYER_INFO record{};
        std::strcpy(record.szName, joiner == &first ? "ONE" : "TWO");
        record.uPlayerId = joiner->Id();
        const NetPlayerInfoMsg message{NET_MSG_PLAYER_INFO, record};
        ASSERT_TRUE(joiner->Send(&message, sizeof message));
        ASSERT_TRUE(WaitForLinkMessage());
        NetPlay_Update();
    }
    using Sent = std::vector<std::string>;
    EXPECT_EQ(recordsSent(), (Sent{recordTo(first), recordTo(second)}));

    const NetStateMsg answer{NET_MSG_LOBBY_READY, {}};
    ASSERT_TRUE(second.Send(&answer, sizeof answer));
    ASSERT_TRUE(WaitForLinkMessage());
    NetPlay_Update();
    EXPECT_EQ(recordsSent(), Sent{recordTo(first)}) << "the first joiner has not answered";
    ASSERT_TRUE(first.Send(&answer, sizeof answer));
    ASSERT_TRUE(WaitForLinkMessage());
    NetPlay_Update();
    EXPECT_EQ(recordsSent(), Sent{});
}

// What this machine sends in the next ticks.
std::vector<std::string> SentInTicks(int ticks)
{
    gNetCalls.clear();
    for (int tick = 0; tick < ticks; ++tick)
        NetPlay_Update();
    return gNetCalls;
}

// A machine that joins during the race and sends its record, which is then sent this machine's
// record every tick until its lobby answers.
void JoinLate(NetPeer& joiner, WORD queryPort)
{
    ASSERT_TRUE(joiner.Join(netrace_fixture::gGame, queryPort, "\x66Late", "LTE"));
    ASSERT_TRUE(WaitForLinkMessage());
    NetPlay_Update();
    PLAYER_INFO record{};
    std::strcpy(record.szName, "LATE");
    record.uPlayerId = joiner.Id();
    const NetPlayerInfoMsg message{NET_MSG_PLAYER_INFO, record};
    ASSERT_TRUE(joiner.Send(&message, sizeof message));
    ASSERT_TRUE(WaitForLinkMessage());
    NetPlay_Update();
    ASSERT_EQ(SentInTicks(1), std::vector<std::string>{"send 1 160 1 " + std::to_string(joiner.Id())});
}

// A machine that joins during the race and leaves before it has answered is sent this record no
// more: each send to it would fail and fill the log for the rest of the stage.
TEST_F(NetRace, AJoinerWhoLeavesBeforeAnsweringIsSentThisRecordNoMore)
{
    auto joiner = std::make_unique<NetPeer>();
    ASSERT_NO_FATAL_FAILURE(JoinLate(*joiner, HostDirectPlayQueryPort(lpDirectPlay3A)));
    joiner.reset();
    ASSERT_TRUE(WaitForLinkMessage());
    NetPlay_Update();
    EXPECT_EQ(SentInTicks(5), std::vector<std::string>{});
}

TEST_F(NetRace, APlayerWhoseMachineGoesLeavesItsSlotAndTheOthersFinishWithoutIt)
{
    EXPECT_EQ(NetPlay_AllSentStats(), 0);
    mPeer.reset();
    ASSERT_TRUE(WaitForLinkMessage());
    NetPlay_Update();
    const PLAYER_INFO& slot = gpGame_Data->NetPlayers.aPlayers[0];
    EXPECT_EQ(slot.uActive, 0u);
    EXPECT_EQ(slot.uPlayerId, 0u);
    EXPECT_EQ(gnNetPlayers, 0);
    EXPECT_EQ(NetPlay_AllSentStats(), 1);
}

// This program joins a race the peer hosts, and waits on the start line for the host's start.
class NetGuest : public NetRace {
protected:
    void SetUp() override
    {
        mScreen.Enter();
        KeepNetworkOnLoopback();
        ClearInGameData(gpGame_Data);
        gpGame_Data->uMode = GAME_MODE_SINGLE_RALLY;
        std::strcpy(gpGame_Data->aPlayers[0].szName, "ME");
        flow_fixture::gboRealNetPlay = true;
        gboNetworkGame = 1;
        gboNetHost = FALSE;
        gboStageOver = FALSE;
        // The stage is being driven: a host leaving during the end-of-stage pages is not met here.
        gboEndStageInitialised = FALSE;
        CloseLink();
        InitQvPlay();
        SetSessionApplicationGuid(&netrace_fixture::gGame);
        mPeer = std::make_unique<NetPeer>();
        ASSERT_TRUE(mPeer->Host(netrace_fixture::gGame, "R00000000HOST#"));
        ASSERT_NO_FATAL_FAILURE(JoinBeforeThisMachine());
        EnumerateLinkDevices();
        ASSERT_TRUE(UseLinkDevice(0));
        FindSessions();
        ASSERT_EQ(GetNumSessions(), 1);
        ASSERT_TRUE(JoinSession(0));
        ASSERT_TRUE(CreatePlayer("\x65ME", "ME", &gpGame_Data->aPlayers[0].uPlayerId, nullptr));
        PLAYER_INFO& slot = gpGame_Data->NetPlayers.aPlayers[0];
        std::strcpy(slot.szName, "HOST");
        slot.uPlayerId = mPeer->Id();
        slot.uActive = 1;
        gnNetHostPlayerId = mPeer->Id();
        NetPlay_InitStage();
        gNetCalls.clear();
    }

    // Another machine of the race may join the host's session before this one.
    virtual void JoinBeforeThisMachine() {}

    // The network part of a start-wait tick: a host marks itself ready, a guest asks the host.
    static void StartWaitTick()
    {
        if (gboNetHost)
            gboNetOwnReady = TRUE;
        NetPlay_Update();
    }

    // A machine joins the host's session and races beside this one in the slot given, or in none;
    // its arrival has been taken here.
    void JoinsTheRace(NetPeer& machine, const char* name, int slot)
    {
        ASSERT_TRUE(machine.Join(netrace_fixture::gGame, HostDirectPlayQueryPort(mPeer->Object()), name, name + 1));
        ASSERT_TRUE(WaitForLinkMessage());
        NetPlay_Update();
        if (slot < 0)
            return;
        PLAYER_INFO& racer = gpGame_Data->NetPlayers.aPlayers[slot];
        std::strcpy(racer.szName, name + 1);
        racer.uPlayerId = machine.Id();
        racer.uActive = 1;
    }
};

// A host that leaves before the start hands the session on: this machine, alone, hosts it under
// its own name, says so to all with the host-migrated wait, and starts the race itself.
TEST_F(NetGuest, WhenTheHostLeavesBeforeTheStartTheGuestHostsAndStartsTheRace)
{
    for (int tick = 0; tick < 3; ++tick)
        StartWaitTick();
    ASSERT_FALSE(gboNetRaceStarted) << "the host has not started the race";
    mPeer.reset();
    ASSERT_TRUE(WaitForLinkMessage());
    gNetCalls.clear();
    for (int tick = 0; tick < 3; ++tick)
        StartWaitTick();
    EXPECT_EQ(gpGame_Data->NetPlayers.aPlayers[0].uActive, 0u) << "the host has left the race";
    EXPECT_TRUE(gboNetHost);
    EXPECT_EQ(gpGame_Data->NetPlayers.uSystemFlag, 1u);
    EXPECT_TRUE(gboNetHostMigrated);
    ASSERT_FALSE(gNetCalls.empty());
    EXPECT_EQ(gNetCalls[0], "send 11 16 1 0");
    EXPECT_TRUE(gboNetRaceStarted) << "the new host starts the race";
    std::vector<BYTE> buffer(256);
    DWORD size = static_cast<DWORD>(buffer.size());
    ASSERT_EQ(lpDirectPlay3A->GetSessionDesc(buffer.data(), &size), DP_OK);
    const auto* desc = reinterpret_cast<const DPSESSIONDESC2*>(buffer.data());
    EXPECT_STREQ(desc->lpszSessionNameA, "R00000000ME#");
    EXPECT_EQ(desc->dwFlags & ~DPSESSION_JOINDISABLED, DPSESSION_MIGRATEHOST | DPSESSION_KEEPALIVE);
}

// A host that leaves mid-stage hands the session on: this machine announces itself as the host
// and drives on, its car states still going to the session.
TEST_F(NetGuest, WhenTheHostLeavesMidStageTheGuestHostsAndDrivesOn)
{
    gboNetRaceStarted = TRUE;
    mPeer.reset();
    ASSERT_TRUE(WaitForLinkMessage());
    gNetCalls.clear();
    NetPlay_Update();
    EXPECT_TRUE(gboNetHost);
    EXPECT_FALSE(gboNetHostMigrated) << "the race had started";
    EXPECT_EQ(gNetCalls, std::vector<std::string>{"send 10 16 1 0"});
    gNetCalls.clear();
    NetPlay_SendCarState(0);
    EXPECT_EQ(gNetCalls, std::vector<std::string>{"send 9 68 0 0"});
}

// A machine that joined during the race stays in the session when the host leaves, and this
// machine, now its host, still sends it its record until it answers.
TEST_F(NetGuest, WhenTheHostLeavesMidStageAJoinerStaysAndIsStillSentThisRecord)
{
    gboNetRaceStarted = TRUE;
    NetPeer joiner;
    ASSERT_NO_FATAL_FAILURE(JoinLate(joiner, HostDirectPlayQueryPort(mPeer->Object())));
    mPeer.reset();
    ASSERT_TRUE(WaitForLinkMessage());
    const std::string record = "send 1 160 1 " + std::to_string(joiner.Id());
    EXPECT_EQ(SentInTicks(1), (std::vector<std::string>{"send 10 16 1 0", record}));
    EXPECT_FALSE(joiner.ReceiveType(NET_MSG_NEW_HOST_RACING).empty()) << "the joiner hears of the new host";
    EXPECT_EQ(SentInTicks(1), std::vector<std::string>{record});
}

TEST_F(NetGuest, AClientHearsTheAnswerAndTheStart)
{
    NetPlay_InitStage();
    EXPECT_TRUE(gboNetAwaitingReadyAnswer);
    PeerSends(NetStateMsg{NET_MSG_READY_ANSWER, {}});
    NetPlay_Update();
    EXPECT_FALSE(gboNetAwaitingReadyAnswer);
    PeerSends(NetStateMsg{NET_MSG_START, {}});
    NetPlay_Update();
    EXPECT_TRUE(gboNetRaceStarted);
}

TEST_F(NetGuest, InTheRaceAChatLineIsShownAStagingQueryIsAnsweredAndTheHostsChoicesAreTaken)
{
    NetChatMsg chat{NET_MSG_CHAT, {}};
    std::strcpy(chat.szText, "PEER: GO");
    PeerSends(chat);
    NetPlay_Update();
    EXPECT_STREQ(gaNetChatLines[kNetChatLines - 1].szText, "PEER: GO");
    EXPECT_EQ(gaNetChatLines[kNetChatLines - 1].uHighlight, 1);

    PeerSends(NetStateMsg{NET_MSG_HOST_QUERY, {}});
    NetPlay_Update();
    EXPECT_FALSE(mPeer->ReceiveType(NET_MSG_HOST_RACING).empty());

    NetEndMenu_Init();
    PeerSends(NetStageChoiceMsg{NET_MSG_STAGE_CHOICE, 4, 3});
    NetPlay_Update();
    EXPECT_EQ(gaNetMenuRecords[NETMENU_COUNTRY].nValue, 4);
    EXPECT_EQ(gaNetMenuRecords[NETMENU_STAGE].nValue, 3);
}

struct SetupCase {
    const char* name;
    BYTE mode;
    BYTE rallyStage;
    bool restart;
};

TEST_F(NetGuest, AGuestTakesTheHostsNextStageAndRestartsOnlyAfterARallysLastStage)
{
    const SetupCase cases[] = {
        {"time trial", GAME_MODE_TIME_TRIAL, 0x20, false},
        {"a rally's middle stage", GAME_MODE_SINGLE_RALLY, 0x21, false},
        {"a rally's last stage", GAME_MODE_SINGLE_RALLY, 0x50, true},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.name);
        gpGame_Data->uMode = c.mode;
        gpGame_Data->uRallyStage = c.rallyStage;
        InitEndStage();
        NetGameSetupMsg setup{NET_MSG_GAME_SETUP, {}};
        setup.Setup.uMode = static_cast<BYTE>(c.mode | 3 << 2);
        setup.Setup.uRallyStage = static_cast<BYTE>(2 | kNetNextRallyStage << 4);
        setup.Setup.uArrangement = ARRANGEMENT_SUPER_SPECIAL_EVENT;
        setup.Setup.aStageSets[2] = {0x3F, 6};
        setup.Setup.NetPlayers.uNetRate = 7;
        PeerSends(setup);
        NetPlay_Update();
        EXPECT_EQ(gpGame_Data->uRallyStage, 2 | kNetNextRallyStage << 4);
        EXPECT_EQ(gpGame_Data->uStageCounter & STAGE_COUNTER_MASK, 3);
        EXPECT_TRUE(gpGame_Data->uMode & MODE_SUPER_SPECIAL_EVENT);
        EXPECT_EQ(gpGame_Data->StageSet.uStageMask, 0x3F);
        EXPECT_EQ(gpGame_Data->NetPlayers.uNetRate, 7);
        EXPECT_EQ(gboRestartRequested != FALSE, c.restart);
        EXPECT_FALSE(EndStageActive());
    }
}

struct LeadCase {
    const char* name;
    BYTE rallyStage;
    NET_MESSAGE_TYPE lead;
    bool advance;
    bool restart;
};

// The host may lead on from its end-of-stage menu while a guest is still on its way to the line
// (or paused there): the guest keeps the stage it drives, and follows the host once its own
// end-of-stage pages are up.
TEST_F(NetGuest, AGuestStillOnTheStageFollowsTheHostsLeadOnceItsOwnStagePagesAreUp)
{
    const LeadCase cases[] = {
        {"the next stage", 0x21, NET_MSG_GAME_SETUP, true, false},
        {"the next rally", 0x50, NET_MSG_GAME_SETUP, true, true},
        {"the end of the game", 0x21, NET_MSG_END_STAGE_QUIT, false, false},
    };
    for (const LeadCase& c : cases) {
        SCOPED_TRACE(c.name);
        gpGame_Data->uMode = GAME_MODE_SINGLE_RALLY;
        gpGame_Data->uRallyStage = c.rallyStage;
        gpGame_Data->StageSet = {0x3F, 6};
        ResetEndStage();
        if (c.lead == NET_MSG_GAME_SETUP) {
            NetGameSetupMsg setup{NET_MSG_GAME_SETUP, {}};
            setup.Setup.uMode = GAME_MODE_SINGLE_RALLY;
            setup.Setup.uRallyStage = static_cast<BYTE>(3 | kNetNextRallyStage << 4);
            setup.Setup.aStageSets[3] = {0x7F, 7};
            PeerSends(setup);
        } else {
            PeerSends(NetStateMsg{NET_MSG_END_STAGE_QUIT, {}});
        }
        NetPlay_Update();
        EXPECT_EQ(gpGame_Data->uRallyStage, c.rallyStage) << "the stage being driven stays";
        EXPECT_EQ(gpGame_Data->StageSet.uStageCount, 6);

        InitEndStage();
        ASSERT_TRUE(EndStageActive());
        NetPlay_Update();
        EXPECT_FALSE(EndStageActive()) << "the guest follows the host";
        EXPECT_EQ(gboAdvanceToNextStage != FALSE, c.advance);
        EXPECT_EQ(gboRestartRequested != FALSE, c.restart);
        if (c.lead == NET_MSG_GAME_SETUP) {
            EXPECT_EQ(gpGame_Data->uRallyStage, 3 | kNetNextRallyStage << 4);
        }
        gboRestartRequested = FALSE;
    }
}

// The host's menu sends its choice of the next stage only when it changes it: a guest still on
// the stage then must show that choice once its own menu is up, not the stage it has just driven.
TEST_F(NetGuest, AGuestStillOnTheStageShowsTheHostsChoiceOnceItsOwnStagePagesAreUp)
{
    gpGame_Data->uMode = GAME_MODE_TIME_TRIAL;
    gpGame_Data->uRallyStage = 0x21;
    ResetEndStage();
    PeerSends(NetStageChoiceMsg{NET_MSG_STAGE_CHOICE, 4, 3});
    NetPlay_Update();
    InitEndStage();
    NetPlay_Update();
    EXPECT_EQ(gaNetMenuRecords[NETMENU_COUNTRY].nValue, 4);
    EXPECT_EQ(gaNetMenuRecords[NETMENU_STAGE].nValue, 3);
    StopEndStage();
}

// A message only the session's host sends, and how this machine shows that it took it: the state
// it changes is arranged first, with the host this machine knows, and looked at afterwards.
struct HostMessageCase {
    const char* name;
    std::vector<BYTE> bytes;
    std::function<void(DWORD host)> arrange;
    std::function<bool(DWORD from)> taken;
};

template <typename Message>
std::vector<BYTE> BytesOf(const Message& message)
{
    const auto* bytes = reinterpret_cast<const BYTE*>(&message);
    return std::vector<BYTE>(bytes, bytes + sizeof message);
}

// A rally's middle stage is over and its end-of-stage pages are up.
void OnTheStagePages(DWORD host)
{
    gnNetHostPlayerId = host;
    gpGame_Data->uMode = GAME_MODE_SINGLE_RALLY;
    gpGame_Data->uRallyStage = 0x21;
    gpGame_Data->StageSet = {0x3F, 6};
    InitEndStage();
}

std::vector<HostMessageCase> HostMessageCases()
{
    NetGameSetupMsg setup{NET_MSG_GAME_SETUP, {}};
    setup.Setup.uMode = GAME_MODE_SINGLE_RALLY;
    setup.Setup.uRallyStage = static_cast<BYTE>(3 | kNetNextRallyStage << 4);
    setup.Setup.aStageSets[3] = {0x7F, 7};
    const auto knowing = [](DWORD host) { gnNetHostPlayerId = host; };
    // A new host announces itself to a machine that has not heard of it yet.
    const auto unheardOf = [](DWORD) {
        gnNetHostPlayerId = 0;
        gboNetHostMigrated = FALSE;
    };
    return {
        {"the next stage's set-up", BytesOf(setup), OnTheStagePages, [](DWORD) { return !EndStageActive(); }},
        {"a new host after the start", BytesOf(NetStateMsg{NET_MSG_NEW_HOST_RACING, {}}), unheardOf,
         [](DWORD from) { return gnNetHostPlayerId == from; }},
        {"a new host before the start", BytesOf(NetStateMsg{NET_MSG_NEW_HOST_WAITING, {}}), unheardOf,
         [](DWORD from) { return gboNetHostMigrated && gnNetHostPlayerId == from; }},
        {"the ready answer", BytesOf(NetStateMsg{NET_MSG_READY_ANSWER, {}}),
         [knowing](DWORD host) {
             knowing(host);
             gboNetAwaitingReadyAnswer = TRUE;
         },
         [](DWORD) { return !gboNetAwaitingReadyAnswer; }},
        {"the start", BytesOf(NetStateMsg{NET_MSG_START, {}}),
         [knowing](DWORD host) {
             knowing(host);
             gboNetRaceStarted = FALSE;
         },
         [](DWORD) { return gboNetRaceStarted != FALSE; }},
        {"the stage choice", BytesOf(NetStageChoiceMsg{NET_MSG_STAGE_CHOICE, 4, 3}),
         [knowing](DWORD host) {
             knowing(host);
             NetEndMenu_TakeChoice(0, 0);
         },
         [](DWORD) {
             return gaNetMenuRecords[NETMENU_COUNTRY].nValue == 4 && gaNetMenuRecords[NETMENU_STAGE].nValue == 3;
         }},
        {"the quit", BytesOf(NetStateMsg{NET_MSG_END_STAGE_QUIT, {}}), OnTheStagePages,
         [](DWORD) { return !EndStageActive(); }},
    };
}

// A stranger who joined the session during the race and holds no slot, and a racer beside this
// machine, send what only the host sends: this guest takes it from the host alone.
TEST_F(NetGuest, TheHostsMessagesAreTakenFromTheHostAlone)
{
    NetPeer stranger;
    NetPeer racer;
    ASSERT_NO_FATAL_FAILURE(JoinsTheRace(stranger, "\x67STRANGER", -1));
    ASSERT_NO_FATAL_FAILURE(JoinsTheRace(racer, "\x68RACER", 1));
    for (const HostMessageCase& c : HostMessageCases()) {
        SCOPED_TRACE(c.name);
        for (NetPeer* other : {&stranger, &racer}) {
            c.arrange(mPeer->Id());
            SendBytesFrom(*other, c.bytes.data(), c.bytes.size());
            NetPlay_Update();
            EXPECT_FALSE(c.taken(other->Id())) << (other == &stranger ? "from the stranger" : "from the racer");
        }
        c.arrange(mPeer->Id());
        SendBytesFrom(*mPeer, c.bytes.data(), c.bytes.size());
        NetPlay_Update();
        EXPECT_TRUE(c.taken(mPeer->Id())) << "from the host";
        StopEndStage();
    }
}

// The host takes none of them from another player, not even from one its stale host id names.
TEST_F(NetRace, TheHostTakesNoneOfTheHostsMessagesFromAnotherPlayer)
{
    for (const HostMessageCase& c : HostMessageCases()) {
        SCOPED_TRACE(c.name);
        c.arrange(mPeer->Id());
        SendBytesFrom(*mPeer, c.bytes.data(), c.bytes.size());
        NetPlay_Update();
        EXPECT_FALSE(c.taken(mPeer->Id()));
        StopEndStage();
    }
}

// This machine reads its log after the others' refused messages.
class NetGuestLogging : public NetGuest {
protected:
    void SetUp() override
    {
        setenv("QV_LOG", "1", 1);
        ASSERT_EQ(QvOpenLog("c:\\error.txt"), 1);
        NetGuest::SetUp();
    }
    void TearDown() override
    {
        QvCloseLog();
        unsetenv("QV_LOG");
        NetGuest::TearDown();
    }

    std::string Log()
    {
        QvCloseLog();
        const std::string text = mHome.Read("c/error.txt");
        QvOpenLog("c:\\error.txt");
        return text;
    }
};

// A stranger floods this guest with malformed messages, the host's messages and car states, and a
// racer sends the start: each sender is named once a kind of refusal, the stranger's counts come
// when it leaves and the racer's at the next stage start, and the flood leaves the log small.
TEST_F(NetGuestLogging, RefusedMessagesAreLoggedOnceASenderWithTheirCounts)
{
    NetPeer racer;
    auto stranger = std::make_unique<NetPeer>();
    ASSERT_NO_FATAL_FAILURE(JoinsTheRace(*stranger, "\x67STRANGER", -1));
    ASSERT_NO_FATAL_FAILURE(JoinsTheRace(racer, "\x68RACER", 1));
    const DPID strangerId = stranger->Id();
    Log();
    // Of no type the game sends, a quit cut short and a car state a byte too long.
    std::vector<BYTE> unknown(16, 0);
    unknown[0] = 99;
    std::vector<BYTE> shortQuit = BytesOf(NetStateMsg{NET_MSG_END_STAGE_QUIT, {}});
    shortQuit.resize(12);
    std::vector<BYTE> longState = BytesOf(CarStateMessage{NET_MSG_CAR_STATE, {}});
    longState.resize(61);
    const std::vector<BYTE>* malformed[] = {&unknown, &shortQuit, &longState};
    constexpr int kMalformed = 2000;
    for (int n = 0; n < kMalformed; ++n) {
        const std::vector<BYTE>& bytes = *malformed[n % 3];
        ASSERT_TRUE(stranger->Send(bytes.data(), static_cast<DWORD>(bytes.size())));
    }
    for (const NET_MESSAGE_TYPE type : {NET_MSG_END_STAGE_QUIT, NET_MSG_NEW_HOST_RACING, NET_MSG_START}) {
        const NetStateMsg message{type, {}};
        for (int n = 0; n < 2; ++n)
            ASSERT_TRUE(stranger->Send(&message, sizeof message));
    }
    const CarStateMessage state{NET_MSG_CAR_STATE, netrace_fixture::StateAt(0, 0)};
    for (int n = 0; n < 4; ++n)
        ASSERT_TRUE(stranger->Send(&state, sizeof state));
    NetChatMsg done{NET_MSG_CHAT, "STRANGER: DONE"};
    ASSERT_TRUE(stranger->Send(&done, sizeof done));
    ASSERT_TRUE(WaitFor([] {
        NetPlay_Update();
        return std::strcmp(gaNetChatLines[kNetChatLines - 1].szText, "STRANGER: DONE") == 0;
    }));
    SendsFrom(racer, NetStateMsg{NET_MSG_START, {}});
    NetPlay_Update();
    EXPECT_FALSE(gboNetRaceStarted);

    stranger.reset();
    ASSERT_TRUE(WaitForLinkMessage());
    NetPlay_Update();
    NetPlay_InitStage();
    const std::string log = Log();
    const std::string theStranger = "player " + std::to_string(strangerId);
    const std::string counts = "Network " + theStranger + ": " + std::to_string(kMalformed) +
                               " messages dropped as malformed, 6 refused as not the host's, 4 refused for want of a "
                               "slot, 0 records in another's name refused";
    EXPECT_EQ(ReportCapture::Count(log, theStranger + ";"), 1) << "the first malformed message";
    EXPECT_EQ(ReportCapture::Count(log, "refused: " + theStranger + " is not the host"), 1);
    EXPECT_EQ(ReportCapture::Count(log, theStranger + ", who has no slot"), 1);
    EXPECT_EQ(ReportCapture::Count(log, counts), 1) << log;
    const std::string theRacer = "player " + std::to_string(racer.Id());
    EXPECT_EQ(ReportCapture::Count(log, "refused: " + theRacer + " is not the host"), 1);
    const std::string racerCounts = "Network " + theRacer + ": 0 messages dropped as malformed, 1 refused as not";
    EXPECT_EQ(ReportCapture::Count(log, racerCounts), 1) << "the racer's counts at the next stage start";
    EXPECT_LT(log.size(), 2000u) << log;
}

// This program joins a race whose host's session another machine joined first: that machine holds
// the lowest player id after the host's, and takes the session over when the host leaves.
class NetGuestOfThree : public NetGuest {
protected:
    void JoinBeforeThisMachine() override
    {
        mHeir = std::make_unique<NetPeer>();
        ASSERT_TRUE(mHeir->Join(netrace_fixture::gGame, HostDirectPlayQueryPort(mPeer->Object()), "\x67HEIR", "HEIR"));
        PLAYER_INFO& slot = gpGame_Data->NetPlayers.aPlayers[1];
        std::strcpy(slot.szName, "HEIR");
        slot.uPlayerId = mHeir->Id();
        slot.uActive = 1;
    }
    void TearDown() override
    {
        mHeir.reset();
        NetGuest::TearDown();
    }

    // The host's machine goes; this machine's link lets it go and the heir's takes the session over.
    void HostLeaves()
    {
        const DPID host = mPeer->Id();
        mPeer.reset();
        ASSERT_TRUE(WaitFor([host] { return !IsHostPlayer(host); }));
        ASSERT_TRUE(WaitFor([this] {
            DPCAPS caps{};
            caps.dwSize = DPCAPS_SIZE;
            return mHeir->Object()->GetCaps(&caps, 0) == DP_OK && (caps.dwFlags & DPCAPS_ISHOST) != 0;
        }));
    }

    std::unique_ptr<NetPeer> mHeir;
};

// The machine that becomes the host before the start says so; every other machine shows the
// host-migrated wait and asks the new host whether it may start, even when the old one had
// answered already.
TEST_F(NetGuestOfThree, ANewHostBeforeTheStartIsAskedAfreshAndTheWaitSaysTheHostMoved)
{
    PeerSends(NetStateMsg{NET_MSG_READY_ANSWER, {}});
    NetPlay_Update();
    ASSERT_FALSE(gboNetAwaitingReadyAnswer);
    ASSERT_NO_FATAL_FAILURE(HostLeaves());
    NetPlay_Update();
    SendsFrom(*mHeir, NetStateMsg{NET_MSG_NEW_HOST_WAITING, {}});
    NetPlay_Update();
    EXPECT_TRUE(gboNetHostMigrated);
    EXPECT_EQ(gnNetHostPlayerId, mHeir->Id());
    EXPECT_TRUE(gboNetAwaitingReadyAnswer);
    SendsFrom(*mHeir, NetStateMsg{NET_MSG_START, {}});
    NetPlay_Update();
    EXPECT_TRUE(gboNetRaceStarted) << "the new host starts the race";
    SendsFrom(*mHeir, NetStateMsg{NET_MSG_NEW_HOST_RACING, {}});
    NetPlay_Update();
    EXPECT_EQ(gnNetHostPlayerId, mHeir->Id());
}

// Before the host leaves, the heir is a racer whose word as the host is not taken; the host's
// last messages, still waiting when this machine's link has let the host go, are taken as the
// host's; then the heir, which the link now names the host, is taken at its word and its quit
// ends this machine's end-of-stage pages.
TEST_F(NetGuestOfThree, AfterTheHostLeavesItsLastWordsAndThenTheNewHostsAreTaken)
{
    gboNetRaceStarted = TRUE;
    SendsFrom(*mHeir, NetStateMsg{NET_MSG_NEW_HOST_RACING, {}});
    NetPlay_Update();
    EXPECT_EQ(gnNetHostPlayerId, mPeer->Id()) << "the heir is not the host yet";

    NetEndMenu_TakeChoice(0, 0);
    PeerSends(NetStageChoiceMsg{NET_MSG_STAGE_CHOICE, 4, 3});
    ASSERT_NO_FATAL_FAILURE(HostLeaves());
    NetPlay_Update();
    EXPECT_EQ(gaNetMenuRecords[NETMENU_COUNTRY].nValue, 4) << "the old host's last choice";
    EXPECT_EQ(gaNetMenuRecords[NETMENU_STAGE].nValue, 3);
    EXPECT_EQ(gpGame_Data->NetPlayers.aPlayers[0].uActive, 0u) << "the old host has left the race";

    SendsFrom(*mHeir, NetStateMsg{NET_MSG_NEW_HOST_RACING, {}});
    NetPlay_Update();
    EXPECT_EQ(gnNetHostPlayerId, mHeir->Id());
    OnTheStagePages(gnNetHostPlayerId);
    SendsFrom(*mHeir, NetStateMsg{NET_MSG_END_STAGE_QUIT, {}});
    NetPlay_Update();
    EXPECT_FALSE(EndStageActive()) << "the new host's quit is followed";
}
}  // namespace
