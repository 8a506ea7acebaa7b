// The stage file loaders on generated files, short and missing ones included.
#include "game/flow/stagefiles.h"

#include "engine/3d/3dinit.h"
#include "engine/3d/c3d.h"
#include "engine/3d/device_fixture.h"
#include "engine/3d/rendr.h"
#include "engine/sys/displaycaps.h"
#include "game/car/heightdata.h"
#include "game/car/heightstage.h"
#include "game/car/points.h"
#include "game/car/walllines.h"
#include "game/flow/gamedisp.h"
#include "game/flow/schoollines.h"
#include "game/flow/stagestart.h"
#include "game/flow/trackcams.h"
#include "mkdata/hpc.h"
#include "mkdata/stage.h"
#include "stagefixture.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// 1.0 in the 16.16 fixed point of the stage files' coordinates and distances.
constexpr std::int32_t kOne = 65536;

// Write puts a file in the stage folder and gives its path, which the loaders see under c:\s\.
// Missing gives the path of a file that is not there.
class StageFiles : public StageFixture {};

TEST_F(StageFiles, HorizonSettingsTakeAWholeRecordOrKeepTheDistances)
{
    // In order: horizon height, object clip distance, track clip distance and the second view's
    // distance. Four different values show up any two that get swapped on the way to the renderer.
    const HORIZON_SETTINGS settings = {-7 * kOne, 120 * kOne, 180 * kOne, 90 * kOne};
    {
        ReportCapture reports;
        LoadHorizonSettings(Write("st0.ars", mkdata::MakeHorizonSettingsFile(settings)));
        EXPECT_FALSE(reports.Has("horizon/clip distance e.t.c. data invalid"));
        EXPECT_EQ(gHorizonSettings.nHorizonHeight, -7 * kOne);
        EXPECT_EQ(gHorizonSettings.nTrackClipDistance, 180 * kOne);
        EXPECT_EQ(gnObjectClipCeiling, 120 * kOne);
        EXPECT_EQ(gnSecondViewCeiling, 90 * kOne);
        EXPECT_EQ(gnObjectClipDistance, 120 * kOne) << "the renderer's distances follow";
        EXPECT_EQ(gnFullDetailDistance, 90 * kOne);
        EXPECT_EQ(gnTrackClipDistance, 180 * kOne);
        EXPECT_EQ(gFarClipDistance, 180 * kOne) << "the projection's far plane";
    }
    std::vector<std::uint8_t> shortFile = mkdata::MakeHorizonSettingsFile({1, 2, 3, 4});
    // One byte short of the record's four 32-bit values. The small numbers 1 to 4 would be seen at
    // once if any of them reached the settings.
    shortFile.resize(15);
    LoadHorizonSettings(Write("short.ars", shortFile));
    ASSERT_NE(DamagedStageFile(), nullptr) << "a file cut short damns the stage";
    EXPECT_STREQ(DamagedStageFile(), "c:\\s\\short.ars");
    EXPECT_EQ(gHorizonSettings.nHorizonHeight, -7 * kOne) << "and sets nothing";
    ForgetDamagedStageFile();
    {
        ReportCapture reports;
        // A missing file is reported but does not damn the stage. The distances of the first load,
        // 120 and 180, stay in force, and only the horizon height is worked out anew, 5.0 below
        // the lowest point of the ground.
        LoadHorizonSettings(Missing("missing.ars"));
        EXPECT_TRUE(reports.Has("horizon/clip distance e.t.c. data invalid"));
        EXPECT_EQ(DamagedStageFile(), nullptr);
        EXPECT_EQ(gHorizonSettings.nObjectClipDistance, 120 * kOne);
        EXPECT_EQ(gHorizonSettings.nTrackClipDistance, 180 * kOne);
        EXPECT_EQ(gHorizonSettings.nHorizonHeight, HeightData_LowestPoint() - 5 * kOne);
    }
}

