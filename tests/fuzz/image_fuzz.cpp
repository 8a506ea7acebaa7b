// Images (BMP and TIM) made into surfaces and textures. The first byte picks the display's depth
// (bit 0), a texture or a surface (bit 1) and the conversion flags (the rest); then the image.
#include "fuzz/support.h"

#include "engine/sys/display2d.h"
#include "engine/sys/image.h"
#include "engine/sys/surf.h"
#include "engine/sys/texmaker.h"

#include <vector>

namespace {

constexpr int kTimSurfaceSide = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t options = data[0];
    const bool texture = (options & 2) != 0;
    fuzz::Round round;
    if (!round.OpenScreen(options & 1 ? 8 : 16, texture))
        return 0;
    const std::vector<std::uint8_t> image(data + 1, data + size);
    const DWORD flags = options >> 2;
    if (texture) {
        QvImageToTexture(image.data(), static_cast<DWORD>(image.size()),
                         (flags & 1 ? QVTF_TIM : QVTF_BMP) | (((flags >> 1) << 2) & 0x7C));
    } else {
        QvImageToSurface(nullptr, image.data(), static_cast<DWORD>(image.size()),
                         ITS_CREATE_SURFACE | ((flags << 6) & (ITS_KEY_COLOUR | ITS_KEEP_INDICES | ITS_MAY_QUARTER |
                                                               ITS_MAY_HALVE | ITS_KEY_COLOUR_8BIT)));
        // A TIM is only ever drawn onto a surface made beforehand; one larger than the seeds'
        // images, so that both a fitting and an overlapping TIM are tried.
        QV_SURFACE* surface = QvCreateNewSurface(kTimSurfaceSide, kTimSurfaceSide, static_cast<int>(d2d->Depth), 0);
        if (surface != nullptr)
            QvTimToSurface(surface, image.data(), static_cast<DWORD>(image.size()), 0);
    }
    return 0;
}
