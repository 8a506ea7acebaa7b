// Replay blocks: a header, scene snapshots of one car and its surroundings, and per scene a run of
// packed driver inputs. The same byte image is the replay file. The recorder packs a car's inputs
// each tick; the player restores a snapshot and feeds the inputs back into the physics step.
#pragma once

#include "common/player.h"
#include "game/car/carrecords.h"
#include "game/car/damage.h"
#include "host/win32/windef.h"

#include <cstddef>
#include <cstdint>

// The address fields hold offsets from the start of the block: the loader rebuilds them and the
// code never follows them, so a file's values are never trusted.
struct REPLAY_HEADER {
    std::int32_t boTrackCamScenes;
    std::int32_t boPlaying;
    std::int32_t boSceneRunning;
    std::int32_t boRecording;
    std::int32_t boSceneOpen;
    std::int32_t boPlaySceneChanged;
    std::int32_t boRecSceneChanged;
    std::uint8_t ucCarSlot;
    std::uint8_t ucRepeatDone;
    std::uint8_t aPad1E[2];
    std::uint32_t pScenes;
    std::uint32_t pPlayScene;
    std::uint32_t pRecScene;
    std::uint32_t pFrames;
    std::int16_t nMaxScenes;
    std::int16_t nMaxFrames;
    std::int16_t nScenes;
    std::uint8_t aPad36[2];
    std::uint32_t pFrameCounts;
    std::int16_t nPlayScene;
    std::int16_t nPlayFrame;
};
static_assert(sizeof(REPLAY_HEADER) == 64);
static_assert(offsetof(REPLAY_HEADER, ucCarSlot) == 0x1C);
static_assert(offsetof(REPLAY_HEADER, ucRepeatDone) == 0x1D);
static_assert(offsetof(REPLAY_HEADER, pScenes) == 0x20);
static_assert(offsetof(REPLAY_HEADER, pFrames) == 0x2C);
static_assert(offsetof(REPLAY_HEADER, nMaxScenes) == 0x30);
static_assert(offsetof(REPLAY_HEADER, nMaxFrames) == 0x32);
static_assert(offsetof(REPLAY_HEADER, nScenes) == 0x34);
static_assert(offsetof(REPLAY_HEADER, pFrameCounts) == 0x38);
static_assert(offsetof(REPLAY_HEADER, nPlayScene) == 0x3C);
static_assert(offsetof(REPLAY_HEADER, nPlayFrame) == 0x3E);

constexpr int kMovingObjectRecords = 500;
constexpr int kMovingObjectSize = 160;

struct REPLAY_GAME_STATESAVE {
    std::uint8_t aDamage[sizeof(DAMAGE)];
    std::uint8_t aMechanics[sizeof(CAR_MECHANICS)];
    std::uint8_t aReserved[192];
    std::uint8_t aDynamics[sizeof(CAR_DYNAMICS)];
    std::uint8_t aMovingObjects[kMovingObjectRecords * kMovingObjectSize];
    std::int32_t nLastCatsEye;
    std::uint8_t aLap[4];
    std::int32_t nNearestCatsEye;
    std::int32_t nEndCountdown;
};
static_assert(sizeof(REPLAY_GAME_STATESAVE) == 86508);
static_assert(offsetof(REPLAY_GAME_STATESAVE, aMechanics) == 3280);
static_assert(offsetof(REPLAY_GAME_STATESAVE, aDynamics) == 4596);
static_assert(offsetof(REPLAY_GAME_STATESAVE, aMovingObjects) == 6492);
static_assert(offsetof(REPLAY_GAME_STATESAVE, nLastCatsEye) == 86492);
static_assert(offsetof(REPLAY_GAME_STATESAVE, aLap) == 86496);
static_assert(offsetof(REPLAY_GAME_STATESAVE, nNearestCatsEye) == 86500);
static_assert(offsetof(REPLAY_GAME_STATESAVE, nEndCountdown) == 86504);

struct REPLAY_FRAME_STATESAVE {
    std::uint8_t aByte[4];
};
static_assert(sizeof(REPLAY_FRAME_STATESAVE) == 4);

