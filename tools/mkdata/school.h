// The rally school's data: every level's lesson stages with their reference runs, the
// instructor's pans and his speech in every language, the school's screens (pictures, fonts,
// palettes, menu sounds) and its movies with what each lesson's movie says.
#pragma once

#include <string>

namespace mkdata {

// Under the data folder ("d/game" of the home); false with a message when a file can't be written.
bool WriteRallySchool(const std::string& dataFolder);

}  // namespace mkdata
