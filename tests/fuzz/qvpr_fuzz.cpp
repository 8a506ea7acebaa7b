// Data files stored compressed behind the "QVPR" header, unpacked by the file layer on load.
#include "fuzz/support.h"

#include "engine/sys/file.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Round round;
    // Both heaps: a name ending as the converted files do takes the temporary one.
    for (const char* name : {"input.dat", "input.bmp"}) {
        const auto* loaded = static_cast<const std::uint8_t*>(QvMallocLoadFile(fuzz::Place(name, data, size).c_str(),
                                                                               QV_PATH_FULL));
        if (loaded != nullptr && QvGetLastFileSize() > 0) {
            volatile std::uint8_t last = loaded[QvGetLastFileSize() - 1];
            (void)last;
        }
    }
    return 0;
}
