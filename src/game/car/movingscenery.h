// The stage's scripted moving scenery: objects that go round a circle, slide once or slide out
// and back, each perhaps spinning about its own axes and following the ground, as the stage's
// ".moj" file lays them out. Each record binds at stage start to the scene actor standing at its
// start point; the tick moves the records one step and the display places their actors between
// the last two steps. They neither collide nor are knocked about.
#pragma once

#include "engine/3d/actor.h"
#include "engine/3d/ff.h"

#include <cstddef>
#include <cstdint>

constexpr int kMaxMovingScenery = 100;
constexpr std::size_t kMovingSceneryRecordSize = 48;
// One bound actor for each view, all placed from the one state.
constexpr int kMovingSceneryViews = 2;

enum MOVING_SCENERY_KIND : std::int32_t {
    MOVING_SCENERY_STILL = 0,
    MOVING_SCENERY_CIRCLE_UP = 1,
    MOVING_SCENERY_CIRCLE_DOWN = 2,
    MOVING_SCENERY_SLIDE_ONCE = 3,
    MOVING_SCENERY_SLIDE_BACK = 4,
};

struct MOVING_SCENERY {
    std::int32_t boOnGround;
    std::int16_t nDirection;  // 4096ths of a turn: the direction (sin, 0, cos)
    std::uint8_t aUnused6[2];
    std::int32_t nDistance;  // circle diameter or slide length
    std::uint8_t aUnused12[4];
    std::int32_t nX;
    std::int32_t nY;
    std::int32_t nZ;
    std::int32_t nPeriod;  // whole seconds
    std::int32_t nSpinX;   // seconds a turn, 0 none, negative the other way
    std::int32_t nSpinY;
    std::int32_t nSpinX2;
    std::int32_t nKind;
};
static_assert(sizeof(MOVING_SCENERY) == kMovingSceneryRecordSize);
static_assert(offsetof(MOVING_SCENERY, nDirection) == 4);
static_assert(offsetof(MOVING_SCENERY, nDistance) == 8);
static_assert(offsetof(MOVING_SCENERY, nX) == 16);
static_assert(offsetof(MOVING_SCENERY, nPeriod) == 28);
static_assert(offsetof(MOVING_SCENERY, nSpinX) == 32);
static_assert(offsetof(MOVING_SCENERY, nKind) == 44);

constexpr int kMovingScenerySpins = 3;

struct MOVING_SCENERY_STATE {
    std::int32_t boSlideStarted;
    QV_ACTOR* apActor[kMovingSceneryViews];
    QV_MATRIX mBase;
    QV_MATRIX mNew;
    QV_MATRIX mPrevious;
    QV_VECTOR vPoint;  // the circle's centre or the slide's end
    std::int32_t nMainCounter;
    std::int32_t anSpinCounter[kMovingScenerySpins];
    std::int32_t nMainPeriod;  // in ticks
    std::int32_t anSpinPeriod[kMovingScenerySpins];
    std::int16_t nCachedTriangle;
};

extern MOVING_SCENERY gaMovingScenery[kMaxMovingScenery];
extern MOVING_SCENERY_STATE gaMovingSceneryState[kMaxMovingScenery];
extern std::int16_t gnNumMovingScenery;

void MovingScenery_Load(char* path);
void MovingScenery_Bind(int viewport, QV_ACTOR* actor);
// 1 when every record found its actor; otherwise none of them moves.
int MovingScenery_Check();
void MovingScenery_Step(int viewport);
void MovingScenery_Update(int viewport, std::int32_t fraction);
