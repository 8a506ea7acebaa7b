// The layer between the game's sound modules and the engine's mixer wrapper: the speech,
// effects and music percentages that the options set and the channel-volume setters that apply
// them; where each player's car sits relative to the listener (distance factors, front and rear
// pans, the facing cosine) with the volume scalings and directions built on it; and the engine
// pitch of the half-size-car bonus.
//
// Each stage opens the mixer afresh, and every sound module's loader takes the mixer's counts of
// samples and channels as its first numbers, so the order of the loaders fixes every channel.
#pragma once

#include "engine/3d/ff.h"

#include <cstdint>

constexpr int kSoundPlayers = 2;

// Rewritten every game tick for its player; stale before the first.
struct CAR_SOUND_LISTENER {
    std::int32_t nMiddleFactor;  // 0..1000: 1000 with the listener at the point, 0 at 20 units and more
    std::int32_t nFrontFactor;
    std::int32_t nRearFactor;
    std::int16_t nFrontPan;      // -1024..1024, 4096ths of a turn
    std::int16_t nRearPan;
};

extern CAR_SOUND_LISTENER gaCarSoundListener[kSoundPlayers];
// The cosine (16.16) between the car's forward direction and the camera's heading; shared by both
// players, so the last listener update gives it.
extern std::int32_t gnFacingCosine;

// Percentages 0..100, 100 at the start; not checked.
void SetSpeechVolume(int percent);
void SetEffectsVolume(int percent);
void SetMusicVolume(int percent);

// The channel's volume (0..32767) times its category's percentage.
void SetEffectsChannelVolume(int channel, int volume);
void SetSpeechChannelVolume(int channel, int volume);
void SetMusicChannelVolume(int channel, int volume);

// Per game tick: the player's listener record and the facing cosine.
void UpdateCarSoundPositions(int player);
// Degrees -90..90 of the front or rear pan; 0 while the player's camera is in the car.
int GetFrontSoundAzimuth(int player);
int GetRearSoundAzimuth(int player);
// The volume by the middle distance factor, never below a third.
int ScaleVolumeByDistance(int player, int volume);
// The same by the front or rear factor, then balanced by the facing outside the car's own views:
// the front loses and the rear gains a fifth times the facing cosine. 0..32767.
int ScaleFrontEngineVolume(int player, int volume);
int ScaleRearEngineVolume(int player, int volume);
// Degrees -90..90 of a world point around the player's listener. The point is overwritten.
int ComputeSoundDirection(int player, QV_VECTOR* position);
// The frequency 2000 Hz higher under the half-size-car bonus.
std::uint16_t AdjustEnginePitch(int player, int frequency);

// The player's road speed in whole miles an hour: 0 below one, at most 100.
int RoadSpeedMph(int player);

// A fading volume one eighth lower, reaching 0.
inline std::int32_t FadeByEighth(std::int32_t volume)
{
    return volume * 7 / 8;
}
