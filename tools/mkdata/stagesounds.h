// The sounds a stage loads, synthesized: engine loops for every car family, the transmission
// whine, pops, starter and gear clunk; impacts, thuds and breaking glass; the co-driver's words
// and the count-down spoken in every language folder, and in the helium one the English words
// pitched up; rolling and skidding loops by surface class; rain, spray, thunder, the crowd and the
// night event. Loops repeat without a click, also from the loop starts the engine sound plays them
// from. All at 11025 Hz, 16-bit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

// Each writes its files under the data folder (the CD path's folder); false with a message when
// one can't be written.
bool WriteEngineSounds(const std::string& dataFolder);
bool WriteCollisionSounds(const std::string& dataFolder);
bool WriteSpeechSounds(const std::string& dataFolder);
bool WriteSurfaceSounds(const std::string& dataFolder);
bool WriteWeatherSounds(const std::string& dataFolder);
bool WriteStageSounds(const std::string& dataFolder);

}  // namespace mkdata
