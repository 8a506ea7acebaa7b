// A car driven into the collision fixtures: a post and a long wall that stop it or let it glance
// off, a bush it climbs, knock-able objects of each mass class, and another car. A new touch
// shows as the jolt it puts on the wheel; impact damage as the shake of a wobbling car.
#include "collidefixture.h"

#include "game/car/carbody.h"
#include "game/car/forcefeedback.h"

#include <cstdlib>

namespace {

// A thousandth of a unit, allowed where fixed-point rounding may leave a face slightly past its
// exact place.
constexpr std::int32_t kSlack = QV_FIXED_ONE / 1000;
// Half sizes, as AddScenery takes them: the post is half a unit square and four units tall, and
// its near face lies a quarter unit before its centre.
constexpr QV_VECTOR kPost{QV_FIXED_ONE / 4, 2 * QV_FIXED_ONE, QV_FIXED_ONE / 4};

// Adds jolt bookkeeping to the fixture, and a shorter step for tests that must read an object's
// impulse before UpdateMovingObjects has run on it.
class CollideTest : public CollideFixture {
protected:
    void SetUp() override
    {
        CollideFixture::SetUp();
        // TakeJolt reads these records, so a jolt left by an earlier test would count as a new
        // touch here.
        for (CAR_FORCE_FEEDBACK& feedback : gaCarForceFeedback)
            feedback = {};
    }

    // The dynamics step and the collisions of car 0 alone, without the objects' motion.
    void StepAndCollide(CAR_DYNAMICS& car)
    {
        std::int16_t order[kMaxCars] = {0};
        StepCarDynamics(gaCarMechanics, gaCarDynamics, order, 1);
        // Scenery is listed by track block, so the car needs its block set before the two
        // collision passes look for objects near it.
        PutInBlock(car);
        // The corners are grown just for the passes and shrunk again afterwards; a missing shrink
        // would leave the car's bounds larger for whatever runs next.
        GrowCarBoundingCorners(&car);
        CollideCarWithObjects(&car);
        CollideCarWithMovingObjects(&car);
        ShrinkCarBoundingCorners(&car);
    }

    // Whether the tick jolted the wheel of the car in the slot: a new touch did.
    static bool TakeJolt(int slot)
    {
        // Reading the level also clears it, so two calls in a row tell apart a jolt given since
        // the first call from one already seen.
        const bool jolted = gaCarForceFeedback[slot].nJoltLevel > 0;
        gaCarForceFeedback[slot].nJoltLevel = 0;
        return jolted;
    }

