// The rallies' recorded runs in the demo data: on every super-special stage the opponent's runs
// from either side of the road at each of the three difficulties, and on every podium stage the
// three runs onto the podium and the finale's run around it.
#pragma once

#include "mkdata/stage.h"

#include <span>
#include <string>

namespace mkdata {

// The opponent drives flat out past the super-special stage's finish and brakes; its run lasts
// its finishing time as the results take it, plus the stage's end countdown, shorter at each
// harder difficulty.
constexpr int kOpponentRunTicks[3] = {130, 110, 100};  // after the accelerating: "N", "I", "E"
// The ticks a recorded opponent accelerates from that start, driven as the game plays its run,
// until it is past the stage's finish; -1 when it leaves its lane or never gets there.
int OpponentAccelerateTicks(const DemoStageShape& shape, const QV_VECTOR& position, const QV_ANGLES& angles);

// Writes the runs beside the stages' files under the data folder (the engine's main heap set up,
// the trig tables are built here); false with a message on the error stream when one can't be
// written.
bool WriteChampionshipRuns(const std::string& dataFolder, std::span<const DemoStageShape> stages);

}  // namespace mkdata
