// The championship's whole order read back from the demo home through the game's own loaders:
// every stage of every rally the menus offer, the super-special and secret stages of the two
// events, and every rally's podium stage, each named as the game names it, whole, at its
// table length along the road, with its surfaces in the table's shares and the ground its
// information names, barriers closing both ends and a co-driver call before its bends; and the
// default records, which pass each stage's split lines at its own pace and are, on a
// super-special stage, at or under the recorded opponent's run.

#include "common/gamedata.h"
#include "common/gameinfo.h"
#include "common/records.h"
#include "engine/3d/actor.h"
#include "engine/3d/c3d_fake.h"
#include "engine/3d/ff.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/language.h"
#include "game/car/gamebits.h"
#include "game/car/heightdata.h"
#include "game/car/knockobjects.h"
#include "game/car/surfaces.h"
#include "game/car/walllines.h"
#include "game/flow/sstest.h"
#include "game/flow/replay.h"
#include "game/flow/stagecond.h"
#include "common/stagetable.h"
#include "game/flow/stagefiles.h"
#include "game/flow/stagefolders.h"
#include "game/flow/superspecial.h"
#include "game/flow/trackcams.h"
#include "game/flow/trackobjects.h"
#include "game/fx/codriver.h"
#include "game/hud/catseyes.h"
#include "game/hud/standings.h"
#include "mkdata/language.h"
#include "mkdata/rallystages.h"
#include "mkdata/stage.h"
#include "support/demo_home.h"
#include "support/report_capture.h"
#include "support/temp_home.h"
#include "treecrowns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRallies = 8;
constexpr int kSecretRally = 8;
constexpr int kSecretStages = 4;
constexpr int kSuperSpecialStage = 6;
constexpr double kLengthTolerance = 0.03;
constexpr double kShareTolerance = 0.08;
constexpr std::int32_t kRunOut = 150 << 16;

// A stage as the game reaches it: its rally and stage, the event bits and whether it is the
// podium.
struct Reach {
    int rally;
    int stage;
    BYTE mode;
    bool podium;
};

// Every stage the menus and a saved game can reach, in the championship's order: each rally's
// stages (a seventh, super-special one in the rallies that have one) and its podium; then the
// super-special event's four stages and the secret event's four.
std::vector<Reach> ChampionshipOrder()
{
    std::vector<Reach> order;
    for (int rally = 0; rally < kRallies; ++rally) {
        const int stages = HasSuperSpecialStage(rally) ? 7 : 6;
        for (int stage = 0; stage < stages; ++stage)
            order.push_back({rally, stage, 0, false});
        order.push_back({rally, 0, 0, true});
    }
    for (int i = 0; i < kSuperSpecialCountries; ++i)
        order.push_back({SuperSpecialUnlockTable[i], kSuperSpecialStage, MODE_SUPER_SPECIAL_EVENT, false});
    for (int stage = 0; stage < kSecretStages; ++stage)
        order.push_back({kSecretRally, stage, MODE_SECRET_STAGE_EVENT, false});
    return order;
}

std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::uint8_t buffer[1 << 16];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(file);
    }
    return bytes;
}

// The stages two cars drive side by side: the rallies' super-special stages, reached in the
// rally and in the super-special event, and all but one of the secret event's.
bool SideBySideStage(const Reach& reach)
{
    return reach.mode == MODE_SECRET_STAGE_EVENT ? reach.stage != 2 : reach.stage == kSuperSpecialStage;
}

class ChampionshipStages : public testing::Test {
protected:
    void SetUp() override
    {
        // The run's demo home is only read here; a test program run alone writes its own.
        std::error_code error;
        if (std::filesystem::is_directory(QV_TEST_DEMO_HOME, error)) {
            home_ = QV_TEST_DEMO_HOME;
            ::setenv("QV_HOME", home_.c_str(), 1);
        } else {
            temp_ = std::make_unique<TempHome>();
            ASSERT_TRUE(WriteTestDemoHome(temp_->path()));
            home_ = temp_->path();
        }
        QvBuildTrigTables();
        ResetHeaps();
        std::memset(&gameData_, 0, sizeof gameData_);
        saved_ = gpGame_Data;
        gpGame_Data = &gameData_;
        gnNumViewports = 1;
        gboInRallySchool = 0;
    }
    void TearDown() override
    {
        QvCallAllDestructors();
        gpGame_Data = saved_;
        boThisIsPodiumStage = FALSE;
    }

