// The rally school's data: every level's lesson stages with their reference runs, the
// instructor's pans and speech (tones of our own), the school's screens (pictures, fonts,
// palettes, menu sounds, the introductions) and its movies.
#pragma once

#include <string>

namespace mkdata {

// Under the data folder ("d/game" of the home); false with a message when a file can't be written.
bool WriteRallySchool(const std::string& dataFolder);

}  // namespace mkdata
