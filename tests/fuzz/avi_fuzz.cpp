// Movies (.avi): opened as the movie device opens them, every picture decoded to the end and
// again after a rewind, and the sound track read.
#include "fuzz/support.h"

#include "host/winmm/avimovie.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HostMoviePtr movie = HostOpenMovie(data, size);
    if (movie == nullptr)
        return 0;
    HostFrame picture;
    const std::int64_t length = HostMovieLengthMs(*movie);
    HostMoviePictureAt(*movie, length / 2, &picture);
    HostMoviePictureAt(*movie, std::numeric_limits<std::int64_t>::max(), &picture);
    HostMovieRewind(*movie);
    HostMoviePictureAt(*movie, 0, &picture);
    HostMovieSound(*movie);
    return 0;
}
