#include "host/d3d/rasterizer.h"

#include "host/d3d/rasterspan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// How clip space maps onto the viewport's pixels, and texture coordinates onto texels.
struct ScreenMapping {
    float originX, originY, scaleX, scaleY;
    float clipX, clipY, minZ, rangeZ;
    float textureWidth, textureHeight;
    bool perspective;
};

namespace {

// Vertex positions are snapped to 1/16 pixel; pixel centres lie at +0.5.
constexpr int kSubPixelBits = 4;
constexpr int kSubPixels = 1 << kSubPixelBits;
constexpr std::int64_t kHalfPixel = kSubPixels / 2;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b)
{
    return -FloorDiv(-a, b);
}

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    float p[16], q[16], out[16];
    std::memcpy(p, &a, sizeof(p));
    std::memcpy(q, &b, sizeof(q));
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out[r * 4 + c] = p[r * 4] * q[c] + p[r * 4 + 1] * q[4 + c] + p[r * 4 + 2] * q[8 + c] + p[r * 4 + 3] * q[12 + c];
        }
    }
    D3DMATRIX m;
    std::memcpy(&m, out, sizeof(m));
    return m;
}

void SetColour(D3DCOLOR colour, D3DCOLOR specular, float* r, float* g, float* b, float* a, float* fog)
{
    *r = float(RGBA_GETRED(colour));
    *g = float(RGBA_GETGREEN(colour));
    *b = float(RGBA_GETBLUE(colour));
    *a = float(RGBA_GETALPHA(colour));
    *fog = float(RGBA_GETALPHA(specular));
}

ClipVertex TransformVertex(const D3DMATRIX& m, float x, float y, float z)
{
    ClipVertex v{};
    v.x = x * m._11 + y * m._21 + z * m._31 + m._41;
    v.y = x * m._12 + y * m._22 + z * m._32 + m._42;
    v.z = x * m._13 + y * m._23 + z * m._33 + m._43;
    v.w = x * m._14 + y * m._24 + z * m._34 + m._44;
    return v;
}

bool IsFiniteVertex(const ClipVertex& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

bool IsFiniteVertex(const ScreenVertex& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.rhw);
}

ScreenVertex Project(const ClipVertex& c, const ScreenMapping& p)
{
    ScreenVertex s{};
    float rhw = 1.0f / c.w;
    s.x = p.originX + (c.x * rhw - p.clipX) * p.scaleX;
    s.y = p.originY + (p.clipY - c.y * rhw) * p.scaleY;
    s.z = std::clamp(p.minZ + c.z * rhw * p.rangeZ, 0.0f, 1.0f);
    s.rhw = rhw;
    float q = p.perspective ? rhw : 1.0f;
    s.uw = c.u * p.textureWidth * q;
    s.vw = c.v * p.textureHeight * q;
    s.r = c.r;
    s.g = c.g;
    s.b = c.b;
    s.a = c.a;
    s.fog = c.fog;
    return s;
}

// A pre-transformed vertex; an rhw of 0 (or any rhw that is not a positive number) counts as 1.
ScreenVertex FromTransformed(const D3DTLVERTEX& t, const ScreenMapping& p)
{
    ScreenVertex s{};
    s.x = t.sx;
    s.y = t.sy;
    // Depth outside 0..1 cannot be stored; it is held at the nearer or farther limit.
    s.z = std::clamp(t.sz, 0.0f, 1.0f);
    s.rhw = (t.rhw > 0.0f && std::isfinite(t.rhw)) ? t.rhw : 1.0f;
    float q = p.perspective ? s.rhw : 1.0f;
    s.uw = t.tu * p.textureWidth * q;
    s.vw = t.tv * p.textureHeight * q;
    SetColour(t.color, t.specular, &s.r, &s.g, &s.b, &s.a, &s.fog);
    return s;
}

// Steps the x at which an edge crosses each pixel-centre row, exactly: the first pixel whose
// centre lies on or right of the edge is ceil(v / d) with v and d in integers, kept as that
// quotient and what it overshoots v by, 0..d-1, which advance by a fixed amount per row.
struct EdgeWalk {
    std::int64_t q = 0, over = 0, d = 1, stepQ = 0, stepR = 0;

