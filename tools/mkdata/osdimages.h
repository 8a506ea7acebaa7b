// The on-screen display's pictures: the frame lines, dots, fills and car logos of the common
// tables, the modern gauge sheet and the classic dial, needle and speed wheel of every screen
// class, the call icons and the count-down and start signs. Palette index 0 is transparent.
#pragma once

#include "mkdata/paint.h"

#include <string>

namespace mkdata {

// The gauge sheet of a screen class, with every piece drawn where the display takes it from.
Picture MakeModernGaugeSheet(int screenClass);
// The count-down digits 5 to 1 in the cells the count-down draws them from.
Picture MakeCountdownPicture();

// Writes every display picture under the data folder; false with a message when one fails.
bool WriteOsdImages(const std::string& dataFolder);

}  // namespace mkdata
