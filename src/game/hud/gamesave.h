// The game-save prompt between the stages of a championship: asks whether to save, lists the
// twelve save slots with a cancel entry, asks before overwriting a used slot, writes the chosen
// slot and shows short messages in between.
#pragma once

struct QV_QUESTION_BOX;

// One tick; 1 while the prompt runs, 0 on the tick it ends.
int UpdateGameSavePrompt();
void DrawGameSavePrompt();
// A message for half-seconds (0: four ticks; negative: until Return), then the next state.
void ShowGameSaveMessage(int nextState, int halfSeconds, const char* text);
void AskGameSaveQuestion(QV_QUESTION_BOX* box, int firstAnswerState, int secondAnswerState);
// The slot the list opens on: kept from one prompt to the next.
int GameSaveSelectedSlot();
