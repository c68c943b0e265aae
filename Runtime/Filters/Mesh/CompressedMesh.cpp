#include "Runtime/Filters/Mesh/CompressedMesh.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
std::uint32_t BitMask(int bits) { return bits >= 32 ? 0xffffffffu : (1u << bits) - 1u; }

// Appends values least significant bit first; stream bit k is bit k % 8 of byte k / 8.
class BitWriter
{
public:
    explicit BitWriter(PackedByteArray& data) : m_Data(data) {}
    // Whole bytes at a time: the item's bits shifted into place, OR-ed into the bytes they touch.
    void Write(std::uint32_t value, int bits)
    {
        if (bits <= 0)
            return;
        std::uint64_t chunk = static_cast<std::uint64_t>(value & BitMask(bits)) << (m_Bit & 7);
        for (size_t byte = m_Bit >> 3, end = (m_Bit + bits + 7) >> 3; byte < end; ++byte, chunk >>= 8)
            m_Data[byte] |= static_cast<std::uint8_t>(chunk);
        m_Bit += bits;
    }

private:
    PackedByteArray& m_Data;
    size_t m_Bit = 0;
};

class BitReader
{
public:
    explicit BitReader(const PackedByteArray& data) : m_Data(data.data()), m_Size(data.size()) {}
    // Only the bytes the item touches are read, so a consistent vector is never read past: an item
    // with eight bytes from its first one in the array comes from one word load, the last few
    // byte by byte. Both give the same bits.
    std::uint32_t Read(int bits) { return Read(bits, BitMask(bits)); }
    std::uint32_t Read(int bits, std::uint32_t mask)
    {
        if (bits <= 0)
            return 0;
        const size_t first = m_Bit >> 3;
        std::uint64_t chunk = 0;
        if (std::endian::native == std::endian::little && first + sizeof(chunk) <= m_Size)
            std::memcpy(&chunk, m_Data + first, sizeof(chunk));
        else
            for (size_t byte = (m_Bit + bits + 7) >> 3; byte > first; --byte)
                chunk = (chunk << 8) | m_Data[byte - 1];
        const std::uint32_t value = static_cast<std::uint32_t>(chunk >> (m_Bit & 7)) & mask;
        m_Bit += static_cast<size_t>(bits);
        return value;
    }
    void Seek(size_t bit) { m_Bit = bit; }

private:
    const std::uint8_t* m_Data;
    size_t m_Size;
    size_t m_Bit = 0;
};

size_t PackedByteCount(std::uint32_t items, int bits) { return (static_cast<size_t>(items) * bits + 7) / 8; }

// Widths whose mask a float holds exactly quantise in single precision; wider ones (up to 32
// bits, where 2^32 − 1 leaves the float and int ranges) in double, packing and unpacking alike.
constexpr int kWidestSinglePrecisionBits = 24;

