// The on-screen display's values: gauges from the car, the position and the board window from
// the split table, the call slots, the split results, the bonus meter, the message places, the
// stage-end decision and the network ranking.
#include "game/hud/osd.h"

#include "../flow/flow_fixture.h"
#include "../flow/stagefixture.h"

#include "engine/sys/display2d.h"
#include "game/car/carrecords.h"
#include "game/car/gamebits.h"
#include "game/flow/gmhndlr.h"
#include "game/flow/netplay.h"
#include "game/flow/race.h"
#include "game/flow/stagestart.h"
#include "game/flow/stageclock.h"
#include "game/hud/catseyes.h"
#include "game/hud/endstage.h"
#include "game/hud/rivals.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::int32_t kOne = 65536;

// Runs the display's functions on global state that outlives a test, so SetUp and TearDown both
// clear the markers and the network state. A test that changes other globals, such as
// gnNumViewports or gboFiftyHertz, puts them back itself.
class OsdValues : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        std::memset(gaCarMechanics, 0, sizeof gaCarMechanics);
        gnNumCatsEyes = 0;
        gpCatsEyes = nullptr;
        gnSplitRows = 0;
        gboNetworkGame = 0;
        gnNetPlayers = 0;
        Osd_ResetTimers();
        // As a stage starts: no player has finished it.
        ResetStageEndFlags();
    }
    void TearDown() override
    {
        // gpCatsEyes may point into m_markers, which dies with the fixture, so the pointer and its
        // count are dropped here.
        gnNumCatsEyes = 0;
        gpCatsEyes = nullptr;
        gboNetworkGame = 0;
        gnNetPlayers = 0;
        StageFixture::TearDown();
    }

    // A split row of sixteen entries with the player's at `position`, the rest rivals 0 to 14.
    static void SplitRowWithPlayerAt(int row, int position)
    {
        gnSplitRows = 9;
        SPLIT_ROW& split = gaSplitRow[row];
        split.nEntries = kSplitRowEntries;
        // The rival number advances on rival entries alone, so it has no gap at the player: at
        // position 3, entries 0 to 2 are rivals 0 to 2, entry 3 is the player and entry 4 is rival
        // 3.
        for (int i = 0, rival = 0; i < kSplitRowEntries; ++i) {
            if (i == position)
                split.aEntry[i] = {static_cast<std::uint32_t>(100 * i), 0, 4};
            else
                split.aEntry[i] = {static_cast<std::uint32_t>(100 * i), 2, static_cast<std::uint16_t>(rival++)};
        }
    }
    void UseMarkers(int count)
    {
        m_markers.assign(static_cast<std::size_t>(count), CATS_EYE{});
        gpCatsEyes = m_markers.data();
        gnNumCatsEyes = count;
    }

    std::vector<CATS_EYE> m_markers;
};

