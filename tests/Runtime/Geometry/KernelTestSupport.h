#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Math/Matrix4x4f.h"

// Bit patterns a float move through arithmetic registers could change or trap on: signalling
// NaNs, denormals, negative zero, a quiet NaN with payload.
inline constexpr std::uint32_t kFragileFloatBits[] = {0x7f800001u, 0xff800123u, 0x00000001u, 0x807fffffu,
                                                      0x80000000u, 0x7fc0beefu};

class KernelRandom
{
public:
    explicit KernelRandom(std::uint32_t seed) : m_Engine(seed) {}

    float Float(float low = -2.0f, float high = 2.0f) { return std::uniform_real_distribution<float>(low, high)(m_Engine); }
    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_Engine); }
    Matrix4x4f Matrix()
    {
        Matrix4x4f m;
        for (float& f : m.m_Data)
            f = Float();
        return m;
    }
    void Floats(std::uint8_t* p, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const float f = Float();
            std::memcpy(p + 4 * i, &f, 4);
        }
    }
    void FragileWords(std::uint8_t* p, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const std::uint32_t bits = kFragileFloatBits[Int(0, 5)];
            std::memcpy(p + 4 * i, &bits, 4);
        }
    }

private:
    std::mt19937 m_Engine;
};

inline constexpr std::uint8_t kCanary = 0xA5;

// A destination of the given bytes followed by canary bytes.
inline std::vector<std::uint8_t> GuardedKernelBuffer(std::size_t bytes)
{
    return std::vector<std::uint8_t>(bytes + 32, kCanary);
}

inline bool CanaryIntact(const std::vector<std::uint8_t>& buffer, std::size_t from)
{
    for (std::size_t i = from; i < buffer.size(); ++i)
        if (buffer[i] != kCanary)
            return false;
    return true;
}
