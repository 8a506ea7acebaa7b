// The rally school's demo data: every lesson of every level finds what it opens in a written demo
// home, where the game's own path builders and loaders look for it, and lies on the ground and
// under the light of its row of the school's condition table.
#include "common/engine_services.h"
#include "common/gamedata.h"
#include "common/stagetable.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/image.h"
#include "engine/sys/qsnd.h"
#include "game/car/heightdata.h"
#include "game/car/walllines.h"
#include "game/flow/replay.h"
#include "game/flow/school.h"
#include "game/flow/schoollines.h"
#include "game/flow/schoolmenu.h"
#include "game/flow/stagefiles.h"
#include "game/flow/stagecond.h"
#include "game/flow/stagefolders.h"
#include "game/fx/presnd.h"
#include "game/fx/sun.h"
#include "game/hud/catseyes.h"
#include "engine/3d/c3d.h"
#include "engine/sys/main.h"
#include "support/demo_home.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The task movies and their introductions, as the school's front end names them.
constexpr const char* kMovieFolders[kSchoolLevels] = {"AVI\\EASY\\", "AVI\\MEDIUM\\", "AVI\\HARD\\"};
constexpr const char* kSchoolFolder = "d:\\game\\rallschl\\";
// A scenery object's id: its kind in the low bits, its movable value above.
constexpr int kMovableShift = 16;
constexpr std::uint32_t kMovableMask = 3;
constexpr std::uint32_t kKindMask = 0x1F;
constexpr std::uint32_t kPlasticKind = 13;
constexpr int kWholeMix = 10;
// A fixed scenery object's id bit; school lines are wall lines of kind 3.
constexpr std::uint32_t kFixedObject = 1u << 29;
constexpr std::uint32_t kMetalKind = 5;
constexpr int kSchoolLineKind = 3;
constexpr double kOne = 65536.0;
// A car stands lower than this; its middle passes further than this from a post.
constexpr double kCarClearance = 2.5;
constexpr double kPostClearance = 2.0;

// A stage's light as its files give it: the colour of its sun file and the colour at the zenith
// of its horizon's sky.
struct StageLight {
    std::array<std::uint8_t, 3> sun{};
    std::array<std::uint8_t, 3> zenith{};
    bool operator==(const StageLight&) const = default;
};

// The middle of the top row of the horizon model's sky picture, where the zenith is painted.
std::array<std::uint8_t, 3> SkyZenith(const std::string& horizon)
{
    const auto* file = static_cast<const std::uint8_t*>(QvMallocLoadFile(horizon.c_str(), QV_PATH_FULL));
    const std::size_t size = QvGetLastFileSize();
    if (file == nullptr || size < sizeof(C3D_HEADER))
        return {};
    C3D_HEADER header;
    std::memcpy(&header, file, sizeof header);
    std::size_t at = static_cast<std::size_t>(header.nTextureOffset);
    for (int k = 0; k < header.uNumTextures && at + sizeof(C3D_TEXTURE_ENTRY) <= size; ++k) {
        C3D_TEXTURE_ENTRY entry;
        std::memcpy(&entry, file + at, sizeof entry);
        at += sizeof entry;
        BMP_IMAGE sky{};
        if (std::string(entry.Name, strnlen(entry.Name, QV_C3D_NAME_LENGTH)) == "SKY" &&
            QvReadBmp(file + at, static_cast<DWORD>(size - at), "SkyZenith", "compressed", &sky) &&
            sky.nBitDepth == 8) {
            const BYTE index = sky.pPixels[(sky.nHeight - 1) * sky.uRowBytes + sky.nWidth / 2];
            const BYTE* bgr = sky.pColourTable + 4 * index;
            return {bgr[2], bgr[1], bgr[0]};
        }
        at += static_cast<std::size_t>(entry.nSize);
    }
    return {};
}