    static void ResetHeaps()
    {
        QvInitialiseTempHeap(1 << 20);
        QvInitialiseHeap(16 << 20);
    }

    // The stage's base path as the game names it, in the game's form and under the home.
    std::string GameBase(const Reach& reach)
    {
        gpGame_Data->uMode = reach.mode;
        gpGame_Data->uRallyStage = static_cast<BYTE>(reach.rally | reach.stage << 4);
        boThisIsPodiumStage = reach.podium ? TRUE : FALSE;
        char folder[kStageFolderSize] = "";
        EXPECT_EQ(GetStageFolderName(folder, sizeof folder), 0);
        return std::string("d:\\game\\") + folder;
    }

    std::string HostPath(const std::string& gamePath)
    {
        std::string relative = gamePath.substr(3);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        return home_ + "/d/" + relative;
    }

    std::string home_;
    std::unique_ptr<TempHome> temp_;
    GAME_DATA gameData_;
    GAME_DATA* saved_ = nullptr;
};

double MarkerRoadLength()
{
    double length = 0.0;
    for (int i = 1; i < gnNumCatsEyes; ++i)
        length += std::hypot(static_cast<double>(gpCatsEyes[i].nX - gpCatsEyes[i - 1].nX) / 65536.0,
                             static_cast<double>(gpCatsEyes[i].nZ - gpCatsEyes[i - 1].nZ) / 65536.0);
    return length;
}

// The road's surface under each marker, counted.
std::map<std::int16_t, int> SurfacesUnderMarkers()
{
    std::map<std::int16_t, int> counts;
    for (int i = 0; i < gnNumCatsEyes; ++i) {
        const QV_VECTOR at = {gpCatsEyes[i].nX, gpCatsEyes[i].nY + 65536, gpCatsEyes[i].nZ};
        std::int16_t surface = -1;
        std::int16_t cached = -1;
        QV_VECTOR normal{};
        int found = 0;
        HeightData_GroundUnder(&at, &normal, &surface, &cached, at.y, &found);
        EXPECT_EQ(found, 1) << "marker " << i;
        ++counts[surface];
    }
    return counts;
}

// The shares of the table's surface mix, largest first.
std::vector<double> TableShares(const STAGE_CONDITION& entry)
{
    std::vector<double> shares;
    for (const BYTE part : entry.auSurfaces) {
        if ((part & 0x0F) == 0)
            break;
        shares.push_back((part >> 4) / 10.0);
    }
    std::sort(shares.rbegin(), shares.rend());
    return shares;
}

TEST_F(ChampionshipStages, EveryStageOfTheOrderLoadsWholeAtItsTableLength)
{
    int stagesRead = 0;
    for (const Reach& reach : ChampionshipOrder()) {
        const std::string base = GameBase(reach);
        SCOPED_TRACE(base);
        ReportCapture reports;

        std::string path = base + ".cat";
        LoadCatsEyes(path.data());
        ASSERT_GT(gnNumCatsEyes, 2);
        const std::vector<std::uint8_t> heights = FileBytes(HostPath(base + ".hpc"));
        ASSERT_EQ(HeightData_Init(heights.data(), heights.size()), 1);
        path = base + ".csp";
        LoadCarStartPositions(path.data());
        ASSERT_TRUE(gboCarStartPositions);
        path = base + ".dat";
        LoadWallLines(path.data());
        path = base + ".tsc";
        LoadTrackCameras(path.data());
        EXPECT_GT(gnNumTrackCameras, 0);
        for (const char* extension : {".c3d", ".obj", ".hzn", ".ars", ".shp", ".srf", ".LOA", "n.cjp"})
            EXPECT_TRUE(std::filesystem::exists(HostPath(base + extension))) << extension;
        EXPECT_EQ(reports.Count(), 0) << reports.Text();

        const STAGE_CONDITION* entry = reach.podium ? nullptr : StageTableEntry(reach.rally, reach.stage);
        if (entry != nullptr) {
            const double table = entry->uLength * 100.0;
            EXPECT_NEAR(MarkerRoadLength(), table, table * kLengthTolerance);
            std::vector<double> shares;
            for (const auto& [surface, count] : SurfacesUnderMarkers())
                shares.push_back(static_cast<double>(count) / gnNumCatsEyes);
            std::sort(shares.rbegin(), shares.rend());
            const std::vector<double> expected = TableShares(*entry);
            ASSERT_EQ(shares.size(), expected.size()) << testing::PrintToString(SurfacesUnderMarkers());
            for (std::size_t i = 0; i < shares.size(); ++i)
                EXPECT_NEAR(shares[i], expected[i], kShareTolerance);

            // Calls before the bends and the finish; barriers running on behind the start and
            // far beyond the finish, facing back the way the cars come at their ends.
            const auto* lines = reinterpret_cast<const WALL_LINE*>(gpStageWallLines);
            int calls = 0;
            int behindStart = 0;
            int beyondFinish = 0;
            for (std::uint32_t i = 0; i < gnNumStageWallLines; ++i) {
                const WALL_LINE& line = lines[i];
                calls += line.nKind == 0;
                const std::int32_t middle = line.vEnd0.z / 2 + line.vEnd1.z / 2;
                if (line.nKind != 0 && line.nKind != 1) {
                    behindStart += middle < gpCatsEyes[0].nZ && line.vNormal.z > 0;
                    beyondFinish += middle > gpCatsEyes[gnNumCatsEyes - 1].nZ + kRunOut && line.vNormal.z < 0;
                }
            }
            EXPECT_GE(calls, 2);
            EXPECT_GT(behindStart, 0);
            EXPECT_GT(beyondFinish, 0);
        }
        ++stagesRead;
        QvCallAllDestructors();
        ResetHeaps();
    }
    EXPECT_EQ(stagesRead, 8 * 7 + 4 + 4 + 4);
}

