// The sounds around a stage in the demo data folder: the four menu sounds that the pause and the
// end-of-stage pages play, and the co-driver's sixteen end-of-stage remarks in every language
// folder and the helium folder, tones of our own.
#pragma once

#include <string>

namespace mkdata {

constexpr int kEndStageRemarkFiles = 16;

// Writes the files under the data folder; false with a message on the error stream when one
// can't be written.
bool WriteResultSounds(const std::string& dataFolder);

}  // namespace mkdata
