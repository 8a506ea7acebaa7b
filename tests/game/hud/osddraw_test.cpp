// The on-screen display drawn over a set-up stage with the generated images and fonts: what it
// queues for the gauges, the call icons, the progress bar and the stage-end message.
#include "game/hud/osd.h"

#include "../flow/flow_fixture.h"

#include "engine/3d/pblt.h"
#include "engine/sys/display2d.h"
#include "game/car/carrecords.h"
#include "game/flow/gamestates.h"
#include "game/flow/race.h"
#include "game/hud/catseyes.h"
#include "game/hud/osdlayout.h"
#include "mkdata/gamefonts.h"
#include "mkdata/osdimages.h"

#include <gtest/gtest.h>

#include <vector>

using namespace flow_fixture;

namespace {

constexpr std::int32_t kOne = 65536;

class OsdDrawing : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        const std::string data = mHome.path() + "/d/game";
        ASSERT_TRUE(mkdata::WriteOsdImages(data));
        ASSERT_TRUE(mkdata::WriteGameFonts(data));
    }

    void StartStage(int car)
    {
        StartTimeTrial();
        gpGame_Data->aPlayers[0].uCarType = static_cast<BYTE>(car);
        gpGame_Data->Options.Graphics.uDisplayBits = GRAPHICS_CALL_ICONS | (2 << GRAPHICS_INFO_LEVEL_SHIFT);
        gpGame_Data->Options.Graphics.uScreenSize = 2;
        InitStage();
        DispInitStage();
        ASSERT_NE(d2d, nullptr);
        ASSERT_EQ(d2d->Width, 640u);
    }

    // The blits the display queues in one call for player 0.
    std::vector<QV_POLY_BLIT> Draw()
    {
        const int before = QvCountPolyBlits(BLIT_TO_FRONT);
        Osd_UpdateGauges(0);
        Osd_DrawPlayer(0);
        std::vector<QV_POLY_BLIT> queued;
        for (int i = before; i < QvCountPolyBlits(BLIT_TO_FRONT); ++i)
            queued.push_back(*QvGetPolyBlit(BLIT_TO_FRONT, i));
        return queued;
    }

    static int CountSource(const std::vector<QV_POLY_BLIT>& blits, const QV_BLIT_RECT& source)
    {
        int count = 0;
        for (const QV_POLY_BLIT& blit : blits)
            count += blit.source.x == source.x && blit.source.y == source.y && blit.source.width == source.width &&
                     blit.source.height == source.height;
        return count;
    }
};

TEST_F(OsdDrawing, TheRevArcLightsASegmentForEachSixteenth)
{
    StartStage(0);
    gaCarMechanics[0].nMaxRevs = 8 * kOne;
    struct Case {
        std::int32_t revs;
        int lit;
    };
    for (const Case& c : {Case{0, 1}, Case{4 * kOne, 7}, Case{4 * kOne + 8, 8}, Case{8 * kOne, 15}}) {
        gaCarMechanics[0].nRevs = c.revs;
        const std::vector<QV_POLY_BLIT> blits = Draw();
        int lit = 0;
        for (int k = 0; k < kModernRevSegments; ++k)
            lit += CountSource(blits, OsdGaugePiece(kModernGauge640[OSD_REV_SEGMENT_0 + k], OSD_CLASS_640).source);
        EXPECT_EQ(lit, c.lit) << c.revs;
    }
}

TEST_F(OsdDrawing, TheClassicNeedleTurnsWithTheRevsAndTheWheelWithTheSpeed)
{
    StartStage(8);
    gaCarMechanics[0].nMaxRevs = 8 * kOne;
    for (std::int32_t revs : {0, 8 * kOne}) {
        gaCarMechanics[0].nRevs = revs;
        const std::vector<QV_POLY_BLIT> blits = Draw();
        int needles = 0;
        for (const QV_POLY_BLIT& blit : blits) {
            if (blit.source.width == 4 && blit.source.height == 64) {
                ++needles;
                EXPECT_EQ(blit.angle, (revs == 0 ? -18 : 2) * 4096 / 360);
                EXPECT_EQ(blit.pivot[0], 578);
                EXPECT_EQ(blit.pivot[1], 804) << "the pivot lies below the screen";
            }
        }
        EXPECT_EQ(needles, 1);
    }
    // At 56 miles an hour (a wheel value of 100) the images 2 to 6 stand within 50 degrees of the
    // reading point, each turned back by its angle from it.
    gaCarDynamics[0].nSpeed = QvFixedDiv(56 * kOne, 0x43116A) + 1;
    const std::vector<QV_POLY_BLIT> blits = Draw();
    std::vector<int> angles;
    for (const QV_POLY_BLIT& blit : blits)
        if (blit.source.width == 32 && blit.source.height == 32 && blit.pivot[0] == 705)
            angles.push_back(blit.angle);
    std::vector<int> expected;
    for (int degrees : {-48, -28, -8, 12, 32})
        expected.push_back(degrees * 4096 / 360);
    EXPECT_EQ(angles, expected);
}