// The words that say what a ground is, from a language text or a surface's name: "DIRT" is mud,
// and "FAST" tells a road's pace, not its ground.
std::set<std::string> GroundWords(std::string name)
{
    std::replace(name.begin(), name.end(), '_', ' ');
    std::istringstream words(name);
    std::set<std::string> found;
    for (std::string word; words >> word;) {
        while (!word.empty() && std::isdigit(static_cast<unsigned char>(word.back())))
            word.pop_back();
        if (word == "DIRT")
            word = "MUD";
        else if (word == "COBBLES")
            word = "COBBLE";
        if (!word.empty() && word != "FAST")
            found.insert(word);
    }
    return found;
}

// A surface agrees with the words when its name holds every one of them and lays no other kind
// of ground: light snow on ice is neither "ICE" nor "SNOW".
bool Agrees(const std::set<std::string>& words, const std::set<std::string>& surface)
{
    static const std::set<std::string> kGrounds = {"TARMAC", "GRAVEL", "MUD", "SAND", "SNOW", "ICE", "GRASS", "COBBLE"};
    return std::includes(surface.begin(), surface.end(), words.begin(), words.end()) &&
           std::all_of(surface.begin(), surface.end(),
                       [&](const std::string& word) { return !kGrounds.contains(word) || words.contains(word); });
}

// One part of the set-up panel's surface line: its share and its words.
struct NamedPart {
    double share;
    std::string name;
};

// The line as the panel prints it: one name for a whole mix, else "NN% NAME^" for each part.
std::vector<NamedPart> SurfaceLine(int rally, int stage)
{
    char text[256] = "";
    AppendStageSurfaceText(text, sizeof text, rally, stage);
    const std::string line = text;
    if (line.find('%') == std::string::npos)
        return {{1.0, line}};
    std::vector<NamedPart> parts;
    std::istringstream rows(line);
    for (std::string row; std::getline(rows, row, '^');) {
        const std::size_t percent = row.find("% ");
        if (percent != std::string::npos)
            parts.push_back({std::stod(row.substr(0, percent)) / 100.0, row.substr(percent + 2)});
    }
    return parts;
}

