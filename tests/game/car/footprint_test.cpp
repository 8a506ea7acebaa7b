// The shared collision geometry against small fixtures: a car box, a post, a wide box, another
// car. Bodies are built by hand, standing still, so each case shows one step of the push-out.
#include "game/car/footprint.h"

#include "game/car/carmaths.h"
#include "game/car/carrecords.h"
#include "game/car/knockobjects.h"
#include "game/flow/trackobjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
// Unit vectors come out of the engine's root table a little short.
constexpr std::int32_t kSlack = kOne / 1000;
constexpr QV_VECTOR kCarHalf{2 * kOne, kOne / 2, kOne};  // 4 long, 1 high, 2 wide

std::int32_t F(double v)
{
    return static_cast<std::int32_t>(std::lround(v * kOne));
}

// A car record standing at (x, z), heading at the angle (4096ths of a turn) from +x toward -z,
// last at the start position given.
CAR_DYNAMICS MakeCar(double x, double z, int heading = 0, double startX = NAN, double startZ = NAN)
{
    CAR_DYNAMICS car{};
    car.vHalfBox = kCarHalf;
    car.nRadius = Length(kCarHalf);
    car.nMass = 1120 * kOne;
    car.nWheelsOnGround = kCarWheels;
    car.vPosition = {F(x), kCarHalf.y, F(z)};
    car.vStartPosition = {std::isnan(startX) ? F(x) : F(startX), kCarHalf.y, std::isnan(startZ) ? F(z) : F(startZ)};
    car.avRow[0] = {QvCos(heading), 0, -QvSin(heading)};
    car.avRow[1] = {0, kOne, 0};
    car.avRow[2] = Cross(car.avRow[0], car.avRow[1]);
    WriteMatrixRows(&car.mCar, car.avRow, car.vPosition);
    ComputeBoxCorners(car.avCorner, &car.vPosition, &car.mCar, &car.vHalfBox);
    return car;
}

void BuildCar(const CAR_DYNAMICS& car)
{
    ComputeCarFootprint(&car);
    ComputeCarFootprintCorners(&car.vPosition);
}

// A static scenery box standing on the ground at (x, z), its own axes the world's.
struct SceneryBox {
    SCENERY_OBJECT object{};
    SCENERY_OBJECT_NODE node{};

    SceneryBox(double x, double z, QV_VECTOR half)
    {
        object.vCentre = {F(x), half.y, F(z)};
        object.avAxis[0] = {kOne, 0, 0};
        object.avAxis[1] = {0, kOne, 0};
        object.avAxis[2] = {0, 0, kOne};
        node.pObject = &object;
        SetSceneryFootprint(&node, QV_VECTOR{2 * half.x, 2 * half.y, 2 * half.z});
    }
};

const QV_VECTOR kPost{kOne / 4, 2 * kOne, kOne / 4};

TEST(FootprintTest, SphereTestRejectsDistantPairsByComponentThenByTheSquaredDistance)
{
    struct Case {
        double dx, dz;
        bool near;
    };
    // Radii 2.29 (car) + 1.0: the sum is about 3.29.
    const double r = static_cast<double>(Length(kCarHalf) + kOne) / kOne;
    const Case cases[] = {
        {0.0, 0.0, true},
        {r - 0.01, 0.0, true},
        {r + 0.01, 0.0, false},  // one component alone beyond the sum
        {r * 0.72, r * 0.72, false},  // each component within, the distance beyond
        {r * 0.70, r * 0.70, true},
    };
    for (const Case& c : cases) {
        const CAR_DYNAMICS car = MakeCar(0.0, 0.0);
        MOVING_OBJECT object{};
        object.vCentre = {F(c.dx), kCarHalf.y, F(c.dz)};
        object.nRadius = kOne;
        EXPECT_EQ(CarNearMovingObject(&car, &object), c.near) << c.dx << " " << c.dz;
    }
    // Across the world (an object off the track grid is tested by every car in block 0): the
    // difference once overflowed 32 bits.
    const CAR_DYNAMICS car = MakeCar(16384.0, 0.0);
    MOVING_OBJECT far{};
    far.vCentre = {std::numeric_limits<std::int32_t>::min() + 5, 0, 0};
    far.nRadius = kOne;
    EXPECT_FALSE(CarNearMovingObject(&car, &far));
}

