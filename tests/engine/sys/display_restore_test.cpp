// Reactivation: the device textures of 3D hardware are loaded again from their sources.
#include "engine/3d/device_fixture.h"
#include "engine/3d/mats.h"
#include "engine/sys/display.h"
#include "engine/sys/surf.h"

#include <gtest/gtest.h>

namespace {

constexpr int kSlot = 7;

void Fill(IDirectDrawSurface* surface, DWORD colour)
{
    // The fill colour is a raw pixel value: in 5-6-5, 0xF800 is pure red and 0x001F pure blue.
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = colour;
    ASSERT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
}

class RestoreTest : public DeviceTest {
protected:
    // A texture whose source holds one colour and whose device surface holds another, as a
    // device texture looks after its video memory was lost.
    void MakeTexture(DWORD sourceColour, DWORD deviceColour)
    {
        source_ = QvCreateNewSurface(8, 8, 16, QVCS_SOURCE_TEXTURE);
        device_ = QvCreateNewSurface(8, 8, 16, QVCS_DEST_TEXTURE);
        ASSERT_NE(source_, nullptr);
        ASSERT_NE(device_, nullptr);
        Fill(source_->lpSurface, sourceColour);
        Fill(device_->lpSurface, deviceColour);
        // lpTexture is the device copy and lpTexture2 the source. Each query adds a reference that
        // TearDown gives back.
        ASSERT_EQ(QueryTexture(device_, &texture_.lpTexture), DD_OK);
        ASSERT_EQ(QueryTexture(source_, &texture_.lpTexture2), DD_OK);
        texture_.nSlot = kSlot;
        texture_.pSurface = device_;
        d3d->Textures[kSlot] = &texture_;
    }

    void TearDown() override
    {
        // The global table must not keep a pointer to texture_, which is a member of the fixture.
        d3d->Textures[kSlot] = nullptr;
        if (texture_.lpTexture != nullptr) {
            texture_.lpTexture->Release();
        }
        if (texture_.lpTexture2 != nullptr) {
            texture_.lpTexture2->Release();
        }
        DeviceTest::TearDown();
        QvSetHardwareClass(0);
    }

    static HRESULT QueryTexture(QV_SURFACE* surface, IDirect3DTexture2** texture)
    {
        return surface->lpSurface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<LPVOID*>(texture));
    }

    // One pixel speaks for the whole surface, since Fill paints it in a single colour.
    DWORD DevicePixel() { return Pixels(device_->lpSurface)[3][3]; }

    QV_SURFACE* source_ = nullptr;
    QV_SURFACE* device_ = nullptr;
    QV_TEXTURE texture_{};
};

TEST_F(RestoreTest, ReactivationLoadsHardwareTexturesAgainExceptOnClassTwo)
{
    struct Case {
        int hardwareClass;
        bool hardware;
        DWORD shown;
    };
    // Red means the source was copied in again, blue that the device texture was left as it was.
    // Class 2 stays blue despite its hardware, and the class 5 case stays blue because it has
    // none.
    const Case kCases[] = {{0, true, 0xF800}, {2, true, 0x001F}, {5, false, 0x001F}};
    for (const Case& c : kCases) {
        OpenDisplay(16, true, c.hardware, c.hardwareClass);
        QvInit3D();
        MakeTexture(0xF800, 0x001F);
        QvRestoreSurfaces();
        EXPECT_EQ(DevicePixel(), c.shown) << c.hardwareClass;
        TearDown();
        // The loop tears down by hand because each case opens its own display. Clearing the record
        // leaves null pointers for the TearDown that gtest runs after the test; without it the
        // interfaces of the last case would be released twice.
        texture_ = {};
    }
}

} // namespace
