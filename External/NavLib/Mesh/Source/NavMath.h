#pragma once

#include <cmath>
#include <cstdint>

// Small helpers on x, y, z float triples (y up) and convex polygons, shared by the navigation
// library. "2D" helpers work in the xz plane. The tolerances are part of the behaviour: link-up,
// ray casts and searches depend on them. Nothing here checks for NaN.

inline float NavSqrt(float x)
{
    return std::sqrt(x);
}

inline void VectorAdd(float* out, const float* a, const float* b)
{
    out[0] = a[0] + b[0];
    out[1] = a[1] + b[1];
    out[2] = a[2] + b[2];
}

inline void VectorSub(float* out, const float* a, const float* b)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

inline void VectorScale(float* out, const float* a, float s)
{
    out[0] = a[0] * s;
    out[1] = a[1] * s;
    out[2] = a[2] * s;
}

// a + b * s
inline void VectorMad(float* out, const float* a, const float* b, float s)
{
    out[0] = a[0] + b[0] * s;
    out[1] = a[1] + b[1] * s;
    out[2] = a[2] + b[2] * s;
}

inline void VectorLerp(float* out, const float* a, const float* b, float t)
{
    out[0] = a[0] + (b[0] - a[0]) * t;
    out[1] = a[1] + (b[1] - a[1]) * t;
    out[2] = a[2] + (b[2] - a[2]) * t;
}

inline void VectorMin(float* inout, const float* v)
{
    inout[0] = v[0] < inout[0] ? v[0] : inout[0];
    inout[1] = v[1] < inout[1] ? v[1] : inout[1];
    inout[2] = v[2] < inout[2] ? v[2] : inout[2];
}

inline void VectorMax(float* inout, const float* v)
{
    inout[0] = v[0] > inout[0] ? v[0] : inout[0];
    inout[1] = v[1] > inout[1] ? v[1] : inout[1];
    inout[2] = v[2] > inout[2] ? v[2] : inout[2];
}

inline void VectorCopy(float* out, const float* a)
{
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
}

inline void VectorSet(float* out, float x, float y, float z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

inline float VectorDot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline float VectorLengthSqr(const float* v)
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

inline float VectorLength(const float* v)
{
    return NavSqrt(VectorLengthSqr(v));
}

inline float VectorDistSqr(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return dx * dx + dy * dy + dz * dz;
}

inline float VectorDist(const float* a, const float* b)
{
    return NavSqrt(VectorDistSqr(a, b));
}

inline float Dist2DSqr(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    return dx * dx + dz * dz;
}

inline float Dist2D(const float* a, const float* b)
{
    return NavSqrt(Dist2DSqr(a, b));
}

// No zero check.
inline void VectorNormalize(float* v)
{
    const float scale = 1.0f / NavSqrt(VectorLengthSqr(v));
    v[0] *= scale;
    v[1] *= scale;
    v[2] *= scale;
}

// Positive when c lies to the left of a -> b as seen from above with x right and z down.
inline float TriArea2D(const float* a, const float* b, const float* c)
{
    return (c[0] - a[0]) * (b[2] - a[2]) - (b[0] - a[0]) * (c[2] - a[2]);
}

// Closer than 1/16384.
inline bool VectorEqual(const float* a, const float* b)
{
    constexpr float kThresholdSqr = 1.0f / (16384.0f * 16384.0f);
    return VectorDistSqr(a, b) < kThresholdSqr;
}

inline std::uint32_t NextPow2(std::uint32_t v)
{
    v--;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    v++;
    return v;
}

inline std::uint32_t Ilog2(std::uint32_t v)
{
    std::uint32_t r = (v > 0xFFFF) << 4;
    v >>= r;
    std::uint32_t shift = (v > 0xFF) << 3;
    v >>= shift;
    r |= shift;
    shift = (v > 0xF) << 2;
    v >>= shift;
    r |= shift;
    shift = (v > 0x3) << 1;
    v >>= shift;
    r |= shift;
    r |= (v >> 1);
    return r;
}

inline float InverseLerpClamped(float x, float a, float b)
{
    const float t = (x - a) / (b - a);
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

inline bool OverlapQuantBounds(const std::uint16_t* amin, const std::uint16_t* amax, const std::uint16_t* bmin,
                               const std::uint16_t* bmax)
{
    return !(amin[0] > bmax[0] || amax[0] < bmin[0] || amin[1] > bmax[1] || amax[1] < bmin[1] || amin[2] > bmax[2] ||
             amax[2] < bmin[2]);
}

inline bool OverlapBounds(const float* amin, const float* amax, const float* bmin, const float* bmax)
{
    return !(amin[0] > bmax[0] || amax[0] < bmin[0] || amin[1] > bmax[1] || amax[1] < bmin[1] || amin[2] > bmax[2] ||
             amax[2] < bmin[2]);
}

float DistancePtSegSqr2D(const float* p, const float* a, const float* b, float& t);
float ClosestParamOnSegment2D(const float* p, const float* a, const float* b);
// Points on an edge are inside.
bool PointInConvexPolygon2D(const float* p, const float* verts, int n);
// Even-odd inside test; dist[j] and t[j] of edge j -> j + 1.
bool DistancePtPolyEdgesSqr(const float* p, const float* verts, int n, float* dist, float* t);
bool IntersectSegmentPoly2D(const float* p0, const float* p1, const float* verts, int n, float& tmin, float& tmax,
                            int& entryEdge, int& exitEdge);
void ClosestPtPointTriangle(float* out, const float* p, const float* a, const float* b, const float* c);
// Accepts points up to 0.0001 (barycentric) outside an edge.
bool ClosestHeightPointTriangle(const float* p, const float* a, const float* b, const float* c, float& h);
// The line's normal and distance as (n.x, d, n.z); false when a and b coincide in xz.
bool LineFromSegment2D(float* out, const float* a, const float* b);
// The parameter t at which start + move * t enters the circle of radius r around p (leaves it
// when start is inside); false when moving away from outside or passing outside.
bool RayCircleParam2D(const float* start, const float* move, const float* p, float r, float& t);
// The first contact parameter (0 .. 1 of the move) of a circle of radius r moved from start to
// end with the segment a b; 0 when it touches already; false when there is none.
bool SweptCircleSegmentContact(const float* a, const float* b, const float* start, const float* end, float r,
                               float& t);
void ProjectPoly2D(const float* axis, const float* verts, int n, float& outMin, float& outMax);
// Touching polygons count as separated.
bool OverlapPolyPoly2D(const float* a, int na, const float* b, int nb);
