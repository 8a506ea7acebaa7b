// The sounds around a stage in the demo data folder: the four menu sounds that the pause and the
// end-of-stage pages play, tones of our own, and the co-driver's sixteen end-of-stage remarks
// spoken in every language folder, and in the helium folder the English ones pitched up.
#pragma once

#include <string>

namespace mkdata {

// Writes the files under the data folder; false with a message on the error stream when one
// can't be written.
bool WriteResultSounds(const std::string& dataFolder);

}  // namespace mkdata
