// A fresh scene for each test: the maths tables built and every engine table emptied.
#pragma once

#include "engine/3d/actor.h"
#include "engine/3d/ff.h"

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

    void TearDown() override { ObjectsDestructor(); }

    static constexpr std::int32_t kOne = 0x10000;
    QV_ACTOR* root = nullptr;
};
