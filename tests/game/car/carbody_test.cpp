/*
 * Checks the car's box corners, ground contact, tipping, network pull and recovery against numbers
 * worked out beforehand. The tests share the engine's globals, mainly slot 0 of gaCarDynamics and
 * gaCarMechanics: the fixture's PlaceCar gives a usual starting state and a test then overrides
 * the fields it is about. ComputeGroundNormal, UpdateCornerContacts and CheckCarTipOver take no
 * car, so SetCurrentCar has to come before them. Values are fixed point with kOne as 1.0,
 * tolerances are in raw units, and angles count 4096 to a full turn.
 */
#include "carfixture.h"

#include "game/car/carbody.h"
#include "game/car/carmaths.h"
#include "game/car/recovery.h"
#include "game/car/rotation.h"
#include "game/car/suspension.h"
#include "game/flow/stageclock.h"
#include "support/report_capture.h"

#include <cmath>
#include <cstdlib>

namespace {

using CarBodyTest = CarFixture;

TEST_F(CarBodyTest, RoofCornersGrowToTheBoxAndShrinkBackBitForBit)
{
    PlaceCar();
    CAR_DYNAMICS& car = gaCarDynamics[0];
    QV_VECTOR before[8];
    std::copy(std::begin(car.avCorner), std::end(car.avCorner), before);
    // Right after the build the front roof corners lie the front margin behind the front face
    // (within the rounding of rows normalised through the root table).
    EXPECT_NEAR(car.avCorner[4].x, car.avCorner[0].x - car.nFrontMargin, 64);
    // Growing carries the front roof corner forward by nFrontMargin, so corner 4 ends level with
    // corner 0 in both x and z.
    GrowCarBoundingCorners(&car);
    EXPECT_NEAR(car.avCorner[4].x, car.avCorner[0].x, 64);
    EXPECT_NEAR(car.avCorner[4].z, car.avCorner[0].z, 64);
    ShrinkCarBoundingCorners(&car);
    // Compared exactly, unlike the checks above: a shrink that was even one raw unit out would let
    // the box creep with repeated grow and shrink pairs.
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(car.avCorner[p].x, before[p].x) << p;
        EXPECT_EQ(car.avCorner[p].y, before[p].y) << p;
        EXPECT_EQ(car.avCorner[p].z, before[p].z) << p;
    }
}

TEST_F(CarBodyTest, GroundNormalUsesTheFaceNearestTheGround)
{
    PlaceCar();
    CAR_DYNAMICS& car = gaCarDynamics[0];
    SetCurrentCar(&car, &gaCarMechanics[0]);
    ComputeGroundNormal();
    EXPECT_EQ(car.vGroundNormal.x, 0);
    EXPECT_NEAR(car.vGroundNormal.y, kOne, 16);

    // On its side, with the ground rising along z under corners 0, 2, 4 and 6 only.
    car.avRow[0] = QV_VECTOR{kOne, 0, 0};
    // A quarter roll about the forward axis: up now points along z and the side row points down.
    // The three rows stay a right-handed set, as x cross z is -y.
    car.avRow[1] = QV_VECTOR{0, 0, kOne};
    car.avRow[2] = QV_VECTOR{0, -kOne, 0};
    ComputeCarBoxCorners(&car);
    // Even corners see ground rising 1 in 4 along z, whose normal leans toward -z. Odd corners see
    // flat ground at 100 units, so a normal taken from a face of odd corners would have a z of 0
    // and fail the last check.
    for (int p = 0; p < 8; ++p)
        car.anGroundHeight[p] = (p % 2 == 0) ? car.avCorner[p].z / 4 : 100 * kOne;
    ComputeGroundNormal();
    EXPECT_EQ(car.vGroundNormal.x, 0);
    EXPECT_LT(car.vGroundNormal.z, 0);
}

TEST_F(CarBodyTest, QuarterTurnAboutUpTurnsForwardToMinusZ)
{
    QV_VECTOR rows[3] = {{kOne, 0, 0}, {0, kOne, 0}, {0, 0, kOne}};
    // 1024 of 4096 is a quarter turn, here about the up row alone. Forward goes from +x to -z, the
    // side row from +z to +x, and up stays put.
    const std::int16_t angles[3] = {0, 1024, 0};
    RotateMatrixAboutOwnAxes(rows, angles);
    EXPECT_NEAR(rows[0].x, 0, 32);
    EXPECT_NEAR(rows[0].z, -kOne, 32);
    EXPECT_NEAR(rows[2].x, kOne, 32);
    EXPECT_NEAR(rows[2].z, 0, 32);
    EXPECT_NEAR(rows[1].y, kOne, 32);
}

