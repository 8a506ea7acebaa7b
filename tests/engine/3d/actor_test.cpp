/*
 * Exercises the engine's actor tree: creating, linking, placing, turning, copying and deleting
 * actors, and the passes that turn their placement into world matrices. Tests set local matrices
 * and then call UpdateScene, which first combines them down the tree and then refreshes the float
 * copies. Later fixtures put actors into track block lists and hang lights under a turned parent.
 * Tables and counters are global, and the counts expected here include the root that the scene
 * fixture makes.
 */
#include "engine/3d/actor.h"

#include "engine/3d/3dinit.h"
#include "engine/3d/cameras.h"
#include "engine/3d/light.h"
#include "engine/3d/matrixop.h"
#include "engine/3d/model.h"
#include "engine/3d/tblk.h"
#include "engine/sys/destruct.h"
#include "engine/sys/heap.h"
#include "support/report_capture.h"
#include "engine/3d/scene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Actors = SceneTest;

// Lists the direct children in link order by following pNext from the first child. It does not go
// deeper, so grandchildren need a call of their own.
std::vector<QV_ACTOR*> Children(const QV_ACTOR* parent)
{
    std::vector<QV_ACTOR*> out;
    for (QV_ACTOR* a = parent->pChild; a; a = a->pNext)
        out.push_back(a);
    return out;
}

// Rows 0 to 2 of a matrix are the actor's x, y and z axes and row 3 is its position. The fourth
// column is dropped.
QV_VECTOR Row(const QV_MATRIX& m, int row)
{
    return {m.m[row][0], m.m[row][1], m.m[row][2]};
}

// The slack is in raw fixed-point units and applies to each component alone; a slack of 0 asks for
// an exact match.
void ExpectNear(const QV_VECTOR& v, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t slack)
{
    EXPECT_LE(std::abs(v.x - x), slack) << v.x << " vs " << x;
    EXPECT_LE(std::abs(v.y - y), slack) << v.y << " vs " << y;
    EXPECT_LE(std::abs(v.z - z), slack) << v.z << " vs " << z;
}

// The order matters: the float pass reads the world matrices that the first pass writes, and it
// clears the dirty marks on its way.
void UpdateScene(QV_ACTOR* root)
{
    QvUpdateActorTreeRecursive(root, 0);
    QvRefreshActorTreeFloatData(root);
}

TEST_F(Actors, CreationGivesTheDefaultsAndAppendsToTheParent)
{
    QV_ACTOR* first = QvCreateActor(root);
    QV_ACTOR* second = QvCreateActor(root);
    // The root and the two new actors.
    EXPECT_EQ(guNumActors, 3u);
    EXPECT_EQ(Children(root), (std::vector<QV_ACTOR*>{first, second}));
    EXPECT_EQ(second->pParent, root);
    EXPECT_EQ(second->nType, QV_ACTOR_DUMMY);
    EXPECT_EQ(second->uDrawMask, 0xFF);
    EXPECT_EQ(second->nTrackBlock, -1);
    EXPECT_EQ(second->Colour[0], 40);
    EXPECT_EQ(second->Colour[3], 255);
    EXPECT_EQ(second->Scale[2], kOne);
    // A new actor starts dirty, so the next float refresh picks it up even if nobody moves it.
    EXPECT_EQ(second->nDirty, 1);
    EXPECT_EQ(root->uId, QV_WORLD_ACTOR_ID);
    EXPECT_EQ(gpWorldActor, root);
}

TEST_F(Actors, TheTableHoldsExactly8196Actors)
{
    // Counts from 1 because the root already fills one slot of the table.
    for (int i = 1; i < MAXACTORS; ++i)
        ASSERT_NE(QvCreateActor(root), nullptr);
    EXPECT_EQ(guNumActors, 8196u);
    ReportCapture capture;
    EXPECT_EQ(QvCreateActor(root), nullptr);
    const std::string text = capture.Text();
    EXPECT_EQ(ReportCapture::Count(text, "ERROR (QvCreateActor): No space for the new actor!"), 1);
    // The refused creation must leave the count alone, or it would run past the end of the table.
    EXPECT_EQ(guNumActors, 8196u);
}

TEST_F(Actors, WorldMatricesFollowMovesDownTheTree)
{
    root->LocalMatrix.m[3][0] = 77 * kOne;  // the root's own matrices never reach its children
    root->WorldMatrix.m[3][1] = 55 * kOne;
    QV_ACTOR* car = QvCreateActor(root);
    QV_ACTOR* wheel = QvCreateActor(car);
    const QV_VECTOR carAt{10 * kOne, 0, 0}, wheelAt{0, 0, 5 * kOne};
    // Angles divide a full turn into 4096 steps, so 1024 is a quarter turn, here about y.
    const QV_ANGLES quarterTurn{0, 1024, 0, 0}, none{};
    QvSetActor(car, &carAt, &quarterTurn);
    QvSetActor(wheel, &wheelAt, &none);
    UpdateScene(root);

    ExpectNear(Row(car->WorldMatrix, 3), 10 * kOne, 0, 0, 0);
    ExpectNear(Row(car->WorldMatrix, 2), kOne, 0, 0, 16);  // z turned toward x
    // The wheel stands 5 along the car's z axis, which now points along world x: 10 + 5 = 15. The
    // slack is wider than for the axis because an error in the axis grows with the distance along
    // it.
    ExpectNear(Row(wheel->WorldMatrix, 3), 15 * kOne, 0, 0, 128);
    EXPECT_FLOAT_EQ(car->FloatWorldMatrix._41, 10.0f);

    // A move adds to the position where a set replaces it, so the car comes to 20 and the wheel to
    // 25.
    QvMoveActorPosition(car, &carAt);
    UpdateScene(root);
    ExpectNear(Row(wheel->WorldMatrix, 3), 25 * kOne, 0, 0, 128);
    EXPECT_NEAR(wheel->FloatWorldMatrix._41, 25.0f, 0.01f);
}

