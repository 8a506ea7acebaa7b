// Polygon blits: textured screen rectangles queued in three depth orders and drawn at the end
// of the frame, back, middle, then front.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>

struct QV_TEXTURE;

constexpr int BLIT_TO_FRONT = 1;
constexpr int BLIT_TO_MIDDLE = 2;
constexpr int BLIT_TO_BACK = 3;
constexpr int QV_MAX_POLY_BLITS = 2047;

constexpr std::int32_t QV_BLIT_MIRROR_U = 0x01;
constexpr std::int32_t QV_BLIT_MIRROR_V = 0x02;
constexpr std::int32_t QV_BLIT_MIRROR_BOTH = 0x04;
constexpr std::int32_t QV_BLIT_ADDITIVE = 0x10;
constexpr std::int32_t QV_BLIT_SURFACE = 0x40;
constexpr std::int32_t QV_BLIT_ZTEST = 0x80;

struct QV_BLIT_RECT {
    std::int16_t x, y, width, height;
};
static_assert(sizeof(QV_BLIT_RECT) == 8);

struct QV_POLY_BLIT {
    QV_BLIT_RECT source;
    QV_BLIT_RECT destination;
    QV_BLIT_RECT clip;  // width 0: none
    QV_TEXTURE* texture;
    std::uint8_t colour[4];
    std::uint8_t order;
    std::int16_t angle;  // 4096ths of a turn
    std::int32_t pivot[3];
    std::int32_t flags;
};

void QvInitialisePolyBlits();
int QvDestroyPolyBlits();
void QvPolyAlphaBlit(const QV_BLIT_RECT* source, const QV_BLIT_RECT* destination, QV_TEXTURE* texture,
                     const std::uint8_t* colour, std::int8_t order, std::int16_t angle, std::int32_t pivotX,
                     std::int32_t pivotY, std::int32_t pivotZ, const QV_BLIT_RECT* clip, std::int32_t flags);
void QvQueuePolyBlit(const QV_BLIT_RECT* source, const QV_BLIT_RECT* destination, QV_TEXTURE* texture,
                     std::int8_t order, std::int16_t angle, std::int32_t pivotX, std::int32_t pivotY,
                     std::int32_t pivotZ, const QV_BLIT_RECT* clip, std::int32_t flags);
void QvProcessBackPolyBlits();
void QvProcessMiddlePolyBlits();
void QvProcessFrontPolyBlits();
int QvCountPolyBlits(int order);
// The queued entry, for inspection; null past the count.
const QV_POLY_BLIT* QvGetPolyBlit(int order, int index);
