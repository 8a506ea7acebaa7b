// Track blocks: the stage's track model cut into square blocks on a regular grid in the ground
// (x, z) plane, each with its piece of track and lists of the fixed models, actors and wall lines
// standing on it; the grid answers which block holds a point, and the visible set gives the
// renderer the blocks a camera's 90-degree view triangle touches within the far distance.
#pragma once

#include "engine/3d/actor.h"
#include "engine/3d/ff.h"
#include "engine/3d/model.h"

#include <cstdint>

constexpr int MAXTRACKBLOCKS = 4096;
constexpr std::int32_t QV_TRACK_BLOCK_NONE = -1;

// Wall lines are 48-byte records of the stage's line file; the 32-bit field at byte 40 holds the
// index of the line's track block as loaded, and the index of the next line of the same block
// (-1 after the last) once the grid is built.
constexpr std::uint32_t QV_WALL_LINE_SIZE = 48;
constexpr std::uint32_t QV_WALL_LINE_BLOCK_OFFSET = 40;

struct QV_TRACK_BLOCK {
    QV_VECTOR Centre;
    QV_MODEL* pModel;  // NULL for an empty block
    QV_FIXED_MODEL* pFirstFixedModel;
    std::int32_t nNumFixedModels;
    QV_ACTOR* pFirstActor;  // linked through the actors' next-in-block field
    std::int32_t nNumActors;
    QV_ACTOR* pLastActor;
    std::int32_t nNumWallLines;
    std::int32_t nFirstWallLine;  // index in the wall-line table, -1 = none
    // Grid vertices: 0 top-left (low x, high z), 1 top-right, 2 bottom-right, 3 bottom-left.
    QV_VECTOR Corners[4];
    std::int32_t BoundPoints[4][2];  // (x, z) pairs
    std::int32_t nDistanceKey;  // squared ground distance from the camera
    std::int32_t nClipCode;
    std::int32_t nVisible;
};

extern QV_TRACK_BLOCK gTrackBlocks[MAXTRACKBLOCKS];
extern std::uint32_t guNumTrackBlocks;

// The far clip distance of the view (16.16).
extern std::int32_t gFarClipDistance;

// The visible set of the current viewport.
extern std::int16_t gnVisibleTrackBlocks[MAXTRACKBLOCKS];
extern std::uint32_t guNumVisibleTrackBlocks;

// Grid state, kept for the renderer and the tests.
extern std::int32_t gnTrackBlockSize;
extern std::int32_t gnHalfTrackBlockSize;
extern std::int32_t gnTrackBlocksPerRow;
extern std::int32_t gnTrackBlockRows;
extern std::int32_t gboTrackGridExists;

// The stage's wall-line table (`count` records of QV_WALL_LINE_SIZE bytes) that the grid set-up
// files into the blocks; null with 0 for none.
void QvSetTrackWallLines(std::uint8_t* lines, std::uint32_t count);

void QvInitialiseTrackBlocks();
int QvClearTrackBlocks();
std::int16_t QvFindTrackBlockForPoint(const QV_VECTOR* point);
std::int16_t QvFindNearestTrackBlock(const QV_VECTOR* point);
void QvComputeVisibleTrackBlocks(const QV_ACTOR* camera, int viewport);
void QvSortVisibleTrackBlocks();
int QvIsTrackBlockVisible(int block);
// Only the block's bit in the visible set, or an empty set; the all-visible flag is not consulted.
int QvIsTrackBlockInVisibleSet(int block);
void QvSetAllTrackBlocksVisible(std::int32_t flag);
// The triangle is three (x, z) points.
int QvBlockInViewTriangle(std::int32_t x, std::int32_t z, const std::int32_t triangle[3][2]);
void QvUpdateActorTrackBlock(QV_ACTOR* actor);
std::int16_t QvFindTrackBlocksForModel(const QV_VECTOR* point, std::int16_t* first, std::int16_t* second,
                                       std::int16_t* third);
void QvAddActorToTrackBlock(QV_ACTOR* actor);
QV_ACTOR* QvRemoveActorFromTrackBlock(QV_ACTOR* actor);
// Appends the actor at the end of the given block's list; false for an index outside the blocks.
bool QvAppendActorToTrackBlock(QV_ACTOR* actor, int block);
int QvSegmentCrossesTrackBlock(const QV_VECTOR* from, const QV_VECTOR* to, int block);
int QvOutCode(std::int32_t x, std::int32_t z, std::int32_t left, std::int32_t bottom, std::int32_t right,
              std::int32_t top);
void QvBuildTrackGrid();
std::int32_t QvCheckBlockHeight(int corner, int block);
void QvComputeBlockBounds();

// The low-level path that draws block quads through an execute buffer: every four queued points
// (16.16) make one grey quad. It is set up with the grid; nothing queues points in the game.
constexpr int QV_MAX_LOWLEVEL_VERTICES = 1024;
constexpr DWORD QV_LOWLEVEL_EB_SIZE = 32768;
extern QV_VECTOR gLowLevelTrackVertices[QV_MAX_LOWLEVEL_VERTICES];
extern std::uint32_t guNumLowLevelTrackVertices;

void QvInitialiseLowLevelTBlockEB();
int QvDestroyLowLevelTBlockEB();
void QvProcessLowLevelTrackBlocks();
