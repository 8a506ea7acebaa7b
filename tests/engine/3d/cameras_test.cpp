/*
 * Checks how camera actors are created, refused and deleted, and how a camera's placement becomes
 * the view matrix. The view tests follow one path: place the camera, call Refresh so that its
 * world matrix follows, call QvSetCameraView, then send world points through d3d->ViewMatrix with
 * ToView. The others watch the table gpCameras, its count guNumCameras and the number of actors,
 * which do not always rise and fall together.
 */
#include "engine/3d/cameras.h"

#include "engine/3d/3dinit.h"
#include "engine/3d/matrixop.h"
#include "support/report_capture.h"
#include "engine/3d/scene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using Cameras = SceneTest;

void Refresh(QV_ACTOR* root)
{
    QvUpdateActorTreeRecursive(root, 0);
    QvRefreshActorTreeFloatData(root);
}

// Uses the view that the last QvSetCameraView left in d3d, so that call must come first.
QV_VECTOR ToView(const QV_VECTOR& world)
{
    QV_VECTOR out;
    QvApplyMatrixToVector(&out, &world, &d3d->ViewMatrix);
    return out;
}

// The slack is in fixed-point units, 65536 to 1.0, so 160 allows about 0.0024.
void ExpectNear(const QV_VECTOR& v, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t slack)
{
    EXPECT_LE(std::abs(v.x - x), slack) << v.x << " vs " << x;
    EXPECT_LE(std::abs(v.y - y), slack) << v.y << " vs " << y;
    EXPECT_LE(std::abs(v.z - z), slack) << v.z << " vs " << z;
}

TEST_F(Cameras, ANewCameraIsAPlacedActorWithItsRecord)
{
    const QV_VECTOR at{kOne, 2 * kOne, 3 * kOne};
    const QV_ANGLES angles{0, 512, 0, 0};
    QV_ACTOR* camera = QvCreateCamera(&at, &angles, nullptr, root);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->pParent, root);
    EXPECT_EQ(camera->uId, QV_CAMERA_ACTOR_ID);
    EXPECT_EQ(camera->nType, QV_ACTOR_CAMERA);
    EXPECT_EQ(camera->pModel, gpCameras[0]);
    EXPECT_EQ(camera->Position.y, 2 * kOne);
    EXPECT_EQ(camera->Angles.y, 512);
    EXPECT_EQ(camera->LocalMatrix.m[3][2], 3 * kOne);
    EXPECT_EQ(guNumCameras, 1u);
}