// The horizon is read into the temporary heap, which holds one file at a time: it starts empty.
StageLight LightOf(const std::string& base)
{
    QvInitialiseTempHeap(1 << 20);
    const void* sun = QvMallocLoadFile((base + ".shp").c_str(), QV_PATH_FULL);
    SetSunLight(sun, sun != nullptr ? QvGetLastFileSize() : 0);
    return {{gStageSun.auColour[0], gStageSun.auColour[1], gStageSun.auColour[2]}, SkyZenith(base + ".hzn")};
}

// The surface under a point of the loaded height data; -1 where there is none.
std::int16_t SurfaceUnder(QV_VECTOR at)
{
    at.y += 1 << 16;
    std::int16_t surface = -1;
    std::int16_t cached = -1;
    QV_VECTOR normal{};
    int found = 0;
    HeightData_GroundUnder(&at, &normal, &surface, &cached, at.y, &found);
    return found != 0 ? surface : -1;
}

bool LoadHeights(const std::string& base)
{
    const void* heights = QvMallocLoadFile((base + ".hpc").c_str(), QV_PATH_FULL);
    return heights != nullptr && HeightData_Init(heights, QvGetLastFileSize()) == 1;
}

class SchoolData : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteTestDemoHome(home.path()));
        kept = gpGame_Data;
        gpGame_Data = &data;
        gboInRallySchool = TRUE;
    }
    void TearDown() override
    {
        gboInRallySchool = FALSE;
        gpGame_Data = kept;
    }

    // The lesson's stage path as the stage loader builds it, with the data folder before it.
    std::string StageBase(int level, int task)
    {
        data.uSchoolState = static_cast<BYTE>(level << 3 | task << 5);
        char base[kStageFolderSize] = {};
        GetStageFolderName(base, sizeof base);
        return std::string("d:\\game\\") + base;
    }

    // The school's run of a lesson, as its set-up leaves it, on the demo's disc.
    static void SetLesson(int level, int task)
    {
        gSchoolRun = {};
        gSchoolRun.nLevel = static_cast<std::int8_t>(level);
        gSchoolRun.nTask = static_cast<std::int8_t>(task);
        gSchoolRun.boLooping = IsSchoolLoopingTask(level, task);
        QvSetCDPath("d:\\game\\");
    }

    // A championship stage's path, as the stage loader builds it outside the school.
    std::string ChampionshipBase(int rally, int stage)
    {
        gboInRallySchool = FALSE;
        data.uRallyStage = static_cast<BYTE>(rally | stage << 4);
        char base[kStageFolderSize] = {};
        GetStageFolderName(base, sizeof base);
        gboInRallySchool = TRUE;
        return std::string("d:\\game\\") + base;
    }

    // The first championship stage of the table that the predicate picks.
    template <typename Pick>
    std::string FirstChampionshipStage(Pick pick)
    {
        for (int rally = 0; rally < kConditionRallies; ++rally)
            for (int stage = 0; stage < kConditionStages; ++stage)
                if (const STAGE_CONDITION* entry = StageTableEntry(rally, stage); entry != nullptr && pick(*entry))
                    return ChampionshipBase(rally, stage);
        ADD_FAILURE() << "the stage table has no such stage";
        return {};
    }

    // The surface the championship lays for a surface-mix kind: the one under most markers of
    // its first stage whose whole mix is of that kind.
    std::int16_t ChampionshipSurface(int kind)
    {
        const std::string base = FirstChampionshipStage(
            [kind](const STAGE_CONDITION& entry) { return entry.auSurfaces[0] == SurfaceMix(kind, 100); });
        std::string markers = base + ".cat";
        LoadCatsEyes(markers.data());
        std::map<std::int16_t, int> counts;
        if (LoadHeights(base)) {
            for (int i = 0; i < gnNumCatsEyes; ++i)
                ++counts[SurfaceUnder({gpCatsEyes[i].nX, gpCatsEyes[i].nY, gpCatsEyes[i].nZ})];
        }
        QvCallAllDestructors();
        std::int16_t most = -1;
        for (const auto& [surface, count] : counts)
            if (most < 0 || count > counts[most])
                most = surface;
        return most;
    }

    // The objects of the lesson's model file, read through the game's file layer.
    static std::vector<C3D_OBJECT> Objects(const std::string& path)
    {
        std::vector<C3D_OBJECT> objects;
        const auto* file = static_cast<const std::uint8_t*>(QvMallocLoadFile(path.c_str(), QV_PATH_FULL));
        const std::size_t size = QvGetLastFileSize();
        if (file == nullptr || size < sizeof(C3D_HEADER))
            return objects;
        C3D_HEADER header;
        std::memcpy(&header, file, sizeof header);
        std::size_t at = static_cast<std::size_t>(header.nObjectOffset);
        for (int k = 0; k < header.uNumObjects && at + sizeof(C3D_OBJECT) <= size; ++k) {
            C3D_OBJECT object;
            std::memcpy(&object, file + at, sizeof object);
            objects.push_back(object);
            if (object.nLength < static_cast<std::int32_t>(sizeof object))
                break;
            at += static_cast<std::size_t>(object.nLength);
        }
        return objects;
    }

    // The objects that the stage's start-up makes knock-able plastic objects: the school's cones.
    static int Cones(const std::string& path)
    {
        int cones = 0;
        for (const C3D_OBJECT& object : Objects(path)) {
            const bool movable = ((object.uId >> kMovableShift) & kMovableMask) != 0;
            cones += movable && (object.uId & kKindMask) == kPlasticKind ? 1 : 0;
        }
        return cones;
    }

    TempHome home;
    GAME_DATA data{};
    GAME_DATA* kept = nullptr;
};

