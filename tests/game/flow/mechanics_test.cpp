#include "game/flow/mechanics.h"

#include "engine/3d/actor.h"
#include "game/car/carcontrols.h"
#include "game/car/carrecords.h"
#include "game/car/damageparts.h"
#include "game/car/dynamics.h"
#include "game/car/forcefeedback.h"
#include "game/car/knockobjects.h"
#include "game/flow/carload.h"
#include "game/flow/gamecam.h"
#include "game/flow/netplay.h"

#include "flow_fixture.h"

using namespace flow_fixture;

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;

// Car 0 with its three actors hung as a loaded car's are: the body dummy under the world root,
// the car actor under the dummy and the body shell under the car actor. The body moves 10.0
// along x and rises 2.0 between the last two ticks.
class Placement : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        gnNumMechCars = 1;
        ClearAllCarRecords();
        mRoot = QvCreateActor(nullptr);
        mRoot->uId = QV_WORLD_ACTOR_ID;
        mBody = QvCreateActor(mRoot);
        mThird = QvCreateActor(mBody);
        mSecond = QvCreateActor(mThird);
        gaCarDynamics[0].uBodyDummyActor = RefOfActor(mBody);
        gaCarDynamics[0].uBodyActor = RefOfActor(mSecond);
        gaCarDynamics[0].uCarActor = RefOfActor(mThird);
        for (QvRef& wheel : gaCarDynamics[0].auWheelActor)
            wheel = kNoRef;
        gaBodyPose[0][kPosePrevious] = PoseAt(0, 0, 0);
        gaBodyPose[0][kPoseCurrent] = PoseAt(10 * kOne, 2 * kOne, 0);
        gaSecondMatrix[0][kPosePrevious] = PoseAt(0, 0, 0);
        gaSecondMatrix[0][kPoseCurrent] = PoseAt(0, 0, 4 * kOne);
        gaThirdMatrix[0][kPosePrevious] = PoseAt(kOne, kOne, kOne);
        gaThirdMatrix[0][kPoseCurrent] = PoseAt(kOne, kOne, kOne);
        gaTintByte[0][kPosePrevious] = 0;
        gaTintByte[0][kPoseCurrent] = 200;
    }

    QV_ACTOR* mRoot = nullptr;
    QV_ACTOR* mBody = nullptr;
    QV_ACTOR* mSecond = nullptr;
    QV_ACTOR* mThird = nullptr;
};

struct FRACTION_CASE {
    std::int32_t fraction;
    std::int32_t x;
    std::int32_t y;
    std::int32_t secondZ;
    int tint;
};

class PlacementByFraction : public Placement, public testing::WithParamInterface<FRACTION_CASE> {};

TEST_P(PlacementByFraction, BlendsTheLastTwoTicks)
{
    const FRACTION_CASE& c = GetParam();
    PlaceActorsForDisplay(c.fraction);
    EXPECT_EQ(mBody->WorldMatrix.m[3][0], c.x);
    EXPECT_EQ(mBody->WorldMatrix.m[3][1], c.y);
    EXPECT_EQ(mBody->WorldMatrix.m[0][0], kOne) << "an unturned car keeps its axes";
    EXPECT_EQ(mBody->WorldMatrix.m[1][1], kOne);
    EXPECT_EQ(mSecond->LocalMatrix.m[3][2], c.secondZ) << "the shell's sway frame is relative to the car";
    EXPECT_EQ(mThird->WorldMatrix.m[3][0], kOne);
    EXPECT_EQ(guCarDisplayByte[0], c.tint);
    EXPECT_EQ(gaCarDynamics[0].vPrevPosition.x, c.x) << "the display position is read back from the body";
}

INSTANTIATE_TEST_SUITE_P(Fractions, PlacementByFraction,
                         testing::Values(FRACTION_CASE{0, 0, 0, 0, 0},
                                         FRACTION_CASE{kOne / 4, 10 * kOne / 4, kOne / 2, kOne, 50},
                                         FRACTION_CASE{kOne / 2, 5 * kOne, kOne, 2 * kOne, 100},
                                         FRACTION_CASE{kOne, 10 * kOne, 2 * kOne, 4 * kOne, 200}));