// t in [0, 1] (NaN as 0) to a code of bits bits.
std::uint32_t Quantize(float t, int bits)
{
    if (!(t >= 0.0f))
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    if (bits <= kWidestSinglePrecisionBits)
        return static_cast<std::uint32_t>(t * static_cast<float>(BitMask(bits)));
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
    const auto chunkAt = [out, strideBytes](int j) {
        return reinterpret_cast<float*>(reinterpret_cast<char*>(out) + static_cast<ptrdiff_t>(j) * strideBytes);
    };
    // No bits, or no range, leaves nothing to scale: every item is the start.
    if (m_BitSize == 0 || !(m_Range > 0.0f))
    {
        for (int j = 0; j < chunks; ++j)
            std::fill_n(chunkAt(j), components, m_Start);
        return;
    }
    const float inverse = 1.0f / m_Range;
    const std::uint32_t mask = BitMask(m_BitSize);
    const int bits = m_BitSize;
    BitReader reader(m_Data);
    reader.Seek(static_cast<size_t>(firstItem) * m_BitSize);
    // Codes are gathered a batch at a time and scaled in a loop of their own, which the compiler
    // runs several lanes wide; each lane computes the same quotient as one item at a time would.
    constexpr int kBatch = 64;
    std::uint32_t codes[kBatch] = {};
    float values[kBatch];
    const auto unpack = [&](auto decode) {
        int j = 0, c = 0;
        for (std::int64_t left = static_cast<std::int64_t>(chunks) * components; left > 0; left -= kBatch)
        {
            const int n = static_cast<int>(std::min<std::int64_t>(left, kBatch));
            for (int i = 0; i < n; ++i)
                codes[i] = reader.Read(bits, mask);
            // The whole batch, a fixed count, so the loop needs no scalar tail; the lanes past n
            // are left over from the previous batch and not stored.
            for (int i = 0; i < kBatch; ++i)
                values[i] = decode(codes[i]);
            for (int i = 0; i < n; ++i)
            {
                chunkAt(j)[c] = values[i];
                if (++c == components)
                {
                    c = 0;
                    ++j;
                }
            }
        }
    };
    if (m_BitSize > kWidestSinglePrecisionBits)
    {
        const double wideScale = static_cast<double>(mask) * static_cast<double>(inverse);
        const double start = static_cast<double>(m_Start);
        unpack([wideScale, start](std::uint32_t q) {
            return static_cast<float>(static_cast<double>(q) / wideScale + start);
        });
    }
    else
    {
        const float scale = static_cast<float>(mask) * inverse;
        const float start = m_Start;
        // Codes of at most 24 bits convert through a signed int exactly, and that conversion
        // runs in vector lanes where an unsigned one does not.
        unpack([scale, start](std::uint32_t q) {
            return static_cast<float>(static_cast<std::int32_t>(q)) / scale + start;
        });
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
    const std::uint32_t mask = BitMask(m_BitSize);
    for (std::uint32_t i = 0; i < m_NumItems; ++i)
        out[i] = reader.Read(m_BitSize, mask);
}

void PackedIntVector::UnpackUInt16(std::uint16_t* out) const
{
    BitReader reader(m_Data);
    const std::uint32_t mask = BitMask(m_BitSize);
    for (std::uint32_t i = 0; i < m_NumItems; ++i)
        out[i] = static_cast<std::uint16_t>(reader.Read(m_BitSize, mask));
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

// ---- Compressed meshes ----

namespace
{
constexpr int kPositionBits = 20;
constexpr int kUVBits = 16;
constexpr int kNormalBits = 8;
constexpr int kTangentBits = 8;
constexpr std::uint32_t kWeightSteps = 31;
// A zero-width vector costs no bytes, so its item count alone bounds nothing: allow no more items
// than the longest per-vertex array of the largest mesh holds (four bone indices per vertex).
constexpr std::uint32_t kMaxZeroWidthItems = 4 * Mesh::kMaxVertexCount;

template <class Vector>
bool HoldsItsItems(const Vector& vector)
{
    return vector.IsConsistent() && (vector.m_BitSize != 0 || vector.m_NumItems <= kMaxZeroWidthItems);
}

// A weight code as a float, as q / 31 in double precision; codes 0 to 31 (every one a consistent
// stream holds) come from a table of the same quotients.
float WeightOf(std::uint64_t q)
{
    static constexpr std::array<float, kWeightSteps + 1> kWeights = [] {
        std::array<float, kWeightSteps + 1> table{};
        for (std::uint32_t i = 0; i <= kWeightSteps; ++i)
            table[i] = static_cast<float>(static_cast<double>(i) / kWeightSteps);
        return table;
    }();
    return q <= kWeightSteps ? kWeights[q] : static_cast<float>(static_cast<double>(q) / kWeightSteps);
}

// Walks the weight stream as Decompress fills the skin, straight from the packed bits; without
// Fill it only checks that the stream closes at most vertexCount vertices and has a bone index for
// every slot it fills, and reads no bone index. Bone indices past four per vertex are never looked
// at, whatever the stream claims.
template <bool Fill>
bool WalkSkin(const PackedIntVector& weights, const PackedIntVector& bones, std::uint32_t vertexCount,
              BoneInfluence* skin)
{
    const size_t boneCount = std::min<size_t>(bones.m_NumItems, 4 * static_cast<size_t>(vertexCount));
    BitReader weightReader(weights.m_Data);
    BitReader boneReader(bones.m_Data);
    const int weightBits = weights.m_BitSize;
    const int boneBits = bones.m_BitSize;
    const std::uint32_t weightMask = BitMask(weightBits);
    const std::uint32_t boneMask = BitMask(boneBits);
    std::uint32_t vertex = 0;
    size_t bone = 0;
    int slot = 0;
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < weights.m_NumItems; ++i)
    {
        const std::uint32_t q = weightReader.Read(weightBits, weightMask);
        if (vertex >= vertexCount || bone >= boneCount)
            return false;
        // Bone indices are taken in order, one per slot filled.
        if constexpr (Fill)
        {
            skin[vertex].weight[slot] = WeightOf(q);
            skin[vertex].boneIndex[slot] = static_cast<int>(boneReader.Read(boneBits, boneMask));
        }
        ++bone;
        sum += q;
        if (sum >= kWeightSteps)
        {
            ++vertex;
            slot = 0;
            sum = 0;
        }
        else if (slot == 2)
        {
            // The fourth weight is implied by the other three.
            if (bone >= boneCount)
                return false;
            if constexpr (Fill)
            {
                skin[vertex].weight[3] = WeightOf(kWeightSteps - sum);
                skin[vertex].boneIndex[3] = static_cast<int>(boneReader.Read(boneBits, boneMask));
            }
            ++bone;
            ++vertex;
            slot = 0;
            sum = 0;
        }
        else
            ++slot;
    }
    return true;
}

// z of a unit vector from x and y; a pair outside the unit circle is brought back onto it.
void RebuildZ(float& x, float& y, float& z, bool positive)
{
    const float t = 1.0f - x * x - y * y;
    if (t >= 0.0f)
        z = std::sqrt(t);
    else
    {
        z = 0.0f;
        const float length = std::sqrt(x * x + y * y);
        x /= length;
        y /= length;
    }
    if (!positive)
        z = -z;
}
} // namespace

void CompressedMesh::Compress(const Mesh& mesh, int)
{
    *this = CompressedMesh();
    const VertexData& data = mesh.GetVertexData();
    const std::uint32_t vertexCount = mesh.GetVertexCount();
    const int count = static_cast<int>(vertexCount);

    if (data.HasChannel(kShaderChannelVertex))
    {
        const ChannelInfo& channel = data.GetChannel(kShaderChannelVertex);
        m_Vertices.PackFloats(reinterpret_cast<const float*>(data.GetDataPtr() + channel.offset), 3, channel.stride,
                              count, kPositionBits, false);
    }
    const std::uint32_t indexCount = mesh.GetIndexCount();
    std::vector<std::uint16_t> indices(indexCount);
    if (indexCount != 0)
        std::memcpy(indices.data(), mesh.GetIndexBuffer().data(), indexCount * sizeof(std::uint16_t));
    m_Triangles.PackUInt16(indices.data(), static_cast<int>(indexCount));

    const bool firstUV = data.HasChannel(kShaderChannelTexCoord0);
    const bool secondUV = data.HasChannel(kShaderChannelTexCoord1);
    if (firstUV && secondUV)
    {
        std::vector<Vector2f> both(2 * static_cast<size_t>(vertexCount));
        mesh.GetUV(0, both.data());
        mesh.GetUV(1, both.data() + vertexCount);
        m_UV.PackFloats(&both[0].x, 2, sizeof(Vector2f), 2 * count, kUVBits, true);
    }
    else if (firstUV)
    {
        const ChannelInfo& channel = data.GetChannel(kShaderChannelTexCoord0);
        m_UV.PackFloats(reinterpret_cast<const float*>(data.GetDataPtr() + channel.offset), 2, channel.stride, count,
                        kUVBits, true);
    }
    else if (secondUV)
        ErrorString("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs "
                    "will be dropped.");

    if (data.HasChannel(kShaderChannelNormal))
    {
        std::vector<float> pairs(2 * static_cast<size_t>(vertexCount));
        std::vector<std::uint32_t> signs(vertexCount);
        StrideIterator<Vector3f> it = data.GetVector3Channel(kShaderChannelNormal);
        for (std::uint32_t v = 0; v < vertexCount; ++v, ++it)
        {
            pairs[2 * v] = it->x;
            pairs[2 * v + 1] = it->y;
            signs[v] = it->z > 0.0f ? 1u : 0u;
        }
        m_Normals.PackFloats(pairs.data(), 2, 2 * sizeof(float), count, kNormalBits, false);
        m_NormalSigns.PackInts(signs.data(), count);
    }
    if (data.HasChannel(kShaderChannelTangent))
    {
        std::vector<float> pairs(2 * static_cast<size_t>(vertexCount));
        std::vector<std::uint32_t> signs(2 * static_cast<size_t>(vertexCount));
        StrideIterator<Vector4f> it = data.GetVector4Channel(kShaderChannelTangent);
        for (std::uint32_t v = 0; v < vertexCount; ++v, ++it)
        {
            pairs[2 * v] = it->x;
            pairs[2 * v + 1] = it->y;
            signs[2 * v] = it->z > 0.0f ? 1u : 0u;
            signs[2 * v + 1] = it->w > 0.0f ? 1u : 0u;
        }
        m_Tangents.PackFloats(pairs.data(), 2, 2 * sizeof(float), count, kTangentBits, false);
        m_TangentSigns.PackInts(signs.data(), 2 * count);
    }
    if (data.HasChannel(kShaderChannelColor))
    {
        std::vector<std::uint32_t> words(vertexCount);
        StrideIterator<ColorRGBA32> it = data.GetColorChannel(kShaderChannelColor);
        for (std::uint32_t v = 0; v < vertexCount; ++v, ++it)
            std::memcpy(&words[v], &*it, sizeof(std::uint32_t));
        m_Colors.PackInts(words.data(), count);
    }

    const MeshArray<BoneInfluence>& skin = mesh.GetBoneWeights();
    if (!skin.empty())
    {
        std::vector<std::uint32_t> weights, bones;
        weights.reserve(skin.size() * 3);
        bones.reserve(skin.size() * 4);
        for (const BoneInfluence& influence : skin)
        {
            // Weights are not checked on the way in; outside [0, 1] they would not convert.
            float w[4];
            for (int j = 0; j < 4; ++j)
                w[j] = std::clamp(influence.weight[j], 0.0f, 1.0f);
            const int last = w[3] != 0.0f ? 3 : w[2] != 0.0f ? 2 : w[1] != 0.0f ? 1 : 0;
            std::uint32_t sum = 0;
            int appended = 0;
            for (int j = 0; j < 3 && j <= last && sum <= kWeightSteps - 1; ++j)
            {
                const std::uint32_t q = static_cast<std::uint32_t>(w[j] * static_cast<float>(kWeightSteps));
                weights.push_back(q);
                bones.push_back(static_cast<std::uint32_t>(influence.boneIndex[j]));
                sum += q;
                ++appended;
            }
            if (sum <= kWeightSteps - 1)
            {
                if (appended == 3)
                    bones.push_back(static_cast<std::uint32_t>(influence.boneIndex[3]));
                else
                    weights.back() += kWeightSteps - sum;
            }
        }
        m_Weights.PackInts(weights.data(), static_cast<int>(weights.size()));
        m_BoneIndices.PackInts(bones.data(), static_cast<int>(bones.size()));
    }
}

bool CompressedMesh::IsDecompressible() const
{
    for (const PackedFloatVector* vector : {&m_Vertices, &m_UV, &m_BindPoses, &m_Normals, &m_Tangents})
        if (!HoldsItsItems(*vector))
            return false;
    for (const PackedIntVector* vector :
         {&m_Weights, &m_NormalSigns, &m_TangentSigns, &m_BoneIndices, &m_Triangles, &m_Colors})
        if (!HoldsItsItems(*vector))
            return false;
    if (m_Vertices.m_NumItems % 3 != 0 || m_Vertices.m_NumItems / 3 > Mesh::kMaxVertexCount)
        return false;
    const std::uint32_t v = m_Vertices.m_NumItems / 3;
    const std::uint32_t uv = m_UV.m_NumItems;
    if (uv != 0 && uv != 2 * v && uv != 4 * v)
        return false;
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != 2 * v || m_NormalSigns.m_NumItems != v))
        return false;
    if (m_Tangents.m_NumItems != 0 && (m_Tangents.m_NumItems != 2 * v || m_TangentSigns.m_NumItems != 2 * v))
        return false;
    if (m_Colors.m_NumItems != 0 && m_Colors.m_NumItems != v)
        return false;
    if (m_BindPoses.m_NumItems % 16 != 0)
        return false;
    return m_Weights.m_NumItems == 0 || WalkSkin<false>(m_Weights, m_BoneIndices, v, nullptr);
}

