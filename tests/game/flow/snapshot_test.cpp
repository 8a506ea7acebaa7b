#include "game/flow/snapshot.h"

#include "common/gamedata.h"
#include "common/gameinfo.h"
#include "engine/3d/scene.h"
#include "engine/sys/input.h"
#include "game/car/carrecords.h"
#include "game/car/gamebits.h"
#include "game/testscreen.h"
#include "host/win32/keyboard.h"

#include <cstring>

namespace {

constexpr std::int32_t kStep = 6553;

class SnapshotTest : public SceneTest {
protected:
    void SetUp() override
    {
        mScreen.Enter();
        SceneTest::SetUp();
        std::memset(&gGameInfo, 0, sizeof gGameInfo);
        gpGame_Data = &gGameInfo.GameData;
        QvSearchControllers(2);
        HostReleaseAllKeys();
        gnNumViewports = 1;
        gaCarDynamics[0].vPosition = {10 * kOne, kOne, 20 * kOne};
    }

    void TearDown() override
    {
        Keys({VK_MULTIPLY});
        HostReleaseAllKeys();
        // The screen unwinds only what the scene registered: the heap the program set up once stays.
        ObjectsDestructor();
        mScreen.Leave();
    }

    // The keys pressed and held for one reading of the snapshot keys, then released.
    static void Keys(std::initializer_list<int> keys)
    {
        for (int key : keys)
            HostSetKeyState(key, true);
        QvReadAllControllers();
        SnapshotKeys();
        for (int key : keys)
            HostSetKeyState(key, false);
        QvReadAllControllers();
    }

    static QV_VECTOR Eye()
    {
        const QV_MATRIX& m = SnapshotCamera(0)->LocalMatrix;
        return {m.m[3][0], m.m[3][1], m.m[3][2]};
    }

    TestScreen mScreen;
};

// Numeric-keypad / puts a camera 8.0 along x and 4.0 up from the car, looking at it; * switches
// the mode off, and / again uses the same camera.
TEST_F(SnapshotTest, TheModeSwitchesOnWithACameraBesideTheCarAndKeepsIt)
{
    EXPECT_FALSE(IsSnapshotModeOn());
    Keys({VK_DIVIDE});
    ASSERT_TRUE(IsSnapshotModeOn());
    QV_ACTOR* camera = SnapshotCamera(0);
    ASSERT_NE(camera, nullptr);
    const QV_VECTOR eye = Eye();
    EXPECT_EQ(eye.x, 18 * kOne);
    EXPECT_EQ(eye.y, 5 * kOne);
    EXPECT_EQ(eye.z, 20 * kOne);
    Keys({VK_MULTIPLY});
    EXPECT_FALSE(IsSnapshotModeOn());
    gaCarDynamics[0].vPosition.x += 30 * kOne;
    Keys({VK_DIVIDE});
    EXPECT_EQ(SnapshotCamera(0), camera);
    EXPECT_EQ(Eye().x, 48 * kOne) << "placed beside the car again";
}

// The arrow keys move the camera by 0.1 a reading, five times that with X held; with Space held
// they move the point it looks at instead.
TEST_F(SnapshotTest, TheKeysMoveTheCameraOrWhereItLooks)
{
    Keys({VK_DIVIDE});
    const QV_VECTOR start = Eye();
    Keys({VK_DOWN});
    EXPECT_EQ(Eye().x, start.x + kStep);
    Keys({VK_DOWN, 'X'});
    EXPECT_EQ(Eye().x, start.x + kStep + 5 * kStep);
    Keys({VK_LEFT});
    EXPECT_EQ(Eye().z, start.z + kStep);
    const QV_VECTOR before = Eye();
    const std::int32_t facing = SnapshotCamera(0)->LocalMatrix.m[2][2];
    Keys({VK_LEFT, VK_SPACE});
    EXPECT_EQ(Eye().z, before.z) << "the camera stays";
    EXPECT_NE(SnapshotCamera(0)->LocalMatrix.m[2][2], facing) << "and turns to the moved point";
}

// A stage's end releases its scene with every actor in it, and the next stage's world takes the
// same first free record: the camera of the stage before is gone, and the actor that now lies in
// its record is the new stage's, not a camera to move.
TEST_F(SnapshotTest, TheNextStageGetsACameraOfItsOwn)
{
    // As the stage's load does, so that leaving the screen releases the scene.
    QvAddDestructor(ObjectsDestructor, "ObjectsDestructor");
    Keys({VK_DIVIDE});
    QV_ACTOR* const oldCamera = SnapshotCamera(0);
    ASSERT_NE(oldCamera, nullptr);
    Keys({VK_MULTIPLY});

    QV_ACTOR* const oldWorld = root;
    mScreen.Enter();
    ASSERT_EQ(gpWorldActor, nullptr) << "the stage's end released its scene";
    EXPECT_EQ(SnapshotCamera(0), nullptr);
    root = QvCreateWorldActor();
    ASSERT_EQ(root, oldWorld) << "the next stage's world is in the same record";
    QV_ACTOR* const scenery = QvCreateActor(root);
    ASSERT_EQ(scenery, oldCamera) << "and its first actor in the old camera's";

    Keys({VK_DIVIDE});
    QV_ACTOR* const camera = SnapshotCamera(0);
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(camera, scenery);
    EXPECT_EQ(camera->nType, QV_ACTOR_CAMERA);
    EXPECT_EQ(Eye().x, 18 * kOne);
    EXPECT_EQ(scenery->LocalMatrix.m[3][0], 0) << "the scenery stays where it was put";
}

}  // namespace
