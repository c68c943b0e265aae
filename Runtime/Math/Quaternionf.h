#pragma once

#include <cmath>

#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"

// x, y, z, w with w the scalar part. Rotations are kept at unit length, so the conjugate
// serves as the inverse. Default construction gives the identity.
struct Quaternionf
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }
};

// Componentwise arithmetic, as used by interpolation.
inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Quaternionf operator-(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, -q.w); }
inline Quaternionf operator*(const Quaternionf& q, float s) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }
inline Quaternionf operator*(float s, const Quaternionf& q) { return q * s; }
inline Quaternionf operator/(const Quaternionf& q, float s) { return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s); }

inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float SqrMagnitude(const Quaternionf& q) { return Dot(q, q); }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(Dot(q, q)); }

// Normalise by length, no guard: a zero quaternion gives NaN.
inline Quaternionf Normalize(const Quaternionf& q) { return q / Magnitude(q); }
// The identity when the length is below 0.00001.
Quaternionf QuaternionNormalizeSafe(const Quaternionf& q);

inline Quaternionf QuaternionConjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }

// Hamilton product a * b: rotates by b first, then by a.
inline Quaternionf QuaternionMultiply(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                       a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                       a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b) { return QuaternionMultiply(a, b); }

// QuaternionToMatrix3x3(q) * v without building the matrix.
Vector3f RotateVectorByQuaternion(const Quaternionf& q, const Vector3f& v);

Matrix3x3f QuaternionToMatrix3x3(const Quaternionf& q);
// Zero translation, bottom row (0, 0, 0, 1).
Matrix4x4f QuaternionToMatrix4x4(const Quaternionf& q);
// From a rotation matrix; the result is normalised.
Quaternionf MatrixToQuaternion(const Matrix3x3f& m);

Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float radians);
// Euler angles in radians, applied z first, then x, then y: qy * qx * qz, not normalised.
Quaternionf EulerToQuaternion(const Vector3f& euler);
Vector3f QuaternionToEuler(const Quaternionf& q);

// Both vectors of unit length.
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);
// Any lengths; the identity when either is shorter than 0.00001.
Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to);
// False, with out unchanged, for a degenerate view or up.
bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf& out);

// Along the shorter arc, normalised by length.
Quaternionf QuaternionLerp(const Quaternionf& a, const Quaternionf& b, float t);
// Along the shorter arc; t is not clamped and the result is not renormalised.
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);
