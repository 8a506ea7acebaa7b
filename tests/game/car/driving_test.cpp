// A car on generated flat ground, stepped as the mechanics tick steps it, with scripted pedals.
#include "carfixture.h"
#include "game/car/recovery.h"
#include "game/flow/replay.h"
#include "game/hud/catseyes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::int32_t kOne = mkdata::kHpcOne;

struct Pedals {
    bool accelerate = false;
    bool brake = false;
};

// Global because the control hook is a plain function pointer and cannot carry a test's state.
Pedals gPedals;

// The least of the driver controls a test needs: full pedals and an automatic up-shift, the
// drive disconnected for the step of the change.
void ScriptedControls(CAR_MECHANICS* mech, CAR_DYNAMICS*, int)
{
    // The pedal inputs run from 0 to kOne, while throttle and brake are scaled to the car's own
    // full values, so both pairs have to be set together.
    mech->nAccelIn = gPedals.accelerate ? kOne : 0;
    mech->nBrakeIn = gPedals.brake ? kOne : 0;
    mech->nThrottle = gPedals.accelerate ? mech->nFullThrottle : 0;
    mech->nBrake = gPedals.brake ? mech->nFullBrake : 0;
    // A pending change is completed before anything else is considered. The flag raised in one
    // call therefore lasts until the next, and a call that finishes a change cannot start another.
    if (mech->boGearChange) {
        mech->nGear = static_cast<std::int8_t>(mech->uPendingGear);
        mech->boGearChange = 0;
    } else if (gPedals.accelerate && mech->nGear == kGearNeutral) {
        // Leaving neutral is immediate and raises no change flag, so the drive is not interrupted
        // at the start.
        mech->nGear = 1;
    } else if (mech->nGear >= 1 && mech->nGear < kGearTop &&
               mech->nRevs >= QvFixedMul(mech->anUpShift[mech->nGear], mech->nMaxRevs)) {
        // The shift point is a fraction of the maximum revs, looked up by the current gear. The
        // checks before it keep neutral, reverse and the top gear from shifting up, so the pending
        // gear never exceeds kGearTop.
        mech->uPendingGear = static_cast<std::uint8_t>(mech->nGear + 1);
        mech->boGearChange = 1;
    }
}