    void Init(std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb, int row)
    {
        std::int64_t dy = yb - ya, dx = xb - xa;
        d = kSubPixels * dy;
        std::int64_t v = (std::int64_t(row) * kSubPixels + kHalfPixel - ya) * dx + (xa - kHalfPixel) * dy;
        q = CeilDiv(v, d);
        over = q * d - v;
        std::int64_t s = kSubPixels * dx;
        stepQ = FloorDiv(s, d);
        stepR = s - stepQ * d;
    }
    int X() const { return int(q); }
    // Without a branch: whether the quotient carries is as good as random from row to row, so
    // the carry (0 or -1) is the sign of the new overshoot taken by a shift, which the compiler
    // keeps as arithmetic where it turned a comparison into a branch.
    void Step()
    {
        const std::int64_t next = over - stepR;
        const std::int64_t carry = next >> 63;
        q += stepQ - carry;
        over = next + (d & carry);
    }
};

// Gathers a triangle's spans and hands them to the span function a batch at a time.
struct SpanBatch {
    static constexpr int kSpans = 64;
    SpanBatch(const DrawSetup& setup, SpanFunction function, const TriangleSetup& triangle)
        : d(setup), span(function), t(triangle)
    {
    }

    const DrawSetup& d;
    SpanFunction span;
    const TriangleSetup& t;
    Span spans[kSpans];
    int count = 0;

    void Flush()
    {
        if (count > 0) {
            span(d, t, spans, count);
            count = 0;
        }
    }
};

// Adds the spans of rows from..to-1 between the two edges, which step on. The edges and the
// count are worked on as locals, so that they stay in registers from row to row.
void WalkRows(SpanBatch& batch, EdgeWalk* leftEdge, EdgeWalk* rightEdge, int from, int to)
{
    EdgeWalk left = *leftEdge, right = *rightEdge;
    const int clipLeft = batch.d.clipLeft, clipRight = batch.d.clipRight;
    int count = batch.count;
    for (int y = from; y < to; ++y) {
        const int x0 = std::max(left.X(), clipLeft), x1 = std::min(right.X(), clipRight);
        if (x0 < x1) {
            batch.spans[count++] = {y, x0, x1};
            if (count == SpanBatch::kSpans) {
                batch.count = count;
                batch.Flush();
                count = 0;
            }
        }
        left.Step();
        right.Step();
    }
    batch.count = count;
    *leftEdge = left;
    *rightEdge = right;
}

// Held within float range: texture coordinates given as wild values can make steep planes.
float ToFloat(double v)
{
    constexpr double kLimit = 1e30;
    return float(v > kLimit ? kLimit : (v < -kLimit ? -kLimit : v));
}

struct Snapped {
    std::int64_t x, y;
    const ScreenVertex* v;
};

// A coordinate in sub-pixels, rounded to nearest (ties to even) as lrint does, without the call.
std::int64_t Snap(float v)
{
#if defined(__x86_64__)
    return _mm_cvtss_si64(_mm_set_ss(v * kSubPixels));
#else
    return std::llrint(v * kSubPixels);
#endif
}

// What a vertex gives each attribute; z is stored in depth-buffer units.
void AttributesOf(const ScreenVertex& v, float* values)
{
    const float all[kAttributes] = {v.z * 65535.0f, v.rhw, v.uw, v.vw, v.r, v.g, v.b, v.a, v.fog};
    std::copy(all, all + kAttributes, values);
}

// Depth and colours are truncated to integers: adding a half rounds them to nearest.
constexpr float kRounding[kAttributes] = {0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};

