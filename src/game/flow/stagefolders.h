// Stage folders and car model paths: the base path of a stage's files, and each car slot's car
// type, model folder and file prefix.
#pragma once

#include "host/win32/windef.h"

constexpr int kCarTypes = 14;
constexpr int kDriverRows = 16;
constexpr int kSuperSpecialCountries = 4;
constexpr int kStageFolderSize = 64;
// A stage's base path with its four-character extension.
constexpr int kStageBasePathSize = 260;
// A stage path on the command line: the four characters of its extension, at least one before.
constexpr int kMinCommandLineStageLength = 5;
// The longest: a longer word may have been cut to the command line's word buffer, and a cut path
// names other files.
constexpr int kMaxCommandLineStageLength = kStageBasePathSize - 5;
constexpr int kCarFolderSize = 32;
constexpr int kCarPrefixSize = 16;

// Four countries with a super-special stage, then the car a win in each unlocks.
extern const BYTE SuperSpecialUnlockTable[2 * kSuperSpecialCountries];
extern std::uint8_t guOpponentDriverRow[2];

// The driver row a player meets on a super-special stage: the neighbour in the rally's order by
// total time (first meets second, third meets fourth), or the pair beyond when two players
// taking turns would meet each other; -1 when there is none. The opponent's car type.
int SuperSpecialOpponentRow(int player);
int SuperSpecialOpponentCar(int player);

// The number 0 to 11 that the first command-line word is, written plainly; -1 for any other word
// or none. The front end starts the game saved in that slot.
int CommandLineSaveSlot();
// Whether the first command-line word names a stage path of its own (a number 0 to 11 does not).
// A path too short to hold an extension, without one, or too long for the base path, is refused
// with a report.
bool CommandLineNamesStage();
// The country and stage index of the game's own stage that the command line names by the base
// name its files share ("AU1" is Australia's first stage, in any case); false when it names no
// stage, a file of another name, or a super-special stage.
bool CommandLineStageOf(int* country, int* stage);
// Writes the stage's base path relative to the data folder and returns 0; returns 1, writing
// nothing, when the command line names a stage of its own. A command-line stage path too short
// to hold an extension, without one, or too long for the base path, is refused with a report and
// the chosen stage is written.
int GetStageFolderName(char* buffer, int size);
int SetPlayerCarTypes(int carSlot, char* folder, int folderSize, char* prefix, int prefixSize);
int GetCarObjectPaths(int netPlayer, char* folder, int folderSize, char* prefix, int prefixSize);
