/*
 * Checks display set-up, presenting and reset by reading the global records d2d and d3d
 * afterwards. A test first picks its settings, such as hardware class, display device or windowed
 * mode, then calls QvInitialiseDisplay, and QvInit3D where a 3D device is needed.
 * QvResetDisplayDestructors undoes the set-up but keeps the DirectDraw objects, unless
 * QvReleaseDirectDrawOnReset was called beforehand. The settings outlive a test, so the fixture or
 * the test itself puts them back.
 */
#include "engine/sys/display.h"

#include "engine/3d/3dcap.h"
#include "engine/3d/3dinit.h"
#include "engine/3d/animtex.h"
#include "engine/3d/renderdevice.h"
#include "engine/3d/rendr.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "host/backend/headless.h"
#include "mkdata/pal.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

LRESULT TestWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

class DisplaySetUpTest : public testing::Test {
protected:
    void SetUp() override
    {
        QvInitialiseTempHeap(1 << 16);
        QvInitialiseHeap(1 << 16);
        // Tests below change the class and the device without restoring them, so both return to 0
        // here.
        QvSetHardwareClass(0);
        QvSetDisplayDevice(0);
        ASSERT_TRUE(InitGameWindow(nullptr, &window_, "Display Test", TestWindowProcedure));
        QvSetHardDrivePath("c:\\qvrally");
    }

    void TearDown() override
    {
        // Must precede the clean-ups, which then give back the DirectDraw objects too; otherwise
        // the next test would inherit them.
        QvReleaseDirectDrawOnReset();
        QvCallAllDestructors();
    }

    static std::pair<DWORD, DWORD> Mode() { return {d2d->Width, d2d->Height}; }

    TempHome home_;
    HWND window_ = nullptr;
};

// Red rises with the index, green falls and blue is constant, so a shifted entry or swapped
// channels would show: entry 10 is 10, 245, 7.
std::string PaletteFile()
{
    std::array<PALETTEENTRY, 256> entries{};
    for (int i = 0; i < 256; ++i) {
        entries[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 7, 0};
    }
    const std::vector<std::uint8_t> bytes = mkdata::MakePal(entries);
    return {bytes.begin(), bytes.end()};
}

}  // namespace

TEST_F(DisplaySetUpTest, TheOptionPicksTheModeSlotAndMinusOneTheHighest)
{
    struct Case {
        int option;
        DWORD flags;
        std::pair<DWORD, DWORD> mode;
        DWORD depth;
        int index;
    };
    // Option 7 lies beyond the four slots and ends at slot 3, just like -1. The palette file named
    // in the call is never written by this test, and the set-up succeeds without it, even in 8
    // bits.
    const Case kCases[] = {
        {2, QVID_8BIT, {640, 480}, 8, 2},   {0, QVID_8BIT, {320, 240}, 8, 0},
        {-1, QVID_16BIT, {800, 600}, 16, 3}, {7, QVID_16BIT, {800, 600}, 16, 3},
    };
    for (const Case& c : kCases) {
        ASSERT_TRUE(QvInitialiseDisplay(nullptr, c.option, "ini\\none.pal", c.flags, QV_PATH_HARD_DRIVE));
        EXPECT_EQ(Mode(), c.mode) << c.option;
        EXPECT_EQ(d2d->Depth, c.depth) << c.option;
        EXPECT_EQ(QvGetDisplayModeIndex(), c.index) << c.option;
        EXPECT_EQ(QvGetRenderDevice()->Facts().displayModeIndex, c.index) << c.option << ": the renderer's option";
        EXPECT_EQ(d2d->BackSurface.Rect.width, static_cast<std::int16_t>(c.mode.first)) << c.option;
        EXPECT_NE(d2d->BackSurface.lpSurface, nullptr) << c.option;
        // The request comes first and the reset acts on it, so the next case starts without
        // DirectDraw objects.
        QvReleaseDirectDrawOnReset();
        QvResetDisplayDestructors();
    }
}

TEST_F(DisplaySetUpTest, AnEightBitModeTakesItsPaletteFromTheFile)
{
    home_.Write("c/qvrally/ini/test.pal", PaletteFile());
    PALETTEENTRY palette[256] = {};
    ASSERT_TRUE(QvInitialiseDisplay(palette, 2, "ini\\test.pal", QVID_8BIT, QV_PATH_HARD_DRIVE));
    EXPECT_EQ(palette[10].peRed, 10);
    EXPECT_EQ(palette[10].peGreen, 245);
    // PaletteFile leaves the flags at 0, so these values come from the set-up; entry 0 lacks the
    // 0x04 bit that entry 10 has.
    EXPECT_EQ(palette[0].peFlags, 0x40);
    EXPECT_EQ(palette[10].peFlags, 0x44);
    // The set-up fills the primary surface's record as well as the caller's array.
    EXPECT_EQ(d2d->PrimarySurface.Palette[200].peRed, 200);
    EXPECT_NE(d2d->lpDDPal, nullptr);
}

