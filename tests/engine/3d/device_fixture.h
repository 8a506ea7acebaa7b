// A display set up by hand as the display set-up leaves it for the Direct3D layer: DirectDraw
// in full-screen exclusive mode at 320 x 240, a flip chain able to take a 3D device, the display
// record `d2d`, and the Direct3D interfaces and hardware flags in `d3d`. Like the display's own
// entry in the clean-up list, the display takes a mark there when it opens, and closing it unwinds
// what was registered since, as a screen change does; the test's main heap goes when it ends. It
// opens without a 3D device, as the display set-up does, until the test sets one up.
#pragma once

#include "common/engine_services.h"
#include "engine/sys/destruct.h"
#include "engine/sys/displaycaps.h"
#include "engine/3d/3dinit.h"
#include "engine/3d/actor.h"
#include "engine/3d/mats.h"
#include "engine/3d/rendr.h"
#include "engine/sys/display2d.h"
#include "engine/sys/heap.h"
#include "host/ddraw/ddraw_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

class DeviceTest : public testing::Test {
protected:
    static constexpr DWORD kWidth = 320;
    static constexpr DWORD kHeight = 240;

    void SetUp() override
    {
        testMark_ = QvAddDestructor(TestEntered, "Device test");
        QvInitialiseHeap(4u << 20);
    }

    void OpenDisplay(DWORD bits, bool fullScreen, bool hardware, int hardwareClass = 5)
    {
        displayMark_ = QvAddDestructor(DisplayOpened, "Device test display");
        gbo3DInitialised = 0;
        QvSetHardwareClass(hardwareClass);
        display_ = std::make_unique<QV_2D_DEVICE>();
        std::memset(display_.get(), 0, sizeof(QV_2D_DEVICE));
        ASSERT_EQ(DirectDrawCreate(nullptr, &display_->lpDD, nullptr), DD_OK);
        ASSERT_EQ(display_->lpDD->QueryInterface(IID_IDirectDraw2, reinterpret_cast<LPVOID*>(&display_->lpDD2)), DD_OK);
        ASSERT_EQ(display_->lpDD2->SetCooperativeLevel(TestWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
        ASSERT_EQ(display_->lpDD2->SetDisplayMode(kWidth, kHeight, bits, 0, 0), DD_OK);
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
        desc.dwBackBufferCount = 1;
        ASSERT_EQ(display_->lpDD2->CreateSurface(&desc, &display_->PrimarySurface.lpSurface, nullptr), DD_OK);
        DDSCAPS caps{DDSCAPS_BACKBUFFER};
        ASSERT_EQ(display_->PrimarySurface.lpSurface->GetAttachedSurface(&caps, &display_->BackSurface.lpSurface),
                  DD_OK);
        if (bits == 8) {
            std::vector<PALETTEENTRY> entries(256, PALETTEENTRY{0, 0, 0, 0});
            for (int i = 0; i < 256; ++i) {
                entries[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
            }
            ASSERT_EQ(display_->lpDD2->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries.data(),
                                                     &display_->lpDDPal, nullptr),
                      DD_OK);
            ASSERT_EQ(display_->BackSurface.lpSurface->SetPalette(display_->lpDDPal), DD_OK);
        }
        display_->Width = kWidth;
        display_->Height = kHeight;
        display_->Depth = bits;
        display_->boFullScreen = fullScreen ? TRUE : FALSE;
        d2d = display_.get();
        ASSERT_EQ(display_->lpDD2->QueryInterface(IID_IDirect3D, reinterpret_cast<LPVOID*>(&d3d->lpD3D)), DD_OK);
        ASSERT_EQ(display_->lpDD2->QueryInterface(IID_IDirect3D2, reinterpret_cast<LPVOID*>(&d3d->lpD3D2)), DD_OK);
        d3d->boHardware = hardware ? 1 : 0;
        d3d->boHardwareDevice = hardware && fullScreen ? 1 : 0;
    }

    // The screen change's part for the 3D layer and the display, newest first. The Direct3D
    // interfaces the display took by hand go even when no 3D set-up registered their clean-up.
    void CloseDisplay()
    {
        if (display_ == nullptr) {
            return;
        }
        if (displayMark_ >= 0) {
            QvCallDestructorsDownTo(displayMark_);
            displayMark_ = -1;
        }
        MaterialDestructor();
        Direct3DDestructor();
        DestroyAllCreated2DSurfaces();
        for (IDirectDrawSurface*& surface :
             {std::ref(display_->ZBuffer.lpSurface), std::ref(display_->BackSurface.lpSurface),
              std::ref(display_->PrimarySurface.lpSurface)}) {
            if (surface != nullptr) {
                surface->Release();
                surface = nullptr;
            }
        }
        if (display_->lpDDPal != nullptr) {
            display_->lpDDPal->Release();
        }
        display_->lpDD2->Release();
        EXPECT_EQ(display_->lpDD->Release(), 0u) << "every Direct3D object let the DirectDraw object go";
        d2d = nullptr;
        display_.reset();
        QvResetHeap();
    }

    void TearDown() override
    {
        CloseDisplay();
        if (testMark_ >= 0) {
            QvCallDestructorsDownTo(testMark_);
            testMark_ = -1;
        }
    }

    static std::vector<std::vector<DWORD>> Pixels(IDirectDrawSurface* surface) { return SurfacePixels(surface); }

    DWORD State(D3DRENDERSTATETYPE state)
    {
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(d3d->lpD3DDevice2->GetRenderState(state, &value), D3D_OK);
        return value;
    }

    std::unique_ptr<QV_2D_DEVICE> display_;

private:
    static int TestEntered() { return 1; }
    static int DisplayOpened() { return 1; }
    int testMark_ = -1;
    int displayMark_ = -1;
};

// A 16-bit full-screen display with its 3D device set up, and an empty scene.
class SceneDeviceTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        QvBuildTrigTables();
        ObjectsDestructor();
        OpenDisplay(16, true, true);
        QvInit3D();
        // One whole-screen view, as the game sets it each frame.
        QvSetFullScreenOverlayPass(1);
    }

    void TearDown() override
    {
        ObjectsDestructor();
        DeviceTest::TearDown();
    }
};
