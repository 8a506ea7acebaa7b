// Impact damage against a small car body: a box of eight vertices 4 long, 1 high and 2 wide
// whose damaged shape is squashed to half its height, and a few single-vertex parts in the
// roles of mirror, window and headlight.
#include "game/car/impactdamage.h"

#include "common/gamedata.h"
#include "engine/3d/actor.h"
#include "engine/3d/model.h"
#include "game/car/carrecords.h"
#include "game/car/damageparts.h"
#include "game/testscreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

namespace {

constexpr std::int32_t kOne = 65536;

struct Vertex {
    float x, y, z;
};

struct Shape {
    std::vector<D3DLVERTEX> vertices;
    std::vector<D3DVECTOR> normals;
    QV_MATERIAL_GROUP group{};
};

// The body's corners in the order of the car's box corners: bottom then top, +x +z first.
std::vector<Vertex> BoxCorners(float hx, float hy, float hz)
{
    std::vector<Vertex> corners;
    for (int k = 0; k < 8; ++k)
        corners.push_back({(k & 2) ? -hx : hx, (k & 4) ? hy : -hy, (k & 1) ? -hz : hz});
    return corners;
}

QV_VECTOR Fixed(const Vertex& v)
{
    return {static_cast<std::int32_t>(v.x * 65536.0f), static_cast<std::int32_t>(v.y * 65536.0f),
            static_cast<std::int32_t>(v.z * 65536.0f)};
}

class ImpactDamageTest : public testing::Test {
protected:
    // Attributes and their slots in the damage tables: 6 the body in slot 0, and so on.
    static constexpr std::uint32_t kBody = 6;
    static constexpr std::uint32_t kMirror = 7;  // slot 1, a window as well
    static constexpr std::uint32_t kWindow = 8;
    static constexpr std::uint32_t kHeadlight = 14;

    void SetUp() override
    {
        m_screen.Enter();
        ObjectsDestructor();
        gpHorizonActor = nullptr;
        QV_ACTOR* root = QvCreateWorldActor();
        m_body = QvCreateActor(root);
        QvSetActorModel(m_body, QV_ACTOR_DUMMY, nullptr);
        std::memset(&m_gameData, 0, sizeof(m_gameData));
        m_saved = gpGame_Data;
        gpGame_Data = &m_gameData;
        ClearAllCarRecords();
        std::memset(gaDamage, 0, sizeof(gaDamage));
        gnNumMechCars = 1;
        gboMediumDetailCar = 0;
        m_car = &gaCarDynamics[0];
        m_car->uBodyActor = RefOfActor(m_body);
        m_car->mCar.m[0][0] = m_car->mCar.m[1][1] = m_car->mCar.m[2][2] = kOne;
        ResetCarWobble(0);
    }

    void TearDown() override
    {
        // The drawn shapes point into this test's vertices, which go with it: a later test's
        // publishing of the meshes must find none, as a stage start's damage set-up leaves them.
        ForgetDrawnShapes();
        ObjectsDestructor();
        // The damage parts and the drawn shapes point into this test's shapes, which go with it.
        std::memset(gaDamage, 0, sizeof(gaDamage));
        ForgetDrawnShapes();
        gpGame_Data = m_saved;
        gboMediumDetailCar = 0;
        m_screen.Leave();
    }

    QV_MATERIAL_GROUP* Group(const std::vector<Vertex>& at, int material)
    {
        Shape& shape = m_shapes.emplace_back();
        for (const Vertex& v : at) {
            D3DLVERTEX vertex{};
            vertex.x = v.x;
            vertex.y = v.y;
            vertex.z = v.z;
            vertex.tu = static_cast<float>(material);
            shape.vertices.push_back(vertex);
            shape.normals.push_back(D3DVECTOR{0.0f, 1.0f, 0.0f});
        }
        shape.group.nTexture = material;
        shape.group.uNumVertices = static_cast<std::uint32_t>(at.size());
        shape.group.pVertices = shape.vertices.data();
        shape.group.pNormals = shape.normals.data();
        return &shape.group;
    }

