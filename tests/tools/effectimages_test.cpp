// The sky's sprites: each image is drawn whole about its place as four mirrored quarters, so a
// white texel anywhere in a flare image would stand on the screen as a stray white spot. The
// white that the sun's marker dot and the glare draw with is the sun's own core.
#include "mkdata/effectimages.h"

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

}  // namespace