// The driver inputs a frame carries, as the car's mechanics record holds them.
struct REPLAY_INPUTS {
    std::int32_t nSteerLeft;
    std::int32_t nSteerRight;
    std::int32_t nAccelerate;
    std::int32_t nBrake;
    std::int32_t nHandbrake;
    std::int32_t nHop;
    std::int8_t nGearRequest;
    std::int32_t boAnalogSteer;
    std::int32_t boAnalogAccel;
    std::int32_t boAnalogBrake;
};

constexpr int REPLAY_RECORD_SLOTS = 5;
constexpr int REPLAY_PLAYBACK_SLOTS = 5;
constexpr int kMaxViewports = 2;
constexpr std::int32_t kReplayHeaderSize = sizeof(REPLAY_HEADER);

extern REPLAY_HEADER* gpreplViewport[kMaxViewports];
extern REPLAY_HEADER* gpreplSuperCPU;
extern REPLAY_HEADER* gapReplayRecordSlots[REPLAY_RECORD_SLOTS];
extern REPLAY_HEADER* gapReplayPlaybackSlots[REPLAY_PLAYBACK_SLOTS];
extern int gnReplayRecordSlots;
extern int gnReplayPlaybackSlots;
// The game handler's: while set the stage display draws nothing.
extern BOOL gboRenderHold;

// 64 + 86508 n + 4 n m + 2 n, in 64 bits so no header can overflow it.
std::int64_t ReplayBlockSize(std::int64_t scenes, std::int64_t frames);

void InitReplays();
int Replay_Destructor();
REPLAY_HEADER* ReplayCreate(int scenes, int frames);
REPLAY_HEADER* LoadReplayFile(const char* path);
void ReplayFixPointers(REPLAY_HEADER* block);
std::int32_t ReplayCountFrames(const REPLAY_HEADER* block);

REPLAY_GAME_STATESAVE* ReplayScene(REPLAY_HEADER* block, int scene);
REPLAY_FRAME_STATESAVE* ReplayFrame(REPLAY_HEADER* block, int index);
std::int16_t* ReplayFrameCounts(REPLAY_HEADER* block);

int ReplayStartRecording(REPLAY_HEADER* block, int mode, int carSlot);
void ReplayRecordFrame();
int ReplayStopRecording(REPLAY_HEADER* block);
int ReplayStartPlayback(REPLAY_HEADER* block, int scene, int hold, int carSlot);
void ReplayPlayFrames();
// The remote cars of a network game, which have no inputs to replay, are recorded as position
// samples: every fourth tick, each active network player's display pose, its two axes halved
// into 16 bits. Nothing outside network games.
struct REPLAY_POSITION_SAMPLE {
    std::int32_t nX;
    std::int32_t nY;
    std::int32_t nZ;
    std::int16_t anRow0[3];
    std::int16_t anRow1[3];
};
static_assert(sizeof(REPLAY_POSITION_SAMPLE) == 24);

constexpr int kReplayPositionSamples = 2250;
using REPLAY_POSITION_SAMPLES = REPLAY_POSITION_SAMPLE[kReplayPositionSamples];

extern REPLAY_POSITION_SAMPLES gaReplayPositionSamples[kNetPlayers];
extern int gnReplayPositionSamples;

void ReplayRecordPositions();
void ReplayPlayPositions();
void ResetPositionRecording();
void ResetPositionPlayback();
void ReplayPlayBlock(REPLAY_HEADER* block);
int ReplayStopPlayback(REPLAY_HEADER* block);

void ReplaySaveScene(REPLAY_GAME_STATESAVE* snapshot, int carSlot);
// Refuses (with a report, leaving the car as it was) a snapshot whose indexes are out of range.
int ReplayRestoreScene(const REPLAY_GAME_STATESAVE* snapshot, int carSlot);

void ReplayPackInput(const REPLAY_INPUTS& inputs, REPLAY_FRAME_STATESAVE* frame, int analogue, int steeringBit,
                     int acceleratorBit, int brakeBit);
int ReplayUnpackInput(const REPLAY_FRAME_STATESAVE* frame, REPLAY_INPUTS* inputs, std::uint8_t* repeatDone);
void ReplayPackCarInput(REPLAY_FRAME_STATESAVE* frame, int carSlot);
int ReplayUnpackCarInput(const REPLAY_FRAME_STATESAVE* frame, int carSlot, std::uint8_t* repeatDone);
int ReplayFrameMatches(const REPLAY_FRAME_STATESAVE* frame, int carSlot);
int ReplayRepeatCount(const REPLAY_FRAME_STATESAVE* frame);