TEST(FootprintTest, CarFootprintIsItsLevelBoxAndARolledCarTakesItFromItsUpRow)
{
    CAR_DYNAMICS car = MakeCar(10.0, 20.0);
    BuildCar(car);
    EXPECT_NEAR(gCarFootprint.vAxis1.x, kOne, kSlack);
    EXPECT_NEAR(gCarFootprint.nExtent1, kCarHalf.x, kSlack);
    EXPECT_NEAR(gCarFootprint.nExtent2, kCarHalf.z, kSlack);
    EXPECT_NEAR(gCarFootprint.nTop, 2 * kCarHalf.y, 4) << "heights are absolute";
    EXPECT_NEAR(gCarFootprint.nBottom, 0, 4);
    EXPECT_NEAR(gCarFootprint.avCorner[0].x, F(12.0), kSlack) << "corner 0 is front, +z side";
    EXPECT_NEAR(gCarFootprint.avCorner[0].z, F(21.0), kSlack);
    EXPECT_EQ(gCarFootprint.avCorner[0].y, gCarFootprint.nTop);

    // Standing on its nose: the forward row is vertical, so the up row gives the direction.
    car.avRow[0] = {0, kOne, 0};
    car.avRow[1] = {-kOne, 0, 0};
    car.avRow[2] = Cross(car.avRow[0], car.avRow[1]);
    WriteMatrixRows(&car.mCar, car.avRow, car.vPosition);
    ComputeBoxCorners(car.avCorner, &car.vPosition, &car.mCar, &car.vHalfBox);
    BuildCar(car);
    EXPECT_NEAR(gCarFootprint.vAxis1.x, -kOne, kSlack);
    EXPECT_EQ(gCarFootprint.vAxis1.y, 0);
    EXPECT_NEAR(gCarFootprint.nExtent1, kCarHalf.y, kSlack);
    EXPECT_NEAR(gCarFootprint.nTop - gCarFootprint.nBottom, 2 * kCarHalf.x, 8);
}

TEST(FootprintTest, StoredFootprintKeepsCornersAndHeightsIn128ths)
{
    const SceneryBox post(5.0, 0.0, kPost);
    const OBJECT_FOOTPRINT& footprint = post.node.Footprint;
    EXPECT_EQ(footprint.nTop, kPost.y >> kFootprintShift);
    EXPECT_EQ(footprint.nBottom, -(kPost.y >> kFootprintShift));
    EXPECT_NEAR(footprint.nExtent1, kPost.x, kSlack);
    EXPECT_NEAR(footprint.anCorner[1][0], kPost.x >> kFootprintShift, 1);
    EXPECT_NEAR(footprint.anCorner[1][1], -(kPost.z >> kFootprintShift), 1) << "a + b lies toward -z";
}