// The words of the set-up panel, printed by the game from the home's language file, against the
// ground laid under the stage's markers: each part the line names lies under its share of the
// markers, on a surface that is the ground its words say, and no other ground is laid.
TEST_F(ChampionshipStages, EveryStageLaysTheGroundItsSurfaceLineNames)
{
    // The language table lives on the heap that each stage's loading resets: every line first.
    std::ifstream file(home_ + "/d/game/language/english.txt", std::ios::binary);
    std::string language{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(language.empty());
    char* blocks[] = {language.data()};
    const DWORD sizes[] = {static_cast<DWORD>(language.size())};
    QvInitialiseLanguageText(1, mkdata::kGameTextCount, blocks, sizes);
    std::vector<std::pair<Reach, std::vector<NamedPart>>> lines;
    for (const Reach& reach : ChampionshipOrder()) {
        if (!reach.podium && StageTableEntry(reach.rally, reach.stage) != nullptr)
            lines.emplace_back(reach, SurfaceLine(reach.rally, reach.stage));
    }
    QvFreeLanguageText();
    ASSERT_EQ(lines.size(), 8u * 6 + 4 + 4 + 4);

    for (const auto& [reach, parts] : lines) {
        const std::string base = GameBase(reach);
        SCOPED_TRACE(base);
        ASSERT_FALSE(parts.empty());
        ResetHeaps();
        std::string path = base + ".cat";
        LoadCatsEyes(path.data());
        const std::vector<std::uint8_t> heights = FileBytes(HostPath(base + ".hpc"));
        ASSERT_EQ(HeightData_Init(heights.data(), heights.size()), 1);
        // Each surface laid goes to the part whose words it agrees with most fully.
        std::vector<int> markers(parts.size(), 0);
        for (const auto& [surface, count] : SurfacesUnderMarkers()) {
            ASSERT_GE(surface, 0);
            const std::set<std::string> laid = GroundWords(gapszSurfaceName[surface]);
            int best = -1;
            for (std::size_t i = 0; i < parts.size(); ++i) {
                const std::set<std::string> words = GroundWords(parts[i].name);
                if (Agrees(words, laid) && (best < 0 || words.size() > GroundWords(parts[best].name).size()))
                    best = static_cast<int>(i);
            }
            if (best < 0) {
                std::string named;
                for (const NamedPart& part : parts)
                    named += " \"" + part.name + "\"";
                ADD_FAILURE() << gapszSurfaceName[surface] << " lies under " << count << " markers; the line names" << named;
                continue;
            }
            markers[static_cast<std::size_t>(best)] += count;
        }
        for (std::size_t i = 0; i < parts.size(); ++i)
            EXPECT_NEAR(static_cast<double>(markers[i]) / gnNumCatsEyes, parts[i].share, kShareTolerance) << parts[i].name;
        QvCallAllDestructors();
    }
}

// The sharpest bend of the road over the markers where a call's bend lies, a few markers after
// the call, as the radius of the quickest turn across a marker.
double SharpestRadiusAfter(int call)
{
    double radius = 1e9;
    for (int i = call + 3; i + 1 < gnNumCatsEyes && i <= call + 5; ++i) {
        const CATS_EYE& a = gpCatsEyes[i - 1];
        const CATS_EYE& b = gpCatsEyes[i + 1];
        const double turn = std::fabs(std::remainder(std::atan2(b.nDirX, b.nDirZ) - std::atan2(a.nDirX, a.nDirZ),
                                                     2 * std::numbers::pi));
        const double step = std::hypot(b.nX - a.nX, b.nZ - a.nZ) / 65536.0;
        radius = std::min(radius, step / std::max(turn, 1e-9));
    }
    return radius;
}

// The co-driver's corner numbers run from the gentlest bend, one, through five to the square
// bend and the hairpins, as the call icons show them: on every rally's stages the bends called
// by a higher number are not gentler on average (but for the little that measuring them from
// the markers misses), also where the road runs steeply across the grid.
TEST_F(ChampionshipStages, SharperBendsAreCalledByHigherCornerNumbers)
{
    constexpr double kMeasuring = 1.05;
    int compared = 0;
    for (const Reach& reach : ChampionshipOrder()) {
        if (reach.podium || reach.mode != 0 || reach.stage == kSuperSpecialStage)
            continue;
        const std::string base = GameBase(reach);
        SCOPED_TRACE(base);
        std::string path = base + ".cat";
        LoadCatsEyes(path.data());
        path = base + ".dat";
        LoadWallLines(path.data());
        std::map<int, std::vector<double>> radii;
        const auto* lines = reinterpret_cast<const WALL_LINE*>(gpStageWallLines);
        for (std::uint32_t i = 0; i < gnNumStageWallLines; ++i) {
            const WALL_LINE& line = lines[i];
            const bool stacked = i > 0 && lines[i - 1].nKind == line.nKind && lines[i - 1].vEnd0.x == line.vEnd0.x &&
                                 lines[i - 1].vEnd0.z == line.vEnd0.z;
            const int corner = CallField(line.nParameter, CALL_CORNER);
            if (line.nKind != 0 || stacked || corner == 0)
                continue;
            int at = 0;
            for (int m = 0; m < gnNumCatsEyes; ++m)
                at = std::abs(gpCatsEyes[m].nZ - line.vEnd0.z / 2 - line.vEnd1.z / 2) < 65536 * 3 ? m : at;
            radii[corner].push_back(SharpestRadiusAfter(at));
        }
        compared += radii.size() >= 2;
        double gentler = 1e9;
        for (const auto& [corner, found] : radii) {
            double mean = 0.0;
            for (const double radius : found)
                mean += radius / static_cast<double>(found.size());
            EXPECT_LT(mean, gentler * kMeasuring) << "corner " << corner << ", " << found.size() << " calls";
            gentler = mean;
        }
        QvCallAllDestructors();
        ResetHeaps();
    }
    EXPECT_GE(compared, 40);
}

// A barrier stops a car only where one of the car's corners lies between its ends' heights, one
// band over the whole line; along a road that climbs, a car standing on the ground anywhere
// beside a barrier must be within that band, at either end of it as in its middle.
TEST_F(ChampionshipStages, EveryBarrierReachesACarOnTheGroundAlongItsLength)
{
    constexpr std::int32_t kCarMiddle = 65536 / 2;
    for (const Reach& reach : ChampionshipOrder()) {
        const std::string base = GameBase(reach);
        SCOPED_TRACE(base);
        const std::vector<std::uint8_t> heights = FileBytes(HostPath(base + ".hpc"));
        ASSERT_EQ(HeightData_Init(heights.data(), heights.size()), 1);
        std::string path = base + ".dat";
        LoadWallLines(path.data());
        const auto* lines = reinterpret_cast<const WALL_LINE*>(gpStageWallLines);
        int missed = 0;
        for (std::uint32_t i = 0; i < gnNumStageWallLines; ++i) {
            const WALL_LINE& line = lines[i];
            if (line.nKind == 0 || line.nKind == 1)
                continue;
            const std::int32_t low = std::min(line.vEnd0.y, line.vEnd1.y);
            const std::int32_t high = std::max(line.vEnd0.y, line.vEnd1.y);
            for (const int eighths : {0, 4, 8}) {
                const QV_VECTOR at = {line.vEnd0.x + (line.vEnd1.x - line.vEnd0.x) / 8 * eighths, high,
                                      line.vEnd0.z + (line.vEnd1.z - line.vEnd0.z) / 8 * eighths};
                std::int16_t surface = -1;
                std::int16_t cached = -1;
                QV_VECTOR normal{};
                int found = 0;
                const std::int32_t ground = HeightData_GroundUnder(&at, &normal, &surface, &cached, at.y, &found);
                EXPECT_EQ(found, 1) << "line " << i;
                missed += ground + kCarMiddle <= low || ground + kCarMiddle >= high;
            }
        }
        EXPECT_EQ(missed, 0);
        QvCallAllDestructors();
        ResetHeaps();
    }
}

// A default record's splits are its stage time shared out as a quick run over that stage shares
// it: each section between split lines takes the time its length and its bends ask for, not an
// eighth of the whole.
TEST(DefaultRecords, PassTheSplitLinesAtTheStagesOwnPace)
{
    constexpr WORD kPlaceholderTime = 59999;
    int records = 0;
    for (const mkdata::RallyStage& stage : mkdata::RallyStageShapes(mkdata::StageLengths::Table)) {
        std::vector<const STAGE_RECORD*> held;
        if (stage.stage < kSuperSpecialStage)
            held.push_back(&gDefaultRecordTables.aStage[stage.rally][stage.stage]);
        if (stage.rally == kSecretRally && stage.shape.amplitude != 0)
            held.push_back(&gDefaultRecordTables.aSecretStage[stage.stage]);
        const std::array<double, mkdata::kRecordSplits> shares = mkdata::RecordSplitShares(stage.shape);
        for (const STAGE_RECORD* record : held) {
            SCOPED_TRACE(testing::Message() << "rally " << stage.rally << " stage " << stage.stage);
            ASSERT_NE(record->uTime, kPlaceholderTime);
            // The table holds the shares to a ten-thousandth and the splits are whole hundredths.
            const double rounding = 1.0 + record->uTime / 20000.0;
            for (int k = 0; k < kSplitTimes; ++k)
                EXPECT_NEAR(record->auSplits[k], record->uTime * shares[static_cast<std::size_t>(k)], rounding) << k;
            ++records;
        }
    }
    EXPECT_EQ(records, 8 * 6 + 4 + 1);
}

// The recorded opponent of a super-special stage sets the pace there: its quickest run, timed as
// the results time it (starting with no delay), is no quicker than the stage's record, so that
// finishing behind the opponent is never a new record.
TEST_F(ChampionshipStages, SuperSpecialRecordsAreAtOrUnderTheOpponentsQuickestRun)
{
    constexpr int kSlot = 15;
    constexpr double kNearest = 0.95;
    pGameInfo->Records = gDefaultRecordTables;
    QvSetCDPath("d:\\game\\");
    int stages = 0;
    for (const Reach& reach : ChampionshipOrder()) {
        if (reach.podium || !SideBySideStage(reach))
            continue;
        const std::string base = GameBase(reach);
        SCOPED_TRACE(base);
        const std::string folder = base.substr(std::string("d:\\game\\").size());
        std::uint32_t quickest = UINT32_MAX;
        for (const char letter : {'N', 'I', 'E'}) {
            for (int side = 0; side < 2; ++side) {
                char path[260];
                ASSERT_TRUE(SuperSpecialReplayPath(path, sizeof path, folder.c_str(), side, letter));
                ResetHeaps();
                InitReplays();
                gpreplSuperCPU = LoadReplayFile(path);
                ASSERT_NE(gpreplSuperCPU, nullptr) << path;
                OverrideSuperSpecialTime(kSlot);
                quickest = std::min(quickest, gStageResults.auStageTime[kSlot]);
                QvCallAllDestructors();
            }
        }
        const STAGE_RECORD* record = GetStageRecord(reach.rally, reach.stage);
        ASSERT_NE(record, nullptr);
        EXPECT_LE(record->uTime, quickest);
        EXPECT_GE(record->uTime, quickest * kNearest) << "a record a driver could reach";
        ++stages;
    }
    EXPECT_EQ(stages, 4 + 4 + 3);
}

// A replay's track-side camera never looks out from inside a roadside tree.
TEST_F(ChampionshipStages, NoTrackCameraStandsInATree)
{
    for (const Reach& reach : ChampionshipOrder()) {
        const std::string base = GameBase(reach);
        SCOPED_TRACE(base);
        std::string path = base + ".tsc";
        LoadTrackCameras(path.data());
        ASSERT_GT(gnNumTrackCameras, 0);
        const std::vector<TreeBox> trees = TreeBoxes(FileBytes(HostPath(base + ".obj")));
        EXPECT_FALSE(trees.empty());
        EXPECT_EQ(CamerasInTrees({gpTrackCameras, static_cast<std::size_t>(gnNumTrackCameras)}, trees), 0);
        QvCallAllDestructors();
        ResetHeaps();
    }
}

// Every course the generator writes, the championship's stages and the school's lessons, passes
// the loaders' range checks: its wall lines are all taken and every object of its object file
// is collided with, knock-able ones included.
TEST_F(ChampionshipStages, EveryCourseOfTheHomePassesTheLineAndObjectChecks)
{
    const std::filesystem::path data = std::filesystem::path(home_) / "d";
    std::vector<std::string> bases;  // in the game's form
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (extension != ".dat")
            continue;
        std::string base = entry.path().lexically_relative(data).replace_extension().string();
        std::replace(base.begin(), base.end(), '/', '\\');
        bases.push_back("d:\\" + base);
    }
    for (const Reach& reach : ChampionshipOrder())
        EXPECT_NE(std::find(bases.begin(), bases.end(), GameBase(reach)), bases.end()) << GameBase(reach);
    const auto isLesson = [](const std::string& base) { return base.find("rallschl") != std::string::npos; };
    EXPECT_GT(std::count_if(bases.begin(), bases.end(), isLesson), 0) << "the school's lessons";
    for (const std::string& base : bases) {
        SCOPED_TRACE(base);
        FakeC3dServices services;
        QvCreateWorldActor();
        ReportCapture reports;
        std::string path = base + ".dat";
        LoadWallLines(path.data());
        EXPECT_GT(gnNumStageWallLines, 0u);
        path = base + ".obj";
        guObjectActorsFirst = guNumActors;
        LoadObjectFile(path.data());
        guObjectActorsEnd = guNumActors;
        InitialiseTrackObjects();
        InitialiseMovableObjects();
        EXPECT_EQ(reports.Count(), 0) << reports.Text();
        EXPECT_TRUE(isLesson(base) || gnNumSceneryObjects > 0) << "a stage's roadside scenery";
        ObjectsDestructor();
        InitialiseTrackObjects();
        InitialiseMovableObjects();
        QvCallAllDestructors();
        ResetHeaps();
    }
}

}  // namespace
