// An ".avi" movie decoded with FFmpeg's libraries from bytes in memory: its pictures, decoded one
// by one as they fall due, and its whole sound track as 16-bit stereo PCM.
#pragma once

#include "host/backend/frame.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct HostMovie;

struct HostMovieDeleter {
    void operator()(HostMovie* movie) const;
};
using HostMoviePtr = std::unique_ptr<HostMovie, HostMovieDeleter>;

constexpr int kHostMovieSoundRate = 22050;

// Null when the bytes are not an AVI file with a picture stream that can be decoded.
HostMoviePtr HostOpenMovie(const std::uint8_t* bytes, std::size_t size);
int HostMovieFrameCount(const HostMovie& movie);
std::int64_t HostMovieLengthMs(const HostMovie& movie);
// Decodes on to the last picture due at the time; false when no new picture is due.
bool HostMoviePictureAt(HostMovie& movie, std::int64_t milliseconds, HostFrame* out);
// Back to the first picture.
void HostMovieRewind(HostMovie& movie);
// Interleaved stereo frames at kHostMovieSoundRate; empty without a sound track.
const std::vector<std::int16_t>& HostMovieSound(const HostMovie& movie);
