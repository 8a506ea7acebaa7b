// Setting up the damage records: the car model split into damageable parts with their three
// shapes, the roles of the parts, the shading of dents, and the wobble state of each car.
#pragma once

#include "engine/3d/ff.h"
#include "engine/3d/model.h"
#include "game/car/carrecords.h"
#include "game/car/damage.h"

#include <cstdint>

// A copy node of one material group of one shape of a part. The nodes share the model's vertex
// and normal arrays: writing through them changes the model itself. The group itself carries
// the material the model is drawn with.
struct DAMAGE_GROUP {
    D3DLVERTEX* pVertices;
    D3DVECTOR* pNormals;
    std::uint16_t uNumVertices;
    std::int32_t nMaterial;
    QvRef uNext;
    QV_MATERIAL_GROUP* pGroup;
};

constexpr int kMaxDamageGroups = 2048;
extern DAMAGE_GROUP gaDamageGroups[kMaxDamageGroups];

struct CAR_WOBBLE {
    std::int16_t Phase;
    std::int32_t boShake;
    std::int32_t nShake;
    QV_VECTOR vSway;
};
extern CAR_WOBBLE gaCarWobble[kMaxCars];

// The cars whose records the set-ups build, and the medium-detail car models; both are set by
// the game flow's car loading.
extern int gnNumMechCars;
extern int gboMediumDetailCar;
// The part that the developer display shows; T and Y step it through parts 0 to 10.
extern int DamageDebugPart;

void InitialiseDamage();
void InitialiseDamageStage();
void GetHeadlightDamage(std::int32_t* pFirst, std::int32_t* pSecond, const CAR_DYNAMICS* pDynamics);
void ShadeDentedNormals(DAMAGE* pDamage);
void ResetCarWobble(int nSlot);
void StoreShellVertices(DAMAGE* pDamage);
// Developer display of one part of the car: marks at its drawn vertices, the texture coordinates
// of its two other shapes, its damage and its swap materials.
void DrawDamageDebug(int nSlot);
const DAMAGE_GROUP* DamageGroup(QvRef uRef);
