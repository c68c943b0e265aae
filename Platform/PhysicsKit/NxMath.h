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
    bool operator==(const NxQuat& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
};

// Row-major 3x3 rotation (and scale) matrix.
struct NxMat33
{
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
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
    NxVec3 min;
    NxVec3 max;
};
