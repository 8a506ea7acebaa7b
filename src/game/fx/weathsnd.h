// The weather channel of one-viewport games: rain on the roof in the inside views on rainy
// stages, and tyre spray on wet surfaces in the outside views.
#pragma once

constexpr int kWeatherSampleRate = 11025;
constexpr const char* kRainSampleFile = "sounds\\weather\\rain_in.wav";
constexpr const char* kSpraySampleFile = "sounds\\weather\\wet_out.wav";

void WeatherNoise_Load();
void WeatherNoise_Init();
int WeatherNoise_Destroy();
void WeatherSounds();
void WeatherNoise_Stop();
void WeatherNoise_SetView(int player, int cameraKind);
