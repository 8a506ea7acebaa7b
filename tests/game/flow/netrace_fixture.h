// A network race between this program's link, which hosts it, and a second machine on
// 127.0.0.1 that holds network slot 0; the stage flow's network calls are made for real.
#pragma once

#include "flow_fixture.h"

#include "engine/sys/play.h"
#include "game/car/gamebits.h"
#include "game/flow/netplay.h"
#include "game/flow/race.h"
#include "game/hud/endstage.h"
#include "game/testscreen.h"
#include "support/net_peer.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>

namespace netrace_fixture {

using flow_fixture::gboRealNetPlay;
using flow_fixture::gNetCalls;

inline GUID gGame = {0x8806DAB5, 0x7C5D, 0x4891, {0x92, 0xFC, 0x77, 0xA0, 0x5A, 0xCC, 0xB5, 0x13}};
constexpr std::int32_t kOne = QV_FIXED_ONE;

inline NET_CAR_STATE StateAt(std::int32_t x, std::int32_t motion, std::int16_t yaw = 0)
{
    NET_CAR_STATE state{};
    state.vPosition = {x, 0, 0};
    state.vMotion = {motion, 0, 0};
    state.anRotationStep[1] = yaw;
    state.avRow[0] = {kOne, 0, 0};
    state.avRow[1] = {0, kOne, 0};
    return state;
}

// This program hosts the race; the peer is the other machine in network slot 0.
class NetRace : public testing::Test {
protected:
    void SetUp() override
    {
        mScreen.Enter();
        KeepNetworkOnLoopback();
        ClearInGameData(gpGame_Data);
        gpGame_Data->uMode = GAME_MODE_TIME_TRIAL;
        std::strcpy(gpGame_Data->aPlayers[0].szName, "ME");
        gboRealNetPlay = true;
        gboNetworkGame = 1;
        gboNetHost = TRUE;
        gboStageOver = FALSE;
        // The stage's set-up opens the session to joiners again after a host's end menu closed it.
        gboNetJoiningClosed = FALSE;
        // The stage is being driven: an earlier test's end-of-stage pages are over.
        gboEndStageInitialised = FALSE;
        CloseLink();
        InitQvPlay();
        SetSessionApplicationGuid(&gGame);
        EnumerateLinkDevices();
        ASSERT_TRUE(UseLinkDevice(0));
        ASSERT_TRUE(CreateSession("T00000000ME#", 8));
        ASSERT_TRUE(CreatePlayer("\x65ME", "ME", &gpGame_Data->aPlayers[0].uPlayerId, nullptr));
        mPeer = std::make_unique<NetPeer>();
        ASSERT_TRUE(mPeer->Join(gGame, HostDirectPlayQueryPort(lpDirectPlay3A)));
        PLAYER_INFO& slot = gpGame_Data->NetPlayers.aPlayers[0];
        std::strcpy(slot.szName, "PEER");
        slot.uPlayerId = mPeer->Id();
        slot.uActive = 1;
        NetPlay_InitStage();
        ASSERT_TRUE(WaitForLinkMessage());
        NetPlay_Update();
        gNetCalls.clear();
    }

    void TearDown() override
    {
        mPeer.reset();
        mScreen.Leave();
        gboRealNetPlay = false;
        gboNetworkGame = 0;
        gboNetHost = FALSE;
        // A restart the host's set-up asked for is taken by the next stage's set-up, not by a
        // later test's step onto the next stage.
        gboRestartRequested = FALSE;
        gNetCalls.clear();
    }

    // The peer sends, and the message is waiting here before the tick takes it. Only the first
    // waiting message is looked for, so a tick takes each message before the peer sends another.
    template <typename Message>
    void PeerSends(const Message& message)
    {
        SendsFrom(*mPeer, message);
    }
    // The same from any machine of the session.
    template <typename Message>
    static void SendsFrom(NetPeer& machine, const Message& message)
    {
        SendBytesFrom(machine, &message, sizeof message);
    }
    static void SendBytesFrom(NetPeer& machine, const void* bytes, std::size_t size)
    {
        ASSERT_TRUE(machine.Send(bytes, static_cast<DWORD>(size)));
        ASSERT_TRUE(WaitForLinkMessage());
    }

    static const NET_REMOTE_CAR& Remote() { return gaNetRemoteCar[0]; }

    std::unique_ptr<NetPeer> mPeer;
    TempHome mHome;
    TestScreen mScreen;
};

}  // namespace netrace_fixture
