// The demo Kestra's dirt layout on its 256 x 256 body texture, as its region file and car type
// set it up: the left side's front at low u, the right side's at high u, both sills at high v,
// each side trimmed by a fifth at its front, and the boxes behind the rear wheels.
#pragma once

#include "game/fx/muddyup.h"

inline void SetKestraDirtLayout(MUDDY_CAR& car)
{
    car.boLeftFrontLowU = 1;
    car.boLeftSillHighV = 1;
    car.boRightFrontLowU = 0;
    car.boRightSillHighV = 1;
    car.aRegion[REGION_LEFT_SIDE] = {150, 230, 20, 60};
    car.aRegion[REGION_RIGHT_SIDE] = {10, 90, 20, 60};
    car.aScrapeRegion[REGION_LEFT_SIDE] = {130, 230, 20, 60};
    car.aScrapeRegion[REGION_RIGHT_SIDE] = {10, 110, 20, 60};
    car.aRegion[REGION_REAR] = {0, 255, 200, 255};
    car.aRegion[REGION_FLOOR_PAN] = {0, 255, 100, 160};
    car.aRegion[REGION_REAR_LEFT_BOX] = {186, 221, 20, 49};
    car.aRegion[REGION_REAR_RIGHT_BOX] = {35, 70, 225, 255};
    car.nRearSeamLow = 200;
    car.nRearSeamHigh = 211;
}
