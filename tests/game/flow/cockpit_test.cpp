// The cockpit view: what each viewport draws of the body and the interior, the view's start,
// the driver's head on its spring, the steering wheel's shake, the gear hand and the wipers.
#include "game/flow/cockpit.h"

#include "engine/3d/actor.h"
#include "game/car/damage.h"
#include "game/car/damageparts.h"
#include "game/car/surfaces.h"
#include "game/flow/gamecam.h"
#include "game/flow/stagecond.h"
#include "game/fx/weather.h"
#include "game/fx/weathsnd.h"
#include "stagefixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;

QV_MATRIX LevelCarAt(QV_VECTOR position)
{
    // Rows 0 to 2 hold the car's forward, up and side axes and row 3 its position. Up (0, 1, 0)
    // crossed with side (-1, 0, 0) gives (0, 0, 1), the forward row; a positive side would turn it
    // backwards.
    QV_MATRIX m{};
    m.m[0][2] = kOne;   // forward along z
    m.m[1][1] = kOne;   // up
    m.m[2][0] = -kOne;  // the side, so that up x side is forward
    m.m[3][0] = position.x;
    m.m[3][1] = position.y;
    m.m[3][2] = position.z;
    m.m[3][3] = kOne;
    return m;
}

class Cockpit : public StageFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the shared records are emptied. The interior file
        // names are assigned after gaCockpit is cleared, since clearing it later would wipe them.
        StageFixture::SetUp();
        std::memset(gaCarMechanics, 0, sizeof gaCarMechanics);
        std::memset(gaDamage, 0, sizeof gaDamage);
        ClearInteriorActors();
        gaCockpit[0] = {};
        gaCockpit[1] = {};
        AssignInteriorFileNames(0, 0);
        AssignInteriorFileNames(0, 1);
        gboMediumDetailCar = 0;
    }
    void TearDown() override
    {
        // The interior pointers are dropped before the actors behind them are deleted, and the
        // dynamics are cleared afterwards, so no global is left referring to a deleted actor.
        ClearInteriorActors();
        for (QV_ACTOR* actor : m_actors)
            QvDeleteActorTree(actor);
        for (CAR_DYNAMICS& car : gaCarDynamics)
            car = {};
        StageFixture::TearDown();
    }

    QV_ACTOR* NewActor(QV_ACTOR* parent = nullptr, std::uint32_t id = 0)
    {
        QV_ACTOR* actor = QvCreateActor(parent);
        actor->uId = id;
        // 0x55 stands for "not touched": none of the masks the tests expect to be written (0xFE,
        // 0xFD, 0xFF, 0x01, 0x02, 0) equals it.
        actor->uDrawMask = 0x55;
        // Only actors without a parent are kept for deletion. A child goes with its parent's tree,
        // so listing it as well would delete it twice.
        if (parent == nullptr)
            m_actors.push_back(actor);
        return actor;
    }

    // Wheels, a body shell with panels 3, 12, 17 and 18, the extra shell and the six interior
    // parts of the player's car.
    void BuildCar(int player, int carType)
    {
        // Building again for the same player replaces the references; the earlier actors stay in
        // m_actors until TearDown.
        CAR_DYNAMICS& car = gaCarDynamics[player];
        car.nCarType = static_cast<std::int8_t>(carType);
        for (QvRef& wheel : car.auWheelActor)
            wheel = RefOfActor(NewActor());
        QV_ACTOR* shell = NewActor();
        car.uBodyActor = RefOfActor(shell);
        for (std::uint32_t id : {3u, 12u, 17u, 18u})
            NewActor(shell, id);
        car.uShellActor = RefOfActor(NewActor());
        for (QV_ACTOR*& part : gapInteriorActor[player])
            part = NewActor();
    }

    static std::uint8_t PanelMask(int player, std::uint32_t id)
    {
        // Walks the shell's children along their sibling links. The body reference is followed
        // unchecked, so BuildCar must have run for this player.
        for (QV_ACTOR* a = ActorOfRef(gaCarDynamics[player].uBodyActor)->pChild; a != nullptr; a = a->pNext)
            if (a->uId == id)
                return a->uDrawMask;
        return 0x55;
    }

    // Takes the conditions of a stage whose weather is rain or of one whose is not.
    void StageInRain(bool rain)
    {
        // Takes the first stage that fits, so the tests don't depend on which rally has rain.
        // Weather 3 and 4 count as rain, and comparing that answer with the argument lets one loop
        // serve both wishes.
        for (int rally = 0; rally < 8; ++rally) {
            for (int stage = 0; stage < 6; ++stage) {
                const int weather = LookUpStageWeather(rally, stage);
                if ((weather == 3 || weather == 4) == rain) {
                    // The rally sits in the low four bits and the stage above them: rally 2, stage
                    // 3 gives 0x32. The byte must be set before InitStageConditions reads it.
                    m_gameData.uRallyStage = static_cast<BYTE>(rally | stage << 4);
                    InitStageConditions();
                    return;
                }
            }
        }
        FAIL() << "no stage with that weather";
    }

    // The parentless actors made by NewActor, owned by the test and deleted with their children in
    // TearDown.
    std::vector<QV_ACTOR*> m_actors;
};

