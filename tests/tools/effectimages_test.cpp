// The generated pictures of the flung mud.
#include "mkdata/effectimages.h"

#include "game/fx/effectimages.h"

#include <gtest/gtest.h>

namespace {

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
