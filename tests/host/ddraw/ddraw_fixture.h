// A DirectDraw object in full-screen exclusive mode at a chosen display mode, with helpers to
// make surfaces and to read and write their pixels.
#pragma once

#include "host/ddraw/ddraw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

// The handle is an arbitrary non-null number with no real window behind it. It is enough because
// SetCooperativeLevel refuses a null window for exclusive mode.
inline HWND TestWindow()
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000));
}

inline DDSURFACEDESC SurfaceDesc(DWORD width, DWORD height, DWORD caps)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(DDSURFACEDESC);
    // Only caps, width and height are flagged as filled in. A caller that sets another field, such
    // as a z-buffer depth, must also add its DDSD flag.
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddsCaps.dwCaps = caps;
    return desc;
}

// A primary surface with one back buffer to flip with; extraCaps adds to the primary's caps.
inline DDSURFACEDESC FlipChainDesc(DWORD extraCaps = 0)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    // Width and height stay unflagged because the chain takes its size from the display mode.
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | extraCaps;
    desc.dwBackBufferCount = 1;
    return desc;
}

// Rows of pixel values, one per pixel, read through a lock.
inline std::vector<std::vector<DWORD>> SurfacePixels(IDirectDrawSurface* surface)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    std::vector<std::vector<DWORD>> rows;
    // EXPECT is used here because the fatal ASSERT macros work only in functions that return void.
    EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    const DWORD bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
    for (DWORD y = 0; y < desc.dwHeight; ++y) {
        // Rows are found by pitch, not by width times pixel size, because rows can be padded: 30
        // pixels of 8 bits sit in rows of 32 bytes.
        const BYTE* row = static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch;
        std::vector<DWORD> values(desc.dwWidth, 0);
        for (DWORD x = 0; x < desc.dwWidth; ++x) {
            // Only the pixel's own bytes go into a zeroed DWORD, so on a little-endian machine the
            // 16-bit bytes 00 F8 read back as 0xF800.
            std::memcpy(&values[x], row + x * bytes, bytes);
        }
        rows.push_back(values);
    }
    EXPECT_EQ(surface->Unlock(nullptr), DD_OK);
    return rows;
}

class DirectDrawTest : public testing::Test {
protected:
    // Must run before Plain or any use of dd2_. The cooperative level comes before the mode
    // because changing the mode needs exclusive access.
    void Open(DWORD width, DWORD height, DWORD bits)
    {
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd_, nullptr), DD_OK);
        ASSERT_EQ(dd_->QueryInterface(IID_IDirectDraw2, reinterpret_cast<LPVOID*>(&dd2_)), DD_OK);
        ASSERT_EQ(dd2_->SetCooperativeLevel(TestWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
        ASSERT_EQ(dd2_->SetDisplayMode(width, height, bits, 0, 0), DD_OK);
    }

    void TearDown() override
    {
        // Surfaces go before the object that made them. Both interfaces share one count, so the
        // last Release must return 0, which exposes a reference a test failed to give back.
        for (IDirectDrawSurface* surface : surfaces_) {
            surface->Release();
        }
        if (dd2_ != nullptr) {
            dd2_->Release();
        }
        if (dd_ != nullptr) {
            EXPECT_EQ(dd_->Release(), 0u);
        }
    }

    // An off-screen surface in system memory; depth 0 takes the display's.
    IDirectDrawSurface* Plain(DWORD width, DWORD height, DWORD bits = 0)
    {
        DDSURFACEDESC desc = SurfaceDesc(width, height, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
        if (bits != 0) {
            desc.dwFlags |= DDSD_PIXELFORMAT;
            desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
            // Eight-bit pixels are palette indexes and need their own flag beside DDPF_RGB.
            desc.ddpfPixelFormat.dwFlags = bits == 8 ? DDPF_RGB | DDPF_PALETTEINDEXED8 : DDPF_RGB;
            desc.ddpfPixelFormat.dwRGBBitCount = bits;
        }
        IDirectDrawSurface* surface = nullptr;
        EXPECT_EQ(dd2_->CreateSurface(&desc, &surface, nullptr), DD_OK);
        if (surface != nullptr) {
            // The fixture now owns this reference, so a test must not release the surface itself.
            surfaces_.push_back(surface);
        }
        return surface;
    }

    // Rows of pixel values, one per pixel, written through a lock at the surface's pitch.
    static void Paint(IDirectDrawSurface* surface, const std::vector<std::vector<DWORD>>& rows)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        const DWORD bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
        // The loops follow the size of rows, not of the surface, so rows must fit within it.
        // Smaller rows leave the remaining pixels as they were.
        for (std::size_t y = 0; y < rows.size(); ++y) {
            BYTE* row = static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch;
            for (std::size_t x = 0; x < rows[y].size(); ++x) {
                std::memcpy(row + x * bytes, &rows[y][x], bytes);
            }
        }
        ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
    }

    static std::vector<std::vector<DWORD>> Pixels(IDirectDrawSurface* surface) { return SurfacePixels(surface); }

    static void Fill(IDirectDrawSurface* surface, DWORD value)
    {
        DDBLTFX fx{};
        fx.dwSize = sizeof(fx);
        fx.dwFillColor = value;
        ASSERT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    }

    IDirectDraw* dd_ = nullptr;
    IDirectDraw2* dd2_ = nullptr;
    // Holds one reference per entry, released once each in TearDown.
    std::vector<IDirectDrawSurface*> surfaces_;
};