TEST_F(Cockpit, EachViewportDrawsTheBodyOrTheInterior)
{
    struct Case {
        const char* name;
        int player;
        int carType;
        int interiorOn;
        int bodyEverywhere;
        std::uint8_t body;
        std::uint8_t interior;
        std::uint8_t wipers;
        std::uint8_t panel18;
    };
    // Bit n of a mask is viewport n. Hiding the body from viewport 0 clears bit 0 of 0xFF, giving
    // 0xFE; for viewport 1 it gives 0xFD. The interior is the reverse, with only the player's own
    // bit set: 0x01 or 0x02.
    const Case cases[] = {
        {"player one in the cockpit", 0, 0, 1, 0, 0xFE, 0x01, 0x01, 0x55},
        {"player two in the cockpit", 1, 0, 1, 0, 0xFD, 0x02, 0x02, 0x55},
        {"a bonnet view hides the body only", 0, 0, 0, 0, 0xFE, 0x00, 0x00, 0x55},
        {"out of the cockpit", 0, 0, 0, 1, 0xFF, 0x00, 0x00, 0x55},
        {"car type 12 has no wipers to show", 0, 12, 1, 0, 0xFE, 0x01, 0x00, 0x55},
        {"car type 3 has two more panels", 0, 3, 1, 0, 0xFE, 0x01, 0x01, 0xFE},
    };
    for (const Case& c : cases) {
        // A fresh car for each row puts every mask back to 0x55, so a value written for the row
        // before can't pass for this one.
        BuildCar(c.player, c.carType);
        SetInteriorShade(c.player, c.player, c.interiorOn, c.bodyEverywhere);
        const CAR_DYNAMICS& car = gaCarDynamics[c.player];
        EXPECT_EQ(ActorOfRef(car.auWheelActor[2])->uDrawMask, c.body) << c.name;
        EXPECT_EQ(PanelMask(c.player, 3), c.body) << c.name;
        EXPECT_EQ(PanelMask(c.player, 12), 0x55) << c.name << ": the windows keep their own";
        EXPECT_EQ(PanelMask(c.player, 17), c.carType == 3 ? c.body : 0x55) << c.name;
        EXPECT_EQ(PanelMask(c.player, 18), c.panel18) << c.name;
        EXPECT_EQ(ActorOfRef(car.uShellActor)->uDrawMask, c.body) << c.name;
        EXPECT_EQ(gapInteriorActor[c.player][INTERIOR_DASHBOARD]->uDrawMask, c.interior) << c.name;
        EXPECT_EQ(gapInteriorActor[c.player][INTERIOR_LEFT_ARM]->uDrawMask, c.interior) << c.name;
        EXPECT_EQ(gapInteriorActor[c.player][INTERIOR_RIGHT_WIPER]->uDrawMask, c.wipers) << c.name;
    }
    // One call covers two cases: the wobble turns the shell's mask to 0 where it would be 0xFE,
    // and medium detail leaves panels and interior as they were. SetUp clears the detail flag
    // again for the next test.
    BuildCar(0, 0);
    gaCarDynamics[0].boWobble = 1;
    gboMediumDetailCar = 1;
    SetInteriorShade(0, 0, 1, 0);
    EXPECT_EQ(ActorOfRef(gaCarDynamics[0].uShellActor)->uDrawMask, 0) << "a wobbling car's shell is hidden";
    EXPECT_EQ(PanelMask(0, 3), 0x55) << "medium-detail cars keep their panels";
    EXPECT_EQ(gapInteriorActor[0][INTERIOR_DASHBOARD]->uDrawMask, 0x55) << "and show no interior";
}

