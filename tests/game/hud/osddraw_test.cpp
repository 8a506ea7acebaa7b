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
#include "game/hud/rivals.h"
#include "mkdata/gamefonts.h"
#include "mkdata/osdimages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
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

    // The screen sizes of the settings, 0 to 3, are 320, 512, 640 and 800 wide.
    void StartStage(int car, BYTE screen = 2, DWORD width = 640)
    {
        StartTimeTrial();
        gpGame_Data->aPlayers[0].uCarType = static_cast<BYTE>(car);
        gpGame_Data->Options.Graphics.uDisplayBits = GRAPHICS_CALL_ICONS | (2 << GRAPHICS_INFO_LEVEL_SHIFT);
        gpGame_Data->Options.Graphics.uScreenSize = screen;
        InitStage();
        DispInitStage();
        ASSERT_NE(d2d, nullptr);
        ASSERT_EQ(d2d->Width, width);
    }

    // The blits queued in one order while the call runs.
    template <typename Call>
    static std::vector<QV_POLY_BLIT> Queued(int order, Call call)
    {
        const int before = QvCountPolyBlits(order);
        call();
        std::vector<QV_POLY_BLIT> queued;
        for (int i = before; i < QvCountPolyBlits(order); ++i)
            queued.push_back(*QvGetPolyBlit(order, i));
        return queued;
    }

    // The blits the display queues in one call for player 0.
    std::vector<QV_POLY_BLIT> Draw()
    {
        return Queued(BLIT_TO_FRONT, [] {
            Osd_UpdateGauges(0);
            Osd_DrawPlayer(0);
        });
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
            rows += at.x == 16 && at.y >= 15 && at.height == 19 && blit.source.width == 125;
            topLines += at.x == 16 && at.y == 11 && at.height == 4;
        }
        EXPECT_EQ(rows, c.board ? 4 : 0);
        EXPECT_EQ(topLines, c.board ? 1 : 0);
    }
    gpCatsEyes = nullptr;
    gnNumCatsEyes = 0;
}

// --- The position board at each screen size ---------------------------------------------------

struct Box {
    int x0, y0, x1, y1;  // the right and bottom edges outside

    static Box Of(const QV_BLIT_RECT& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }
    bool Meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool operator==(const Box& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
    Box With(const Box& o) const
    {
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
};

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "(" << b.x0 << ", " << b.y0 << ") to (" << b.x1 << ", " << b.y1 << ")";
}

struct ScreenCase {
    BYTE screen;
    DWORD width;
};

constexpr ScreenCase kScreens[] = {{0, 320}, {1, 512}, {2, 640}, {3, 800}};

// The heights of the board's rows' texts, 16.16 fractions of the screen, and a name's place past
// its row and drop below that height.
constexpr std::int32_t kRowTextY[] = {2293, 4915, 7536, 10158, 12779, 15400, 18022, 20643};
constexpr std::int32_t kNameX = 14417;
constexpr std::int32_t kNameDrop = 655;

int Glyphs(const std::string& text)
{
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; }));
}

// One screen size a test, each on a display of its own.
class PositionBoard : public OsdDrawing, public testing::WithParamInterface<ScreenCase> {
protected:
    void TearDown() override
    {
        gpCatsEyes = nullptr;
        gnNumCatsEyes = 0;
        gboNetworkGame = 0;
        gnNetPlayers = 0;
        for (NET_REMOTE_CAR& car : gaNetRemoteCar)
            car = {};
        OsdDrawing::TearDown();
    }

    // A championship or network stage at the screen size, its markers placing the player.
    void StartBoardStage(BYTE mode)
    {
        const ScreenCase& c = GetParam();
        static CATS_EYE markers[11] = {};
        ASSERT_NO_FATAL_FAILURE(StartStage(0, c.screen, c.width));
        gpGame_Data->uMode = mode;
        gpCatsEyes = markers;
        gnNumCatsEyes = 10;
        ASSERT_NE(gpOsdTitleFont, nullptr);
    }