TEST_F(Actors, AZeroDrawMaskFreezesTheSubtree)
{
    QV_ACTOR* parent = QvCreateActor(root);
    QV_ACTOR* child = QvCreateActor(parent);
    const QV_VECTOR step{kOne, 0, 0};
    QvSetActorPosition(child, &step);
    UpdateScene(root);

    // The parent is given a new place while its mask is zero. Its world stays at 0 and the child's
    // at 1, since the update neither handles the parent nor goes below it.
    parent->uDrawMask = 0;
    QvSetActorPosition(parent, &step);
    UpdateScene(root);
    ExpectNear(Row(parent->WorldMatrix, 3), 0, 0, 0, 0);
    ExpectNear(Row(child->WorldMatrix, 3), kOne, 0, 0, 0);

    // One bit in the mask is enough to resume. The child then catches up with its parent: 1 + 1 =
    // 2.
    parent->uDrawMask = 0x01;
    QvSetActorPosition(parent, &step);
    UpdateScene(root);
    ExpectNear(Row(child->WorldMatrix, 3), 2 * kOne, 0, 0, 0);
}

TEST_F(Actors, CopyFlagAndHorizonShapeTheWorldMatrix)
{
    QV_ACTOR* parent = QvCreateActor(root);
    const QV_VECTOR at{3 * kOne, 4 * kOne, 5 * kOne};
    const QV_ANGLES tilt{200, 300, 0, 0};
    QvSetActor(parent, &at, &tilt);
    QV_ACTOR* follower = QvCreateActor(parent);
    QvSetActorPosition(follower, &at);
    // Set after the position, since QvSetActorPosition clears the flag again.
    follower->nCopyParentWorld = 1;
    QV_ACTOR* horizon = QvCreateActor(parent);
    gpHorizonActor = horizon;
    QvSetActorPosition(horizon, &at);
    UpdateScene(root);

    // The follower has a position of its own, but with the flag set it takes the parent's world
    // matrix whole and ignores it.
    for (int r = 0; r < 4; ++r)
        ExpectNear(Row(follower->WorldMatrix, r), parent->WorldMatrix.m[r][0], parent->WorldMatrix.m[r][1],
                   parent->WorldMatrix.m[r][2], 0);
    // The horizon actor keeps straight world axes under a tilted parent, while its position is
    // still carried through the parent's matrix.
    ExpectNear(Row(horizon->WorldMatrix, 0), kOne, 0, 0, 0);
    ExpectNear(Row(horizon->WorldMatrix, 2), 0, 0, kOne, 0);
    QV_VECTOR expected;
    QvApplyMatrixToVector(&expected, &at, &parent->WorldMatrix);
    ExpectNear(Row(horizon->WorldMatrix, 3), expected.x, expected.y, expected.z, 0);

    QvSetActorPosition(follower, &at);  // positioning clears the copy flag
    EXPECT_EQ(follower->nCopyParentWorld, 0);
}

TEST_F(Actors, SetActorStartsFromTheFileMatrix)
{
    QV_ACTOR* actor = QvCreateActor(root);
    actor->FileMatrix.m[3][0] = 2 * kOne;
    actor->FileMatrix.m[3][2] = -kOne;
    const QV_VECTOR p{kOne, kOne, kOne};
    const QV_ANGLES none{};
    QvSetActor(actor, &p, &none);
    // QvSetActor adds the position to the one in the file matrix: 2 + 1 = 3, 0 + 1 = 1 and -1 + 1
    // = 0. QvSetActorPosition below replaces the position outright and leaves the file matrix out.
    ExpectNear(Row(actor->LocalMatrix, 3), 3 * kOne, kOne, 0, 0);
    QvSetActorPosition(actor, &p);
    ExpectNear(Row(actor->LocalMatrix, 3), kOne, kOne, kOne, 0);
}

TEST_F(Actors, TurningKeepsAxesUnitAndMovesInTheParentFrame)
{
    QV_ACTOR* actor = QvCreateActor(root);
    const QV_VECTOR step{0, 0, 2 * kOne};
    const QV_ANGLES turn{0, 1024, 0, 0};
    // Step and turn arrive together, yet the step is taken along the parent's z and not along the
    // freshly turned one, so the actor lands at z = 2.
    QvMoveActor2(actor, &step, &turn);
    ExpectNear(Row(actor->LocalMatrix, 0), 0, 0, -kOne, 16);
    ExpectNear(Row(actor->LocalMatrix, 2), kOne, 0, 0, 16);
    ExpectNear(Row(actor->LocalMatrix, 3), 0, 0, 2 * kOne, 0);

    QvMoveActorForward(actor, 3 * kOne);  // along the turned z axis
    ExpectNear(Row(actor->LocalMatrix, 3), 3 * kOne, 0, 2 * kOne, 64);
    // The actor's own x axis now points along -z, so a step of 1 sideways takes z from 2 to 1.
    QvMoveActorSideways(actor, kOne);
    ExpectNear(Row(actor->LocalMatrix, 3), 3 * kOne, 0, kOne, 64);

    const QV_ANGLES reset{};
    // Setting the rotation replaces the axes and keeps the position reached so far.
    QvSetActorRotation(actor, &reset);
    ExpectNear(Row(actor->LocalMatrix, 0), kOne, 0, 0, 0);
    ExpectNear(Row(actor->LocalMatrix, 3), 3 * kOne, 0, kOne, 64);
}

TEST_F(Actors, LightsAndCamerasKeepTheirPlacementFields)
{
    QV_ACTOR* camera = QvCreateActor(root);
    // The type has to be set before placing: Position and Angles are filled in for a camera but
    // stay zero on the plain actor further down.
    QvSetActorModel(camera, QV_ACTOR_CAMERA, nullptr);
    const QV_VECTOR at{kOne, 2 * kOne, 3 * kOne};
    const QV_ANGLES angles{10, 20, 30, 0}, more{-20, 0x7FFF, 1, 0};
    QvSetActor(camera, &at, &angles);
    // The fields add up component by component: z is 3 + 3 = 6, and the angles give 10 - 20 = -10
    // and 30 + 1 = 31.
    QvMoveActor(camera, &at, &more);
    EXPECT_EQ(camera->Position.z, 6 * kOne);
    EXPECT_EQ(camera->Angles.x, -10);
    EXPECT_EQ(camera->Angles.y, static_cast<std::int16_t>(20 + 0x7FFF));  // wraps at 16 bits
    EXPECT_EQ(camera->Angles.z, 31);

    QV_ACTOR* model = QvCreateActor(root);
    QvSetActor(model, &at, &angles);
    EXPECT_EQ(model->Position.x, 0);
    EXPECT_EQ(model->Angles.x, 0);
}

