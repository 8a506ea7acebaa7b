// The mixer's output kept as a ".wav" file, for tests that listen to a run: with
// QV_AUDIO_DUMP=file.wav every frame the mixer produces is also written there, 16-bit stereo, at
// its place on the program's clock (frame n sounds n / rate seconds after the program started),
// so the silence between two sessions is in the file too. Headless, the clock is virtual and the
// file is the same on every run.
#pragma once

#include <cstdint>
#include <string>

// Whether QV_AUDIO_DUMP names a file; read once.
bool AudioDumpWanted();

// Writes frames of interleaved left and right samples that start at the given frame of the
// program's clock. The first write fixes the file's rate; frames at another rate, and frames
// before the file's end, are left out. The file's header is brought up to date after each write,
// so the file is whole whenever the program stops. A write that fails (a full disk) is said once
// on stderr, and the dump ends there.
void AudioDumpWrite(int rate, std::uint64_t firstFrame, const std::int16_t* stereo, int frames);

// Where the dump goes: the variable's file, or another for tests (an empty path closes it).
void AudioDumpSetPath(const std::string& path);
