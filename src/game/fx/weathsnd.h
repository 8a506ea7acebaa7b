// The weather channel of one-viewport games: rain on the roof in the inside views on rainy
// stages, and tyre spray on wet surfaces in the outside views. The views also work each player's
// wiper switch, in split screen too.
#pragma once

#include "host/win32/windef.h"

constexpr int kWeatherSampleRate = 11025;
constexpr const char* kRainSampleFile = "sounds\\weather\\rain_in.wav";
constexpr const char* kSpraySampleFile = "sounds\\weather\\wet_out.wav";

constexpr int kWiperPlayers = 2;
// Each player's wiper switch: on while it rains and the player's view is inside the car.
extern BOOL gboWiperSwitch[kWiperPlayers];

void WeatherNoise_Load();
void WeatherNoise_Init();
int WeatherNoise_Destroy();
void WeatherSounds();
void WeatherNoise_Stop();
void WeatherNoise_SetView(int player, int cameraKind);