TEST_F(SchoolData, EveryLessonOfEveryLevelHasItsStageRunPansSpeechAndMovie)
{
    for (int level = 0; level < kSchoolLevels; ++level) {
        for (int task = 0; task < GetSchoolTaskCount(level); ++task) {
            SCOPED_TRACE("level " + std::to_string(level) + ", task " + std::to_string(task));
            QvInitialiseHeap(1 << 23);
            InitReplays();
            QvInitQSound();
            const std::string base = StageBase(level, task);
            EXPECT_GT(QvGetFileSize((base + ".c3d").c_str(), QV_PATH_FULL), 0u);
            std::string lines = base + ".dat";
            LoadWallLines(lines.data());
            EXPECT_GT(GetNumSchoolLines(), 0) << "a lesson is measured at its school lines";
            EXPECT_EQ(LoadRallySchoolReference((base + ".rsf").c_str()), 1);

            SetLesson(level, task);
            {
                ReportCapture reports;
                LoadSchoolPans();
                EXPECT_EQ(reports.Count(), 0) << reports.Text();
            }
            EXPECT_EQ(gSchoolRun.pIntroPan != nullptr, task < 2) << "the first two tasks open with a pan";
            EXPECT_NE(gpreplSchoolExitPan, nullptr);

            const std::string movie = std::string(kSchoolFolder) + kMovieFolders[level] + std::to_string(task + 1);
            EXPECT_GT(QvGetFileSize((movie + ".avi").c_str(), QV_PATH_FULL), 0u);
            const std::string introduction = std::string(kSchoolFolder) + kMovieFolders[level] + "ENGLISH\\" +
                                             std::to_string(task + 1) + ".wav";
            EXPECT_GT(QvGetFileSize(introduction.c_str(), QV_PATH_FULL), 0u);
            QvCallAllDestructors();
        }
    }
}

