/*
 * Holds the vector, quaternion, matrix and pose records the kit passes by value, with the
 * arithmetic that joins them. Vectors are columns multiplied from the right, so in a product the
 * right-hand factor acts first. Default-built rotations and poses are the identity. Nothing here
 * rejects bad numbers; callers ask isFinite beforehand.
 */
#pragma once

#include <cmath>
#include <cstdint>

// The kit's own math records. Engine code converts through NxConversions.h.
struct NxVec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr NxVec3() = default;
    constexpr NxVec3(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    // Exact comparison without tolerance; a vector holding NaN is unequal even to itself.
    bool operator==(const NxVec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const NxVec3& v) const { return !(*this == v); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

struct NxQuat
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr NxQuat() = default;
    constexpr NxQuat(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    // Compares components, not rotations: q and -q turn a point alike yet compare unequal.
    bool operator==(const NxQuat& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
};

// Row-major 3x3 rotation (and scale) matrix.
struct NxMat33
{
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    bool isFinite() const
    {
        for (const auto& row : m)
            for (float v : row)
                if (!std::isfinite(v))
                    return false;
        return true;
    }
};

// Rotation and translation.
struct NxMat34
{
    NxMat33 M;
    NxVec3 t;
};

struct NxRay
{
    NxVec3 orig;
    NxVec3 dir;
};

struct NxSphere
{
    NxVec3 center;
    float radius = 0.0f;
};

// A segment swept by a radius.
struct NxCapsule
{
    NxVec3 p0;
    NxVec3 p1;
    float radius = 0.0f;
};

struct NxBounds3
{
    // A default box is the single point at the origin, so growing one from defaults would keep the
    // origin inside it.
    NxVec3 min;
    NxVec3 max;
};

// Rotations between the kit's forms; the quaternion is taken as unit.
inline NxMat33 NxQuatToMat33(const NxQuat& q)
{
    NxMat33 r;
    // A quarter turn about z, (0, 0, 0.707, 0.707), gives m[0][0] = 0, m[0][1] = -1 and m[1][0] =
    // 1, taking +x to +y.
    r.m[0][0] = 1 - 2 * (q.y * q.y + q.z * q.z);
    r.m[0][1] = 2 * (q.x * q.y - q.w * q.z);
    r.m[0][2] = 2 * (q.x * q.z + q.w * q.y);
    r.m[1][0] = 2 * (q.x * q.y + q.w * q.z);
    r.m[1][1] = 1 - 2 * (q.x * q.x + q.z * q.z);
    r.m[1][2] = 2 * (q.y * q.z - q.w * q.x);
    r.m[2][0] = 2 * (q.x * q.z - q.w * q.y);
    r.m[2][1] = 2 * (q.y * q.z + q.w * q.x);
    r.m[2][2] = 1 - 2 * (q.x * q.x + q.y * q.y);
    return r;
}

// Not renormalised.
inline NxQuat NxMat33ToQuat(const NxMat33& r)
{
    const auto& m = r.m;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    NxQuat q;
    // For a rotation trace + 1 is 4w², so s is 2w. Here s is at least 1, which keeps the division
    // below well away from zero.
    if (trace >= 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f);
        q.w = 0.5f * s;
        const float k = 0.5f / s;
        q.x = (m[2][1] - m[1][2]) * k;
        q.y = (m[0][2] - m[2][0]) * k;
        q.z = (m[1][0] - m[0][1]) * k;
        return q;
    }
    // With a negative trace w may be near zero, so the largest diagonal element picks the
    // component to solve first. A half turn about x has diagonal (1, -1, -1): i = 0, s = 2, x = 1
    // and w = 0.
    int i = 0;
    if (m[1][1] > m[0][0])
        i = 1;
    if (m[2][2] > m[i][i])
        i = 2;
    // j and k3 follow i cyclically (i = 1 gives 2 and 0), which keeps the sign of w right.
    const int j = (i + 1) % 3;
    const int k3 = (j + 1) % 3;
    const float s = std::sqrt(m[i][i] - m[j][j] - m[k3][k3] + 1.0f);
    float v[3];
    v[i] = 0.5f * s;
    const float k = 0.5f / s;
    q.w = (m[k3][j] - m[j][k3]) * k;
    v[j] = (m[j][i] + m[i][j]) * k;
    v[k3] = (m[k3][i] + m[i][k3]) * k;
    q.x = v[0];
    q.y = v[1];
    q.z = v[2];
    return q;
}

inline NxVec3 NxMul(const NxMat33& r, const NxVec3& v)
{
    return NxVec3(r.m[0][0] * v.x + r.m[0][1] * v.y + r.m[0][2] * v.z,
                  r.m[1][0] * v.x + r.m[1][1] * v.y + r.m[1][2] * v.z,
                  r.m[2][0] * v.x + r.m[2][1] * v.y + r.m[2][2] * v.z);
}

inline NxMat33 NxMul(const NxMat33& a, const NxMat33& b)
{
    NxMat33 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

// Applying the result equals applying b, then a; b's translation is therefore turned by a's
// rotation before a's own is added.
inline NxMat34 NxMul(const NxMat34& a, const NxMat34& b)
{
    NxMat34 r;
    r.M = NxMul(a.M, b.M);
    const NxVec3 t = NxMul(a.M, b.t);
    r.t = NxVec3(t.x + a.t.x, t.y + a.t.y, t.z + a.t.z);
    return r;
}

inline NxVec3 NxMul(const NxMat34& pose, const NxVec3& point)
{
    const NxVec3 r = NxMul(pose.M, point);
    return NxVec3(r.x + pose.t.x, r.y + pose.t.y, r.z + pose.t.z);
}

// The inverse of a rigid pose (the rotation transposed).
inline NxMat34 NxInverse(const NxMat34& pose)
{
    NxMat34 inverse;
    // The transpose undoes a pure rotation only; a matrix carrying scale would not be inverted.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            inverse.M.m[i][j] = pose.M.m[j][i];
    // The translation has to be turned back as well as negated: a quarter turn about z with t =
    // (5, 0, 0) gives (0, 5, 0), the point the pose sends to the origin.
    const NxVec3 back = NxMul(inverse.M, pose.t);
    inverse.t = NxVec3(-back.x, -back.y, -back.z);
    return inverse;
}