TEST_F(CarBodyTest, NetworkPullGrowsBeyondTheDeadZoneUpToItsCap)
{
    struct Case {
        std::int32_t dx, dz;
        std::int32_t pull;
    };
    // The pull is 262 for each unit beyond a dead zone of 3 units: at 103 units (103 - 3) * 262 =
    // 26200, and at 153 units 150 * 262 = 39300, the cap. At 400 units the same slope would give
    // 104014, so that row shows the cap holding.
    const Case cases[] = {
        {3 * kOne, 0, 0},
        {103 * kOne, 0, 26200},
        {153 * kOne, 0, 39300},
        {400 * kOne, 0, 39300},
    };
    for (const Case& c : cases) {
        QV_VECTOR a{c.dx, 0, c.dz};
        QV_VECTOR b{0, 0, 0};
        QV_VECTOR out;
        ComputeNetworkPullForce(&a, &b, &out);
        // The length goes through the root table, which holds 1.0 as 1.0002.
        EXPECT_NEAR(out.x, c.pull, c.pull / 1000 + 1) << c.dx;
        EXPECT_EQ(out.z, 0);
    }
    QV_VECTOR far{200 * kOne, 0, 200 * kOne};
    QV_VECTOR origin{0, 0, 0};
    QV_VECTOR out;
    ComputeNetworkPullForce(&far, &origin, &out);
    // The distance is the root of 200 squared twice, about 283 units, so the capped 39300 is
    // shared by two equal axes. 46341 / 65536 is about 0.7071, which makes 27789 for each.
    EXPECT_NEAR(out.x, 39300 * 46341 / kOne, 64) << "283 apart: capped, split along the diagonal";
    EXPECT_EQ(out.x, out.z);
}

// Two cars at opposite edges of the world a car state may name: their difference leaves 32 bits,
// yet the pull is the capped one, straight toward the other car.
TEST_F(CarBodyTest, NetworkPullAcrossTheWholeWorldIsCappedAlongTheDirection)
{
    struct Case {
        QV_VECTOR a, b;
        std::int32_t x, z;
    };
    // 16386 * 65536 is 1073872896, and twice that is 2147745792, just above the 32-bit limit of
    // 2147483647. A difference taken in 32 bits would wrap to the other sign and push the cars the
    // wrong way. The INT32_MIN row covers a value whose magnitude has no positive 32-bit form.
    constexpr std::int32_t kEdge = 16386 * kOne;
    const Case cases[] = {
        {{kEdge, 0, 0}, {-kEdge, 0, 0}, 39300, 0},
        {{-kEdge, 0, 0}, {kEdge, 0, 0}, -39300, 0},
        {{kEdge, 0, kEdge}, {-kEdge, 0, -kEdge}, 39300 * 46341 / kOne, 39300 * 46341 / kOne},
        {{INT32_MIN, 0, 0}, {0, 0, 0}, -39300, 0},
    };
    for (const Case& c : cases) {
        QV_VECTOR out;
        ComputeNetworkPullForce(&c.a, &c.b, &out);
        EXPECT_NEAR(out.x, c.x, 64) << c.a.x;
        EXPECT_NEAR(out.z, c.z, 64) << c.a.x;
        EXPECT_EQ(out.y, 0);
    }
    const QV_VECTOR near{kOne - 1, -(kOne - 1), kOne - 1};
    const QV_VECTOR origin{0, 0, 0};
    // Filled with ones so that the zeros checked below must have been written by the call, not
    // left over.
    QV_VECTOR out{1, 1, 1};
    ComputeNetworkPullForce(&near, &origin, &out);
    EXPECT_EQ(out.x, 0) << "within the dead zone";
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, 0);
}

TEST_F(CarBodyTest, TouchingListRunsFromCornerSevenDown)
{
    PlaceCar();
    CAR_DYNAMICS& car = gaCarDynamics[0];
    SetCurrentCar(&car, &gaCarMechanics[0]);
    // Ground at exactly the corner's own height counts as touching, so corner 6 joins the list.
    // Corner 1 gets ground one unit below it and drops out, leaving 6, 3, 2 and 0 in falling
    // order.
    car.anGroundHeight[6] = car.avCorner[6].y;
    car.anGroundHeight[1] = car.avCorner[1].y - kOne;
    UpdateCornerContacts();
    EXPECT_EQ(car.nTouching, 4);
    EXPECT_EQ(car.anTouchList[0], 6);
    EXPECT_EQ(car.anTouchList[1], 3);
    EXPECT_EQ(car.anTouchList[2], 2);
    EXPECT_EQ(car.anTouchList[3], 0);
    EXPECT_EQ(car.auCornerClear[1], 1);
    EXPECT_EQ(car.uAirborne, 0);
}

