// Collision boxes for static scenery: dummies standing for their children, skipped objects,
// spectator points, the table's capacity, and the attribute bits cleared afterwards.
#include "game/flow/trackobjects.h"

#include "engine/3d/c3d_fake.h"
#include "engine/3d/matrixop.h"
#include "engine/3d/model.h"
#include "game/car/carmaths.h"
#include "game/car/knockobjects.h"
#include "game/car/movingscenery.h"
#include "game/flow/stagefiles.h"
#include "mkdata/c3d.h"
#include "mkdata/stage.h"
#include "stagefixture.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <deque>
#include <limits>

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
    // The tables go empty with the actors they point at, as the next stage's set-up empties them.
    void TearDown() override
    {
        ObjectsDestructor();
        InitialiseTrackObjects();
        InitialiseMovableObjects();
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

namespace {

constexpr std::uint32_t kMovable(std::uint32_t value)
{
    return value << 16;
}

class MovableObjects : public TrackObjects {
protected:
    void Build()
    {
        guObjectActorsEnd = guNumActors;
        InitialiseMovableObjects();
    }
};

// The movable value of the id picks the mass class and the mass the inertia is taken from; the
// top six bits of the id are the faces it may rest on; kinds past 17 count as 0.
TEST_F(MovableObjects, EachMovableObjectGetsItsMassRestFacesAndInertia)
{
    struct Case {
        std::uint32_t id;
        int massClass;
        std::uint8_t restFaces;
        std::uint16_t kind;
        std::int32_t mass;  // for the inertia
    };
    const Case cases[] = {
        {kMovable(1) | 5, 2, 0, 5, 5000},
        {kMovable(2) | (1u << 30) | 17, 1, 0x02, 17, 100},
        {kMovable(3) | (1u << 31) | (1u << 28) | 20, 0, 0x09, 0, 100},
    };
    for (const Case& c : cases)
        Actor(m_root, QV_ACTOR_MODEL, Model(kOne / 2, kOne, kOne / 4), c.id, {10 * kOne, 0, 20 * kOne});
    Build();
    ASSERT_EQ(gnNumMovingObjects, 3);
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        const MOVING_OBJECT& object = gaMovingObjects[i];
        EXPECT_EQ(MovingObjectMassClass(object), c.massClass);
        EXPECT_EQ(object.uRestFaces, c.restFaces);
        EXPECT_EQ(MovingObjectKind(object), c.kind);
        EXPECT_EQ(object.uKindIndex >> kObjectIndexShift, i);
        EXPECT_EQ(MovingObjectState(object), MOVING_OBJECT_AT_REST);
        EXPECT_EQ(object.vHalfSize.y, kOne);
        EXPECT_NEAR(object.vCentre.y, kOne, 32) << "raised by half its height (rows normalised in fixed point)";
        EXPECT_EQ(object.vOrigin.z, 20 * kOne);
        EXPECT_EQ(ActorOfRef(object.uActor)->uDrawMask, 1);
        // About x the other two sizes are 2.0 and 0.5: 1 / ((4 + 0.25) x m / 12).
        EXPECT_NEAR(object.anInvInertia[0], 12.0 / (4.25 * c.mass) * kOne, 2);
    }
}

// The collision code measures a car against an object's centre, axes and corners in 32 bits. An
// object file's objects that lie beyond the world's edge (a school's cone near -2^31), are turned
// by a row too long to be normalised, or are larger than any object (a model's extent near 2^30,
// or a large one at a large scale) are reported by their place in the file and left without
// collision, neither scenery boxes nor knock-able nor moving scenery; the file's sound objects,
// a large one on the world's corner among them, keep theirs.
TEST_F(MovableObjects, ADamagedObjectFilesFarHugeAndUnturnedObjectsAreLeftWithoutCollision)
{
    constexpr std::int32_t kEdge = 16384 * kOne;
    constexpr std::int32_t kFar = std::numeric_limits<std::int32_t>::min() + 5;
    constexpr std::uint8_t kGrey[4] = {128, 128, 128, 255};
    C3dModelSpec file;
    file.shapes.push_back(MakeC3dBox("BOX", QV_VECTOR{kOne, kOne, kOne}, -1, kGrey));
    file.shapes.push_back(MakeC3dBox("LARGE", QV_VECTOR{49 * kOne, 49 * kOne, 49 * kOne}, -1, kGrey));
    C3dShapeSpec huge = MakeC3dBox("HUGE", QV_VECTOR{kOne, kOne, kOne}, -1, kGrey);
    huge.extent.y = 1 << 30;
    file.shapes.push_back(huge);
    auto object = [&file](std::uint16_t shape, std::uint32_t id, QV_MATRIX matrix) {
        C3dObjectSpec spec;
        spec.matrix = matrix;
        spec.id = id;
        spec.levels = {shape};
        file.objects.push_back(spec);
    };
    object(0, kNeverMovable, C3dPlacement(5 * kOne, 0, 5 * kOne));
    object(2, kNeverMovable, C3dPlacement(0, 0, 0));
    object(0, kNeverMovable, C3dPlacement(kFar, 0, 0));
    object(0, kNeverMovable, C3dPlacement(0, 0, kEdge + 1));
    QV_MATRIX scaled = C3dPlacement(0, 0, 0);
    scaled.m[0][0] = 64 * kOne;
    object(1, kNeverMovable, scaled);
    QV_MATRIX unturned = C3dPlacement(0, 0, 0);
    unturned.m[1][2] = 12285 * kOne;
    object(0, kNeverMovable, unturned);
    object(1, kNeverMovable, C3dPlacement(kEdge, -kEdge, kEdge));
    object(0, kMovable(3) | 13, C3dPlacement(kFar, 0, kFar));
    object(2, kMovable(1), C3dPlacement(kOne, 0, kOne));
    object(0, kMovable(3) | 13, C3dPlacement(kOne, 0, kOne));
    FakeC3dServices services;
    LoadObjectFile(Write("s.obj", WriteC3d(file)));
    ASSERT_EQ(guNumActors - guObjectActorsFirst, file.objects.size());
    ReportCapture reports;
    guObjectActorsEnd = guNumActors;
    InitialiseTrackObjects();
    InitialiseMovableObjects();
    const char* const refused[] = {
        "Object 1 is larger than any object: nothing collides with it",
        "Object 2 lies beyond the world's edge: nothing collides with it",
        "Object 3 lies beyond the world's edge",
        "Object 4 is larger than any object",
        "Object 5 is turned by no rotation: nothing collides with it",
        "Object 7 lies beyond the world's edge",
        "Object 8 is larger than any object",
    };
    for (const char* report : refused)
        EXPECT_TRUE(reports.Has(report)) << report << "\n" << reports.Text();
    EXPECT_EQ(reports.Count(), static_cast<int>(std::size(refused))) << reports.Text();
    ASSERT_EQ(gnNumSceneryObjects, 2);
    EXPECT_EQ(gaSceneryObjects[0].vCentre.x, 5 * kOne);
    EXPECT_EQ(gaSceneryObjects[1].vCentre.x, kEdge);
    ASSERT_EQ(gnNumMovingObjects, 1);
    EXPECT_EQ(gaMovingObjects[0].vCentre.x, kOne);
    EXPECT_EQ(gnNumMovingScenery, 0);
}

// Each kind is as large as its own arithmetic holds: a static object's footprint keeps its corners
// within about 256 units of its centre, a knock-able object's inertia sums the squares of two sizes
// in 32 bits. A long fence or wall gets its box; a box tilted so that its footprint outreaches its
// half diagonal does not.
TEST_F(MovableObjects, EachKindIsAsLargeAsItsOwnArithmeticHolds)
{
    // Pitched an eighth of a turn and rolled an eighth about its own x axis: a cube whose half
    // diagonal is 242 units stands 310 units out along both footprint axes.
    QV_ACTOR* tilted = Actor(m_root, QV_ACTOR_MODEL, Model(140 * kOne, 140 * kOne, 140 * kOne), kNeverMovable);
    constexpr std::int32_t kRoot = 46341;  // 0.7071
    const QV_VECTOR rows[3] = {{kRoot, kRoot, 0}, {-kOne / 2, kOne / 2, kRoot}, {kOne / 2, -kOne / 2, kRoot}};
    WriteMatrixRows(&tilted->LocalMatrix, rows, QV_VECTOR{});
    struct Case {
        QV_MODEL* model;
        std::uint32_t id;
        bool kept;
    };
    const Case cases[] = {
        {Model(75 * kOne, kOne, kOne), kNeverMovable, true},
        {Model(kOne, kOne, 255 * kOne), kNeverMovable, true},
        {Model(kOne, kOne, 257 * kOne), kNeverMovable, false},
        {Model(182 * kOne, 182 * kOne, kOne), kNeverMovable, false},
        {Model(75 * kOne, kOne, kOne), kMovable(2), true},
        {Model(90 * kOne, 5 * kOne, kOne), kMovable(2), true},
        {Model(91 * kOne, 5 * kOne, kOne), kMovable(2), false},
    };
    for (const Case& c : cases)
        Actor(m_root, QV_ACTOR_MODEL, c.model, c.id);
    ReportCapture reports;
    guObjectActorsEnd = guNumActors;
    InitialiseTrackObjects();
    InitialiseMovableObjects();
    EXPECT_TRUE(reports.Has("Object 0 is larger than any object: nothing collides with it")) << reports.Text();
    int statics = 0;
    int knockables = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const bool refused = reports.Has(QvFormatString("Object %zu is larger than any object", i + 1));
        EXPECT_EQ(refused, !c.kept) << "object " << i + 1 << "\n" << reports.Text();
        if (!c.kept)
            continue;
        if (c.id == kNeverMovable) {
            ASSERT_LT(statics, gnNumSceneryObjects);
            EXPECT_EQ(gaSceneryObjects[statics].pActor->pModel, c.model) << "object " << i + 1;
            ++statics;
        } else {
            ASSERT_LT(knockables, gnNumMovingObjects);
            EXPECT_EQ(gaMovingObjects[knockables].vHalfSize.x, c.model->Extent.x) << "object " << i + 1;
            ++knockables;
        }
    }
    EXPECT_EQ(gnNumSceneryObjects, statics);
    EXPECT_EQ(gnNumMovingObjects, knockables);
}