TEST_F(OsdValues, GaugesShowTheCarsRevsSpeedAndGear)
{
    struct Case {
        const char* name;
        int car;
        BYTE language;
        std::int32_t revs;   // of a limit of 8.0
        std::int32_t speed;  // forward speed, 16.16
        // A 16.16 fraction of the limit for a modern car, an angle in degrees for a classic one's
        // needle.
        std::int32_t shownRevs;
        std::int32_t shownSpeed;
    };
    // Miles an hour for each unit of forward speed, in 16.16, about 67.07. The division loses its
    // fraction, so the cases add 1: for 1.0 it gives 977, which multiplies back to 65525, just
    // short of 65536, while 978 gives 65592 and shows as 1.
    const std::int32_t mph = 0x43116A;
    // The needle sweeps 20 degrees from -18 to 2, so half revs give -8. The wheel of car 8 turns
    // 1.8 degrees for a mile an hour, 50 giving 90, and 60 miles are 96.5 kilometres, cut to 96.
    const Case cases[] = {
        {"modern at rest", 0, 0, 0, 0, 0, 0},
        {"modern half revs", 0, 0, 4 * kOne, 0, kOne / 2, 0},
        {"0.9 miles an hour shows 0", 0, 0, 0, QvFixedDiv(kOne * 9 / 10, mph), 0, 0},
        {"1.0 mile an hour shows 1", 0, 0, 0, QvFixedDiv(kOne, mph) + 1, 0, 1},
        {"60 miles an hour", 0, 0, 0, QvFixedDiv(60 * kOne, mph) + 1, 0, 60},
        {"kilometres for another language", 0, 1, 0, QvFixedDiv(60 * kOne, mph) + 1, 0, 96},
        {"reversing shows 0", 0, 0, 0, -QvFixedDiv(20 * kOne, mph), 0, 0},
        {"classic needle at rest", 3, 0, 0, 0, -18, 0},
        {"classic needle at the limit", 4, 0, 8 * kOne, 0, 2, 0},
        {"classic wheel in degrees", 8, 0, 4 * kOne, QvFixedDiv(50 * kOne, mph) + 1, -8, 90},
    };
    for (const Case& c : cases) {
        m_gameData.aPlayers[0].uCarType = static_cast<BYTE>(c.car);
        m_gameData.Options.uLanguageSkill = c.language;
        gaCarMechanics[0].nMaxRevs = 8 * kOne;
        gaCarMechanics[0].nRevs = c.revs;
        gaCarMechanics[0].nGear = 3;
        gaCarDynamics[0].nSpeed = c.speed;
        Osd_UpdateGauges(0);
        EXPECT_EQ(gaOsdPlayer[0].nRevs, c.shownRevs) << c.name;
        EXPECT_EQ(gaOsdPlayer[0].nSpeed, c.shownSpeed) << c.name;
        EXPECT_EQ(gaOsdPlayer[0].nGear, 3) << c.name;
    }
    gboInRallySchool = 1;
    m_gameData.aPlayers[0].uCarType = 3;
    Osd_UpdateGauges(0);
    EXPECT_FALSE(gaOsdPlayer[0].boClassic) << "the school's car has the modern layout";
    gboInRallySchool = 0;
}

TEST_F(OsdValues, TheBoardShowsFourRowsAroundThePlayer)
{
    struct Case {
        int skill;
        int position;
        int firstRow;
        int highlight;
    };
    // The window starts one row above the player, held between 0 and the last full window: 12 at
    // skill 1, 4 at skill 0. Position 6 at skill 0 would start at 5, is held to 4 and so has its
    // highlight at 2.
    const Case cases[] = {
        {1, 0, 0, 0}, {1, 5, 4, 1}, {1, 14, 12, 2}, {1, 15, 12, 3}, {0, 6, 4, 2}, {0, 7, 4, 3}, {0, 3, 2, 1},
    };
    UseMarkers(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "skill " << c.skill << " position " << c.position);
        m_gameData.Options.uLanguageSkill = static_cast<BYTE>(c.skill << OPTIONS_SKILL_SHIFT);
        Osd_ResetTimers();
        SplitRowWithPlayerAt(2, c.position);
        gaCatsEyePlayer[0].nSplitIndex = 2;
        Osd_UpdateGauges(0);
        const OSD_PLAYER& osd = gaOsdPlayer[0];
        EXPECT_EQ(osd.uPosition, c.position);
        EXPECT_EQ(osd.uBoardHighlight, c.highlight);
        for (int j = 0; j < kBoardRows; ++j) {
            EXPECT_EQ(osd.auBoardRow[j], c.firstRow + j);
            EXPECT_EQ(osd.anBoardFlag[j], c.firstRow + j == c.position ? 1 : 0);
        }
        EXPECT_EQ(osd.auBoardIdentity[osd.uBoardHighlight], 4) << "a player's row names its car";
    }
}

TEST_F(OsdValues, NoPositionBeforeTheFirstSplitAndPlainRowsAtTheStart)
{
    UseMarkers(20);
    SplitRowWithPlayerAt(0, 3);
    Osd_UpdateGauges(0);
    EXPECT_EQ(gaOsdPlayer[0].uPosition, kNoPosition) << "split index -1";
    gaCatsEyePlayer[0].nSplitIndex = 0;
    Osd_UpdateGauges(0);
    EXPECT_EQ(gaOsdPlayer[0].uPosition, 3);
    EXPECT_EQ(gaOsdPlayer[0].auBoardIdentity[0], kNoBoardIdentity) << "the start split shows plain rows";
}

