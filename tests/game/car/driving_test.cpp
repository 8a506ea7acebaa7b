// A car on generated flat ground, stepped as the mechanics tick steps it, with scripted pedals.
#include "carfixture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::int32_t kOne = mkdata::kHpcOne;

struct Pedals {
    bool accelerate = false;
    bool brake = false;
};

Pedals gPedals;

// The least of the driver controls a test needs: full pedals and an automatic up-shift, the
// drive disconnected for the step of the change.
void ScriptedControls(CAR_MECHANICS* mech, CAR_DYNAMICS*, int)
{
    mech->nAccelIn = gPedals.accelerate ? kOne : 0;
    mech->nBrakeIn = gPedals.brake ? kOne : 0;
    mech->nThrottle = gPedals.accelerate ? mech->nFullThrottle : 0;
    mech->nBrake = gPedals.brake ? mech->nFullBrake : 0;
    if (mech->boGearChange) {
        mech->nGear = static_cast<std::int8_t>(mech->uPendingGear);
        mech->boGearChange = 0;
    } else if (gPedals.accelerate && mech->nGear == kGearNeutral) {
        mech->nGear = 1;
    } else if (mech->nGear >= 1 && mech->nGear < kGearTop &&
               mech->nRevs >= QvFixedMul(mech->anUpShift[mech->nGear], mech->nMaxRevs)) {
        mech->uPendingGear = static_cast<std::uint8_t>(mech->nGear + 1);
        mech->boGearChange = 1;
    }
}

std::uint64_t HashBytes(std::uint64_t hash, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

std::uint64_t HashCarRecords()
{
    std::uint64_t hash = 14695981039346656037ull;
    hash = HashBytes(hash, gaCarDynamics, sizeof(gaCarDynamics));
    hash = HashBytes(hash, gaCarMechanics, sizeof(gaCarMechanics));
    return HashBytes(hash, gaDamage, sizeof(gaDamage));
}

class DrivingTest : public CarFixture {
protected:
    void SetUp() override
    {
        CarFixture::SetUp();
        gpfnProcessCarControls = ScriptedControls;
        gPedals = Pedals{};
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
        if (tick % 25 == 0) {
            EXPECT_GT(car.nSpeed, lastSpeed) << tick;
            lastSpeed = car.nSpeed;
        }
        ASSERT_EQ(car.boRolling, 0) << tick;
    }
    EXPECT_GE(highestGear, 3);
    EXPECT_GT(car.vPosition.x, -300 * kOne) << "drove forward along x";
    EXPECT_NEAR(car.vPosition.z, 0, kOne / 4) << "and straight";
    EXPECT_LE(mech.nRevs, mech.nMaxRevs);

    gPedals = Pedals{false, true};
    int ticksToStop = 0;
    std::int32_t before = car.nSpeed;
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

// Two runs from the same start with the same inputs give the same records, tick for tick.
TEST_F(DrivingTest, SameInputsGiveTheSameRecordsEveryTick)
{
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
    for (std::size_t tick = 0; tick < first.size(); ++tick)
        ASSERT_EQ(first[tick], second[tick]) << "tick " << tick;
    EXPECT_NE(first.front(), first.back());
}

}  // namespace
