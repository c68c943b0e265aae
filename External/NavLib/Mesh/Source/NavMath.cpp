/*
 * Geometry tests for the navigation library, nearly all in the xz plane, with no state between
 * calls. Polygon loops keep j one vertex behind i, starting at n - 1, so edge j runs from vertex j
 * to the next and the closing edge comes first. The swept-circle test builds on the segment
 * distance, line and ray-circle helpers, and the overlap test on projections onto edge normals.
 */
#include "External/NavLib/Mesh/Source/NavMath.h"

float DistancePtSegSqr2D(const float* p, const float* a, const float* b, float& t)
{
    const float pqx = b[0] - a[0];
    const float pqz = b[2] - a[2];
    const float dx0 = p[0] - a[0];
    const float dz0 = p[2] - a[2];
    const float d = pqx * pqx + pqz * pqz;
    // When a and b coincide in xz, t is already 0 and the division is skipped, so the distance is
    // taken to a. Example in (x, z): a (0, 0), b (10, 0), p (12, 5) gives 120 / 100 = 1.2, clamped
    // to 1, and the result 4 + 25 = 29.
    t = pqx * dx0 + pqz * dz0;
    if (d > 0.0f)
        t /= d;
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    const float dx = a[0] + t * pqx - p[0];
    const float dz = a[2] + t * pqz - p[2];
    return dx * dx + dz * dz;
}

float ClosestParamOnSegment2D(const float* p, const float* a, const float* b)
{
    const float abx = b[0] - a[0];
    const float abz = b[2] - a[2];
    const float d = abx * abx + abz * abz;
    if (d <= 0.0f)
        return 0.0f;
    float t = (abx * (p[0] - a[0]) + abz * (p[2] - a[2])) / d;
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// Expects the winding in which TriArea2D(vj, vi, p) is not negative for inner points, such as (0,
// 0), (0, 1), (1, 1), (1, 0) in (x, z).
bool PointInConvexPolygon2D(const float* p, const float* verts, int n)
{
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        if ((p[0] - vj[0]) * (vi[2] - vj[2]) < (p[2] - vj[2]) * (vi[0] - vj[0]))
            return false;
    }
    return true;
}

