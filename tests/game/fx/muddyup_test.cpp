// The car-dirt set-up: the region file's lines and counts, the texture layouts by car type, the
// snow and dust colour tables built from the body texture's palette; and the painting driver's
// spread of the passes over the frames.
#include "game/fx/muddyup.h"

#include "engine/3d/3dbmp.h"
#include "engine/3d/3dinit.h"
#include "engine/3d/ff.h"
#include "engine/3d/rendr.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/file.h"
#include "engine/sys/surf.h"
#include "game/car/damageparts.h"
#include "game/car/gamebits.h"
#include "game/flow/stagecond.h"
#include "game/flow/stagefixture.h"
#include "game/fx/muddypaint.h"
#include "game/fx/muddyscrape.h"
#include "game/fx/muddywheels.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

class CarDirt : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        home.Write("registry.ini", "CDPath = d:\\\n");
        home.Write("d/game/objects/cars/kestra.c3d", "disc");
        QvSetCDPath("d:\\game");
        // The region file is the day's or the night's by the stage's time of day: the conditions
        // of the fixture's stage, by day, not an earlier test's night stage.
        InitStageConditions();
        ResetCarDirtState();
        std::memset(&gCarDirtState[0], 0, sizeof gCarDirtState[0]);
    }

    // The region file of the slot-0 car, a Kestra by day.
    void WriteRegions(const std::string& text) { home.Write("d/game/objects/cars/KESDAY.TXT", text); }

    void SetUpKestra(int dynamicsType = 0, int carType = 0)
    {
        gaCarDynamics[0].nCarType = static_cast<std::int8_t>(dynamicsType);
        InitialiseMuddyCar(&gaCarDynamics[0], &gaCarMechanics[0], nullptr, 0, carType, 0);
    }

    const MUDDY_CAR& Car() const { return gCarDirtState[0]; }
};

TEST_F(CarDirt, RegionLinesSetTheRectanglesWhateverTheirCaseAndLineEnds)
{
    WriteRegions("4\r\nrear 0 200 256 56 x\r\n\r\nLhs 10 20 100 40 y\nRSIDE 130 20 100 40 z\nFPAN 0 100 256 60 w\n");
    ReportCapture reports;
    SetUpKestra();
    EXPECT_EQ(reports.Count(), 0) << "every count is 2";
    const MUDDY_RECT& rear = Car().aRegion[REGION_REAR];
    EXPECT_EQ(rear.nLeft, 0);
    EXPECT_EQ(rear.nRight, 255) << "256 becomes 255";
    EXPECT_EQ(rear.nTop, 200);
    EXPECT_EQ(rear.nBottom, 255);
    EXPECT_EQ(Car().nRearSeamLow, 200);
    EXPECT_EQ(Car().nRearSeamHigh, 211);
    const MUDDY_RECT& left = Car().aScrapeRegion[REGION_LEFT_SIDE];
    EXPECT_EQ(left.nLeft, 10);
    EXPECT_EQ(left.nRight, 110);
    EXPECT_EQ(left.nTop, 20);
    EXPECT_EQ(left.nBottom, 60);
    EXPECT_EQ(Car().aRegion[REGION_FLOOR_PAN].nBottom, 160);
    EXPECT_EQ(Car().aRegion[REGION_REAR_LEFT_BOX].nLeft, 186) << "the car type's box behind the rear wheel";
}

TEST_F(CarDirt, ARearInTwoHalvesAndMissingRegionsAreCountedAndReported)
{
    WriteRegions("3\nREARHI 10 100 50 40 a\nREARLO 20 150 60 30 b\nLHS 1 2 3 4 c\n");
    ReportCapture reports;
    SetUpKestra();
    const MUDDY_RECT& rear = Car().aRegion[REGION_REAR];
    EXPECT_EQ(rear.nLeft, 10);
    EXPECT_EQ(rear.nTop, 100);
    EXPECT_EQ(rear.nRight, 80);
    EXPECT_EQ(rear.nBottom, 180);
    EXPECT_EQ(Car().nRearSeamLow, 136);
    EXPECT_EQ(Car().nRearSeamHigh, 144);
    EXPECT_TRUE(reports.Has("nFloor : 0  nRight : 0  nLeft : 2  nRear : 2"));
}

TEST_F(CarDirt, ACountBeyondTheLinesReadsToTheEndAndAMissingFileKeepsTheRegions)
{
    WriteRegions("9\nLHS 10 20 100 40 y\n");
    {
        ReportCapture reports;
        SetUpKestra();
        EXPECT_TRUE(reports.Has("nFloor : 0  nRight : 0  nLeft : 2  nRear : 0"));
    }
    std::remove(home.Make("d/game/objects/cars/KESDAY.TXT").c_str());
    {
        ReportCapture reports;
        SetUpKestra();
    }
    EXPECT_EQ(Car().aScrapeRegion[REGION_LEFT_SIDE].nRight, 110) << "a region not read keeps its contents";
}

