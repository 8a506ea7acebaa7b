// Writer of recorded runs: a replay file of one scene whose snapshot is a car of a given type
// let down from a start pose onto the stage's ground until it stands, undamaged and in first
// gear, and whose frames are the driver's inputs leg by leg. The game plays it by restoring the
// snapshot and driving the car with the inputs, so the run follows the stage it is played on.
#pragma once

#include "engine/3d/ff.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct CAR_DYNAMICS;
struct CAR_MECHANICS;
struct GAME_DATA;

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
// Drives the legs from that start as the game plays them, the car built as the game data given
// sets it up (as the school builds its car when school is true), and calls `each` after every
// tick with the car as it then stands until it returns false or the legs end; false when the
// heights do not load.
bool DriveRecordedRun(std::span<const std::uint8_t> heights, const GAME_DATA& game, bool school, int carType,
                      const QV_VECTOR& position, const QV_ANGLES& angles, std::span<const RunLeg> legs,
                      const std::function<bool(const CAR_DYNAMICS&, const CAR_MECHANICS&)>& each);
// The ticks a run lasts.
int RunTicks(std::span<const RunLeg> legs);

}  // namespace mkdata