void SetUpPlanes(const DrawSetup& d, const Snapped* s, const ScreenVertex& provoking, double det, TriangleSetup* t)
{
    t->refX = float(s[0].x) / kSubPixels;
    t->refY = float(s[0].y) / kSubPixels;
    const double x1 = double(s[1].x - s[0].x) / kSubPixels, y1 = double(s[1].y - s[0].y) / kSubPixels;
    const double x2 = double(s[2].x - s[0].x) / kSubPixels, y2 = double(s[2].y - s[0].y) / kSubPixels;
    float at[3][kAttributes];
    for (int i = 0; i < 3; ++i) {
        AttributesOf(*s[i].v, at[i]);
    }
    for (int k = 0; k < kAttributes; ++k) {
        const double a0 = at[0][k], a1 = at[1][k], a2 = at[2][k];
        t->base[k] = ToFloat(a0) + kRounding[k];
        t->dx[k] = ToFloat(((a1 - a0) * y2 - (a2 - a0) * y1) / det);
        t->dy[k] = ToFloat(((a2 - a0) * x1 - (a1 - a0) * x2) / det);
    }
    if (d.flat) {
        float colour[kAttributes];
        AttributesOf(provoking, colour);
        for (int k = kRed; k <= kFog; ++k) {
            t->base[k] = colour[k] + kRounding[k];
            t->dx[k] = 0.0f;
            t->dy[k] = 0.0f;
        }
    }
}

// Top-left fill rule: a pixel is drawn when its centre lies inside the triangle, on a left
// edge or on a flat top edge; centres on right and flat bottom edges belong to the neighbour.
void RasterTriangle(const DrawSetup& d, SpanFunction span, DWORD cull, const ScreenVertex& v0, const ScreenVertex& v1,
                    const ScreenVertex& v2, const ScreenVertex& provoking)
{
    Snapped s[3] = {{Snap(v0.x), Snap(v0.y), &v0}, {Snap(v1.x), Snap(v1.y), &v1}, {Snap(v2.x), Snap(v2.y), &v2}};
    std::int64_t area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
    // Positive area is clockwise on the screen (y grows downwards).
    if (area == 0 || (cull == D3DCULL_CW && area > 0) || (cull == D3DCULL_CCW && area < 0)) {
        return;
    }
    TriangleSetup t;
    SetUpPlanes(d, s, provoking, double(area) / (kSubPixels * kSubPixels), &t);

    std::sort(s, s + 3, [](const Snapped& a, const Snapped& b) { return a.y < b.y; });
    int rowTop = int(CeilDiv(s[0].y - kHalfPixel, kSubPixels));
    int rowMid = int(CeilDiv(s[1].y - kHalfPixel, kSubPixels));
    int rowEnd = int(CeilDiv(s[2].y - kHalfPixel, kSubPixels));
    int first = std::max(rowTop, d.clipTop);
    int last = std::min(rowEnd, d.clipBottom);
    if (first >= last) {
        return;
    }
    // The long edge runs from the top vertex to the bottom one; it is the left edge when the
    // middle vertex lies to its right. The short edges meet at the middle vertex's row.
    bool longIsLeft = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[1].y - s[0].y) * (s[2].x - s[0].x) > 0;
    EdgeWalk longEdge, shortEdge;
    longEdge.Init(s[0].x, s[0].y, s[2].x, s[2].y, first);
    EdgeWalk* left = longIsLeft ? &longEdge : &shortEdge;
    EdgeWalk* right = longIsLeft ? &shortEdge : &longEdge;
    SpanBatch batch(d, span, t);
    const int middle = std::clamp(rowMid, first, last);
    if (first < middle) {
        shortEdge.Init(s[0].x, s[0].y, s[1].x, s[1].y, first);
        WalkRows(batch, left, right, first, middle);
    }
    if (middle < last) {
        shortEdge.Init(s[1].x, s[1].y, s[2].x, s[2].y, middle);
        WalkRows(batch, left, right, middle, last);
    }
    batch.Flush();
}

