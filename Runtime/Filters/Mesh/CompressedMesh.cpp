#include "Runtime/Filters/Mesh/CompressedMesh.h"

#include "Runtime/Math/Quaternionf.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
std::uint32_t BitMask(int bits) { return bits >= 32 ? 0xffffffffu : (1u << bits) - 1u; }

// Appends values least significant bit first; stream bit k is bit k % 8 of byte k / 8.
class BitWriter
{
public:
    explicit BitWriter(PackedByteArray& data) : m_Data(data) {}
    void Write(std::uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++m_Bit)
            if ((value >> i) & 1u)
                m_Data[m_Bit >> 3] |= static_cast<std::uint8_t>(1u << (m_Bit & 7));
    }

private:
    PackedByteArray& m_Data;
    size_t m_Bit = 0;
};

class BitReader
{
public:
    explicit BitReader(const PackedByteArray& data) : m_Data(data) {}
    std::uint32_t Read(int bits)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < bits; ++i, ++m_Bit)
            if ((m_Data[m_Bit >> 3] >> (m_Bit & 7)) & 1u)
                value |= 1u << i;
        return value;
    }
    void Seek(size_t bit) { m_Bit = bit; }

private:
    const PackedByteArray& m_Data;
    size_t m_Bit = 0;
};

size_t PackedByteCount(std::uint32_t items, int bits) { return (static_cast<size_t>(items) * bits + 7) / 8; }

// t in [0, 1] (NaN as 0) to a code of bits bits. Done in double so that 1 × (2^32 − 1) stays in range.
std::uint32_t Quantize(float t, int bits)
{
    if (!(t >= 0.0f))
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    const double mask = static_cast<double>(BitMask(bits));
    return static_cast<std::uint32_t>(std::min(static_cast<double>(t) * mask, mask));
}

int BitsFor(std::uint32_t largest)
{
    int bits = 0;
    while (bits < 32 && (largest >> bits) != 0)
        ++bits;
    return bits;
}

float& QuatComponent(Quaternionf& q, int i) { return i == 0 ? q.x : i == 1 ? q.y : i == 2 ? q.z : q.w; }
float QuatComponent(const Quaternionf& q, int i) { return i == 0 ? q.x : i == 1 ? q.y : i == 2 ? q.z : q.w; }
int QuatComponentBits(int component, int largest) { return component == (largest + 1) % 4 ? 9 : 10; }
} // namespace

void PackedFloatVector::PackFloats(const float* data, int components, int strideBytes, int chunks, int bitSize,
                                   bool adjust)
{
    const auto valueAt = [&](int chunk, int component) {
        const char* base = reinterpret_cast<const char*>(data) + static_cast<ptrdiff_t>(chunk) * strideBytes;
        return reinterpret_cast<const float*>(base)[component];
    };
    float maximum = -std::numeric_limits<float>::infinity();
    float minimum = std::numeric_limits<float>::infinity();
    for (int j = 0; j < chunks; ++j)
        for (int c = 0; c < components; ++c)
        {
            const float v = valueAt(j, c);
            if (v > maximum)
                maximum = v;
            if (v < minimum)
                minimum = v;
        }
    const int count = chunks * components;
    if (count == 0 || !(maximum >= minimum))
        maximum = minimum = 0.0f; // nothing but NaN (or nothing) to pack
    m_Range = maximum - minimum;
    m_Start = minimum;
    if (adjust && m_Range > 0.0f)
        bitSize += static_cast<int>(std::ceil(std::log2(m_Range)));
    m_BitSize = static_cast<std::uint8_t>(std::clamp(bitSize, adjust ? 1 : 0, 32));
    m_NumItems = static_cast<std::uint32_t>(count);
    m_Data.assign(PackedByteCount(m_NumItems, m_BitSize), 0);

    // A zero range packs every value as code 0, which decodes to m_Start.
    const float inverse = m_Range > 0.0f ? 1.0f / m_Range : 0.0f;
    BitWriter writer(m_Data);
    for (int j = 0; j < chunks; ++j)
        for (int c = 0; c < components; ++c)
            writer.Write(Quantize((valueAt(j, c) - m_Start) * inverse, m_BitSize), m_BitSize);
}

