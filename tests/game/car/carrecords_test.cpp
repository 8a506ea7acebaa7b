// Binding a loaded car's actors to its physics record.
#include "engine/3d/actor.h"
#include "game/car/carrecords.h"
#include "game/testscreen.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr std::int32_t kOne = 65536;

// A loaded car as the model loader leaves it: the body dummy under the scene root, the car
// model under the dummy, the body shell (id 5) one level down in the model and the wheels
// (ids 1 to 4) beside the model.
class BindCarActorsTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_screen.Enter();
        // Old actors and records go first, so the references bound later can only come from the
        // tree built here.
        ObjectsDestructor();
        ClearAllCarRecords();
        QV_ACTOR* root = QvCreateWorldActor();
        for (int set = 0; set < 2; ++set) {
            Made& made = m_made[set];
            made.dummy = QvCreateActor(root);
            made.car = QvCreateActor(made.dummy);
            // This extra level keeps the body from being a direct child of the car, so a test can
            // see that binding moves it up.
            QV_ACTOR* part = QvCreateActor(made.car);
            made.body = Tagged(QvCreateActor(part), 5);
            made.shell = Tagged(QvCreateActor(made.body), 111);
            for (int w = 0; w < kCarWheels; ++w) {
                made.wheels[w] = Tagged(QvCreateActor(made.dummy), static_cast<std::uint32_t>(w + 1));
                // The x position names the owner: wheel 2 of set 1 sits at 12.0. A wheel bound to
                // the wrong set or place therefore shows up in its rest position.
                made.wheels[w]->LocalMatrix.m[3][0] = (set * 10 + w) * kOne;
                made.wheels[w]->LocalMatrix.m[3][1] = -kOne / 2;
                made.wheels[w]->LocalMatrix.m[3][2] = w * kOne;
            }
            // Only sets 0 and 1 are filled; slot 2 stays empty for the test that binds nothing.
            gaCarActorSets[set] = CAR_ACTOR_SET{made.dummy, made.car};
        }
    }

    void TearDown() override
    {
        // The sets hold raw pointers to the actors, so they are cleared before the actors are
        // destroyed and no later test can follow them.
        std::memset(gaCarActorSets, 0, sizeof(gaCarActorSets));
        ObjectsDestructor();
        m_screen.Leave();
    }

    static QV_ACTOR* Tagged(QV_ACTOR* actor, std::uint32_t id)
    {
        actor->uId = id;
        return actor;
    }

    struct Made {
        QV_ACTOR* dummy;
        QV_ACTOR* car;
        QV_ACTOR* body;
        QV_ACTOR* shell;
        QV_ACTOR* wheels[kCarWheels];
    };
    Made m_made[2] = {};
    TestScreen m_screen;
};

TEST_F(BindCarActorsTest, EachSlotHoldsItsOwnSetWhateverTheOrder)
{
    // Slot 1 is bound before slot 0, so a binding that handed out sets in order of the calls would
    // fail.
    for (int slot : {1, 0}) {
        gaCarDynamics[slot].nSlot = static_cast<std::int8_t>(slot);
        BindCarActors(slot, &gaCarDynamics[slot]);
    }
    for (int slot = 0; slot < 2; ++slot) {
        const CAR_DYNAMICS& car = gaCarDynamics[slot];
        const Made& made = m_made[slot];
        EXPECT_EQ(ganCarActorSet[slot], slot);
        // The record stores references rather than pointers, so they are turned back into actors
        // before comparing.
        EXPECT_EQ(ActorOfRef(car.uBodyDummyActor), made.dummy);
        EXPECT_EQ(ActorOfRef(car.uCarActor), made.car);
        EXPECT_EQ(ActorOfRef(car.uBodyActor), made.body);
        EXPECT_EQ(ActorOfRef(car.uShellActor), made.shell);
        EXPECT_EQ(made.body->pParent, made.car) << "the body shell hangs straight under the car actor";
        EXPECT_EQ(made.dummy->pParent, gpWorldActor);
        for (int w = 0; w < kCarWheels; ++w) {
            EXPECT_EQ(ActorOfRef(car.auWheelActor[w]), made.wheels[w]) << slot << " " << w;
            EXPECT_EQ(car.avWheelRest[w].x, (slot * 10 + w) * kOne);
            EXPECT_EQ(car.avWheelRest[w].y, -kOne / 2);
            EXPECT_EQ(car.avWheelRest[w].z, w * kOne);
        }
    }
}

TEST_F(BindCarActorsTest, AnEmptyOrUnknownSetBindsNothing)
{
    // Slot 2 is a valid slot with an empty set: its references stay unset, yet the slot still
    // records set 2 as its own.
    CAR_DYNAMICS& car = gaCarDynamics[2];
    car.nSlot = 2;
    BindCarActors(2, &car);
    EXPECT_EQ(car.uBodyDummyActor, kNoRef);
    EXPECT_EQ(car.uBodyActor, kNoRef);
    EXPECT_EQ(car.auWheelActor[0], kNoRef);
    EXPECT_EQ(ganCarActorSet[2], 2);

    // Capturing starts just before the bad call, so the count covers that call alone. kMaxCars is
    // one past the last slot, and binding it must report once and leave slot 2's entry as it was.
    ReportCapture reports;
    BindCarActors(kMaxCars, &car);
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(ganCarActorSet[2], 2);
}

}  // namespace
