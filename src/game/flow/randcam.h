// Replay camera kinds 7 (fixed offset), 8 (random shot) and 9 (random offset), started and
// followed by the camera manager with the world matrix of the car they film.
#pragma once

#include "game/flow/trackcams.h"

#include <cstdint>

constexpr int kRandomShotKinds = 6;
constexpr int kRandomCams = 4;

struct RANDOM_SHOT_KIND {
    std::int32_t nPitch;  // 4096ths of a turn
    std::int32_t nHeight;
    std::int32_t nDistance;
    std::int32_t nYaw;    // fraction of a turn
    std::int32_t anEnd[4];
};

extern const RANDOM_SHOT_KIND RANDOM_SHOT_KINDS[kRandomShotKinds];

// Per camera index.
struct RANDOM_CAM_STATE {
    std::uint8_t uShotKind;
    std::int32_t nShotTimer;
    std::uint8_t uOffsetMode;  // 1 fixed, 0 random
    QV_VECTOR vOffset;
    QV_VECTOR vLead;
};
extern RANDOM_CAM_STATE gaRandomCam[kRandomCams];

void RandomCam_Init(CAMERA_RECORD* camera, const QV_MATRIX* target);
void RandomCam_Follow(CAMERA_RECORD* camera, const QV_MATRIX* target);
void RandomCam_Place(CAMERA_RECORD* camera, const QV_MATRIX* target, std::int32_t a, std::int32_t b, std::int32_t c,
                     std::int32_t d);
std::int32_t ShotEase(std::int32_t t, std::int32_t end);
void OffsetCam_Init(CAMERA_RECORD* camera, const QV_MATRIX* target, int mode);
void OffsetCam_Follow(CAMERA_RECORD* camera, const QV_MATRIX* target);
// Whether the shot kind may be drawn on the current stage.
bool RandomShotAllowed(int kind);
