// Reading a presented frame's pixels back in tests: one pixel's colour, and how many pixels of a
// rectangle pass a test.
#pragma once

#include "host/backend/frame.h"

#include <cstddef>
#include <cstdint>

namespace frame_pixels {

struct Rgb {
    int r, g, b;
};

inline Rgb At(const HostFrame& frame, int x, int y)
{
    const std::uint32_t p = frame.pixels[static_cast<std::size_t>(y) * frame.width + x];
    return {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF)};
}

template <typename Test>
int CountIn(const HostFrame& frame, int x0, int y0, int width, int height, Test test)
{
    int count = 0;
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x)
            count += test(At(frame, x, y)) ? 1 : 0;
    return count;
}

}  // namespace frame_pixels