    // Four rivals of the roster, slots first to first + 3, in the championship board's rows.
    static void ShowRivals(int first)
    {
        OSD_PLAYER& osd = gaOsdPlayer[0];
        for (int row = 0; row < kBoardRows; ++row) {
            osd.auBoardRow[row] = static_cast<std::uint8_t>(first + row);
            osd.auBoardIdentity[row] = static_cast<std::uint8_t>(first + row);
            osd.anBoardFlag[row] = 0;
        }
    }

    // The board as the player sees it with the widest gap time at a split: the destinations of
    // its rows, of the glyphs printed in the display's own font and of its badges, and the gap
    // time's box.
    void DrawWithGap()
    {
        gaSplitDisplay[0] = {1, 1, 0, 0, "+00:00.00", {255, 32, 32, 255}};
        gauBestSplit[1] = 1000;
        mDrawn.clear();
        mGlyphs.clear();
        mBadges.clear();
        mFirstGlyph = -1;
        for (const QV_POLY_BLIT& blit : Draw()) {
            mDrawn.push_back(Box::Of(blit.destination));
            if (blit.texture == gpOsdTitleFont->pTexture && mFirstGlyph < 0)
                mFirstGlyph = static_cast<int>(mDrawn.size()) - 1;
            if (blit.texture == gpOsdTitleFont->pTexture)
                mGlyphs.push_back(Box::Of(blit.destination));
            else if (blit.source.width == 64 && blit.source.height == 16)
                mBadges.push_back(Box::Of(blit.destination));
        }
        mGap.reset();
        for (const QV_POLY_BLIT& blit : Queued(BLIT_TO_MIDDLE, [] { DrawSplitTimes(0, 1, 0); }))
            if (gpTimeDigitFont != nullptr && blit.texture == gpTimeDigitFont->pTexture &&
                blit.destination.y < static_cast<int>(d2d->Height) / 4)
                mGap = mGap ? mGap->With(Box::Of(blit.destination)) : Box::Of(blit.destination);
    }

    bool Drawn(const QV_BLIT_RECT& design) const
    {
        return std::count(mDrawn.begin(), mDrawn.end(), Box::Of(Osd_ScaleRect(design))) > 0;
    }

    // Whether the element stands before the first name: a row drawn after a name would cover the
    // part of it that reaches down into that row.
    bool DrawnBeforeTheNames(const QV_BLIT_RECT& design) const
    {
        const auto at = std::find(mDrawn.begin(), mDrawn.end(), Box::Of(Osd_ScaleRect(design)));
        return at != mDrawn.end() && at - mDrawn.begin() < mFirstGlyph;
    }

    // The glyphs of the name printed for the row whose text stands at the height textY.
    std::vector<Box> NameGlyphs(std::int32_t textY) const
    {
        const int y = static_cast<int>((static_cast<std::int64_t>(textY + kNameDrop) * d2d->Height) >> 16);
        std::vector<Box> glyphs;
        std::copy_if(mGlyphs.begin(), mGlyphs.end(), std::back_inserter(glyphs), [y](const Box& g) { return g.y0 == y; });
        std::sort(glyphs.begin(), glyphs.end(), [](const Box& a, const Box& b) { return a.x0 < b.x0; });
        return glyphs;
    }

    // Each row's name stands whole just past the row's right end, at its drop below the row's
    // text, clear of every badge.
    void ExpectNamesPastTheirRows(const std::vector<std::string>& names) const
    {
        const int x = static_cast<int>((static_cast<std::int64_t>(kNameX) * d2d->Width) >> 16);
        for (std::size_t row = 0; row < names.size(); ++row) {
            SCOPED_TRACE(names[row]);
            const QV_BLIT_RECT design = {16, static_cast<std::int16_t>(15 + 19 * row), 125, 19};
            EXPECT_TRUE(DrawnBeforeTheNames(design))
                << "row " << row << " is not drawn at " << Box::Of(Osd_ScaleRect(design)) << " under the names";
            const std::vector<Box> glyphs = NameGlyphs(kRowTextY[row]);
            ASSERT_EQ(static_cast<int>(glyphs.size()), Glyphs(names[row])) << "the name is not whole";
            if (glyphs.empty())
                continue;
            EXPECT_EQ(glyphs.front().x0, x);
            // The name's place falls on the row's last pixel at some widths, never further in.
            EXPECT_GE(glyphs.front().x0 + 1, Box::Of(Osd_ScaleRect(design)).x1) << "the name starts inside its row";
            for (const Box& glyph : glyphs)
                for (const Box& badge : mBadges)
                    EXPECT_FALSE(glyph.Meets(badge)) << "a letter at " << glyph << " under a badge at " << badge;
        }
    }