// A line covers the pixels whose centres its major axis passes, from its first end up to but
// not including its last; each is shaded as a one-pixel span.
void RasterLine(const DrawSetup& d, SpanFunction span, const ScreenVertex& a, const ScreenVertex& b)
{
    float dx = b.x - a.x, dy = b.y - a.y;
    bool majorX = std::fabs(dx) >= std::fabs(dy);
    float major0 = majorX ? a.x : a.y, delta = majorX ? dx : dy;
    if (delta == 0.0f) {
        return;
    }
    int dir = delta > 0.0f ? 1 : -1;
    int from = dir > 0 ? int(std::ceil(major0 - 0.5f)) : int(std::floor(major0 - 0.5f));
    float major1 = majorX ? b.x : b.y;
    int to = dir > 0 ? int(std::ceil(major1 - 0.5f)) : int(std::floor(major1 - 0.5f));
    for (int i = from; i != to; i += dir) {
        float t = std::clamp((float(i) + 0.5f - major0) / delta, 0.0f, 1.0f);
        float minor = majorX ? a.y + dy * t : a.x + dx * t;
        int px = majorX ? i : int(std::floor(minor));
        int py = majorX ? int(std::floor(minor)) : i;
        if (px < d.clipLeft || px >= d.clipRight || py < d.clipTop || py >= d.clipBottom) {
            continue;
        }
        auto at = [t](float p, float q) { return p + (q - p) * t; };
        TriangleSetup s;
        s.refX = float(px) + 0.5f;
        s.refY = float(py) + 0.5f;
        float ends[2][kAttributes];
        AttributesOf(a, ends[0]);
        AttributesOf(b, ends[1]);
        for (int k = 0; k < kAttributes; ++k) {
            // Flat lines take the first end's colour.
            const float kt = k >= kRed && d.flat ? 0.0f : t;
            s.base[k] = ends[0][k] + (ends[1][k] - ends[0][k]) * kt + kRounding[k];
        }
        // Depth is interpolated before it is scaled to depth-buffer units.
        s.base[kZ] = at(a.z, b.z) * 65535.0f + 0.5f;
        const Span pixel{py, px, px + 1};
        span(d, s, &pixel, 1);
    }
}

bool PalettesMatch(const PALETTEENTRY* a, const std::array<PALETTEENTRY, 256>& b)
{
    for (int i = 0; i < 256; ++i) {
        if (a[i].peRed != b[i].peRed || a[i].peGreen != b[i].peGreen || a[i].peBlue != b[i].peBlue) {
            return false;
        }
    }
    return true;
}

BlendMode ChooseBlend(const RasterState& s)
{
    if (!s.alphaBlendEnable && !s.stippledAlpha) {
        return BlendMode::Off;
    }
    if (s.srcBlend == D3DBLEND_SRCALPHA && s.destBlend == D3DBLEND_INVSRCALPHA) {
        return BlendMode::SrcAlphaInvSrcAlpha;
    }
    if (s.srcBlend == D3DBLEND_ONE && s.destBlend == D3DBLEND_ZERO) {
        return BlendMode::Off;
    }
    return BlendMode::Other;
}

// A colour target whose rows hold its width, 16-bit or 8-bit with the palette's table.
bool IsUsableTarget(const ColourTarget& t)
{
    if (t.pixels == nullptr || t.width <= 0 || t.height <= 0) {
        return false;
    }
    if (t.bitsPerPixel == 8) {
        return t.paletteMap != nullptr && t.pitch >= t.width;
    }
    return t.bitsPerPixel == 16 && t.pitch >= t.width * 2;
}

bool IsUsableDepth(const DepthTarget& t)
{
    return t.pixels != nullptr && t.width > 0 && t.height > 0 && t.pitch >= t.width * 2;
}