TEST_F(Actors, ReparentingInsertsAtTheHeadAndKeepsTheLocalMatrix)
{
    QV_ACTOR* a = QvCreateActor(root);
    QV_ACTOR* b = QvCreateActor(root);
    QV_ACTOR* existing = QvCreateActor(b);
    const QV_VECTOR at{kOne, 0, 0};
    QvSetActorPosition(a, &at);
    // Clears the dirty marks, so those checked below must come from the change of parent.
    UpdateScene(root);

    // Naming the parent the actor already has is answered with 0, and the order of the children
    // stays as it was.
    EXPECT_EQ(qvChangeActorParent(a, root), 0);
    EXPECT_EQ(Children(root), (std::vector<QV_ACTOR*>{a, b}));

    EXPECT_EQ(qvChangeActorParent(a, b), 1);
    EXPECT_EQ(Children(root), (std::vector<QV_ACTOR*>{b}));
    // A moved actor goes to the front of its new parent's list, whereas a created one goes to the
    // end.
    EXPECT_EQ(Children(b), (std::vector<QV_ACTOR*>{a, existing}));
    EXPECT_EQ(a->pParent, b);
    EXPECT_EQ(a->nDirty, 1);
    EXPECT_EQ(b->nDirty, 1);
    // The local matrix is kept as it is, so the actor's place in the world from now on depends on
    // the new parent.
    ExpectNear(Row(a->LocalMatrix, 3), kOne, 0, 0, 0);
}

TEST_F(Actors, SearchComparesTheLow12BitsInPreOrder)
{
    QV_ACTOR* a = QvCreateActor(root);
    QV_ACTOR* aChild = QvCreateActor(a);
    QV_ACTOR* b = QvCreateActor(root);
    a->uId = 1;
    aChild->uId = 7;
    b->uId = 7;
    QV_ACTOR* wide = QvCreateActor(b);
    // 5096 - 4096 = 1000, so the low 12 bits of this id read 1000. The number searched for is not
    // cut down in the same way, which is why a search for 5096 finds nothing.
    wide->uId = 5096;

    EXPECT_EQ(QvFindActorById(root->pChild, 7), aChild);  // children before later peers
    EXPECT_EQ(QvFindActorById(root->pChild, 1000), wide);
    EXPECT_EQ(QvFindActorById(root->pChild, 5096), nullptr);
    // The root itself answers to 1000, so the searches above start from its first child to get
    // past it.
    EXPECT_EQ(QvFindActorById(root, 1000), root);
}

TEST_F(Actors, DeletingFreesTheSubtreeAndOnlyDeleteObjectTakesTheModels)
{
    QV_ACTOR* keep = QvCreateActor(root);
    QV_ACTOR* tree = QvCreateActor(root);
    QV_ACTOR* leaf = QvCreateActor(tree);
    QV_MODEL* model = QvCreateModel();
    QvSetActorModel(leaf, QV_ACTOR_MODEL, model);
    QV_ACTOR* camera = QvCreateCamera(nullptr, nullptr, nullptr, tree);
    ASSERT_NE(camera, nullptr);

    QV_ACTOR* other = QvCreateActor(root);
    QvSetActorModel(other, QV_ACTOR_MODEL, QvCreateModel());

    // Deleting the tree alone leaves the model in its table, so two models are still counted.
    // QvDeleteObject then takes the leaf's model and the camera along with their actors.
    EXPECT_EQ(QvDeleteActorTree(other), 1);
    EXPECT_EQ(guNumModels, 2u);
    EXPECT_EQ(QvDeleteObject(tree), 1);
    EXPECT_EQ(Children(root), (std::vector<QV_ACTOR*>{keep}));
    // The root and the one actor kept.
    EXPECT_EQ(guNumActors, 2u);
    EXPECT_EQ(guNumModels, 1u);
    EXPECT_EQ(guNumCameras, 0u);
    EXPECT_EQ(gpModels[0], nullptr);
}

TEST_F(Actors, DeletingAnActorMissingFromItsParentsListFreesNothing)
{
    QV_ACTOR* parent = QvCreateActor(root);
    QV_ACTOR* stray = QvCreateActor(root);
    stray->pParent = parent;  // claims a parent whose child list does not hold it
    ReportCapture capture;
    EXPECT_EQ(QvDeleteActorTree(stray), 0);
    EXPECT_EQ(QvDeleteObject(stray), 0);
    const std::string text = capture.Text();
    // The two deletions word their reports differently, so each text is expected once.
    EXPECT_EQ(ReportCapture::Count(text, "ERROR!! End of Peer List"), 1);
    EXPECT_EQ(ReportCapture::Count(text, "ERROR : End of Peer List"), 1);
    EXPECT_EQ(guNumActors, 3u);
}

TEST_F(Actors, FloatRefreshCleansModelsButNeverCameras)
{
    QV_ACTOR* parent = QvCreateActor(root);
    QV_ACTOR* model = QvCreateActor(parent);
    QV_ACTOR* camera = QvCreateCamera(nullptr, nullptr, nullptr, root);
    UpdateScene(root);
    EXPECT_EQ(model->nDirty, 0);
    EXPECT_EQ(parent->nDirty, 0);
    // The camera went through the same refresh as the others and is still marked dirty.
    EXPECT_EQ(camera->nDirty, 1);

    UpdateScene(root);
    EXPECT_EQ(model->nDirty, 0);

    // Model and parent are clean by now, so the marks checked next come from placing the actor
    // below them.
    QV_ACTOR* grandchild = QvCreateActor(model);
    const QV_VECTOR step{kOne, 0, 0};
    QvSetActorPosition(grandchild, &step);  // a placed descendant dirties the path above it
    EXPECT_EQ(model->nDirty, 1);
    EXPECT_EQ(parent->nDirty, 1);
    UpdateScene(root);
    EXPECT_EQ(grandchild->nDirty, 0);
}

