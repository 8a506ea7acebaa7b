// The stage's wall and event lines: barriers, calls, splits and view-distance zones.
#pragma once

struct CAR_DYNAMICS;
struct CAR_MECHANICS;

void TestCarAgainstWallLines(CAR_DYNAMICS* dynamics, CAR_MECHANICS* mechanics, int player);
void ReverseWallLines();