TEST_F(DisplaySetUpTest, ASecondSetUpOnTheSameDeviceKeepsTheDirectDrawObjects)
{
    ASSERT_TRUE(QvInitialiseDisplay(nullptr, 2, nullptr, QVID_16BIT, QV_PATH_HARD_DRIVE));
    IDirectDraw* first = d2d->lpDD;
    // No release was requested, so the reset drops the surfaces and keeps the DirectDraw object.
    // The next set-up then uses that object for a different mode.
    QvResetDisplayDestructors();
    EXPECT_EQ(d2d->BackSurface.lpSurface, nullptr);
    EXPECT_EQ(d2d->lpDD, first);
    ASSERT_TRUE(QvInitialiseDisplay(nullptr, 1, nullptr, QVID_16BIT, QV_PATH_HARD_DRIVE));
    EXPECT_EQ(d2d->lpDD, first);
    QvReleaseDirectDrawOnReset();
    QvResetDisplayDestructors();
    EXPECT_EQ(d2d->lpDD, nullptr);
}

// Giving the DirectDraw objects back is asked for one reset at a time.
TEST_F(DisplaySetUpTest, AResetThatGaveBackTheDirectDrawObjectsLeavesTheNextDisplaysOwnObjects)
{
    ASSERT_TRUE(QvInitialiseDisplay(nullptr, 2, nullptr, QVID_16BIT, QV_PATH_HARD_DRIVE));
    QvReleaseDirectDrawOnReset();
    QvResetDisplayDestructors();
    EXPECT_EQ(d2d->lpDD, nullptr);
    ASSERT_TRUE(QvInitialiseDisplay(nullptr, 2, nullptr, QVID_16BIT, QV_PATH_HARD_DRIVE));
    IDirectDraw* second = d2d->lpDD;
    ASSERT_NE(second, nullptr);
    // The earlier request was used up by the first reset, so this one leaves the second object
    // alone.
    QvResetDisplayDestructors();
    EXPECT_EQ(d2d->lpDD, second);
    // A display on the objects kept, for the clean-up at the test's end to give them back.
    ASSERT_TRUE(QvInitialiseDisplay(nullptr, 2, nullptr, QVID_16BIT, QV_PATH_HARD_DRIVE));
}

TEST_F(DisplaySetUpTest, ADisplayDeviceThisMachineLacksFallsBackToTheFirst)
{
    // The machine reports a single display device, so index 2 names none; the mode option is still
    // honoured after the fallback.
    QvSetDisplayDevice(2);
    ASSERT_TRUE(QvInitialiseDisplay(nullptr, 2, nullptr, QVID_16BIT, QV_PATH_HARD_DRIVE));
    EXPECT_EQ(Mode(), (std::pair<DWORD, DWORD>{640, 480}));
}

TEST_F(DisplaySetUpTest, HardwareClassSixAlwaysSetsAnEightBitMode)
{
    QvSetHardwareClass(6);
    // 16 bits are asked for here, and the class overrides the flag.
    ASSERT_TRUE(QvInitialiseDisplay(nullptr, 2, nullptr, QVID_16BIT, QV_PATH_HARD_DRIVE));
    EXPECT_EQ(d2d->Depth, 8u);
}

