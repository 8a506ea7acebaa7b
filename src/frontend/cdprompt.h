// The insert-disc prompt that the file layer shows while it waits for the game's disc: a
// picture with the message of the registry's language on the display once there is one, a
// message box before.
#pragma once

// Loads the prompt's picture, palette and font from the hard-disk path; each screen that may
// read from the CD calls it after making room for its fonts.
void LoadCdPromptResources();
// Shows the prompt once, in the registry's language.
void ShowInsertCdPrompt();
