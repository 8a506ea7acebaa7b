// A display record over a full-screen DirectDraw object at 640x480 in 8 or 16 bits, with
// helpers to read a surface's pixels. It has no 3D hardware, and like the display set-up it
// starts without a 3D device.
#pragma once

#include "engine/3d/3dinit.h"
#include "engine/sys/display2d.h"
#include "host/ddraw/ddraw_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

class DisplayTest : public testing::Test {
protected:
    // Follows the order DirectDraw needs: exclusive full-screen level, then the mode, then the
    // flip chain. d2d is set last, when the record is complete. Red and blue are fixed at 5 bits,
    // so greenBits 6 describes 5-6-5 pixels and 5 describes 5-5-5; it changes the record only, not
    // the surfaces.
    void Open(DWORD depth, BYTE greenBits = 6)
    {
        // These globals outlive a test, so a 3D device or hardware flag from an earlier one must
        // not show through.
        gbo3DInitialised = 0;
        d3d->boHardware = d3d->boHardwareDevice = 0;
        device_ = std::make_unique<QV_2D_DEVICE>();
        ASSERT_EQ(DirectDrawCreate(nullptr, &device_->lpDD, nullptr), DD_OK);
        ASSERT_EQ(device_->lpDD->QueryInterface(IID_IDirectDraw2, reinterpret_cast<LPVOID*>(&device_->lpDD2)), DD_OK);
        ASSERT_EQ(device_->lpDD2->SetCooperativeLevel(TestWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
        ASSERT_EQ(device_->lpDD2->SetDisplayMode(640, 480, depth, 0, 0), DD_OK);
        DDSURFACEDESC chain = FlipChainDesc();
        ASSERT_EQ(device_->lpDD2->CreateSurface(&chain, &device_->PrimarySurface.lpSurface, nullptr), DD_OK);
        // The back buffer was created with the chain; fetching it adds a reference, which TearDown
        // releases.
        DDSCAPS back = {DDSCAPS_BACKBUFFER};
        ASSERT_EQ(device_->PrimarySurface.lpSurface->GetAttachedSurface(&back, &device_->BackSurface.lpSurface), DD_OK);
        device_->Width = 640;
        device_->Height = 480;
        device_->Depth = depth;
        device_->RedBits = device_->BlueBits = 5;
        device_->GreenBits = greenBits;
        device_->PrimarySurface.Rect = device_->BackSurface.Rect = {0, 0, 640, 480};
        device_->PrimarySurface.Depth = device_->BackSurface.Depth = static_cast<std::int16_t>(depth);
        d2d = device_.get();
    }

    void TearDown() override
    {
        // A test that never called Open has nothing to release.
        if (!device_) {
            return;
        }
        // Surfaces go before the DirectDraw interfaces that made them, and d2d is cleared because
        // the record dies with the fixture.
        DestroyAllCreated2DSurfaces();
        device_->BackSurface.lpSurface->Release();
        device_->PrimarySurface.lpSurface->Release();
        device_->lpDD2->Release();
        device_->lpDD->Release();
        d2d = nullptr;
    }

    // Pixel values (bytes, or 16-bit words) of a rectangle of the surface, row by row.
    static std::vector<std::vector<DWORD>> Pixels(QV_SURFACE* surface, int x, int y, int width, int height)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        std::vector<std::vector<DWORD>> rows;
        EXPECT_EQ(surface->lpSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        // Any depth other than 16 bits is read as one byte per pixel.
        const int bytes = desc.ddpfPixelFormat.dwRGBBitCount == 16 ? 2 : 1;
        for (int row = y; row < y + height; ++row) {
            // Rows lie lPitch bytes apart, which can be more than the visible width takes.
            const BYTE* line = static_cast<const BYTE*>(desc.lpSurface) + row * desc.lPitch;
            std::vector<DWORD> values;
            for (int column = x; column < x + width; ++column) {
                // Zeroed because only one or two low bytes are copied in.
                DWORD value = 0;
                std::memcpy(&value, line + column * bytes, bytes);
                values.push_back(value);
            }
            rows.push_back(values);
        }
        EXPECT_EQ(surface->lpSurface->Unlock(nullptr), DD_OK);
        return rows;
    }

    static int SurfacesInList()
    {
        int count = 0;
        for (QV_SURFACE* surface : d2d->SurfaceList) {
            count += surface != nullptr ? 1 : 0;
        }
        return count;
    }

    std::unique_ptr<QV_2D_DEVICE> device_;
};
