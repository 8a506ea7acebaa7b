// The last rally's recorded runs in the demo data: the super-special opponent's runs from either
// side of the road at each of the three difficulties, the three runs onto the podium and the
// finale's run around it.
#pragma once

#include <string>

namespace mkdata {

// The opponent drives flat out past the super-special stage's finish (about 250 ticks in) and
// brakes; its run lasts its finishing time as the results take it, plus the stage's end countdown.
constexpr int kOpponentAccelerateTicks = 260;
constexpr int kOpponentRunTicks[3] = {390, 370, 360};  // "N", "I", "E"

// Writes the runs beside the stages' files under the data folder (the engine's main heap set up,
// the trig tables are built here); false with a message on the error stream when one can't be
// written.
bool WriteChampionshipRuns(const std::string& dataFolder);

}  // namespace mkdata