TEST_F(Placement, ATurnIsBlendedAndStaysOrthonormal)
{
    QV_MATRIX turned = PoseAt(0, 0, 0);
    turned.m[0][0] = 0;
    turned.m[0][2] = -kOne;
    turned.m[2][0] = kOne;
    turned.m[2][2] = 0;
    gaBodyPose[0][kPoseCurrent] = turned;
    PlaceActorsForDisplay(kOne / 2);
    const std::int32_t* x = mBody->WorldMatrix.m[0];
    EXPECT_NEAR(x[0], 46341, 2) << "half of a quarter turn: cos 45";
    EXPECT_NEAR(x[2], -46341, 2);
    EXPECT_EQ(mBody->WorldMatrix.m[1][1], kOne);
}

// The renderer derives world matrices from local ones before it draws: the placed poses must
// come out of that pass as they went in, however the body dummy is turned.
TEST_F(Placement, TheSceneTreeKeepsThePlacedPoses)
{
    QV_MATRIX turned = PoseAt(10 * kOne, 2 * kOne, 0);
    turned.m[0][0] = 0;
    turned.m[0][2] = -kOne;
    turned.m[2][0] = kOne;
    turned.m[2][2] = 0;
    gaBodyPose[0][kPoseCurrent] = turned;
    PlaceActorsForDisplay(kOne);
    QvUpdateActorTreeRecursive(mRoot, 0);

    for (int row = 0; row < 4; ++row)
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << i);
            EXPECT_EQ(mBody->WorldMatrix.m[row][i], turned.m[row][i]);
            EXPECT_NEAR(mThird->WorldMatrix.m[row][i], PoseAt(kOne, kOne, kOne).m[row][i], 2)
                << "the car actor keeps the drawn pose, not the body dummy's turn";
            EXPECT_NEAR(mSecond->WorldMatrix.m[row][i], PoseAt(kOne, kOne, 5 * kOne).m[row][i], 2)
                << "the shell sways relative to the car actor";
        }
}

// A knocked object is drawn where its record has moved it, turned as the record is and at the
// actor's own scale, and the scene tree keeps that pose.
TEST_F(Placement, AMovingObjectIsDrawnWhereItsRecordHasMovedIt)
{
    QV_ACTOR* cone = QvCreateActor(mRoot);
    cone->Scale[0] = 2 * kOne;
    MOVING_OBJECT& object = gaMovingObjects[0];
    object = {};
    object.uActor = RefOfActor(cone);
    object.avRow[0] = {0, kOne, 0};
    object.avRow[1] = {-kOne, 0, 0};
    object.avRow[2] = {0, 0, kOne};
    object.vOrigin = {3 * kOne, kOne / 4, 7 * kOne};
    gnNumMovingObjects = 1;
    PlaceActorsForDisplay(kOne / 2);
    QvUpdateActorTreeRecursive(mRoot, 0);
    gnNumMovingObjects = 0;
    const QV_MATRIX expected = {{{0, kOne, 0, 0}, {-2 * kOne, 0, 0, 0}, {0, 0, kOne, 0}, {3 * kOne, kOne / 4, 7 * kOne, kOne}}};
    for (int row = 0; row < 4; ++row)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(cone->WorldMatrix.m[row][i], expected.m[row][i]) << "row " << row << " column " << i;
}

TEST_F(Placement, TheFirstPlacementAfterTheFirstTickCopiesThePhysicsExactly)
{
    gaCarDynamics[0].vPosition = {3 * kOne, 4 * kOne, 5 * kOne};
    gaCarDynamics[0].vGroundNormal = {0, kOne, 0};
    gboFirstTickDone = TRUE;
    gboInitialShadow = FALSE;
    PlaceActorsForDisplay(kOne / 2);
    EXPECT_TRUE(gboInitialShadow);
    EXPECT_EQ(gaCarDynamics[0].vPrevPosition.x, 3 * kOne);
    EXPECT_EQ(gaCarDynamics[0].vPrevPosition.z, 5 * kOne);
    EXPECT_EQ(gaCarDynamics[0].vPrevNormal.y, kOne);
}

// The shadows stand on the drawn box: its corners lie around the blended pose, bottom face first.
TEST_F(Placement, TheDisplayCornersFollowTheBlendedPose)
{
    gaCarDynamics[0].vHalfBox = {2 * kOne, kOne, kOne};
    PlaceActorsForDisplay(kOne / 2);
    const QV_VECTOR* corners = gaCarDynamics[0].avPrevCorner;
    EXPECT_EQ(corners[0].x, 7 * kOne);
    EXPECT_EQ(corners[0].y, 0);
    EXPECT_EQ(corners[0].z, kOne);
    EXPECT_EQ(corners[7].x, 3 * kOne);
    EXPECT_EQ(corners[7].y, 2 * kOne);
    EXPECT_EQ(corners[7].z, -kOne);
}