void PackedFloatVector::UnpackFloats(float* out, int components, int strideBytes, int firstItem, int chunks) const
{
    if (components <= 0)
        return;
    if (chunks < 0)
        chunks = static_cast<int>(m_NumItems) / components;
    const float inverse = 1.0f / m_Range;
    const float scale = static_cast<float>(BitMask(m_BitSize)) * inverse;
    const bool constant = m_BitSize == 0 || !(m_Range > 0.0f);
    BitReader reader(m_Data);
    reader.Seek(static_cast<size_t>(firstItem) * m_BitSize);
    for (int j = 0; j < chunks; ++j)
    {
        float* chunk = reinterpret_cast<float*>(reinterpret_cast<char*>(out) + static_cast<ptrdiff_t>(j) * strideBytes);
        for (int c = 0; c < components; ++c)
        {
            const std::uint32_t q = reader.Read(m_BitSize);
            chunk[c] = constant ? m_Start : static_cast<float>(q) / scale + m_Start;
        }
    }
}

bool PackedFloatVector::IsConsistent() const
{
    return m_BitSize <= 32 && m_Data.size() >= PackedByteCount(m_NumItems, m_BitSize);
}

void PackedIntVector::PackInts(const std::uint32_t* values, int count)
{
    std::uint32_t largest = 0;
    for (int i = 0; i < count; ++i)
        largest = std::max(largest, values[i]);
    m_BitSize = static_cast<std::uint8_t>(BitsFor(largest));
    m_NumItems = static_cast<std::uint32_t>(count);
    m_Data.assign(PackedByteCount(m_NumItems, m_BitSize), 0);
    BitWriter writer(m_Data);
    for (int i = 0; i < count; ++i)
        writer.Write(values[i], m_BitSize);
}

void PackedIntVector::PackUInt16(const std::uint16_t* values, int count)
{
    std::vector<std::uint32_t> wide(values, values + count);
    PackInts(wide.data(), count);
}

void PackedIntVector::UnpackInts(std::uint32_t* out) const
{
    BitReader reader(m_Data);
    for (std::uint32_t i = 0; i < m_NumItems; ++i)
        out[i] = reader.Read(m_BitSize) & BitMask(m_BitSize);
}

void PackedIntVector::UnpackUInt16(std::uint16_t* out) const
{
    BitReader reader(m_Data);
    for (std::uint32_t i = 0; i < m_NumItems; ++i)
        out[i] = static_cast<std::uint16_t>(reader.Read(m_BitSize) & BitMask(m_BitSize));
}

bool PackedIntVector::IsConsistent() const
{
    return m_BitSize <= 32 && m_Data.size() >= PackedByteCount(m_NumItems, m_BitSize);
}

void PackedQuatVector::PackQuats(const Quaternionf* values, int count)
{
    m_NumItems = static_cast<std::uint32_t>(count);
    m_Data.assign(static_cast<size_t>(count) * 4, 0);
    BitWriter writer(m_Data);
    for (int i = 0; i < count; ++i)
    {
        const Quaternionf& q = values[i];
        int largest = 0;
        for (int c = 1; c < 4; ++c)
            if (std::fabs(QuatComponent(q, c)) > std::fabs(QuatComponent(q, largest)))
                largest = c;
        const std::uint32_t header = static_cast<std::uint32_t>(largest) | (QuatComponent(q, largest) < 0.0f ? 4u : 0u);
        writer.Write(header, 3);
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            const int bits = QuatComponentBits(c, largest);
            writer.Write(Quantize((QuatComponent(q, c) + 1.0f) * 0.5f, bits), bits);
        }
    }
}

void PackedQuatVector::UnpackQuats(Quaternionf* out) const
{
    BitReader reader(m_Data);
    for (std::uint32_t i = 0; i < m_NumItems; ++i)
    {
        const std::uint32_t header = reader.Read(3);
        const int largest = static_cast<int>(header & 3u);
        Quaternionf q;
        float sum = 0.0f;
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            const int bits = QuatComponentBits(c, largest);
            const double code = reader.Read(bits);
            const float v = static_cast<float>(code / (static_cast<double>(BitMask(bits)) * 0.5) - 1.0);
            QuatComponent(q, c) = v;
            sum += v * v;
        }
        // Damaged data can leave no room for the omitted component; it then becomes 0, not NaN.
        const float omitted = std::sqrt(std::max(1.0f - sum, 0.0f));
        QuatComponent(q, largest) = (header & 4u) ? -omitted : omitted;
        // Each quaternion takes 32 bits.
        reader.Seek(static_cast<size_t>(i + 1) * 32);
        out[i] = q;
    }
}

bool PackedQuatVector::IsConsistent() const { return m_Data.size() >= static_cast<size_t>(m_NumItems) * 4; }
