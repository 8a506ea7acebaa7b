// The game's own fonts in the demo data folder: the digits the stage time is drawn in, one file
// per screen size.
#pragma once

#include <string>

namespace mkdata {

// Writes fonts\<size>\timenum.fon under the data folder; false with a message when one fails.
bool WriteGameFonts(const std::string& dataFolder);

}  // namespace mkdata
