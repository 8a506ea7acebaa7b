/*
 * Checks how a car's damage record is built from its model, carried between stages and shown by
 * the debug display. Each test hangs small hand-made parts on the body actor, then calls
 * InitialiseDamage, which sorts them by attribute, measures their boxes and links their drawn,
 * damaged and undamaged shapes. The record keeps references to those shapes, so the fixture holds
 * them for the whole test and clears the record when it ends. Refused parts are recognised by the
 * text written to stderr and by an empty reference in their slot.
 */
#include "game/car/damageparts.h"

#include "common/gamedata.h"
#include "engine/3d/actor.h"
#include "engine/3d/line.h"
#include "engine/3d/model.h"
#include "engine/sys/destruct.h"
#include "game/car/carrieddamage.h"
#include "game/car/impactdamage.h"
#include "game/testscreen.h"
#include "host/win32/keyboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>

namespace {

constexpr std::int32_t kOne = 65536;

// One material group of one shape, with vertices along x at the given distances.
struct Shape {
    // The group holds bare pointers into the two vectors, so they must not grow once it has been
    // filled in.
    std::vector<D3DLVERTEX> vertices;
    std::vector<D3DVECTOR> normals;
    QV_MATERIAL_GROUP group{};
};

class DamagePartsTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_screen.Enter();
        QvBuildTrigTables();
        // Objects left by an earlier test go first; the world actor and the body are then created
        // in an empty actor table.
        ObjectsDestructor();
        gpHorizonActor = nullptr;
        m_root = QvCreateWorldActor();
        m_body = QvCreateActor(m_root);
        QvSetActorModel(m_body, QV_ACTOR_DUMMY, nullptr);
        std::memset(&m_gameData, 0, sizeof(m_gameData));
        m_saved = gpGame_Data;
        gpGame_Data = &m_gameData;
        ClearAllCarRecords();
        std::memset(gaDamage, 0, sizeof(gaDamage));
        gnNumMechCars = 1;
        gboMediumDetailCar = 0;
        // The car refers to its body by actor slot plus one, so the table is searched for the slot
        // the body was given.
        for (int slot = 0; slot < MAXACTORS; ++slot)
            if (gpActors[slot] == m_body)
                gaCarDynamics[0].uBodyActor = static_cast<QvRef>(slot + 1);
    }

    void TearDown() override
    {
        // The actors go before the shapes they draw. gpGame_Data gets its saved pointer back, as
        // m_gameData ends with the test.
        ObjectsDestructor();
        // The damage parts and the drawn shapes point into this test's shapes, which go with it.
        std::memset(gaDamage, 0, sizeof(gaDamage));
        ForgetDrawnShapes();
        gpGame_Data = m_saved;
        m_screen.Leave();
    }

    QV_MATERIAL_GROUP* MakeGroup(std::vector<float> xs, int material)
    {
        // A deque, because its elements keep their addresses as it grows; earlier groups are
        // already linked into models by address.
        Shape& shape = m_shapes.emplace_back();
        for (float x : xs) {
            D3DLVERTEX v{};
            v.x = x;
            // With y at x / 2 and z at -x, each axis has its own value, so a mix-up of axes shows
            // in the results.
            v.y = x / 2;
            v.z = -x;
            shape.vertices.push_back(v);
            shape.normals.push_back(D3DVECTOR{0.0f, 1.0f, 0.0f});
        }
        shape.group.nTexture = material;
        shape.group.uNumVertices = static_cast<std::uint32_t>(xs.size());
        // Taken after the loop: adding vertices can move the vector's storage and would leave an
        // earlier pointer dangling.
        shape.group.pVertices = shape.vertices.data();
        shape.group.pNormals = shape.normals.data();
        return &shape.group;
    }

    // A child of the body with three shapes: drawn, damaged, undamaged.
    QV_ACTOR* AddPart(std::uint32_t attribute, std::vector<float> drawn, std::vector<float> damaged,
                      std::vector<float> undamaged, int damagedMaterial = 0)
    {
        // The attribute goes into uId, and a part's place in the tables is that number less 6. The
        // three detail levels carry the shapes, not three viewing distances.
        QV_ACTOR* child = QvCreateActor(m_body);
        child->uId = attribute;
        QV_MODEL* model = QvCreateModel();
        model->Detail[0].pFirstGroup = MakeGroup(drawn, 0);
        model->Detail[1].pFirstGroup = MakeGroup(damaged, damagedMaterial);
        model->Detail[2].pFirstGroup = MakeGroup(undamaged, 0);
        QvSetActorModel(child, QV_ACTOR_MODEL, model);
        return child;
    }

    GAME_DATA m_gameData;
    GAME_DATA* m_saved = nullptr;
    QV_ACTOR* m_root = nullptr;
    QV_ACTOR* m_body = nullptr;
    std::deque<Shape> m_shapes;
    TestScreen m_screen;
};