// On ground steeper than 30 degrees the slope counter builds a tumble, step by step up to 200;
// a car held against a barrier there is kept off the slope's tumble, and gentler ground builds
// none.
TEST_F(CarBodyTest, ASteepSlopeTumblesTheCarUnlessABarrierHoldsIt)
{
    struct Case {
        double degrees;
        int barrier;
        std::uint16_t ticksBefore;
        std::uint16_t ticksAfter;
    };
    // Row one is steep and free, so 5 ticks become 6; row two stays at the limit of 200. A
    // barrier, or a slope of 29 degrees, sets the count back to 0 at once, even from 200.
    const Case cases[] = {
        {31, 0, 5, 6}, {31, 0, 200, 200}, {31, 1, 5, 0}, {29, 0, 5, 0}, {45, 1, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees, barrier " << c.barrier << ", " << c.ticksBefore);
        PlaceCar();
        CAR_DYNAMICS& car = gaCarDynamics[0];
        SetCurrentCar(&car, &gaCarMechanics[0]);
        const double a = c.degrees * M_PI / 180;
        // The up vector tilted toward z by the slope angle: at 31 degrees y is about 0.857 and z
        // about 0.515 of kOne.
        car.vGroundNormal = QV_VECTOR{0, static_cast<std::int32_t>(std::cos(a) * kOne), static_cast<std::int32_t>(std::sin(a) * kOne)};
        car.vGravityForce = QV_VECTOR{0, -car.nMass / 3, 0};
        car.nWheelsOnGround = 4;
        car.boTouchingBarrier = c.barrier;
        car.uSlopeTicks = c.ticksBefore;
        // Torque and rolling are cleared so that whatever the checks find was set by this one
        // call.
        car.vImpulseTorque = QV_VECTOR{0, 0, 0};
        car.boRolling = 0;
        CheckCarTipOver();
        EXPECT_EQ(car.uSlopeTicks, c.ticksAfter);
        // A count left above zero marks a tumble: row one ends at 6, so rolling and a torque are
        // expected, while row three ends at 0 and must show neither.
        const bool tumbles = c.ticksAfter != 0;
        EXPECT_EQ(car.boRolling != 0, tumbles);
        EXPECT_EQ(car.vImpulseTorque.x != 0 || car.vImpulseTorque.z != 0, tumbles && c.ticksBefore != 0);
    }
}

// Starts each test with a recovery already requested for a car that is moving, rolling and in
// fourth gear, so a test can see recovery clear each of these.
class RecoveryTest : public CarFixture {
protected:
    void SetUp() override
    {
        CarFixture::SetUp();
        PlaceCar();
        CAR_DYNAMICS& car = gaCarDynamics[0];
        car.boRecoveryRequest = 1;
        car.vVelocity = QV_VECTOR{kOne, 0, 0};
        car.boRolling = 1;
        gaCarMechanics[0].nGear = 4;
    }

    // Steps the recovery and returns the number, counted from 1, of the call that put the car at
    // the marker, or 0 if 40 calls did not. Only x is compared, so the car must start at some
    // other x than the marker's 100 units.
    int CallsUntilPlaced(const QV_VECTOR& direction)
    {
        QV_VECTOR marker{100 * kOne, 5 * kOne, 50 * kOne};
        for (int call = 1; call <= 40; ++call) {
            RecoverCar(&gaCarDynamics[0], &gaCarMechanics[0], &marker, &direction, 0);
            if (gaCarDynamics[0].vPosition.x == marker.x)
                return call;
        }
        return 0;
    }
};

TEST_F(RecoveryTest, CarIsPlacedOnTheEleventhCallAndReleasedOnTheTwentyFirst)
{
    QV_VECTOR direction{0, 0, kOne};
    EXPECT_EQ(CallsUntilPlaced(direction), 11);
    const CAR_DYNAMICS& car = gaCarDynamics[0];
    const CAR_MECHANICS& mech = gaCarMechanics[0];
    EXPECT_EQ(mech.uRecoveryFade, 255);
    EXPECT_EQ(mech.nGear, 1);
    EXPECT_EQ(car.boRolling, 0);
    EXPECT_EQ(car.nSpeed, 0);
    EXPECT_NEAR(car.avRow[0].z, kOne, 16) << "facing the marker";
    int lowest = 0;
    for (int p = 1; p < 8; ++p)
        if (car.avCorner[p].y < car.avCorner[lowest].y)
            lowest = p;
    // The marker's own height of 5 units is not kept: the height comes from the ground, which lies
    // at kOne here.
    EXPECT_EQ(car.avCorner[lowest].y, kOne) << "the lowest corner rests on the ground";
    EXPECT_EQ(gaSnapCameraRequest[0], 1);
    QV_VECTOR marker{100 * kOne, 5 * kOne, 50 * kOne};
    // Carries on from the placing at call 11. The request is checked before each call, so it must
    // still stand going into call 21 and be gone only after it, when the fade has run from 255 to
    // 0.
    for (int call = 12; call <= 21; ++call) {
        EXPECT_EQ(car.boRecoveryRequest, 1) << call;
        RecoverCar(&gaCarDynamics[0], &gaCarMechanics[0], &marker, &direction, 0);
    }
    EXPECT_EQ(car.boRecoveryRequest, 0);
    EXPECT_EQ(mech.boRecovering, 0);
    EXPECT_EQ(mech.uRecoveryFade, 0);
}

TEST_F(RecoveryTest, NightVariantIsSlowerAndLeavesTheCarWobbling)
{
    gaCarMechanics[0].boNightRecovery = 1;
    // The clock is reset first so that the reading after the placing shows the penalty and nothing
    // earlier.
    ResetStageClock();
    QV_VECTOR direction{kOne, 0, 0};
    EXPECT_EQ(CallsUntilPlaced(direction), 21);
    EXPECT_EQ(gnStageClock, 540 * kOne) << "the penalty lands with the placing";
    QV_VECTOR marker{100 * kOne, 5 * kOne, 50 * kOne};
    int calls = 21;
    // Counts on from the 21 calls already spent in the helper. The limit of 60 ends the loop, and
    // fails the test, if the request is never dropped.
    while (gaCarDynamics[0].boRecoveryRequest && calls < 60) {
        RecoverCar(&gaCarDynamics[0], &gaCarMechanics[0], &marker, &direction, 0);
        ++calls;
    }
    EXPECT_EQ(calls, 28);
    EXPECT_EQ(gnStageClock, 540 * kOne) << "and only once";
    EXPECT_EQ(gaCarDynamics[0].boWobble, 1);
    EXPECT_EQ(gaCarMechanics[0].boNightRecovery, 0);
}

// A marker pointing straight up has no level heading; the car keeps its own.
TEST_F(RecoveryTest, SteepOrDegenerateDirectionsStillGiveALevelHeading)
{
    struct Case {
        const char* what;
        QV_VECTOR direction;
        QV_VECTOR forward;
    };
    // The first direction has a level part of 655 raw units against a height of 655360, yet its
    // heading must still come out as a full unit along x. The second has a level part of zero,
    // which cannot be scaled to a unit length, so the car's own heading along x is expected.
    const Case cases[] = {
        {"steeply up", {kOne / 100, 10 * kOne, 0}, {kOne, 0, 0}},
        {"straight up", {0, kOne, 0}, {kOne, 0, 0}},
    };
    for (const Case& c : cases) {
        // Each case starts from the fixture's own car, put back as a test of its own would be.
        TearDown();
        SetUp();
        QV_VECTOR marker{100 * kOne, 5 * kOne, 50 * kOne};
        RecoverCar(&gaCarDynamics[0], &gaCarMechanics[0], &marker, &c.direction, 1);
        const CAR_DYNAMICS& car = gaCarDynamics[0];
        EXPECT_NEAR(car.avRow[0].x, c.forward.x, 16) << c.what;
        EXPECT_NEAR(car.avRow[0].y, 0, 16) << c.what;
        EXPECT_NEAR(car.avRow[1].y, kOne, 16) << c.what;
    }
}

}  // namespace

