// The damage carried from one stage to the next through the players' records.
#include "carfixture.h"
#include "game/car/carrieddamage.h"
#include "game/flow/gamestates.h"

namespace {

// These index both DamageLevel and auCarriedDamage. The repair group of each is its index less 4,
// so the gearbox (8) belongs to group 4.
constexpr int kElectrics = 4;
constexpr int kSuspension = 5;
constexpr int kBrakes = 6;
constexpr int kEngine = 7;
constexpr int kGearbox = 8;

// Starts each test as a single rally with one car placed. The tests write 16.16 levels into
// gaDamage[0], store them as percentages in a player's record, and some load them back.
class CarriedDamageTest : public CarFixture {
protected:
    void SetUp() override
    {
        // Has to run first: it switches gpGame_Data to the test's block and loads the ground that
        // PlaceCar needs.
        CarFixture::SetUp();
        gnNumViewports = 1;
        m_gameData.uMode = GAME_MODE_SINGLE_RALLY;
        PlaceCar();
    }

    PLAYER_INFO& Player(int p) { return m_gameData.aPlayers[p]; }
};

TEST_F(CarriedDamageTest, LevelsBecomePercentagesConditionsAndRepairTimes)
{
    struct Case {
        const char* what;
        int level;
        std::int32_t value;
        int group;
        int percent, condition, minutes;
    };
    // The percentage is the level * 100 / 65536 and the condition is 100 less that. A level of 327
    // is just under half a per cent and stores 0. The gearbox needs the added 1, as 655 alone is
    // slightly under one per cent.
    const Case cases[] = {
        {"half a suspension", kSuspension, kOne / 2, 1, 50, 50, 22},
        {"a trace of electrics", kElectrics, 327, 0, 0, 100, 0},
        {"one per cent of gearbox", kGearbox, kOne / 100 + 1, 4, 1, 99, 1},
        {"brakes wrecked", kBrakes, kOne, 2, 100, 0, 30},
    };
    for (const Case& c : cases) {
        // Leaves the level under test as the only damage, so the group's values come from it
        // alone.
        std::memset(gaDamage[0].DamageLevel, 0, sizeof(gaDamage[0].DamageLevel));
        // The flag bits are set beforehand to show that storing replaces only the low six bits of
        // the minutes and the low seven of the condition.
        Player(0).aRepair[c.group].uRepairMinutes = 0xC0;
        Player(0).aRepair[c.group].uCondition = 0x80;
        gaDamage[0].DamageLevel[c.level] = c.value;
        StoreCarriedDamage();
        const REPAIR_GROUP& group = Player(0).aRepair[c.group];
        EXPECT_EQ(Player(0).auCarriedDamage[c.level], c.percent) << c.what;
        EXPECT_EQ(group.uCondition, 0x80 | c.condition) << c.what << ": the top bit is kept";
        EXPECT_EQ(group.uRepairMinutes, 0xC0 | c.minutes) << c.what << ": the top bits are kept";
    }
}

TEST_F(CarriedDamageTest, TimeTrialStoresNothingAndTheRallyEndClearsTheCar)
{
    gaDamage[0].DamageLevel[kBrakes] = kOne / 2;
    // A marker value that no level here would give, so an unwanted store would be seen.
    Player(0).auCarriedDamage[kBrakes] = 7;
    m_gameData.uMode = GAME_MODE_TIME_TRIAL;
    StoreCarriedDamage();
    EXPECT_EQ(Player(0).auCarriedDamage[kBrakes], 7);

    m_gameData.uMode = GAME_MODE_SINGLE_RALLY;
    // The stage number sits in the upper four bits of the byte, so stage 5 is 80.
    m_gameData.uRallyStage = 5 << 4;
    StoreCarriedDamage();
    EXPECT_EQ(Player(0).auCarriedDamage[kBrakes], 0);
    EXPECT_EQ(Player(0).aRepair[2].uCondition & 0x7F, 100);
}

// A super-special stage starts with a sound car but hands its damage on like any other stage:
// the ordinary stage after it starts with it. Only the rally's end, stage 5 and the
// super-special stage 6 after it, hands on a sound car to the next rally.
TEST_F(CarriedDamageTest, EveryStageButTheRallysEndHandsItsDamageOn)
{
    struct Case {
        const char* what;
        int mode;
        int stage;
        int percent;
    };
    const Case cases[] = {
        {"secret-stage event, super-special stage 1", GAME_MODE_SINGLE_RALLY | MODE_SECRET_STAGE_EVENT, 1, 50},
        {"super-special event, stage 3", GAME_MODE_SINGLE_RALLY | MODE_SUPER_SPECIAL_EVENT, 3, 50},
        {"championship, ordinary stage 4", GAME_MODE_CHAMPIONSHIP, 4, 50},
        {"secret-stage event, super-special stage 5", GAME_MODE_SINGLE_RALLY | MODE_SECRET_STAGE_EVENT, 5, 0},
        {"championship, super-special stage 6", GAME_MODE_CHAMPIONSHIP, 6, 0},
    };
    for (const Case& c : cases) {
        m_gameData.uMode = static_cast<BYTE>(c.mode);
        m_gameData.uRallyStage = static_cast<BYTE>(c.stage << 4);
        // Undoes the condition the previous case left in the groups.
        ClearRepairGroups(&Player(0));
        std::memset(gaDamage[0].DamageLevel, 0, sizeof(gaDamage[0].DamageLevel));
        gaDamage[0].DamageLevel[kEngine] = kOne / 2;
        StoreCarriedDamage();
        EXPECT_EQ(Player(0).auCarriedDamage[kEngine], c.percent) << c.what;
        EXPECT_EQ(Player(0).aRepair[3].uCondition & 0x7F, 100 - c.percent) << c.what;

        // Moves on one stage and wipes the live level, so the value checked below can only come
        // from the player's record: 50 per cent loads as 32768.
        m_gameData.uRallyStage = static_cast<BYTE>((c.stage + 1) << 4);
        gaDamage[0].DamageLevel[kEngine] = 0;
        LoadCarriedDamage();
        EXPECT_EQ(gaDamage[0].DamageLevel[kEngine], (c.percent << 16) / 100) << c.what << ": the next stage";
    }
}

// Only a full repair of a group clears its levels; the rest reload as 16.16 levels.
TEST_F(CarriedDamageTest, ReloadClearsFullyRepairedGroupsOnly)
{
    for (int j = 0; j < kDamageLevels; ++j)
        Player(0).auCarriedDamage[j] = 33;
    Player(0).auCarriedDamage[kGearbox] = 100;
    for (REPAIR_GROUP& group : Player(0).aRepair)
        group.uCondition = 67;
    // Group 1 is the only one at 100. It covers levels 0 to 3 as well as the suspension, so those
    // five must come back as 0.
    Player(0).aRepair[1].uCondition = 100;
    LoadCarriedDamage();
    for (int j : {0, 1, 2, 3, kSuspension})
        EXPECT_EQ(gaDamage[0].DamageLevel[j], 0) << j;
    // 33 per cent is 33 * 65536 / 100 = 21626.88, cut to 21626.
    for (int j : {kElectrics, kBrakes, 9, 12})
        EXPECT_EQ(gaDamage[0].DamageLevel[j], 21626) << j;
    EXPECT_EQ(gaDamage[0].DamageLevel[kGearbox], kOne);
    EXPECT_EQ(Player(0).auCarriedDamage[kSuspension], 0) << "the zeros are written back";
}

TEST_F(CarriedDamageTest, AlternatePlayStoresTheTurnsPlayer)
{
    m_gameData.uMode = static_cast<BYTE>(GAME_MODE_SINGLE_RALLY | (2 << MODE_ARRANGEMENT_SHIFT));
    Player(0).auCarriedDamage[kElectrics] = 40;
    // In alternate play both players' turns use car 0, so the current player decides whose record
    // receives gaDamage[0].
    guCurrentPlayer = 1;
    gaDamage[0].DamageLevel[kElectrics] = kOne / 4;
    StoreCarriedDamage();
    // Put back before the checks, so that the global is 0 again for later tests.
    guCurrentPlayer = 0;
    EXPECT_EQ(Player(1).auCarriedDamage[kElectrics], 25);
    EXPECT_EQ(Player(0).auCarriedDamage[kElectrics], 40) << "player 0's percentages stay";
    // The group is worked out from the stored 40 per cent, not from the car's present level: 100 -
    // 40 = 60.
    EXPECT_EQ(Player(0).aRepair[0].uCondition & 0x7F, 60) << "but its groups are recomputed";
}

}  // namespace
