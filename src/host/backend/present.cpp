#include "host/backend/present.h"

#include "host/backend/backend.h"
#include "host/backend/headless.h"
#include "host/backend/sdl.h"
#include "host/win32/output.h"

#include <atomic>
#include <utility>

namespace {

std::atomic<DWORD> gFramesPresented{0};

}  // namespace

void HostPresentFrame(const void* pixels, int pitchBytes, int width, int height, int bitsPerPixel,
                      const PALETTEENTRY* palette)
{
    HostFrame frame;
    if (!HostConvertFrame(pixels, pitchBytes, width, height, bitsPerPixel, palette, &frame)) {
        OutputDebugString("HostPresentFrame: frame refused (bad size, depth or palette)\n");
        return;
    }
    if (HostIsHeadless())
        HeadlessKeepFrame(std::move(frame));
    else
        SdlShowFrame(frame);
    ++gFramesPresented;
}

DWORD HostFramesPresented()
{
    return gFramesPresented;
}
