// Model files (.c3d, and the stage's .obj, .sht and .hzn, which are model files too) built into
// the scene on a 16-bit display with its 3D device. The first byte picks the load type, the
// second the transparency and load flags; the rest is the file.
#include "fuzz/support.h"

#include "engine/3d/actor.h"
#include "engine/3d/animtex.h"
#include "engine/3d/c3d.h"
#include "engine/3d/tblk.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    fuzz::Round round;
    if (!round.OpenScreen(16, true))
        return 0;
    QvCreateWorldActor();
    // The file in a block of exactly its size, so that a read past its end is caught.
    const std::vector<std::uint8_t> file(data + 2, data + size);
    QvProcessC3dObject(file.empty() ? nullptr : file.data(), static_cast<std::uint32_t>(file.size()), data[0] % 11,
                       gpWorldActor, data[1] & 1, data[1] >> 1);
    ObjectsDestructor();
    QvClearTrackBlocks();
    guNumTrackBlocks = 0;
    QvClearAnimatedTextures();
    return 0;
}
