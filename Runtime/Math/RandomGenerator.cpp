#include "Runtime/Math/RandomGenerator.h"

#include <cmath>

namespace
{
constexpr float kUnitScale = 1.192093e-7f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kRotationEpsilon = 0.00001f;
} // namespace

namespace
{
// The generator's 128 bits of state: x and y in the low word, z and w in the high one.
struct State128
{
    uint64_t low;
    uint64_t high;
};

State128 Pack(uint32_t x, uint32_t y, uint32_t z, uint32_t w)
{
    return {x | (static_cast<uint64_t>(y) << 32), z | (static_cast<uint64_t>(w) << 32)};
}

// Each draw is linear over GF(2) in the state: level k holds the images of the 128 unit states
// after 2^k draws, and a state goes 2^k draws on as the sum of the images of its set bits.
struct JumpTable
{
    static constexpr int kLevels = 64;
    State128 columns[kLevels][128];

    static State128 Apply(const State128* matrix, State128 v)
    {
        State128 sum{0, 0};
        for (int j = 0; j < 128; ++j)
        {
            const uint64_t bit = (j < 64 ? v.low >> j : v.high >> (j - 64)) & 1u;
            const uint64_t mask = 0 - bit;
            sum.low ^= matrix[j].low & mask;
            sum.high ^= matrix[j].high & mask;
        }
        return sum;
    }

    JumpTable()
    {
        for (int j = 0; j < 128; ++j)
        {
            const State128 unit = j < 64 ? State128{uint64_t{1} << j, 0} : State128{0, uint64_t{1} << (j - 64)};
            RandomGenerator g;
            g.SetState(static_cast<uint32_t>(unit.low), static_cast<uint32_t>(unit.low >> 32),
                       static_cast<uint32_t>(unit.high), static_cast<uint32_t>(unit.high >> 32));
            g.Next();
            columns[0][j] = Pack(g.GetX(), g.GetY(), g.GetZ(), g.GetW());
        }
        for (int k = 1; k < kLevels; ++k)
            for (int j = 0; j < 128; ++j)
                columns[k][j] = Apply(columns[k - 1], columns[k - 1][j]);
    }
};
} // namespace

void RandomGenerator::Skip(uint64_t count)
{
    // Below this a plain loop is quicker than one level of the table.
    constexpr uint64_t kLoopBelow = 128;
    if (count < kLoopBelow)
    {
        for (uint64_t i = 0; i < count; ++i)
            Next();
        return;
    }
    static const JumpTable table;
    State128 v = Pack(m_X, m_Y, m_Z, m_W);
    for (int k = 0; k < JumpTable::kLevels && count != 0; ++k, count >>= 1)
        if (count & 1u)
            v = JumpTable::Apply(table.columns[k], v);
    SetState(static_cast<uint32_t>(v.low), static_cast<uint32_t>(v.low >> 32), static_cast<uint32_t>(v.high),
             static_cast<uint32_t>(v.high >> 32));
}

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