TEST_F(Actors, UpdatingAnActorBringsItsAncestorsUpToDateFirst)
{
    QV_ACTOR* a = QvCreateActor(root);
    QV_ACTOR* b = QvCreateActor(a);
    QV_ACTOR* c = QvCreateActor(b);
    const QV_VECTOR step{kOne, 2 * kOne, 0};
    for (QV_ACTOR* actor : {a, b, c})
        QvSetActorPosition(actor, &step);
    // No pass over the whole tree has run yet. Asking for the lowest actor must first update the
    // two above it, which adds the step three times: 3 along x and 6 along y.
    QvUpdateActorAndAncestors(c);
    ExpectNear(Row(c->WorldMatrix, 3), 3 * kOne, 6 * kOne, 0, 0);
}

TEST_F(Actors, NullActorsAreReportedAndLeftAlone)
{
    const QV_VECTOR v{};
    const QV_ANGLES angles{};
    // A lambda that captures nothing converts to a plain function pointer. Each takes both the
    // vector and the angles, whichever it uses, so that one table can hold calls of different
    // shapes.
    struct Case {
        void (*call)(const QV_VECTOR&, const QV_ANGLES&);
        const char* message;
    } const cases[] = {
        {[](const QV_VECTOR& p, const QV_ANGLES& a) { QvSetActor(nullptr, &p, &a); }, "ERROR( QvSetActor): Actor is NULL"},
        {[](const QV_VECTOR& p, const QV_ANGLES&) { QvSetActorPosition(nullptr, &p); },
         "ERROR( QvSetActorPosition): Actor is NULL"},
        {[](const QV_VECTOR&, const QV_ANGLES& a) { QvSetActorRotation(nullptr, &a); },
         "ERROR( QvSetActorRotation): Actor is NULL"},
        {[](const QV_VECTOR& p, const QV_ANGLES& a) { QvMoveActor(nullptr, &p, &a); }, "ERROR( QvMoveActor): Actor is NULL"},
        {[](const QV_VECTOR& p, const QV_ANGLES& a) { QvMoveActor2(nullptr, &p, &a); }, "ERROR( QvMoveActor2): Actor is NULL"},
        {[](const QV_VECTOR& p, const QV_ANGLES&) { QvMoveActorPosition(nullptr, &p); },
         "ERROR( QvMoveActorPosition): Actor is NULL"},
        {[](const QV_VECTOR&, const QV_ANGLES& a) { QvMoveActorRotation(nullptr, &a); },
         "ERROR( QvMoveActorRotation): Actor is NULL"},
        {[](const QV_VECTOR&, const QV_ANGLES&) { QvMoveActorForward(nullptr, 1); }, "ERROR(QvMoveActorForward): Actor is NULL"},
        {[](const QV_VECTOR&, const QV_ANGLES&) { QvMoveActorSideways(nullptr, 1); }, "ERROR(QvMoveActorForward): Actor is NULL"},
        {[](const QV_VECTOR& p, const QV_ANGLES&) { QvPointActor(nullptr, &p, &p); }, "ERROR( QvPointActor): Actor is NULL"},
        {[](const QV_VECTOR&, const QV_ANGLES&) { QvSetActorDetail(nullptr, 0); }, "ERROR(QvSetActorDetail): Actor is NULL!"},
        {[](const QV_VECTOR&, const QV_ANGLES&) { QVActorGetMaxDetail(nullptr); }, "ERROR (QVActorGetMaxDetail): Actor is NULL!"},
        {[](const QV_VECTOR&, const QV_ANGLES&) { QvActorGetDetail(nullptr); }, "ERROR (QvActorGetDetail): Actor is NULL!"},
        {[](const QV_VECTOR&, const QV_ANGLES&) { QvDuplicateActor(nullptr, 0); }, "Pointer to actor passsed is NULL!"},
    };
    for (const Case& c : cases) {
        ReportCapture capture;
        c.call(v, angles);
        const std::string text = capture.Text();
        // Exactly one report means the call stopped at the null check and did not go on to
        // complain about something else.
        EXPECT_EQ(capture.Count(), 1) << c.message;
        EXPECT_EQ(ReportCapture::Count(text, c.message), 1) << c.message;
    }
}

TEST_F(Actors, DetailLevelsAreCheckedAgainstTheModel)
{
    QV_ACTOR* dummy = QvCreateActor(root);
    QV_ACTOR* actor = QvCreateActor(root);
    QV_MODEL* model = QvCreateModel();
    // Three details make levels 0 to 2 valid, so 3 is the first one refused.
    model->uNumDetails = 3;
    QvSetActorModel(actor, QV_ACTOR_MODEL, model);

    QvSetActorDetail(actor, 2);
    EXPECT_EQ(QvActorGetDetail(actor), 2);
    EXPECT_EQ(QVActorGetMaxDetail(actor), 3);
    // An actor without a model answers -1, which cannot be taken for a real number of details.
    EXPECT_EQ(QVActorGetMaxDetail(dummy), -1);

    struct Case {
        QV_ACTOR* actor;
        int level;
        const char* message;
    } const cases[] = {
        {actor, 3, "ERROR (QvSetActorDetail): The Detail value (3)is greater than MAX(3)!"},
        {actor, -1, "ERROR (QvSetActorDetail): The Detail level is less than 0!"},
        {dummy, 0, "ERROR (QvSetActorDetail): The Actor is a DUMMY!"},
    };
    for (const Case& c : cases) {
        ReportCapture capture;
        QvSetActorDetail(c.actor, c.level);
        EXPECT_EQ(ReportCapture::Count(capture.Text(), c.message), 1) << c.message;
        EXPECT_EQ(QvActorGetDetail(actor), 2);  // a refused level is not stored
    }
    ReportCapture capture;
    EXPECT_EQ(QvActorGetDetail(dummy), -1);
    EXPECT_EQ(ReportCapture::Count(capture.Text(), "ERROR (QvActorGetDetail): Actor doesn't have a MODEL!"), 1);
}

