// The engine's 16.16 fixed-point numbers as the data writers lay out and measure their worlds.
#pragma once

#include <cmath>
#include <cstdint>

namespace mkdata {

inline std::int32_t ToFixed(double value)
{
    return static_cast<std::int32_t>(std::lround(value * 65536.0));
}

inline double ToDouble(std::int32_t fixed)
{
    return static_cast<double>(fixed) / 65536.0;
}

}  // namespace mkdata
