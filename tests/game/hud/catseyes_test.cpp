// Track markers: loading with the split targets, progress, splits, wrong way, the finish and the
// reset point.
#include "game/hud/catseyes.h"
#include "game/hud/osd.h"

#include "../flow/stagefixture.h"

#include "common/gamedata.h"
#include "engine/sys/destruct.h"
#include "engine/sys/heap.h"
#include "game/car/carrecords.h"
#include "game/car/gamebits.h"
#include "game/flow/gmhndlr.h"
#include "game/flow/race.h"
#include "game/flow/stageclock.h"
#include "mkdata/qvpr.h"
#include "mkdata/stage.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kOne = 65536;

// A straight chain along +z, one marker every 10 units, split flags where asked.
std::vector<CATS_EYE> Chain(int count, const std::vector<int>& splits)
{
    // The markers start zeroed, so the fields not set here mean ground level, no split and a car
    // may be reset there. Each faces +z with a direction of length one, which loading insists on.
    std::vector<CATS_EYE> markers(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        CATS_EYE& m = markers[static_cast<std::size_t>(i)];
        m.nX = 0;
        m.nZ = i * 10 * kOne;
        m.nDirZ = kOne;
        m.uNumber = static_cast<std::uint16_t>(i);
    }
    // The split numbers index the chain directly and must be below count.
    for (int split : splits)
        markers[static_cast<std::size_t>(split)].uSplit = 1;
    return markers;
}

// Spreads the start, seven splits and the finish evenly over the chain. For 17 markers they fall
// on 0, 2, 4 and so on to 16, so split s is marker 2s; the tests below count on this.
std::vector<int> NineSplits(int count)
{
    std::vector<int> splits;
    for (int s = 0; s < 9; ++s)
        splits.push_back(s * (count - 1) / 8);
    return splits;
}

// Writes marker and target files, loads them as a stage would, and moves cars along the z axis by
// hand. Markers, progress, clock and split times are globals, so SetUp and Load put them back to
// their start.
class Markers : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        ResetStageClock();
        ResetSplitTimes();
        // No earlier test's finished player, whose car is put back on no marker.
        ResetRaceStageState();
    }

    // Without targets no target file is written, and the loader's own times show up in the tests.
    // A targetSize below the full 52 bytes cuts the file short.
    void Load(const std::vector<CATS_EYE>& markers, const SPLIT_TARGETS* targets = nullptr, std::size_t targetSize = 52)
    {
        if (targets != nullptr) {
            std::vector<std::uint8_t> bytes = mkdata::MakeSplitTargetFile(*targets);
            bytes.resize(targetSize);
            Write("st0n.cjp", bytes);
        }
        // Both files must be in place before LoadCatsEyes, which reads the targets along with the
        // markers. The players are reset last, so that their progress belongs to the new chain.
        Write("st0.cat", mkdata::MakeCatsEyeFile(markers));
        LoadCatsEyes(Path());
        CatsEyes_ResetPlayers();
    }

    void MoveCar(int car, std::int32_t z) { gaCarDynamics[car].vPosition = {0, 0, z}; }

    // Stands for one tick of driving: the car is moved, then its progress is updated once. The
    // tests step from marker to marker rather than jump over several.
    void DriveTo(int car, std::int32_t z)
    {
        MoveCar(car, z);
        CatsEyes_Advance(car);
    }

};