TEST_F(Cockpit, TheViewStartsWideAndNearAndRestsOnTheDriversEye)
{
    // A different distance on each axis, so a mix-up of axes shows in the position checks.
    gaCarDynamics[0].mCar = LevelCarAt({10 * kOne, 2 * kOne, 30 * kOne});
    CAMERA_VIEW view{};
    view.uTarget = 0;
    Cockpit_ActorCreate(&view, &gaCarDynamics[0].mCar, 3, 0, 0);
    // In 16.16 fixed point 0x8000 is 0.5 and 0x1999 just under 0.1.
    EXPECT_EQ(view.nFieldOfView, 0x8000);
    EXPECT_EQ(view.nNearPlane, 0x1999);
    EXPECT_EQ(gaCockpit[0].boInteriorShown, 1);
    for (int tick = 0; tick < 3; ++tick)
        Cockpit_ActorUpdate(&view, &gaCarDynamics[0].mCar, 0);
    const QV_VECTOR eye = gaCockpit[0].vEyePosition;
    // The view matrix orders its rows right, up, forward, whereas the car's are forward, up, side.
    // The view's right is also the opposite of the car's side axis, hence +kOne in the first row.
    EXPECT_NEAR(view.mMatrix.m[2][2], kOne, 32) << "looking along the car";
    EXPECT_NEAR(view.mMatrix.m[1][1], kOne, 32) << "upright";
    EXPECT_NEAR(view.mMatrix.m[0][0], kOne, 32) << "the right-hand side to the right";
    // The eye is held in car axes: x forward, y up, z to the side. Through LevelCarAt's rows it
    // becomes (-z, y, x) in the world, so z is subtracted from the car's x and x is added to its
    // z.
    EXPECT_NEAR(view.mMatrix.m[3][0], 10 * kOne - eye.z, 8) << "the eye sits beside the car's middle";
    EXPECT_NEAR(view.mMatrix.m[3][1], 2 * kOne + eye.y, 8);
    EXPECT_NEAR(view.mMatrix.m[3][2], 30 * kOne + eye.x, 8) << "and ahead of it";
    Cockpit_ActorRemove(&view, &gaCarDynamics[0]);
    EXPECT_EQ(gaCockpit[0].boInteriorShown, 0);
}

// Braking throws the eye forward, at most 0.1 from its rest; a steady car lets it settle back at
// 0.007 a tick.
TEST_F(Cockpit, TheHeadSwingsOnItsSpringAndSettles)
{
    CAR_DYNAMICS& car = gaCarDynamics[0];
    car.mCar = LevelCarAt({});
    HeadInertia_Init(nullptr, &car, &car.mCar, 0);
    // The two velocities stay as they are through the loop, so each tick sees the same loss of
    // half a unit of speed, enough to drive the spring to its limit.
    car.vPrevVelocity = {0, 0, kOne};
    car.vVelocity = {0, 0, kOne / 2};
    std::int32_t previous = 0;
    for (int tick = 0; tick < 10; ++tick) {
        HeadInertia_Update(nullptr, &car, 0, 0, 1);
        const std::int32_t forward = gaHeadInertia[0].vSpring.x;
        EXPECT_GE(forward, previous) << tick;
        previous = forward;
    }
    EXPECT_NEAR(previous, 0x199A, 4) << "held at its reach";
    EXPECT_GT(gaHeadInertia[0].aHeadRow[2].y, -kOne) << "the head pitches with it";
    // Equal velocities mean no acceleration, so the next tick shows the return step alone: 0x199A
    // - 0x1CA is 6554 - 458 = 6096.
    car.vPrevVelocity = car.vVelocity;
    HeadInertia_Update(nullptr, &car, 0, 0, 1);
    EXPECT_NEAR(gaHeadInertia[0].vSpring.x, 0x199A - 0x1CA, 4);
    // From 6096 at 458 a tick the spring needs 14 ticks, so 20 are enough. The exact 0 expected
    // below means the last step stops at rest instead of overshooting.
    for (int tick = 0; tick < 20; ++tick)
        HeadInertia_Update(nullptr, &car, 0, 0, 1);
    EXPECT_EQ(gaHeadInertia[0].vSpring.x, 0) << "back at rest";
    // With the last argument 0 the update asks for a reset in place of moving the head.
    HeadInertia_Update(nullptr, &car, 0, 0, 0);
    EXPECT_EQ(gaHeadInertia[0].boReset, 1);
}

