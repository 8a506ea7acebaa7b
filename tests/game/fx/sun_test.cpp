// The sun file's angles, read as radians and turned into degrees.
#include "game/fx/sun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;

// Angles that are finite numbers but overflow once turned into degrees made the sun's place no
// number and then an undefined integer (the last file broke the sun when fuzzed). Such a sun stands
// in the default place, keeping the file's colour.
TEST(SunFile, AnglesThatOverflowInDegreesLeaveTheDefaultSun)
{
    constexpr double kHuge = std::numeric_limits<double>::max();
    const double angles[][2] = {{kHuge, 1.0}, {-kHuge, 1.0}, {0.5, kHuge}, {0.5, -kHuge}, {1e307, 1e307}};
    std::vector<std::vector<std::uint8_t>> files;
    for (const auto& angle : angles) {
        std::vector<std::uint8_t> file(kSunFileSize, 0);
        file[4] = 200;
        std::memcpy(file.data() + 28, &angle[0], 8);
        std::memcpy(file.data() + 36, &angle[1], 8);
        files.push_back(file);
    }
    files.push_back({0x00, 0xd3, 0x00, 0xf0, 0xc8, 0x04, 0x00, 0x00, 0x23, 0x20, 0x00, 0x00, 0xff, 0xff, 0xff,
                     0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x2d, 0xc8, 0x00, 0x00,
                     0xff, 0xff, 0xff, 0xff, 0xef, 0xff, 0x00, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00});
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::uint8_t>& file = files[i];
        gStageSun = {};
        SetSunLight(file.data(), static_cast<std::uint32_t>(file.size()));
        EXPECT_EQ(gStageSun.nFactor, kOne);
        EXPECT_EQ(gStageSun.vPosition.x, 50 * kOne);
        EXPECT_EQ(gStageSun.vPosition.y, 75 * kOne);
        EXPECT_EQ(gStageSun.vPosition.z, 75 * kOne);
        EXPECT_EQ(gStageSun.auColour[0], 200);
    }
}

}  // namespace