TEST_F(Actors, DuplicatingASubtreeKeepsTheChildOrderAndCopiesModels)
{
    QV_ACTOR* source = QvCreateActor(root);
    QV_ACTOR* sibling = QvCreateActor(root);
    source->uId = 20;
    QV_MODEL* model = QvCreateModel();
    model->uNumDetails = 2;
    QvSetActorModel(source, QV_ACTOR_MODEL, model);
    std::vector<QV_ACTOR*> kids;
    for (std::uint32_t id = 1; id <= 3; ++id) {
        kids.push_back(QvCreateActor(source));
        kids.back()->uId = id;
    }
    // One child is made a camera without a record, to see what the copy does with a kind other
    // than a model.
    QvSetActorModel(kids[1], QV_ACTOR_CAMERA, nullptr);
    QvCreateActor(kids[2])->uId = 31;

    QV_ACTOR* copy = QvDuplicateActorSubtree(source);
    ASSERT_NE(copy, nullptr);
    // The copy joins the end of the source's own parent, after the sibling.
    EXPECT_EQ(Children(root), (std::vector<QV_ACTOR*>{source, sibling, copy}));
    EXPECT_EQ(copy->uId, 20u);
    EXPECT_EQ(copy->pParent, root);
    // The model is duplicated, not shared, so a change to the copy's model leaves the source's
    // alone.
    ASSERT_NE(copy->pModel, model);
    EXPECT_EQ(static_cast<QV_MODEL*>(copy->pModel)->uNumDetails, 2);

    const std::vector<QV_ACTOR*> copies = Children(copy);
    ASSERT_EQ(copies.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(copies[i]->uId, i + 1);
        EXPECT_EQ(copies[i]->pParent, copy);
        EXPECT_NE(copies[i], kids[i]);
    }
    EXPECT_EQ(copies[1]->nType, QV_ACTOR_DUMMY);  // only models keep their kind
    EXPECT_EQ(copies[1]->pModel, nullptr);
    ASSERT_NE(copies[2]->pChild, nullptr);
    EXPECT_EQ(copies[2]->pChild->uId, 31u);
    EXPECT_EQ(Children(source), kids);
    // The root, the source and its sibling, three children and one grandchild, then the copy with
    // its own three children and grandchild: 12 in total.
    EXPECT_EQ(guNumActors, 1u + 2 + 3 + 1 + 1 + 3 + 1);
}

TEST_F(Actors, DuplicatingOneModelActorPlacesTheCopyUnderTheRoot)
{
    QV_ACTOR* parent = QvCreateActor(root);
    const QV_VECTOR at{4 * kOne, 0, 0};
    QvSetActorPosition(parent, &at);
    QV_ACTOR* source = QvCreateActor(parent);
    QvSetActorModel(source, QV_ACTOR_MODEL, QvCreateModel());
    QvSetActorPosition(source, &at);
    QvCreateActor(source);
    // The copy is placed from the source's world matrix, so that has to be up to date before
    // duplicating.
    UpdateScene(root);
    // Makes block 6 a valid index without building a grid.
    guNumTrackBlocks = 9;

    QV_ACTOR* copy = QvDuplicateActor(source, 6);
    ASSERT_NE(copy, nullptr);
    // Unlike a subtree copy, this one goes to the front of the root's children, and the source's
    // child is not copied.
    EXPECT_EQ(root->pChild, copy);
    EXPECT_EQ(copy->pParent, root);
    EXPECT_EQ(copy->pChild, nullptr);
    EXPECT_NE(copy->pModel, source->pModel);
    EXPECT_EQ(copy->nTrackBlock, 6);
    // The source stands at 4 under a parent at 4. Its copy hangs from the root, so its local
    // position has to hold the full 8 to stay in the same place.
    ExpectNear(Row(copy->LocalMatrix, 3), 8 * kOne, 0, 0, 0);

    QV_ACTOR* dummy = QvCreateActor(root);
    ReportCapture capture;
    EXPECT_EQ(QvDuplicateActor(dummy, 0), nullptr);
    // An index of -1 is reported but does not prevent the copy, while the dummy above yields none.
    EXPECT_NE(QvDuplicateActor(source, -1), nullptr);
    const std::string text = capture.Text();
    EXPECT_EQ(ReportCapture::Count(text, "Actor is NOT of type MODEL!"), 1);
    EXPECT_EQ(ReportCapture::Count(text, "ERROR (QvDuplicateActor): Track Index is -1"), 1);
}

TEST_F(Actors, PointingAimsTheZAxisAtTheTarget)
{
    QV_ACTOR* actor = QvCreateActor(root);
    const QV_VECTOR from{kOne, 0, 0}, to{11 * kOne, 0, 0};
    ReportCapture capture;
    QvPointActor(actor, &from, &to);
    EXPECT_EQ(capture.Count(), 1);
    // The target lies along +x, a quarter turn from the unturned z axis, with no pitch.
    EXPECT_EQ(actor->Angles.y, 1024);
    EXPECT_EQ(actor->Angles.x, 0);
    ExpectNear(Row(actor->LocalMatrix, 2), kOne, 0, 0, 0);
    ExpectNear(Row(actor->LocalMatrix, 3), kOne, 0, 0, 0);

    // Straight above the actor, so the whole turn is pitch: 1024 for an actor that has no model.
    const QV_VECTOR above{kOne, 10 * kOne, 0};
    QvPointActor(actor, &from, &above);
    EXPECT_EQ(actor->Angles.x, 1024);
    QvSetActorModel(actor, QV_ACTOR_MODEL, nullptr);
    QvPointActor(actor, &from, &above);
    EXPECT_EQ(actor->Angles.x, -1024);  // a model actor's pitch is negated, aiming it upward
    ExpectNear(Row(actor->LocalMatrix, 2), 0, kOne, 0, 0);
}

TEST_F(Actors, ComposedTurnsAddUp)
{
    QV_ACTOR* actor = QvCreateActor(root);
    const QV_ANGLES step{0, 256, 0, 0};
    QvTurnActorAngles(actor, &step);
    EXPECT_NEAR(actor->Angles.y, 256, 2);
    EXPECT_EQ(actor->Angles.x, 0);
    EXPECT_EQ(actor->Angles.z, 0);
    // The second turn builds on the first, 256 + 256 = 512, and the tolerance grows with the
    // rounding of each step.
    QvTurnActorAngles(actor, &step);
    EXPECT_NEAR(actor->Angles.y, 512, 3);
}