// A pupil who chose another language hears the instructor in it: every language's school folder
// holds all that a lesson loads (its introduction, the verdicts, the advice, the count-down from
// the third task on), and beside every lesson's movie stands its introduction in the language.
TEST_F(SchoolData, EveryLanguageHoldsTheInstructorsWordsForEveryLesson)
{
    constexpr const char* kMovieLanguages[] = {"ENGLISH\\", "FRENCH\\", "GERMAN\\", "SPANISH\\", "ITALIAN\\"};
    for (int language = 0; language < static_cast<int>(std::size(kMovieLanguages)); ++language) {
        data.Options.uLanguageSkill = static_cast<BYTE>(language);
        for (int level = 0; level < kSchoolLevels; ++level) {
            for (int task = 0; task < GetSchoolTaskCount(level); ++task) {
                SCOPED_TRACE(std::string(kMovieLanguages[language]) + " level " + std::to_string(level) + ", task " +
                             std::to_string(task));
                QvInitialiseHeap(1 << 23);
                InitReplays();
                QvInitQSound();
                StageBase(level, task);
                SetLesson(level, task);
                {
                    ReportCapture reports;
                    LoadSchoolPans();
                    PreSnd_Load();
                    EXPECT_EQ(reports.Count(), 0) << reports.Text();
                }
                const std::string introduction = std::string(kSchoolFolder) + kMovieFolders[level] +
                                                 kMovieLanguages[language] + std::to_string(task + 1) + ".wav";
                EXPECT_GT(QvGetFileSize(introduction.c_str(), QV_PATH_FULL), 0u);
                QvCallAllDestructors();
            }
        }
    }
}

// Each lesson's course fits its kind: its lines, its reference run's crossings of them, its cones.
TEST_F(SchoolData, EveryLessonsCourseLoadsAndItsReferenceRunCrossesItsLinesAsItsKindAsks)
{
    std::set<std::string> courses;
    for (int level = 0; level < kSchoolLevels; ++level) {
        for (int task = 0; task < GetSchoolTaskCount(level); ++task) {
            SCOPED_TRACE("level " + std::to_string(level) + ", task " + std::to_string(task));
            QvInitialiseHeap(1 << 22);
            QvInitialiseTempHeap(1 << 16);
            const std::string base = StageBase(level, task);
            std::string path = base + ".dat";
            LoadWallLines(path.data());
            const int n = GetNumSchoolLines();
            ASSERT_EQ(LoadRallySchoolReference((base + ".rsf").c_str()), 1);
            EXPECT_GT(GetReferenceTime(), 0);
            const int records = static_cast<int>((QvGetFileSize((base + ".rsf").c_str(), QV_PATH_FULL) - 4) /
                                                 sizeof(RALLY_SCHOOL_LINE));
            auto id = [](int k) { return static_cast<int>(gSchoolReference.aLines[k].nLineId); };
            if (IsSchoolLoopingTask(level, task)) {
                // Four loops of the N - 1 loop lines, then the finish line, which no loop crosses.
                ASSERT_EQ(records, kSchoolLoops * (n - 1) + 1);
                EXPECT_GE(n - 1, 6) << "a loop's first line must fall out of the five recent ones by its next loop";
                std::set<int> loop;
                for (int k = 0; k < n - 1; ++k)
                    loop.insert(id(k));
                EXPECT_EQ(static_cast<int>(loop.size()), n - 1);
                for (int k = n - 1; k < records - 1; ++k) {
                    EXPECT_EQ(id(k), id(k % (n - 1))) << "record " << k;
                }
                EXPECT_EQ(loop.count(id(records - 1)), 0u) << "the finish line is none of the loop's";
            } else {
                ASSERT_EQ(records, n);
                for (int k = 0; k < n; ++k) {
                    EXPECT_EQ(id(k), k);
                }
            }
            if (IsSchoolLoopingTask(level, task) || IsFirstEasyTask(level, task)) {
                EXPECT_GT(Cones(base + ".obj"), 3) << "the lesson's cones";
            }
            const auto* run = reinterpret_cast<const char*>(&gSchoolReference);
            courses.insert(std::string(run, run + 4 + records * sizeof(RALLY_SCHOOL_LINE)));
            QvCallAllDestructors();
        }
    }
    EXPECT_GE(courses.size(), 9u) << "the lessons have courses of their own";
}

