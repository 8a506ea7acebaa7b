// The sun file's angles, read as radians and turned into degrees.
#include "game/fx/sun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;

// Sun files like those fuzzing found: angles that are finite numbers but overflow once turned into degrees,
// which made the sun's place no number and then an undefined integer. Such a sun stands in the
// default place, keeping the file's colour.
TEST(SunFile, AnglesThatOverflowInDegreesLeaveTheDefaultSun)
{
    constexpr double kHuge = std::numeric_limits<double>::max();
    const double angles[][2] = {{kHuge, 1.0}, {-kHuge, 1.0}, {0.5, kHuge}, {0.5, -kHuge}, {1e307, 1e307}};
    for (const auto& angle : angles) {
        SCOPED_TRACE(angle[0]);
        SCOPED_TRACE(angle[1]);
        std::vector<std::uint8_t> file(kSunFileSize, 0);
        file[4] = 90;
        std::memcpy(file.data() + 28, &angle[0], 8);
        std::memcpy(file.data() + 36, &angle[1], 8);
        gStageSun = {};
        SetSunLight(file.data(), static_cast<std::uint32_t>(file.size()));
        EXPECT_EQ(gStageSun.nFactor, kOne);
        EXPECT_EQ(gStageSun.vPosition.x, 50 * kOne);
        EXPECT_EQ(gStageSun.vPosition.y, 75 * kOne);
        EXPECT_EQ(gStageSun.vPosition.z, 75 * kOne);
        EXPECT_EQ(gStageSun.auColour[0], 90);
    }
}

}  // namespace
