// What impacts do to a car: the collision code leaves the blow (the impulse collected this tick)
// and its point in the car record and asks for the damage, which bends the drawn shapes of the
// parts near the point toward their damaged shapes, smashes glass and lamps that have taken
// enough, and raises the damage levels that slow the car. The wobble mode shakes the car
// instead. A replay restore rebuilds the drawn shapes from the restored damage; the reflection
// shell is pulled toward the viewer as it is drawn.
#pragma once

#include "engine/3d/ff.h"
#include "game/car/damage.h"

#include <cstdint>

struct CAR_DYNAMICS;
struct QV_MATERIAL_GROUP;

enum SMASH_KIND {
    SMASH_NONE = 0,
    SMASH_HEADLIGHT = 1,
    SMASH_WINDOW = 2,
    SMASH_MIRROR = 3,
};

// The smash kind goes to *smashKind when damage applies (callers start it at 0); returns the
// impact amount, 0 to 1.0.
std::int32_t ApplyImpactDamage(CAR_DYNAMICS* car, int* smashKind);
DAMAGE* DeformCarParts(CAR_DYNAMICS* car, std::int32_t amount);
void SmashDamagedParts(DAMAGE* damage, int slot, int* smashKind);
void WobbleCarMesh(int carIndex);
void RestoreCarMeshes(CAR_DYNAMICS* car);
void ApplyDamagedMeshes(CAR_DYNAMICS* car);
void RepairCarMeshes(CAR_DYNAMICS* car);
void PullCarPartTowardPoint(int slot, const QV_VECTOR* point);
// The ticks bend copies of the drawn shapes; the display brings the changed ones into the car
// models, with their materials and the shell's shape, while no tick runs.
void PublishCarMeshes();
// The damage records were set up afresh: no copy of an earlier model stands.
void ForgetDrawnShapes();
void InitialisePullActor();
void UpdatePullActor();
// Every drawn vertex becomes its source vertex moved 0.3 toward the point.
void PullVerticesTowardPoint(const QV_VECTOR* point, const QV_MATERIAL_GROUP* source, const QV_MATERIAL_GROUP* drawn);