namespace {

TEST_F(CarBodyTest, NetworkPullTurnsTheCarTowardAnActivePlayerOnly)
{
    PlaceCar(0, 0, QV_VECTOR{0, 2 * kOne, 0});
    CAR_DYNAMICS& car = gaCarDynamics[0];
    gboNetworkGame = 1;
    // A car 50 units out to the side, nose to nose with ours.
    gaRemoteCarPose[3] = REMOTE_CAR_POSE{{2 * kOne, 2 * kOne, 50 * kOne}, {kOne, 0, 0}};
    // Cleared so that a zero after the first call proves the inactive slot was skipped, although
    // its car is far beyond the 3-unit dead zone.
    car.vImpulseAccel = car.vImpulseTorque = QV_VECTOR{0, 0, 0};
    ApplyNetworkCarPull();
    EXPECT_EQ(car.vImpulseAccel.z, 0) << "slot 3 is not active";

    m_gameData.NetPlayers.aPlayers[3].uActive = 1;
    ApplyNetworkCarPull();
    EXPECT_GT(car.vImpulseAccel.z, 0);
    // A force along z acting ahead of the centre on x turns the car about y alone: (r, 0, 0) cross
    // (0, 0, F) is (0, -r * F, 0).
    EXPECT_EQ(car.vImpulseTorque.x, 0);
    EXPECT_NE(car.vImpulseTorque.y, 0) << "turned about its up axis";
    // The flag is a global that outlives this test, so it is put back for the tests that follow.
    gboNetworkGame = 0;
}

}  // namespace