TEST_F(Placement, ARepositionedCarStopsBlendingFromWhereItWas)
{
    FlagCarRepositioned(3);
    gaBodyPose[3][kPosePrevious] = PoseAt(0, 0, 0);
    gaBodyPose[3][kPoseCurrent] = PoseAt(50 * kOne, 0, 0);
    ShiftBodyPoseHistory(3);
    EXPECT_EQ(gaBodyPose[3][kPoseOlder].m[3][0], 0);
    EXPECT_EQ(gaBodyPose[3][kPosePrevious].m[3][0], 50 * kOne);
    gaBodyPose[3][kPoseCurrent] = PoseAt(80 * kOne, 0, 0);
    SettleRepositionedBodyPose(3);
    EXPECT_EQ(gaBodyPose[3][kPosePrevious].m[3][0], 80 * kOne);
    gaBodyPose[3][kPoseCurrent] = PoseAt(90 * kOne, 0, 0);
    SettleRepositionedBodyPose(3);
    EXPECT_EQ(gaBodyPose[3][kPosePrevious].m[3][0], 80 * kOne) << "the flag is used once";
}

// A drawn wheel stands where its spring, its visible offset and the surface's bump put it, lifted
// by the drawn car's height correction, and swings with its buckle.
TEST_F(Placement, ADrawnWheelRidesItsSuspensionAndTheBumps)
{
    CAR_DYNAMICS& car = gaCarDynamics[0];
    car.vHalfBox.y = kOne / 2;
    CAR_SLOT& slot = gaCarSlots[ganCarActorSet[0] & 7];
    const CAR_SLOT saved = slot;
    slot.nHalfHeight = kOne / 2 + kOne / 16;
    QV_ACTOR* wheels[4];
    for (int w = 0; w < 4; ++w) {
        wheels[w] = QvCreateActor(mBody);
        car.auWheelActor[w] = RefOfActor(wheels[w]);
        car.avWheelRest[w] = {(w < 2 ? 1 : -1) * kOne, -kOne / 4, (w % 2 == 0 ? 1 : -1) * kOne};
        car.anSuspTravel[w] = (w + 1) * 1000;
        car.anWheelOffset[w] = -(w + 1) * 100;
        car.anBumpOffset[w] = (w + 1) * 10;
        car.anBuckle[w][0] = w;
        car.anBuckle[w][1] = -w;
    }
    PlaceActorsForDisplay(kOne);
    for (int w = 0; w < 4; ++w) {
        const std::int32_t* at = wheels[w]->LocalMatrix.m[3];
        EXPECT_EQ(at[0], car.avWheelRest[w].x + w) << w;
        EXPECT_EQ(at[1], -kOne / 4 + (w + 1) * (1000 - 100 + 10) + kOne / 16 - w) << w;
        EXPECT_EQ(at[2], car.avWheelRest[w].z) << w;
    }
    slot = saved;
}

// In the hover mode the whole drawn car rides the first wheel's bob: the tick keeps it for the
// display, which lifts the body shell by it.
TEST_F(Placement, AHoveringBodyRidesTheFirstWheelsBob)
{
    gpGame_Data->auBonus[38 - 35] |= 1 << 1;
    gaCarDynamics[0].anBumpOffset[0] = -kOne / 2;
    RunMechanics();
    const std::int32_t bob = gaCarDynamics[0].anBumpOffset[0];
    EXPECT_LT(bob, 0) << "the car has not risen yet";
    EXPECT_EQ(gaSuspensionOffset[0][kPoseCurrent], bob);
    gaSecondMatrix[0][kPosePrevious] = gaSecondMatrix[0][kPoseCurrent] = PoseAt(0, kOne, 0);
    gaSuspensionOffset[0][kPosePrevious] = bob;
    gaBodyHeightOffset[0][kPosePrevious] = gaBodyHeightOffset[0][kPoseCurrent] = 0;
    PlaceActorsForDisplay(kOne);
    EXPECT_EQ(mSecond->LocalMatrix.m[3][1], kOne + bob);
    gpGame_Data->auBonus[38 - 35] &= ~(1 << 1);
}