    // A part whose drawn shape starts undamaged; its damaged shape has its own material.
    void AddPart(std::uint32_t attribute, const std::vector<Vertex>& whole, const std::vector<Vertex>& dented)
    {
        QV_ACTOR* child = QvCreateActor(m_body);
        child->uId = attribute;
        QV_MODEL* model = QvCreateModel();
        model->Detail[0].pFirstGroup = Group(whole, 1);
        model->Detail[1].pFirstGroup = Group(dented, 2);
        model->Detail[2].pFirstGroup = Group(whole, 1);
        QvSetActorModel(child, QV_ACTOR_MODEL, model);
    }

    void AddBody()
    {
        std::vector<Vertex> dented = BoxCorners(2.0f, 0.25f, 1.0f);
        AddPart(kBody, BoxCorners(2.0f, 0.5f, 1.0f), dented);
        InitialiseDamage();
        m_car->boDamageApplies = 1;
    }

    // The drawn position of a vertex of a part (the groups of a part hold one shape each here),
    // as the display shows it.
    QV_VECTOR Drawn(int part, int vertex) const
    {
        PublishCarMeshes();
        const D3DLVERTEX& v = DamageGroup(gaDamage[0].pWorking[part])->pVertices[vertex];
        return Fixed({v.x, v.y, v.z});
    }

    std::int32_t Hit(double blow, Vertex at, int* smash = nullptr)
    {
        m_car->vImpulseAccel = {static_cast<std::int32_t>(blow * kOne), 0, 0};
        m_car->vImpactPoint = Fixed(at);
        int kind = 9;
        const std::int32_t amount = ApplyImpactDamage(m_car, &kind);
        if (smash != nullptr)
            *smash = kind;
        return amount;
    }

    std::uint8_t& BonusByte(int byte) { return m_gameData.auBonus[byte - 35]; }