TEST_F(DisplaySetUpTest, PresentingShowsTheBackBuffer)
{
    ASSERT_TRUE(QvInitialiseDisplay(nullptr, 0, nullptr, QVID_8BIT, QV_PATH_HARD_DRIVE));
    IDirectDrawSurface* back = d2d->BackSurface.lpSurface;
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    // The value goes into the back buffer only, so finding it in the primary surface proves that
    // the present moved it there.
    fx.dwFillColor = 77;
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    EXPECT_TRUE(QvPresentFrame());
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(d2d->PrimarySurface.lpSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // Copied out before the unlock, because the pointer is valid only while the surface is locked.
    const BYTE shown = *static_cast<const BYTE*>(desc.lpSurface);
    d2d->PrimarySurface.lpSurface->Unlock(nullptr);
    EXPECT_EQ(shown, 77);
}

TEST_F(DisplaySetUpTest, TheDirect3DDeviceFollowsTheDepthAndTheWindow)
{
    struct Case {
        const char* name;
        DWORD flags;
        bool fullScreen;
        GUID identity;
        int hardware;
        int hardwareDevice;
    };
    // The two hardware fields part ways in the window case: boHardware is 1 while boHardwareDevice
    // is 0 and the ramp device is chosen. Only 16 bits at full screen gives the HAL device, and
    // after QvInit3D both the device query and bilinear filtering follow boHardwareDevice.
    const Case kCases[] = {
        {"16 bits full screen", QVID_16BIT, true, IID_IDirect3DHALDevice, 1, 1},
        {"8 bits full screen", QVID_8BIT, true, IID_IDirect3DRampDevice, 0, 0},
        {"16 bits in a window", QVID_16BIT, false, IID_IDirect3DRampDevice, 1, 0},
    };
    for (const Case& c : kCases) {
        if (c.fullScreen) {
            QvSetFullScreen();
        } else {
            QvSetWindowed();
        }
        ReportCapture reports;
        ASSERT_TRUE(QvInitialiseDisplay(nullptr, 0, nullptr, c.flags, QV_PATH_HARD_DRIVE)) << c.name;
        EXPECT_FALSE(reports.Has("No driver/GUID found")) << c.name;
        EXPECT_TRUE(d3d->DeviceGuid == c.identity) << c.name;
        EXPECT_EQ(d3d->boHardware, c.hardware) << c.name;
        EXPECT_EQ(d3d->boHardwareDevice, c.hardwareDevice) << c.name;
        ASSERT_NE(d3d->lpD3D2, nullptr) << c.name;

        QvInit3D();
        ASSERT_NE(d3d->lpD3DDevice2, nullptr) << c.name;
        EXPECT_EQ(QvIsHardwareDevice(), c.hardwareDevice) << c.name;
        EXPECT_EQ(QvCanBilinearFilter(), c.hardwareDevice) << c.name;
        QvReleaseDirectDrawOnReset();
        QvResetDisplayDestructors();
        EXPECT_EQ(d3d->lpD3D, nullptr) << c.name;
        EXPECT_EQ(d2d->lpDD, nullptr) << c.name;
    }
    // The last case left windowed mode on, and that setting outlives the test.
    QvSetFullScreen();
}

TEST_F(DisplaySetUpTest, AResetWithoutA3DSetUpGivesBackTheDirect3DInterfaces)
{
    ASSERT_TRUE(QvInitialiseDisplay(nullptr, 0, nullptr, QVID_16BIT, QV_PATH_HARD_DRIVE));
    // The display set-up alone creates the Direct3D interfaces. QvInit3D is not called here, so
    // the reset has to release them without a 3D device ever having existed.
    ASSERT_NE(d3d->lpD3D, nullptr);
    QvReleaseDirectDrawOnReset();
    QvResetDisplayDestructors();
    EXPECT_EQ(d3d->lpD3D, nullptr);
    EXPECT_EQ(d3d->lpD3D2, nullptr);
    // The DirectDraw object is gone with them: a new one may take the screen exclusively.
    ASSERT_TRUE(QvInitialiseDisplay(nullptr, 1, nullptr, QVID_16BIT, QV_PATH_HARD_DRIVE));
    EXPECT_EQ(d2d->Width, 512u);
}

TEST_F(DisplaySetUpTest, AWindowedDisplaySizesTheWindowToTheMode)
{
    QvSetWindowed();
    // Starting from zero, the size 512x384 of option 1 can only come from the set-up. The
    // full-screen half below uses the same zero to show that nothing touched the window.
    HeadlessSizeWindow(0, 0);
    ASSERT_TRUE(QvInitialiseDisplay(nullptr, 1, nullptr, QVID_16BIT, QV_PATH_HARD_DRIVE));
    EXPECT_EQ(HeadlessWindowSize().width, 512);
    EXPECT_EQ(HeadlessWindowSize().height, 384);
    QvReleaseDirectDrawOnReset();
    QvResetDisplayDestructors();

    QvSetFullScreen();
    HeadlessSizeWindow(0, 0);
    ASSERT_TRUE(QvInitialiseDisplay(nullptr, 2, nullptr, QVID_16BIT, QV_PATH_HARD_DRIVE));
    EXPECT_EQ(HeadlessWindowSize().width, 0) << "a full screen leaves the window alone";
}

TEST_F(DisplaySetUpTest, AFullScreenPresentAnswersThePixelRequestBeforeTheFlip)
{
    ASSERT_TRUE(QvInitialiseDisplay(nullptr, 0, nullptr, QVID_16BIT, QV_PATH_HARD_DRIVE));
    QvInit3D();
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0xF800;
    ASSERT_EQ(d2d->BackSurface.lpSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    // The first call places the request and returns what was there before; the present answers it,
    // and the second call picks the answer up. The low byte holds red: 0xF800 has all five red
    // bits set, and 31 shifted left by 3 is 0xF8.
    const std::uint32_t before = QvRequestPixelRead(5, 5);
    EXPECT_TRUE(QvPresentFrame());
    const std::uint32_t after = QvRequestPixelRead(5, 5);
    EXPECT_NE(after, before);
    EXPECT_EQ(after & 0xFF, 0xF8u) << "the red of the frame just shown";
}

TEST_F(DisplaySetUpTest, SettingUpTheDisplayEmptiesTheAnimatedTextures)
{
    // Only a display set-up empties the table: a test before may have left its textures in it.
    QvClearAnimatedTextures();
    QV_C3D_ANIMATION animation{};
    std::strcpy(animation.Name, "FLAG");
    animation.uNumFrames = 1;
    QvAddAnimatedTexture(&animation);
    ASSERT_EQ(QvNumAnimatedTextures(), 1);
    ASSERT_TRUE(QvInitialiseDisplay(nullptr, 0, "ini\\none.pal", QVID_16BIT, QV_PATH_HARD_DRIVE));
    EXPECT_EQ(QvNumAnimatedTextures(), 0);
    // The name is no longer found once the table is empty, so starting the animation answers 0.
    EXPECT_EQ(QvStartTextureAnimation("FLAG", QV_ANIM_LOOP), 0);
}
