// A rolled car that comes down on the ground asks for impact damage with the blow of its
// landing, except in the hover bonus mode.
#include "carfixture.h"
#include "game/car/carbody.h"
#include "game/car/carmaths.h"
#include "game/car/wallcalls.h"

namespace {

struct StrikeLog {
    int calls;
    QV_VECTOR impulse;
    QV_VECTOR point;
};
StrikeLog gStrikes;

}  // namespace

// Records what the damage code is handed; no damage is done, as with the least body.
std::int32_t ApplyImpactDamage(CAR_DYNAMICS* car, int* smashKind)
{
    ++gStrikes.calls;
    gStrikes.impulse = car->vImpulseAccel;
    gStrikes.point = car->vImpactPoint;
    *smashKind = 0;
    return 0;
}

namespace {

class GroundStrikeTest : public CarFixture {
protected:
    void SetUp() override
    {
        CarFixture::SetUp();
        gStrikes = StrikeLog{};
        PlaceCar();
    }

    // Lifts the car clear of the ground and lays it on its side, so that it falls and lands.
    void DropRolledCar(std::int32_t height)
    {
        CAR_DYNAMICS& car = gaCarDynamics[0];
        car.vPosition.y += height;
        car.avRow[1] = QV_VECTOR{0, 0, kOne};
        car.avRow[2] = QV_VECTOR{0, -kOne, 0};
        WriteMatrixRows(&car.mCar, car.avRow, car.vPosition);
        SetCurrentCar(&car, &gaCarMechanics[0]);
        ComputeCarBoxCorners(&car);
        car.boRolling = 1;
        car.nTouching = 0;
        for (std::uint8_t& clear : car.auCornerClear)
            clear = 1;
    }

    int TicksUntilStrike(int limit)
    {
        for (int tick = 1; tick <= limit; ++tick) {
            Tick();
            if (gStrikes.calls > 0)
                return tick;
        }
        return 0;
    }
};

TEST_F(GroundStrikeTest, LandingAsksForDamageWithFourTimesTheClosingSpeed)
{
    DropRolledCar(3 * kOne);
    ASSERT_GT(TicksUntilStrike(100), 0);
    EXPECT_EQ(gStrikes.calls, 1) << "one landing, one blow";
    EXPECT_LT(gStrikes.impulse.x, 0) << "the corner was closing on the ground";
    EXPECT_EQ(gStrikes.impulse.x % 4, 0);
    EXPECT_EQ(gStrikes.impulse.y, 0);
    EXPECT_EQ(gStrikes.impulse.z, 0);
    const CAR_DYNAMICS& car = gaCarDynamics[0];
    EXPECT_LE(std::abs(gStrikes.point.x), car.vHalfBox.x);
    EXPECT_LE(std::abs(gStrikes.point.y), car.vHalfBox.y);
    EXPECT_LE(std::abs(gStrikes.point.z), car.vHalfBox.z);
    EXPECT_EQ(gStrikes.point.z, car.vHalfBox.z) << "lying on its side, struck along the lateral axis";
    EXPECT_NE(car.vImpulseAccel.x, gStrikes.impulse.x) << "the impact vector was only borrowed";
}

TEST_F(GroundStrikeTest, HoverBonusLandsWithoutHarm)
{
    BonusByte(38) |= 1 << 1;
    DropRolledCar(3 * kOne);
    EXPECT_EQ(TicksUntilStrike(50), 0);
}

}  // namespace
