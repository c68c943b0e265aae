#include "Runtime/Math/RandomGenerator.h"

#include <cmath>

namespace
{
constexpr float kUnitScale = 1.192093e-7f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kRotationEpsilon = 0.00001f;
} // namespace

float RandomGenerator::GetFloat()
{
    return static_cast<float>(Next() & 0x7FFFFFu) * kUnitScale;
}

float RandomGenerator::RangeFloat(float a, float b)
{
    float u = GetFloat();
    return a * u + b * (1.0f - u);
}

int RandomGenerator::RangeInt(int a, int b)
{
    // Unsigned difference and remainder: INT_MIN..INT_MAX spans without overflow.
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t ub = static_cast<uint32_t>(b);
    if (a < b)
        return static_cast<int>(ua + Next() % (ub - ua));
    if (b < a)
        return static_cast<int>(ua - Next() % (ua - ub));
    return a;
}

Vector2f RandomGenerator::PointOnUnitCircle()
{
    float angle = RangeFloat(0.0f, kTwoPi);
    return Vector2f(std::cos(angle), std::sin(angle));
}

Vector2f RandomGenerator::PointInsideUnitCircle()
{
    Vector2f point = PointOnUnitCircle();
    return point * std::sqrt(RangeFloat(0.0f, 1.0f));
}

Vector3f RandomGenerator::PointOnUnitSphere()
{
    float z = 1.0f - 2.0f * GetFloat();
    float angle = RangeFloat(0.0f, kTwoPi);
    float r = std::sqrt(1.0f - z * z);
    return Vector3f(r * std::cos(angle), r * std::sin(angle), z);
}

Vector3f RandomGenerator::PointInsideUnitSphere()
{
    Vector3f point = PointOnUnitSphere();
    return point * std::pow(GetFloat(), 0.33333334f);
}

Quaternionf RandomGenerator::RandomRotation()
{
    float x = RangeFloat(-1.0f, 1.0f);
    float y = RangeFloat(-1.0f, 1.0f);
    float z = RangeFloat(-1.0f, 1.0f);
    float w = RangeFloat(-1.0f, 1.0f);
    float length = std::sqrt(x * x + y * y + z * z + w * w);
    if (length < kRotationEpsilon)
        return Quaternionf();
    x /= length;
    y /= length;
    z /= length;
    w /= length;
    if (w < 0.0f)
        return Quaternionf(-x, -y, -z, -w);
    return Quaternionf(x, y, z, w);
}