TEST_F(Actors, OrthonormalisingStraightensTheAxes)
{
    QV_ACTOR* actor = QvCreateActor(root);
    // The y axis becomes (0.5, 1, 0) and the z axis (0, 0.25, 1). The x axis is left alone and
    // comes back unchanged, so the other two are straightened against it.
    actor->LocalMatrix.m[1][0] = kOne / 2;  // y leans toward x
    actor->LocalMatrix.m[2][1] = kOne / 4;
    const std::uint32_t squares = QvOrthonormaliseActorMatrix(actor);
    EXPECT_NEAR(static_cast<double>(squares), kOne, 64);
    ExpectNear(Row(actor->LocalMatrix, 0), kOne, 0, 0, 0);
    ExpectNear(Row(actor->LocalMatrix, 1), 0, kOne, 0, 32);
    ExpectNear(Row(actor->LocalMatrix, 2), 0, 0, kOne, 32);
}

TEST_F(Actors, CleanUpReportsSurvivorsAndEmptiesEveryTable)
{
    // Created right after the root it takes slot 1, the number that the report names below.
    QvCreateActor(nullptr);  // an unlinked actor survives the root's tree
    QvCreateActor(root);
    ReportCapture capture;
    EXPECT_EQ(DestroyAllActors(), 1);
    const std::string text = capture.Text();
    EXPECT_EQ(ReportCapture::Count(text, "DestroyAllActors() : 1 actor(s) is/are still alive"), 1);
    EXPECT_EQ(ReportCapture::Count(text, "DestroyAllActors() : actor 1 is alive"), 1);
    EXPECT_EQ(gpWorldActor, nullptr);

    // One object for each remaining table, so the counts checked afterwards had something to lose.
    QvCreateModel();
    QvCreateFixedModel();
    QvCreateCamera(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(ObjectsDestructor(), 1);
    EXPECT_EQ(guNumActors, 0u);
    EXPECT_EQ(guNumModels, 0u);
    EXPECT_EQ(guNumFixedModels, 0u);
    EXPECT_EQ(guNumCameras, 0u);
    for (QV_ACTOR* actor : gpActors)
        EXPECT_EQ(actor, nullptr);
}

// Actors standing on a grid of blocks by hand: centres at x = 0, 10, 20 ... in rows from the
// highest z down, without models.
class ActorBlocks : public SceneTest {
protected:
    // Numbers the blocks row by row from the highest z. With 3 by 3, block 0 is centred at (0,
    // 20), block 4 at (10, 10) and block 8 at (20, 0). The count starts from zero again, so a new
    // grid replaces the old one.
    static void MakeGrid(int columns, int rows)
    {
        guNumTrackBlocks = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                gTrackBlocks[guNumTrackBlocks++].Centre = QV_VECTOR{c * 10 * kOne, 0, (rows - 1 - r) * 10 * kOne};
    }

    // Places a child of the root, in whole units. It enters a block list once
    // QvInitialiseTrackBlocks or a later world update handles it.
    QV_ACTOR* ActorAt(std::int32_t x, std::int32_t z)
    {
        QV_ACTOR* actor = QvCreateActor(root);
        const QV_VECTOR at{x * kOne, 0, z * kOne};
        QvSetActorPosition(actor, &at);
        return actor;
    }

    static void MoveTo(QV_ACTOR* actor, std::int32_t x, std::int32_t z)
    {
        const QV_VECTOR at{x * kOne, 0, z * kOne};
        QvSetActorPosition(actor, &at);
    }

    // Walks a block's chain from its first actor and also checks that the stored count agrees with
    // it, so a list read through here is tested for both.
    static std::vector<QV_ACTOR*> BlockList(int block)
    {
        std::vector<QV_ACTOR*> out;
        for (QV_ACTOR* a = gTrackBlocks[block].pFirstActor; a; a = a->pNextInBlock)
            out.push_back(a);
        EXPECT_EQ(gTrackBlocks[block].nNumActors, static_cast<std::int32_t>(out.size())) << "block " << block;
        return out;
    }
};

TEST_F(ActorBlocks, MovedActorsChangeBlockListsWhenTheirWorldIsUpdated)
{
    MakeGrid(3, 3);
    QV_ACTOR* a = ActorAt(0, 20);
    QV_ACTOR* b = ActorAt(2, 20);
    QV_ACTOR* rider = QvCreateActor(a);  // below the top level: in no block
    QvInitialiseTrackBlocks();
    ASSERT_EQ(BlockList(0), (std::vector<QV_ACTOR*>{a, b}));

    // Setting the position does not touch the lists. The actor goes from block 0 to block 8 when
    // the update computes its new world.
    MoveTo(a, 20, 0);
    UpdateScene(root);
    EXPECT_EQ(a->nTrackBlock, 8);
    EXPECT_EQ(BlockList(0), (std::vector<QV_ACTOR*>{b}));
    EXPECT_EQ(BlockList(8), (std::vector<QV_ACTOR*>{a}));
    EXPECT_EQ(rider->nTrackBlock, QV_TRACK_BLOCK_NONE);

    // One actor enters block 8 as the other leaves it for block 4. Block 0 loses its last actor,
    // so its tail pointer has to be cleared as well as its head.
    MoveTo(b, 20, 0);
    MoveTo(a, 10, 10);
    UpdateScene(root);
    EXPECT_EQ(BlockList(0), (std::vector<QV_ACTOR*>{}));
    EXPECT_EQ(gTrackBlocks[0].pLastActor, nullptr);
    EXPECT_EQ(BlockList(8), (std::vector<QV_ACTOR*>{b}));
    EXPECT_EQ(BlockList(4), (std::vector<QV_ACTOR*>{a}));
    EXPECT_EQ(a->nFurtherBlocks[0], QV_TRACK_BLOCK_NONE);  // well inside its block
}

TEST_F(ActorBlocks, ActorsInBlocksOutsideTheViewKeepTheirWorldAndTheirBlock)
{
    // A single row with centres from x = 0 to x = 70, so block 7 is the farthest from the camera
    // set up below.
    MakeGrid(8, 1);
    QV_ACTOR* seen = ActorAt(10, 0);
    QV_ACTOR* unseen = ActorAt(70, 0);
    QV_ACTOR* unseenChild = QvCreateActor(unseen);
    QvInitialiseTrackBlocks();
    UpdateScene(root);  // an empty visible set lets every actor through
    ASSERT_EQ(unseen->WorldMatrix.m[3][0], 70 * kOne);

    QV_ACTOR* camera = QvCreateActor(root);
    // The camera's world matrix is written by hand, so no update is needed before the view is
    // computed.
    camera->WorldMatrix.m[2][0] = kOne;  // looking along +x from the origin
    camera->WorldMatrix.m[2][2] = 0;
    // A far distance of 10 keeps the block at 70 out of the visible set.
    gFarClipDistance = 10 * kOne;
    QvComputeVisibleTrackBlocks(camera, 0);
    ASSERT_FALSE(QvIsActorInVisibleBlock(unseen));

    MoveTo(seen, 0, 0);
    // This would move the actor to block 6, but while block 7 is out of view its world stays at 70
    // and it stays in the list of block 7. Its child is held back too.
    MoveTo(unseen, 60, 0);
    const QV_VECTOR step{kOne, 0, 0};
    QvMoveActorPosition(unseenChild, &step);
    UpdateScene(root);
    EXPECT_EQ(BlockList(0), (std::vector<QV_ACTOR*>{seen}));
    EXPECT_EQ(unseen->WorldMatrix.m[3][0], 70 * kOne);
    EXPECT_EQ(unseenChild->WorldMatrix.m[3][0], 70 * kOne);
    EXPECT_EQ(BlockList(7), (std::vector<QV_ACTOR*>{unseen}));
    EXPECT_EQ(unseen->nDirty, 1);  // its float copy waits for the block to come into view

    // With culling off the top-list pass counts every block as visible; the renderer's pass still
    // goes by the set computed last.
    QvSetAllTrackBlocksVisible(1);
    QvUpdateActorTreeRecursive(root, 0);
    EXPECT_EQ(unseen->WorldMatrix.m[3][0], 70 * kOne);
    QvUpdateActorTree(root->pChild, 0);  // the top list: the children of the root
    EXPECT_EQ(unseen->WorldMatrix.m[3][0], 60 * kOne);
    // The child has kept its pending step: 60 + 1 = 61.
    EXPECT_EQ(unseenChild->WorldMatrix.m[3][0], 61 * kOne);
    EXPECT_EQ(BlockList(6), (std::vector<QV_ACTOR*>{unseen}));
    // The switch is global and would carry over into the tests that follow.
    QvSetAllTrackBlocksVisible(0);
}

TEST_F(ActorBlocks, ADeletedActorLeavesItsBlockListBeforeItsRecordIsReused)
{
    MakeGrid(3, 3);
    QV_ACTOR* a = ActorAt(0, 20);
    QV_ACTOR* b = ActorAt(0, 20);
    QvInitialiseTrackBlocks();
    ReportCapture capture;
    EXPECT_EQ(QvDeleteObject(a), 1);
    EXPECT_EQ(BlockList(0), (std::vector<QV_ACTOR*>{b}));
    QV_ACTOR* reuse = QvCreateActor(root);
    // The freed record is handed out again at once. Had it stayed linked in block 0, the new actor
    // would turn up in that block's list without ever being placed there.
    EXPECT_EQ(reuse, a);
    EXPECT_EQ(BlockList(0), (std::vector<QV_ACTOR*>{b}));
    EXPECT_EQ(capture.Count(), 0);
}

TEST_F(ActorBlocks, ADuplicateJoinsTheEndOfTheBlockItIsGiven)
{
    MakeGrid(3, 3);
    QV_ACTOR* source = ActorAt(10, 10);
    QvSetActorModel(source, QV_ACTOR_MODEL, QvCreateModel());
    QvInitialiseTrackBlocks();
    ASSERT_EQ(BlockList(4), (std::vector<QV_ACTOR*>{source}));

    QV_ACTOR* copy = QvDuplicateActor(source, 4);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->nTrackBlock, 4);
    EXPECT_EQ(BlockList(4), (std::vector<QV_ACTOR*>{source, copy}));
    EXPECT_NE(copy->pModel, source->pModel);

    struct Case {
        int block;
        const char* report;
    };
    // The invalid indices: the value for no block, the first number past a grid of nine, and one
    // far beyond it. In each case the copy is still made, but it joins no list.
    const Case cases[] = {{-1, "ERROR (QvDuplicateActor): Track Index is -1"},
                          {9, "ERROR (QvDuplicateActor): Track Index 9 is not a track block"},
                          {5000, "ERROR (QvDuplicateActor): Track Index 5000 is not a track block"}};
    for (const Case& c : cases) {
        ReportCapture capture;
        QV_ACTOR* stray = QvDuplicateActor(source, c.block);
        ASSERT_NE(stray, nullptr);
        EXPECT_EQ(stray->nTrackBlock, QV_TRACK_BLOCK_NONE) << c.block;
        EXPECT_EQ(stray->pNextInBlock, nullptr);
        EXPECT_EQ(capture.Occurrences(c.report), 1) << c.block;
    }
    // The stray copies must not have slipped into the source's block.
    EXPECT_EQ(BlockList(4), (std::vector<QV_ACTOR*>{source, copy}));
}

