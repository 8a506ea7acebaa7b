// The insert-disc prompt that the file layer shows while it waits for the game's disc.
#pragma once

// Shows the prompt once, in the registry's language.
void ShowInsertCdPrompt();
