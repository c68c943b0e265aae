#pragma once

#include "Runtime/Math/FloatMath.h"

struct Vector3f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3f() = default;
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    Vector3f& operator+=(const Vector3f& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3f& operator-=(const Vector3f& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }

    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
    static const Vector3f infinityVec;
    static const float infinity;
};

// Constant-initialised, so they hold their values before any code of the engine runs.
inline constexpr Vector3f Vector3f::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3f Vector3f::xAxis{1.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::yAxis{0.0f, 1.0f, 0.0f};
inline constexpr Vector3f Vector3f::zAxis{0.0f, 0.0f, 1.0f};
inline constexpr Vector3f Vector3f::infinityVec{kInfinity, kInfinity, kInfinity};
inline constexpr float Vector3f::infinity = kInfinity;

inline Vector3f operator+(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3f operator-(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3f operator-(const Vector3f& v) { return Vector3f(-v.x, -v.y, -v.z); }
inline Vector3f operator*(const Vector3f& v, float s) { return Vector3f(v.x * s, v.y * s, v.z * s); }
inline Vector3f operator*(float s, const Vector3f& v) { return Vector3f(v.x * s, v.y * s, v.z * s); }
inline Vector3f operator/(const Vector3f& v, float s) { return Vector3f(v.x / s, v.y / s, v.z / s); }

// Componentwise product.
inline Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }

inline float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return std::sqrt(Dot(v, v)); }

// Near-zero components invert to 0, so a flattened axis maps points onto a plane instead of to infinity.
inline float InvertFloatSafe(float x)
{
    return std::fabs(x) > 0.00001f ? 1.0f / x : 0.0f;
}
inline Vector3f InvertVector3Safe(const Vector3f& v)
{
    return Vector3f(InvertFloatSafe(v.x), InvertFloatSafe(v.y), InvertFloatSafe(v.z));
}

// No guard: a zero vector gives NaN.
inline Vector3f NormalizeVector3(const Vector3f& v) { return v / Magnitude(v); }
// The unit vector, or (0, 0, 0) when the length is 1e-5 or less.
inline Vector3f NormalizeVector3OrFallback(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.00001f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}
// The unit vector, or (0, 0, 0) for the zero vector (never NaN).
inline Vector3f NormalizeVector3OrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// A unit vector perpendicular to the unit vector n.
Vector3f OrthoNormalVectorFast(const Vector3f& n);

// Gram-Schmidt with fallbacks for degenerate input; a zero a becomes the x axis.
void OrthoNormalize(Vector3f& a, Vector3f& b);
void OrthoNormalize3(Vector3f& a, Vector3f& b, Vector3f& c);

// Normalises without squaring the raw components, so tiny and huge vectors keep their precision.
// The length of v is outLargest / outFactor; the zero vector gives (0, 1, 0), factor 0, largest 1.
Vector3f NormalizeRobust(const Vector3f& v, float& outFactor, float& outLargest);
Vector3f NormalizeRobustWithInverseLength(const Vector3f& v, float& outInverseLength);

Vector3f MoveTowardsVector3(const Vector3f& current, const Vector3f& target, float maxDistance);

// Spherical interpolation of direction with linear interpolation of length; t is not clamped.
Vector3f SlerpVector3(const Vector3f& a, const Vector3f& b, float t);

Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadians, float maxLengthChange);
