// The registry file (registry.ini): its check, its reading, and each setting the engine takes
// from it. A file the check takes reads back the same after it is written out again.
#include "fuzz/support.h"

#include "engine/sys/regsettings.h"
#include "host/win32/registry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Round round;
    const std::string path = HostRegistryFilePath();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const bool sound = HostRegistryTextDamage(std::string_view(reinterpret_cast<const char*>(data), size)).empty();
    RegistryValues values;
    HostReadRegistryFile(path, values);
    for (const char* name : {"Language", "Hardware", "CD Path", "HD Path", "Version"})
        QvReadRegistryString(name);
    QvReadLanguageSetting();
    QvReadHardwareSetting();
    if (sound && HostWriteRegistryFile(path, values)) {
        RegistryValues again;
        if (!HostReadRegistryFile(path, again) || again.size() != values.size())
            std::abort();
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (again[i].name != values[i].name || again[i].text != values[i].text)
                std::abort();
        }
    }
    if (!HostSetAsideDamagedRegistryFile(path).empty() && (sound || std::filesystem::exists(path)))
        std::abort();
    return 0;
}
