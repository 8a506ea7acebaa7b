// Struck knock-able objects on flat ground at height 1.0: how a strike turns into speed, how
// they fall, and how they come to rest on their allowed faces.
#include "collidefixture.h"

#include "game/car/physicsrate.h"

#include <cstdlib>

namespace {

constexpr std::int32_t kSlack = QV_FIXED_ONE / 1000;
constexpr QV_VECTOR kCone{QV_FIXED_ONE / 4, QV_FIXED_ONE / 2, QV_FIXED_ONE / 4};

class KnockMotionTest : public CollideFixture {
protected:
    // Steps the objects alone until the object stops moving or the steps run out.
    static int StepsUntilStill(const MOVING_OBJECT& object, int limit)
    {
        for (int step = 1; step <= limit; ++step) {
            UpdateMovingObjects();
            if (MovingObjectState(object) != MOVING_OBJECT_MOVING)
                return step;
        }
        return 0;
    }

    // The object lying turned about its own z axis by the angle (4096ths), left moving.
    static void LayDown(MOVING_OBJECT& object, int angle)
    {
        object.avRow[0] = {QvCos(angle), QvSin(angle), 0};
        object.avRow[1] = {-QvSin(angle), QvCos(angle), 0};
        object.avRow[2] = {0, 0, kOne};
        SetMovingObjectState(object, MOVING_OBJECT_MOVING);
        object.uMotion |= kTurningBit;
    }
};

TEST_F(KnockMotionTest, AStrikeTurnsAFifthOfTheImpulseIntoSpeedAScaledStep)
{
    struct Case {
        std::int32_t rate;
        std::int32_t speed;  // after the strike
        std::int32_t moved;  // in the strike's own step: speed x s less half the change
    };
    const Case cases[] = {{25 * kOne, kOne / 5, kOne / 10}, {50 * kOne, kOne / 10, kOne / 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate >> 16);
        SetPhysicsRate(c.rate);
        gnNumMovingObjects = 0;
        MOVING_OBJECT& object = AddKnockable(0, 0, kCone, 0);
        object.vImpulse = {kOne, 0, 0};
        SetMovingObjectState(object, MOVING_OBJECT_STRUCK);
        UpdateMovingObjects();
        EXPECT_NEAR(object.vVelocity.x, c.speed, 8);
        EXPECT_NEAR(object.vCentre.x, c.moved, 8);
        EXPECT_EQ(MovingObjectState(object), MOVING_OBJECT_MOVING);
        EXPECT_EQ(object.vImpulse.x, 0) << "the impulse is used up";
        EXPECT_EQ(gnActiveMovingObjects, 1);
    }
    SetPhysicsRate(25 * kOne);
}

TEST_F(KnockMotionTest, AnObjectInTheAirFallsAndKeepsItsSpeedAcross)
{
    MOVING_OBJECT& object = AddKnockable(0, 0, kCone, 0);
    object.vCentre.y += 3 * kOne;
    object.vOrigin.y += 3 * kOne;
    object.vVelocity = {kOne / 4, 0, 0};
    SetMovingObjectState(object, MOVING_OBJECT_MOVING);
    object.uMotion |= kSlidingBit;
    for (int step = 1; step <= 5; ++step) {
        UpdateMovingObjects();
        ASSERT_TRUE(object.uMotion & kAirborneBit);
        EXPECT_EQ(object.vVelocity.y, -2621 * step);
        EXPECT_EQ(object.vVelocity.x, kOne / 4) << "no damping in the air";
    }
    EXPECT_GT(StepsUntilStill(object, 200), 0) << "it lands and stops";
    EXPECT_NEAR(object.vCentre.y, kOne + kCone.y, kSlack) << "standing on the ground";
}

// Lying at a slant, each object turns toward its best allowed face until that face is flat on
// the ground; a light one then leaves play, a heavy one or the leaning kind stays in it.
TEST_F(KnockMotionTest, ObjectsSettleOnTheirAllowedFaces)
{
    struct Case {
        const char* what;
        int massClass;
        std::uint8_t restFaces;
        std::uint16_t kind;
        int state;
        std::int32_t upY;  // row 1's height at rest
    };
    const int tilt = 900;  // 79 degrees
    const Case cases[] = {
        {"a cone that may lie on its side", 0, 0x0B, 1, MOVING_OBJECT_OUT_OF_PLAY, 0},
        {"a cone that may only stand rights itself", 0, 0x02, 1, MOVING_OBJECT_OUT_OF_PLAY, kOne},
        {"an object with no face allowed", 0, 0x00, 1, MOVING_OBJECT_OUT_OF_PLAY, -kOne},
        {"a heavy crate", 1, 0x0B, 1, MOVING_OBJECT_AT_REST, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gnNumMovingObjects = 0;
        MOVING_OBJECT& object = AddKnockable(0, 0, kCone, c.massClass, c.restFaces, c.kind);
        LayDown(object, tilt);
        ASSERT_GT(StepsUntilStill(object, 200), 0);
        EXPECT_EQ(MovingObjectState(object), c.state);
        EXPECT_NEAR(object.avRow[1].y, c.upY, 4 * kSlack);
        QV_VECTOR normal;
        EXPECT_NEAR(MovingObjectGroundLift(&object, &normal), 0, 4 * kSlack) << "resting on the ground";
    }
}

// The kind that may stand on its top rests leaning on its side when knocked over, and stays in
// play.
TEST_F(KnockMotionTest, TheLeaningKindRestsLeaningAndStaysInPlay)
{
    MOVING_OBJECT& object = AddKnockable(0, 0, kCone, 0, 0x03, kLeaningKind);
    LayDown(object, 1000);
    ASSERT_GT(StepsUntilStill(object, 300), 0);
    EXPECT_EQ(MovingObjectState(object), MOVING_OBJECT_AT_REST);
    EXPECT_GT(std::abs(object.avRow[1].y), kOne / 10) << "not lying flat";
    EXPECT_LT(std::abs(object.avRow[1].y), kOne * 9 / 10) << "nor standing";
}

TEST_F(KnockMotionTest, AHeavyObjectTurnsOnlyAboutTheGroundNormal)
{
    MOVING_OBJECT& object = AddKnockable(0, 0, {kOne, kOne / 2, kOne}, 1);
    for (std::int32_t& inverse : object.anInvInertia)
        inverse = kOne / 40;
    object.vSpinImpulse = {-8 * kOne, -2 * kOne, 0};
    object.vImpulse = {2 * kOne, 0, 0};
    SetMovingObjectState(object, MOVING_OBJECT_STRUCK);
    for (int step = 0; step < 40; ++step) {
        UpdateMovingObjects();
        ASSERT_GT(object.avRow[1].y, kOne * 9 / 10) << "step " << step;
    }
    EXPECT_NE(object.avRow[0].z, 0) << "it spun about the vertical";
    EXPECT_NE(MovingObjectState(object), MOVING_OBJECT_OUT_OF_PLAY);
}

TEST_F(KnockMotionTest, BeyondFiftyMovingObjectsTheRestMoveWithoutBeingRelinked)
{
    for (int i = 0; i < kMaxActiveMovingObjects + 5; ++i) {
        MOVING_OBJECT& object = AddKnockable(i * 2 * kOne, 0, kCone, 0);
        object.vImpulse = {kOne, 0, 0};
        SetMovingObjectState(object, MOVING_OBJECT_STRUCK);
    }
    UpdateMovingObjects();
    EXPECT_EQ(gnActiveMovingObjects, kMaxActiveMovingObjects);
    EXPECT_EQ(ganActiveMovingObjects[kMaxActiveMovingObjects - 1], kMaxActiveMovingObjects - 1);
    const MOVING_OBJECT& last = gaMovingObjects[kMaxActiveMovingObjects + 4];
    EXPECT_GT(last.vCentre.x, (kMaxActiveMovingObjects + 4) * 2 * kOne) << "the last one moved all the same";
}

// After a replay restore the actors stand where the records are, scaled as they were.
TEST_F(KnockMotionTest, ResetPutsEveryActorWhereItsRecordIs)
{
    MOVING_OBJECT& object = AddKnockable(5 * kOne, 0, kCone, 0);
    QV_ACTOR* actor = ActorOfRef(object.uActor);
    ASSERT_NE(actor, nullptr);
    actor->Scale[0] = 2 * kOne;
    actor->Scale[1] = kOne;
    actor->Scale[2] = kOne / 2;
    LayDown(object, 1024);
    object.vOrigin = {7 * kOne, kOne, 3 * kOne};
    object.nTrackBlock = 99;
    ResetMovingObjects(0);
    EXPECT_EQ(actor->LocalMatrix.m[1][0], -2 * kOne) << "row 1 (-1, 0, 0), its x times the x scale";
    EXPECT_EQ(actor->LocalMatrix.m[2][2], kOne / 2);
    EXPECT_EQ(actor->LocalMatrix.m[3][0], 7 * kOne);
    EXPECT_EQ(actor->LocalMatrix.m[3][2], 3 * kOne);
    EXPECT_EQ(object.nTrackBlock, 0) << "the lists are rebuilt";
    EXPECT_EQ(gnActiveMovingObjects, 0);
}

}  // namespace