namespace {

TEST_F(RecoveryTest, DroppedCarLandsOnTheGroundInTheGearThatSuitsItsSpeed)
{
    struct Case {
        std::int32_t speed;
        int gear;
    };
    const Case cases[] = {{kOne, 1}, {3 * kOne, 2}};
    for (const Case& c : cases) {
        PlaceCar();
        CAR_DYNAMICS& car = gaCarDynamics[0];
        const CAR_MECHANICS& mech = gaCarMechanics[0];
        PlaceCarOnGround(m_carActors[0], &car, &gaCarMechanics[0], c.speed, 0, 30 * kOne, 40 * kOne);
        EXPECT_EQ(car.vPosition.x, 30 * kOne);
        EXPECT_EQ(car.vPosition.z, 40 * kOne);
        int lowest = 0;
        for (int p = 1; p < 8; ++p)
            if (car.avCorner[p].y < car.avCorner[lowest].y)
                lowest = p;
        EXPECT_EQ(car.avCorner[lowest].y, kOne) << "lifted from far below onto the ground";
        EXPECT_NEAR(Length(car.vVelocity), c.speed, c.speed / 500);
        EXPECT_EQ(mech.nGear, c.gear) << c.speed;
        // The wheels roll at four times the road speed: 3 units give 12. In second gear the revs
        // are those 12 units times the inverse ratio, while first gear is expected to start from
        // zero revs.
        EXPECT_EQ(mech.anRolling[0], 4 * c.speed);
        if (c.gear == 1) {
            EXPECT_EQ(mech.nRevs, 0);
        } else {
            EXPECT_EQ(mech.nRevs, QvFixedMul(4 * c.speed, mech.anInvRatio[c.gear]));
        }
    }
}

TEST_F(RecoveryTest, CarTakesItsPoseFromItsActors)
{
    CAR_DYNAMICS& car = gaCarDynamics[0];
    QV_ACTOR* dummy = QvCreateActor(gpWorldActor);
    QV_ACTOR* carActor = QvCreateActor(gpWorldActor);
    QV_ACTOR* body = QvCreateActor(carActor);
    // All three actors exist, but only the dummy is given a pose below, so a match with that pose
    // shows which actor the car reads.
    for (QV_ACTOR* actor : {dummy, carActor, body})
        QvSetActorModel(actor, QV_ACTOR_DUMMY, nullptr);
    QV_VECTOR where{7 * kOne, 3 * kOne, -9 * kOne};
    QV_ANGLES heading{0, 512, 0, 0};
    QvSetActorRotation(dummy, &heading);
    QvSetActorPosition(dummy, &where);
    // Brings the matrix up to date with the rotation and position just set, before the car is
    // synced from it.
    QvUpdateActorMatrix(dummy);
    car.uBodyDummyActor = RefOfActor(dummy);
    car.uCarActor = RefOfActor(carActor);
    car.uBodyActor = RefOfActor(body);
    SyncCarFromActors(&car, &gaCarMechanics[0]);
    EXPECT_EQ(car.vPosition.x, where.x);
    EXPECT_EQ(car.vPosition.z, where.z);
    // 512 of 4096 is 45 degrees, and its cosine times 65536 is 46341.
    EXPECT_NEAR(car.avRow[0].x, 46341, 64) << "an eighth of a turn";
    // Corners 0 and 3 are diagonal to each other, so their midpoint must lie on the car's centre;
    // this shows the box was rebuilt at the new place too.
    QV_VECTOR centre = VecMul(VecAdd(car.avCorner[0], car.avCorner[3]), kOne / 2);
    EXPECT_NEAR(centre.x, where.x, 4);

    // One missing reference out of the three is enough for the report. The capture is made before
    // the call so that it is there to receive it.
    car.uBodyActor = kNoRef;
    ReportCapture reports;
    SyncCarFromActors(&car, &gaCarMechanics[0]);
    EXPECT_TRUE(reports.Has("SyncCarFromActors: the car has no actors"));
}

}  // namespace
