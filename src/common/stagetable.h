// The fixed conditions of every championship and special stage (weather, severity, time of day,
// length and surface mix, by rally 0-8 and stage 0-6) and of every rally-school task (by level
// 0-2 and task 0-4, with no length).
#pragma once

#include "host/win32/windef.h"

constexpr int kConditionRallies = 9;
constexpr int kConditionStages = 7;
constexpr int kMixParts = 3;
constexpr int kConditionSchoolLevels = 3;
constexpr int kConditionSchoolTasks = 5;

struct STAGE_CONDITION {
    BYTE uWeather;
    BYTE uSeverity;
    BYTE uTimeOfDay;
    BYTE uLength;                // tenths of a kilometre
    BYTE auSurfaces[kMixParts];  // share in tenths << 4 | surface-mix kind, ends at kind 0
};

// One part of a surface mix.
constexpr BYTE SurfaceMix(int kind, int percent)
{
    return static_cast<BYTE>(((percent / 10) << 4) | kind);
}

constexpr STAGE_CONDITION kStageConditions[kConditionRallies * kConditionStages] = {
    {2, 1, 1, 49, {SurfaceMix(4, 100)}},
    {1, 1, 2, 57, {SurfaceMix(4, 100)}},
    {3, 1, 4, 58, {SurfaceMix(6, 70), SurfaceMix(9, 30)}},
    {2, 1, 5, 51, {SurfaceMix(4, 100)}},
    {3, 2, 6, 51, {SurfaceMix(6, 70), SurfaceMix(9, 30)}},
    {2, 1, 7, 52, {SurfaceMix(4, 70), SurfaceMix(7, 30)}},
    {},

    {1, 1, 1, 52, {SurfaceMix(5, 100)}},
    {1, 1, 2, 53, {SurfaceMix(5, 100)}},
    {1, 1, 5, 46, {SurfaceMix(5, 100)}},
    {1, 1, 5, 52, {SurfaceMix(5, 100)}},
    {1, 1, 6, 47, {SurfaceMix(5, 70), SurfaceMix(2, 30)}},
    {1, 1, 7, 47, {SurfaceMix(5, 100)}},
    {1, 1, 4, 17, {SurfaceMix(5, 100)}},

    {2, 1, 2, 55, {SurfaceMix(12, 50), SurfaceMix(11, 50)}},
    {2, 1, 2, 49, {SurfaceMix(12, 20), SurfaceMix(11, 80)}},
    {2, 1, 5, 52, {SurfaceMix(3, 70), SurfaceMix(11, 30)}},
    {2, 1, 8, 59, {SurfaceMix(1, 100)}},
    {2, 1, 2, 56, {SurfaceMix(1, 100)}},
    {2, 1, 5, 55, {SurfaceMix(11, 100)}},
    {},

    {1, 1, 2, 55, {SurfaceMix(5, 100)}},
    {1, 1, 4, 53, {SurfaceMix(5, 90), SurfaceMix(2, 10)}},
    {1, 1, 5, 48, {SurfaceMix(5, 100)}},
    {2, 1, 8, 54, {SurfaceMix(5, 100)}},
    {1, 1, 2, 58, {SurfaceMix(5, 100)}},
    {1, 1, 4, 56, {SurfaceMix(5, 100)}},
    {1, 1, 7, 12, {SurfaceMix(5, 100)}},

    {2, 1, 2, 52, {SurfaceMix(10, 90), SurfaceMix(11, 10)}},
    {4, 2, 4, 52, {SurfaceMix(11, 50), SurfaceMix(12, 50)}},
    {2, 1, 7, 54, {SurfaceMix(11, 50), SurfaceMix(12, 50)}},
    {2, 1, 8, 51, {SurfaceMix(11, 50), SurfaceMix(12, 50)}},
    {4, 2, 2, 61, {SurfaceMix(11, 50), SurfaceMix(12, 50)}},
    {4, 2, 5, 52, {SurfaceMix(11, 50), SurfaceMix(12, 50)}},
    {},

    {1, 1, 2, 40, {SurfaceMix(1, 100)}},
    {1, 1, 4, 42, {SurfaceMix(1, 100)}},
    {1, 1, 7, 47, {SurfaceMix(1, 100)}},
    {2, 1, 8, 44, {SurfaceMix(1, 100)}},
    {1, 1, 2, 42, {SurfaceMix(1, 100)}},
    {1, 1, 4, 47, {SurfaceMix(1, 100)}},
    {1, 1, 4, 26, {SurfaceMix(1, 100)}},

    {2, 1, 2, 54, {SurfaceMix(2, 60), SurfaceMix(13, 40)}},
    {2, 1, 4, 44, {SurfaceMix(2, 60), SurfaceMix(8, 40)}},
    {3, 3, 7, 58, {SurfaceMix(9, 100)}},
    {3, 2, 8, 54, {SurfaceMix(9, 100)}},
    {2, 1, 2, 45, {SurfaceMix(7, 50), SurfaceMix(2, 50)}},
    {1, 1, 4, 41, {SurfaceMix(2, 60), SurfaceMix(13, 40)}},
    {},

    {2, 1, 2, 56, {SurfaceMix(11, 50), SurfaceMix(9, 50)}},
    {2, 1, 3, 64, {SurfaceMix(9, 60), SurfaceMix(11, 40)}},
    {2, 1, 4, 44, {SurfaceMix(7, 60), SurfaceMix(1, 40)}},
    {2, 1, 6, 71, {SurfaceMix(1, 50), SurfaceMix(7, 30), SurfaceMix(4, 20)}},
    {5, 1, 7, 58, {SurfaceMix(7, 100)}},
    {3, 1, 8, 53, {SurfaceMix(9, 100)}},
    {3, 2, 4, 25, {SurfaceMix(9, 100)}},

    {2, 1, 5, 24, {SurfaceMix(4, 100)}},
    {2, 1, 4, 13, {SurfaceMix(1, 100)}},
    {1, 1, 4, 36, {SurfaceMix(1, 100)}},
    {5, 1, 5, 35, {SurfaceMix(4, 100)}},
    {},
    {},
    {},
};