// A lesson lies on the surface that a championship stage of its table row's surface-mix kind
// lies on, all along its reference run, and is lit as the championship lights a stage at its
// time of day: a night lesson by the night stages' moon under their night sky.
TEST_F(SchoolData, EveryLessonLiesOnItsTablesSurfaceUnderTheLightOfItsTimeOfDay)
{
    QvInitialiseHeap(1 << 24);
    const StageLight night = LightOf(
        FirstChampionshipStage([](const STAGE_CONDITION& entry) { return entry.uTimeOfDay == kTimeOfDayNight; }));
    const StageLight day = LightOf(
        FirstChampionshipStage([](const STAGE_CONDITION& entry) { return entry.uTimeOfDay != kTimeOfDayNight; }));
    ASSERT_NE(night.sun, day.sun);
    ASSERT_NE(night.zenith, day.zenith);
    QvCallAllDestructors();
    int nightLessons = 0;
    for (int level = 0; level < kSchoolLevels; ++level) {
        for (int task = 0; task < GetSchoolTaskCount(level); ++task) {
            SCOPED_TRACE("level " + std::to_string(level) + ", task " + std::to_string(task));
            const STAGE_CONDITION& row = *SchoolTableEntry(level, task);
            ASSERT_EQ(row.auSurfaces[0] >> 4, kWholeMix) << "a lesson's table row names one surface";
            QvInitialiseHeap(1 << 24);
            const std::int16_t surface = ChampionshipSurface(row.auSurfaces[0] & 0x0F);
            ASSERT_GE(surface, 0);
            QvInitialiseHeap(1 << 24);
            const std::string base = StageBase(level, task);
            std::string lines = base + ".dat";
            LoadWallLines(lines.data());
            ASSERT_EQ(LoadRallySchoolReference((base + ".rsf").c_str()), 1);
            ASSERT_TRUE(LoadHeights(base));
            const int records = static_cast<int>((QvGetFileSize((base + ".rsf").c_str(), QV_PATH_FULL) - 4) /
                                                 sizeof(RALLY_SCHOOL_LINE));
            for (int k = 0; k < records; ++k)
                EXPECT_EQ(SurfaceUnder(gSchoolReference.aLines[k].vPosition), surface) << "reference record " << k;

            const bool atNight = row.uTimeOfDay == kTimeOfDayNight;
            nightLessons += atNight;
            const StageLight light = LightOf(base);
            EXPECT_EQ(light.sun, atNight ? night.sun : day.sun);
            EXPECT_EQ(light.zenith == night.zenith, atNight);
            QvCallAllDestructors();
        }
    }
    EXPECT_EQ(nightLessons, 1);
}

