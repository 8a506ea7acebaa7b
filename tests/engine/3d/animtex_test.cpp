/*
 * Steps animated textures tick by tick and checks the current frame, the handle and material
 * shown, and the size of an attached quad. A test adds a row to a shared table, starts it by name,
 * then calls the update, which picks the frame, and the show, which applies it. The fixture
 * empties the table first, so rows count from 0.
 */
#include "engine/3d/animtex.h"

#include "engine/3d/3dinit.h"
#include "render_fixture.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class Animation : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        QvClearAnimatedTextures();
    }

    // Frame f gets slot 10 + f and handle 100 + f, so a result tells which frame it came from. The
    // new row is taken to be the last.
    int Add(const char* name, int frames, std::uint8_t duration)
    {
        QV_C3D_ANIMATION a{};
        std::strncpy(a.Name, name, sizeof a.Name - 1);
        a.uTextureSlot = 40;
        a.uNumFrames = static_cast<std::uint8_t>(frames);
        for (int f = 0; f < frames; ++f) {
            a.FrameSlot[f] = static_cast<std::uint16_t>(10 + f);
            a.FrameHandle[f] = static_cast<std::uint32_t>(100 + f);
            a.FrameDuration[f] = duration;
            a.FrameWidth[f] = 32;
            a.FrameHeight[f] = 32;
        }
        QvAddAnimatedTexture(&a);
        return QvNumAnimatedTextures() - 1;
    }

    int Frame(int row) { return QvGetAnimatedTexture(row)->uCurrentFrame; }
};

TEST_F(Animation, LoopingFramesStepEveryDurationTicks)
{
    const int row = Add("fire", 3, 2);
    ASSERT_EQ(QvStartTextureAnimation("fire", QV_ANIM_LOOP), 1);
    // With a duration of 2 the frame changes on ticks 2, 4, 6 and 8, and tick 6 is the wrap to 0.
    const int expected[] = {0, 1, 1, 2, 2, 0, 0, 1};
    for (int tick = 1; tick <= 8; ++tick) {
        QvUpdateAnimatedTextures();
        EXPECT_EQ(Frame(row), expected[tick - 1]) << tick;
    }
}

TEST_F(Animation, TheAnimatedSlotTakesTheFrameHandleAndMaterial)
{
    TestTexture animated{0, 32, 32};
    TestTexture frame{0, 32, 32};
    frame.texture.nMaterial = 9;
    d3d->Textures[40] = &animated.texture;
    d3d->Textures[11] = &frame.texture;
    Add("fire", 3, 1);
    QvStartTextureAnimation("fire", QV_ANIM_LOOP);
    QvUpdateAnimatedTextures();
    EXPECT_NE(animated.texture.hTexture, 101u) << "the ticks only choose the frame";
    QvShowAnimatedTextureFrames();
    EXPECT_EQ(animated.texture.hTexture, 101u);
    EXPECT_EQ(animated.texture.nMaterial, 9);
    // Both textures are locals, so the table must drop its pointers before they go out of scope.
    d3d->Textures[40] = nullptr;
    d3d->Textures[11] = nullptr;
}

TEST_F(Animation, OncePlayModesStopOnTheLastFrameOrRewind)
{
    const int once = Add("once", 3, 1);
    const int rewind = Add("rewind", 3, 1);
    QvStartTextureAnimation("once", QV_ANIM_ONCE_STOP);
    QvStartTextureAnimation("rewind", QV_ANIM_ONCE_REWIND);
    for (int tick = 0; tick < 5; ++tick)
        QvUpdateAnimatedTextures();
    EXPECT_EQ(Frame(once), 2);
    EXPECT_EQ(QvGetAnimatedTexture(once)->nRunning, 0);
    EXPECT_EQ(Frame(rewind), 0);
    EXPECT_EQ(QvGetAnimatedTexture(rewind)->nRunning, 0);
    QvStartTextureAnimation("once", QV_ANIM_LOOP);
    QvUpdateAnimatedTextures();
    // A start keeps the frame the row stopped on: one tick wraps 2 to 0, where a reset would have
    // given 1.
    EXPECT_EQ(Frame(once), 0);
}

TEST_F(Animation, NamesMustMatchWholeAndUnknownModesAreRefused)
{
    Add("smoke", 2, 1);
    EXPECT_EQ(QvStartTextureAnimation("smok", QV_ANIM_LOOP), 0);
    EXPECT_EQ(QvStopTextureAnimation("Smoke"), 0);
    ReportCapture capture;
    EXPECT_EQ(QvStartTextureAnimation("smoke", 3), 0);
    EXPECT_EQ(QvGetAnimatedTexture(0)->nRunning, 0);
    EXPECT_EQ(QvFindAnimatedTexture(40), 0);
    EXPECT_EQ(QvFindAnimatedTexture(41), -1);
}

TEST_F(Animation, AFacingQuadFollowsTheFrameSizeExceptAcrossAZeroSize)
{
    QV_C3D_ANIMATION a{};
    std::strncpy(a.Name, "sign", sizeof a.Name - 1);
    a.uNumFrames = 3;
    const std::uint8_t widths[3] = {32, 64, 0};
    for (int f = 0; f < 3; ++f) {
        a.FrameDuration[f] = 1;
        a.FrameWidth[f] = widths[f];
        a.FrameHeight[f] = 16;
    }
    QvAddAnimatedTexture(&a);
    D3DLVERTEX quad[4]{};
    for (D3DLVERTEX& v : quad)
        v.x = v.y = 2.0f;
    QvSetAnimatedTextureVertices(quad, 0);
    QvStartTextureAnimation("sign", QV_ANIM_LOOP);

    QvUpdateAnimatedTextures();
    QvShowAnimatedTextureFrames();
    // Width 32 to 64 doubles x from 2 to 4; the height stays 16, so y keeps its value, and corner
    // 0 does not move.
    EXPECT_FLOAT_EQ(quad[0].x, 2.0f);
    EXPECT_FLOAT_EQ(quad[1].x, 4.0f);
    EXPECT_FLOAT_EQ(quad[3].y, 2.0f);
    QvUpdateAnimatedTextures();  // to the frame of size 0
    QvShowAnimatedTextureFrames();
    QvUpdateAnimatedTextures();  // and from it
    QvShowAnimatedTextureFrames();
    // A zero size gives no usable ratio, so neither step scales: x stays 4 although frame 0 is 32
    // wide.
    for (int i = 1; i < 4; ++i)
        EXPECT_FLOAT_EQ(quad[i].x, 4.0f) << i;
}

} // namespace