// Everything fixed for one draw call; false when the targets cannot be drawn into.
bool BuildDrawSetup(const RasterContext& c, DWORD flags, DrawSetup* d)
{
    const ColourTarget& target = c.colour;
    if (!IsUsableTarget(target)) {
        return false;
    }
    const RasterState& s = c.state;
    d->colour = static_cast<std::uint8_t*>(target.pixels);
    d->colourPitch = target.pitch;
    d->bitsPerPixel = target.bitsPerPixel;
    d->paletteMap = target.paletteMap;

    d->clipLeft = 0;
    d->clipTop = 0;
    d->clipRight = target.width;
    d->clipBottom = target.height;
    if ((flags & D3DDP_DONOTCLIP) == 0) {
        const D3DVIEWPORT2& vp = c.viewport;
        d->clipLeft = int(std::min<DWORD>(vp.dwX, DWORD(target.width)));
        d->clipTop = int(std::min<DWORD>(vp.dwY, DWORD(target.height)));
        d->clipRight = int(std::min<std::uint64_t>(std::uint64_t(vp.dwX) + vp.dwWidth, DWORD(target.width)));
        d->clipBottom = int(std::min<std::uint64_t>(std::uint64_t(vp.dwY) + vp.dwHeight, DWORD(target.height)));
    }

    const DepthTarget& depth = c.depth;
    d->zMode = ZMode::Off;
    if (s.zEnable && IsUsableDepth(depth)) {
        d->zMode = s.zWriteEnable ? ZMode::TestWrite : ZMode::TestOnly;
        d->depth = static_cast<std::uint8_t*>(depth.pixels);
        d->depthPitch = depth.pitch;
        // A depth buffer smaller than the target limits where depth-tested pixels may go.
        d->clipRight = std::min(d->clipRight, depth.width);
        d->clipBottom = std::min(d->clipBottom, depth.height);
    }
    d->zFunc = s.zFunc;

    d->texture = (c.texture != nullptr && IsUsableTexture(*c.texture)) ? c.texture : nullptr;
    d->textureKind = d->texture != nullptr ? TextureKind(d->texture->format) : kNoTexture;
    d->bilinear = s.textureMag == D3DFILTER_LINEAR;
    d->clampAddress = s.textureAddress == D3DTADDRESS_CLAMP;
    d->perspective = s.texturePerspective != 0;
    d->colourKey = d->texture != nullptr && s.colorKeyEnable && d->texture->hasColourKey;
    d->textureBlend = s.textureMapBlend;

    d->flat = s.shadeMode == D3DSHADE_FLAT;
    d->fog = s.fogEnable != 0;
    d->fogColour = s.fogColor;
    d->blend = ChooseBlend(s);
    d->srcBlend = s.srcBlend;
    d->destBlend = s.destBlend;
    d->copyIndices = d->bitsPerPixel == 8 && d->textureKind == TextureKind(TexelFormat::Palette8) &&
                     (d->textureBlend == D3DTBLEND_COPY || d->textureBlend == D3DTBLEND_DECAL) && !d->fog &&
                     d->blend == BlendMode::Off && !d->bilinear &&
                     PalettesMatch(d->texture->palette, d->paletteMap->Palette());
    return true;
}

bool BuildScreenMapping(const RasterContext& c, const DrawSetup& d, ScreenMapping* p)
{
    const D3DVIEWPORT2& vp = c.viewport;
    p->perspective = d.perspective;
    p->textureWidth = d.texture != nullptr ? float(d.texture->width) : 1.0f;
    p->textureHeight = d.texture != nullptr ? float(d.texture->height) : 1.0f;
    if (!(vp.dvClipWidth > 0.0f) || !(vp.dvClipHeight > 0.0f) || !std::isfinite(vp.dvClipX) ||
        !std::isfinite(vp.dvClipY) || !std::isfinite(vp.dvMinZ) || !std::isfinite(vp.dvMaxZ)) {
        return false;
    }
    p->originX = float(vp.dwX);
    p->originY = float(vp.dwY);
    p->scaleX = float(vp.dwWidth) / vp.dvClipWidth;
    p->scaleY = float(vp.dwHeight) / vp.dvClipHeight;
    p->clipX = vp.dvClipX;
    p->clipY = vp.dvClipY;
    p->minZ = vp.dvMinZ;
    p->rangeZ = vp.dvMaxZ - vp.dvMinZ;
    return true;
}

// Splits a screen polygon into a fan after cutting it to the guard band where needed.
void RasterPolygon(const DrawSetup& d, SpanFunction span, DWORD cull, const ScreenVertex* poly, int n,
                   const ScreenVertex& provoking)
{
    ScreenVertex banded[kMaxClipVertices];
    bool inside = true;
    for (int i = 0; i < n; ++i) {
        // A point projected from near w = 0 can overflow to infinity; nothing sound can be
        // drawn from it.
        if (!IsFiniteVertex(poly[i])) {
            return;
        }
        inside = inside && InsideGuardBand(poly[i], kGuardBand);
    }
    if (!inside) {
        n = ClipPolygonToGuardBand(poly, n, banded, kGuardBand);
        poly = banded;
    }
    for (int i = 1; i + 1 < n; ++i) {
        RasterTriangle(d, span, cull, poly[0], poly[i], poly[i + 1], provoking);
    }
}

