/*
 * Checks how the fog settings turn a vertex's distance into the top byte of its specular colour,
 * where 255 is clear and less means more fog. Each test sets the range, then the maximum, and
 * reads the byte back.
 */
#include "engine/3d/fog.h"

#include "render_fixture.h"

#include <gtest/gtest.h>

namespace {

using Fog = RenderTest;

// The point passed in is the origin, so x alone is the distance; the zero third argument leaves it
// to be measured.
DWORD AlphaAt(float distance)
{
    D3DLVERTEX v{};
    v.x = distance;
    QvApplyFogToVertices(&v, 1, 0, 0, 0, 0);
    return v.specular >> 24;
}

TEST_F(Fog, FactorFallsFromStartToEndAndStopsAtTheStrongest)
{
    device.facts.fogVertex = 1;
    QvSetFog(10 << 16, 80 << 16, 0x808080);
    QvSetFogMaximum(0.8f);
    // A maximum of 0.8 leaves 0.2 x 256 = 51 as the lowest byte, so 79 stops there although the
    // range ends at 80.
    const std::pair<float, DWORD> cases[] = {{5.0f, 255}, {45.0f, 127}, {100.0f, 51}, {79.0f, 51}, {10.0f, 254}};
    for (const auto& [distance, alpha] : cases)
        EXPECT_EQ(AlphaAt(distance), alpha) << distance;
    EXPECT_EQ(QvIsFogEnabled(), 1);
}

TEST_F(Fog, ZeroStrengthMeansNoFogRatherThanFull)
{
    QvSetFog(10 << 16, 80 << 16, 0);
    QvSetFogMaximum(0.0f);
    EXPECT_EQ(AlphaAt(500.0f), 255u);
}

TEST_F(Fog, AGivenDistanceFogsEveryVertexAlike)
{
    QvSetFog(10 << 16, 80 << 16, 0);
    QvSetFogMaximum(0.8f);
    D3DLVERTEX v[3]{};
    v[1].x = 1000.0f;
    QvApplyFogToVertices(v, 3, 45 << 16, 0, 0, 0);
    for (const D3DLVERTEX& vertex : v)
        EXPECT_EQ(vertex.specular, 127u << 24);
}

TEST_F(Fog, DevicesWithoutVertexFogKeepSettingsButStayOff)
{
    device.facts.fogVertex = 0;
    QvDisableFog();
    QvSetFog(0, 100 << 16, 0);
    QvSetFogMaximum(0.5f);
    EXPECT_EQ(QvIsFogEnabled(), 0);
    EXPECT_EQ(device.CountStates(D3DRENDERSTATE_FOGENABLE), 1);  // the disable only
    EXPECT_EQ(AlphaAt(50.0f), 128u);  // the strongest factor, 256 x 0.5

    device.facts.zBufferlessHSR = 1;
    QvSetFog(0, 10 << 16, 0);
    EXPECT_EQ(AlphaAt(50.0f), 128u);
}

} // namespace