    // The front face along world x. This holds while the car faces +x, as CarAt places it; for a
    // car that has turned, vHalfBox.x no longer reaches to its nose along x.
    static std::int32_t Front(const CAR_DYNAMICS& car) { return car.vPosition.x + car.vHalfBox.x; }
};

TEST_F(CollideTest, APostStopsTheCarAtItsFaceAndALongWallLetsItGlanceOff)
{
    CAR_DYNAMICS& car = CarAt(0, -400 * kOne, 0, kOne);
    AddScenery(-392 * kOne, 0, kPost);
    // The post's near face: -392 less a quarter is -392.25.
    const std::int32_t face = -392 * kOne - kPost.x;
    for (int tick = 0; tick < 40; ++tick) {
        CollideTick();
        // Checked on each tick, because a car that sank into the post and was pushed out later
        // would still pass a check made once at the end.
        ASSERT_LE(Front(car), face + kSlack) << "tick " << tick;
    }
    EXPECT_LT(car.vVelocity.x, kOne / 20) << "stopped against the post";
    EXPECT_GT(Front(car), face - kOne / 10);
    EXPECT_FALSE(car.boRolling);

    // Slot 0 again, so this is the same record as the car above, placed afresh. The post stays in
    // the block list but lies 92 units behind the new start.
    CAR_DYNAMICS& glancing = CarAt(0, -300 * kOne, 0);
    glancing.vVelocity = {kOne, 0, kOne / 4};
    // The half sizes make a wall from x -310 to -250 with its near face at z 2.5. The car starts
    // at x -300, already alongside, so it meets the long face and not an end.
    AddScenery(-280 * kOne, 3 * kOne, {30 * kOne, kOne, kOne / 2});
    for (int tick = 0; tick < 30; ++tick)
        CollideTick();
    // The near face at 2.5 plus a tenth: the car's side may reach z 2.6 at most.
    EXPECT_LE(glancing.vPosition.z + glancing.vHalfBox.z, 3 * kOne - kOne / 2 + kOne / 10) << "kept out of the wall";
    EXPECT_LT(std::abs(glancing.vVelocity.z), kOne / 20) << "the speed into the wall is gone";
    EXPECT_GT(glancing.vVelocity.x, kOne * 8 / 10) << "the speed along it is kept";
}

// A wall a hundred and fifty units long, built from the stage's objects as any other, gets its box
// and stops a car.
TEST_F(CollideTest, ALongWallGetsItsBoxAndStopsTheCar)
{
    CAR_DYNAMICS& car = CarAt(0, -400 * kOne, 0, kOne);
    QV_MODEL model{};
    // Extent holds half sizes, while SetSceneryFootprint below takes full ones: 75 here and 150
    // there describe the same wall.
    model.Extent = {kOne, kOne, 75 * kOne};
    // The two bounds are read just before and just after the wall is created, so the range given
    // to InitialiseTrackObjects holds this one actor. Another actor created in between would be
    // taken for a track object too.
    guObjectActorsFirst = guNumActors;
    QV_ACTOR* wall = QvCreateActor(gpWorldActor);
    QvSetActorModel(wall, QV_ACTOR_MODEL, &model);
    wall->uId = 1u << 29;  // never movable: a hard wall
    MatrixIdentity(&wall->LocalMatrix);
    // The translation sits in row 3 of the matrix and is written after MatrixIdentity, which would
    // otherwise wipe it.
    wall->LocalMatrix.m[3][0] = -392 * kOne;
    wall->LocalMatrix.m[3][1] = kGround;
    guObjectActorsEnd = guNumActors;
    InitialiseTrackObjects();
    // The wall must have become scenery; the node below points at entry 0 and would be meaningless
    // without it.
    ASSERT_EQ(gnNumSceneryObjects, 1);
    SCENERY_OBJECT_NODE& node = m_nodes.emplace_back();
    node.pObject = &gaSceneryObjects[0];
    ASSERT_TRUE(SetSceneryFootprint(&node, QV_VECTOR{2 * kOne, 2 * kOne, 150 * kOne}));
    gapSceneryBlockList[kBlock] = &node;
    const std::int32_t face = node.pObject->vCentre.x - node.Footprint.nExtent1;
    // The centre at -392 less a half thickness of 1 gives -393, which shows that nExtent1 is a
    // half size along x.
    EXPECT_NEAR(face, -393 * kOne, kSlack);
    for (int tick = 0; tick < 40; ++tick) {
        CollideTick();
        ASSERT_LE(Front(car), face + kSlack) << "tick " << tick;
    }
    EXPECT_LT(car.vVelocity.x, kOne / 20) << "stopped against the wall";
}

TEST_F(CollideTest, DamageAndTheJoltComeOnlyOnTheFirstTickOfATouch)
{
    CAR_DYNAMICS& car = CarAt(0, -400 * kOne, 0, kOne);
    // With the wobble flag set, impact damage shows in gaCarWobble, which the test reads below.
    car.boWobble = 1;
    AddScenery(-392 * kOne, 0, kPost);
    // The second post stands five units to the side and is kept for the last part of the test.
    AddScenery(-392 * kOne, 5 * kOne, kPost);
    int jolts = 0;
    int touchedTicks = 0;
    for (int tick = 0; tick < 20; ++tick) {
        CollideTick();
        // The jolt is taken on each tick, so the sum counts ticks that gave one. A single look
        // after the loop could not tell one jolt from several.
        jolts += TakeJolt(0);
        touchedTicks += car.nObjectsTouched > 0;
    }
    EXPECT_EQ(jolts, 1);
    EXPECT_GT(touchedTicks, 5) << "it grinds on against the post";
    EXPECT_TRUE(gaCarWobble[0].boShake) << "the first tick's blow reached the damage";

    // One tick clear of every object makes the next touch new, even against another post.
    car.vPosition.x -= 3 * kOne;
    // Backing off three units and moving to z 5 lines the car up with the second post, with enough
    // room that the single tick below ends without contact.
    car.vPosition.z = 5 * kOne;
    car.vVelocity = {kOne, 0, 0};
    CollideTick();
    EXPECT_EQ(car.nObjectsTouched, 0);
    for (int tick = 0; tick < 10; ++tick)
        CollideTick();
    // The loop above took each earlier jolt, so one found here was given since the car was moved.
    EXPECT_TRUE(TakeJolt(0));
}

TEST_F(CollideTest, AHardHitAlongTheAxisThrowsTheCarIntoATumble)
{
    struct Case {
        std::int32_t speed;
        bool tumbles;
    };
    // The two speeds bracket the limit for a tumble: a hit at 1.0 leaves the car upright and one
    // at 1.5 rolls it.
    const Case cases[] = {{kOne, false}, {3 * kOne / 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        CAR_DYNAMICS& car = CarAt(0, -400 * kOne, 0, c.speed);
        AddScenery(-394 * kOne, 0, kPost);
        bool rolled = false;
        // Stops at the first roll, so a car that rights itself again within the ten ticks still
        // counts as having tumbled.
        for (int tick = 0; tick < 10 && !rolled; ++tick) {
            CollideTick();
            rolled = car.boRolling != 0;
        }
        EXPECT_EQ(rolled, c.tumbles);
        // The next case reuses object slot 0. Without clearing the list head too, the old node
        // would stay linked and point at the new post, which would then be listed twice.
        gnNumSceneryObjects = 0;
        gapSceneryBlockList[kBlock] = nullptr;
    }
}

// A bush slows the car a little and lifts every corner by how deep it lies inside.
TEST_F(CollideTest, ASoftObjectSlowsTheCarAndLiftsItsCorners)
{
    CAR_DYNAMICS& car = CarAt(0, -400 * kOne, 0);
    car.vVelocity = {kOne, 0, 0};
    SCENERY_OBJECT_NODE* bush = AddScenery(car.avCorner[0].x, car.avCorner[0].z, {2 * kOne, kOne, kOne}, true);
    const QV_VECTOR centre{car.avCorner[0].x, car.avCorner[0].y, car.avCorner[0].z};
    // AddScenery stands the bush on the ground; raising or lowering its centre to the height of
    // corner 0 puts that corner at the very middle, where the depth is greatest.
    bush->pObject->vCentre = centre;
    // The soft-object response is called directly here, so the car's footprint and its corners are
    // brought up to date by hand first.
    ComputeCarFootprint(&car);
    ComputeCarFootprintCorners(&car.vPosition);
    CollideCarWithSoftObject(&car, bush, &centre);
    // Two per cent of 65536 is 1310.72, hence 1310 with a margin of 2 for rounding.
    EXPECT_NEAR(car.vVelocity.x, kOne - 1310, 2) << "two per cent of the speed along the ground";
    // The flag goes up for every corner, even one the bush does not reach: corner 3 has its flag
    // set and a depth of 0. Code that needs the lift must read anSoftDepth.
    for (int c = 0; c < kCarCorners; ++c)
        EXPECT_EQ(car.aboInSoftObject[c], 1) << c;
    EXPECT_GE(car.anSoftDepth[0], kOne - 2) << "the corner at the bush's centre rides highest";
    EXPECT_EQ(car.anSoftDepth[3], 0) << "the far corner is out of its reach";
    EXPECT_GT(car.anSoftDepth[4], 0);
    EXPECT_LT(car.anSoftDepth[4], car.anSoftDepth[0]);

    PutInBlock(car);
    CollideCarWithObjects(&car);
    EXPECT_EQ(car.nObjectsTouched, 0) << "a soft object is no touch";
    EXPECT_FALSE(TakeJolt(0));
}

TEST_F(CollideTest, HiddenObjectsAndObjectsAboveTheDetailLevelCannotBeHit)
{
    struct Case {
        const char* what;
        // Zero hides the object in two-player games alone: the same value is hit with one player
        // and passed through with two.
        std::uint8_t drawFlag;
        std::uint8_t detailClass;
        bool twoPlayers;
        bool hit;
    };
    const Case cases[] = {
        {"drawn object", 1, 0, true, true},
        {"object hidden in two-player games, one player", 0, 0, false, true},
        {"object hidden in two-player games, two players", 0, 0, true, false},
        {"object above the detail level", 1, 7, false, false},
    };
    // Detail class 7 lies above a limit of 6, while class 0 stays below it. The fixture's own
    // limit is 7.
    QvSetObjectDetailLimit(6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_gameData.uMode = 0;
        CAR_DYNAMICS& car = CarAt(0, -400 * kOne, 0, kOne);
        // Bit 2 of the mode marks a two-player game. It is set after CarAt, so the car settles
        // under the same mode in each case.
        m_gameData.uMode = c.twoPlayers ? 1 << 2 : 0;
        gnNumSceneryObjects = 0;
        gapSceneryBlockList[kBlock] = nullptr;
        SCENERY_OBJECT_NODE* post = AddScenery(-397 * kOne, 0, kPost);
        post->pObject->pActor->uDrawFlag = c.drawFlag;
        post->pObject->pActor->uDetailClass = c.detailClass;
        bool touched = false;
        for (int tick = 0; tick < 10; ++tick) {
            CollideTick();
            // Latched, because the car may bounce clear again before the tenth tick.
            touched = touched || car.nObjectsTouched > 0;
        }
        EXPECT_EQ(touched, c.hit);
    }
}

TEST_F(CollideTest, OnlyTheFirstFiveTouchesOfATickAreKept)
{
    CAR_DYNAMICS& car = CarAt(0, -400 * kOne, 0);
    // The posts stand half a unit apart, from 1.5 behind the car's centre to 1 ahead, across its
    // side line. That makes six touches, one more than kTouchSlots, with the car standing still.
    for (int i = 0; i < 6; ++i)
        AddScenery(car.vPosition.x + (i - 3) * kOne / 2, car.vPosition.z + car.vHalfBox.z, kPost);
    PutInBlock(car);
    CollideCarWithObjects(&car);
    // The sixth touch is dropped; the count must not run past the slots.
    EXPECT_EQ(car.nObjectsTouched, kTouchSlots);
    EXPECT_EQ(car.nObjectsTouchedPrev, kTouchSlots) << "the list carries over to the next tick";
}

// The car keeps its speed through a light object, shares it with a heavy one and is stopped by
// a very heavy one, which its push does not move.
TEST_F(CollideTest, KnockedObjectsTakeTheirShareByMass)
{
    struct Case {
        int massClass;
        std::int32_t carSpeedAbove, carSpeedBelow;
        std::int32_t objectTravelAbove, objectTravelBelow;
    };
    // Both bounds are exclusive. In the last row the car may rebound at up to 1.0, and a travel
    // bound of -1 means that the object may stay where it is but not move back towards the car.
    const Case cases[] = {
        {0, kOne * 9 / 10, 2 * kOne, 3 * kOne, 40 * kOne},
        {1, kOne / 2, kOne * 9 / 10, 3 * kOne, 40 * kOne},
        {2, -kOne, kOne * 3 / 10, -1, 5 * kOne},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.massClass);
        CAR_DYNAMICS& car = CarAt(0, -400 * kOne, 0, kOne);
        // Resets the count so that each case's object takes slot 0; AddKnockable then rebuilds the
        // block lists from that one object.
        gnNumMovingObjects = 0;
        MOVING_OBJECT& object = AddKnockable(-394 * kOne, 0, {kOne / 2, kOne / 2, kOne / 2}, c.massClass);
        const QV_VECTOR start = object.vCentre;
        for (int tick = 0; tick < 25; ++tick)
            CollideTick();
        EXPECT_GT(car.vVelocity.x, c.carSpeedAbove);
        EXPECT_LT(car.vVelocity.x, c.carSpeedBelow);
        const std::int32_t travel = object.vCentre.x - start.x;
        EXPECT_GT(travel, c.objectTravelAbove);
        EXPECT_LT(travel, c.objectTravelBelow);
    }
}

// A cone struck at speed is thrown up and ahead, tumbles, lands and settles on one of its faces;
// a light object that has settled leaves play.
TEST_F(CollideTest, AKnockedConeFliesAndSettles)
{
    CarAt(0, -400 * kOne, 0, kOne);
    // Struck a third of a unit off the car's centre line. The value 0x0B allows three rest faces,
    // the default 0x02 among them, so the cone need not come to rest upright.
    MOVING_OBJECT& cone = AddKnockable(-394 * kOne, kOne / 3, {kOne / 4, kOne / 2, kOne / 4}, 0, 0x0B);
    const QV_VECTOR start = cone.vCentre;
    std::int32_t highest = start.y;
    bool flew = false;
    int tick = 0;
    // The loop ends when the cone leaves play; 200 ticks is the limit for one that never settles.
    for (; tick < 200 && MovingObjectState(cone) != MOVING_OBJECT_OUT_OF_PLAY; ++tick) {
        CollideTick();
        highest = std::max(highest, cone.vCentre.y);
        // Latched, since the bit describes the present tick and the cone is down again by the end.
        flew = flew || (cone.uMotion & kAirborneBit) != 0;
    }
    EXPECT_TRUE(flew);
    EXPECT_GT(highest - start.y, kOne / 2) << "thrown up";
    EXPECT_GT(cone.vCentre.x - start.x, 2 * kOne) << "and ahead";
    // Fatal on failure, because the resting speed and ground lift below say nothing about a cone
    // still in motion.
    ASSERT_EQ(MovingObjectState(cone), MOVING_OBJECT_OUT_OF_PLAY) << "settled within " << tick << " ticks";
    EXPECT_EQ(Length(cone.vVelocity), 0);
    QV_VECTOR normal;
    EXPECT_NEAR(MovingObjectGroundLift(&cone, &normal), 0, kOne / 100) << "lying on the ground";
}

TEST_F(CollideTest, OnlyAFastStrikeKicksAGroundedObjectUp)
{
    struct Case {
        std::int32_t speed;
        bool kicked;
    };
    const Case cases[] = {{kOne * 3 / 10, false}, {kOne, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        CAR_DYNAMICS& car = CarAt(0, -400 * kOne, 0, c.speed);
        gnNumMovingObjects = 0;
        // The object's half size equals the gap of half a unit, so its near face starts exactly at
        // the car's front and one step at either speed makes contact.
        MOVING_OBJECT& object = AddKnockable(car.vPosition.x + car.vHalfBox.x + kOne / 2, 0,
                                             {kOne / 2, kOne / 2, kOne / 2}, 1);
        // CollideTick would go on to move the object; this shorter step leaves the impulse of the
        // strike in place to be read.
        StepAndCollide(car);
        ASSERT_EQ(MovingObjectState(object), MOVING_OBJECT_STRUCK);
        EXPECT_EQ(object.vImpulse.y > 0, c.kicked);
        EXPECT_GT(object.vImpulse.x, 0);
    }
}

TEST_F(CollideTest, AnObjectOutOfPlayIsPassedThrough)
{
    CAR_DYNAMICS& car = CarAt(0, -400 * kOne, 0, kOne);
    MOVING_OBJECT& object = AddKnockable(-394 * kOne, 0, {kOne / 2, kOne / 2, kOne / 2}, 0);
    SetMovingObjectState(object, MOVING_OBJECT_OUT_OF_PLAY);
    // A copy, because the object itself would carry along any change made by the ticks.
    const MOVING_OBJECT before = object;
    for (int tick = 0; tick < 15; ++tick)
        CollideTick();
    // Beyond the object at -394, so the car went through its place and did not merely stop short
    // of it.
    EXPECT_GT(car.vPosition.x, -390 * kOne);
    EXPECT_EQ(object.vCentre.x, before.vCentre.x);
    EXPECT_EQ(car.nKnockTouchedPrev, 0);
}

// The rally school counts a cone once however many ticks the car pushes it, and again once
// more than 50 passes have gone by.
TEST_F(CollideTest, AStruckObjectIsANewHitOnceUntilItIsForgotten)
{
    const QV_ACTOR* cone = ObjectActor();
    const QV_ACTOR* other = ObjectActor();
    const QV_ACTOR* first = ObjectActor();
    struct Step {
        int passes;
        const QV_ACTOR* actor;
        bool newHit;
    };
    // In running passes, the cone is first hit at 52, repeated at 53 and 55, with another object
    // between them at 54. The last hit comes at 105, 53 passes after the first. The opening 51
    // passes outlast anything remembered from before.
    const Step steps[] = {{51, first, true}, {1, cone, true}, {1, cone, false}, {1, other, true}, {1, cone, false},
                          {50, cone, true}};
    for (const Step& step : steps) {
        // No movable object exists in this test, so these calls merely let passes go by.
        for (int p = 0; p < step.passes; ++p)
            CollideCarWithMovingObjects(&gaCarDynamics[0]);
        // The hit must be recorded before it is asked about: WasNewObjectHit takes no object and
        // answers for the latest one.
        RememberMovingObjectHit(step.actor);
        EXPECT_EQ(WasNewObjectHit(), step.newHit ? 1 : 0) << step.passes << " " << (step.actor == cone);
    }
}

TEST_F(CollideTest, CarsMeetingShareTheirSpeedAlongTheAxis)
{
    struct Case {
        const char* what;
        std::int32_t speedA, speedB;
        std::int32_t changeA, changeB;
    };
    // Each car takes half the closing speed. At 0.5 against -0.5 both end at 0; at 1.0 against 0
    // both end at 0.5.
    const Case cases[] = {
        {"head on at equal speeds", kOne / 2, -kOne / 2, -kOne / 2, kOne / 2},
        {"into a standing car", kOne, 0, -kOne / 2, kOne / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAR_DYNAMICS& a = CarAt(0, -400 * kOne, 0);
        CAR_DYNAMICS& b = CarAt(1, -396 * kOne, 0);
        a.vVelocity = {c.speedA, 0, 0};
        b.vVelocity = {c.speedB, 0, 0};
        // Cleared so that what is read afterwards is this response alone.
        a.vImpulseAccel = b.vImpulseAccel = {};
        // The contact axis is passed in a global and must be set before the call, as no collision
        // search runs here to find it.
        gvResponseAxis = {kOne, 0, 0};
        RespondCarToCar(&a, &b);
        EXPECT_NEAR(a.vImpulseAccel.x, c.changeA, 2);
        EXPECT_NEAR(b.vImpulseAccel.x, c.changeB, 2);
    }

    // A grounded car pushed downward passes the downward part to the other car.
    CAR_DYNAMICS& a = CarAt(0, -400 * kOne, 0);
    CAR_DYNAMICS& b = CarAt(1, -396 * kOne, 0);
    a.vVelocity = {kOne, 0, 0};
    b.vVelocity = {};
    a.vImpulseAccel = b.vImpulseAccel = {};
    a.uAirborne = 0;
    b.uAirborne = 1;
    // The axis points ahead and up at 45 degrees, so the first car is pushed back and down. It
    // stands on the ground and cannot give way, so its vertical part must stay 0.
    gvResponseAxis = Normalise(QV_VECTOR{kOne, kOne, 0});
    RespondCarToCar(&a, &b);
    EXPECT_EQ(a.vImpulseAccel.y, 0);
    EXPECT_GT(b.vImpulseAccel.y, 0);
}

TEST_F(CollideTest, TouchingTheOpponentOfASingleViewEndsTheContest)
{
    struct Case {
        int viewports;
        bool ends;
    };
    for (const Case& c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.viewports);
        gnNumViewports = c.viewports;
        // Cleared for each case, or the hit of the single-view case would still show in the
        // two-view one.
        gboSuperSpecialOpponentHit = FALSE;
        gnSuperSpecialHitCountdown = 0;
        CAR_DYNAMICS& a = CarAt(0, -400 * kOne, 0);
        CAR_DYNAMICS& b = CarAt(1, -396 * kOne, kOne / 3);
        a.vVelocity = {kOne, 0, 0};
        PutInBlock(a);
        PutInBlock(b);
        EXPECT_EQ(CollideCars(&a, &b), 1);
        // The lock falls on the second car passed, the one that was run into.
        EXPECT_EQ(b.boControlsLocked != 0, c.ends);
        EXPECT_EQ(gboSuperSpecialOpponentHit != 0, c.ends);
        // The countdown starts at 60 in the same call that reports the touch.
        EXPECT_EQ(gnSuperSpecialHitCountdown, c.ends ? 60 : 0);
    }
}

// Every tick of contact between the cars asks for damage; only the first jolts the wheels.
TEST_F(CollideTest, CarsGrindingTogetherTakeDamageEveryTickButJoltOnce)
{
    CAR_DYNAMICS& a = CarAt(0, -400 * kOne, 0);
    CAR_DYNAMICS& b = CarAt(1, -396 * kOne, kOne / 3);
    a.boWobble = b.boWobble = 1;
    PutInBlock(a);
    PutInBlock(b);
    // A first call with the cars ten units further apart records no contact, so the touch on tick
    // 0 counts as new.
    b.vPosition.x += 10 * kOne;
    ASSERT_EQ(CollideCars(&a, &b), 0) << "apart first";
    for (int tick = 0; tick < 3; ++tick) {
        // The same overlap and speeds are restored on each tick, so contact goes on whatever the
        // last response did to the cars.
        a.vPosition = {-400 * kOne, a.vPosition.y, 0};
        b.vPosition = {-396 * kOne, b.vPosition.y, kOne / 3};
        // Assigning a position does not move the box corners, so they are worked out again before
        // the cars are tested against each other.
        ComputeCarBoxCorners(&a);
        ComputeCarBoxCorners(&b);
        a.vVelocity = {kOne, 0, 0};
        b.vVelocity = {};
        a.vImpulseAccel = b.vImpulseAccel = {};
        // Cleared on each tick, so that a shake seen below was asked for by this tick's contact.
        gaCarWobble[0] = gaCarWobble[1] = {};
        PutInBlock(a);
        PutInBlock(b);
        ASSERT_EQ(CollideCars(&a, &b), 1);
        EXPECT_TRUE(gaCarWobble[0].boShake && gaCarWobble[1].boShake) << "tick " << tick;
        EXPECT_EQ(TakeJolt(0), tick == 0) << "tick " << tick;
    }
}

}  // namespace
