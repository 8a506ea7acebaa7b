#include "mkdata/settings.h"

#include <cstdio>

bool WriteSettingsFile(const char* path, const GAME_INFO& info)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(&info, sizeof info, 1, file) == 1;
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}