TEST_F(Markers, LoadFlagsSplitsForEveryPlayerAndPlacesTheirFractions)
{
    Load(Chain(17, NineSplits(17)));
    ASSERT_EQ(gnNumCatsEyes, 17);
    // A split marker holds a bit for each player, all set at loading; passing it clears only that
    // player's bit.
    EXPECT_EQ(gpCatsEyes[0].uSplit, 255);
    EXPECT_EQ(gpCatsEyes[1].uSplit, 0);
    EXPECT_EQ(ganSplitFraction[0], 0);
    // The fraction is the marker's index over the number of markers, so split 1 is 2/17 and the
    // finish is 16/17, not 1.
    EXPECT_EQ(ganSplitFraction[1], QvFixedDiv(2 * kOne, 17 * kOne));
    EXPECT_EQ(ganSplitFraction[8], QvFixedDiv(16 * kOne, 17 * kOne));
    // No target file was written, so these are the loader's default times.
    EXPECT_EQ(gSplitTargets.uFastest, 6000u);
    EXPECT_EQ(gSplitTargets.uSlowest, 12000u);
    EXPECT_EQ(gSplitTargets.uMiddle, 8000u);
}

TEST_F(Markers, TargetsAreReadBesideTheMarkersLeavingThePathAsItWasHandedOver)
{
    SPLIT_TARGETS targets{};
    targets.uFastest = 1234;
    targets.uMiddle = 2000;
    targets.uSlowest = 3000;
    Load(Chain(17, NineSplits(17)), &targets);
    EXPECT_EQ(gSplitTargets.uFastest, 1234u);
    EXPECT_STREQ(Path(), "c:\\s\\st0.cat") << "the stage's next file is named from this path";
}

TEST_F(Markers, BadFilesAreHandledWithAReport)
{
    SPLIT_TARGETS targets{};
    targets.uFastest = 1234;
    targets.uMiddle = 2000;
    targets.uSlowest = 3000;
    {
        ReportCapture reports;
        // One byte short of a full target file.
        Load(Chain(17, NineSplits(17)), &targets, 51);
        EXPECT_EQ(reports.Occurrences("Split target file too short"), 1);
        EXPECT_EQ(gSplitTargets.uFastest, 6000u) << "a short target file is not read";
    }
    {
        std::vector<int> splits = NineSplits(17);
        // Marker 3 is not among the even ones already chosen, so this makes ten flagged markers;
        // the loader must keep nine.
        splits.push_back(3);
        ReportCapture reports;
        Load(Chain(17, splits));
        EXPECT_TRUE(reports.Has("beyond the ninth"));
        int flagged = 0;
        for (int i = 0; i < gnNumCatsEyes; ++i)
            flagged += gpCatsEyes[i].uSplit != 0;
        EXPECT_EQ(flagged, 9);
    }
    {
        ReportCapture reports;
        // Only start and finish are flagged, so none of the seven splits between them is there.
        // This is reported, but the targets are still read.
        Load(Chain(17, {0, 16}), &targets);
        EXPECT_TRUE(reports.Has("0 splits, should be 7 (not including start finish)"));
        EXPECT_EQ(gSplitTargets.uFastest, 1234u);
    }
    // The fields are fastest, slowest, the split times, an unused zero here, and middle. The first
    // set has all three times equal, the second a fastest above the slowest, the third a middle
    // above the slowest.
    for (const SPLIT_TARGETS& disordered : {SPLIT_TARGETS{5000, 5000, {}, 0, 5000}, SPLIT_TARGETS{7000, 6000, {}, 0, 6500},
                                           SPLIT_TARGETS{6000, 9000, {}, 0, 9500}}) {
        ReportCapture reports;
        Load(Chain(17, NineSplits(17)), &disordered);
        EXPECT_TRUE(reports.Has("Split target finish times out of order"));
        EXPECT_EQ(gSplitTargets.uFastest, 6000u) << "the rival field cannot spread its drivers between them";
        EXPECT_EQ(gSplitTargets.uMiddle, 8000u);
        EXPECT_EQ(gSplitTargets.uSlowest, 12000u);
    }
    {
        // 27 bytes cannot hold even one marker. The chain of the load before must be gone too,
        // leaving a count of 0 and a null pointer.
        Write("st0.cat", std::vector<std::uint8_t>(27, 1));
        LoadCatsEyes(Path());
        EXPECT_EQ(gnNumCatsEyes, 0);
        EXPECT_EQ(gpCatsEyes, nullptr);
    }
    // The member pointer lets each row spoil one field of marker 5 in an otherwise good chain.
    struct Odd {
        std::int32_t CATS_EYE::*field;
        std::int32_t value;
        const char* report;
    };
    // The lowest direction was seen by fuzzing, as was a marker near the bottom of the world,
    // where a car put back on it fell out of the 32-bit range.
    const Odd kOdd[] = {{&CATS_EYE::nDirY, INT32_MIN, "Track marker 5 has no unit direction"},
                        {&CATS_EYE::nDirX, 2 * kOne + 1, "Track marker 5 has no unit direction"},
                        {&CATS_EYE::nY, -2147483565, "Track marker 5 lies beyond the world's edge"},
                        {&CATS_EYE::nX, 16384 * kOne + 1, "Track marker 5 lies beyond the world's edge"}};
    for (const Odd& odd : kOdd) {
        std::vector<CATS_EYE> chain = Chain(17, NineSplits(17));
        chain[5].*odd.field = odd.value;
        ReportCapture reports;
        Load(chain);
        EXPECT_TRUE(reports.Has(odd.report)) << odd.value;
        // One bad marker refuses the whole chain, not just itself.
        EXPECT_EQ(gnNumCatsEyes, 0) << odd.value;
    }
}

