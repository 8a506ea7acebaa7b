// The car code reads the engine's angle and root tables; every car test program builds them once.
#include "engine/3d/ff.h"

#include <gtest/gtest.h>

namespace {

class TrigTables : public testing::Environment {
public:
    void SetUp() override { QvBuildTrigTables(); }
};

const testing::Environment* const gTrigTables = testing::AddGlobalTestEnvironment(new TrigTables);

}  // namespace