// A looping lesson's finish line stands under a gate: a fixed metal post beyond each end of the line,
// clear of the reference run, which passes between them under a banner high above a car. The
// other lessons stand none.
TEST_F(SchoolData, ALoopingLessonsFinishLineStandsUnderAGate)
{
    for (int level = 0; level < kSchoolLevels; ++level) {
        for (int task = 0; task < GetSchoolTaskCount(level); ++task) {
            SCOPED_TRACE("level " + std::to_string(level) + ", task " + std::to_string(task));
            QvInitialiseHeap(1 << 22);
            QvInitialiseTempHeap(1 << 20);
            const std::string base = StageBase(level, task);
            std::vector<QV_VECTOR> fixed;
            for (const C3D_OBJECT& object : Objects(base + ".obj"))
                if ((object.uId & kFixedObject) && (object.uId & kKindMask) == kMetalKind)
                    fixed.push_back({object.Matrix.m[3][0], object.Matrix.m[3][1], object.Matrix.m[3][2]});
            if (!IsSchoolLoopingTask(level, task)) {
                EXPECT_TRUE(fixed.empty());
                QvCallAllDestructors();
                continue;
            }
            std::string path = base + ".dat";
            LoadWallLines(path.data());
            ASSERT_EQ(LoadRallySchoolReference((base + ".rsf").c_str()), 1);
            const int records = static_cast<int>((QvGetFileSize((base + ".rsf").c_str(), QV_PATH_FULL) - 4) /
                                                 sizeof(RALLY_SCHOOL_LINE));
            const RALLY_SCHOOL_LINE& finished = gSchoolReference.aLines[records - 1];
            const auto* lines = reinterpret_cast<const WALL_LINE*>(gpStageWallLines);
            const WALL_LINE* finish = nullptr;
            for (std::uint32_t i = 0; i < gnNumStageWallLines && finish == nullptr; ++i)
                if (lines[i].nKind == kSchoolLineKind && lines[i].nParameter == finished.nLineId)
                    finish = &lines[i];
            ASSERT_NE(finish, nullptr);
            ASSERT_EQ(fixed.size(), 3u) << "two posts and a banner";

            // In units, across the line from its middle (along its direction) and along the run.
            const double mx = (finish->vEnd0.x / 2.0 + finish->vEnd1.x / 2.0) / kOne;
            const double mz = (finish->vEnd0.z / 2.0 + finish->vEnd1.z / 2.0) / kOne;
            const double dx = (finish->vEnd1.x - static_cast<double>(finish->vEnd0.x)) / kOne;
            const double dz = (finish->vEnd1.z - static_cast<double>(finish->vEnd0.z)) / kOne;
            const double half = std::hypot(dx, dz) / 2;
            auto across = [&](const QV_VECTOR& p) {
                return ((p.x / kOne - mx) * dx + (p.z / kOne - mz) * dz) / (2 * half);
            };
            auto off = [&](const QV_VECTOR& p) {
                return ((p.x / kOne - mx) * dz - (p.z / kOne - mz) * dx) / (2 * half);
            };
            std::sort(fixed.begin(), fixed.end(),
                      [&](const QV_VECTOR& a, const QV_VECTOR& b) { return across(a) < across(b); });
            const QV_VECTOR& left = fixed[0];
            const QV_VECTOR& banner = fixed[1];
            const QV_VECTOR& right = fixed[2];
            EXPECT_LT(across(left), -half);
            EXPECT_GT(across(right), half);
            for (const QV_VECTOR& object : fixed)
                EXPECT_LT(std::fabs(off(object)), 0.01) << "the gate stands on the line";
            EXPECT_GT(banner.y - std::max(left.y, right.y), kCarClearance) << "the banner hangs high above a car";
            EXPECT_LT(std::fabs(across(finished.vPosition)), half) << "the reference run passes between the posts";
            for (int k = 0; k < records; ++k) {
                for (const QV_VECTOR& post : {left, right})
                    EXPECT_GT(std::hypot((gSchoolReference.aLines[k].vPosition.x - post.x) / kOne,
                                         (gSchoolReference.aLines[k].vPosition.z - post.z) / kOne),
                              kPostClearance)
                        << "reference record " << k;
            }
            QvCallAllDestructors();
        }
    }
}