TEST_F(Markers, ReversedStageTurnsTheChainAndMirrorsTheTargets)
{
    // The chain is turned while it loads, so the bonus has to be set first.
    SetBonus(37, 3, true);
    SPLIT_TARGETS targets{};
    // Squares give gaps that differ from split to split, so times left unmirrored would not pass
    // for mirrored ones.
    for (int i = 0; i < 9; ++i)
        targets.auSplit[i] = static_cast<std::uint32_t>(i * i * 100);
    // An odd number of markers leaves one in the middle that changes places with itself; turned
    // twice, it would face +z again.
    Load(Chain(5, {0, 4}), &targets);
    EXPECT_EQ(gpCatsEyes[0].nZ, 40 * kOne);
    EXPECT_EQ(gpCatsEyes[0].nDirZ, -kOne);
    EXPECT_EQ(gpCatsEyes[0].uNumber, 0);
    EXPECT_EQ(gpCatsEyes[2].nDirZ, -kOne) << "the middle record is turned once";
    EXPECT_EQ(gpCatsEyes[4].nZ, 0);
    EXPECT_EQ(gSplitTargets.auSplit[0], 0u);
    // Each time becomes the last one less its opposite: split 1 is 6400 - 4900 = 1500, where the
    // file had 100.
    EXPECT_EQ(gSplitTargets.auSplit[1], 6400u - 4900u);
    EXPECT_EQ(gSplitTargets.auSplit[8], 6400u);
}

TEST_F(Markers, ProgressSplitsAndFinish)
{
    Load(Chain(17, NineSplits(17)));
    StartTimer(0);
    // Half a unit past marker 0 passes it. nCurrent is then 1, the next marker to pass, and the
    // start counts as split 0.
    DriveTo(0, kOne / 2);
    EXPECT_EQ(gaCatsEyePlayer[0].nCurrent, 1);
    EXPECT_EQ(gaCatsEyePlayer[0].nSplitIndex, 0);
    AdvanceStageClock(3 * kOne);
    DriveTo(0, 10 * kOne + kOne / 2);
    // Marker 1 carries no split; marker 2 is split 1, timed at the 3.0 the clock was moved on,
    // which is stored as 300.
    DriveTo(0, 20 * kOne + kOne / 2);
    EXPECT_EQ(gaCatsEyePlayer[0].nCurrent, 3);
    EXPECT_EQ(gaCatsEyePlayer[0].nSplitIndex, 1);
    EXPECT_EQ(gaSplitDisplay[0].nSplit, 1);
    EXPECT_EQ(gpCatsEyes[2].uSplit, 254) << "player 0's bit cleared, player 1's kept";
    EXPECT_EQ(gaSplitRow[1].aEntry[0].uTime, 300u);
    EXPECT_EQ(gnLeadStampIndex, 3);
    // Passes markers 3 to 16, the last of which is the finish and split 8.
    for (int m = 3; m < 17; ++m)
        DriveTo(0, m * 10 * kOne + kOne / 2);
    EXPECT_EQ(gaCatsEyePlayer[0].nCurrent, 17);
    EXPECT_EQ(gaCatsEyePlayer[0].nSplitShown, 8);
    EXPECT_TRUE(gboLeadFinishStamped);
    DriveTo(0, 170 * kOne);
    EXPECT_EQ(gaCatsEyePlayer[0].nCurrent, 17) << "nothing beyond the last marker";
}