TEST_F(Cockpit, TheWheelShakesOnlyWithBothFrontWheelsDown)
{
    CAR_MECHANICS& mechanics = gaCarMechanics[0];
    CAR_DYNAMICS& car = gaCarDynamics[0];
    mechanics.nDrawnSteerAngle = 300;
    EXPECT_EQ(Cockpit_HeadAngle(0), 300) << "off the ground the wheel shows the steering alone";
    // Both front wheels go down before any damage is set, so the next check shows that contact
    // alone causes no shake.
    car.aboWheelOnGround[0] = car.aboWheelOnGround[1] = 1;
    EXPECT_EQ(Cockpit_HeadAngle(0), 300) << "a sound car at rest does not shake";
    gaDamage[0].DamageLevel[5] = kOne;
    mechanics.anSpin[0] = 40 * kOne;
    // The steering's 300 is taken off, leaving only the shake, which swings to both sides of zero.
    std::vector<int> angles;
    for (int tick = 0; tick < 8; ++tick)
        angles.push_back(Cockpit_HeadAngle(0) - 300);
    int moved = 0;
    for (int a : angles) {
        // 15 x 2 x 1.5 is 45, and 45 x 1.2 is 54, the limit on either side.
        EXPECT_LE(a, 54) << "15 x 2 x 1.5 at full steering damage, x 1.2 on tarmac";
        EXPECT_GE(a, -54);
        moved += a != 0;
    }
    // Some ticks may cross zero, so more than half of the eight have to move, not all of them.
    EXPECT_GT(moved, 4) << "a damaged, spinning wheel shakes";
}

// The first wheel's surface scales the shake by its row of the force-feedback surface table:
// the quarry's 8000 against the tarmac's 2000 is 1.8 against 1.2.
TEST_F(Cockpit, TheWheelShakesHarderOnARougherSurface)
{
    // The steering angle stays at the 0 SetUp gave it, so the angle read back is the shake itself.
    CAR_MECHANICS& mechanics = gaCarMechanics[0];
    gaCarDynamics[0].aboWheelOnGround[0] = gaCarDynamics[0].aboWheelOnGround[1] = 1;
    gaDamage[0].DamageLevel[5] = kOne;
    mechanics.anSpin[0] = 40 * kOne;
    const auto widest = [&](int surface) {
        mechanics.anSurface[0] = static_cast<std::int16_t>(surface);
        // Both surfaces start from the same phase and run for the same 16 ticks, so their peaks
        // can be compared.
        gaCockpit[0].nVibrationPhase = 0;
        int most = 0;
        for (int tick = 0; tick < 16; ++tick)
            most = std::max(most, std::abs(Cockpit_HeadAngle(0)));
        return most;
    };
    const int tarmac = widest(DRY_TARMAC);
    const int quarry = widest(QUARRY);
    // Without a real shake on tarmac, the ratio below would also hold for two values near zero.
    EXPECT_GT(tarmac, 40);
    // Both factors fit 1 + value / 10000. Multiplying before dividing keeps the whole-number ratio
    // exact: a peak of 54 gives 54 x 18 / 12 = 81. The 1 allows for rounding.
    EXPECT_NEAR(quarry, tarmac * 18 / 12, 1);
}

TEST_F(Cockpit, TheGearHandGoesToTheLeverAndBack)
{
    BuildCar(0, 9);
    // Replaces the names SetUp assigned for car type 0, so that they match the type 9 car just
    // built.
    AssignInteriorFileNames(9, 0);
    gaCockpit[0].vGearLeverTarget = {0x65CE, 0x451E, -0x51E};
    CAR_MECHANICS& mechanics = gaCarMechanics[0];
    mechanics.boGearChange = 1;
    mechanics.uGearMemoryB = 2;
    std::vector<int> states;
    gaCarDynamics[0].mCar = LevelCarAt({});
    CAMERA_VIEW view{};
    Cockpit_ActorCreate(&view, &gaCarDynamics[0].mCar, 3, 9, 0);
    for (int tick = 0; tick < 60; ++tick) {
        Cockpit_ActorUpdate(&view, &gaCarDynamics[0].mCar, 0);
        // The gear change is requested for the first tick only; left set, it could send the hand
        // off again after its return.
        mechanics.boGearChange = 0;
        // Keeps a state only when it differs from the last one, so 60 ticks shrink to the order of
        // the stages, however long each lasts.
        if (states.empty() || states.back() != gaCockpit[0].nGearHand)
            states.push_back(gaCockpit[0].nGearHand);
    }
    EXPECT_EQ(states, (std::vector<int>{GEAR_HAND_TO_LEVER, GEAR_HAND_AT_LEVER, GEAR_HAND_BACK, GEAR_HAND_ON_RIM}));
    const QV_ACTOR* hand = gapInteriorActor[0][INTERIOR_RIGHT_ARM];
    const QV_VECTOR& rest = gaCockpit[0].vGearHandPosition;
    EXPECT_EQ(hand->LocalMatrix.m[3][0], rest.x) << "the right hand changes gear with the wheel on the left";
}

