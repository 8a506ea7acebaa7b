// The registry file (registry.ini) read, and each setting the engine takes from it asked for.
#include "fuzz/support.h"

#include "engine/sys/regsettings.h"
#include "host/win32/registry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Round round;
    std::ofstream(HostRegistryFilePath(), std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    RegistryValues values;
    HostReadRegistryFile(HostRegistryFilePath(), values);
    for (const char* name : {"Language", "Hardware", "CD Path", "HD Path", "Version"})
        QvReadRegistryString(name);
    QvReadLanguageSetting();
    QvReadHardwareSetting();
    return 0;
}
