// The sky: how strongly the flare and the glare show as the sun nears the view's centre, the sun's
// file, the stars around the fixed constellation, the craft's wandering and the night-event beam.
#include "game/fx/sky.h"

#include "engine/sys/rand.h"
#include "game/flow/stagefixture.h"
#include "game/fx/nightbeam.h"
#include "game/fx/sun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// Checks the sky's figures against worked values, mostly by calling one function and reading the
// result or the shared state in gSky and gStageSun. The strength computed for the flare feeds the
// darkening of the sky colour, and a sun file's two angles become a position and a shadow factor.
// The night sky tests need the fixture, which loads the stars and the craft before they are
// examined or moved.
constexpr std::int32_t kOne = QV_FIXED_ONE;

TEST(SunFlare, TheFlareFadesBeyondAHundredPixelsAndTheGlareWithinTwenty)
{
    struct Case {
        std::int32_t distance;
        std::uint8_t flare;
        std::uint8_t glare;
        double sky;  // the share of the sky colour that stays
    };
    // The flare stays full to 100 pixels, then falls in a straight line to nothing at 400: at 250
    // half the way is left, 127 of 255. The glare falls from 80 to 0 over the first 20 pixels
    // while the sky's share climbs from 0.2 to 1.0, so 10 pixels gives 40 and 0.6.
    const Case cases[] = {{0, 255, 80, 0.2},  {10, 255, 40, 0.6}, {20, 255, 0, 1.0}, {100, 255, 0, 1.0},
                          {250, 127, 0, 1.0}, {399, 0, 0, 1.0},   {400, 0, 0, 1.0}};
    for (const Case& c : cases) {
        const FLARE_STRENGTH strength = FlareStrength(c.distance, kOne);
        EXPECT_NEAR(strength.flare, c.flare, 1) << c.distance;
        EXPECT_EQ(strength.glare, c.glare) << c.distance;
        EXPECT_NEAR(strength.sky / 65536.0, c.sky, 0.0001) << c.distance;
        const FLARE_STRENGTH hidden = FlareStrength(c.distance, 0);
        EXPECT_EQ(hidden.flare, 0) << "a hidden sun flares not at all";
        EXPECT_EQ(hidden.sky, kOne) << "nor darkens the sky";
    }
}

TEST(SunFlare, LookingIntoTheSunLeavesAFifthOfTheSkyColour)
{
    const std::uint8_t fog[3] = {100, 73, 42};
    SetStageSkyColour(fog);
    EXPECT_EQ(std::memcmp(gSky.auSkyColour, fog, 3), 0) << "undarkened until the flare shows";
    DarkenSky(FlareStrength(0, kOne).sky);
    EXPECT_EQ(gSky.auSkyColour[0], 20);
    EXPECT_EQ(gSky.auSkyColour[1], 15);
    EXPECT_EQ(gSky.auSkyColour[2], 8);
    // Each darkening must start from the stage's own colour, not the last darkened one. A fifth of
    // 73 was rounded to 15, and five times 15 is 75, so the exact colour could not be won back
    // from it.
    DarkenSky(FlareStrength(20, kOne).sky);
    EXPECT_EQ(std::memcmp(gSky.auSkyColour, fog, 3), 0) << "the sky comes back as the sun leaves the centre";

    SetDaylightSky(255);
    EXPECT_EQ(gSky.auSkyColour[0], 196);
    EXPECT_EQ(gSky.auSkyColour[1], 222);
    EXPECT_EQ(gSky.auSkyColour[2], 255);
    SetDaylightSky(70);
    EXPECT_EQ(gSky.auSkyColour[2], 70) << "a night stage's sky is as dark as its light";
}

std::vector<std::uint8_t> SunFile(double azimuth, double downward, std::uint32_t size = kSunFileSize)
{
    std::vector<std::uint8_t> bytes(size, 0);
    const std::uint8_t colour[3] = {250, 240, 200};
    std::memcpy(bytes.data() + 4, colour, 3);
    // A file below full size keeps its zeros here, since the second angle reaches up to byte 43
    // and could run past the end of a shorter buffer.
    if (size >= kSunFileSize) {
        std::memcpy(bytes.data() + 28, &azimuth, 8);
        std::memcpy(bytes.data() + 36, &downward, 8);
    }
    return bytes;
}