// Hangs lights under a parent that stands at x = 10 and is turned a quarter about y, so position
// and direction both change on the way to world space. The heap is set up before the scene. At the
// end the registered destructors run before the scene is taken down and the heap is reset.
class ActorLights : public SceneTest {
protected:
    void SetUp() override
    {
        QvInitialiseHeap(1u << 20);
        SceneTest::SetUp();
        parent = QvCreateActor(root);
        const QV_VECTOR at{10 * kOne, 0, 0};
        const QV_ANGLES turn{0, 1024, 0, 0};  // a quarter turn about y: z becomes x
        QvSetActor(parent, &at, &turn);
    }

    void TearDown() override
    {
        QvCallAllDestructors();
        SceneTest::TearDown();
        QvResetHeap();
    }

    // Creates the light at the origin of the actor given, so its place in the world comes from
    // that actor alone.
    QV_ACTOR* Light(QV_LIGHT_TYPE type, QV_ANGLES angles, QV_ACTOR* under)
    {
        const QV_VECTOR origin{};
        return QvCreateLight(type, kOne, kOne, kOne, &origin, &angles, under);
    }

    // A light actor's pModel points to its light record. The reference follows later updates, so a
    // test that needs the earlier values has to copy them.
    static const D3DLIGHT2& Record(const QV_ACTOR* actor) { return static_cast<const QV_LIGHT*>(actor->pModel)->Light; }

    QV_ACTOR* parent = nullptr;
};

