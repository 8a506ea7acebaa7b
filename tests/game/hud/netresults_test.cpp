// The network result tables: the players ordered by time with ties to the smaller DirectPlay id
// and players without a time last, the stage winner's count of wins, the local rally total,
// and the finishers' table growing as the stage ends arrive.
#include "game/hud/netresults.h"

#include "common/gamedata.h"
#include "game/flow/netplay.h"
#include "game/flow/stageclock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The largest unsigned value, so a plain ascending order by time already puts a player without a
// time last.
constexpr std::uint32_t kNoTime = 0xFFFFFFFF;

struct PLAYER {
    const char* name;
    DWORD id;
    std::uint32_t stageTime;
    bool finished;
};

class NetResults : public testing::Test {
protected:
    void SetUp() override
    {
        ClearInGameData(gpGame_Data);
        // Race adds to uTotalTime instead of setting it, so a total left by an earlier test would
        // carry into the next rally table.
        for (NET_REMOTE_CAR& car : gaNetRemoteCar)
            car = NET_REMOTE_CAR{};
        guNetLocalRallyTotal = 0;
    }

    // The local player first, then network slots 0, 1, ...; a null name leaves the slot empty.
    static void Race(const std::vector<PLAYER>& players)
    {
        PLAYER_INFO& local = gpGame_Data->aPlayers[0];
        std::strcpy(local.szName, players[0].name);
        local.uPlayerId = players[0].id;
        gnStoredStageTime[0] = static_cast<std::int32_t>(players[0].stageTime);
        for (std::size_t i = 1; i < players.size(); ++i) {
            PLAYER_INFO& slot = gpGame_Data->NetPlayers.aPlayers[i - 1];
            const PLAYER& player = players[i];
            // An empty slot still gets its id and time, so a table that skips it must go by
            // uActive and not by a blank record.
            slot.uActive = player.name != nullptr ? 1 : 0;
            if (player.name != nullptr)
                std::strcpy(slot.szName, player.name);
            slot.uPlayerId = player.id;
            gaNetRemoteCar[i - 1].uStageTime = player.stageTime;
            // A missing time counts as 0 here, since adding 0xFFFFFFFF would wrap round: a total
            // of 5000 would become 4999.
            gaNetRemoteCar[i - 1].uTotalTime += player.stageTime == kNoTime ? 0 : player.stageTime;
            gaNetRemoteCar[i - 1].boStatsReceived = player.finished;
        }
    }

    static std::vector<std::string> Names(const NET_TABLE& table)
    {
        std::vector<std::string> names;
        for (int i = 0; i < table.nEntries; ++i)
            names.emplace_back(table.aEntry[i].pName);
        return names;
    }
};

TEST_F(NetResults, PlayersAreOrderedByTimeWithTiesToTheSmallerIdAndNoTimeLast)
{
    // The nameless slot has the best time, 1000, and would head the table if counted; TIED and ME
    // share 5000, and id 3 goes before id 5.
    Race({{"ME", 5, 5000, true},
          {"FAST", 9, 4000, true},
          {"TIED", 3, 5000, true},
          {nullptr, 2, 1000, true},
          {"LOST", 1, kNoTime, false}});
    BuildNetworkStageTable();
    EXPECT_EQ(Names(gNetStageTable), (std::vector<std::string>{"FAST", "TIED", "ME", "LOST"}))
        << "an empty slot is no entry";
    EXPECT_EQ(gNetStageTable.aEntry[0].uTime, 4000u);
    EXPECT_EQ(gNetStageTable.aEntry[3].uTime, kNoTime);
}

TEST_F(NetResults, TheStageWinnerGainsOneWinPerStageAndEveryEntryShowsItsCount)
{
    Race({{"ME", 5, 3000, true}, {"YOU", 9, 4000, true}});
    gpGame_Data->NetPlayers.aPlayers[0].uNetResult = 2;
    BuildNetworkStageTable();
    EXPECT_EQ(gpGame_Data->aPlayers[0].uNetResult, 1u);
    EXPECT_EQ(gNetStageTable.aEntry[0].uStageWins, 1u);
    EXPECT_EQ(gNetStageTable.aEntry[1].uStageWins, 2u);
    // With ME at 9000, YOU's 4000 is the best time. Each build credits a win, so building the
    // table twice for one stage would count that stage twice.
    gnStoredStageTime[0] = 9000;
    BuildNetworkStageTable();
    EXPECT_EQ(gpGame_Data->NetPlayers.aPlayers[0].uNetResult, 3u);
    EXPECT_EQ(gpGame_Data->aPlayers[0].uNetResult, 1u);
}

TEST_F(NetResults, TheLocalRallyTotalStartsAgainAtARallysFirstStage)
{
    Race({{"ME", 5, 3000, true}, {"YOU", 9, 2000, true}});
    // At stage value 0x10 the build adds the stage to the running total, 10000 + 3000 = 13000; at
    // 0x00 below it drops the 13000 and starts from 3000.
    gpGame_Data->uRallyStage = 0x10;
    guNetLocalRallyTotal = 10000;
    BuildNetworkStageTable();
    EXPECT_EQ(guNetLocalRallyTotal, 13000u);
    // The rally table takes the local total as the stage build left it, so the stage table has to
    // be built first.
    BuildNetworkRallyTable();
    EXPECT_EQ(Names(gNetRallyTable), (std::vector<std::string>{"YOU", "ME"}));
    gpGame_Data->uRallyStage = 0x00;
    BuildNetworkStageTable();
    EXPECT_EQ(guNetLocalRallyTotal, 3000u);
    BuildNetworkRallyTable();
    EXPECT_EQ(Names(gNetRallyTable), (std::vector<std::string>{"YOU", "ME"}));
    EXPECT_EQ(gNetRallyTable.aEntry[1].uTime, 3000u);
}

TEST_F(NetResults, TheFinishersTableHoldsOnlyThoseWhoseStageEndArrived)
{
    Race({{"ME", 5, 3000, true}, {"YOU", 9, 2000, false}, {"HIM", 7, 2500, true}});
    DrawRallyResultsTable();
    EXPECT_EQ(Names(gNetFinishTable), (std::vector<std::string>{"HIM", "ME"}));
    // The time of 2000 was there from the start; once the flag is set the next draw rebuilds the
    // table and YOU goes in at the head.
    gaNetRemoteCar[0].boStatsReceived = TRUE;
    DrawRallyResultsTable();
    EXPECT_EQ(Names(gNetFinishTable), (std::vector<std::string>{"YOU", "HIM", "ME"}));
}

}  // namespace