// Every lesson's pad is closed by a barrier: straight out along x and z either way from every
// place of the reference run, the first line met stops a car coming from the pad, a panel of the
// barrier stands at it, and the ground goes on beyond it, far enough that a view from the pad meets
// the horizon's land there instead of an empty view.
TEST_F(SchoolData, EveryLessonsPadIsClosedByABarrierInViewWithGroundBeyondIt)
{
    constexpr double kGroundBeyond = 48.0;
    constexpr double kPanelReach = 6.0;
    constexpr double kDirections[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int level = 0; level < kSchoolLevels; ++level) {
        for (int task = 0; task < GetSchoolTaskCount(level); ++task) {
            SCOPED_TRACE("level " + std::to_string(level) + ", task " + std::to_string(task));
            QvInitialiseHeap(1 << 24);
            QvInitialiseTempHeap(1 << 20);
            const std::string base = StageBase(level, task);
            std::string path = base + ".dat";
            LoadWallLines(path.data());
            ASSERT_EQ(LoadRallySchoolReference((base + ".rsf").c_str()), 1);
            ASSERT_TRUE(LoadHeights(base));
            std::vector<std::array<double, 2>> panels;
            for (const C3D_OBJECT& object : Objects(base + ".obj"))
                if ((object.uId & kFixedObject) && (object.uId & kKindMask) != kMetalKind)
                    panels.push_back({object.Matrix.m[3][0] / kOne, object.Matrix.m[3][2] / kOne});
            const auto* lines = reinterpret_cast<const WALL_LINE*>(gpStageWallLines);
            const int records = static_cast<int>((QvGetFileSize((base + ".rsf").c_str(), QV_PATH_FULL) - 4) /
                                                 sizeof(RALLY_SCHOOL_LINE));
            for (int k = 0; k < records; ++k) {
                const double px = gSchoolReference.aLines[k].vPosition.x / kOne;
                const double pz = gSchoolReference.aLines[k].vPosition.z / kOne;
                for (const auto& [dx, dz] : kDirections) {
                    // The nearest line the ray from the place meets, at a distance along it.
                    const WALL_LINE* met = nullptr;
                    double nearest = 1e9;
                    for (std::uint32_t i = 0; i < gnNumStageWallLines; ++i) {
                        const WALL_LINE& line = lines[i];
                        if (line.nKind == kSchoolLineKind)
                            continue;
                        const double ax = line.vEnd0.x / kOne, az = line.vEnd0.z / kOne;
                        const double ex = line.vEnd1.x / kOne - ax, ez = line.vEnd1.z / kOne - az;
                        const double cross = dx * ez - dz * ex;
                        if (std::fabs(cross) < 1e-9)
                            continue;
                        const double t = ((ax - px) * ez - (az - pz) * ex) / cross;
                        const double u = ((ax - px) * dz - (az - pz) * dx) / cross;
                        if (t > 0 && u >= 0 && u <= 1 && t < nearest) {
                            nearest = t;
                            met = &line;
                        }
                    }
                    SCOPED_TRACE("record " + std::to_string(k) + " towards " + std::to_string(dx) + ", " +
                                 std::to_string(dz));
                    ASSERT_NE(met, nullptr) << "nothing closes the pad";
                    EXPECT_GT(met->vNormal.x * -dx + met->vNormal.z * -dz, 0) << "the barrier faces away from the pad";
                    const double cx = px + nearest * dx, cz = pz + nearest * dz;
                    EXPECT_TRUE(std::any_of(panels.begin(), panels.end(), [&](const std::array<double, 2>& panel) {
                        return std::hypot(panel[0] - cx, panel[1] - cz) < kPanelReach;
                    })) << "no panel shows the barrier";
                    const double gx = cx + kGroundBeyond * dx, gz = cz + kGroundBeyond * dz;
                    EXPECT_GE(SurfaceUnder({static_cast<std::int32_t>(gx * kOne), static_cast<std::int32_t>(gz * kOne / 8),
                                            static_cast<std::int32_t>(gz * kOne)}),
                              0)
                        << "no ground beyond the barrier";
                }
            }
            QvCallAllDestructors();
        }
    }
}

// The school's screens come up with no stage behind them.
TEST_F(SchoolData, TheSchoolsScreensTellTheWindowThatNoStageRunsBehindThem)
{
    QvInitialiseHeap(1 << 22);
    gboStageInitialised = 1;
    UpdateSchoolFrontend();
    EXPECT_EQ(gboStageInitialised, 0);
    CloseSchoolFrontend();
    QvCallAllDestructors();
}

}  // namespace