TEST_F(ActorLights, TheFloatPassCarriesTheWorldMatrixIntoEachKindOfLight)
{
    QV_ACTOR* point = Light(QV_LIGHT_POINT, QV_ANGLES{}, parent);
    QV_ACTOR* spot = Light(QV_LIGHT_SPOT, QV_ANGLES{}, parent);
    // The angle record read as a raw vector: 0.25 along z (four whole turns, so no turn).
    QV_ACTOR* directional = Light(QV_LIGHT_DIRECTIONAL, QV_ANGLES{0, 0, 16384, 0}, parent);
    QV_ACTOR* parallel = Light(QV_LIGHT_PARALLEL_POINT, QV_ANGLES{}, parent);
    // A copy, taken before the update, to show that the passes leave this kind of light as it was.
    const D3DLIGHT2 parallelBefore = Record(parallel);
    UpdateScene(root);

    EXPECT_NEAR(Record(point).dvPosition.x, 10.0f, 1e-3f);
    EXPECT_NEAR(Record(point).dvPosition.z, 0.0f, 1e-3f);
    EXPECT_NEAR(Record(spot).dvPosition.x, 10.0f, 1e-3f);
    // The spot's direction is the world x axis in raw 16.16 units: x turned to -z.
    EXPECT_NEAR(Record(spot).dvDirection.z, -65536.0f, 256.0f);
    EXPECT_NEAR(Record(spot).dvDirection.x, 0.0f, 256.0f);
    // The directional light's vector is turned with the world (translation included), then unit.
    const D3DVECTOR d = Record(directional).dvDirection;
    EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 0.02f);
    // The vector of 0.25 along z turns to x and picks up the parent's 10, giving about (10.25, 0,
    // 0), which shortens to the unit x axis.
    EXPECT_GT(d.x, 0.99f);
    EXPECT_FLOAT_EQ(Record(parallel).dvPosition.x, parallelBefore.dvPosition.x);
    EXPECT_FLOAT_EQ(Record(parallel).dvDirection.z, parallelBefore.dvDirection.z);
    for (QV_ACTOR* light : {point, spot, directional, parallel})
        EXPECT_EQ(light->nDirty, 0);
}

TEST_F(ActorLights, DeletingALightActorFreesItsLightAndTheKillOffEmptiesTheTable)
{
    QV_ACTOR* first = Light(QV_LIGHT_POINT, QV_ANGLES{}, root);
    Light(QV_LIGHT_POINT, QV_ANGLES{}, root);
    ASSERT_EQ(guNumLights, 2u);
    // Kept for comparing addresses only; the record is gone after the deletion and must not be
    // read.
    const QV_LIGHT* record = static_cast<const QV_LIGHT*>(first->pModel);
    EXPECT_EQ(QvDeleteObject(first), 1);
    EXPECT_EQ(guNumLights, 1u);
    for (QV_LIGHT* light : gpLights)
        EXPECT_NE(light, record);
    ObjectsDestructor();
    EXPECT_EQ(guNumLights, 0u);
    for (QV_LIGHT* light : gpLights)
        EXPECT_EQ(light, nullptr);
}

TEST_F(ActorLights, TheCleanUpRegistryFreesActorsCamerasAndLightsAndTheyRegisterAgain)
{
    // Runs off what the fixture's set-up registered, so that both rounds below start from an empty
    // registry.
    QvCallAllDestructors();
    ASSERT_EQ(guNumActors, 0u);
    ReportCapture capture;
    // The second round shows that creating objects registers their destructors anew after the
    // registry has been emptied.
    for (int round = 0; round < 2; ++round) {
        QvInitialiseHeap(1u << 20);  // the registry's unwinding takes the heap with it
        root = QvCreateWorldActor();
        EXPECT_EQ(d3d->pWorldActor, root);
        QvCreateActor(root);
        QvCreateCamera(nullptr, nullptr, nullptr, root);
        Light(QV_LIGHT_POINT, QV_ANGLES{}, root);
        QvCallAllDestructors();
        EXPECT_EQ(guNumActors, 0u) << round;
        EXPECT_EQ(guNumCameras, 0u) << round;
        EXPECT_EQ(guNumLights, 0u) << round;
        EXPECT_EQ(gpWorldActor, nullptr);
        EXPECT_EQ(d3d->pWorldActor, nullptr);
    }
    // No reports means that no actor was found alive once the root's tree had been deleted.
    EXPECT_EQ(capture.Count(), 0) << capture.Text();
}

TEST_F(ActorBlocks, TheKillOffForgetsTheBlocksInView)
{
    MakeGrid(3, 3);
    ActorAt(0, 20);
    QvInitialiseTrackBlocks();
    const QV_VECTOR eye{0, 0, 20 * kOne};
    const QV_ANGLES ahead{0, 0, 0, 0};
    QV_ACTOR* camera = QvCreateCamera(&eye, &ahead, nullptr, root);
    // The view is computed from the camera's world matrix, which is not up to date until this
    // call.
    QvUpdateActorAndAncestors(camera);
    QvComputeVisibleTrackBlocks(camera, 0);
    ASSERT_GT(guNumVisibleTrackBlocks, 0u);
    // The camera stands at (0, 20) looking along +z, so block 8 at (20, 0) lies behind it and is
    // out of view.
    ASSERT_EQ(QvIsTrackBlockInVisibleSet(8), 0);
    EXPECT_EQ(ObjectsDestructor(), 1);
    // Once the set is emptied, a block counts as visible again, as it did before any view was
    // computed.
    EXPECT_EQ(QvIsTrackBlockInVisibleSet(8), 1) << "an actor of the next stage moves in block 8 before its first view";
}

TEST_F(ActorBlocks, TheKillOffEmptiesTheTrackBlocks)
{
    MakeGrid(3, 3);
    ActorAt(0, 20);
    QvInitialiseTrackBlocks();
    EXPECT_EQ(ObjectsDestructor(), 1);
    EXPECT_EQ(guNumTrackBlocks, 0u);
    EXPECT_EQ(gTrackBlocks[0].pFirstActor, nullptr);
    // Block 8 was centred at x = 20, so the zero shows that the block records are wiped and not
    // just their number.
    EXPECT_EQ(gTrackBlocks[8].Centre.x, 0);
}

}  // namespace
