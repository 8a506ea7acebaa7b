#include "game/flow/schoolmenu.h"

#include "common/gamedata.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr BYTE Lesson(int level, int task, int screen = SCHOOL_SCREEN_MARKS)
{
    return static_cast<BYTE>(screen | level << 3 | task << 5);
}

constexpr BYTE Progress(int level, int task)
{
    return static_cast<BYTE>(level | task << 2);
}

// A pass opens the next task, the next level after a level's last task, and after the hard
// level's last task leaves the task one past it, where the hard menu has its "back"; a failure
// changes nothing.
TEST(SchoolProgress, APassMovesOnAndTheLastHardTaskLeavesTheCursorOnBack)
{
    struct Case {
        const char* what;
        bool passed;
        BYTE state, progress;
        BYTE stateAfter, progressAfter;
    };
    constexpr Case kCases[] = {
        {"a failed easy task", false, Lesson(0, 1), Progress(0, 1), Lesson(0, 1), Progress(0, 1)},
        {"the highest easy task", true, Lesson(0, 1), Progress(0, 1), Lesson(0, 2), Progress(0, 2)},
        {"an easy task passed again", true, Lesson(0, 0), Progress(0, 2), Lesson(0, 1), Progress(0, 2)},
        {"the last easy task", true, Lesson(0, 2), Progress(0, 2), Lesson(1, 0), Progress(1, 0)},
        {"the last medium task, hard opened", true, Lesson(1, 3), Progress(2, 1), Lesson(2, 0), Progress(2, 1)},
        {"the last hard task", true, Lesson(2, 4), Progress(2, 4), Lesson(2, 5), Progress(2, 4)},
    };
    GAME_DATA data{};
    GAME_DATA* saved = gpGame_Data;
    gpGame_Data = &data;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        data.uSchoolState = c.state;
        data.uSchoolProgress = c.progress;
        AdvanceSchoolProgress(c.passed);
        EXPECT_EQ(data.uSchoolState, c.stateAfter);
        EXPECT_EQ(data.uSchoolProgress, c.progressAfter);
    }
    gpGame_Data = saved;
}

}  // namespace