TEST_F(Cameras, AnExistingActorKeepsItsPlacement)
{
    QV_ACTOR* actor = QvCreateActor(root);
    const QV_VECTOR at{5 * kOne, 0, 0};
    const QV_ANGLES angles{100, 0, 0, 0};
    QvSetActor(actor, &at, &angles);
    const QV_MATRIX before = actor->LocalMatrix;

    const QV_VECTOR elsewhere{-9 * kOne, 0, 0};
    EXPECT_EQ(QvCreateCamera(&elsewhere, &angles, actor, nullptr), actor);
    EXPECT_EQ(actor->uId, QV_CAMERA_ACTOR_ID);
    EXPECT_EQ(actor->nType, QV_ACTOR_CAMERA);
    // Position stays at 0: neither the actor's x of 5 nor the camera's -9 shows up there, and the
    // placement is read from LocalMatrix.
    EXPECT_EQ(actor->Position.x, 0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(actor->LocalMatrix.m[r][c], before.m[r][c]);
}

TEST_F(Cameras, The257thCameraIsRefusedAndLeavesADummy)
{
    for (int i = 0; i < MAXCAMERAS; ++i)
        ASSERT_NE(QvCreateCamera(nullptr, nullptr, nullptr, root), nullptr);
    const std::uint32_t actors = guNumActors;
    ReportCapture capture;
    EXPECT_EQ(QvCreateCamera(nullptr, nullptr, nullptr, root), nullptr);
    EXPECT_EQ(ReportCapture::Count(capture.Text(), "ERROR(QvCreateCamera): Tried to use more than MAXCAMERAS cameras"), 1);
    EXPECT_EQ(guNumCameras, 256u);
    // The refused call still adds one actor to the tree, with the camera id but the dummy type, so
    // a null result does not mean that nothing changed.
    EXPECT_EQ(guNumActors, actors + 1);
    QV_ACTOR* last = root->pChild;
    while (last->pNext)
        last = last->pNext;
    EXPECT_EQ(last->uId, QV_CAMERA_ACTOR_ID);
    EXPECT_EQ(last->nType, QV_ACTOR_DUMMY);
}

TEST_F(Cameras, DeletingAndTheCleanUpEmptyOnlyTheTable)
{
    QV_ACTOR* a = QvCreateCamera(nullptr, nullptr, nullptr, root);
    QvCreateCamera(nullptr, nullptr, nullptr, root);
    QV_CAMERA stranger{};
    QvDeleteCamera(&stranger);
    EXPECT_EQ(guNumCameras, 2u);

    QvDeleteCamera(static_cast<QV_CAMERA*>(a->pModel));
    EXPECT_EQ(guNumCameras, 1u);
    // The slot is left empty and the second camera does not move down into it, so live cameras
    // need not fill the first guNumCameras slots.
    EXPECT_EQ(gpCameras[0], nullptr);

    EXPECT_EQ(CameraDestructor(), 1);
    EXPECT_EQ(guNumCameras, 0u);
    for (QV_CAMERA* camera : gpCameras)
        EXPECT_EQ(camera, nullptr);
    EXPECT_EQ(guNumActors, 3u);  // the camera actors remain
}

TEST_F(Cameras, TheViewIsTheInverseOfTheCameraPlacement)
{
    const QV_VECTOR behind{0, 0, -10 * kOne};
    const QV_ANGLES ahead{};
    QV_ACTOR* camera = QvCreateCamera(&behind, &ahead, nullptr, root);
    Refresh(root);
    // Without the dirty mark QvSetCameraView would keep the old view.
    ASSERT_EQ(camera->nDirty, 1);
    QvSetCameraView(camera);
    ExpectNear(ToView(QV_VECTOR{0, 0, 0}), 0, 0, 10 * kOne, 0);
    ExpectNear(ToView(QV_VECTOR{kOne, 2 * kOne, 0}), kOne, 2 * kOne, 10 * kOne, 0);
    EXPECT_FLOAT_EQ(gViewTransform._43, 10.0f);

    const QV_ANGLES right{0, 1024, 0, 0};  // now looking along +x
    QvSetActorRotation(camera, &right);
    Refresh(root);
    QvSetCameraView(camera);
    // Turned axes come back a little short of unit length, hence the slack.
    ExpectNear(ToView(QV_VECTOR{5 * kOne, 0, -10 * kOne}), 0, 0, 5 * kOne, 160);
    // The point lies 3 further along world z than the camera, and with the camera facing +x that
    // becomes -3 on the view's x.
    ExpectNear(ToView(QV_VECTOR{0, 0, -7 * kOne}), -3 * kOne, 0, 0, 160);  // +z is now on the left
}

TEST_F(Cameras, ACleanCameraKeepsTheLastView)
{
    const QV_VECTOR at{0, 0, -10 * kOne};
    const QV_ANGLES none{};
    QV_ACTOR* camera = QvCreateCamera(&at, &none, nullptr, root);
    Refresh(root);
    QvSetCameraView(camera);
    // A view built from this matrix would have an offset of 0; with the dirty mark cleared it
    // stays at the 10 set before.
    camera->WorldMatrix.m[3][2] = 0;
    camera->nDirty = 0;
    QvSetCameraView(camera);
    EXPECT_EQ(d3d->ViewMatrix.m[3][2], 10 * kOne);
}

}  // namespace