TEST_F(MovableObjects, AMovableObjectWithoutSizeAcrossAnAxisBecomesMovingScenery)
{
    MOVING_SCENERY record{};
    record.nKind = MOVING_SCENERY_CIRCLE_UP;
    record.nPeriod = 4;
    record.nX = 3 * kOne;
    record.nZ = 4 * kOne;
    MovingScenery_Load(Write("s.moj", mkdata::MakeMovingSceneryFile(std::span(&record, 1))));
    QV_ACTOR* flag = Actor(m_root, QV_ACTOR_MODEL, Model(kOne, kOne, 0), kMovable(1), {3 * kOne, 0, 4 * kOne});
    Actor(m_root, QV_ACTOR_MODEL, Model(kOne, kOne, kOne), kMovable(1));
    Build();
    EXPECT_EQ(gnNumMovingObjects, 1);
    EXPECT_EQ(gaMovingSceneryState[0].apActor[0], flag);
    EXPECT_EQ(MovingScenery_Check(), 1);
    gnNumMovingScenery = 0;
}

TEST_F(MovableObjects, AThinObjectCannotTurnAboutItsLongAxis)
{
    Actor(m_root, QV_ACTOR_MODEL, Model(kOne, 100, 100), kMovable(3));
    ReportCapture reports;
    Build();
    ASSERT_EQ(gnNumMovingObjects, 1);
    EXPECT_EQ(gaMovingObjects[0].anInvInertia[0], 0);
    EXPECT_GT(gaMovingObjects[0].anInvInertia[1], 0);
    EXPECT_EQ(reports.Count(), 1);
}