// In the hover mode the wheels lie flat while the car rides at or above its hover height on the
// first wheel's bob, and fold down as it sinks below; the right-hand wheels are turned half round.
TEST_F(Placement, HoverWheelsFoldWithTheSuspension)
{
    gpGame_Data->auBonus[38 - 35] |= 1 << 1;
    QV_ACTOR* wheels[4];
    for (int w = 0; w < 4; ++w) {
        wheels[w] = QvCreateActor(mBody);
        gaCarDynamics[0].auWheelActor[w] = RefOfActor(wheels[w]);
    }
    struct Case {
        std::int32_t bob;
        std::int16_t tilt;
    };
    for (const Case& c : {Case{0, 0x400}, Case{kOne / 8, 0x400}, Case{-kOne / 4, 512}, Case{-kOne / 2, 0}}) {
        gaCarDynamics[0].anBumpOffset[0] = c.bob;
        PlaceActorsForDisplay(kOne);
        for (int w = 0; w < 4; ++w) {
            QV_ACTOR* reference = QvCreateActor(nullptr);
            const QV_ANGLES angles = {c.tilt, static_cast<std::int16_t>(w % 2 == 1 ? 0x800 : 0), 0, 0};
            QvSetActorRotation(reference, &angles);
            for (int row = 0; row < 3; ++row)
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(wheels[w]->LocalMatrix.m[row][i], reference->LocalMatrix.m[row][i])
                        << "bob " << c.bob << " wheel " << w;
            QvDeleteActorTree(reference);
        }
    }
    gpGame_Data->auBonus[38 - 35] &= ~(1 << 1);
}

// A landing jolts the wheel in the tick after the landing sound flagged it; the tick takes the
// flag back once its cameras have read the jolt, so a later rise of the vertical speed without
// a landing jolts nothing.
TEST_F(Placement, ALandingJoltsOnceAndItsFlagIsTakenBackAfterTheCameras)
{
    CAR_DYNAMICS& car = gaCarDynamics[0];
    CAR_FORCE_FEEDBACK& feedback = gaCarForceFeedback[0];
    feedback = {};
    car.boLanded = 1;
    car.vPrevVelocity.y = -kOne;
    car.vVelocity.y = 0;
    RunMechanics();
    EXPECT_GT(feedback.nJoltLevel, 0) << "the landing jolts the wheel";
    EXPECT_EQ(car.boLanded, 0);
    EXPECT_EQ(ganImpactJolt[0], 0);

    feedback = {};
    car.vPrevVelocity.y = -kOne;
    car.vVelocity.y = 0;
    RunMechanics();
    EXPECT_EQ(feedback.nJoltLevel, 0) << "no landing, no jolt";
    feedback = {};
}

TEST_F(Placement, ARotationResetRequestIsTakenByTheNextFrame)
{
    gaCarMechanics[0].nFrameValue = 1;
    PlaceActorsForDisplay(kOne);
    EXPECT_EQ(gaCarMechanics[0].nFrameValue, 0);
}

// Network players 0 and 1 in car slots 1 and 2, each one actor under the world root with its four
// wheels. Player 0 takes part and moved 2.0 forward in the last tick; player 1 has left.
class RemotePlacement : public Placement {
protected:
    void SetUp() override
    {
        Placement::SetUp();
        JoinNetworkRace(1);
        for (int slot = 1; slot <= 2; ++slot) {
            mCar[slot] = QvCreateActor(mRoot);
            gaCarSlots[slot] = {};
            gaCarSlots[slot].pBody = gaCarSlots[slot].pModel = mCar[slot];
            for (QV_ACTOR*& wheel : gaCarSlots[slot].apWheel)
                wheel = QvCreateActor(mCar[slot]);
        }
        gaBodyPose[1][kPosePrevious] = PoseAt(0, 0, 0);
        gaBodyPose[1][kPoseCurrent] = PoseAt(2 * kOne, 0, 0);
        gaBodyPose[2][kPoseCurrent] = PoseAt(7 * kOne, 3 * kOne, kOne);
        gaRemoteWheelAngle[0] = 0;
    }

    void TearDown() override
    {
        gaCarSlots[1] = gaCarSlots[2] = {};
        JoinNetworkRace(0);
        Placement::TearDown();
    }

