// DirectPlay's wire records, as a host's datagrams and a session's packets arrive: the kind read,
// then the record of that kind taken only at its exact size with its names ended, and a player's
// message only with a body of a size it may have.
#include "fuzz/support.h"

#include "host/dplay/dpnet.h"

#include <vector>

namespace {

template <typename Record>
void Take(const std::vector<std::uint8_t>& bytes)
{
    static_cast<void>(ReadWire<Record>(bytes.data(), bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    const auto kind = WireKind(bytes.data(), bytes.size());
    if (!kind)
        return 0;
    Take<WireQuery>(bytes);
    Take<WireAnswer>(bytes);
    Take<WireJoin>(bytes);
    Take<WireJoinAnswer>(bytes);
    Take<WirePlayer>(bytes);
    Take<WireSessionDesc>(bytes);
    Take<WireData>(bytes);
    Take<WireMachine>(bytes);
    Take<WireProbe>(bytes);
    static_cast<void>(ReadWireData(bytes.data(), bytes.size()));
    return 0;
}
