// Super-special stages: which recorded opponent a player meets, from which side of the road, and
// the two cars placed on their start positions with the opponent's run ready to play.
#include "game/flow/superspecial.h"

#include "engine/3d/actor.h"
#include "engine/sys/file.h"
#include "game/car/carrecords.h"
#include "game/car/damageparts.h"
#include "game/flow/carload.h"
#include "game/flow/replay.h"
#include "game/flow/trackcams.h"
#include "game/hud/catseyes.h"

#include "flow_fixture.h"

#include <string>

using namespace flow_fixture;

namespace {

// The entrant row that stands for the player; its total is changed to move the player up or down
// the standings.
constexpr int kPlayerRow = 9;
constexpr const char* kFolder = "UK\\7\\UK7";

// Puts the player in a championship on the super-special stage that kFolder names, among entrants
// whose totals are all different. Teardown clears the globals that the tests point at their own
// objects.
class SuperSpecialTest : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        gpGame_Data->uMode = GAME_MODE_CHAMPIONSHIP;
        // Country 7 with stage index 6, the seventh stage, which matches UK\7 in kFolder.
        gpGame_Data->uRallyStage = 7 | 6 << 4;
        gnPlayerDriverRow[0] = kPlayerRow;
        // Totals rise by 10 a row from 1000, so row 0 leads until a test changes the player's
        // total. The lower total is the better place.
        for (int row = 0; row < kChampionshipEntrants; ++row)
            gpGame_Data->aEntrants[row].uTotal = 1000 + 10 * static_cast<DWORD>(row);
        QvSetCDPath("d:\\game");
        InitReplays();
    }

    void TearDown() override
    {
        // These pointers may refer to a test's local replay or to mStart in this fixture, both of
        // which end with the test.
        gapreplSuperSpecial[0] = gapreplSuperSpecial[1] = nullptr;
        gpreplSuperCPU = nullptr;
        gpCarStartSet = nullptr;
        for (CAR_SLOT& slot : gaCarSlots)
            slot = {};
        FlowTest::TearDown();
    }

    // Replaces the whole byte, so the bits outside the skill become zero.
    void SetSkill(int skill) { gpGame_Data->Options.uLanguageSkill = static_cast<BYTE>(skill << OPTIONS_SKILL_SHIFT); }

    CAR_START_SET mStart{};
};

TEST_F(SuperSpecialTest, TheOpponentsRunIsHarderWithTheSkillAndEasierForTheLighterCars)
{
    struct Case {
        int skill;
        int carType;
        char letter;
    };
    const Case kCases[] = {{0, 0, 'N'}, {0, 1, 'N'}, {1, 5, 'N'}, {1, 6, 'I'},
                           {2, 7, 'I'}, {2, 11, 'I'}, {2, 13, 'E'}, {3, 2, 'I'}};
    for (const Case& c : kCases)
        EXPECT_EQ(SuperSpecialReplayLetter(c.skill, c.carType), c.letter) << c.skill << " " << c.carType;
}

// The leader of the rally starts on the first position and meets the second-placed driver's car
// recorded from the second; a player in an even place starts on the other side.
TEST_F(SuperSpecialTest, ThePlaceInTheRallyChoosesTheSideAndTheOpponent)
{
    SetSkill(2);
    // 500 is below row 0's 1000, so the player leads and row 0 becomes the opponent. Only the "R"
    // run is written, which is the one a leader needs.
    gpGame_Data->aEntrants[kPlayerRow].uTotal = 500;
    WriteReplayFile("d/game/UK/7/UK7R1E.SSR");
    LoadSuperSpecialReplay(kFolder, 0);
    EXPECT_EQ(gauSuperSpecialSide[0], 1);
    EXPECT_NE(gapreplSuperSpecial[0], nullptr) << "the leader meets row 0's heavier car, the hardest run";

    // 1005 falls between row 0's 1000 and row 1's 1010, which makes the player second. The second
    // load must also clear the run left by the first.
    gpGame_Data->aEntrants[kPlayerRow].uTotal = 1005;
    LoadSuperSpecialReplay(kFolder, 0);
    EXPECT_EQ(gauSuperSpecialSide[0], 0) << "second in the rally";
    EXPECT_EQ(gapreplSuperSpecial[0], nullptr) << "no \"L\" run: the stage goes on without a recorded opponent";

    char path[64];
    ASSERT_TRUE(SuperSpecialReplayPath(path, sizeof path, kFolder, 0, 'N'));
    EXPECT_STREQ(path, "d:\\game\\UK\\7\\UK7L1N.SSR");
    // The full name has 23 characters and needs 24 bytes with its terminator, so 16 are too few.
    EXPECT_FALSE(SuperSpecialReplayPath(path, 16, kFolder, 1, 'N')) << "a name that does not fit";

    gpGame_Data->uMode = GAME_MODE_TIME_TRIAL;
    // With the "L" run now on disc, a missing file can no longer explain the empty result; only
    // the mode can.
    WriteReplayFile("d/game/UK/7/UK7L1E.SSR");
    LoadSuperSpecialReplay(kFolder, 0);
    EXPECT_EQ(gapreplSuperSpecial[0], nullptr) << "a time trial has no recorded opponent";
}

// The player's car takes the start position its side gives, the opponent the other, and the
// opponent's run becomes the one the race plays.
TEST_F(SuperSpecialTest, TheCarsArePlacedOnTheirSidesAndTheOpponentsRunIsTheStages)
{
    CAR_START_SET& start = mStart;
    // The two positions differ in the sign of x, so comparing x alone tells which one a car was
    // given.
    start.avPosition[0] = {-2 << 16, 1 << 16, 0};
    start.avPosition[1] = {2 << 16, 1 << 16, 0};
    gpCarStartSet = &start;
    gnNumMechCars = 2;
    // Slot n gets car type n + 3, so the types 3 and 4 checked below show which slot each car was
    // taken from.
    for (int slot = 0; slot < 3; ++slot) {
        gaCarSlots[slot].pModel = QvCreateActor(nullptr);
        gaCarSlots[slot].pBody = QvCreateActor(nullptr);
        gaCarSlots[slot].uCarType = static_cast<std::uint8_t>(slot + 3);
    }
    REPLAY_HEADER run{};
    // Side 1 puts the player on position 0 and the opponent on position 1; side 0 swaps them. The
    // second pass also proves that cars already placed can be moved.
    for (int side = 0; side < 2; ++side) {
        gauSuperSpecialSide[0] = static_cast<std::uint8_t>(side);
        gapreplSuperSpecial[0] = &run;
        PositionSuperSpecialCars(0);
        const std::int32_t own = side == 1 ? start.avPosition[0].x : start.avPosition[1].x;
        const std::int32_t other = side == 1 ? start.avPosition[1].x : start.avPosition[0].x;
        EXPECT_EQ(gaCarDynamics[0].vPosition.x, own) << side;
        EXPECT_EQ(gaCarDynamics[1].vPosition.x, other) << side;
        EXPECT_EQ(gauSuperSpecialCarSide[0], side) << "the player's car on the player's side";
        EXPECT_EQ(gauSuperSpecialCarSide[1], 1 - side) << "the opponent on the other";
        EXPECT_EQ(gaCarDynamics[0].nCarType, 3) << "the player's car";
        EXPECT_EQ(gaCarDynamics[1].nCarType, 4) << "the opponent's car";
        EXPECT_EQ(gpreplSuperCPU, &run);
        EXPECT_TRUE(gboDoInterior);
    }
    // The number of cars is a global that this fixture's teardown does not restore itself, so the
    // test sets it back to one.
    gnNumMechCars = 1;
}

}  // namespace