// Held, the handbrake keeps the gear hand on it; let go, the hand goes back to the rim.
TEST_F(Cockpit, TheGearHandStaysOnAHeldHandbrake)
{
    BuildCar(0, 0);
    CAR_MECHANICS& mechanics = gaCarMechanics[0];
    gaCarDynamics[0].mCar = LevelCarAt({});
    CAMERA_VIEW view{};
    Cockpit_ActorCreate(&view, &gaCarDynamics[0].mCar, 3, 0, 0);
    // One update with the handbrake off shows the hand starting on the rim, so the later movement
    // is the handbrake's doing.
    Cockpit_ActorUpdate(&view, &gaCarDynamics[0].mCar, 0);
    ASSERT_EQ(gaCockpit[0].nGearHand, GEAR_HAND_ON_RIM);
    mechanics.nHandbrakeIn = 1;
    // A reference, so each tick's check sees the position the update has just written.
    const QV_VECTOR& hand = gaCockpit[0].vGearHandPosition;
    int arrived = -1;
    for (int tick = 0; tick < 80; ++tick) {
        Cockpit_ActorUpdate(&view, &gaCarDynamics[0].mCar, 0);
        const bool atLever = hand.x == 0 && hand.y == 0 && hand.z == 0;
        // Keeps the first tick of arrival. From that tick on, the hand must neither leave nor turn
        // back while the handbrake is held.
        if (arrived < 0 && atLever)
            arrived = tick;
        if (arrived >= 0) {
            EXPECT_TRUE(atLever) << "tick " << tick;
            EXPECT_NE(gaCockpit[0].nGearHand, GEAR_HAND_BACK) << "tick " << tick;
        }
    }
    // Had the hand never arrived, the checks inside the loop would not have run and the test would
    // have passed without proving anything.
    ASSERT_GE(arrived, 0) << "the hand reaches the handbrake";
    mechanics.nHandbrakeIn = 0;
    for (int tick = 0; tick < 80; ++tick)
        Cockpit_ActorUpdate(&view, &gaCarDynamics[0].mCar, 0);
    EXPECT_EQ(gaCockpit[0].nGearHand, GEAR_HAND_ON_RIM);
}

TEST_F(Cockpit, WipersSweepInTheRainAtTheRainsPace)
{
    BuildCar(0, 0);
    AssignInteriorFileNames(0, 0);
    gaCockpit[0].RightWiper = {{}, {983, 4, 597, 0}, 80};
    gaCockpit[0].LeftWiper = {{}, {983, 4, 547, 0}, 60};
    gaCarDynamics[0].mCar = LevelCarAt({});
    CAMERA_VIEW view{};
    Cockpit_ActorCreate(&view, &gaCarDynamics[0].mCar, 3, 0, 0);
    struct Case {
        const char* name;
        bool rain;
        BOOL heavy;
        BOOL on;
        int start;
        std::vector<int> phases;
    };
    // In heavy rain the phase goes up by 1 and 29 is followed by 0; in light rain it goes up by 3
    // and 57 is followed by 0. Switched off at 28, it still runs through 29 to 0 and then stays
    // there. The dry row has the switch on, so only the weather holds it at 7.
    const Case cases[] = {
        {"dry: the wipers never move", false, TRUE, TRUE, 7, {7, 7, 7}},
        {"heavy rain sweeps a step a tick", true, TRUE, TRUE, 28, {29, 0, 1}},
        {"light rain at half the pace", true, FALSE, TRUE, 54, {57, 0, 3}},
        {"switched off, a sweep finishes", true, TRUE, FALSE, 28, {29, 0, 0}},
    };
    for (const Case& c : cases) {
        StageInRain(c.rain);
        // Set after StageInRain, so the row's own value stands whatever the stage set-up does.
        gboHeavyRain = c.heavy;
        gboWiperSwitch[0] = c.on;
        // The phase is placed just before its wrap in the rain rows, so three ticks are enough to
        // see the sweep end.
        gaCockpit[0].nWiperPhase = c.start;
        std::vector<int> phases;
        for (std::size_t t = 0; t < c.phases.size(); ++t) {
            Cockpit_ActorUpdate(&view, &gaCarDynamics[0].mCar, 0);
            phases.push_back(gaCockpit[0].nWiperPhase);
        }
        EXPECT_EQ(phases, c.phases) << c.name;
    }
    // Neither SetUp nor TearDown in this class touches these two, so they are switched off here
    // for the tests that follow.
    gboHeavyRain = FALSE;
    gboWiperSwitch[0] = FALSE;
}

}  // namespace
