/*
 * Loads FFmpeg's shared libraries at run time and looks up each listed function by name. The first
 * call of OpenFfmpeg or Ff runs Open once, through the static in Libraries, and the result, good
 * or bad, is kept for the rest of the program. Callers ask OpenFfmpeg first, as Ff hands out the
 * table without checking it.
 */
#include "host/winmm/ffmpeg.h"

#include <dlfcn.h>

#include <array>

namespace {

// By the major versions of the headers built against, whose interface the pointers' types are.
constexpr std::array<const char*, 5> kLibraries = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

using Handles = std::array<void*, kLibraries.size()>;

// Tries the libraries in turn and takes the first that knows the name, so the function list need
// not say which library holds what.
template <typename Function>
bool Find(const Handles& handles, const char* name, Function* out)
{
    for (void* handle : handles) {
        if (void* found = dlsym(handle, name)) {
            *out = reinterpret_cast<Function>(found);
            return true;
        }
    }
    return false;
}

// When ok is false, why holds the reason and some or all of the pointers are still null.
struct Opened {
    FfmpegFunctions functions;
    std::string why;
    bool ok = false;
};

// The libraries stay open for the rest of the program: the functions are kept.
Opened Open()
{
    Opened opened;
    Handles handles{};
    for (std::size_t i = 0; i < kLibraries.size(); ++i) {
        handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL);
        if (handles[i] == nullptr) {
            opened.why = dlerror();
            return opened;
        }
    }
#define QV_FFMPEG_FIND(name)                                                 \
    if (!Find(handles, #name, &opened.functions.name)) {                     \
        opened.why = "FFmpeg's libraries have no function " #name;           \
        return opened;                                                       \
    }
    // Expands to one lookup for each name in the list; the first one missing ends Open.
    QV_FFMPEG_FUNCTIONS(QV_FFMPEG_FIND)
#undef QV_FFMPEG_FIND
    opened.ok = true;
    return opened;
}

const Opened& Libraries()
{
    static const Opened opened = Open();
    return opened;
}

}  // namespace

const FfmpegFunctions* OpenFfmpeg(std::string* why)
{
    const Opened& opened = Libraries();
    if (!opened.ok) {
        *why = opened.why;
        return nullptr;
    }
    return &opened.functions;
}

const FfmpegFunctions& Ff()
{
    return Libraries().functions;
}
