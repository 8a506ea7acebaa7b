// Small texture fixtures for the car dirt: body textures and brushes as system-memory surfaces of
// 8 or 16 bits, a player car slot set up to take dirt on them, and the brushes the effect images
// would hold. Everything the fixture sets is put back after each test.
#pragma once

#include "engine/3d/ff.h"
#include "engine/3d/mats.h"
#include "engine/sys/rand.h"
#include "engine/sys/surf.h"
#include "game/car/gamebits.h"
#include "game/fx/effectimages.h"
#include "game/fx/effects.h"
#include "game/fx/muddypaint.h"
#include "game/fx/muddyup.h"
#include "host/ddraw/ddraw_fixture.h"
#include "support/kestra_dirt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

class DirtFixture : public DirectDrawTest {
protected:
    static constexpr DWORD kBodySide = 256;
    static constexpr std::uint16_t kPaint = 0x1234;
    static constexpr std::uint16_t kMud = 0x7BEF;

    void SetUp() override
    {
        Open(320, 240, 16);
        QvBuildTrigTables();
        QvSrand(7);
        ResetCarDirtState();
        for (MUDDY_CAR& car : gCarDirtState)
            std::memset(&car, 0, sizeof car);
        gMuddyTexelFormat = {0, 1, 1};  // 5-6-5 RGB
        std::memset(gapEffectImages, 0, sizeof gapEffectImages);
        gnNumViewports = 1;
    }

    void TearDown() override
    {
        std::memset(gapEffectImages, 0, sizeof gapEffectImages);
        for (MUDDY_CAR& car : gCarDirtState)
            std::memset(&car, 0, sizeof car);
        ResetCarDirtState();
        DirectDrawTest::TearDown();
    }

    QV_SURFACE* Surface(DWORD width, DWORD height, DWORD bits, DWORD fill)
    {
        auto surface = std::make_unique<QV_SURFACE>();
        surface->lpSurface = Plain(width, height, bits);
        surface->Depth = static_cast<std::int16_t>(bits);
        if (surface->lpSurface != nullptr)
            Fill(surface->lpSurface, fill);
        m_surfaces.push_back(std::move(surface));
        return m_surfaces.back().get();
    }

    // A body texture of the slot, found and set up for dirt.
    QV_SURFACE* Body(int slot = 0, DWORD bits = 16, DWORD side = kBodySide, DWORD fill = kPaint)
    {
        QV_SURFACE* body = Surface(side, side, bits, fill);
        MUDDY_CAR& car = gCarDirtState[slot];
        car.pBodySurface = body;
        car.boBodySurfaceFound = 1;
        gboMuddyCarInitialised[slot] = 1;
        return body;
    }

    // The eight clot brushes and the car dust: solid squares of one value.
    void Brushes(DWORD bits = 16, DWORD side = 32, DWORD value = kMud)
    {
        for (int k = 0; k <= kMudBrushes; ++k) {
            auto texture = std::make_unique<QV_TEXTURE>();
            texture->pSourceSurface = Surface(side, side, bits, value);
            if (k < kMudBrushes)
                gapEffectImages[IMAGES_CLOD_A][k] = texture.get();
            else
                gapEffectImages[IMAGES_CAR_DUST][0] = texture.get();
            m_textures.push_back(std::move(texture));
        }
    }

    static DWORD At(const QV_SURFACE* surface, int x, int y) { return Pixels(surface->lpSurface)[y][x]; }

    // The texels that differ from the fill, as a bounding box and a count.
    struct Painted {
        int count = 0;
        int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    };
    static Painted PaintedIn(const QV_SURFACE* surface, DWORD fill, int left = 0, int top = 0, int right = 1 << 20,
                             int bottom = 1 << 20)
    {
        Painted p;
        const auto rows = Pixels(surface->lpSurface);
        for (int y = top; y < static_cast<int>(rows.size()) && y < bottom; ++y)
            for (int x = left; x < static_cast<int>(rows[y].size()) && x < right; ++x)
                if (rows[y][x] != fill) {
                    ++p.count;
                    p.left = std::min(p.left, x);
                    p.right = std::max(p.right, x);
                    p.top = std::min(p.top, y);
                    p.bottom = std::max(p.bottom, y);
                }
        return p;
    }

private:
    std::vector<std::unique_ptr<QV_SURFACE>> m_surfaces;
    std::vector<std::unique_ptr<QV_TEXTURE>> m_textures;
};
