// The car code reads the engine's angle and root tables and hands its height data back to the
// main heap; every car test program builds the tables and sets up the heap once.
#include "engine/3d/ff.h"
#include "engine/sys/heap.h"

#include <gtest/gtest.h>

namespace {

class CarTestTables : public testing::Environment {
public:
    void SetUp() override
    {
        QvBuildTrigTables();
        QvInitialiseHeap(1 << 20);
    }
};

const testing::Environment* const gCarTestTables = testing::AddGlobalTestEnvironment(new CarTestTables);

}  // namespace
