// A good file cut to its first bytes and with some bytes written over: one row of a table of the
// ways a loader's input can be broken.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct Patch {
    std::size_t at;
    std::vector<std::uint8_t> bytes;
};

constexpr std::size_t kWholeFile = ~std::size_t{0};

struct BrokenFile {
    const char* what;
    std::size_t keep;
    std::vector<Patch> patches;
    // A part of the report the loader must make.
    const char* report;

    std::vector<std::uint8_t> From(const std::vector<std::uint8_t>& good) const
    {
        std::vector<std::uint8_t> file(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(std::min(keep, good.size())));
        for (const Patch& patch : patches) {
            std::copy(patch.bytes.begin(), patch.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(patch.at));
        }
        return file;
    }
};