    std::vector<Box> mDrawn;
    std::vector<Box> mGlyphs;
    std::vector<Box> mBadges;
    int mFirstGlyph = -1;  // the first name's glyph among the drawn
    std::optional<Box> mGap;
};

// The championship's board: four rows 125 of 640 wide from 16, the frame's lines about them ending
// at 142, and each rival's whole name just past its row.
TEST_P(PositionBoard, TheChampionshipBoardNamesEachRivalWholeJustPastItsRow)
{
    ASSERT_NO_FATAL_FAILURE(StartBoardStage(GAME_MODE_CHAMPIONSHIP));
    ShowRivals(12);
    DrawWithGap();
    for (const QV_BLIT_RECT& line : {QV_BLIT_RECT{16, 11, 122, 4}, QV_BLIT_RECT{15, 91, 123, 4},
                                     QV_BLIT_RECT{138, 11, 4, 4}, QV_BLIT_RECT{138, 91, 4, 4}})
        EXPECT_TRUE(Drawn(line)) << "a frame line missing at " << Box::Of(Osd_ScaleRect(line));
    std::vector<std::string> names;
    for (int slot = 12; slot < 16; ++slot)
        names.push_back(gaDriverRoster[slot].pszName);
    ExpectNamesPastTheirRows(names);
}

// Every name of the roster ends left of the widest gap time a split shows, centred above the road.
TEST_P(PositionBoard, EveryRivalsNameEndsLeftOfTheWidestGapTime)
{
    ASSERT_NO_FATAL_FAILURE(StartBoardStage(GAME_MODE_CHAMPIONSHIP));
    for (int first = 0; first < kRivalSlots; first += kBoardRows) {
        ShowRivals(first);
        DrawWithGap();
        ASSERT_TRUE(mGap.has_value()) << "no gap time drawn";
        for (int row = 0; row < kBoardRows; ++row) {
            const char* name = gaDriverRoster[first + row].pszName;
            const std::vector<Box> glyphs = NameGlyphs(kRowTextY[row]);
            ASSERT_EQ(static_cast<int>(glyphs.size()), Glyphs(name)) << name;
            EXPECT_LE(glyphs.back().x1, mGap->x0) << name << " ends at " << glyphs.back().x1 << ", the gap time "
                                                  << *mGap << " starts before";
        }
    }
}

// The network race's board names each player, as long a name as a player can take, past the
// row and clear of the car's badge.
TEST_P(PositionBoard, TheNetworkBoardNamesItsPlayersWholeClearOfTheirBadges)
{
    const char* const kNames[] = {"ALEXANDROVA", "WOJCIECHOWS", "MACGILLIVRA", "BARTHOLOMEW"};
    ASSERT_NO_FATAL_FAILURE(StartBoardStage(GAME_MODE_TIME_TRIAL));
    gboNetworkGame = 1;
    gnNetPlayers = 3;
    CopyBoundedName(gpGame_Data->aPlayers[0].szName, kPlayerNameSize, kNames[0]);
    std::vector<std::string> shown = {kNames[0]};
    for (int i = 0; i < gnNetPlayers; ++i) {
        gpGame_Data->NetPlayers.aPlayers[i].uActive = 1;
        CopyBoundedName(gpGame_Data->NetPlayers.aPlayers[i].szName, kPlayerNameSize, kNames[i + 1]);
        gaNetRemoteCar[i].nReportedMarker = 1;
        gaNetRemoteCar[i].uReportedMarkerTime = static_cast<std::uint32_t>(100 + i);
        shown.push_back(kNames[i + 1]);
    }
    gnLeadStampIndex = 2;
    DrawWithGap();
    ASSERT_EQ(mBadges.size(), shown.size());
    ExpectNamesPastTheirRows(shown);
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, PositionBoard, testing::ValuesIn(kScreens),
                         [](const testing::TestParamInfo<ScreenCase>& info) {
                             return std::to_string(info.param.width) + "Wide";
                         });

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