TEST_F(OsdValues, ProgressIsTheShareOfMarkersPassed)
{
    // The comma runs the update before the value is read; with no markers there is nothing to
    // divide by, and the result must be 0.
    EXPECT_EQ((Osd_UpdateGauges(0), gaOsdPlayer[0].nProgress), 0) << "no markers";
    UseMarkers(8);
    gaCatsEyePlayer[0].nCurrent = 2;
    Osd_UpdateGauges(0);
    EXPECT_EQ(gaOsdPlayer[0].nProgress, kOne / 4);
    ResetStageEndFlags();
    FinishPlayerStage(0);
    Osd_UpdateGauges(0);
    EXPECT_EQ(gaOsdPlayer[0].nProgress, kOne) << "a finished player's bar is full";
}

TEST_F(OsdValues, CallArrowsLeaveOldestFirst)
{
    // Removing icon 4 has to move 13 to the front, empty the second place and clear the life of
    // the removed icon.
    gaCallSlots[0] = {{4, 13}, 2};
    gaCatsEyePlayer[0].anCallLife[4] = 5;
    Osd_RemoveCallArrow(4, 0);
    EXPECT_EQ(gaCallSlots[0].nCount, 1);
    EXPECT_EQ(gaCallSlots[0].anIcon[0], 13);
    EXPECT_EQ(gaCallSlots[0].anIcon[1], kNoCallIcon);
    EXPECT_EQ(gaCatsEyePlayer[0].anCallLife[4], 0);
    for (int icon : {-1, 18})
        Osd_RemoveCallArrow(icon, 0);
    Osd_RemoveCallArrow(13, 2);
    EXPECT_EQ(gaCallSlots[0].nCount, 1) << "icons and players out of range change nothing";
    Osd_RemoveCallArrow(13, 0);
    Osd_RemoveCallArrow(13, 0);
    EXPECT_EQ(gaCallSlots[0].nCount, 0) << "nothing below empty";
    EXPECT_EQ(gaCallSlots[0].anIcon[0], kNoCallIcon);
}

TEST_F(OsdValues, SplitResultsAreGainedOnlyAtTimedSplits)
{
    // The arguments are the split, whether time was gained there, and the player. A gain stores 1
    // and a split without one 255, while 0 means the split is untouched.
    Osd_SetSplitReached(3, 1, 1);
    Osd_SetSplitReached(0, 1, 1);
    Osd_SetSplitReached(4, 0, 1);
    Osd_SetSplitReached(9, 1, 1);
    Osd_SetSplitReached(-1, 1, 1);
    Osd_SetSplitReached(2, 1, 2);
    const std::uint8_t* result = gaOsdPlayer[1].auSplitResult;
    EXPECT_EQ(result[3], 1);
    EXPECT_EQ(result[0], 255) << "the start is never a gain";
    EXPECT_EQ(result[4], 255);
    EXPECT_EQ(result[2], 0) << "out-of-range arguments are ignored";
}

// As the action fires the full bar drains in four tenths of a second, then refills.
TEST_F(OsdValues, TheBonusMeterDrainsAndRefillsAfterTheAction)
{
    struct Case {
        int fifty;
        int counter;
        std::int32_t meter;
    };
    // At 25 a second the counter starts from 100 and the meter drains over 10 steps, 0.4 seconds:
    // 95 is half, 90 empty. From 90 down to 0 it fills again, 45 being half. At 50 a second the
    // counts double to 200, 180 and 90.
    const Case cases[] = {
        {0, 0, kOne}, {0, 100, kOne}, {0, 95, kOne / 2}, {0, 90, 0}, {0, 45, kOne / 2}, {1, 200, kOne}, {1, 190, kOne / 2},
        {1, 180, 0}, {1, 90, kOne / 2},
    };
    m_gameData.auBonus[36 - 35] = 1 << 6;
    for (const Case& c : cases) {
        gboFiftyHertz = c.fifty;
        gaCarDynamics[0].uHopCounter = static_cast<std::uint8_t>(c.counter);
        Osd_UpdateBonusMeter(0);
        EXPECT_EQ(gaOsdPlayer[0].nBonusMeter, c.meter) << c.counter << " at " << (c.fifty ? 50 : 25);
    }
    gboFiftyHertz = 0;
}