// Takes the running hash and returns it updated, so that several blocks can be chained. Byte order
// matters, and the unsigned multiplication wraps by definition.
std::uint64_t HashBytes(std::uint64_t hash, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// Covers the whole arrays, including slots without a car, so two runs compare equal only if they
// also start from the same contents in the unused slots.
std::uint64_t HashCarRecords()
{
    std::uint64_t hash = 14695981039346656037ull;
    hash = HashBytes(hash, gaCarDynamics, sizeof(gaCarDynamics));
    hash = HashBytes(hash, gaCarMechanics, sizeof(gaCarMechanics));
    return HashBytes(hash, gaDamage, sizeof(gaDamage));
}

class DrivingTest : public CarFixture {
protected:
    // The base set-up runs first, so nothing it installs can replace the scripted controls. The
    // pedals are global and would otherwise keep the last test's values.
    void SetUp() override
    {
        CarFixture::SetUp();
        gpfnProcessCarControls = ScriptedControls;
        gPedals = Pedals{};
        // No progress along an earlier stage's markers, as the stage's start leaves it: a scene
        // snapshot carries it, and this stage has no markers.
        CatsEyes_ResetPlayers();
    }
};

TEST_F(DrivingTest, CarStandsOnItsWheelsAndSettles)
{
    PlaceCar();
    const CAR_DYNAMICS& car = gaCarDynamics[0];
    EXPECT_NEAR(car.avCorner[0].y, kOne, 16) << "bottom corner 0 on the ground";
    for (int tick = 0; tick < 50; ++tick)
        Tick();
    EXPECT_EQ(car.boRolling, 0);
    EXPECT_EQ(car.nWheelsOnGround, 4);
    EXPECT_EQ(gaCarMechanics[0].boUpright, 1);
    // 0x0CCC is 3276, or 0.05: the car may still creep slightly, but no more.
    EXPECT_LT(car.nSpeed, 0x0CCC);
    EXPECT_NEAR(car.vPosition.x, -400 * kOne, kOne / 100);
    EXPECT_NEAR(car.vPosition.z, 0, kOne / 100);
    EXPECT_NEAR(car.avCorner[0].y, kOne, kOne / 10);
}


TEST_F(DrivingTest, AcceleratesThroughTheGearsThenBrakesToAStop)
{
    PlaceCar();
    const CAR_DYNAMICS& car = gaCarDynamics[0];
    const CAR_MECHANICS& mech = gaCarMechanics[0];
    gPedals.accelerate = true;
    int highestGear = 0;
    std::int32_t lastSpeed = 0;
    for (int tick = 1; tick <= 250; ++tick) {
        Tick();
        highestGear = std::max<int>(highestGear, mech.nGear);
        // Speed is compared only every 25 ticks, because the drive is cut during a gear change and
        // neighbouring ticks need not show a gain.
        if (tick % 25 == 0) {
            EXPECT_GT(car.nSpeed, lastSpeed) << tick;
            lastSpeed = car.nSpeed;
        }
        ASSERT_EQ(car.boRolling, 0) << tick;
    }
    EXPECT_GE(highestGear, 3);
    // The car starts at x = -400, so this asks for more than 100 units of travel.
    EXPECT_GT(car.vPosition.x, -300 * kOne) << "drove forward along x";
    EXPECT_NEAR(car.vPosition.z, 0, kOne / 4) << "and straight";
    EXPECT_LE(mech.nRevs, mech.nMaxRevs);

    gPedals = Pedals{false, true};
    int ticksToStop = 0;
    std::int32_t before = car.nSpeed;
    // A car counts as stopped at 0.05, since it may never reach exactly 0. The limit of 500 ends
    // the loop if the brakes fail to hold it.
    while (car.nSpeed > 0x0CCC && ticksToStop < 500) {
        Tick();
        if (++ticksToStop % 5 == 0) {
            ASSERT_LT(car.nSpeed, before) << ticksToStop;
            before = car.nSpeed;
        }
    }
    EXPECT_LT(ticksToStop, 500) << "the brakes stop the car";
    EXPECT_EQ(car.boRolling, 0);
}

// Rates are tuned for 40 ms and scaled to the step, so four seconds of full throttle take the
// car about as far at 50 steps a second as at 25.
TEST_F(DrivingTest, FiftyStepsASecondCoverTheSameGroundAsTwentyFive)
{
    std::int32_t distance[2] = {};
    std::int32_t speed[2] = {};
    const int rates[2] = {25, 50};
    for (int i = 0; i < 2; ++i) {
        // The flag and the physics rate describe the same step length and must be changed
        // together.
        gboFiftyHertz = rates[i] == 50;
        SetPhysicsRate(rates[i] * kOne);
        ClearAllCarRecords();
        PlaceCar();
        gPedals.accelerate = true;
        // Four seconds are 100 steps at 25 a second and 200 at 50.
        for (int tick = 0; tick < 4 * rates[i]; ++tick)
            Tick();
        // Adding 400 turns the position into distance travelled from the start at x = -400.
        distance[i] = gaCarDynamics[0].vPosition.x + 400 * kOne;
        speed[i] = gaCarDynamics[0].nSpeed;
    }
    EXPECT_NEAR(distance[1], distance[0], distance[0] / 10);
    EXPECT_NEAR(speed[1], speed[0], speed[0] / 10);
    // Both settings are global and would carry over into later tests. The checks above are EXPECT,
    // not ASSERT, so a failure there still reaches these lines.
    gboFiftyHertz = 0;
    SetPhysicsRate(25 * kOne);
}

// Two runs from the same start with the same inputs give the same records, tick for tick.
TEST_F(DrivingTest, SameInputsGiveTheSameRecordsEveryTick)
{
    // One complete run from cleared records. The damage array is cleared separately because the
    // hash covers it too. Both cars follow the same pedals: 150 ticks of throttle, then 50 of
    // braking.
    auto run = [this]() {
        ClearAllCarRecords();
        std::memset(gaDamage, 0, sizeof(gaDamage));
        PlaceCar(0, 0);
        PlaceCar(1, 5);
        std::vector<std::uint64_t> hashes;
        for (int tick = 0; tick < 200; ++tick) {
            gPedals.accelerate = tick < 150;
            gPedals.brake = tick >= 150;
            Tick(2);
            hashes.push_back(HashCarRecords());
        }
        return hashes;
    };
    std::vector<std::uint64_t> first = run();
    std::vector<std::uint64_t> second = run();
    ASSERT_EQ(first.size(), second.size());
    // Comparing tick by tick names the first tick at which the runs part, not just the fact that
    // they did.
    for (std::size_t tick = 0; tick < first.size(); ++tick)
        ASSERT_EQ(first[tick], second[tick]) << "tick " << tick;
    // Guards against an empty success: if the cars never changed, the hashes would match
    // trivially.
    EXPECT_NE(first.front(), first.back());
}

// A road along x with a steep bank beside it: a car left on the bank tips over and rolls down
// onto the road.
class RollOverTest : public DrivingTest, public testing::WithParamInterface<int> {
protected:
    static constexpr std::int32_t kBankSlope = 3 * kOne / 2;  // 56 degrees
    static constexpr std::int32_t kBankWidth = 6 * kOne;
    static constexpr std::int32_t kOnTheBank = 3 * kOne;

    void SetUp() override
    {
        DrivingTest::SetUp();
        gboFiftyHertz = GetParam() == 50;
        SetPhysicsRate(GetParam() * kOne);
        mkdata::HpcMesh mesh = mkdata::HpcGridMesh(
            -128 * kOne, -24 * kOne, 256, 48, kOne,
            [](std::int32_t, std::int32_t z) {
                // Height by z: flat at 1.0 up to z = 0, then rising 1.5 per unit, then level again
                // from z = 6. At z = 3 it is 1 + 4.5 = 5.5, and the top is 1 + 9 = 10.
                return kOne + QvFixedMul(std::clamp(z, 0, kBankWidth), kBankSlope);
            },
            [](int, int) { return static_cast<std::int16_t>(DRY_TARMAC); });
        m_ground = mkdata::HpcBytes(mkdata::HpcBuild(mesh, 64));
        ASSERT_EQ(m_stage.Load(m_ground), 1);
        // Placed at height 6, just above the bank's 5.5, and then set down on the sloping ground
        // at the same z.
        PlaceCar(0, 0, QV_VECTOR{0, 6 * kOne, kOnTheBank});
        PlaceCarOnGround(m_carActors[0], &gaCarDynamics[0], &gaCarMechanics[0], 0, 0, 0, kOnTheBank);
    }

    void TearDown() override
    {
        gboFiftyHertz = 0;
        SetPhysicsRate(25 * kOne);
        DrivingTest::TearDown();
    }

    // Converts seconds to ticks at the rate under test: 60 seconds are 1500 ticks at 25 and 3000
    // at 50.
    int Seconds(int seconds) const { return seconds * GetParam(); }
};

TEST_P(RollOverTest, CarThatRollsOffTheBankIsPutBackOnTheRoad)
{
    const CAR_DYNAMICS& car = gaCarDynamics[0];
    bool rolled = false;
    int tick = 0;
    for (; tick < Seconds(60) && !car.boRecoveryRequest; ++tick) {
        Tick();
        // A negative y in the up row means the car has tipped past 90 degrees. It is remembered
        // because the car may have turned further by the time the loop ends.
        rolled = rolled || car.avRow[1].y < 0;
    }
    ASSERT_TRUE(rolled) << "the car never went over; at z " << car.vPosition.z / kOne << " up.y " << car.avRow[1].y;
    ASSERT_EQ(car.boRecoveryRequest, 1) << "no recovery asked for within a minute";
    EXPECT_EQ(car.boRolling, 1) << "it lies rolled until it is put back";

    const QV_VECTOR marker{100 * kOne, kOne, -12 * kOne};
    // The direction is neither level nor of unit length; the checks below still expect a level car
    // facing along x.
    const QV_VECTOR direction{kOne, kOne / 2, 0};
    int calls = 0;
    while (car.boRecoveryRequest && calls < 40) {
        RecoverCar(&gaCarDynamics[0], &gaCarMechanics[0], &marker, &direction, 0);
        ++calls;
        // No tick follows the call that clears the request, so 21 calls have 20 ticks between
        // them.
        if (car.boRecoveryRequest)
            Tick();
    }
    EXPECT_EQ(calls, 21) << "one call a tick whatever the rate";
    for (int t = 0; t < Seconds(2); ++t)
        Tick();
    EXPECT_EQ(car.boRolling, 0);
    EXPECT_EQ(car.nWheelsOnGround, 4);
    EXPECT_GT(car.avRow[1].y, kOne - kOne / 100) << "upright";
    EXPECT_NEAR(car.avRow[0].x, kOne, kOne / 100) << "facing along the marker";
    EXPECT_NEAR(car.vPosition.x, marker.x, kOne / 10) << "and at rest where it was put";
    EXPECT_NEAR(car.vPosition.z, marker.z, kOne / 10);
}

INSTANTIATE_TEST_SUITE_P(BothRates, RollOverTest, testing::Values(25, 50),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Hz"; });

// A scene snapshot taken in the middle of a run and restored re-runs the rest of it exactly.
TEST_F(DrivingTest, RestoredSnapshotReplaysTheSameTicks)
{
    constexpr int kTicks = 200;
    constexpr int kSnapshotTick = 80;
    // The pedals depend on the tick number alone, so the replayed part gets exactly the inputs of
    // the first pass.
    auto pedalsAt = [](int tick) { return Pedals{tick < 150, tick >= 150}; };
    PlaceCar();
    auto snapshot = std::make_unique<REPLAY_GAME_STATESAVE>();
    std::vector<std::uint64_t> first;
    for (int tick = 0; tick < kTicks; ++tick) {
        // Saved before tick 80 is stepped, so the snapshot holds the state after ticks 0 to 79 and
        // the replay has to begin with tick 80 itself.
        if (tick == kSnapshotTick)
            ReplaySaveScene(snapshot.get(), 0);
        gPedals = pedalsAt(tick);
        Tick();
        first.push_back(HashCarRecords());
    }
    // make_unique zeroes the snapshot, so a nonzero byte here could only have been written by the
    // save.
    for (std::uint8_t byte : snapshot->aMovingObjects)
        ASSERT_EQ(byte, 0) << "no knock-able objects to store yet";
    ASSERT_EQ(ReplayRestoreScene(snapshot.get(), 0), 1);
    for (int tick = kSnapshotTick; tick < kTicks; ++tick) {
        gPedals = pedalsAt(tick);
        Tick();
        ASSERT_EQ(HashCarRecords(), first[static_cast<std::size_t>(tick)]) << "tick " << tick;
    }
}

}  // namespace