// The car is pushed straight back along its approach until the box is out of its footprint.
TEST(FootprintTest, PushOutAgainstScenery)
{
    struct Case {
        const char* what;
        double x, z, y;
        QV_VECTOR half;
        bool touch;
        double pushedX, pushedZ;  // how far the car moved
    };
    const Case cases[] = {
        {"post half a unit into the nose", 1.75, 0.0, 0.0, kPost, true, -0.5, 0.0},
        {"post clear of the nose", 2.3, 0.0, 0.0, kPost, false, 0.0, 0.0},
        {"post in the flank", 0.0, 0.75, 0.0, kPost, true, 0.0, -0.5},
        {"wide box over the nose, its corners outside the car", 2.5, 0.0, 0.0, {kOne, kOne, 3 * kOne}, true, -0.5, 0.0},
        {"box hanging above the car", 1.75, 0.0, 4.0, {kOne / 4, kOne, kOne / 4}, false, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAR_DYNAMICS car = MakeCar(0.0, 0.0);
        const QV_VECTOR before = car.vPosition;
        SceneryBox box(c.x, c.z, c.half);
        box.object.vCentre.y += F(c.y);
        BuildCar(car);
        EXPECT_EQ(PushCarOutOfSceneryObject(&car, &box.node, &box.object.vCentre), c.touch ? 1 : 0);
        EXPECT_NEAR(car.vPosition.x - before.x, F(c.pushedX), kSlack);
        EXPECT_NEAR(car.vPosition.z - before.z, F(c.pushedZ), kSlack);
        EXPECT_EQ(car.vPosition.y, before.y);
        EXPECT_NEAR(car.avCorner[0].x - MakeCar(0.0, 0.0).avCorner[0].x, F(c.pushedX), kSlack) << "the box moves along";
        EXPECT_NEAR(gCarFootprint.avCorner[0].x - F(2.0), F(c.pushedX), kSlack) << "and the footprint";
    }
}

// Footprints that meet only along an edge overlap; an inside corner whose direction has no
// component along either axis marks the touch without moving anything.
TEST(FootprintTest, EdgesTouchAndADirectionAlongNoAxisPushesNothing)
{
    CAR_DYNAMICS car = MakeCar(0.0, 0.0);
    gCarFootprint = {};
    gCarFootprint.vAxis1 = {kOne, 0, 0};
    gCarFootprint.vAxis2 = {0, 0, -kOne};
    gCarFootprint.nExtent1 = 2 * kOne;
    gCarFootprint.nExtent2 = kOne;
    gCarFootprint.nTop = kOne;
    ComputeCarFootprintCorners(&car.vPosition);
    SceneryBox box(2.5, 0.0, kPost);
    OBJECT_FOOTPRINT& footprint = box.node.Footprint;
    footprint.vAxis1 = {kOne, 0, 0};
    footprint.vAxis2 = {0, 0, -kOne};
    footprint.nExtent1 = footprint.nExtent2 = kOne / 2;
    ComputeObjectFootprintCorners(&footprint);
    EXPECT_EQ(SceneryObjectOverlapsCar(&car, &box.node, &box.object.vCentre), 1) << "x = 2.0 on both edges";
    box.object.vCentre.x += 1;
    EXPECT_EQ(SceneryObjectOverlapsCar(&car, &box.node, &box.object.vCentre), 0);

    // Approached straight down: neither axis gives an exit distance.
    box.object.vCentre = {0, kOne, 0};
    car.vStartPosition = car.vPosition;
    const QV_VECTOR before = car.vPosition;
    EXPECT_EQ(PushCarOutOfSceneryObject(&car, &box.node, &box.object.vCentre), 1);
    EXPECT_EQ(car.vPosition.x, before.x);
    EXPECT_EQ(car.vPosition.z, before.z);
}

TEST(FootprintTest, ContactPointAndResponseAxisFollowWhereTheCarIsHit)
{
    struct Case {
        const char* what;
        double x, z;
        std::int32_t axisX, axisZ;  // of the response axis, sign only
        std::int32_t sideThreshold;
    };
    // hl - 1.5 = 0.5 and hw - 0.6 = 0.4 bound the corner regions.
    const Case cases[] = {
        {"nose", 1.9, 0.0, 1, 0, 10 * kOne},
        {"flank", 0.0, 0.9, 0, 1, 10 * kOne},
        {"front corner on the +z side", 1.9, 0.9, -1, -1, kOne / 2},
        {"front corner on the -z side", 1.9, -0.9, -1, 1, kOne / 2},
    };
    InitMovingObjects();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAR_DYNAMICS car = MakeCar(0.0, 0.0);
        car.vVelocity = {kOne / 2, 0, 0};
        car.nSpeed = kOne / 2;
        SceneryBox post(c.x, c.z, kPost);
        BuildCar(car);
        ASSERT_EQ(PushCarOutOfSceneryObject(&car, &post.node, &post.object.vCentre), 1);
        EXPECT_EQ(car.vImpactPoint.y, post.object.vCentre.y - car.vPosition.y) << "the post's corners touched";
        EXPECT_EQ(gnSideThreshold, c.sideThreshold);
        auto sign = [](std::int32_t v) { return v > 256 ? 1 : v < -256 ? -1 : 0; };
        if (c.axisX != 0 && c.axisZ != 0) {
            EXPECT_EQ(sign(gvResponseAxis.x), c.axisX);
            EXPECT_EQ(sign(gvResponseAxis.z), c.axisZ);
            EXPECT_LT(gnAlongThreshold, 87949) << "a corner is hit hard sooner the more the car drives into it";
        } else {
            EXPECT_EQ(std::abs(sign(gvResponseAxis.x)), std::abs(c.axisX));
            EXPECT_EQ(std::abs(sign(gvResponseAxis.z)), std::abs(c.axisZ));
            EXPECT_EQ(gnAlongThreshold, 87949);
        }
    }
    CAR_DYNAMICS airborne = MakeCar(0.0, 0.0, 0, -1.0, 0.0);
    airborne.nWheelsOnGround = 2;
    SceneryBox post(1.9, 0.9, kPost);
    BuildCar(airborne);
    ASSERT_EQ(PushCarOutOfSceneryObject(&airborne, &post.node, &post.object.vCentre), 1);
    EXPECT_EQ(gnSideThreshold, 10 * kOne) << "off the ground the axis stays the approach";
    EXPECT_EQ(gvResponseAxis.x, Normalise(QV_VECTOR{F(2.9), 0, F(0.9)}).x);
}

