// The drivers' places in the championship and by rally total time.
#pragma once

int ChampionshipPosition(int driverRow);
int DriverAtChampionshipPosition(int place);
int DriverPositionByTotal(int driverRow);
int DriverAtTotalPosition(int place);