bool CompressedMesh::Decompress(Mesh& mesh) const
{
    if (!IsDecompressible())
        return false;

    mesh.ForgetUpToDate();
    mesh.m_PositionRangeBox.Forget();
    // Every byte is written by the unpack.
    mesh.m_IndexBuffer.resize(static_cast<size_t>(m_Triangles.m_NumItems) * sizeof(std::uint16_t));
    if (m_Triangles.m_NumItems != 0)
        m_Triangles.UnpackUInt16(reinterpret_cast<std::uint16_t*>(mesh.m_IndexBuffer.data()));

    const std::uint32_t vertexCount = m_Vertices.m_NumItems / 3;
    const int count = static_cast<int>(vertexCount);
    std::uint32_t channels = 0;
    if (m_Vertices.m_NumItems != 0)
        channels |= 1u << kShaderChannelVertex;
    if (m_Normals.m_NumItems != 0)
        channels |= 1u << kShaderChannelNormal;
    if (m_UV.m_NumItems != 0)
        channels |= 1u << kShaderChannelTexCoord0;
    if (m_UV.m_NumItems != 0 && m_UV.m_NumItems == 4 * vertexCount)
        channels |= 1u << kShaderChannelTexCoord1;
    if (m_Tangents.m_NumItems != 0)
        channels |= 1u << kShaderChannelTangent;
    if (m_Colors.m_NumItems != 0)
        channels |= 1u << kShaderChannelColor;
    // The skin is rebuilt below; resizing must not carry an old one along.
    mesh.m_Skin.clear();
    mesh.ResizeVertices(vertexCount, channels, nullptr);
    const VertexData& data = mesh.GetVertexData();
    const auto channelFloats = [&data](int channel) {
        return reinterpret_cast<float*>(data.GetDataPtr() + data.GetChannel(channel).offset);
    };

    if (m_Vertices.m_NumItems != 0)
        m_Vertices.UnpackFloats(channelFloats(kShaderChannelVertex), 3,
                                data.GetChannel(kShaderChannelVertex).stride, 0, -1);
    if (m_UV.m_NumItems != 0)
    {
        m_UV.UnpackFloats(channelFloats(kShaderChannelTexCoord0), 2, data.GetChannel(kShaderChannelTexCoord0).stride,
                          0, count);
        if (channels & (1u << kShaderChannelTexCoord1))
            m_UV.UnpackFloats(channelFloats(kShaderChannelTexCoord1), 2,
                              data.GetChannel(kShaderChannelTexCoord1).stride, 2 * count, count);
    }
    if (m_BindPoses.m_NumItems != 0)
    {
        mesh.m_BindPose.resize(m_BindPoses.m_NumItems / 16);
        static_assert(sizeof(Matrix4x4f) == 16 * sizeof(float), "bind poses are unpacked as 16 floats each");
        m_BindPoses.UnpackFloats(reinterpret_cast<float*>(mesh.m_BindPose.data()), 16, sizeof(Matrix4x4f), 0, -1);
    }
    // Normals and tangents: x and y unpacked into the channel, z rebuilt in place from the sign bits.
    if (m_Normals.m_NumItems != 0)
    {
        m_Normals.UnpackFloats(channelFloats(kShaderChannelNormal), 2, data.GetChannel(kShaderChannelNormal).stride,
                               0, -1);
        BitReader signs(m_NormalSigns.m_Data);
        const std::uint32_t mask = BitMask(m_NormalSigns.m_BitSize);
        StrideIterator<Vector3f> it = data.GetVector3Channel(kShaderChannelNormal);
        for (std::uint32_t v = 0; v < vertexCount; ++v, ++it)
        {
            Vector3f& n = *it;
            RebuildZ(n.x, n.y, n.z, signs.Read(m_NormalSigns.m_BitSize, mask) != 0);
        }
    }
    if (m_Tangents.m_NumItems != 0)
    {
        m_Tangents.UnpackFloats(channelFloats(kShaderChannelTangent), 2,
                                data.GetChannel(kShaderChannelTangent).stride, 0, -1);
        BitReader signs(m_TangentSigns.m_Data);
        const std::uint32_t mask = BitMask(m_TangentSigns.m_BitSize);
        StrideIterator<Vector4f> it = data.GetVector4Channel(kShaderChannelTangent);
        for (std::uint32_t v = 0; v < vertexCount; ++v, ++it)
        {
            Vector4f& t = *it;
            RebuildZ(t.x, t.y, t.z, signs.Read(m_TangentSigns.m_BitSize, mask) != 0);
            t.w = signs.Read(m_TangentSigns.m_BitSize, mask) == 1 ? 1.0f : -1.0f;
        }
    }
    if (m_Colors.m_NumItems != 0)
    {
        BitReader words(m_Colors.m_Data);
        const std::uint32_t mask = BitMask(m_Colors.m_BitSize);
        StrideIterator<ColorRGBA32> it = data.GetColorChannel(kShaderChannelColor);
        for (std::uint32_t v = 0; v < vertexCount; ++v, ++it)
        {
            const std::uint32_t word = words.Read(m_Colors.m_BitSize, mask);
            std::memcpy(static_cast<void*>(&*it), &word, sizeof(std::uint32_t));
        }
    }
    if (m_Weights.m_NumItems != 0)
    {
        mesh.m_Skin.assign(vertexCount, BoneInfluence{});
        WalkSkin<true>(m_Weights, m_BoneIndices, vertexCount, mesh.m_Skin.data());
    }
    return true;
}
