// The welcome screen before a rally's stages and the screen fades.
#pragma once

int WelcomeScreenWanted();
int StepWelcomeScreen();
int RunWelcomeScreen();

void FadeIn(int steps);
void FadeOut(int steps);
// Advances the fade by one step; returns its level, 0 black to 1.0 clear (16.16).
int StepFade();
int IsFadeFinished();
