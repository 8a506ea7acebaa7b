// The network link layer's messages: a session description message as the session's system
// messages deliver it, taken into the layer's own session record.
#include "fuzz/support.h"

#include "engine/sys/play.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> message(data, data + size);
    HandleSessionDescMessage(message.empty() ? nullptr : message.data(), static_cast<DWORD>(message.size()));
    GetSessionName(0);
    return 0;
}
