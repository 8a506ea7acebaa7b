// Font files made into fonts, then used to measure and print every character, on an 8-bit
// display, or with the 3D device on a 16-bit one when the first byte is odd.
#include "fuzz/support.h"

#include "engine/sys/display2d.h"
#include "engine/sys/text.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool with3d = (data[0] & 1) != 0;
    fuzz::Round round;
    if (!round.OpenScreen(with3d ? 16 : 8, with3d))
        return 0;
    QvInitialiseFonts(1);
    const std::vector<std::uint8_t> file(data + 1, data + size);
    QV_FONT* font = QvCreateFont(file.data(), static_cast<DWORD>(file.size()), with3d ? 128 : 0);
    if (font == nullptr)
        return 0;
    std::string text;
    for (int c = 1; c < 256; ++c)
        text += static_cast<char>(c);
    QvStringLength(text.c_str(), font);
    QvStringHeight(text.c_str(), font);
    for (const int flags : {0x11, 0x22, 0x33})
        QvPrintText(100, 100, text.c_str(), font, &d2d->BackSurface, nullptr, flags);
    return 0;
}
