// The stage's scripted moving scenery.
#pragma once

#include <cstdint>

void MovingScenery_Load(char* path);
void MovingScenery_Check();
void MovingScenery_Step(int viewport);
void MovingScenery_Update(int viewport, std::int32_t fraction);