TEST(StageSun, ALowSunCastsTheLongestShadowsAndNoFileLeavesItHigh)
{
    constexpr double pi = std::numbers::pi;
    // The second angle is pi on the horizon and pi / 2 overhead. With the first at pi / 2 the
    // horizon sun lies along +z, 100 units away.
    std::vector<std::uint8_t> file = SunFile(pi / 2, pi);
    SetSunLight(file.data(), static_cast<std::uint32_t>(file.size()));
    EXPECT_EQ(gStageSun.nFactor, 3 * kOne / 2) << "on the horizon";
    EXPECT_NEAR(gStageSun.vPosition.z, 100 * kOne, 2);
    EXPECT_NEAR(gStageSun.vPosition.y, 0, 2);
    EXPECT_EQ(gStageSun.auColour[0], 250);
    file = SunFile(0, pi / 2);
    SetSunLight(file.data(), static_cast<std::uint32_t>(file.size()));
    EXPECT_EQ(gStageSun.nFactor, 0) << "overhead";
    EXPECT_NEAR(gStageSun.vPosition.y, 100 * kOne, 2);
    file = SunFile(0, 0, kSunFileSize - 1);
    SetSunLight(file.data(), static_cast<std::uint32_t>(file.size()));
    EXPECT_EQ(gStageSun.nFactor, kOne) << "a short file is no file";
    EXPECT_EQ(gStageSun.vPosition.x, 50 * kOne);
    EXPECT_EQ(gStageSun.auColour[0], 250) << "the colour stays";
    SetSunLight(nullptr, 0);
    EXPECT_EQ(gStageSun.vPosition.z, 75 * kOne);
}

class NightSky : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        InsertDataDisc();
        // Seeded before the load so that random choices made there come out the same on each run.
        QvSrand(11);
        LoadNightSkyTextures();
    }
};

TEST_F(NightSky, NoRandomStarFallsAmongTheConstellation)
{
    EXPECT_EQ(gSky.aStar[0].nAzimuth, 2616);
    EXPECT_EQ(gSky.aStar[6].uElevation, 4915);
    for (int i = kConstellationStars; i < kStars; ++i) {
        const STAR& star = gSky.aStar[i];
        // The forbidden box is the constellation's extent plus a margin of 34 in azimuth and 2621
        // in elevation, that is 2582 to 2755 by 2294 to 16383. A star may share one of the two
        // ranges, but not both.
        const bool across = star.nAzimuth >= 2616 - 34 && star.nAzimuth <= 2721 + 34;
        const bool up = star.uElevation >= 4915 - 2621 && star.uElevation <= 13762 + 2621;
        EXPECT_FALSE(across && up) << i;
        EXPECT_GE(star.uBrightness, 128);
    }
}

TEST_F(NightSky, TheCraftWandersWithinItsBandOfTheSky)
{
    std::int32_t lowest = gSky.Craft.nZenith;
    std::int32_t highest = lowest;
    for (int tick = 0; tick < 20000; ++tick) {
        UpdateNightSky();
        lowest = std::min(lowest, gSky.Craft.nZenith);
        highest = std::max(highest, gSky.Craft.nZenith);
        // An assertion that stops the test, so a blink out of range is reported once and not for
        // thousands of ticks.
        ASSERT_LE(gSky.Craft.nBlink, 199 * kOne);
    }
    EXPECT_GE(lowest, 15 * kOne);
    EXPECT_LE(highest, 85 * kOne);
    // Both ends are set by hand so the answer is known: half way from 10 to 20 is 15, written to
    // DrawnCraft.
    gSky.PreviousCraft.nAzimuth = 10 * kOne;
    gSky.Craft.nAzimuth = 20 * kOne;
    InterpolateSkyState(kOne / 2);
    EXPECT_EQ(gSky.DrawnCraft.nAzimuth, 15 * kOne);
}

TEST(NightEventBeam, TheBeamFadesInOverSixSecondsOfTheHold)
{
    struct Case {
        int counter;
        int ticksPerSecond;
        std::uint8_t alpha;
    };
    // The counter runs below zero during the hold, and its distance from zero sets the alpha. Six
    // seconds at 25 ticks are 150 ticks, so -75 gives 127 and -151 stays at 255; at 50 ticks the
    // same 127 needs -150.
    for (const Case& c : {Case{-1, 25, 1}, Case{-75, 25, 127}, Case{-150, 25, 255}, Case{-151, 25, 255},
                          Case{-150, 50, 127}, Case{-1000, 50, 255}})
        EXPECT_EQ(BeamAlpha(c.counter, c.ticksPerSecond), c.alpha) << c.counter << " at " << c.ticksPerSecond;
}

}  // namespace