// The table's own entry of a stage, whatever the rally school, the podium and the bonus bits
// say; none for a stage the table does not list.
constexpr const STAGE_CONDITION* StageTableEntry(int rally, int stage)
{
    if (rally < 0 || rally >= kConditionRallies || stage < 0 || stage >= kConditionStages)
        return nullptr;
    const STAGE_CONDITION* condition = &kStageConditions[rally * kConditionStages + stage];
    return condition->uWeather != 0 ? condition : nullptr;
}

constexpr STAGE_CONDITION kSchoolConditions[kConditionSchoolLevels * kConditionSchoolTasks] = {
    {1, 1, 2, 0, {SurfaceMix(4, 100)}},
    {1, 1, 2, 0, {SurfaceMix(4, 100)}},
    {1, 1, 4, 0, {SurfaceMix(7, 100)}},
    {},
    {},

    {1, 1, 2, 0, {SurfaceMix(4, 100)}},
    {1, 1, 2, 0, {SurfaceMix(4, 100)}},
    {2, 1, 4, 0, {SurfaceMix(7, 100)}},
    {3, 1, 5, 0, {SurfaceMix(9, 100)}},
    {},

    {1, 1, 2, 0, {SurfaceMix(4, 100)}},
    {1, 1, 2, 0, {SurfaceMix(4, 100)}},
    {2, 1, 4, 0, {SurfaceMix(7, 100)}},
    {3, 2, 5, 0, {SurfaceMix(9, 100)}},
    {2, 1, 8, 0, {SurfaceMix(7, 100)}},
};

// The school table's entry of a task, all zero for a task its level does not have; none outside
// the table.
constexpr const STAGE_CONDITION* SchoolTableEntry(int level, int task)
{
    if (level < 0 || level >= kConditionSchoolLevels || task < 0 || task >= kConditionSchoolTasks)
        return nullptr;
    return &kSchoolConditions[level * kConditionSchoolTasks + task];
}