struct PrimitiveSource {
    const std::uint32_t* outcodes;
    const ClipVertex* clip;     // untransformed kinds
    const ScreenVertex* screen; // projected vertices (all kinds)
    bool transformed;
};

void DrawTriangle(const DrawSetup& d, SpanFunction span, DWORD cull, const PrimitiveSource& src, const ScreenMapping& p,
                  unsigned i0, unsigned i1, unsigned i2)
{
    if (src.transformed) {
        ScreenVertex tri[3] = {src.screen[i0], src.screen[i1], src.screen[i2]};
        if (IsFiniteVertex(tri[0]) && IsFiniteVertex(tri[1]) && IsFiniteVertex(tri[2])) {
            RasterPolygon(d, span, cull, tri, 3, tri[0]);
        }
        return;
    }
    std::uint32_t c0 = src.outcodes[i0], c1 = src.outcodes[i1], c2 = src.outcodes[i2];
    if ((c0 & c1 & c2) != 0) {
        return;
    }
    if ((c0 | c1 | c2) == 0) {
        ScreenVertex tri[3] = {src.screen[i0], src.screen[i1], src.screen[i2]};
        RasterPolygon(d, span, cull, tri, 3, tri[0]);
        return;
    }
    ClipVertex in[3] = {src.clip[i0], src.clip[i1], src.clip[i2]};
    ClipVertex out[kMaxClipVertices];
    int n = ClipPolygonHomogeneous(in, 3, out);
    ScreenVertex poly[kMaxClipVertices];
    for (int i = 0; i < n; ++i) {
        poly[i] = Project(out[i], p);
    }
    // Flat shading keeps the first vertex's colour even when clipping has cut that vertex off.
    ScreenVertex provoking{};
    provoking.r = in[0].r;
    provoking.g = in[0].g;
    provoking.b = in[0].b;
    provoking.a = in[0].a;
    provoking.fog = in[0].fog;
    RasterPolygon(d, span, cull, poly, n, provoking);
}

void DrawLine(const DrawSetup& d, SpanFunction span, const PrimitiveSource& src, const ScreenMapping& p, unsigned i0,
              unsigned i1)
{
    ScreenVertex a, b;
    if (src.transformed) {
        a = src.screen[i0];
        b = src.screen[i1];
        if (!IsFiniteVertex(a) || !IsFiniteVertex(b)) {
            return;
        }
    } else {
        if ((src.outcodes[i0] & src.outcodes[i1]) != 0) {
            return;
        }
        ClipVertex ca = src.clip[i0], cb = src.clip[i1];
        if ((src.outcodes[i0] | src.outcodes[i1]) != 0 && !ClipSegmentHomogeneous(&ca, &cb)) {
            return;
        }
        a = Project(ca, p);
        b = Project(cb, p);
        // A point projected from near w = 0 can overflow to infinity.
        if (!IsFiniteVertex(a) || !IsFiniteVertex(b)) {
            return;
        }
    }
    if ((!InsideGuardBand(a, kGuardBand) || !InsideGuardBand(b, kGuardBand)) && !ClipSegmentToGuardBand(&a, &b, kGuardBand)) {
        return;
    }
    RasterLine(d, span, a, b);
}

// Walks the vertices (or indices) of one call as triangles or lines.
struct Assembly {
    const DrawSetup& d;
    SpanFunction span;
    DWORD cull;
    const PrimitiveSource& src;
    const ScreenMapping& p;
    const WORD* indices;

    unsigned Index(DWORD i) const { return indices != nullptr ? unsigned(indices[i]) : unsigned(i); }

    void TriangleList(DWORD count) const
    {
        for (DWORD i = 0; i + 2 < count; i += 3) {
            DrawTriangle(d, span, cull, src, p, Index(i), Index(i + 1), Index(i + 2));
        }
    }

    // Every second triangle of a strip is turned round so that all keep one winding; each
    // keeps its first vertex first for flat shading.
    void TriangleStrip(DWORD count) const
    {
        for (DWORD i = 0; i + 2 < count; ++i) {
            if (i % 2 == 0) {
                DrawTriangle(d, span, cull, src, p, Index(i), Index(i + 1), Index(i + 2));
            } else {
                DrawTriangle(d, span, cull, src, p, Index(i), Index(i + 2), Index(i + 1));
            }
        }
    }

