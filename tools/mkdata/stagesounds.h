// The sounds a stage loads, synthesized: engine loops for every car family, the transmission
// whine, pops, starter and gear clunk; impacts, thuds and breaking glass; the co-driver's words
// and the count-down in every language folder and the helium one; rolling and skidding loops by
// surface class; rain, spray, thunder, the crowd and the night event. Loops repeat without a
// click, also from the loop starts the engine sound plays them from. All at 11025 Hz, 16-bit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

// The tone of each count-down sample: sample n (0 says go) is a tone of this many hertz, so the
// numbers fall in pitch from five to one and go is the highest.
double CountdownHertz(int number);
// The co-driver's words (0..39) are tones around these hertz, below every count-down tone.
double CoDriverWordHertz(int word);

// Each writes its files under the data folder (the CD path's folder); false with a message when
// one can't be written.
bool WriteEngineSounds(const std::string& dataFolder);
bool WriteCollisionSounds(const std::string& dataFolder);
bool WriteSpeechSounds(const std::string& dataFolder);
bool WriteSurfaceSounds(const std::string& dataFolder);
bool WriteWeatherSounds(const std::string& dataFolder);
bool WriteStageSounds(const std::string& dataFolder);

}  // namespace mkdata
