// Loading the cars of a stage: how many models to load and drive, their detail, each model
// bound to its physics records, and the cars loaded but not driven parked out of sight.
#pragma once

#include "engine/3d/actor.h"
#include "game/car/carrecords.h"
#include "host/win32/windef.h"

#include <cstddef>
#include <cstdint>

struct CAR_SLOT {
    std::uint8_t uCarType;
    QV_ACTOR* pBody;
    QV_ACTOR* pModel;
    std::int32_t nHalfHeight;
    QV_ACTOR* apWheel[kCarWheels];
};

struct CAR_COUNTS {
    int load;
    int mechanics;
};

constexpr int kCarPathSize = 64;
constexpr std::uint8_t kCarSlotInEveryViewport = 255;
constexpr std::uint8_t kCarSlotNeverDrawn = 0;

extern CAR_SLOT gaCarSlots[kMaxCars];
extern int nNumCarsToLoad;
extern BOOL gboDoInterior;
// The player (0 or 1) whose cars the loading is for; alternate play switches it.
extern std::int32_t gnCarLoadPlayer;

void PreStageInitHook();
// 1 when every car loaded, 0 when a car model file was missing.
int LoadCars(int mask);
int LoadSingleCar(int car);
void InitialiseCarMechanicsData(QV_ACTOR* model, QV_ACTOR* body, int car, int carType, const QV_ANGLES* angles,
                                const QV_VECTOR* position);
int FreeCarData();
// The damage records at the loading of a stage: fresh when the game asks for it or on the podium,
// else the damage carried from the last stage.
void SetUpCarDamage();
// The dirt detail of the first cars not yet set up, while the in-car models are wanted.
void SetUpCarDirt(int muddyCars);
// The viewports that draw a car slot's actors.
void SetCarSlotDrawMask(int car, std::uint8_t drawMask);
// A car slot's actors out of sight, 100.0 below the origin.
void ParkCarSlot(int car);

bool MediumDetailWanted();
CAR_COUNTS ChooseCarCounts();
// The model file name of a car: full or medium detail, day or night.
bool CarModelName(char* out, std::size_t size, const char* prefix, const char* suffix, bool night, bool medium);