TEST_F(CarDirt, RegionEdgesOutsideTheTextureAreBroughtInside)
{
    WriteRegions("4\nREAR -20 200 300 56 x\nLHS 10 -5 100 40 y\nRHS 130 250 100 40 z\nFPAN 0 100 256 60 w\n");
    SetUpKestra();
    const MUDDY_RECT& rear = Car().aRegion[REGION_REAR];
    EXPECT_EQ(rear.nLeft, 0);
    EXPECT_EQ(rear.nRight, 255);
    EXPECT_EQ(Car().aScrapeRegion[REGION_LEFT_SIDE].nTop, 0);
    EXPECT_EQ(Car().aScrapeRegion[REGION_RIGHT_SIDE].nBottom, 255);
}

// An edge's sum taken at the limits of the file's numbers lands beyond the texture, not round
// at the other side of it.
TEST_F(CarDirt, RegionNumbersAtTheirLimitsLandBeyondTheTextureEdge)
{
    WriteRegions("3\nREAR 2147483647 2147483647 1 5 x\nLHS -2147483648 10 -1 40 y\n"
                 "REARHI 0 2147483647 10 2147483647 z\n");
    ReportCapture reports;
    SetUpKestra();
    const MUDDY_RECT& rear = Car().aRegion[REGION_REAR];
    EXPECT_EQ(rear.nRight, 255);
    EXPECT_EQ(rear.nBottom, 255);
    EXPECT_EQ(Car().aScrapeRegion[REGION_LEFT_SIDE].nRight, 0);
    EXPECT_GT(Car().nRearSeamLow, 255);
}

TEST_F(CarDirt, TheLayoutFollowsTheCarTypeAndTrimsTheSidesAtTheFront)
{
    struct Case {
        int type;
        std::int32_t leftLeft, leftRight, rightLeft, rightRight;
    };
    // Sides 10..110 and 130..230: a fifth (20) comes off the end where the front wheel sits.
    const Case cases[] = {{0, 30, 110, 130, 210}, {2, 30, 110, 150, 230}, {7, 10, 90, 130, 210}};
    WriteRegions("4\nREAR 0 200 256 56 x\nLHS 10 20 100 40 y\nRHS 130 20 100 40 z\nFPAN 0 100 256 60 w\n");
    for (const Case& c : cases) {
        SetUpKestra(c.type);
        EXPECT_EQ(Car().aRegion[REGION_LEFT_SIDE].nLeft, c.leftLeft) << c.type;
        EXPECT_EQ(Car().aRegion[REGION_LEFT_SIDE].nRight, c.leftRight) << c.type;
        EXPECT_EQ(Car().aRegion[REGION_RIGHT_SIDE].nLeft, c.rightLeft) << c.type;
        EXPECT_EQ(Car().aRegion[REGION_RIGHT_SIDE].nRight, c.rightRight) << c.type;
    }
    ReportCapture reports;
    SetUpKestra(20, 20);
    EXPECT_TRUE(reports.Has("Mudding up car did not recognise car type 20"));
    EXPECT_EQ(Car().boLeftSillHighV, 1);
    EXPECT_EQ(Car().boLeftFrontLowU, 0);
    EXPECT_EQ(Car().aRegion[REGION_REAR_LEFT_BOX].nRight, 0) << "no box for a car type without a row";
}

class DirtColours : public CarDirt {
protected:
    void SetUp() override
    {
        CarDirt::SetUp();
        QvBuildTrigTables();
        for (int i = 0; i < 256; ++i)
            m_surface.Palette[i] = {BYTE(i), 0, 0, 0};
        gCarDirtState[0].boBodySurfaceFound = 1;
        gCarDirtState[0].pBodySurface = &m_surface;
        // The software device's palettised textures, whatever device an earlier test left.
        m_savedHardware = std::exchange(d3d->boHardware, 0);
    }
    void TearDown() override
    {
        d3d->boHardware = m_savedHardware;
        CarDirt::TearDown();
    }

    QV_SURFACE m_surface{};
    decltype(d3d->boHardware) m_savedHardware{};
};

