// The rally school's demo data: every lesson of every level finds what it opens in a written demo
// home, where the game's own path builders and loaders look for it.
#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/qsnd.h"
#include "game/flow/replay.h"
#include "game/flow/school.h"
#include "game/flow/schoollines.h"
#include "game/flow/schoolmenu.h"
#include "game/flow/stagefiles.h"
#include "game/flow/stagefolders.h"
#include "engine/3d/c3d.h"
#include "engine/sys/main.h"
#include "support/demo_home.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// The task movies and their introductions, as the school's front end names them.
constexpr const char* kMovieFolders[kSchoolLevels] = {"AVI\\EASY\\", "AVI\\MEDIUM\\", "AVI\\HARD\\"};
constexpr const char* kSchoolFolder = "d:\\game\\rallschl\\";
// A scenery object's id: its kind in the low bits, its movable value above.
constexpr int kMovableShift = 16;
constexpr std::uint32_t kMovableMask = 3;
constexpr std::uint32_t kKindMask = 0x1F;
constexpr std::uint32_t kPlasticKind = 13;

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

    // The scenery objects of the lesson's model file, read through the game's file layer, that the
    // stage's start-up makes knock-able plastic objects: the school's cones.
    static int Cones(const std::string& path)
    {
        const auto* file = static_cast<const std::uint8_t*>(QvMallocLoadFile(path.c_str(), QV_PATH_FULL));
        const std::size_t size = QvGetLastFileSize();
        if (file == nullptr || size < sizeof(C3D_HEADER))
            return 0;
        C3D_HEADER header;
        std::memcpy(&header, file, sizeof header);
        int cones = 0;
        std::size_t at = static_cast<std::size_t>(header.nObjectOffset);
        for (int k = 0; k < header.uNumObjects && at + sizeof(C3D_OBJECT) <= size; ++k) {
            C3D_OBJECT object;
            std::memcpy(&object, file + at, sizeof object);
            const bool movable = ((object.uId >> kMovableShift) & kMovableMask) != 0;
            cones += movable && (object.uId & kKindMask) == kPlasticKind ? 1 : 0;
            if (object.nLength < static_cast<std::int32_t>(sizeof object))
                break;
            at += static_cast<std::size_t>(object.nLength);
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
            QvInitialiseHeap(1 << 21);
            InitReplays();
            QvInitQSound();
            const std::string base = StageBase(level, task);
            EXPECT_GT(QvGetFileSize((base + ".c3d").c_str(), QV_PATH_FULL), 0u);
            std::string lines = base + ".dat";
            LoadWallLines(lines.data());
            EXPECT_GT(GetNumSchoolLines(), 0) << "a lesson is measured at its school lines";
            EXPECT_EQ(LoadRallySchoolReference((base + ".rsf").c_str()), 1);

            gSchoolRun = {};
            gSchoolRun.nLevel = static_cast<std::int8_t>(level);
            gSchoolRun.nTask = static_cast<std::int8_t>(task);
            gSchoolRun.boLooping = IsSchoolLoopingTask(level, task);
            QvSetCDPath("d:\\game\\");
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
