#pragma once

#include "Runtime/Math/RandomGenerator.h"
#include "Runtime/Math/Vector3f.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The particle system's draws. They stay in [0, 1): the generator's own float helpers use the
// scripts' scale, which reaches 1.0, and a blend factor or sheet row of exactly 1 would leave
// its range. Each helper's draw count and order are part of the sequence a seed reproduces.

// One draw: the low 23 bits times 2^-23.
inline float RandomFraction(RandomGenerator& random)
{
    return static_cast<float>(random.Next() & 0x7FFFFFu) * (1.0f / 8388608.0f);
}

// One draw; a at f = 1, b at f = 0.
inline float RandomRangeFloat(RandomGenerator& random, float a, float b)
{
    const float f = RandomFraction(random);
    return a * f + b * (1.0f - f);
}

// Three draws, x then y then z, each in (-extent, extent].
inline Vector3f RandomVectorInBox(RandomGenerator& random, const Vector3f& extent)
{
    const float x = RandomRangeFloat(random, -extent.x, extent.x);
    const float y = RandomRangeFloat(random, -extent.y, extent.y);
    const float z = RandomRangeFloat(random, -extent.z, extent.z);
    return Vector3f(x, y, z);
}

// A particle's stored random word read as the fraction it holds.
inline float RandomValueToFloat(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

inline std::uint32_t FloatToRandomValue(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Three blend factors from one stored word: the fraction itself, then two draws of a
// generator seeded with its bits. No generator state is kept per particle.
inline Vector3f GetParticleRandom3(std::uint32_t randomValue)
{
    RandomGenerator random(randomValue);
    const float y = RandomFraction(random);
    const float z = RandomFraction(random);
    return Vector3f(RandomValueToFloat(randomValue), y, z);
}

// Each draw is one fraction of the module's generator, in the order written.
inline Vector3f RandomPointOnUnitSphere(RandomGenerator& random)
{
    const float z = 1.0f - 2.0f * RandomFraction(random);
    const float a = 6.28318530717958647692f * (1.0f - RandomFraction(random));
    const float r = std::sqrt(std::max(1.0f - z * z, 0.0f));
    return Vector3f(r * std::cos(a), r * std::sin(a), z);
}

inline Vector3f RandomPointInsideUnitSphere(RandomGenerator& random)
{
    const Vector3f onSphere = RandomPointOnUnitSphere(random);
    return onSphere * std::cbrt(RandomFraction(random));
}

// a + (next mod (b - a)) for a < b.
inline int RandomRangeInt(RandomGenerator& random, int a, int b)
{
    if (a < b)
        return a + static_cast<int>(random.Next() % static_cast<std::uint32_t>(b - a));
    if (b < a)
        return a - static_cast<int>(random.Next() % static_cast<std::uint32_t>(a - b));
    return a;
}

inline Vector3f RandomBarycentric(RandomGenerator& random)
{
    float u = RandomFraction(random);
    float v = RandomFraction(random);
    if (u + v > 1.0f)
    {
        u = 1.0f - u;
        v = 1.0f - v;
    }
    return Vector3f(u, v, 1.0f - u - v);
}