// Without a record the horizon lies below the track's lowest point, however low a damaged height
// file puts that point.
TEST_F(StageFiles, AMissingRecordPutsTheHorizonBelowEvenTheLowestGround)
{
    constexpr std::int32_t kFloor = std::numeric_limits<std::int32_t>::min();
    mkdata::HpcImage image;
    // The lowest vertex lies 1.0 above the least 32-bit value. Going 5.0 below it would pass that
    // value by 4.0 and wrap round to a height far above the track, so the result has to be held at
    // kFloor.
    image.vertices = {{0, 0, 0}, {0, 0, 10 * kOne}, {10 * kOne, kFloor + kOne, 0}};
    image.triangles = {{0, 1, 2, 0}};
    image.list = {0};
    image.levels[0] = {mkdata::HpcBox{1, 0}};
    image.boxesX = 1;
    image.boxesZ = 1;
    const std::vector<std::uint8_t> bytes = mkdata::HpcBytes(image);
    HeightStage stage;
    // The ground must be loaded before the horizon settings, because the fallback height is taken
    // from it.
    ASSERT_EQ(stage.Load(bytes), 1);
    ReportCapture reports;
    LoadHorizonSettings(Missing("missing.ars"));
    EXPECT_EQ(gHorizonSettings.nHorizonHeight, kFloor);
}

// Whole lines are taken; a file that ends inside a line was cut short and damns the stage.
TEST_F(StageFiles, WallLinesAreTakenWholeAndAFileEndingInsideOneIsDamaged)
{
    struct Case {
        std::size_t bytes;
        std::uint32_t lines;
        bool damaged;
    };
    const mkdata::WallLineSpec lines[] = {{{0, 0, 0}, {0, kOne, 10 * kOne}}, {{kOne, 0, 0}, {kOne, kOne, 10 * kOne}},
                                          {{2 * kOne, 0, 0}, {2 * kOne, kOne, 10 * kOne}}};
    // A line takes 48 bytes. 96 and 48 are whole lines; 100 is two lines and 4 bytes over, and 47
    // is one byte short of a line. In the damaged cases the whole lines before the cut are dropped
    // too, so 100 bytes give no lines rather than two.
    for (const Case& c : {Case{96, 2, false}, Case{48, 1, false}, Case{100, 0, true}, Case{47, 0, true}}) {
        std::vector<std::uint8_t> bytes = mkdata::MakeWallLineFile(lines);
        bytes.resize(c.bytes);
        // The damaged file's name stays until it is forgotten, so without this call a damaged case
        // would make the next one look damaged as well.
        ForgetDamagedStageFile();
        LoadWallLines(Write("st0.dat", bytes));
        EXPECT_EQ(gnNumStageWallLines, c.lines) << c.bytes;
        EXPECT_EQ(DamagedStageFile() != nullptr, c.damaged) << c.bytes;
        if (c.damaged) {
            EXPECT_EQ(gpStageLines, nullptr) << c.bytes << ": a line of the file before stays behind";
            EXPECT_EQ(guNumStageLines, 0u) << c.bytes;
        }
    }
    ForgetDamagedStageFile();
    LoadWallLines(Missing("none.dat"));
    EXPECT_EQ(gnNumStageWallLines, 0u);
    EXPECT_EQ(gpStageWallLines, nullptr);
    EXPECT_EQ(gpStageLines, nullptr) << "no line of the last stage's file stays behind";
    EXPECT_EQ(guNumStageLines, 0u);
}

// A model whose records lie past its end: the header of a track cut after 100 bytes.
std::vector<std::uint8_t> CutModel()
{
    std::vector<std::uint8_t> bytes(100, 0);
    // The header itself fits into the 100 bytes and is filled in properly, so a loader cannot turn
    // the file down for its signature or version. What is wrong is the 400 and 200, which point
    // past the end.
    const C3D_HEADER header = {{'Q', 'V', '3', 'D'}, QV_C3D_VERSION, 0, 1, 1, 0, 0, 400, 200, 32};
    std::memcpy(bytes.data(), &header, sizeof header);
    return bytes;
}

