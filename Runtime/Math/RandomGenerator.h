#pragma once

#include <cstdint>

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"

// Xorshift-128 pseudo-random numbers. A seed fixes the whole sequence of values, vectors and
// rotations, so every helper documents how many draws it takes and in which order. Each user
// (scripts, physics, particles) keeps an instance of its own.
class RandomGenerator
{
public:
    explicit RandomGenerator(uint32_t seed = 0) { SetSeed(seed); }

    // Inline: particle jobs draw several values per particle and step.
    void SetSeed(uint32_t seed)
    {
        constexpr uint32_t kSeedMultiplier = 1812433253u;
        m_X = seed;
        m_Y = m_X * kSeedMultiplier + 1u;
        m_Z = m_Y * kSeedMultiplier + 1u;
        m_W = m_Z * kSeedMultiplier + 1u;
    }
    uint32_t Next()
    {
        const uint32_t t = m_X ^ (m_X << 11);
        m_X = m_Y;
        m_Y = m_Z;
        m_Z = m_W;
        m_W = m_W ^ (m_W >> 19) ^ t ^ (t >> 8);
        return m_W;
    }

    // The state count draws on, as that many Next calls would leave it (for draws nobody reads).
    void Skip(uint64_t count);

    // One draw: the low 23 bits scaled by a factor just above 2^-23, so 1.0 is reachable.
    float GetFloat();
    // One draw; a and b in either order, both ends reachable (u = 0 gives b).
    float RangeFloat(float a, float b);
    // One draw unless the bounds are equal: [a, b) for a < b, (b, a] for b < a.
    int RangeInt(int a, int b);

    Vector2f PointOnUnitCircle();     // one draw
    Vector2f PointInsideUnitCircle(); // two draws
    Vector3f PointOnUnitSphere();     // two draws
    Vector3f PointInsideUnitSphere(); // three draws
    Quaternionf RandomRotation();     // four draws; w >= 0

    uint32_t GetX() const { return m_X; }
    uint32_t GetY() const { return m_Y; }
    uint32_t GetZ() const { return m_Z; }
    uint32_t GetW() const { return m_W; }
    void SetState(uint32_t x, uint32_t y, uint32_t z, uint32_t w)
    {
        m_X = x;
        m_Y = y;
        m_Z = z;
        m_W = w;
    }

private:
    uint32_t m_X = 0;
    uint32_t m_Y = 0;
    uint32_t m_Z = 0;
    uint32_t m_W = 0;
};
