// The crowd channel of one-viewport games: a cheering loop near the stage's spectators, thunder
// claps and rumbles in thunderstorms, and the sound of the night event. It follows the player's
// car and takes the listener's middle distance.
#pragma once

constexpr int kCrowdSampleRate = 11025;

struct CROWD_SAMPLE {
    const char* szPath;
    int boStereo;
};
// The crowd loop and the night event's sound always; the four thunders in thunderstorms.
constexpr CROWD_SAMPLE kCrowdSampleFiles[] = {
    {"sounds\\crowd\\crowd.wav", 0},     {"sounds\\weather\\abduct.wav", 1},  {"sounds\\weather\\clap1.wav", 0},
    {"sounds\\weather\\clap2.wav", 0},   {"sounds\\weather\\rumble1.wav", 0}, {"sounds\\weather\\rumble2.wav", 0},
};
constexpr int kCrowdAlwaysSamples = 2;

// Set while the night event's sound has the channel; the crowd loop waits for it.
extern bool gboCrowdNightSound;

void CrowdNoise_Load();
void CrowdNoise_Init();
int CrowdNoise_Destroy();
void CrowdNoise_Update();
// The night event's sound at full volume; while it plays, later calls only wait for it to end.
void CrowdNoise_PlayOnce();
