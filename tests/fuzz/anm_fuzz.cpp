// Texture animation files (.anm): every animation they name is started, and the animations step.
#include "fuzz/support.h"

#include "engine/3d/animtex.h"
#include "engine/3d/c3d.h"
#include "game/flow/stagefiles.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Round round;
    QvClearAnimatedTextures();
    // Registered after the clear and before the load, so that a file naming "water" or "flag"
    // finds an animation to start.
    for (const char* name : {"water", "flag"}) {
        QV_C3D_ANIMATION animation{};
        std::snprintf(animation.Name, sizeof animation.Name, "%s", name);
        animation.uNumFrames = 2;
        // Two frames with the shortest non-zero duration, so that a single update has a frame to
        // step to.
        animation.FrameDuration[0] = animation.FrameDuration[1] = 1;
        QvAddAnimatedTexture(&animation);
    }
    std::string path = fuzz::Place("input.anm", data, size);
    LoadAnimationFile(path.data());
    QvUpdateAnimatedTextures();
    QvShowAnimatedTextureFrames();
    return 0;
}