TEST_F(OsdValues, MessagesCentreInThePlayersView)
{
    struct Case {
        int viewports;
        BOOL stacked;
        int player;
        std::int32_t x;
        std::int32_t y;
    };
    // The height is three tenths of the player's view, 0x4CCD on a full screen. Stacked views
    // halve it to 0x2666 and the lower one adds 0x8000; side by side, the centres lie at a quarter
    // and three quarters of the width.
    const Case cases[] = {
        {1, FALSE, 0, 0x8000, 0x4CCD}, {2, TRUE, 0, 0x8000, 0x2666}, {2, TRUE, 1, 0x8000, 0xA666},
        {2, FALSE, 0, 0x4000, 0x4CCD}, {2, FALSE, 1, 0xC000, 0x4CCD},
    };
    for (const Case& c : cases) {
        gnNumViewports = c.viewports;
        gboSplitScreenHorizontal = c.stacked;
        std::int32_t x = 0;
        std::int32_t y = 0;
        Osd_MessagePosition(c.player, &x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    gnNumViewports = 1;
}

TEST_F(OsdValues, TheStageIsOverOnceTheShownPlayersCountdownsRunOut)
{
    struct Case {
        const char* name;
        int viewports;
        int network;
        std::int32_t countdowns[2];
        bool over;
    };
    // With one view the second countdown is ignored, hence done at {0, 100}; two views need both
    // at 0. The network case has gnNetPlayers at 0, so no other player's stage end is outstanding.
    const Case cases[] = {
        {"one player still counting", 1, 0, {1, 0}, false},
        {"one player done", 1, 0, {0, 100}, true},
        {"two players, one done", 2, 0, {0, 5}, false},
        {"two players done", 2, 0, {0, 0}, true},
        {"a network race waits for every stage end", 1, 1, {0, 100}, true},
    };
    for (const Case& c : cases) {
        gnNumViewports = c.viewports;
        gboNetworkGame = c.network;
        gboStageOver = FALSE;
        gnEndCountdown[0] = c.countdowns[0];
        gnEndCountdown[1] = c.countdowns[1];
        DrawStageEndMessage(0);
        EXPECT_EQ(gboStageOver != 0, c.over) << c.name;
    }
    gnNumViewports = 1;
    gboNetworkGame = 0;
    gboStageOver = FALSE;
}

// A network race tells the other machines once that this player's stage has ended, with the
// stored stage time, and the display goes with it.
TEST_F(OsdValues, TheStageEndGoesOutOncePerStage)
{
    gboNetworkGame = 1;
    gnStoredStageTime[0] = 12345;
    flow_fixture::gNetCalls.clear();
    DrawStageEndMessage(0);
    DrawStageEndMessage(0);
    EXPECT_EQ(flow_fixture::gNetCalls, std::vector<std::string>{"send 17 20 1 0"});
    EXPECT_TRUE(gboStatsSent);
    // Clears the guard that held back the second send; a stage that started without this call
    // would send nothing.
    Osd_ResetTimers();
    EXPECT_FALSE(gboStatsSent) << "the next stage sends its own";
}

TEST_F(OsdValues, TheNetworkRankingPlacesTheFurthestFirstAndTheEarlierOfEquals)
{
    UseMarkers(10);
    gboNetworkGame = 1;
    gnNetPlayers = 3;
    for (int i = 0; i < 3; ++i)
        m_gameData.NetPlayers.aPlayers[i].uActive = 1;
    m_gameData.NetPlayers.aPlayers[0].uCarType = 7;
    m_gameData.aPlayers[0].uCarType = 2;
    gaNetRemoteCar[0].nReportedMarker = 5;
    gaNetRemoteCar[0].uReportedMarkerTime = 900;
    gaNetRemoteCar[1].nReportedMarker = 7;
    gaNetRemoteCar[1].uReportedMarkerTime = 1500;
    gaNetRemoteCar[2].nReportedMarker = -1;
    // The local player's marker and the time it was reached: 5 at 800, ahead of slot 0's 5 at 900
    // and behind slot 1's 7.
    gnLeadStampIndex = 5;
    gnLeadStampTime = 800;
    Osd_UpdateGauges(0);
    // Counts the local player and the three remote ones, so the player at no marker leaves the
    // last place empty.
    EXPECT_EQ(gNetRanking.nPlaces, 4);
    EXPECT_EQ(gNetRanking.anPlace[0], 1);
    EXPECT_EQ(gNetRanking.anPlace[1], kLocalPlace) << "at the same marker the one there first";
    EXPECT_EQ(gNetRanking.anPlace[2], 0);
    EXPECT_EQ(gNetRanking.anPlace[3], kEmptyPlace) << "a player at no marker takes no place";
    EXPECT_EQ(gNetRanking.auCar[1], 2);
    EXPECT_EQ(gNetRanking.auCar[2], 7);
    // Progress is indexed by network slot, unlike auCar, which goes by place: slot 1 is at marker
    // 7 of 10, while place 1 is the local player at 5.
    EXPECT_EQ(gNetRanking.anProgress[1], QvFixedDiv(7 * kOne, 10 * kOne));
    for (NET_REMOTE_CAR& car : gaNetRemoteCar)
        car = {};
}

// The first joiner has left: its slot stands empty before the two players still racing, who keep
// their places on the board and on their name tags.
TEST_F(OsdValues, PlayersAfterAnEmptiedSlotKeepTheirPlaces)
{
    UseMarkers(10);
    gboNetworkGame = 1;
    m_gameData.NetPlayers.aPlayers[1].uActive = 1;
    m_gameData.NetPlayers.aPlayers[2].uActive = 1;
    // The count is of players, not of the last slot: two are racing in slots 1 and 2, so walking
    // the first two slots would miss slot 2.
    gnNetPlayers = 2;
    // The departed player's record still holds the furthest marker, so an inactive slot has to be
    // passed over before markers are compared.
    gaNetRemoteCar[0].nReportedMarker = 9;
    gaNetRemoteCar[1].nReportedMarker = 4;
    gaNetRemoteCar[2].nReportedMarker = 6;
    gnLeadStampIndex = 5;
    gnLeadStampTime = 800;
    Osd_UpdateGauges(0);
    EXPECT_EQ(gNetRanking.nPlaces, 3);
    EXPECT_EQ(gNetRanking.anPlace[0], 2);
    EXPECT_EQ(gNetRanking.anPlace[1], kLocalPlace);
    EXPECT_EQ(gNetRanking.anPlace[2], 1);
    // Positions count from 1 with 0 for none, while anPlace counts from 0: slot 2 in anPlace[0] is
    // in position 1.
    EXPECT_EQ(NetPlay_RacePosition(2), 1);
    EXPECT_EQ(NetPlay_RacePosition(1), 3);
    EXPECT_EQ(NetPlay_RacePosition(0), 0) << "the player who left has no place";
    for (NET_REMOTE_CAR& car : gaNetRemoteCar)
        car = {};
}

// A marker reported beyond the stage's last (or before its first) shows at the end of the bar.
TEST_F(OsdValues, AReportedMarkerOutsideTheStageShowsAtAnEndOfTheProgressBar)
{
    UseMarkers(10);
    gboNetworkGame = 1;
    gnNetPlayers = 2;
    m_gameData.NetPlayers.aPlayers[0].uActive = 1;
    m_gameData.NetPlayers.aPlayers[1].uActive = 1;
    // Unlimited, this would fill the bar over 3276 times with 10 markers; it is held to 65536, and
    // -1 to 0.
    gaNetRemoteCar[0].nReportedMarker = 32767;
    gaNetRemoteCar[1].nReportedMarker = -1;
    Osd_UpdateGauges(0);
    EXPECT_EQ(gNetRanking.anProgress[0], kOne);
    EXPECT_EQ(gNetRanking.anProgress[1], 0);
    for (NET_REMOTE_CAR& car : gaNetRemoteCar)
        car = {};
}

}  // namespace
