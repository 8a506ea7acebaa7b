/*
 * Answers the computer name query from the environment, or else from the host's own name cut to
 * Windows form.
 */
#include "host/win32/computer.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string MachineName()
{
    const char* player = std::getenv("QV_PLAYER_NAME");
    if (player && *player)
        return player;

    char host[256] = {};
    // The last byte is held back and stays zero, so the name is terminated even if cut.
    if (gethostname(host, sizeof host - 1) != 0)
        return {};
    std::string name;
    for (const char* c = host; *c && *c != '.' && name.size() < MAX_COMPUTERNAME_LENGTH; ++c)
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return name;
}

}  // namespace

BOOL GetComputerNameA(LPSTR buffer, DWORD* size)
{
    if (!buffer || !size)
        return FALSE;
    const std::string name = MachineName();
    if (name.empty())
        return FALSE;
    // "BOX" needs 4: with *size 3 the call fails and sets 4.
    if (name.size() + 1 > *size) {
        *size = static_cast<DWORD>(name.size() + 1);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}