TEST_F(DirtColours, DustStepsEachColourTowardTheCountrysDustAndTakesTheNearestEntry)
{
    m_surface.Palette[200] = {161, 147, 89, 0};
    ComputeDustPalette(0, 0);
    EXPECT_EQ(Car().boDustReady, 1);
    EXPECT_EQ(Car().auDustTable[200], 200) << "the dust colour itself stays";
    // Black is 235 from the dust: it steps to (3 x 10 x 161 / 235, 18, 11) = (20, 18, 11).
    EXPECT_EQ(Car().auDustTable[0], 20);
}

TEST_F(DirtColours, SnowNeverMapsAnEntryOntoItselfAndWithoutABodyNothingIsBuilt)
{
    ComputeSnowPalette(0, 0);
    EXPECT_EQ(Car().boSnowReady, 1);
    for (int i = 0; i < 256; ++i)
        EXPECT_NE(Car().auSnowTable[i], i) << i;
    gCarDirtState[0].boBodySurfaceFound = 0;
    gCarDirtState[0].boSnowReady = 0;
    ReportCapture reports;
    ComputeSnowPalette(0, 0);
    ComputeDustPalette(0, 0);
    EXPECT_EQ(reports.Count(), 2);
    EXPECT_TRUE(reports.Has("Have not identified car surfaces"));
    EXPECT_EQ(Car().boSnowReady, 0);
}

// Two viewports: slot 0 and slot 1 take their passes on counter values of their own. Each call
// the slots get mud, dust and three barrier hits on their first corner; a pass spends them.
TEST(CarDirtSpread, EachSlotTakesOneKindOfPassOnItsOwnCallsOfEight)
{
    QV_SURFACE bodies[2]{};
    const int savedViewports = gnNumViewports;
    const int savedClass = QvGetHardwareClass();
    QvSetHardwareClass(5);
    QvSet3DBitmapsEnabled(1);
    QvSetLowTextureDetail(0);
    gboMediumDetailCar = 0;
    gnNumViewports = 2;
    ResetCarDirtState();
    for (int p = 0; p < 2; ++p) {
        std::memset(&gCarDirtState[p], 0, sizeof gCarDirtState[p]);
        gCarDirtState[p].pBodySurface = &bodies[p];
        gCarDirtState[p].boBodySurfaceFound = 1;
        gCarDirtState[p].boDustReady = 1;
        gboMuddyCarInitialised[p] = 1;
    }
    guMuddyFrameCounter = 0;
    for (int call = 1; call <= 8; ++call) {
        for (int p = 0; p < 2; ++p) {
            MuddyUp_AddBodyDirt(p, 0, 6, 0);
            MuddyUp_AddWheelDirt(p, 0, 4, 0);
            for (int hit = 0; hit < 3; ++hit)
                MuddyUp_CountHit(p, 0, 0);
        }
        MuddyUp_PaintSpread();
        const int k = call % 8;
        for (int p = 0; p < 2; ++p) {
            SCOPED_TRACE(testing::Message() << "call " << call << " slot " << p);
            const MUDDY_CAR& car = gCarDirtState[p];
            EXPECT_EQ(car.aDirt[0][DIRT_MUD].nAmount == 0, k == p);
            EXPECT_EQ(car.anHits[0] == 0, k == p + 2);
            EXPECT_EQ(car.aDirt[0][DIRT_DUST].nAmount == 0, k == p + 4);
        }
    }
    EXPECT_EQ(guMuddyFrameCounter, 8u);

    QvSetHardwareClass(6);
    MuddyUp_PaintSpread();
    EXPECT_EQ(guMuddyFrameCounter, 9u) << "the count goes on while nothing can be painted";
    EXPECT_NE(gCarDirtState[1].aDirt[0][DIRT_MUD].nAmount, 0);
    QvSetHardwareClass(savedClass);
    gnNumViewports = savedViewports;
    ResetCarDirtState();
    std::memset(gCarDirtState, 0, sizeof gCarDirtState);
}

// A car drawn at medium detail is never searched for its wheels: the wheel groups of the last
// stage's car, freed with that stage, must not be kept for the clean look a replay gives back.
TEST(CarDirtSpread, ANewStageForgetsTheLastStagesWheelGroups)
{
    QV_MATERIAL_GROUP group{};
    group.nTexture = 5;
    gMuddyWheels[0].aanLook[LOOK_CLEAN][0] = gMuddyWheels[0].aanLook[LOOK_CLEAN][1] = 9;
    for (auto& links : gCarDirtState[0].apWheelGroup)
        links[0] = links[1] = &group;
    ResetCarDirtState();
    CleanWheels(0);
    EXPECT_EQ(group.nTexture, 5);
    gMuddyWheels[0] = MUDDY_WHEELS{};
    std::memset(gCarDirtState, 0, sizeof gCarDirtState);
}

}  // namespace
