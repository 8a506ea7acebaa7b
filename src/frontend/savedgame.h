// A saved championship taken back into the game: the record of a save slot copied into the game
// record and the in-game data as the load-game menu does when a slot is chosen, and a slot number
// given as the first command-line word, which starts that saved game at once.
#pragma once

struct SaveSlotRecord;

// The players, the country's stage set, the mode, the stage counter and the place of the saved
// game into the game record (the current controls of player 1 kept), then into the in-game data
// with the standings, the skill and the mark of a continued game.
void LoadSavedGame(const SaveSlotRecord& record);
// After the game data came back: a saved game only borrowed its skill, so the options take the
// player's own back, unless the game moved the skill on itself (a championship won raises it).
void GiveBackOwnSkill();
// A run starts with no saved game out.
void ForgetLentSkill();
// On the main thread at the front end's first start: keeps the valid record of the slot the
// command line names; false when it names none or the slot holds no game. A slot that is empty or
// damaged, or a first word that names neither a slot nor a stage, is said in one line on stderr.
bool ReadCommandLineSavedGame();
// On the first tick: the kept record is loaded and the game starts; false when none was kept.
bool StartCommandLineSavedGame();
