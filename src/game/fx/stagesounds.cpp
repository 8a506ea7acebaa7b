/*
 * Answers the game flow's calls for the stage's sounds without loading, playing or keeping
 * anything: the bodies are empty, so the calls can come in any order, and the getters return
 * constants.
 */
#include "game/fx/stagesounds.h"

#include "common/standin.h"

QV_STAND_IN void CoDriver_LoadSamples() {}

QV_STAND_IN void CoDriver_Update() {}

QV_STAND_IN void CoDriver_Mute() {}

QV_STAND_IN void CoDriver_RestoreVolume() {}

QV_STAND_IN int CoDriver_GetFirstSample()
{
    return 0;
}

QV_STAND_IN int CoDriver_GetChannel()
{
    // The header gives -1 as the channel while none is open, so a caller has to test for it before
    // using the number; the 0 from CoDriver_GetFirstSample looks like an ordinary sample number
    // and tells nothing by itself.
    return -1;
}

QV_STAND_IN void PreSnd_Load() {}

QV_STAND_IN void PreSnd_Play(int number, int player) {}

QV_STAND_IN void PrangSnd_Load() {}

QV_STAND_IN void PrangSnd_Update() {}

QV_STAND_IN int PrangSnd_GetFirstSample()
{
    return 0;
}

QV_STAND_IN int PrangSnd_GetChannel()
{
    return -1;
}

QV_STAND_IN void CarSound_LoadSamples() {}

QV_STAND_IN void CarSound_Update(int car) {}

QV_STAND_IN void CarSound_SetLevel(int level, int car) {}

QV_STAND_IN void CarSound_CarRecovered(int car) {}

QV_STAND_IN void UpdateCarSoundPositions(int player) {}

QV_STAND_IN void SurfaceNoise_Load(const char* basePath) {}

QV_STAND_IN void SurfaceNoise_Update() {}

QV_STAND_IN void SurfaceNoise_StopAll() {}

QV_STAND_IN void SurfaceNoise_SetView(int player, int cameraKind) {}

QV_STAND_IN void WeatherNoise_Load() {}

QV_STAND_IN void WeatherSounds() {}

QV_STAND_IN void WeatherNoise_Stop() {}

QV_STAND_IN void WeatherNoise_SetView(int player, int cameraKind) {}

QV_STAND_IN void CrowdNoise_Load() {}

QV_STAND_IN void CrowdNoise_Update() {}

QV_STAND_IN void CrowdNoise_PlayOnce() {}
