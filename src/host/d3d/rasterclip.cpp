/*
 * Cuts polygons and segments against one plane at a time, each plane given as a signed distance
 * function. Polygons pass through local arrays from plane to plane, while segments have their ends
 * moved in place. The same two templates serve clip-space vertices before the divide and screen
 * vertices after it; outcodes use the same clip-space distances, so a code of 0 means that
 * clipping would change nothing.
 */
#include "host/d3d/rasterclip.h"

namespace {

// Keeps w away from zero so that the divide stays finite for ordinary coordinates.
constexpr double kMinW = 1e-5;

// In double precision, so that finite ends (however far apart) give a finite point.
float Mix(float a, float b, double t)
{
    return float(double(a) + (double(b) - double(a)) * t);
}

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, double t)
{
    return {Mix(a.x, b.x, t), Mix(a.y, b.y, t), Mix(a.z, b.z, t), Mix(a.w, b.w, t),
            Mix(a.u, b.u, t), Mix(a.v, b.v, t),
            Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t), Mix(a.fog, b.fog, t)};
}

// Plain mixing is right after the divide too, because rhw, uw and vw vary linearly across the
// screen where u and v under perspective do not.
ScreenVertex Lerp(const ScreenVertex& a, const ScreenVertex& b, double t)
{
    return {Mix(a.x, b.x, t), Mix(a.y, b.y, t), Mix(a.z, b.z, t), Mix(a.rhw, b.rhw, t),
            Mix(a.uw, b.uw, t), Mix(a.vw, b.vw, t),
            Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t), Mix(a.fog, b.fog, t)};
}

// One Sutherland-Hodgman pass; dist >= 0 is inside. New points are always interpolated from
// the inside end toward the outside end.
template <class V, class Dist>
int ClipAgainst(const V* in, int n, V* out, Dist dist)
{
    // A convex polygon grows by at most one vertex per pass, so a triangle has up to 6 after three
    // planes and 10 after four more, within kMaxClipVertices.
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const V& a = in[i];
        const V& b = in[i + 1 == n ? 0 : i + 1];
        double da = dist(a), db = dist(b);
        bool aInside = da >= 0.0, bInside = db >= 0.0;
        if (aInside) {
            out[m++] = a;
        }
        if (aInside != bInside) {
            // The signs differ, so the divisor is above zero: distances 3 and -1 give t = 3 / 4
            // from the inside end. An inside end exactly on the plane gives t = 0 and so a
            // repeated point.
            double dIn = aInside ? da : db, dOut = aInside ? db : da;
            out[m++] = Lerp(aInside ? a : b, aInside ? b : a, dIn / (dIn - dOut));
        }
    }
    return m;
}

template <class V, class Dist>
bool ClipSegmentAgainst(V* a, V* b, Dist dist)
{
    double da = dist(*a), db = dist(*b);
    bool aInside = da >= 0.0, bInside = db >= 0.0;
    if (!aInside && !bInside) {
        return false;
    }
    if (aInside != bInside) {
        // Only the outside end is overwritten; the other keeps its exact value.
        V* outside = aInside ? b : a;
        const V& inside = aInside ? *a : *b;
        double dIn = aInside ? da : db, dOut = aInside ? db : da;
        *outside = Lerp(inside, *outside, dIn / (dIn - dOut));
    }
    return true;
}

double NearDistance(const ClipVertex& v) { return v.z; }
double FarDistance(const ClipVertex& v) { return double(v.w) - double(v.z); }
double WDistance(const ClipVertex& v) { return double(v.w) - kMinW; }

} // namespace

std::uint32_t HomogeneousOutcode(const ClipVertex& v)
{
    std::uint32_t code = 0;
    // Written as a negated test so that a NaN distance sets the bit. With z = 5 and w = 4 the far
    // distance is -1, which sets kOutFar alone.
    if (!(NearDistance(v) >= 0.0)) {
        code |= kOutNear;
    }
    if (!(FarDistance(v) >= 0.0)) {
        code |= kOutFar;
    }
    if (!(WDistance(v) >= 0.0)) {
        code |= kOutW;
    }
    return code;
}

int ClipPolygonHomogeneous(const ClipVertex* in, int n, ClipVertex* out)
{
    ClipVertex a[kMaxClipVertices], b[kMaxClipVertices];
    n = ClipAgainst(in, n, a, WDistance);
    n = ClipAgainst(a, n, b, NearDistance);
    return ClipAgainst(b, n, out, FarDistance);
}

bool ClipSegmentHomogeneous(ClipVertex* a, ClipVertex* b)
{
    // Stops at the first plane that rejects the whole segment; the ends may already have been
    // moved by then.
    return ClipSegmentAgainst(a, b, WDistance) && ClipSegmentAgainst(a, b, NearDistance) &&
           ClipSegmentAgainst(a, b, FarDistance);
}

bool InsideGuardBand(const ScreenVertex& v, const GuardBand& g)
{
    return v.x >= g.minX && v.x <= g.maxX && v.y >= g.minY && v.y <= g.maxY;
}

int ClipPolygonToGuardBand(const ScreenVertex* in, int n, ScreenVertex* out, const GuardBand& g)
{
    ScreenVertex a[kMaxClipVertices], b[kMaxClipVertices], c[kMaxClipVertices];
    n = ClipAgainst(in, n, a, [&](const ScreenVertex& v) { return double(v.x) - g.minX; });
    // An edge from x = 8000 to 8384 against maxX = 8192 has distances 192 and -192, so it is cut
    // at t = 0.5, x = 8192.
    n = ClipAgainst(a, n, b, [&](const ScreenVertex& v) { return g.maxX - double(v.x); });
    n = ClipAgainst(b, n, c, [&](const ScreenVertex& v) { return double(v.y) - g.minY; });
    return ClipAgainst(c, n, out, [&](const ScreenVertex& v) { return g.maxY - double(v.y); });
}

bool ClipSegmentToGuardBand(ScreenVertex* a, ScreenVertex* b, const GuardBand& g)
{
    return ClipSegmentAgainst(a, b, [&](const ScreenVertex& v) { return double(v.x) - g.minX; }) &&
           ClipSegmentAgainst(a, b, [&](const ScreenVertex& v) { return g.maxX - double(v.x); }) &&
           ClipSegmentAgainst(a, b, [&](const ScreenVertex& v) { return double(v.y) - g.minY; }) &&
           ClipSegmentAgainst(a, b, [&](const ScreenVertex& v) { return g.maxY - double(v.y); });
}