// Each loader that finds its file there but cut short names it, and the stage is refused with it;
// a missing file is the loader's own to live without.
TEST_F(StageFiles, AFileCutShortIsNamedDamagedByItsLoader)
{
    struct Case {
        const char* name;
        void (*loader)(char*);
        std::vector<std::uint8_t> bytes;
    };
    // The three files without a model header are cut by size: one animation record and a byte
    // over, one camera and 3 bytes over, and a start set that lacks its last byte.
    const Case cases[] = {
        {"st0.c3d", LoadTrackAndHeightData, CutModel()},
        {"st0.obj", LoadObjectFile, CutModel()},
        {"st0.hzn", LoadHorizon, CutModel()},
        {"st0.anm", LoadAnimationFile, std::vector<std::uint8_t>(kAnimationRecordSize + 1, 'a')},
        {"st0.tsc", LoadTrackCameras, std::vector<std::uint8_t>(sizeof(TRACK_CAMERA) + 3, 0)},
        {"st0.csp", LoadCarStartPositions, std::vector<std::uint8_t>(sizeof(CAR_START_SET) - 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetDamagedStageFile();
        // The missing file has to come first, since the Write below creates a file of the same
        // name.
        c.loader(Missing(c.name));
        EXPECT_EQ(DamagedStageFile(), nullptr) << "missing";
        ReportCapture reports;
        c.loader(Write(c.name, c.bytes));
        // This has to be an ASSERT: the next line builds a string from the pointer, which must not
        // be null.
        ASSERT_NE(DamagedStageFile(), nullptr);
        EXPECT_EQ(std::string(DamagedStageFile()), std::string("c:\\s\\") + c.name);
    }
    ForgetDamagedStageFile();
}

TEST_F(StageFiles, LoadedWallLinesBecomeTheStagesLinesWithStackedCopiesAsOne)
{
    WALL_LINE lines[3] = {};
    lines[0].nKind = lines[1].nKind = WALL_SPLIT;
    lines[0].nParameter = 5;
    lines[1].nParameter = 9;
    lines[2].vEnd1.x = kOne;
    lines[2].nParameter = 7;
    for (WALL_LINE& line : lines) {
        // The loader refuses a file with a line whose normal is not of unit length, so even lines
        // that test something else need one. The set done bits check that loading clears them.
        line.vNormal = {0, 0, kOne};
        line.uDoneMask = 0xFF;
    }
    std::vector<std::uint8_t> bytes(sizeof lines);
    std::memcpy(bytes.data(), lines, sizeof lines);
    LoadWallLines(Write("st0.dat", bytes));
    // The stage's lines are the loaded file's own memory seen as WALL_LINE records, not a copy, so
    // they can be used only while that block is loaded.
    ASSERT_EQ(gpStageLines, reinterpret_cast<WALL_LINE*>(gpStageWallLines));
    ASSERT_EQ(guNumStageLines, 3u);
    EXPECT_EQ(gpStageLines[1].nParameter, 5) << "a stacked copy takes its first line's parameter";
    EXPECT_EQ(gpStageLines[2].nParameter, 7);
    for (std::uint32_t i = 0; i < guNumStageLines; ++i)
        EXPECT_EQ(gpStageLines[i].uDoneMask, 0) << i;
}

// A lesson's school lines are counted from its own file: one whose file is missing or refused has
// none, not the lines of the lesson before.
TEST_F(StageFiles, ALessonWithoutItsLinesCountsNoSchoolLines)
{
    gboInRallySchool = TRUE;
    WALL_LINE lines[2] = {};
    for (int k = 0; k < 2; ++k) {
        lines[k].vEnd1 = {k * kOne, kOne, 10 * kOne};
        lines[k].vEnd0.x = k * kOne;
        lines[k].vNormal = {kOne, 0, 0};
        lines[k].nKind = WALL_SCHOOL;
    }
    std::vector<std::uint8_t> sound(sizeof lines);
    std::memcpy(sound.data(), lines, sizeof lines);
    lines[1].vNormal = {};
    std::vector<std::uint8_t> refused(sizeof lines);
    std::memcpy(refused.data(), lines, sizeof lines);
    for (bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing" : "refused");
        // The good file is loaded again in each round, so that there are two school lines to lose
        // when the second load fails.
        LoadWallLines(Write("st0.dat", sound));
        ASSERT_EQ(GetNumSchoolLines(), 2);
        LoadWallLines(missing ? Missing("none.dat") : Write("st1.dat", refused));
        EXPECT_EQ(gpStageWallLines, nullptr);
        EXPECT_EQ(GetNumSchoolLines(), 0);
    }
    // The school flag is global and would change how later tests load their stages.
    gboInRallySchool = FALSE;
}

// The crossing tests measure a car's corners against a line in 32 bits: a line end beyond the
// world's edge (one near -2^31 once overflowed them) or a normal that is no unit vector refuses
// the file whole, as if it were missing.
TEST_F(StageFiles, AWallLineBeyondTheWorldOrWithoutAUnitNormalRefusesTheFile)
{
    // 16384.0 in 16.16 is 2^30. An end exactly on the edge is taken, while one raw unit (1/65536)
    // beyond it is refused, on the height axis as well.
    constexpr std::int32_t kEdge = 16384 * kOne;
    struct Case {
        const char* name;
        QV_VECTOR end0;
        QV_VECTOR end1;
        QV_VECTOR normal;
        const char* report;  // null: taken
    };
    // 39321 and 52429 are 0.6 and 0.8, and 0.36 + 0.64 = 1, so that slanted normal is taken; 0.6
    // twice has a length of only about 0.85. Three components of -2^31 have squares that add up to
    // 3 * 2^62, more than a signed 64-bit sum can hold, so the length check must not wrap there
    // and pass the line by chance.
    const Case cases[] = {
        {"ends on the edges", {-kEdge, -kEdge, kEdge}, {kEdge, kEdge, -kEdge}, {0, 0, kOne}, nullptr},
        {"slanted unit normal", {0, 0, 0}, {kOne, 0, 0}, {39321, 0, 52429}, nullptr},
        {"end near -2^31", {std::numeric_limits<std::int32_t>::min() + 5, 0, 0}, {0, 0, 0}, {kOne, 0, 0},
         "Wall line 1 lies beyond the world's edge"},
        {"end just past the edge", {0, 0, 0}, {0, 0, kEdge + 1}, {kOne, 0, 0}, "Wall line 1 lies beyond the world's edge"},
        {"height past the edge", {0, -kEdge - 1, 0}, {0, 0, kOne}, {kOne, 0, 0}, "Wall line 1 lies beyond the world's edge"},
        {"no normal", {0, 0, 0}, {0, 0, kOne}, {0, 0, 0}, "Wall line 1 has no unit normal"},
        {"long normal", {0, 0, 0}, {0, 0, kOne}, {0, 0, 2 * kOne}, "Wall line 1 has no unit normal"},
        {"short slanted normal", {0, 0, 0}, {0, 0, kOne}, {39321, 0, 39321}, "Wall line 1 has no unit normal"},
        {"normal at the ends of 32 bits", {0, 0, 0}, {0, 0, kOne},
         {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(),
          std::numeric_limits<std::int32_t>::min()},
         "Wall line 1 has no unit normal"},
    };
    for (const Case& c : cases) {
        WALL_LINE lines[2] = {};
        lines[0].vEnd1 = {0, kOne, kOne};
        lines[0].vNormal = {kOne, 0, 0};
        lines[1].vEnd0 = c.end0;
        lines[1].vEnd1 = c.end1;
        lines[1].vNormal = c.normal;
        std::vector<std::uint8_t> bytes(sizeof lines);
        std::memcpy(bytes.data(), lines, sizeof lines);
        ReportCapture reports;
        LoadWallLines(Write("st0.dat", bytes));
        if (c.report == nullptr) {
            EXPECT_EQ(reports.Count(), 0) << c.name << ": " << reports.Text();
            EXPECT_EQ(guNumStageLines, 2u) << c.name;
            continue;
        }
        EXPECT_TRUE(reports.Has(c.report)) << c.name << ": " << reports.Text();
        EXPECT_EQ(gpStageWallLines, nullptr) << c.name;
        EXPECT_EQ(gnNumStageWallLines, 0u) << c.name;
        EXPECT_EQ(gpStageLines, nullptr) << c.name;
        EXPECT_EQ(guNumStageLines, 0u) << c.name;
    }
}

TEST_F(StageFiles, EveryStageNightBonusGivesAPlainBackgroundWithoutOpeningTheHorizon)
{
    Write("st0.hzn", std::vector<std::uint8_t>(8, 0));
    // This is the night bonus. With it on, the loader has to settle for a plain background before
    // it touches the file.
    SetBonus(37, 7, true);
    ReportCapture reports;
    LoadHorizon(Path());
    EXPECT_FALSE(gboHorizonModel);
    // The file is there but is only eight zero bytes, so a loader that tried to read it should
    // give itself away by a report with its name.
    EXPECT_FALSE(reports.Has("st0.hzn"));
}

TEST_F(StageFiles, PlainBackgroundStagesNeedTheSmallDevice)
{
    struct Case {
        int rally;
        int stage;
        bool small;
        bool plain;
    };
    // The first three rally and stage pairs get a plain background on a small device. Rally 3
    // stage 2 shows that the device alone is not enough, and rally 3 stage 1 with enough video
    // memory that the stage alone is not either.
    const Case cases[] = {{3, 1, true, true}, {7, 4, true, true}, {5, 5, true, true},
                          {3, 2, true, false}, {3, 1, false, false}};
    QvSetHardwareClass(2);
    for (const Case& c : cases) {
        // Rally in the low four bits, stage in the high four: rally 3 stage 1 is 0x13.
        m_gameData.uRallyStage = static_cast<BYTE>(c.rally | (c.stage << 4));
        gboLowVideoMemory = c.small;
        EXPECT_EQ(IsPlainBackgroundStage() != 0, c.plain) << c.rally << "/" << c.stage;
    }
    QvSetHardwareClass(0);
    m_gameData.uRallyStage = 3 | (1 << 4);
    EXPECT_FALSE(IsPlainBackgroundStage());
    gboLowVideoMemory = FALSE;
}

// The screen is entered before the device fixture's set-up and left after its tear-down, so that
// the device exists only while the screen does.
class PlainBackground : public DeviceTest {
protected:
    void SetUp() override
    {
        m_screen.Enter();
        DeviceTest::SetUp();
    }

    void TearDown() override
    {
        DeviceTest::TearDown();
        m_screen.Leave();
    }

    // Clears the whole target through the viewport, which fills it with the viewport's background
    // material, and reads back the middle pixel of the back surface. The display must be open and
    // 3D set up before the call.
    DWORD ClearedPixel()
    {
        D3DRECT all{0, 0, static_cast<LONG>(kWidth), static_cast<LONG>(kHeight)};
        EXPECT_EQ(d3d->lpD3DViewport2->Clear(1, &all, D3DCLEAR_TARGET), D3D_OK);
        return Pixels(display_->BackSurface.lpSurface)[kHeight / 2][kWidth / 2];
    }

    TestScreen m_screen;
};

TEST_F(PlainBackground, TheViewportClearsToTheColourAndTheOldBackgroundGoes)
{
    OpenDisplay(16, true, true);
    QvInit3D();
    // Taken before any plain background is set. It must not be 0, or the black pixel below would
    // not show that the background had changed.
    const DWORD sky = ClearedPixel();
    ReportCapture reports;
    SetPlainBackground(0, 0, 0);
    EXPECT_EQ(ClearedPixel(), 0u);
    EXPECT_NE(sky, 0u);
    // The second call has to replace the background set by the first, not just the one made when
    // 3D was set up.
    SetPlainBackground(1.0f, 0, 0);
    D3DMATERIAL data{};
    // Direct3D needs the structure's size filled in before GetMaterial.
    data.dwSize = sizeof data;
    ASSERT_EQ(d3d->Mats.BackGround.lpD3DMaterial->GetMaterial(&data), D3D_OK);
    EXPECT_FLOAT_EQ(data.diffuse.r, 1.0f);
    EXPECT_NE(ClearedPixel(), 0u);
    // Neither replacement may cause a report, the letting go of the old background included.
    EXPECT_EQ(reports.Count(), 0);
}

}  // namespace
