// Writer of ".wav" sample files: the 44-byte RIFF header ("RIFF", "WAVE", a 16-byte "fmt " chunk
// of PCM and the "data" chunk's header) followed by 16-bit frames; and the demo sounds, tones of
// our own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mkdata {

constexpr std::size_t kWavHeaderSize = 44;

// Frames of one channel, or interleaved left and right with two.
std::vector<std::uint8_t> MakeWav(int rate, std::span<const std::int16_t> frames, int channels = 1);

// The game loads a sample's sound from byte 44 up to 100 bytes before the file's end, so its
// sample files carry a 100-byte chunk after the data and every frame is heard.
std::vector<std::uint8_t> MakeGameSample(int rate, std::span<const std::int16_t> frames, int channels = 1);

// A sine tone gliding from one pitch to another, faded in over its first 5 ms and out to silence
// over its last quarter, so that a player that stops short of its last frames cuts nothing.
std::vector<std::int16_t> MakeTone(int rate, double fromHertz, double toHertz, double seconds, double loudness);

// Writes the game's sounds under the data folder and the front end's music under the home's d:
// drive folder; false with a message on the error stream when one can't be written.
bool WriteDemoSounds(const std::string& home, const std::string& dataFolder);

}  // namespace mkdata
