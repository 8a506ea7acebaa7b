// Little-endian appends shared by the data writers.
#pragma once

#include <cstdint>
#include <vector>

namespace mkdata {

inline void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

}  // namespace mkdata