bool DistancePtPolyEdgesSqr(const float* p, const float* verts, int n, float* dist, float* t)
{
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        // The first comparison passes only edges whose ends lie on different sides of p in z, so
        // the division never meets a zero difference. Crossings on the larger-x side flip the
        // result, whatever the winding.
        if (((vi[2] > p[2]) != (vj[2] > p[2])) && (p[0] < (vj[0] - vi[0]) * (p[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
            inside = !inside;
        dist[j] = DistancePtSegSqr2D(p, vj, vi, t[j]);
    }
    return inside;
}

// Clips the segment against one edge line after another, for the winding PointInConvexPolygon2D
// expects. entryEdge stays -1 when p0 is inside, exitEdge when p1 is.
bool IntersectSegmentPoly2D(const float* p0, const float* p1, const float* verts, int n, float& tmin, float& tmax,
                            int& entryEdge, int& exitEdge)
{
    constexpr float kEpsilon = 1e-8f;
    tmin = 0.0f;
    tmax = 1.0f;
    entryEdge = -1;
    exitEdge = -1;
    const float dirx = p1[0] - p0[0];
    const float dirz = p1[2] - p0[2];
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        const float ex = vi[0] - vj[0];
        const float ez = vi[2] - vj[2];
        // num is positive on the inner side of the edge and den is the rate at which the segment
        // loses it, so a negative den means entering. For a square from 0 to 10 and a segment from
        // (-5, 5) to (15, 5), tmin becomes 5 / 20 = 0.25 and tmax 15 / 20 = 0.75.
        const float num = ez * (p0[0] - vj[0]) - ex * (p0[2] - vj[2]);
        const float den = dirz * ex - dirx * ez;
        if (std::fabs(den) < kEpsilon)
        {
            // Parallel to the edge: outside it misses, inside it says nothing.
            if (num < 0.0f)
                return false;
            continue;
        }
        const float t = num / den;
        if (den < 0.0f)
        {
            if (t > tmin)
            {
                tmin = t;
                entryEdge = j;
                if (tmin > tmax)
                    return false;
            }
        }
        else
        {
            if (t < tmax)
            {
                tmax = t;
                exitEdge = j;
                if (tmax < tmin)
                    return false;
            }
        }
    }
    return true;
}

// Works in 3D and tries the regions in turn: corner a, corner b, edge ab, corner c, edge ac, edge
// bc, then the face. The later tests rely on the earlier ones having returned.
void ClosestPtPointTriangle(float* out, const float* p, const float* a, const float* b, const float* c)
{
    float ab[3], ac[3], ap[3];
    VectorSub(ab, b, a);
    VectorSub(ac, c, a);
    VectorSub(ap, p, a);
    const float d1 = VectorDot(ab, ap);
    const float d2 = VectorDot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
    {
        VectorCopy(out, a);
        return;
    }
    float bp[3];
    VectorSub(bp, p, b);
    const float d3 = VectorDot(ab, bp);
    const float d4 = VectorDot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
    {
        VectorCopy(out, b);
        return;
    }
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
    {
        const float v = d1 / (d1 - d3);
        VectorMad(out, a, ab, v);
        return;
    }
    float cp[3];
    VectorSub(cp, p, c);
    const float d5 = VectorDot(ab, cp);
    const float d6 = VectorDot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
    {
        VectorCopy(out, c);
        return;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
    {
        const float w = d2 / (d2 - d6);
        VectorMad(out, a, ac, w);
        return;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    {
        const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        float bc[3];
        VectorSub(bc, c, b);
        VectorMad(out, b, bc, w);
        return;
    }
    const float denom = 1.0f / (va + vb + vc);
    const float v = vb * denom;
    const float w = vc * denom;
    out[0] = a[0] + ab[0] * v + ac[0] * w;
    out[1] = a[1] + ab[1] * v + ac[1] * w;
    out[2] = a[2] + ab[2] * v + ac[2] * w;
}

bool ClosestHeightPointTriangle(const float* p, const float* a, const float* b, const float* c, float& h)
{
    constexpr float kEpsilon = 0.0001f;
    const float e0x = c[0] - a[0], e0z = c[2] - a[2];
    const float e1x = b[0] - a[0], e1z = b[2] - a[2];
    const float e2x = p[0] - a[0], e2z = p[2] - a[2];
    const float d00 = e0x * e0x + e0z * e0z;
    const float d01 = e0x * e1x + e0z * e1z;
    const float d02 = e0x * e2x + e0z * e2z;
    const float d11 = e1x * e1x + e1z * e1z;
    const float d12 = e1x * e2x + e1z * e2z;
    // A zero determinant (no area in xz) makes this infinite; u and v then turn infinite or NaN
    // and fail the range test, so the result is false.
    const float inverse = 1.0f / (d00 * d11 - d01 * d01);
    const float u = (d11 * d02 - d01 * d12) * inverse;
    const float v = (d00 * d12 - d01 * d02) * inverse;
    if (u >= -kEpsilon && v >= -kEpsilon && (u + v) <= 1.0f + kEpsilon)
    {
        h = a[1] + (c[1] - a[1]) * u + (b[1] - a[1]) * v;
        return true;
    }
    return false;
}

// With a unit normal, n.x * x + d + n.z * z is a point's signed distance: a (0, 2) and b (10, 2)
// give (0, -2, 1), and the point (4, 5) lies at 3.
bool LineFromSegment2D(float* out, const float* a, const float* b)
{
    float nx = a[2] - b[2];
    float nz = b[0] - a[0];
    const float lengthSqr = nx * nx + nz * nz;
    if (lengthSqr <= 0.0f)
        return false;
    const float scale = 1.0f / NavSqrt(lengthSqr);
    nx *= scale;
    nz *= scale;
    out[0] = nx;
    out[1] = -(nx * a[0] + nz * a[2]);
    out[2] = nz;
    return true;
}

void ProjectPoly2D(const float* axis, const float* verts, int n, float& outMin, float& outMax)
{
    // Vertex 0 seeds both ends, so n must be at least 1.
    outMin = outMax = axis[0] * verts[0] + axis[2] * verts[2];
    for (int i = 1; i < n; ++i)
    {
        const float d = axis[0] * verts[i * 3] + axis[2] * verts[i * 3 + 2];
        outMin = d < outMin ? d : outMin;
        outMax = d > outMax ? d : outMax;
    }
}

namespace
{
bool SeparatedOnEdgesOf(const float* edges, int ne, const float* a, int na, const float* b, int nb)
{
    constexpr float kEpsilon = 0.0001f;
    for (int i = 0, j = ne - 1; i < ne; j = i++)
    {
        const float* va = &edges[j * 3];
        const float* vb = &edges[i * 3];
        const float normal[3] = {vb[2] - va[2], 0.0f, -(vb[0] - va[0])};
        float amin, amax, bmin, bmax;
        ProjectPoly2D(normal, a, na, amin, amax);
        ProjectPoly2D(normal, b, nb, bmin, bmax);
        // The normal keeps the edge's length, so kEpsilon is measured in distance times that
        // length.
        if (bmax < amin + kEpsilon || bmin > amax - kEpsilon)
            return true;
    }
    return false;
}
} // namespace

bool OverlapPolyPoly2D(const float* a, int na, const float* b, int nb)
{
    // Convex polygons are apart exactly when an edge normal of one of them separates them, so the
    // edges of both are tried.
    if (SeparatedOnEdgesOf(a, na, a, na, b, nb))
        return false;
    return !SeparatedOnEdgesOf(b, nb, a, na, b, nb);
}

bool RayCircleParam2D(const float* start, const float* move, const float* p, float r, float& t)
{
    const float moveLength = NavSqrt(move[0] * move[0] + move[2] * move[2]);
    if (!(moveLength > 0.0f))
        return false;
    const float dx = p[0] - start[0], dz = p[2] - start[2];
    const float f = (dx * move[0] + dz * move[2]) / moveLength;
    const float g = dx * dx + dz * dz;
    const float rr = r * r;
    if (f < 0.0f && g > rr)
        return false;
    if (rr < g - f * f)
        return false;
    // g - f * f is the squared distance of p from the line of movement, and root is half the
    // chord. With move (10, 0), p at (6, 3) from start and r 5, f is 6, root 4 and t = (6 - 4) /
    // 10 = 0.2.
    const float root = NavSqrt(rr - (g - f * f));
    t = (g > rr ? f - root : f + root) / moveLength;
    return true;
}

bool SweptCircleSegmentContact(const float* a, const float* b, const float* start, const float* end, float r,
                               float& t)
{
    float along;
    if (DistancePtSegSqr2D(start, a, b, along) < r * r + 0.000001f)
    {
        t = 0.0f;
        return true;
    }
    const float move[3] = {end[0] - start[0], 0.0f, end[2] - start[2]};
    if (move[0] * move[0] + move[2] * move[2] < 0.001f * 0.001f)
        return false;
    float line[3];
    if (!LineFromSegment2D(line, a, b))
        return false;
    const float s = line[0] * start[0] + line[2] * start[2] + line[1];
    const float edgeLength = Dist2D(a, b);
    const float* point = nullptr;
    if (std::fabs(s) > r && edgeLength > 0.0f)
    {
        const float k = move[0] * line[0] + move[2] * line[2];
        if (std::fabs(k) < 0.000001f)
            return false;
        // The centre's signed distance at t is s + k * t; t1 solves it for -r, t2 for +r. With s =
        // 5, r = 2, k = -10 they are 0.7 and 0.3, and contact becomes 0.3.
        const float t1 = -(r + s) / k;
        const float t2 = -(s - r) / k;
        float contact = -1.0f;
        if (t1 > 0.0f && t1 <= 1.0f)
            contact = t1;
        if (t2 > 0.0f && t2 < t1)
            contact = t2;
        const float px = start[0] + move[0] * contact, pz = start[2] + move[2] * contact;
        const float ex = b[0] - a[0], ez = b[2] - a[2];
        // Tells where along the segment the centre stands at that moment. Beyond an end, only that
        // corner can be met first, so the ray test decides.
        const float u = ((px - a[0]) * ex + (pz - a[2]) * ez) / (ex * ex + ez * ez);
        if (u >= 0.0f && u <= 1.0f)
        {
            if (contact == -1.0f)
                return false;
            t = contact;
            return true;
        }
        point = u < 0.0f ? a : b;
    }
    else
    {
        // The start is within r of the line but does not touch the segment, so it lies past one
        // end and can only meet the nearer one first.
        point = Dist2DSqr(start, a) <= Dist2DSqr(start, b) ? a : b;
    }
    return RayCircleParam2D(start, move, point, r, t);
}
