// Collision boxes for static scenery: dummies standing for their children, skipped objects,
// spectator points, the table's capacity, and the attribute bits cleared afterwards.
#include "game/flow/trackobjects.h"

#include "engine/3d/matrixop.h"
#include "engine/3d/model.h"
#include "stagefixture.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

constexpr std::int32_t kOne = 65536;
constexpr std::uint32_t kNeverMovable = 1u << 29;

class TrackObjects : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        ObjectsDestructor();
        m_root = QvCreateWorldActor();
        guObjectActorsFirst = guNumActors;
    }
    void TearDown() override
    {
        ObjectsDestructor();
        StageFixture::TearDown();
    }

    QV_MODEL* Model(std::int32_t halfX, std::int32_t halfY, std::int32_t halfZ)
    {
        QV_MODEL& model = m_models.emplace_back();
        model.Extent = {halfX, halfY, halfZ};
        return &model;
    }

    QV_ACTOR* Actor(QV_ACTOR* parent, std::int32_t type, QV_MODEL* model, std::uint32_t id, QV_VECTOR at = {})
    {
        QV_ACTOR* actor = QvCreateActor(parent);
        QvSetActorModel(actor, type, model);
        actor->uId = id;
        MatrixIdentity(&actor->LocalMatrix);
        actor->LocalMatrix.m[3][0] = at.x;
        actor->LocalMatrix.m[3][1] = at.y;
        actor->LocalMatrix.m[3][2] = at.z;
        return actor;
    }

    void Build()
    {
        guObjectActorsEnd = guNumActors;
        InitialiseTrackObjects();
    }

    QV_ACTOR* m_root = nullptr;
    std::deque<QV_MODEL> m_models;
};

TEST_F(TrackObjects, DummyStandsForEachModelChildWithItsOwnIdAndSize)
{
    QV_ACTOR* dummy = Actor(m_root, QV_ACTOR_DUMMY, nullptr, kNeverMovable | 5, {10 * kOne, 0, 20 * kOne});
    guObjectActorsFirst = guNumActors - 1;
    guObjectActorsEnd = guNumActors;
    for (std::uint32_t id : {7u, 8u, 9u})
        Actor(dummy, QV_ACTOR_MODEL, Model(kOne, static_cast<std::int32_t>(id) * kOne, kOne), id | kNeverMovable);
    InitialiseTrackObjects();
    ASSERT_EQ(gnNumSceneryObjects, 3);
    for (int i = 0; i < 3; ++i) {
        const SCENERY_OBJECT& object = gaSceneryObjects[i];
        const std::uint32_t id = 7u + static_cast<std::uint32_t>(i);
        EXPECT_EQ(object.vCentre.x, 10 * kOne);
        EXPECT_NEAR(object.vCentre.y, static_cast<std::int32_t>(id) * kOne, 256) << "raised by half its height";
        EXPECT_EQ(object.uAttribute, id | kNeverMovable) << "never movable: not soft";
        EXPECT_EQ(object.uIndex, i);
        EXPECT_NEAR(object.avAxis[1].y, kOne, 32);  // normalised in fixed point
    }
}

TEST_F(TrackObjects, MovableFlatAndModellessActorsGetNoBox)
{
    Actor(m_root, QV_ACTOR_MODEL, Model(kOne, kOne, kOne), 2u << 16);
    Actor(m_root, QV_ACTOR_MODEL, Model(kOne, 0, kOne), kNeverMovable);
    Actor(m_root, QV_ACTOR_MODEL, nullptr, kNeverMovable);
    Actor(m_root, QV_ACTOR_MODEL, Model(kOne, kOne, kOne), 3);
    Build();
    ASSERT_EQ(gnNumSceneryObjects, 1);
    EXPECT_EQ(gaSceneryObjects[0].uAttribute, 3u | (1u << 7)) << "a plain static object is soft";
}

TEST_F(TrackObjects, SpectatorPointsStopAtFortyNine)
{
    for (int i = 0; i < 52; ++i)
        Actor(m_root, QV_ACTOR_MODEL, nullptr, 14, {i * kOne, 0, 0});
    Build();
    EXPECT_EQ(gnNumSpectatorPoints, kMaxSpectatorPoints);
    EXPECT_EQ(gaSpectatorPoints[48].x, 48 * kOne);
}

TEST_F(TrackObjects, TableCapacityIsReportedOnceAndKept)
{
    QV_MODEL* model = Model(kOne, kOne, kOne);
    QV_ACTOR* dummy = Actor(m_root, QV_ACTOR_DUMMY, nullptr, kNeverMovable);
    for (int i = 0; i < kMaxSceneryObjects / 2 + 10; ++i)
        Actor(dummy, QV_ACTOR_MODEL, model, kNeverMovable);
    ReportCapture reports;
    Build();
    EXPECT_EQ(gnNumSceneryObjects, kMaxSceneryObjects);
    EXPECT_EQ(reports.Count(), 1);
}

TEST_F(TrackObjects, ResetKeepsOnlyTheKindBits)
{
    QV_ACTOR* actor = Actor(m_root, QV_ACTOR_MODEL, nullptr, 0xFFFFFFFFu);
    ResetObjectFlags();
    EXPECT_EQ(actor->uId, 0x3FFu);
}

}  // namespace
