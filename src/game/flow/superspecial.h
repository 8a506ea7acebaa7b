// Super-special stages: the computer opponent's replay and the placing of both cars.
#pragma once

void LoadSuperSpecialReplay(const char* stageFolder, int player);
void PositionSuperSpecialCars(int flag);