    void LineList(DWORD count) const
    {
        for (DWORD i = 0; i + 1 < count; i += 2) {
            DrawLine(d, span, src, p, Index(i), Index(i + 1));
        }
    }
};

} // namespace

D3DMATRIX IdentityMatrix()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

HRESULT Rasterizer::DrawPrimitive(const RasterContext& context, D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType,
                                  const void* vertices, DWORD vertexCount, DWORD flags)
{
    return Draw(context, type, vertexType, vertices, vertexCount, nullptr, vertexCount, flags);
}

HRESULT Rasterizer::DrawIndexedPrimitive(const RasterContext& context, D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType,
                                         const void* vertices, DWORD vertexCount, const WORD* indices,
                                         DWORD indexCount, DWORD flags)
{
    if (indices == nullptr && indexCount != 0) {
        return E_INVALIDARG;
    }
    for (DWORD i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount) {
            return E_INVALIDARG;
        }
    }
    return Draw(context, type, vertexType, vertices, vertexCount, indices, indexCount, flags);
}

// Draws mostly go on with the palette of the draw before, and otherwise take one of a few
// that the frame uses in turns: a palette is expanded again only when none of those kept has
// its entries.
const Rasterizer::ExpandedPalette& Rasterizer::PaletteOf(const RasterTexture& texture)
{
    const auto holds = [&texture](const ExpandedPalette& e) {
        return std::memcmp(texture.palette, e.from.data(), sizeof(e.from)) == 0;
    };
    if (expandedCount_ > 0 && holds(expanded_[lastExpanded_])) {
        return expanded_[lastExpanded_];
    }
    for (int i = 0; i < expandedCount_; ++i) {
        if (holds(expanded_[i])) {
            lastExpanded_ = i;
            return expanded_[i];
        }
    }
    if (expandedCount_ < kExpandedPalettes) {
        lastExpanded_ = expandedCount_++;
    } else {
        lastExpanded_ = nextReplaced_;
        nextReplaced_ = (nextReplaced_ + 1) % kExpandedPalettes;
    }
    ExpandedPalette& e = expanded_[lastExpanded_];
    std::memcpy(e.from.data(), texture.palette, sizeof(e.from));
    ExpandTexturePalette(texture, &e.colours);
    SplitTexturePalette(e.colours, &e.planes);
    return e;
}

// Projects every vertex once: pre-transformed ones straight to the screen, the others into
// clip space with their outcodes, and to the screen when they lie inside every plane.
void Rasterizer::PrepareVertices(const RasterContext& context, D3DVERTEXTYPE vertexType, const void* vertices,
                                 DWORD vertexCount, const ScreenMapping& p)
{
    screenVertices_.resize(vertexCount);
    if (vertexType == D3DVT_TLVERTEX) {
        const auto* tl = static_cast<const D3DTLVERTEX*>(vertices);
        for (DWORD i = 0; i < vertexCount; ++i) {
            screenVertices_[i] = FromTransformed(tl[i], p);
        }
        return;
    }
    D3DMATRIX m = Multiply(Multiply(context.world, context.view), context.projection);
    clipVertices_.resize(vertexCount);
    outcodes_.resize(vertexCount);
    for (DWORD i = 0; i < vertexCount; ++i) {
        ClipVertex& c = clipVertices_[i];
        if (vertexType == D3DVT_LVERTEX) {
            const D3DLVERTEX& v = static_cast<const D3DLVERTEX*>(vertices)[i];
            c = TransformVertex(m, v.x, v.y, v.z);
            c.u = v.tu;
            c.v = v.tv;
            SetColour(v.color, v.specular, &c.r, &c.g, &c.b, &c.a, &c.fog);
        } else {
            const D3DVERTEX& v = static_cast<const D3DVERTEX*>(vertices)[i];
            c = TransformVertex(m, v.x, v.y, v.z);
            c.u = v.tu;
            c.v = v.tv;
            SetColour(context.materialDiffuse, 0xFF000000u, &c.r, &c.g, &c.b, &c.a, &c.fog);
        }
        // A vertex that is not a finite point lies outside every plane, so that whatever it
        // belongs to is dropped.
        outcodes_[i] = IsFiniteVertex(c) ? HomogeneousOutcode(c) : (kOutNear | kOutFar | kOutW);
        if (outcodes_[i] == 0) {
            screenVertices_[i] = Project(c, p);
        }
    }
}

