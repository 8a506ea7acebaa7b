/*
 * Opens a display through the device fixture, runs QvInit3D and then asks the capability getters
 * what the chosen device can do. A 16-bit full-screen hardware display is set against an 8-bit one
 * without hardware, and the last test reads the log that set-up writes. The display has to be open
 * before QvInit3D, because the getters answer for the device picked there.
 */
#include "engine/3d/3dcap.h"
#include "engine/3d/device_fixture.h"
#include "engine/sys/displaycaps.h"
#include "support/temp_home.h"

#include <cstdlib>
#include <string>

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

    // The class changes after set-up with no second QvInit3D, so the getters must look at it when
    // they are called.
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
    // The getters share one signature, so a list of function pointers can run them through the
    // same check.
    for (std::int32_t (*getter)() : {QvCanCullNone, QvCanTextureMap, QvCanTextureTransparency, QvCanAlphaTextures,
                                     QvCanFogVertex, QvGetZBufferDepths, QvCanBlendInvSrcAlpha}) {
        EXPECT_EQ(getter(), 0);
    }
}

TEST_F(DeviceTest, SetUpLogsTheCapabilitiesAndTheChosenFormats)
{
    TempHome home;
    setenv("QV_LOG", "1", 1);
    home.Write("c/error.txt");
    ASSERT_EQ(QvOpenLog("c:\\error.txt"), 1);
    // The set-up's lines are expected in the file although logging is disabled just before it
    // runs.
    QvDisableLog();
    OpenDisplay(16, true, true, 0);
    QvInit3D();
    QvCloseLog();
    unsetenv("QV_LOG");
    const std::string log = home.Read("c/error.txt");
    for (const char* line : {"*** 3d-hardware capabilities ***\r\n", "Hardware device?\t\t1\r\n",
                             "Texture clamping?\t\t1\r\n", "Alpha textures?\t\t\t1\r\n", "16-bit z-buffer\r\n",
                             "Found RGB texture format 5:5:5 0\r\n", "Found RGB texture format 5:6:5 0\r\n",
                             "Found RGBA texture format 4:4:4 4\r\n", "Standard texture format : RGB 5:6:5\r\n",
                             "Alpha texture format : RGBA 4:4:4:4\r\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    // The device offers 16-bit depth and nothing deeper, so this line must be missing.
    EXPECT_EQ(log.find("24-bit z-buffer"), std::string::npos);
    EXPECT_LT(log.find("Hardware device?"), log.find("Texture clamping?"));
}
