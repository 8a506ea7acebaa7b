// The game's own fonts in the demo data folder, one file per screen size: the digits the stage
// time is drawn in, and the on-screen display's texts, position numbers and gauge digits.
#pragma once

#include <string>

namespace mkdata {

// Writes the fonts under fonts\<size>\ in the data folder; false with a message when one fails.
bool WriteGameFonts(const std::string& dataFolder);

}  // namespace mkdata
