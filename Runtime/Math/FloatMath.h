#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

// Single-precision pi; every angle conversion in the engine uses this value, not a double one.
inline constexpr float kPI = 3.1415927f;

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Degrees to radians as (d / 360) * 2 * pi, in that order, so results match the stored data.
inline float Deg2Rad(float degrees)
{
    return degrees / 360.0f * 2.0f * kPI;
}

// No guard: zero gives infinity, negative input NaN.
inline float InvSqrt(float x)
{
    return 1.0f / std::sqrt(x);
}

inline float MoveTowardsFloat(float current, float target, float maxStep)
{
    if (target > current)
        return current + std::min(maxStep, target - current);
    return current - std::min(maxStep, current - target);
}

// Eases in and out between the two values; t is clamped to [0, 1].
inline float SmoothStepLerp(float from, float to, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    const float d = 3.0f * t * t - 2.0f * t * t * t;
    return to * d + from * (1.0f - d);
}
