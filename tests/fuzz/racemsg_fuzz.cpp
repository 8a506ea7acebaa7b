// The network race's messages as they arrive from another machine: a game message taken only at
// its type's exact size and within its ranges, its texts ended; a system message's type and the
// player it names taken only when it holds them.
#include "fuzz/support.h"

#include "game/flow/netmsg.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    const void* start = bytes.empty() ? nullptr : bytes.data();
    NET_MESSAGE message{};
    static_cast<void>(NetMsg_Read(start, static_cast<DWORD>(bytes.size()), &message));
    DWORD type = 0;
    DWORD player = 0;
    static_cast<void>(NetMsg_ReadSystem(start, static_cast<DWORD>(bytes.size()), &type, &player));
    return 0;
}