    void ExpectWheelTurned(int wheel, const QV_ANGLES& angles)
    {
        QV_ACTOR* reference = QvCreateActor(nullptr);
        QvSetActorRotation(reference, &angles);
        const QV_MATRIX& got = gaCarSlots[1].apWheel[wheel]->LocalMatrix;
        for (int row = 0; row < 3; ++row)
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(got.m[row][i], reference->LocalMatrix.m[row][i]) << "wheel " << wheel;
        QvDeleteActorTree(reference);
    }

    QV_ACTOR* mCar[3] = {};
};

TEST_F(RemotePlacement, ARemoteCarIsBlendedAndAnAbsentOneWaitsBelowItsLastPose)
{
    PlaceRemoteCarsForDisplay(kOne / 2);
    EXPECT_EQ(mCar[1]->WorldMatrix.m[3][0], kOne);
    EXPECT_EQ(mCar[1]->WorldMatrix.m[0][0], kOne);
    EXPECT_EQ(mCar[2]->WorldMatrix.m[3][0], 7 * kOne);
    EXPECT_EQ(mCar[2]->WorldMatrix.m[3][1], 3 * kOne - 100 * kOne);
    EXPECT_EQ(mCar[2]->WorldMatrix.m[3][2], kOne);
    EXPECT_EQ(gaRemoteWheelAngle[0], 0) << "the pause's placement leaves the wheels alone";
}

// A remote car sends no wheel spin: its wheels turn with the distance it moves along its nose,
// and the wheels of each side face their way by how fast they turn.
TEST_F(RemotePlacement, ARemoteCarsWheelsTurnWithTheDistanceItMoves)
{
    PlaceActorsForDisplay(kOne / 2);
    const std::int16_t angle = -2607;  // 1.0 moved, four radians of wheel turn
    EXPECT_EQ(gaRemoteWheelAngle[0], angle);
    const auto back = static_cast<std::int16_t>(-angle);
    ExpectWheelTurned(0, {0, 0x800, back, 0});
    ExpectWheelTurned(1, {0, 0, angle, 0});
    ExpectWheelTurned(2, {0, 0x800, back, 0});
    ExpectWheelTurned(3, {0, 0, angle, 0});

    PlaceActorsForDisplay(kOne / 2);
    EXPECT_EQ(gaRemoteWheelAngle[0], angle) << "a car standing still does not turn its wheels";
    ExpectWheelTurned(0, {0, 0, angle, 0});
    ExpectWheelTurned(1, {0, 0x800, back, 0});
}

// On the stage's first tick the remote cars' history starts where the local car stands; each tick
// then takes their received pose as the current one.
TEST_F(RemotePlacement, TheFirstTickSeatsTheRemoteCarsAtTheLocalCar)
{
    mBody->WorldMatrix = PoseAt(3 * kOne, 4 * kOne, 5 * kOne);
    NET_REMOTE_CAR& remote = gaNetRemoteCar[0];
    remote = {};
    remote.vPosition = {9 * kOne, 0, 0};
    remote.avRow[0] = {kOne, 0, 0};
    remote.avRow[1] = {0, kOne, 0};
    remote.avRow[2] = {0, 0, kOne};
    gnNetSendCountdown = 0;
    gboFirstTick = TRUE;
    RunMechanics();
    EXPECT_FALSE(gboFirstTick);
    for (int pose : {kPoseOlder, kPosePrevious}) {
        EXPECT_EQ(gaBodyPose[1][pose].m[3][0], 3 * kOne) << pose;
        EXPECT_EQ(gaBodyPose[1][pose].m[3][2], 5 * kOne) << pose;
    }
    EXPECT_EQ(gaBodyPose[1][kPoseCurrent].m[3][0], 9 * kOne);
    EXPECT_EQ(gNetCalls, (std::vector<std::string>{"state", "update"}));
    remote = {};
}

TEST(WheelSpin, OneTurnOfSpinIsAFullTurnOfTheDrawnWheel)
{
    EXPECT_EQ(WheelAngleStep(411775), 4096);
    EXPECT_EQ(WheelAngleStep(-411775), -4096);
    EXPECT_EQ(WheelAngleStep(100), 0);
}

TEST(InterpolateMatrixModes, ModeOneKeepsTheBlendedForwardAxis)
{
    QV_MATRIX a = PoseAt(0, 0, 0);
    QV_MATRIX out;
    InterpolateMatrix(&out, &a, &a, kOne / 3, kOne / 3, kOne / 3, 1);
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out.m[row][i], row == i ? kOne : 0) << row << i;
}

}  // namespace