HRESULT Rasterizer::Draw(const RasterContext& context, D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType,
                         const void* vertices, DWORD vertexCount, const WORD* indices, DWORD indexCount, DWORD flags)
{
    if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP && type != D3DPT_LINELIST) {
        return E_INVALIDARG;
    }
    if (vertexType != D3DVT_VERTEX && vertexType != D3DVT_LVERTEX && vertexType != D3DVT_TLVERTEX) {
        return E_INVALIDARG;
    }
    if (vertexCount == 0 || indexCount == 0) {
        return D3D_OK;
    }
    if (vertices == nullptr) {
        return E_INVALIDARG;
    }
    DrawSetup d;
    ScreenMapping p{};
    if (!BuildDrawSetup(context, flags, &d) || !BuildScreenMapping(context, d, &p)) {
        return E_INVALIDARG;
    }
    if (d.textureKind == TextureKind(TexelFormat::Palette8)) {
        const ExpandedPalette& palette = PaletteOf(*d.texture);
        d.texturePalette = &palette.colours;
        d.texturePlanes = &palette.planes;
    }
    SpanFunction span = ChooseSpanFunction(d, spanChoice_);

    const bool transformed = vertexType == D3DVT_TLVERTEX;
    PrepareVertices(context, vertexType, vertices, vertexCount, p);
    PrimitiveSource src{outcodes_.data(), clipVertices_.data(), screenVertices_.data(), transformed};
    Assembly assembly{d, span, context.state.cullMode, src, p, indices};
    if (type == D3DPT_TRIANGLELIST) {
        assembly.TriangleList(indexCount);
    } else if (type == D3DPT_TRIANGLESTRIP) {
        assembly.TriangleStrip(indexCount);
    } else {
        assembly.LineList(indexCount);
    }
    return D3D_OK;
}

namespace {

bool ClipRect(const RECT& rect, int width, int height, RECT* out)
{
    out->left = std::max<LONG>(rect.left, 0);
    out->top = std::max<LONG>(rect.top, 0);
    out->right = std::min<LONG>(rect.right, width);
    out->bottom = std::min<LONG>(rect.bottom, height);
    return out->left < out->right && out->top < out->bottom;
}

} // namespace

void RasterClearColour(const ColourTarget& target, const RECT& rect, D3DCOLOR colour)
{
    RECT r;
    if (!IsUsableTarget(target) || !ClipRect(rect, target.width, target.height, &r)) {
        return;
    }
    auto* base = static_cast<std::uint8_t*>(target.pixels);
    if (target.bitsPerPixel == 16) {
        auto value = std::uint16_t(((colour >> 8) & 0xF800) | ((colour >> 5) & 0x07E0) | ((colour >> 3) & 0x001F));
        // The first row is filled, the others copied from it.
        auto* first = reinterpret_cast<std::uint16_t*>(base + std::ptrdiff_t(r.top) * target.pitch);
        std::fill(first + r.left, first + r.right, value);
        for (LONG y = r.top + 1; y < r.bottom; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(base + std::ptrdiff_t(y) * target.pitch);
            std::memcpy(row + r.left, first + r.left, std::size_t(r.right - r.left) * sizeof(value));
        }
    } else {
        BYTE value = target.paletteMap->IndexOf(colour);
        for (LONG y = r.top; y < r.bottom; ++y) {
            std::memset(base + std::ptrdiff_t(y) * target.pitch + r.left, value, std::size_t(r.right - r.left));
        }
    }
}

void RasterClearDepth(const DepthTarget& target, const RECT& rect)
{
    RECT r;
    if (!IsUsableDepth(target) || !ClipRect(rect, target.width, target.height, &r)) {
        return;
    }
    auto* base = static_cast<std::uint8_t*>(target.pixels);
    for (LONG y = r.top; y < r.bottom; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(base + std::ptrdiff_t(y) * target.pitch);
        std::fill(row + r.left, row + r.right, std::uint16_t(0xFFFF));
    }
}
