// What the fuzz targets share: a home of their own on the headless host with the heaps and tables
// set up once before the first input, each input written as a file there, and the engine put
// back as it was after each input, so that every input is tried from the same state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The input as the file "c:\fuzz\<name>", returning that path in the game's form; the name may
// hold folders, as the game's own file names do (save\...).
std::string Place(const char* name, const std::uint8_t* data, std::size_t size);

// What one input sets up and registers for clean-up is cleaned up when the round ends, the
// display closed and the heaps emptied.
class Round {
public:
    Round();
    ~Round();
    Round(const Round&) = delete;
    Round& operator=(const Round&) = delete;

    // A 320 x 240 display of 8 or 16 bits, with the 3D device on it when asked for.
    bool OpenScreen(int bits, bool with3d);

private:
    int base_;
};

}  // namespace fuzz
