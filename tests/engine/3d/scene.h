// A fresh scene for each test: the maths tables built and every engine table emptied. The
// clean-ups the scene's tables registered run when the test ends, as at the program's end, so
// that the next test's tables register theirs again.
#pragma once

#include "engine/3d/actor.h"
#include "engine/3d/ff.h"
#include "engine/sys/destruct.h"

#include <gtest/gtest.h>

class SceneTest : public testing::Test {
protected:
    void SetUp() override
    {
        QvBuildTrigTables();
        ObjectsDestructor();
        gpHorizonActor = nullptr;
        root = QvCreateWorldActor();
    }

    void TearDown() override
    {
        ObjectsDestructor();
        QvCallAllDestructors();
    }

    static constexpr std::int32_t kOne = 0x10000;
    QV_ACTOR* root = nullptr;
};