// The push-out splits the distance by the knock-able object's mass class; two cars share it.
TEST(FootprintTest, PushOutSharesTheDistanceByMass)
{
    struct Case {
        int massClass;
        double objectShare;
    };
    const Case cases[] = {{0, 1.0}, {1, 0.4}, {2, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.massClass);
        CAR_DYNAMICS car = MakeCar(0.0, 0.0);
        MOVING_OBJECT object{};
        object.vHalfSize = {kOne / 2, kOne / 2, kOne / 2};
        object.vCentre = {F(2.0), kOne / 2, 0};
        object.vOrigin = {F(2.0), 0, 0};
        object.avRow[0] = {kOne, 0, 0};
        object.avRow[1] = {0, kOne, 0};
        object.avRow[2] = {0, 0, kOne};
        object.uMotion = static_cast<std::uint8_t>(c.massClass);
        QV_MATRIX pose{};
        WriteMatrixRows(&pose, object.avRow, object.vOrigin);
        QV_VECTOR corners[kBoxCorners];
        ComputeBoxCorners(corners, &object.vCentre, &pose, &object.vHalfSize);
        BuildCar(car);
        ComputeMovingObjectFootprint(&object, corners);
        ComputeMovingObjectFootprintCorners(&object.vCentre);
        ASSERT_EQ(PushCarAndMovingObjectApart(&car, &object, corners), 1);
        const double objectMoved = static_cast<double>(object.vCentre.x - F(2.0)) / kOne;
        const double carMoved = static_cast<double>(-car.vPosition.x) / kOne;
        EXPECT_NEAR(objectMoved + carMoved, 0.5, 0.01) << "the overlap of the nose into the object";
        EXPECT_NEAR(objectMoved, 0.5 * c.objectShare, 0.01);
        EXPECT_EQ(corners[0].x - object.vCentre.x, kOne / 2) << "its corners move with it";
    }

    CAR_DYNAMICS first = MakeCar(0.0, 0.0);
    CAR_DYNAMICS second = MakeCar(3.0, 0.0, 2048);
    BuildCar(first);
    ComputeOtherCarFootprint(&second);
    ComputeMovingObjectFootprintCorners(&second.vPosition);
    ASSERT_EQ(PushCarsApart(&first, &second), 1);
    EXPECT_NEAR(first.vPosition.x, -F(0.5), kSlack);
    EXPECT_NEAR(second.vPosition.x, F(3.5), kSlack);
    EXPECT_NEAR(gvResponseAxis.x, kOne, kSlack);
}

}  // namespace
