// The stage's sounds as the game flow drives them: co-driver, count-down, collisions, engines,
// surfaces, weather and crowd.
#pragma once

void CoDriver_LoadSamples();
void CoDriver_Update();
void CoDriver_Mute();
void CoDriver_RestoreVolume();
// The co-driver's first sample and channel; the channel is -1 while none is open.
int CoDriver_GetFirstSample();
int CoDriver_GetChannel();
void PreSnd_Load();
// Count-down sample n (0 the start sample) on the co-driver's channel.
void PreSnd_Play(int number, int player);
void PrangSnd_Load();
void PrangSnd_Update();
// The collision sounds' first sample and channel; the channel is -1 while none is open.
int PrangSnd_GetFirstSample();
int PrangSnd_GetChannel();
void CarSound_LoadSamples();
void CarSound_Update(int car);
void CarSound_SetLevel(int level, int car);
// The sting of a car put back on the road after the night event.
void CarSound_CarRecovered(int car);
void UpdateCarSoundPositions(int player);
void SurfaceNoise_Load(const char* basePath);
void SurfaceNoise_Update();
void SurfaceNoise_StopAll();
// A player's camera kind was set or changed: the surface samples and the rain loop follow the view.
void SurfaceNoise_SetView(int player, int cameraKind);
void WeatherNoise_Load();
void WeatherSounds();
void WeatherNoise_Stop();
void WeatherNoise_SetView(int player, int cameraKind);
void CrowdNoise_Load();
void CrowdNoise_Update();
// The crowd's one-shot sample at full volume; while it plays, later calls only wait for it.
void CrowdNoise_PlayOnce();
