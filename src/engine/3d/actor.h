// The scene tree: every placed thing is an actor in one fixed table, with a local matrix
// relative to its parent and a world matrix brought up to date along dirty paths.
#pragma once

#include "engine/3d/ff.h"
#include "host/d3d/d3dtypes.h"

#include <cstdint>

constexpr int MAXACTORS = 8196;
constexpr std::uint32_t QV_WORLD_ACTOR_ID = 1000;
constexpr std::uint32_t QV_CAMERA_ACTOR_ID = 999;

constexpr std::int32_t QV_ACTOR_MODEL = 0;
constexpr std::int32_t QV_ACTOR_LIGHT = 1;
constexpr std::int32_t QV_ACTOR_CAMERA = 2;
constexpr std::int32_t QV_ACTOR_DUMMY = 3;

struct QV_ACTOR {
    QV_ACTOR* pNext;    // next child of the same parent
    QV_ACTOR* pChild;   // first child
    QV_ACTOR* pParent;  // NULL for the world root and for unlinked actors
    void* pModel;       // by type: QV_MODEL, the light record, QV_CAMERA, NULL
    QV_VECTOR Position;  // kept for lights and cameras
    QV_ANGLES Angles;    // kept for lights and cameras
    std::int16_t nTrackBlock;  // -1 = none
    std::int16_t nFurtherBlocks[3];
    std::uint32_t uId;  // searches compare the low 12 bits
    std::int32_t Scale[3];
    QV_VECTOR RefUp;
    QV_VECTOR RefForward;
    QV_MATRIX FileMatrix;  // positioning restarts from it
    QV_MATRIX LocalMatrix;
    QV_MATRIX WorldMatrix;
    D3DMATRIX FloatWorldMatrix;
    QV_ACTOR* pNextInBlock;
    std::int32_t nDirty;
    std::int32_t nType;
    std::uint8_t uDrawMask;  // bit v: drawn in viewport v; 0 also freezes the subtree's world matrices
    std::int32_t nCopyParentWorld;
    std::uint8_t Colour[4];
    std::uint8_t uDrawFlag;
    std::uint8_t uDetailClass;
};

extern QV_ACTOR* gpActors[MAXACTORS];
extern std::uint32_t guNumActors;
extern QV_ACTOR* gpHorizonActor;
// The root of the whole scene (id 1000), also kept in the device record.
extern QV_ACTOR* gpWorldActor;

QV_ACTOR* QvCreateActor(QV_ACTOR* parent);
void QvInitialiseActor(QV_ACTOR* actor);
void QvLinkActorToParent(QV_ACTOR* actor, QV_ACTOR* parent);
QV_ACTOR* QvCreateWorldActor();
void QvSetActorModel(QV_ACTOR* actor, std::int32_t type, void* model);
int qvChangeActorParent(QV_ACTOR* actor, QV_ACTOR* newParent);
int QvDeleteActorTree(QV_ACTOR* actor);
int QvDeleteObject(QV_ACTOR* actor);
void QvReleaseActorSlots(QV_ACTOR* first, int deleteObjects);
int DestroyAllActors();
int ObjectsDestructor();

// Returns the top of the actor's parent chain.
QV_ACTOR* QvMarkActorDirty(QV_ACTOR* actor);
int QvUpdateActorMatrix(QV_ACTOR* actor);
void QvUpdateActorAndAncestors(QV_ACTOR* actor);
void QvUpdateActorTreeRecursive(QV_ACTOR* first, int value);
void QvUpdateActorTree(QV_ACTOR* first, int value);
int QvIsActorInVisibleBlock(const QV_ACTOR* actor);
void QvRefreshActorTreeFloatData(QV_ACTOR* first);
int QvRefreshActorFloatData(QV_ACTOR* actor);
void QvRefreshActorListFloatData(QV_ACTOR* first);

void QvSetActor(QV_ACTOR* actor, const QV_VECTOR* position, const QV_ANGLES* angles);
void QvSetActorPosition(QV_ACTOR* actor, const QV_VECTOR* position);
void QvSetActorRotation(QV_ACTOR* actor, const QV_ANGLES* angles);
void QvMoveActor(QV_ACTOR* actor, const QV_VECTOR* step, const QV_ANGLES* angleSteps);
void QvMoveActor2(QV_ACTOR* actor, const QV_VECTOR* step, const QV_ANGLES* angleSteps);
void QvMoveActorPosition(QV_ACTOR* actor, const QV_VECTOR* step);
void QvMoveActorRotation(QV_ACTOR* actor, const QV_ANGLES* angleSteps);
void QvMoveActorForward(QV_ACTOR* actor, std::int32_t distance);
void QvMoveActorSideways(QV_ACTOR* actor, std::int32_t distance);
void QvPointActor(QV_ACTOR* actor, const QV_VECTOR* from, const QV_VECTOR* to);
void QvTurnActorAngles(QV_ACTOR* actor, const QV_ANGLES* angleSteps);
std::uint32_t QvOrthonormaliseActorMatrix(QV_ACTOR* actor);

QV_ACTOR* QvFindActorById(QV_ACTOR* first, std::uint32_t id);
void QvSetActorDetail(QV_ACTOR* actor, int level);
int QVActorGetMaxDetail(QV_ACTOR* actor);
int QvActorGetDetail(QV_ACTOR* actor);
QV_ACTOR* QvDuplicateActor(QV_ACTOR* actor, int trackBlock);
QV_ACTOR* QvDuplicateActorSubtree(QV_ACTOR* actor);
void QvDuplicateActorChildren(QV_ACTOR* first, QV_ACTOR* newParent);
