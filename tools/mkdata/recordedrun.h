// Writer of recorded runs: a replay file of one scene whose snapshot is a car of a given type
// let down from a start pose onto the stage's ground until it stands, undamaged and in first
// gear, and whose frames are the driver's inputs leg by leg. The game plays it by restoring the
// snapshot and driving the car with the inputs, so the run follows the stage it is played on.
#pragma once

#include "engine/3d/ff.h"

#include <cstdint>
#include <span>
#include <vector>

namespace mkdata {

constexpr int kSteerLeft = -1;
constexpr int kSteerRight = 1;

struct RunLeg {
    int ticks;
    bool accelerate;
    bool brake;
    int steer;  // kSteerLeft, 0 or kSteerRight, full lock
};

// heights: the stage's height data, as its ".hpc" file holds it. The engine's trig tables and
// main heap must be set up, as a program of the game sets them up before a stage.
std::vector<std::uint8_t> MakeRecordedRun(std::span<const std::uint8_t> heights, int carType, const QV_VECTOR& position,
                                          const QV_ANGLES& angles, std::span<const RunLeg> legs);
// The ticks a run lasts.
int RunTicks(std::span<const RunLeg> legs);

}  // namespace mkdata
