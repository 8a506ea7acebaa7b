// Language text files cut into their strings, each then read back. The first byte gives the
// number of strings (in fours); the rest is the file.
#include "fuzz/support.h"

#include "engine/sys/language.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::Round round;
    const int strings = 1 + 4 * data[0];
    std::vector<char> text(data + 1, data + size);
    char* blocks[] = {text.empty() ? nullptr : text.data()};
    const DWORD sizes[] = {static_cast<DWORD>(text.size())};
    QvInitialiseLanguageText(1, strings, blocks, sizes);
    // Each string is read to its end, so that one running past the file is caught.
    for (int i = -1; i <= strings; ++i) {
        if (const char* string = QvGetText(i)) {
            volatile std::size_t length = std::strlen(string);
            static_cast<void>(length);
        }
    }
    QvFreeLanguageText();
    return 0;
}
