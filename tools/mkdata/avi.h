// Writer of the small ".avi" movies of the demo: pictures of our own (a coloured ground with a
// bar that crosses it, one step a picture, under lines of words that stay) in Motion JPEG, and a
// tone as 16-bit PCM, written with FFmpeg's libraries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

struct AviSpec {
    int width = 64;
    int height = 48;
    int frames = 25;
    int framesPerSecond = 25;
    std::uint8_t ground[3] = {40, 90, 160};
    bool sound = true;
    // Lines of white words, each centred across the picture, the block of them in its middle;
    // each glyph pixel is captionScale pixels square.
    std::vector<std::string> caption;
    int captionScale = 2;
};

// false with a message on the error stream when the file can't be written.
bool WriteAviFile(const std::string& path, const AviSpec& spec);

}  // namespace mkdata