TEST_F(OsdDrawing, ACallIconDropsInFromAboveTheScreen)
{
    StartStage(0);
    gaCallSlots[0] = {{11, kNoCallIcon}, 1};
    std::vector<int> heights;
    for (int frame = 0; frame < 12; ++frame) {
        for (const QV_POLY_BLIT& blit : Draw()) {
            if (blit.source.width == 64 && blit.source.height == 64) {
                heights.push_back(blit.destination.y);
                EXPECT_EQ(blit.flags, QV_BLIT_MIRROR_U) << "a left-hand call is the right-hand icon mirrored";
                EXPECT_EQ(blit.source.x, 128);
                EXPECT_EQ(blit.source.y, 64);
            }
        }
    }
    ASSERT_EQ(heights.size(), 12u);
    EXPECT_EQ(heights.front(), -54);
    EXPECT_EQ(heights[1], -44);
    EXPECT_EQ(heights.back(), 19) << "it settles at its place";
    EXPECT_EQ(gaCatsEyePlayer[0].anCallLife[11], 12) << "and lasts twelve markers";
}

TEST_F(OsdDrawing, TheProgressBarColoursEachSplitPassed)
{
    StartStage(0);
    static CATS_EYE markers[11] = {};
    gpCatsEyes = markers;
    gnNumCatsEyes = 10;
    gnSplitRows = 3;
    ganSplitFraction[0] = 0;
    ganSplitFraction[1] = kOne / 2;
    ganSplitFraction[2] = kOne * 9 / 10;
    gaCatsEyePlayer[0].nCurrent = 6;
    Osd_SetSplitReached(1, 1, 0);
    const std::vector<QV_POLY_BLIT> blits = Draw();
    int green = 0;
    int ticks = 0;
    for (const QV_POLY_BLIT& blit : blits) {
        if (blit.destination.x == 621 && blit.colour[0] == 0 && blit.colour[1] == 255 && blit.colour[2] == 0) {
            ++green;
            EXPECT_EQ(blit.destination.y, 300 - 150 + 16);
            EXPECT_EQ(blit.destination.height, 150);
        }
        ticks += blit.destination.x == 621 && blit.destination.height == 4;
    }
    EXPECT_EQ(green, 1) << "the first half was gained";
    EXPECT_EQ(ticks, 2) << "a tick at each split but the start";
    gpCatsEyes = nullptr;
    gnNumCatsEyes = 0;
}

// The position board stands in the corner of a championship stage with markers, its four rows
// plain before the first split; a super-special stage takes no positions, and a stage without
// markers none either: neither draws the board's rows or its top line.
TEST_F(OsdDrawing, ThePositionBoardStandsOnlyWhereTheMarkersTakePositions)
{
    static CATS_EYE markers[11] = {};
    struct Case {
        BYTE mode;
        int markers;
        bool board;
    };
    for (const Case& c : {Case{GAME_MODE_CHAMPIONSHIP, 10, true}, Case{GAME_MODE_CHAMPIONSHIP | MODE_SUPER_SPECIAL_EVENT, 10, false},
                          Case{GAME_MODE_CHAMPIONSHIP, 0, false}, Case{GAME_MODE_TIME_TRIAL, 10, false}}) {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << int{c.mode} << std::dec << ", " << c.markers
                                        << " markers");
        StartStage(0);
        gpGame_Data->uMode = c.mode;
        gpCatsEyes = markers;
        gnNumCatsEyes = c.markers;
        int rows = 0;
        int topLines = 0;
        for (const QV_POLY_BLIT& blit : Draw()) {
            const QV_BLIT_RECT& at = blit.destination;
            rows += at.x == 16 && at.width == 125 && at.height == 19;
            topLines += at.x == 16 && at.y == 11 && at.width == 122;
        }
        EXPECT_EQ(rows, c.board ? 4 : 0);
        EXPECT_EQ(topLines, c.board ? 1 : 0);
    }
    gpCatsEyes = nullptr;
    gnNumCatsEyes = 0;
}

// The demo sets up only its logo, and the title font its prompt is printed in.
TEST_F(OsdDrawing, TheDemoLoadsNothingButItsPromptsFont)
{
    StartStage(0);
    ASSERT_NE(gpCountdownTexture, nullptr);
    gpGame_Data->uFlags |= GAME_FLAG_DEMO;
    Osd_Initialise();
    EXPECT_EQ(gpCountdownTexture, nullptr);
    EXPECT_EQ(gpStartSignTexture, nullptr);
    EXPECT_NE(gpOsdTitleFont, nullptr);
    gpGame_Data->uFlags &= static_cast<BYTE>(~GAME_FLAG_DEMO);
}

// The end message silences the player's engine once, and the next stage's start lets its own end
// message do so again.
TEST_F(OsdDrawing, TheStageEndMessageSilencesTheEngineOncePerStage)
{
    StartStage(0);
    gnEndCountdown[0] = 100;
    DrawStageEndMessage(0);
    EXPECT_TRUE(gboStageEndMessage[0]);
    EXPECT_FALSE(gboStageEndMessage[1]) << "the other player's engine runs on";
    StartStage(0);
    EXPECT_FALSE(gboStageEndMessage[0]);
}

}  // namespace
