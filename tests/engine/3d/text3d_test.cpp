// Text printed while the 3D device is up: glyphs of a font made then are queued as polygon blits
// and drawn over the scene, not blitted straight into the back surface that the scene covers.
#include "engine/sys/text.h"

#include "device_fixture.h"
#include "engine/3d/pblt.h"
#include "mkdata/fon.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr BYTE kCyan[4] = {32, 255, 255, 255};

class Text3D : public SceneDeviceTest {
protected:
    void SetUp() override
    {
        // The device has to be up before the font is made, since that is what gives the font a
        // texture instead of a surface.
        SceneDeviceTest::SetUp();
        QvInitialisePolyBlits();
        QvInitialiseFonts(2);
        const std::vector<std::uint8_t> file = mkdata::MakeDemoFont(1, 1, PALETTEENTRY{255, 255, 255, 0});
        font_ = QvCreateFont(file.data(), static_cast<DWORD>(file.size()), 0);
        ASSERT_NE(font_, nullptr);
    }

    void TearDown() override
    {
        // Clears the global flag that the loading-screen test leaves TRUE; otherwise a later test
        // in the same process would queue no glyphs.
        gboLoadingScreenUp = FALSE;
        QvDestroyPolyBlits();
        SceneDeviceTest::TearDown();
    }

    void Print(const char* text) { QvPrintText(10, 20, text, font_, &d2d->BackSurface, kCyan, 0); }

    QV_FONT* font_ = nullptr;
};

TEST_F(Text3D, AFontMadeWithTheDeviceUpIsATextureAndItsGlyphsAreQueued)
{
    EXPECT_NE(font_->pTexture, nullptr);
    EXPECT_EQ(font_->pSurface, nullptr);
    Print("AB");
    ASSERT_EQ(QvCountPolyBlits(BLIT_TO_MIDDLE), 2);
    const QV_POLY_BLIT* b = QvGetPolyBlit(BLIT_TO_MIDDLE, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->texture, font_->pTexture);
    // The pen starts at 10 and the first glyph with its spacing takes 6 pixels, so the second
    // glyph, blit 1, starts at 10 + 6 = 16.
    EXPECT_EQ(b->destination.x, 16) << "one glyph and its spacing on from the pen";
    EXPECT_EQ(b->destination.y, 20);
    // Only the first three bytes of the colour are compared; the fourth is left open.
    EXPECT_EQ(std::memcmp(b->colour, kCyan, 3), 0) << "the text's colour goes with the glyph";
    EXPECT_EQ(b->flags, 8) << "a plain textured quad on the hardware device";
}

TEST_F(Text3D, WhileTheLoadingScreenIsUpTheHardwareDeviceQueuesNoGlyph)
{
    gboLoadingScreenUp = TRUE;
    ReportCapture reports;
    Print("AB");
    // With nothing queued, printing turns to a surface blit, and as this font's pSurface is null a
    // report is all that comes of it.
    EXPECT_EQ(QvCountPolyBlits(BLIT_TO_MIDDLE), 0);
    EXPECT_TRUE(reports.Has("No source surface")) << "a texture font has no surface to blit from";
}

}  // namespace
