// Super-special stages: two cars start side by side, two players or one player against a
// recorded opponent. The opponent's recorded run is chosen by the player's car group, the skill
// and the side of the road the player's place in the rally gives; both cars are placed on their
// start positions with their damage, dirt and lights.
#pragma once

#include <cstdint>

struct REPLAY_HEADER;

// The side of the road a player starts on: 1 the first start position, the opponent on the
// second (the "R" recordings), 0 the other way round.
extern std::uint8_t gauSuperSpecialSide[2];
// The same for the two driven cars as they were placed: car 0 on its player's side, car 1 on
// the other.
extern std::uint8_t gauSuperSpecialCarSide[2];
// The recorded opponent loaded for each player; none in a time trial or when no file loaded.
extern REPLAY_HEADER* gapreplSuperSpecial[2];

// The opponent recording's difficulty letter for a skill level and the opponent's car type.
char SuperSpecialReplayLetter(int skill, int carType);
// The recording's file name: the data path, the stage folder, the side, the number 1 and the
// letter; false, with a report, when it does not fit.
bool SuperSpecialReplayPath(char* path, int size, const char* stageFolder, int side, char letter);

void LoadSuperSpecialReplay(const char* stageFolder, int player);
void PositionSuperSpecialCars(int player);
