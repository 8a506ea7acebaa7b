// The generated effect pictures: the sky's sprites and the flung mud. Each sky image is drawn whole
// about its place as four mirrored quarters, so a white texel anywhere in a flare image would stand
// on the screen as a stray white spot; the white that the sun's marker dot and the glare draw with
// is the sun's own core.
#include "mkdata/effectimages.h"

#include "game/fx/effectimages.h"

#include <gtest/gtest.h>

namespace {

bool IsWhite(const PALETTEENTRY& colour)
{
    return colour.peRed >= 240 && colour.peGreen >= 240 && colour.peBlue >= 240;
}

TEST(SkySprites, OnlyTheSunsCoreIsWhiteAndNoFlareImageHoldsAWhiteTexel)
{
    const mkdata::Picture sun = mkdata::MakeSkySprite(mkdata::SkySprite::Sun);
    ASSERT_FALSE(sun.pixels.empty());
    EXPECT_TRUE(IsWhite(sun.palette[sun.pixels[0]])) << "the sun's core";

    using enum mkdata::SkySprite;
    for (const mkdata::SkySprite flare : {Flare1, Flare2, Flare3, Flare4, Flare5, Flare6, Flare7}) {
        const mkdata::Picture picture = mkdata::MakeSkySprite(flare);
        int white = 0;
        for (const std::uint8_t index : picture.pixels)
            white += index != 0 && IsWhite(picture.palette[index]);
        EXPECT_EQ(white, 0) << "flare image " << static_cast<int>(flare) - static_cast<int>(Flare1) + 1;
    }
}

// The clods of set A are also the car dirt's brushes, whose stamps are 32 x 32 about the splat's
// centre: each clod fills the middle of its 32 x 32 picture and leaves the corners transparent.
TEST(EffectPictures, TheClodsAreWholeBrushesWithALumpInTheMiddle)
{
    for (const int set : {IMAGES_CLOD_A, IMAGES_CLOD_B}) {
        for (int index = 0; index < EffectImageCount(set); ++index) {
            SCOPED_TRACE(testing::Message() << "set " << set << " image " << index);
            const mkdata::Picture clod = mkdata::MakeEffectPicture(set, index, 7);
            ASSERT_EQ(clod.width, 32);
            ASSERT_EQ(clod.height, 32);
            const auto at = [&](int x, int y) { return clod.pixels[static_cast<std::size_t>(y) * 32 + x]; };
            EXPECT_NE(at(16, 16), 0);
            for (const auto& [x, y] : {std::pair{0, 0}, std::pair{31, 0}, std::pair{0, 31}, std::pair{31, 31}})
                EXPECT_EQ(at(x, y), 0) << x << "," << y;
            int mud = 0;
            for (const std::uint8_t pixel : clod.pixels)
                mud += pixel != 0 ? 1 : 0;
            EXPECT_GT(mud, 32 * 32 / 8);
            EXPECT_LT(mud, 32 * 32 * 2 / 3);
        }
    }
}

}  // namespace