// The looped secret stage crosses its finish marker before the end: there the finish counts only
// once the fourth split has been timed.
TEST_F(Markers, FinishRules)
{
    struct Case {
        const char* name;
        BYTE mode;
        int stage;
        std::uint8_t fourthSplit;
        bool finished;
    };
    const Case cases[] = {
        {"an ordinary stage", 0, 2, 0, true},
        {"the looped secret stage before its fourth split", MODE_SECRET_STAGE_EVENT, 2, 0, false},
        {"the looped secret stage after it", MODE_SECRET_STAGE_EVENT, 2, 255, true},
        {"another secret stage's number", MODE_SECRET_STAGE_EVENT, 1, 0, true},
    };
    for (const Case& c : cases) {
        m_gameData.uMode = c.mode;
        m_gameData.uRallyStage = static_cast<BYTE>(c.stage << 4);
        // This chain has no fourth split of its own, so its result is set by hand below; any value
        // but 0 stands for a timed split.
        Load(Chain(5, {0, 4}));
        ResetStageEndFlags();
        gaOsdPlayer[0].auSplitResult[4] = c.fourthSplit;
        for (int m = 0; m < 5; ++m)
            DriveTo(0, m * 10 * kOne + kOne);
        // The finish marker is passed in every case; only whether it counts as the finish differs.
        EXPECT_EQ(gaCatsEyePlayer[0].nCurrent, 5) << c.name;
        EXPECT_EQ(PlayerStageFinished(0) != 0, c.finished) << c.name;
    }
}

TEST_F(Markers, TheDisplaysResetStartsEveryStageWithNoMarkerPassed)
{
    Load(Chain(17, NineSplits(17)));
    StartTimer(0);
    DriveTo(0, kOne / 2);
    DriveTo(0, 10 * kOne + kOne / 2);
    Osd_ResetTimers();
    EXPECT_EQ(gaCatsEyePlayer[0].nCurrent, 0);
    // Passing the start marker raises the index by one, so it has to begin at -1 for the start to
    // be row 0.
    EXPECT_EQ(gaCatsEyePlayer[0].nSplitIndex, -1) << "the start marker is split row 0, not 1";
    EXPECT_EQ(gnLeadStampIndex, 0);
}

TEST_F(Markers, StandingOnAMarkerPlaneNeitherPassesNorGoesBack)
{
    Load(Chain(5, {0, 4}));
    DriveTo(0, kOne);
    // Exactly on marker 1's plane, where the side is 0: only a car beyond the plane has passed it,
    // so nCurrent stays at 1.
    DriveTo(0, 10 * kOne);
    EXPECT_EQ(gaCatsEyePlayer[0].nCurrent, 1);
    EXPECT_EQ(CatsEyeSide(gpCatsEyes[1], gaCarDynamics[0].vPosition), 0);
}

