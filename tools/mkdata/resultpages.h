// What the end-of-stage pages draw with, in the demo data folder: the result, dimmed result and
// title fonts of every screen size, and the logo images holding the country flags and car badges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

// The logo image: the flags down its left edge, the car badges beside them.
std::vector<std::uint8_t> MakeLogoImage();
// The second logo image, holding the one badge that the first has no room for.
std::vector<std::uint8_t> MakeSecondLogoImage();

// Writes the files under the data folder; false with a message on the error stream when one
// can't be written.
bool WriteResultPages(const std::string& dataFolder);

}  // namespace mkdata