TEST_F(DamagePartsTest, PartsAreTheBodysModelChildrenFromAttributeSix)
{
    AddPart(6, {1, 2}, {1, 2}, {1, 2});
    AddPart(7, {-1, 3}, {-1, 3}, {-1, 3});
    // Its attribute is in range, but it has no model, so it is not counted.
    QV_ACTOR* dummy = QvCreateActor(m_body);
    dummy->uId = 8;
    QvSetActorModel(dummy, QV_ACTOR_DUMMY, nullptr);
    // 5 lies just below the first part attribute and 112 just above the shell's 111, so neither is
    // taken.
    AddPart(5, {1}, {1}, {1});
    AddPart(112, {1}, {1}, {1});
    InitialiseDamage();
    const DAMAGE& damage = gaDamage[0];
    EXPECT_EQ(damage.nNoOfParts, 2);
    EXPECT_EQ(damage.nShellPart, -1);
    // The whole shared out evenly over the parts: two parts give a half each.
    EXPECT_EQ(damage.PartShare, kOne / 2);
    // The second car part's drawn box runs from -1 to 3 along x.
    EXPECT_EQ(damage.PartCentre[1][0], kOne);
    EXPECT_EQ(damage.PartHalfSize[1][0], 2 * kOne);
    EXPECT_EQ(damage.BrakeEfficiency, kOne);
    EXPECT_EQ(damage.uFrontPart, 7);
    // 0x1999 is about 0.1.
    EXPECT_EQ(damage.SmashThreshold[8], 0x1999);
    EXPECT_EQ(damage.SmashThreshold[11], 0);
}

TEST_F(DamagePartsTest, ShellMetFirstTakesIndexZeroAndKeepsItsVertices)
{
    AddPart(111, {1, 2, 3}, {1, 2, 3}, {1, 2, 3});
    InitialiseDamage();
    const DAMAGE& damage = gaDamage[0];
    // Attribute 111 marks the reflection shell. It counts as a part, but its index comes from the
    // parts met so far and not from its attribute, which would give 105.
    EXPECT_EQ(damage.nShellPart, 0);
    EXPECT_EQ(damage.nNoOfParts, 1);
    EXPECT_EQ(damage.ShellVertex[2][0], 3 * kOne);
    EXPECT_EQ(damage.ShellVertex[2][2], -3 * kOne);
}

// Parts the tables cannot hold are refused, and parts with nothing to draw are skipped.
TEST_F(DamagePartsTest, PartsBeyondTheTablesOrWithoutVerticesAreLeftOut)
{
    AddPart(6, {1}, {1}, {1});
    // Attribute 40 gives index 34, the number named in the report.
    AddPart(40, {1}, {1}, {1});
    // An empty drawn shape leaves slot 1 without a reference, though the other two shapes have a
    // vertex.
    AddPart(7, {}, {1}, {1});
    testing::internal::CaptureStderr();
    InitialiseDamage();
    std::string reports = testing::internal::GetCapturedStderr();
    EXPECT_NE(reports.find("Car part 34 beyond the damage tables refused"), std::string::npos);
    EXPECT_EQ(gaDamage[0].nNoOfParts, 1);
    EXPECT_EQ(gaDamage[0].pWorking[1], kNoRef);
}

// The damage walks step through a part's three shapes together and the shell's vertices fill a
// table of a hundred: a part whose shapes differ, or a larger shell, is refused whole.
TEST_F(DamagePartsTest, PartsWhoseShapesDifferAndShellsTooLargeAreRefused)
{
    AddPart(6, {1, 2}, {1}, {1, 2});
    // One vertex more than the shell table of a hundred can hold.
    const std::vector<float> many(101, 1.0f);
    AddPart(111, many, many, many);
    AddPart(7, {1}, {1}, {1});
    testing::internal::CaptureStderr();
    InitialiseDamage();
    std::string reports = testing::internal::GetCapturedStderr();
    EXPECT_NE(reports.find("Car part 0 refused: its three shapes differ in their vertices"), std::string::npos);
    EXPECT_NE(reports.find("Reflection shell with more vertices than the damage record holds refused"),
              std::string::npos);
    const DAMAGE& damage = gaDamage[0];
    EXPECT_EQ(damage.nNoOfParts, 1);
    EXPECT_EQ(damage.nShellPart, -1);
    EXPECT_EQ(damage.pWorking[0], kNoRef);
    // The good part keeps slot 1 although slot 0 stays empty: a refusal does not shift the later
    // parts down.
    EXPECT_NE(damage.pWorking[1], kNoRef);
}

TEST_F(DamagePartsTest, NoPartsIsReportedAndShareIsZero)
{
    testing::internal::CaptureStderr();
    InitialiseDamage();
    std::string reports = testing::internal::GetCapturedStderr();
    EXPECT_NE(reports.find("nNoOfParts is 0"), std::string::npos);
    // A share of one divided by the number of parts has no value for none, so 0 stands in its
    // place.
    EXPECT_EQ(gaDamage[0].PartShare, 0);
}