TEST_F(Markers, DrivingBackRaisesTheWrongWayWarning)
{
    Load(Chain(17, NineSplits(17)));
    for (int m = 0; m < 12; ++m)
        DriveTo(0, m * 10 * kOne + kOne);
    ASSERT_EQ(gaCatsEyePlayer[0].nCurrent, 12);
    for (int back = 1; back <= 5; ++back) {
        EXPECT_EQ(Osd_IsWrongWay(0), 0);
        // From 111 the car drops back one marker a step, to 101, 91 and so on to 61. The warning
        // comes with the fifth.
        DriveTo(0, (11 - back) * 10 * kOne + kOne);
        EXPECT_EQ(gaCatsEyePlayer[0].uWrongWayCount, back);
    }
    EXPECT_EQ(Osd_IsWrongWay(0), 1);
    EXPECT_EQ(gaCatsEyePlayer[0].uWrongWayTimer, 0);
    // A sixth marker back, while the warning is already up, sets the timer.
    DriveTo(0, 50 * kOne + kOne);
    EXPECT_EQ(gaCatsEyePlayer[0].uWrongWayTimer, kWrongWayFrames);
    const std::uint8_t split = gpCatsEyes[6].uSplit;
    // One marker forward again is enough to end the warning. Marker 6 is split 3, and its bit for
    // this player was cleared on the way out.
    DriveTo(0, 60 * kOne + kOne);
    EXPECT_EQ(Osd_IsWrongWay(0), 0);
    EXPECT_EQ(gpCatsEyes[6].uSplit, split) << "a split passed before is not timed again";
    // Marker 10 was the furthest split reached, so the index is 5; driving back does not lower it.
    EXPECT_EQ(gaCatsEyePlayer[0].nSplitIndex, 5);
}

TEST_F(Markers, ResetPointSkipsNoResetMarkersAndTheOtherCar)
{
    std::vector<CATS_EYE> chain = Chain(6, {0, 5});
    chain[3].uNoReset = 1;
    chain[2].uNoReset = 1;
    Load(chain);
    struct Case {
        const char* name;
        int current;
        bool headToHead;
        std::int32_t otherZ;
        int expected;
    };
    // In the second case markers 3 and 2 both refuse a reset, so the car goes back to 1. In the
    // third, 6 is the count of markers and no valid index, so the last marker, 5, is used.
    const Case cases[] = {
        {"plain", 4, false, 500 * kOne, 4},
        {"no-reset markers walked back over", 3, false, 500 * kOne, 1},
        {"past the last marker", 6, false, 500 * kOne, 5},
        {"other car ignored outside head to head", 1, false, 10 * kOne, 1},
    };
    for (const Case& c : cases) {
        gaCatsEyePlayer[0].nCurrent = c.current;
        gaCarDynamics[0].boRecoveryRequest = 1;
        gaCarDynamics[1].vPosition = {0, 0, c.otherZ};
        ReturnCarToCatsEye(0);
        EXPECT_EQ(gaCatsEyePlayer[0].nCurrent, c.expected) << c.name;
    }
    gaCarDynamics[0].boRecoveryRequest = 0;
    gaCatsEyePlayer[0].nCurrent = 4;
    ReturnCarToCatsEye(0);
    EXPECT_EQ(gaCatsEyePlayer[0].nCurrent, 4) << "nothing without a recovery request";
}

// A car that leaves the course just short of the line slides over it while the screen darkens
// for its recovery. A car that has finished is put back no more, but the recovery under way must
// still run out: stopped half-way, its tint would hold the player's view dark to the stage's end.
TEST_F(Markers, ARecoveryUnderWayAtTheFinishRunsOutAndLiftsItsTint)
{
    Load(Chain(6, {0, 5}));
    // The car stands between marker 4 and the finish marker at 50, which is the next to pass.
    gaCatsEyePlayer[0].nCurrent = 5;
    MoveCar(0, 45 * kOne);
    gaCarDynamics[0].boRecoveryRequest = 1;
    // Four ticks bring the recovery only as far as darkening the screen, which the two assertions
    // below make sure of.
    for (int tick = 0; tick < 4; ++tick)
        ReturnCarToCatsEye(0);
    const CAR_MECHANICS& mech = gaCarMechanics[0];
    ASSERT_TRUE(mech.boRecovering);
    ASSERT_GT(mech.uRecoveryFade, 0);

    DriveTo(0, 51 * kOne);
    ASSERT_TRUE(PlayerStageFinished(0));
    // The recovery has to be over before the end countdown is; the limit of 30 keeps the test from
    // running on.
    for (int tick = 0; tick < 30 && gnEndCountdown[0] > 0; ++tick) {
        --gnEndCountdown[0];  // as the finished player's mechanics tick counts it down
        ReturnCarToCatsEye(0);
    }
    EXPECT_FALSE(mech.boRecovering);
    EXPECT_EQ(mech.uRecoveryFade, 0) << "the screen is left tinted";
    EXPECT_FALSE(gaCarDynamics[0].boRecoveryRequest);
}

