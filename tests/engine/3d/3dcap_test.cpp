#include "engine/sys/displaycaps.h"
#include "engine/3d/3dcap.h"
#include "engine/3d/device_fixture.h"

TEST_F(DeviceTest, TheHardwareDeviceAnswersWhatTheEngineAsks)
{
    OpenDisplay(16, true, true, 5);
    QvInit3D();
    EXPECT_EQ(QvIsHardwareDevice(), 1);
    EXPECT_EQ(QvIsZBufferlessHSR(), 0);
    EXPECT_EQ(QvSquareOnlyTextures(), 0);
    EXPECT_EQ(QvCanTextureTransparency(), 1);
    EXPECT_EQ(QvCanBilinearFilter(), 1);
    EXPECT_EQ(QvCanClampTextures(), 1);
    EXPECT_EQ(QvCanFogVertex(), 1);
    EXPECT_EQ(QvCanZCompareAlways(), 1);
    EXPECT_EQ(QvCanBlendInvSrcAlpha(), 1);
    EXPECT_EQ(QvCanBlendInvSrcColor(), 1);
    EXPECT_EQ(QvCanAlphaTextures(), 1);
    EXPECT_EQ(QvCanBlendModulateAlpha(), 1);
    EXPECT_EQ(QvGetZBufferDepths(), static_cast<std::int32_t>(DDBD_16));

    QvSetHardwareClass(7);
    EXPECT_EQ(QvCanAlphaTextures(), 0) << "class 7 takes no alpha textures whatever the device offers";
    d3d->pAlphaTextureFormat = nullptr;
    EXPECT_EQ(QvCanBlendModulateAlpha(), 0) << "no alpha texture format";
    EXPECT_EQ(QvCanBlendDecalAlpha(), 0);
}

TEST_F(DeviceTest, TheRampDeviceHasNoHardwareDescription)
{
    OpenDisplay(8, true, false, 6);
    QvInit3D();
    EXPECT_EQ(QvIsHardwareDevice(), 0);
    for (std::int32_t (*getter)() : {QvCanCullNone, QvCanTextureMap, QvCanTextureTransparency, QvCanAlphaTextures,
                                     QvCanFogVertex, QvGetZBufferDepths, QvCanBlendInvSrcAlpha}) {
        EXPECT_EQ(getter(), 0);
    }
}