TEST_F(DamagePartsTest, SwapGroupsStopAtTheFirstMaterialChange)
{
    QV_ACTOR* part = AddPart(6, {1}, {1}, {1});
    auto* model = static_cast<QV_MODEL*>(part->pModel);
    model->Detail[0].pFirstGroup->pNext = MakeGroup({2}, 0);
    // Each shape gets a second group, and only the damaged one changes material, from 0 to 5.
    model->Detail[1].pFirstGroup->pNext = MakeGroup({2}, 5);
    model->Detail[2].pFirstGroup->pNext = MakeGroup({2}, 0);
    InitialiseDamage();
    const DAMAGE& damage = gaDamage[0];
    // Met in reverse, the group of material 5 comes first, and the swap list starts there.
    EXPECT_EQ(DamageGroup(damage.pDamagedSwap[0])->nMaterial, 5);
    // The lists run in reverse model order.
    EXPECT_EQ(DamageGroup(damage.pWorking[0])->pVertices[0].x, 2.0f);
}

TEST_F(DamagePartsTest, DentsDarkenTheDamagedNormals)
{
    // As y and z follow x, a vertex moves by 1.5 times its change in x: 0, 0.015 and 0.15 here.
    // The normals start at a length of 1 along y, so y afterwards is the darkening factor itself.
    AddPart(6, {2, 2, 2}, {2.0f, 1.99f, 1.9f}, {2, 2, 2});
    InitialiseDamage();
    const D3DVECTOR* normals = DamageGroup(gaDamage[0].pDamaged[0])->pNormals;
    EXPECT_FLOAT_EQ(normals[0].y, 1.0f);
    EXPECT_GT(normals[1].y, 0.2f);
    EXPECT_LT(normals[1].y, 0.9f);
    // A deep dent keeps a hundredth of the normal and does not reach 0.
    EXPECT_NEAR(normals[2].y, 0.01f, 0.001f) << "pushed in by 0.05 or more";
}

TEST_F(DamagePartsTest, MediumDetailRolesFollowTheCarType)
{
    gboMediumDetailCar = 1;
    AddPart(6, {1}, {1}, {1});
    // The type must be set before InitialiseDamage, which picks the roles from it.
    gaCarDynamics[0].nCarType = 12;
    InitialiseDamage();
    const DAMAGE& damage = gaDamage[0];
    EXPECT_EQ(damage.uRearPart, 8);
    const std::uint8_t expected[4] = {4, 4, 4, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(damage.uWindowPart[i], expected[i]);
    // 0x3333 is about 0.2.
    EXPECT_EQ(damage.SmashThreshold[0], 0x3333);
}

// The levels of a later stage are those the last stage stored in the player's record.
TEST_F(DamagePartsTest, StageSetUpTakesTheCarriedLevels)
{
    AddPart(6, {1}, {1}, {1});
    InitialiseDamage();
    gaDamage[0].DamageLevel[ENGINE] = kOne / 2;
    StoreCarriedDamage();
    // The live level is wiped after storing, so the half found below can only have come from the
    // player's record.
    gaDamage[0].DamageLevel[ENGINE] = 0;
    gaDamage[0].BrakeEfficiency = 100;
    gaDamage[0].boBrakesWet = 1;
    InitialiseDamageStage();
    EXPECT_EQ(gaDamage[0].DamageLevel[ENGINE], kOne / 2);
    EXPECT_EQ(gaDamage[0].BrakeEfficiency, kOne);
    EXPECT_EQ(gaDamage[0].boBrakesWet, 0);
    // Stage set-up renews levels and brakes but leaves the parts found by InitialiseDamage in
    // place.
    EXPECT_EQ(gaDamage[0].nNoOfParts, 1);
}

TEST_F(DamagePartsTest, TheDebugDisplayMarksEveryDrawnVertexOfThePartTheKeysChoose)
{
    AddPart(6, {1}, {1}, {1});
    AddPart(7, {1, 2, 3}, {1, 2, 3}, {1, 2, 3});
    InitialiseDamage();
    // Marks a place on the destructor stack. The clean-ups registered after it are run at the end
    // of the test by unwinding down to this entry.
    const int base = QvAddDestructor([] { return 1; }, "Damage debug test base");
    RegisterMaterialCleanUp();
    QvInitialiseLines();
    // The part changes by one on each draw while a key is held: T steps up and Y steps down, over
    // parts 0 to 10.
    DamageDebugPart = 10;
    HostSetKeyState('T', true);
    DrawDamageDebug(0);
    HostSetKeyState('T', false);
    EXPECT_EQ(DamageDebugPart, 0) << "up from part 10 wraps to part 0";
    EXPECT_EQ(QvCountLines(), 2) << "two marks through part 0's one vertex";
    HostSetKeyState('Y', true);
    // Parts 10 and 9 do not exist on this car, so these two draws add no lines; the total checked
    // at the end relies on that.
    DrawDamageDebug(0);
    DrawDamageDebug(0);
    HostSetKeyState('Y', false);
    EXPECT_EQ(DamageDebugPart, 9) << "down from part 0 wraps to part 10, then 9";
    DamageDebugPart = 0;
    HostSetKeyState('T', true);
    DrawDamageDebug(0);
    HostSetKeyState('T', false);
    // Lines add up over the draws: 2 from part 0, then two for each of part 1's three vertices, 8
    // in all.
    EXPECT_EQ(QvCountLines(), 2 + 6) << "part 1's three vertices";
    QvCallDestructorsDownTo(base);
}

}  // namespace
