// The refused messages of the other machines as the log keeps them: a line for the first of each
// kind from a player, its counts when it leaves or when they are all reported, and no more lines
// however many players come and go.
#include "game/flow/netrefusals.h"

#include "engine/sys/debug.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class NetRefusals : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("QV_LOG", "1", 1);
        QvOpenLog("c:\\error.txt");
        NetRefusals_Report();
        Log();
    }
    void TearDown() override
    {
        QvCloseLog();
        unsetenv("QV_LOG");
    }

    // What was logged since the last look.
    std::string Log()
    {
        QvCloseLog();
        const std::string text = mHome.Read("c/error.txt");
        QvOpenLog("c:\\error.txt");
        return text;
    }

    TempHome mHome;
};

TEST_F(NetRefusals, EachKindIsLoggedOnceASenderAndItsCountsWhenItLeaves)
{
    for (int n = 0; n < 500; ++n) {
        NetRefusals_Malformed(7, "short", 22, 4);
        NetRefusals_NotHost(7, 14);
    }
    NetRefusals_NoSlot(7, 9);
    NetRefusals_OthersRecord(7, 12);
    NetRefusals_OthersRecord(7, 13);
    NetRefusals_NotHost(8, 22);
    const std::string seen = Log();
    EXPECT_EQ(ReportCapture::Count(seen, "\n"), 5) << seen;
    EXPECT_EQ(ReportCapture::Count(seen, "Network message dropped, short: type 22, 4 bytes, from player 7;"), 1);
    EXPECT_EQ(ReportCapture::Count(seen, "Network message of type 14 refused: player 7 is not the host;"), 1);
    EXPECT_EQ(ReportCapture::Count(seen, "Network message of type 9 from player 7, who has no slot;"), 1);
    EXPECT_EQ(ReportCapture::Count(seen, "Network message of type 22 refused: player 8 is not the host;"), 1);
    EXPECT_EQ(ReportCapture::Count(seen, "Network player record refused: player 7 sent one in the name of player 12;"),
              1);

    NetRefusals_PlayerLeft(7);
    NetRefusals_PlayerLeft(7);
    NetRefusals_PlayerLeft(9);
    EXPECT_EQ(Log(),
              "Network player 7: 500 messages dropped as malformed, 500 refused as not the host's, 1 refused for want "
              "of a slot, 2 records in another's name refused\r\n");
    NetRefusals_Report();
    EXPECT_EQ(Log(),
              "Network player 8: 0 messages dropped as malformed, 1 refused as not the host's, 0 refused for want of a "
              "slot, 0 records in another's name refused\r\n")
        << "the player still in the session, and only it";
    NetRefusals_NotHost(8, 22);
    EXPECT_EQ(ReportCapture::Count(Log(), "refused: player 8"), 1) << "counted afresh after the report";
}

// A player who leaves and joins again under a new id each time adds lines only until the table is
// full; the players beyond it are counted together.
TEST_F(NetRefusals, PlayersComingAndGoingFillTheLogNoFurtherThanTheTable)
{
    constexpr DWORD kPlayers = 1000;
    for (DWORD player = 1; player <= kPlayers; ++player) {
        NetRefusals_NotHost(player, 22);
        NetRefusals_NotHost(player, 22);
        NetRefusals_PlayerLeft(player);
    }
    NetRefusals_Report();
    const std::string logged = Log();
    const int lines = ReportCapture::Count(logged, "\n");
    EXPECT_LE(lines, 40) << logged.substr(0, 2000);
    EXPECT_EQ(ReportCapture::Count(logged, "refused: player"), lines / 2);
    const int own = lines / 2 - 1;
    EXPECT_NE(logged.find("Network players beyond these: 0 messages dropped as malformed, " +
                          std::to_string(2 * (kPlayers - own)) + " refused as not the host's"),
              std::string::npos)
        << logged.substr(logged.size() > 400 ? logged.size() - 400 : 0);
}

}  // namespace
