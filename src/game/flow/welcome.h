// The welcome screen before a rally's stages, and the screen fade that the welcome screen, the
// pause, the stage's start and end and the rally school share.
#pragma once

int WelcomeScreenWanted();
// Loads and shows the country's screen once; nothing while it is open or its closing has not
// been reported to both the game state and its display.
void OpenWelcomeScreen();
// Once per tick of the welcome state: 1 once, on the tick after the screen closed.
int StepWelcomeScreen();
// Once per frame of the welcome state's display: 1 once, on the frame after the screen closed.
int RunWelcomeScreen();
void DrawWelcomeScreen();
void CloseWelcomeScreen();

// The fade runs from black to clear, or clear to black, over the steps; one already running is
// replaced.
void FadeIn(int steps);
void FadeOut(int steps);
// Advances the fade by one step; returns its level, 0 black to 1.0 clear (16.16).
int StepFade();
int IsFadeFinished();
