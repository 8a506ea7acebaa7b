// The rallies' stages: every stage of the championship table (each rally's six stages, the four
// super-special stages and the secret rally's four), at the table's length, surfaces and time of
// day, in its rally's own kind of road and look, and every rally's podium stage.
#pragma once

#include "mkdata/stage.h"

#include <cstdint>
#include <vector>

namespace mkdata {

// Full stages for the game; short ones (the test tracks where there is one, else 400 units) for
// whole-program tests that drive a stage to its finish.
enum class StageLengths { Table, Short };

constexpr int kRallyCount = 8;
constexpr int kSecretRally = 8;
constexpr int kSecretStageCount = 4;
// The rallies' folders by rally index.
constexpr const char* kRallyFolders[kRallyCount] = {"NZ", "GR", "MC", "AU", "SW", "CO", "IN", "UK"};

// The stage of a rally (0-7, or the secret rally 8) and stage index the table lists.
struct RallyStage {
    int rally;
    int stage;
    DemoStageShape shape;
};

std::vector<RallyStage> RallyStageShapes(StageLengths lengths);
// Each rally's podium stage (stage index 7): a short straight road before the podium.
std::vector<DemoStageShape> PodiumStageShapes();
// The road surface laid for a surface-mix kind of the stage tables (1 to 14).
std::uint8_t MixKindSurface(int kind);
// The look of a rally (0-7, or the secret rally 8).
const RallyLook& RallyLookOf(int rally);
// Every stage of both lists, as the data folder is written.
std::vector<DemoStageShape> AllStageShapes(StageLengths lengths);

}  // namespace mkdata