    GAME_DATA m_gameData;
    GAME_DATA* m_saved = nullptr;
    QV_ACTOR* m_body = nullptr;
    CAR_DYNAMICS* m_car = nullptr;
    std::deque<Shape> m_shapes;
    TestScreen m_screen;
};

TEST_F(ImpactDamageTest, TheAmountGrowsWithTheBlowFromItsFloorToFullDamage)
{
    AddBody();
    struct Case {
        double blow;
        bool noDamageOption;
        double amount;
        int smash;  // 9 = left as the caller started it
    };
    const Case cases[] = {
        {0x2600 / 65536.0, false, 0.0, 0},  // below the floor: no smash, whatever the options
        {0x2640 / 65536.0, true, 0.0, 9},   // at the floor: the damage path, with nothing to bend
        {0.5, true, (0.5 - 0.149) / 1.044, 9},
        {1.2, true, 1.0, 9},
        {3.0, true, 1.0, 9},
        {0.5, false, (0.5 - 0.149) / 1.044, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blow);
        BonusByte(38) = c.noDamageOption ? 1 << 4 : 0;
        int smash = 0;
        EXPECT_NEAR(Hit(c.blow, {0.0f, 0.0f, 0.0f}, &smash), c.amount * kOne, 100);
        EXPECT_EQ(smash, c.smash);
    }
}

// Only vertices within a unit of the impact move, the nearest most; the part's damage is the
// mean weight that moved, its hit the mean weight that reached it.
TEST_F(ImpactDamageTest, AnImpactBendsTheVerticesNearItByTheirDistance)
{
    AddBody();
    struct Case {
        const char* what;
        Vertex at;
        double blow;
        int vertex;
        double dropped;  // of that vertex's height toward the damaged 0.25
    };
    const Case cases[] = {
        {"full blow on the front top corner", {2.0f, 0.5f, 1.0f}, 2.0, 4, 0.25},
        {"half blow on the front top corner", {2.0f, 0.5f, 1.0f}, 0.149 + 0.522, 4, 0.125},
        {"a corner 0.99 away", {2.0f, 0.5f, 0.01f}, 2.0, 4, 0.25 * (1.0 - 0.99 * 0.99)},
        {"the rear of the car", {2.0f, 0.5f, 1.0f}, 2.0, 6, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RepairCarMeshes(m_car);
        Hit(c.blow, c.at);
        EXPECT_NEAR(0.5 - static_cast<double>(Drawn(0, c.vertex).y) / kOne, c.dropped, 0.002);
        EXPECT_EQ(Drawn(0, 6).y, kOne / 2) << "the rear top corner is four units away";
    }
    RepairCarMeshes(m_car);
    Hit(2.0, {2.0f, 0.5f, 1.0f});
    EXPECT_NEAR(gaDamage[0].PartDamage[0], kOne / 8, 16) << "one vertex of eight moved the whole way";
    EXPECT_NEAR(gaDamage[0].PartHit[0], kOne / 8, 16);
}

// The main thread draws the model while ticks run: a tick's dent reaches the model only when the
// display publishes it, between ticks.
TEST_F(ImpactDamageTest, ADentReachesTheDrawnModelOnlyWhenTheDisplayPublishesIt)
{
    AddBody();
    const D3DLVERTEX& model = DamageGroup(gaDamage[0].pWorking[0])->pVertices[4];
    Hit(2.0, {2.0f, 0.5f, 1.0f});
    EXPECT_EQ(model.y, 0.5f) << "untouched while the tick runs";
    PublishCarMeshes();
    EXPECT_EQ(model.y, 0.25f);
}

TEST_F(ImpactDamageTest, RepeatedImpactsBendFurtherButNeverPastTheDamagedShape)
{
    AddBody();
    std::int32_t last = Drawn(0, 4).y;
    std::int32_t lastDamage = 0;
    for (int hit = 0; hit < 8; ++hit) {
        Hit(0.6, {1.6f, 0.5f, 0.6f});
        const std::int32_t now = Drawn(0, 4).y;
        EXPECT_LE(now, last) << "hit " << hit;
        EXPECT_GE(now, kOne / 4) << "hit " << hit;
        EXPECT_GE(gaDamage[0].PartDamage[0], lastDamage);
        last = now;
        lastDamage = gaDamage[0].PartDamage[0];
    }
    EXPECT_EQ(last, kOne / 4) << "the corner reached its damaged shape";
    EXPECT_LE(gaDamage[0].PartDamage[0], kOne);
}

TEST_F(ImpactDamageTest, SmashedPartsReportTheirKindOnceAndShowTheirDamagedLook)
{
    AddPart(kBody, BoxCorners(2.0f, 0.5f, 1.0f), BoxCorners(2.0f, 0.25f, 1.0f));
    AddPart(kMirror, {{1.0f, 0.5f, 1.0f}}, {{1.0f, 0.4f, 1.0f}});
    AddPart(kWindow, {{-1.0f, 0.5f, 1.0f}}, {{-1.0f, 0.4f, 1.0f}});
    AddPart(kHeadlight, {{2.0f, 0.0f, 0.5f}}, {{1.9f, 0.0f, 0.5f}});
    InitialiseDamage();
    struct Case {
        Vertex at;
        int smash;
        int part;
    };
    const Case cases[] = {
        {{1.0f, 0.5f, 1.0f}, SMASH_MIRROR, 1},
        {{1.0f, 0.5f, 1.0f}, SMASH_NONE, 1},  // smashed already
        {{-1.0f, 0.5f, 1.0f}, SMASH_WINDOW, 2},
        {{2.0f, 0.0f, 0.5f}, SMASH_HEADLIGHT, 8},
    };
    for (const Case& c : cases) {
        int smash = 0;
        Hit(2.0, c.at, &smash);
        EXPECT_EQ(smash, c.smash) << c.part;
        EXPECT_EQ(gaDamage[0].PartSmashed[c.part], 1);
        PublishCarMeshes();
        EXPECT_EQ(DamageGroup(gaDamage[0].pWorking[c.part])->pVertices[0].tu, 2.0f) << "the damaged texture place";
        EXPECT_EQ(DamageGroup(gaDamage[0].pWorkingSwap[c.part])->pGroup->nTexture, 2) << "the damaged material";
    }
}

TEST_F(ImpactDamageTest, TheWobbleModesShakeInsteadOfDentingAndTheNoDamageOptionDoesNeither)
{
    struct Case {
        const char* what;
        std::uint8_t bonus;
        int carWobble;
        double blow;
        std::int32_t shake;
    };
    const Case cases[] = {
        {"wobble option, a big blow", 1 << 0, 0, 1.0, kOne},
        {"the car's own wobble, a small blow", 0, 1, 0.3, 2 * static_cast<std::int32_t>((0.3 - 0.149) / 1.044 * kOne)},
        {"no-damage option", 1 << 4, 0, 1.0, 0},
    };
    AddBody();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BonusByte(38) = c.bonus;
        m_car->boWobble = c.carWobble;
        ResetCarWobble(0);
        EXPECT_GT(Hit(c.blow, {2.0f, 0.5f, 1.0f}), 0);
        EXPECT_EQ(Drawn(0, 4).y, kOne / 2) << "nothing dented";
        EXPECT_EQ(gaDamage[0].PartDamage[0], 0);
        EXPECT_NEAR(gaCarWobble[0].nShake, c.shake, 64);
        EXPECT_EQ(gaCarWobble[0].boShake, c.shake != 0);
    }
}

// A replay restore shapes the car from each part's damage alone: the straight blend between
// its two shapes.
TEST_F(ImpactDamageTest, RestoreRebuildsTheDrawnShapesFromTheDamage)
{
    AddBody();
    Hit(2.0, {2.0f, 0.5f, 1.0f});
    gaDamage[0].PartDamage[0] = kOne / 2;
    RestoreCarMeshes(m_car);
    for (int vertex : {0, 4, 6})
        EXPECT_NEAR(std::abs(Drawn(0, vertex).y), kOne * 3 / 8, 2) << vertex;

    m_car->boDamageApplies = 0;
    RestoreCarMeshes(m_car);
    EXPECT_EQ(Drawn(0, 4).y, kOne / 2);
    EXPECT_EQ(gaDamage[0].PartDamage[0], 0);
}

TEST_F(ImpactDamageTest, MediumDetailCarsTakeTheirSideAndEndHitsFromTheQuadrants)
{
    gboMediumDetailCar = 1;
    AddBody();
    DAMAGE& damage = gaDamage[0];
    ASSERT_LT(damage.uSideAPart, kDamageParts);
    Hit(2.0, {2.0f, 0.5f, 1.0f});
    // Vertex 4 (x > 0, z > 0, quadrant 0) took weight 1.0; two vertices a quadrant.
    EXPECT_EQ(damage.PartHit[damage.uFrontPart], kOne / 4);
    EXPECT_EQ(damage.PartHit[damage.uSideAPart], kOne / 4);
    EXPECT_EQ(damage.PartHit[damage.uSideBPart], 0);
    EXPECT_EQ(damage.PartHit[damage.uRearPart], 0);
}

// The shell keeps its bent shape in the damage record; its drawn vertices are that shape pulled
// 0.3 toward the viewer.
TEST_F(ImpactDamageTest, TheShellBendsInTheRecordAndIsDrawnPulledTowardTheViewer)
{
    AddPart(111, {{0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}}, {{0.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f}});
    InitialiseDamage();
    m_car->boDamageApplies = 1;
    const int shell = gaDamage[0].nShellPart;
    ASSERT_EQ(shell, 0);
    Hit(2.0, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(gaDamage[0].ShellVertex[0][1], kOne / 2);
    EXPECT_EQ(Drawn(shell, 0).y, kOne) << "the drawn shell is left to the pull";
    const QV_VECTOR viewer{0, 10 * kOne, 0};
    PublishCarMeshes();
    PullCarPartTowardPoint(0, &viewer);
    EXPECT_NEAR(Drawn(shell, 0).y, kOne / 2 + kOne * 3 / 10, 32);
}

}  // namespace