TEST_F(Markers, NearestMarkerWithinAHundredUnitsBecomesTheStartOffset)
{
    Load(Chain(6, {0, 5}));
    // The nearest marker is number 3, at 30. From 400 the last one, at 50, is 350 away, so the
    // offset goes back to 0 instead of keeping the 3.
    MoveCar(1, 31 * kOne);
    CatsEyes_FindNearest(1);
    EXPECT_EQ(gaCatsEyePlayer[1].nStartOffset, 3);
    MoveCar(1, 400 * kOne);
    CatsEyes_FindNearest(1);
    EXPECT_EQ(gaCatsEyePlayer[1].nStartOffset, 0);
}

// Positions at opposite ends of the world (markers at its edge, a car fallen far beyond) are
// compared by their true distance, not one wrapped round the 32-bit range.
TEST_F(Markers, FarEndsOfTheWorldAreNotNeighbours)
{
    std::vector<CATS_EYE> chain = Chain(2, {0, 1});
    chain[0].nZ = 16374 * kOne;
    chain[1].nZ = 16384 * kOne;
    Load(chain);
    // The car is at -32767, which is 49141 behind the first marker. Kept in 32 bits, that
    // difference would wrap to 16395 in front of it, and the marker would count as passed.
    DriveTo(0, -0x7FFF0000);
    EXPECT_EQ(gaCatsEyePlayer[0].nCurrent, 0) << "the car is far behind the first marker";
    MoveCar(1, -0x7FFF0000);
    CatsEyes_FindNearest(1);
    EXPECT_EQ(gaCatsEyePlayer[1].nStartOffset, 0);
}

TEST_F(Markers, ACallIconGoesWhenItsMarkersHaveBeenPassed)
{
    Load(Chain(5, {}));
    CATS_EYE_PLAYER& state = gaCatsEyePlayer[1];
    // A life is the number of markers the icon still has to last: icon 7 ends at the first marker
    // passed, icon 3 at the second.
    state.anCallLife[3] = 2;
    state.anCallLife[7] = 1;
    gaCallSlots[1] = {{3, 7}, 2};
    DriveTo(1, 1 * kOne);
    EXPECT_EQ(state.anCallLife[7], 0);
    // A life that runs out takes away the front slot, whichever icon is in it. Here icon 7's life
    // ends but icon 3 leaves, and 7 moves up.
    EXPECT_EQ(gaCallSlots[1].nCount, 1) << "the oldest call leaves the display";
    EXPECT_EQ(gaCallSlots[1].anIcon[0], 7);
    DriveTo(1, 11 * kOne);
    EXPECT_EQ(state.anCallLife[3], 0);
    EXPECT_EQ(gaCallSlots[1].nCount, 0);
    EXPECT_EQ(gaCallSlots[1].anIcon[0], kNoCallIcon);
    // Both lives are already 0, so nothing runs out at this marker and the count does not drop
    // below 0.
    DriveTo(1, 21 * kOne);
    EXPECT_EQ(gaCallSlots[1].nCount, 0) << "an icon already gone is not removed again";
}

}  // namespace
