// Height data files (.hpc) set up and asked for the ground under a lattice of points around the
// file's corner and under each triangle's corners.
#include "fuzz/support.h"

#include "engine/sys/heap.h"
#include "game/car/heightdata.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Round round;
    void* block = QvHeapAlloc(static_cast<DWORD>(size));
    if (block == nullptr)
        return 0;
    std::memcpy(block, data, size);
    if (!HeightData_Init(block, size))
        return 0;
    std::int32_t corner[2];
    std::memcpy(corner, data, sizeof corner);
    QV_VECTOR normal{};
    std::int16_t surface = 0;
    std::int16_t cache = -1;
    for (int i = -2; i < 20; ++i) {
        for (int j = -2; j < 20; ++j) {
            const QV_VECTOR point{static_cast<std::int32_t>(corner[0] + std::int64_t{i} * (1 << 20)), 0,
                                  static_cast<std::int32_t>(corner[1] + std::int64_t{j} * (1 << 20))};
            HeightData_GroundUnder(&point, &normal, &surface, &cache, 0);
        }
    }
    HeightData_LowestPoint();
    return 0;
}