TEST_F(MovableObjects, TheFiveHundredthIsTheLastAndTheRestStayPutWithAReport)
{
    QV_MODEL* model = Model(kOne, kOne, kOne);
    for (int i = 0; i < kMaxMovingObjects + 3; ++i)
        Actor(m_root, QV_ACTOR_MODEL, model, kMovable(2));
    ReportCapture reports;
    Build();
    EXPECT_EQ(gnNumMovingObjects, kMaxMovingObjects);
    EXPECT_TRUE(reports.Has("Maximum number of movable objects reached, some objects will not be movable"));
}

TEST_F(MovableObjects, OnAReversedStageKnockableObjectsStandTurnedRound)
{
    SetBonus(37, 3, true);
    QV_ACTOR* cone = Actor(m_root, QV_ACTOR_MODEL, Model(kOne, kOne, kOne), kMovable(3), {5 * kOne, 0, 0});
    QV_ACTOR* post = Actor(m_root, QV_ACTOR_MODEL, Model(kOne, kOne, kOne), kNeverMovable, {6 * kOne, 0, 0});
    Build();
    InitialiseTrackObjects();
    EXPECT_EQ(cone->LocalMatrix.m[0][0], -kOne);
    EXPECT_EQ(cone->FileMatrix.m[0][0], -kOne);
    EXPECT_EQ(cone->LocalMatrix.m[3][0], 5 * kOne) << "in the same place";
    EXPECT_NEAR(gaMovingObjects[0].avRow[0].x, -kOne, 32);
    EXPECT_EQ(post->LocalMatrix.m[0][0], kOne);
}

TEST_F(MovableObjects, StaticObjectsGetTheirFootprint)
{
    Actor(m_root, QV_ACTOR_MODEL, Model(2 * kOne, kOne, kOne / 2), kNeverMovable, {0, 0, 0});
    guObjectActorsEnd = guNumActors;
    InitialiseTrackObjects();
    ASSERT_EQ(gnNumSceneryObjects, 1);
    SCENERY_OBJECT_NODE node{};
    node.pObject = &gaSceneryObjects[0];
    SetSceneryFootprint(&node, {4 * kOne, 2 * kOne, kOne});
    EXPECT_NEAR(node.Footprint.nExtent1, 2 * kOne, 80);
    EXPECT_NEAR(node.Footprint.nExtent2, kOne / 2, 80);
    EXPECT_NEAR(node.Footprint.nTop, kOne >> kFootprintShift, 1);
    EXPECT_EQ(node.Footprint.nRadius, Length(QV_VECTOR{2 * kOne, kOne, kOne / 2}));
}

}  // namespace
