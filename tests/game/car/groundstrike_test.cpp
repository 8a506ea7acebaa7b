// A rolled car that comes down on the ground asks for impact damage with the blow of its
// landing, except in the hover bonus mode. The car wobbles instead of denting, so the blow shows
// as the shake it starts.
#include "carfixture.h"
#include "game/car/carbody.h"
#include "game/car/carmaths.h"
#include "game/car/damageparts.h"

namespace {

class GroundStrikeTest : public CarFixture {
protected:
    void SetUp() override
    {
        CarFixture::SetUp();
        PlaceCar();
        gaCarDynamics[0].boWobble = 1;
        ResetCarWobble(0);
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
            if (gaCarWobble[0].boShake)
                return tick;
        }
        return 0;
    }
};

TEST_F(GroundStrikeTest, LandingAsksForDamageAtTheSideItLandsOn)
{
    DropRolledCar(3 * kOne);
    ASSERT_GT(TicksUntilStrike(100), 0);
    const CAR_DYNAMICS& car = gaCarDynamics[0];
    EXPECT_GT(gaCarWobble[0].nShake, 0) << "a blow above the damage floor";
    const QV_VECTOR point = car.vImpactPoint;
    EXPECT_LE(std::abs(point.x), car.vHalfBox.x);
    EXPECT_LE(std::abs(point.y), car.vHalfBox.y);
    EXPECT_EQ(point.z, car.vHalfBox.z) << "lying on its side, struck along the lateral axis";
    EXPECT_EQ(Length(car.vImpulseAccel), 0) << "the impact vector was only borrowed";
}

TEST_F(GroundStrikeTest, HoverBonusLandsWithoutHarm)
{
    BonusByte(38) |= 1 << 1;
    DropRolledCar(3 * kOne);
    EXPECT_EQ(TicksUntilStrike(50), 0);
}

}  // namespace
