// The course fuzz target's input, shared with the seed writer: a first byte of flags, the sizes of
// the wall-line file and of the object file (16 bits each, little-endian), then those two files
// and the rally-school reference run in the rest. The course lies on a fixed track of 4 x 4
// blocks 16 units apart, block (row, column) centred at (16 column, 0, 16 (3 - row)).
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

constexpr std::size_t kCourseHeader = 5;
constexpr std::uint8_t kCourseInSchool = 1;
constexpr std::uint8_t kCourseLooping = 2;
constexpr int kCourseColumns = 4;
constexpr int kCourseRows = 4;
constexpr std::int32_t kCourseBlockSize = 16 << 16;

// The block of the course's track that holds the point.
constexpr std::int32_t CourseBlock(std::int32_t x, std::int32_t z)
{
    const std::int32_t column = (x + kCourseBlockSize / 2) / kCourseBlockSize;
    const std::int32_t row = kCourseRows - 1 - (z + kCourseBlockSize / 2) / kCourseBlockSize;
    return row * kCourseColumns + column;
}

}  // namespace fuzz
