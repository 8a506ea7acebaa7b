#include "mkdata/seaedge.h"

#include "game/car/surfaces.h"
#include "mkdata/hpc.h"
#include "mkdata/qvpr.h"
#include "mkdata/stage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace mkdata {

namespace {

constexpr std::int32_t kOne = kHpcOne;
constexpr std::int32_t kCellSize = 8 * kOne;
constexpr int kCellsAcross = 6;
constexpr int kCellsBehindStart = 2;
constexpr int kMarkersOnLand = 2;
constexpr std::int32_t kLandPastMarkers = 10 * kOne;
constexpr int kSeaCells = 1;

const DemoStageShape& FirstAustralianStage()
{
    const auto shapes = DemoStageShapes();
    return *std::find_if(shapes.begin(), shapes.end(), [](const DemoStageShape& shape) {
        return std::strcmp(shape.country, "AU") == 0 && shape.stage == 0;
    });
}

HpcImage SeaEdgeHeights(const DemoStageShape& shape, std::int32_t landEnd)
{
    const QV_VECTOR start = DemoStartSet(shape).avPosition[0];
    const QV_VECTOR end = DemoEndSet(shape).avPosition[0];
    // The ground climbs between the two start sets as the stage's own does, a wheel's height
    // under the cars.
    const double grade = static_cast<double>(end.y - start.y) / (end.z - start.z);
    const auto height = [start, grade](std::int32_t, std::int32_t z) {
        return start.y - kOne + static_cast<std::int32_t>(grade * (z - start.z));
    };
    const std::int32_t cornerZ = start.z - kCellsBehindStart * kCellSize;
    const int landCells = (landEnd - cornerZ + kCellSize - 1) / kCellSize;
    const std::int16_t road = shape.surface;
    const auto surface = [landCells, road](int, int row) { return row < landCells ? road : std::int16_t{SEA}; };
    return HpcBuild(HpcGridMesh(start.x - kCellsAcross / 2 * kCellSize, cornerZ, kCellsAcross,
                                landCells + kSeaCells, kCellSize, height, surface));
}

}  // namespace

bool WriteSeaEdgeStage(const std::string& base)
{
    const DemoStageShape& shape = FirstAustralianStage();
    std::vector<CATS_EYE> markers = MakeDemoMarkers(shape);
    const std::int32_t landEnd = markers.at(kMarkersOnLand - 1).nZ + kLandPastMarkers;
    // A car is put back at the marker ahead of it, or else at the last one before it that may take
    // a car: none beyond the coast may.
    for (auto marker = markers.begin() + kMarkersOnLand; marker != markers.end(); ++marker)
        marker->uNoReset = 1;
    const CAR_START_SET starts[] = {DemoStartSet(shape), DemoEndSet(shape)};
    return HpcWriteFile(base + ".hpc", SeaEdgeHeights(shape, landEnd)) &&
           WriteBytes(base + ".cat", MakeCatsEyeFile(markers)) && WriteBytes(base + ".csp", MakeStartPositionFile(starts));
}

}  // namespace mkdata
