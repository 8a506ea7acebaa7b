#include "mkdata/championship.h"

#include "common/gamedata.h"
#include "engine/3d/ff.h"
#include "game/car/carrecords.h"
#include "mkdata/fixed.h"
#include "mkdata/qvpr.h"
#include "mkdata/recordedrun.h"
#include "mkdata/stage.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace mkdata {

namespace {

constexpr char kLetters[3] = {'N', 'I', 'E'};
constexpr int kRunCarType = 0;
constexpr std::int32_t kPodiumSpacing = 5 << 16;
constexpr RunLeg kPodiumRun[] = {{35, true, false, 0}, {40, false, true, 0}};
constexpr RunLeg kFinaleRun[] = {{300, true, false, kSteerLeft}};


bool WriteRun(const std::filesystem::path& path, const DemoStageShape& shape, const QV_VECTOR& position,
              const QV_ANGLES& angles, std::span<const RunLeg> legs)
{
    return WriteFileInFolders(path, MakeRecordedRun(DemoHeightBytes(shape), kRunCarType, position, angles, legs));
}

// The opponent starts on the other start position from the player: the second for an "R" run,
// the first for an "L" one.
bool WriteOpponentRuns(const std::filesystem::path& data, const DemoStageShape& shape)
{
    const CAR_START_SET start = DemoStartSet(shape);
    const std::string base = (data / DemoStageBase(shape)).string();
    bool ok = true;
    for (int side = 0; side < 2; ++side) {
        const int entry = side == 1 ? 1 : 0;
        const int accelerate = OpponentAccelerateTicks(shape, start.avPosition[entry], start.aAngles[entry]);
        if (accelerate < 0) {
            std::fprintf(stderr, "mkdata: the opponent's car does not reach the finish of %s in its lane\n",
                         base.c_str());
            return false;
        }
        for (int d = 0; d < 3; ++d) {
            const RunLeg legs[] = {{accelerate, true, false, 0}, {kOpponentRunTicks[d], false, true, 0}};
            const std::string name = base + (side == 1 ? "R" : "L") + "1" + kLetters[d] + ".SSR";
            ok = ok && WriteRun(name, shape, start.avPosition[entry], start.aAngles[entry], legs);
        }
    }
    return ok;
}

// The runs onto the podium end in a row across the road, well apart, the winner in the middle.
// The finale's camera stands ahead of the cars beyond the road's +x side, so the second, on +x,
// stands on the screen's left under its name and the third on its right; the finale's run
// circles from the middle.
bool WritePodiumRuns(const std::filesystem::path& data, const DemoStageShape& shape)
{
    const CAR_START_SET start = DemoStartSet(shape);
    QV_VECTOR middle = start.avPosition[0];
    middle.x = (start.avPosition[0].x + start.avPosition[1].x) / 2;
    const QV_ANGLES& angles = start.aAngles[0];
    const std::string base = (data / DemoStageBase(shape)).string();
    const std::int32_t offsets[3] = {0, kPodiumSpacing, -kPodiumSpacing};
    bool ok = true;
    for (int run = 0; run < 3; ++run) {
        QV_VECTOR position = middle;
        position.x += offsets[run];
        ok = ok && WriteRun(base + std::to_string(run + 1) + ".REP", shape, position, angles, kPodiumRun);
    }
    return ok && WriteRun(base + ".DNT", shape, middle, angles, kFinaleRun);
}

}  // namespace

int OpponentAccelerateTicks(const DemoStageShape& shape, const QV_VECTOR& position, const QV_ANGLES& angles)
{
    // Flat out until the car is past the last marker, where the stage finishes, by a car's length.
    constexpr double kPastFinish = 4.0;
    constexpr double kLaneSlack = 1.5;
    constexpr int kMostTicks = 25 * 240;
    const double finishZ = ToDouble(MakeDemoMarkers(shape).back().nZ) + kPastFinish;
    const double startX = ToDouble(position.x);
    const RunLeg flatOut[] = {{kMostTicks, true, false, 0}};
    int ticks = 0;
    bool inLane = true;
    bool past = false;
    DriveRecordedRun(DemoHeightBytes(shape), GAME_DATA{}, false, kRunCarType, position, angles, flatOut,
                     [&](const CAR_DYNAMICS& car, const CAR_MECHANICS&) {
                         ++ticks;
                         inLane = std::abs(ToDouble(car.vPosition.x) - startX) < kLaneSlack;
                         past = ToDouble(car.vPosition.z) > finishZ;
                         return inLane && !past;
                     });
    return inLane && past ? ticks : -1;
}

bool WriteChampionshipRuns(const std::string& dataFolder, std::span<const DemoStageShape> stages)
{
    QvBuildTrigTables();
    const std::filesystem::path data = dataFolder;
    bool ok = true;
    // The straight roads are the ones two cars drive side by side.
    for (const DemoStageShape& shape : stages) {
        if (shape.stage == kPodiumStageIndex)
            ok = ok && WritePodiumRuns(data, shape);
        else if (shape.amplitude == 0)
            ok = ok && WriteOpponentRuns(data, shape);
    }
    if (!ok)
        std::fprintf(stderr, "mkdata: the championship's recorded runs were not written whole\n");
    return ok;
}

}  // namespace mkdata
