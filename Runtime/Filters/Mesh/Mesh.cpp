/*
 * Keeps a mesh's geometry in one vertex block and one 16-bit index buffer cut into consecutive
 * sub-mesh ranges, together with its skin, bounds and device buffers. Setters check their input,
 * release the batch handle, change the arrays and finish in SetChannelsDirty, which raises the
 * dirty flags, drops derived data and tells the linked users. UpdateVBO later uploads what those
 * flags, a lost buffer or newly wanted channels call for, and SetUpToDate records the result for
 * the draw's quick test. Code that changes positions must make m_PositionRangeBox forget, and code
 * that changes the first sub-mesh must call ForgetUpToDate, because both hold copies. Loading
 * fills the same arrays through Transfer, which ends by validating them and resets the mesh when
 * they contradict each other.
 */
#include "Runtime/Filters/Mesh/Mesh.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Geometry/VectorKernels.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Processors that have them run the index and bounds passes 256 bits at a time; the build itself
// assumes no more than SSE2, so those forms are compiled for AVX2 alone and chosen at run time.
#if defined(__x86_64__) && defined(__GNUC__)
#define TOVAK_MESH_AVX2 1
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace
{
// The address and stride are read from the channel's current layout, so the iterator has to be
// taken after FormatVertices or ResizeVertices, not before. An absent channel gives a default
// iterator, which callers detect by testing GetPointer() against null before they index it.
template <class T>
StrideIterator<T> ChannelBegin(const VertexData& data, int channel)
{
    const ChannelInfo& info = data.GetChannel(channel);
    if (!info.IsValid())
        return StrideIterator<T>();
    return StrideIterator<T>(data.GetDataPtr() + info.offset, info.stride);
}

GeometryIntList MakeTempList()
{
    return GeometryIntList(LabelledAllocator<int>(kMemGeometryTemp));
}

struct IndexRange
{
    std::uint32_t lowest = 0;
    std::uint32_t highest = 0;
};

#if defined(TOVAK_MESH_AVX2)
// The function-local static asks the processor once and later calls read the stored answer.
// __builtin_cpu_init fills the table that __builtin_cpu_supports reads, which matters if the first
// call comes from a static constructor.
bool HasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// The minimum starts at all ones and the maximum at zero, so neither can win against a real index
// and a count below 16 works through the tail loop alone. With 20 indices, one wide step takes 0
// to 15 and the tail takes 16 to 19. For a count of zero the result would be inverted (lowest
// 0xFFFFFFFF, highest 0), so the caller must pass at least one index.
[[gnu::target("avx2")]] IndexRange RangeOfAvx2(const std::uint32_t* indices, std::uint32_t count)
{
    // Two running pairs, so that consecutive loads do not wait on one another.
    __m256i low0 = _mm256_set1_epi32(-1);
    __m256i low1 = low0;
    __m256i high0 = _mm256_setzero_si256();
    __m256i high1 = high0;
    std::uint32_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(indices + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(indices + i + 8));
        low0 = _mm256_min_epu32(low0, a);
        high0 = _mm256_max_epu32(high0, a);
        low1 = _mm256_min_epu32(low1, b);
        high1 = _mm256_max_epu32(high1, b);
    }
    // The two running pairs are joined lane by lane, and the eight lanes are then reduced in
    // scalar code. The plain store used here needs the 32-byte alignment of the arrays.
    alignas(32) std::uint32_t lows[8];
    alignas(32) std::uint32_t highs[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lows), _mm256_min_epu32(low0, low1));
    _mm256_store_si256(reinterpret_cast<__m256i*>(highs), _mm256_max_epu32(high0, high1));
    std::uint32_t lowest = lows[0];
    std::uint32_t highest = highs[0];
    for (int k = 1; k < 8; ++k)
    {
        lowest = std::min(lowest, lows[k]);
        highest = std::max(highest, highs[k]);
    }
    for (; i < count; ++i)
    {
        lowest = std::min(lowest, indices[i]);
        highest = std::max(highest, indices[i]);
    }
    return IndexRange{lowest, highest};
}

// Converts whole groups of 16 and returns how many indices it wrote, leaving the rest to the
// caller: for 37 indices it returns 32, and NarrowIndices goes on from there.
[[gnu::target("avx2")]] std::uint32_t NarrowIndicesAvx2(const std::uint32_t* source, std::uint32_t count,
                                                        std::uint16_t* destination)
{
    // Masked to their low halves, the values pack without saturating; the pack works within
    // 128-bit lanes, so the quarters are put back in order after it.
    const __m256i mask = _mm256_set1_epi32(0xFFFF);
    std::uint32_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m256i a = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i)), mask);
        const __m256i b =
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i + 8)), mask);
        // The pack yields the quarters a0-3, b0-3, a4-7, b4-7. The selector 0xD8 picks quarters 0,
        // 2, 1, 3 in that order, which gives a0-7 followed by b0-7, the order of the source.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + i), packed);
    }
    return i;
}
#endif

// Smallest and largest of count > 0 indices, at the source's width. With SSE2 eight indices go
// at a time: biased by the sign bit, unsigned 16-bit values order as signed ones, which the
// instructions compare.
IndexRange RangeOf(const std::uint16_t* indices, std::uint32_t count)
{
    // Element 0 seeds both ends, so the scalar loop starts at 1 unless the SSE2 block below moves
    // i forward. Reading it unconditionally is what makes count > 0 a precondition.
    std::uint32_t lowest = indices[0];
    std::uint32_t highest = indices[0];
    std::uint32_t i = 1;
#if defined(__SSE2__)
    if (count >= 8)
    {
        // Flipping the top bit maps 0 to -32768, 1 to -32767 and 65535 to 32767, so the signed
        // minimum and maximum give the unsigned order. The same XOR undoes the mapping before the
        // lanes are stored.
        const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
        __m128i low = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices)), bias);
        __m128i high = low;
        // The first eight indices already seeded low and high, so the loop starts at 8. It leaves
        // i at the first index it did not take: with 19 indices the vectors cover 0 to 15 and the
        // scalar loop below finishes 16 to 18.
        for (i = 8; i + 8 <= count; i += 8)
        {
            const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i)), bias);
            low = _mm_min_epi16(low, v);
            high = _mm_max_epi16(high, v);
        }
        alignas(16) std::uint16_t lows[8];
        alignas(16) std::uint16_t highs[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lows), _mm_xor_si128(low, bias));
        _mm_store_si128(reinterpret_cast<__m128i*>(highs), _mm_xor_si128(high, bias));
        for (int k = 0; k < 8; ++k)
        {
            lowest = std::min<std::uint32_t>(lowest, lows[k]);
            highest = std::max<std::uint32_t>(highest, highs[k]);
        }
    }
#endif
    for (; i < count; ++i)
    {
        lowest = std::min<std::uint32_t>(lowest, indices[i]);
        highest = std::max<std::uint32_t>(highest, indices[i]);
    }
    return IndexRange{lowest, highest};
}

// Same contract as the 16-bit overload, count > 0 included, but the result has to be exact for
// values above 65535 too: SetIndices compares the highest index with the vertex count before
// narrowing, and a truncated result would let a wide index through.
IndexRange RangeOf(const std::uint32_t* indices, std::uint32_t count)
{
#if defined(TOVAK_MESH_AVX2)
    if (HasAvx2())
        return RangeOfAvx2(indices, count);
#endif
#if defined(__SSE2__)
    // Indices a mesh can use fit in 16 bits: packed to 16 bits they are ranged eight at a time,
    // while an OR of all of them tells whether any is wider, which sends the scan to the exact
    // 32-bit form below.
    if (count >= 8)
    {
        const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
        // Shifting up and arithmetically back sign-extends the low half, so the signed pack has
        // nothing to saturate. For example 40000 (0x9C40) becomes -25536, packs back to 0x9C40,
        // and the bias turns that into 7232, its place in signed order.
        const auto lowHalves = [](__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); };
        __m128i any = _mm_setzero_si128();
        __m128i low = _mm_set1_epi16(0x7FFF);
        __m128i high = _mm_set1_epi16(static_cast<short>(0x8000));
        std::uint32_t i = 0;
        for (; i + 8 <= count; i += 8)
        {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i + 4));
            any = _mm_or_si128(any, _mm_or_si128(a, b));
            const __m128i v = _mm_xor_si128(_mm_packs_epi32(lowHalves(a), lowHalves(b)), bias);
            low = _mm_min_epi16(low, v);
            high = _mm_max_epi16(high, v);
        }
        // The movemask has one bit for each of the 16 bytes, so 0xFFFF means that the upper half
        // of all four lanes of the OR is zero. Otherwise low and high were built from cut-off
        // values (65537 would count as 1), so they are dropped and the scalar scan below starts
        // again from index 0.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(any, 16), _mm_setzero_si128())) == 0xFFFF)
        {
            alignas(16) std::uint16_t lows[8];
            alignas(16) std::uint16_t highs[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(lows), _mm_xor_si128(low, bias));
            _mm_store_si128(reinterpret_cast<__m128i*>(highs), _mm_xor_si128(high, bias));
            std::uint32_t lowest = lows[0];
            std::uint32_t highest = highs[0];
            for (int k = 1; k < 8; ++k)
            {
                lowest = std::min<std::uint32_t>(lowest, lows[k]);
                highest = std::max<std::uint32_t>(highest, highs[k]);
            }
            // The tail was not part of the OR, but it is compared at full 32-bit width, so a wide
            // index among the last seven is still reported with its true value.
            for (; i < count; ++i)
            {
                lowest = std::min(lowest, indices[i]);
                highest = std::max(highest, indices[i]);
            }
            return IndexRange{lowest, highest};
        }
    }
#endif
    std::uint32_t lowest = indices[0];
    std::uint32_t highest = indices[0];
    for (std::uint32_t i = 1; i < count; ++i)
    {
        lowest = std::min(lowest, indices[i]);
        highest = std::max(highest, indices[i]);
    }
    return IndexRange{lowest, highest};
}

// destination[i] = the low 16 bits of source[i].
void NarrowIndices(const std::uint32_t* source, std::uint32_t count, std::uint16_t* destination)
{
    // The counter is handed from one form to the next, each taking up where the last one stopped.
    // With AVX2 and 29 indices, the first form writes 16, the SSE2 loop 8 more and the scalar loop
    // the last 5. Upper halves are dropped without a check; SetIndices has compared the highest
    // index with the vertex count before it calls this.
    std::uint32_t i = 0;
#if defined(TOVAK_MESH_AVX2)
    if (HasAvx2())
        i = NarrowIndicesAvx2(source, count, destination);
#endif
#if defined(__SSE2__)
    // Each 32-bit value sign-extended from its low half packs back to that half without saturating.
    for (; i + 8 <= count; i += 8)
    {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 4));
        a = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
        b = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), _mm_packs_epi32(a, b));
    }
#endif
    for (; i < count; ++i)
        destination[i] = static_cast<std::uint16_t>(source[i]);
}

// The box of the positions that count > 0 indices name, grown in several running boxes (index i
// into box i mod their count) so that consecutive steps do not wait on one another, then merged
// min with min and max with max. Every comparison keeps the running value unless the position is
// strictly beyond it, as MinMaxAABB::Encapsulate does, so NaN coordinates are passed over; with
// SSE a position is one 16-byte load, its fourth lane (the next bytes of the block, or the
// block's padding) ignored, and four boxes are grown.
#if defined(TOVAK_MESH_AVX2)
// The same box with two positions to a 256-bit register (one in each half) and four registers
// grown, eight indices a step; the operand order keeps the running value against NaN as above.
[[gnu::target("avx2"), gnu::always_inline]] inline __m128 PositionAt(const std::uint8_t* positions, int stride,
                                                                     std::uint16_t index)
{
    // The unaligned load is needed because a 12-byte stride puts vertex 1 at byte 12, off a
    // 16-byte boundary. Index and stride are multiplied as ptrdiff_t so that the offset is
    // computed at pointer width.
    return _mm_loadu_ps(reinterpret_cast<const float*>(positions + static_cast<std::ptrdiff_t>(index) * stride));
}

// Two positions in the halves of one register. Inlined, as no 256-bit value may cross a call
// from code built for SSE2.
#define PositionPair(positions, stride, first, second)                                                 \
    _mm256_insertf128_ps(_mm256_castps128_ps256(PositionAt(positions, stride, first)),                \
                         PositionAt(positions, stride, second), 1)

// kStride 0 reads the stride from the argument; a positions-only stream (12 bytes) is
// instantiated with its stride known, so that an address takes a shift-and-add, not a multiply.
template <int kStride>
[[gnu::target("avx2")]] MinMaxAABB BoxOfIndexedPositionsAvx2(const std::uint8_t* positions, int givenStride,
                                                             const std::uint16_t* indices, std::uint32_t count)
{
    // With a non-zero kStride this is a compile-time constant and givenStride is ignored, so an
    // instantiation must only be used for streams that really have that stride.
    const int stride = kStride != 0 ? kStride : givenStride;
    // Starting at plus infinity for the minimum and minus infinity for the maximum lets the first
    // real coordinate replace both. A register that receives no position, as happens with fewer
    // than eight indices, stays neutral in the merge.
    __m256 low0 = _mm256_set1_ps(kInfinity);
    __m256 low1 = low0, low2 = low0, low3 = low0;
    __m256 high0 = _mm256_set1_ps(-kInfinity);
    __m256 high1 = high0, high2 = high0, high3 = high0;
    const std::uint16_t* index = indices;
    const std::uint16_t* const end = indices + count;
    for (; end - index >= 8; index += 8)
    {
        // Written out: a loop over the four would keep them in memory.
        const __m256 p0 = PositionPair(positions, stride, index[0], index[1]);
        const __m256 p1 = PositionPair(positions, stride, index[2], index[3]);
        const __m256 p2 = PositionPair(positions, stride, index[4], index[5]);
        const __m256 p3 = PositionPair(positions, stride, index[6], index[7]);
        // The minimum and maximum instructions return their second operand when either one is NaN.
        // With the position first and the running value second, min(NaN, 2) stays 2; with the
        // operands swapped, one bad coordinate would spoil the box from then on.
        low0 = _mm256_min_ps(p0, low0);
        high0 = _mm256_max_ps(p0, high0);
        low1 = _mm256_min_ps(p1, low1);
        high1 = _mm256_max_ps(p1, high1);
        low2 = _mm256_min_ps(p2, low2);
        high2 = _mm256_max_ps(p2, high2);
        low3 = _mm256_min_ps(p3, low3);
        high3 = _mm256_max_ps(p3, high3);
    }
    const __m256 low8 = _mm256_min_ps(_mm256_min_ps(low3, low2), _mm256_min_ps(low1, low0));
    const __m256 high8 = _mm256_max_ps(_mm256_max_ps(high3, high2), _mm256_max_ps(high1, high0));
    // The upper half is folded onto the lower one, as both hold positions in the same lane order.
    // Up to seven remaining indices then grow this single 128-bit pair one position at a time.
    __m128 low4 = _mm_min_ps(_mm256_extractf128_ps(low8, 1), _mm256_castps256_ps128(low8));
    __m128 high4 = _mm_max_ps(_mm256_extractf128_ps(high8, 1), _mm256_castps256_ps128(high8));
    for (; index != end; ++index)
    {
        const __m128 p = PositionAt(positions, stride, *index);
        low4 = _mm_min_ps(p, low4);
        high4 = _mm_max_ps(p, high4);
    }
    alignas(16) float lowest[4];
    alignas(16) float highest[4];
    _mm_store_ps(lowest, low4);
    _mm_store_ps(highest, high4);
    MinMaxAABB box;
    box.m_Min = Vector3f(lowest[0], lowest[1], lowest[2]);
    box.m_Max = Vector3f(highest[0], highest[1], highest[2]);
    return box;
}
#undef PositionPair
#endif

// Picks the widest form the processor supports. The stride test selects the instantiation for
// tightly packed positions; other strides go to the general one. All forms expect indices below
// the vertex count, since none of them checks an address before loading from it.
MinMaxAABB BoxOfIndexedPositions(const std::uint8_t* positions, int stride, const std::uint16_t* indices,
                                 std::uint32_t count)
{
#if defined(TOVAK_MESH_AVX2)
    if (HasAvx2())
        return stride == static_cast<int>(sizeof(Vector3f))
                   ? BoxOfIndexedPositionsAvx2<sizeof(Vector3f)>(positions, stride, indices, count)
                   : BoxOfIndexedPositionsAvx2<0>(positions, stride, indices, count);
#endif
    MinMaxAABB box;
#if defined(__SSE2__)
    const auto at = [&](std::uint16_t index) {
        return _mm_loadu_ps(reinterpret_cast<const float*>(positions + static_cast<std::ptrdiff_t>(index) * stride));
    };
    __m128 low[4];
    __m128 high[4];
    for (int k = 0; k < 4; ++k)
    {
        low[k] = _mm_set1_ps(kInfinity);
        high[k] = _mm_set1_ps(-kInfinity);
    }
    // A pointer, not a 32-bit position that may wrap, so that the four loads share one address.
    const std::uint16_t* index = indices;
    const std::uint16_t* const end = indices + count;
    for (; end - index >= 4; index += 4)
    {
        const __m128 p0 = at(index[0]);
        const __m128 p1 = at(index[1]);
        const __m128 p2 = at(index[2]);
        const __m128 p3 = at(index[3]);
        low[0] = _mm_min_ps(p0, low[0]);
        high[0] = _mm_max_ps(p0, high[0]);
        low[1] = _mm_min_ps(p1, low[1]);
        high[1] = _mm_max_ps(p1, high[1]);
        low[2] = _mm_min_ps(p2, low[2]);
        high[2] = _mm_max_ps(p2, high[2]);
        low[3] = _mm_min_ps(p3, low[3]);
        high[3] = _mm_max_ps(p3, high[3]);
    }
    // Fewer than four indices are left here, so k stays within the four boxes. It does not matter
    // which box takes which position, because all of them are merged next.
    for (int k = 0; index != end; ++index, ++k)
    {
        const __m128 p = at(*index);
        low[k] = _mm_min_ps(p, low[k]);
        high[k] = _mm_max_ps(p, high[k]);
    }
    alignas(16) float lowest[4];
    alignas(16) float highest[4];
    _mm_store_ps(lowest, _mm_min_ps(_mm_min_ps(low[3], low[2]), _mm_min_ps(low[1], low[0])));
    _mm_store_ps(highest, _mm_max_ps(_mm_max_ps(high[3], high[2]), _mm_max_ps(high[1], high[0])));
    box.m_Min = Vector3f(lowest[0], lowest[1], lowest[2]);
    box.m_Max = Vector3f(highest[0], highest[1], highest[2]);
#else
    // The iterator is built from a non-const pointer, hence the cast, but its element type stays
    // const and the positions are only read.
    const StrideIterator<const Vector3f> it(const_cast<std::uint8_t*>(positions), stride);
    MinMaxAABB even;
    MinMaxAABB odd;
    std::uint32_t i = 0;
    for (; i + 2 <= count; i += 2)
    {
        even.Encapsulate(it[indices[i]]);
        odd.Encapsulate(it[indices[i + 1]]);
    }
    // An odd count leaves one index over, which goes to the even box: of three indices, 0 and 2
    // grow even and 1 grows odd.
    if (i < count)
        even.Encapsulate(it[indices[i]]);
    box.m_Min = Vector3f(std::min(even.m_Min.x, odd.m_Min.x), std::min(even.m_Min.y, odd.m_Min.y),
                         std::min(even.m_Min.z, odd.m_Min.z));
    box.m_Max = Vector3f(std::max(even.m_Max.x, odd.m_Max.x), std::max(even.m_Max.y, odd.m_Max.y),
                         std::max(even.m_Max.z, odd.m_Max.z));
#endif
    return box;
}

// count values into a channel: one block copy when its values lie back to back, else one value
// per stride.
template <class T>
void CopyIntoChannel(StrideIterator<T> it, const T* data, std::uint32_t count)
{
    // Leaving early on zero keeps null pointers away from memcpy, where they are undefined even
    // for a size of zero. An empty mesh can get here with no vertex block at all.
    if (count == 0)
        return;
    // A stride equal to the value size means that no other channel lies between the values, so one
    // copy overwrites nothing else. In an interleaved stream the same copy would run over the
    // neighbouring channels, so there each value is written at its own stride.
    if (it.GetStride() == static_cast<int>(sizeof(T)))
    {
        std::memcpy(it.GetPointer(), data, static_cast<std::size_t>(count) * sizeof(T));
        return;
    }
    for (std::uint32_t v = 0; v < count; ++v)
        it[static_cast<int>(v)] = data[v];
}

// Channel masks have one bit per channel number, so channel 3 is 8. The number has to lie in 0 to
// 31, as a wider shift is undefined.
constexpr std::uint32_t Bit(int channel)
{
    return 1u << channel;
}
} // namespace

Mesh::Mesh(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_IndexBuffer(LabelledAllocator<std::uint8_t>(kMemVertexData)),
      m_BindPose(LabelledAllocator<Matrix4x4f>(kMemGeometry)),
      m_CachedBonesBounds(LabelledAllocator<MinMaxAABB>(kMemGeometry)),
      m_Skin(LabelledAllocator<BoneInfluence>(kMemGeometry)),
      m_CachedSkin2(LabelledAllocator<BoneInfluence2>(kMemGeometry)), m_CachedSkin1(LabelledAllocator<int>(kMemGeometry)),
      m_SubMeshes(LabelledAllocator<SubMesh>(kMemGeometry))
{
    // A new mesh has one empty sub-mesh, so SetIndices for sub-mesh 0 passes its bounds check
    // without a prior SetSubMeshCount. Clear and ResetToNewMesh restore the same state.
    m_SubMeshes.emplace_back();
}

Mesh::~Mesh()
{
    // Users are told first, while the mesh still has its arrays and device buffer, since their
    // handlers may read them. The lists are cleared further down because each notification puts
    // its users back into them.
    ReleaseBatchHandle();
    NotifyObjectUsers(kOnDidModifyMeshDelete);
    NotifyIntermediateUsers(0);
    if (m_VBO != nullptr)
    {
        // The buffer was given the address of a field inside this mesh in AfterLoad. The mark is
        // withdrawn before the buffer is deleted, so that the device side keeps no pointer into an
        // object that is going away.
        m_VBO->ReleaseLossMark(&m_DrawState.staleChannels);
        GetGfxDevice().DeleteVBO(m_VBO);
        m_VBO = nullptr;
        ForgetUpToDate();
    }
    m_ObjectUsers.Clear();
    m_IntermediateUsers.Clear();
    m_CollisionMesh.Release();
}

void Mesh::AfterLoadOnLoadingThread()
{
    m_CollisionMesh.CookOnLoadingThread(*this);
}

void Mesh::AfterLoad(int mode)
{
    // Without a graphics device m_VBO stays null, and UpdateVBO then returns null instead of
    // uploading. The null test also lets AfterLoad run again on a mesh that already has its
    // buffer.
    if (m_VBO == nullptr && IsGfxDevice())
    {
        m_VBO = GetGfxDevice().CreateVBO();
        if (m_VBO != nullptr)
            m_VBO->SetLossMark(&m_DrawState.staleChannels);
    }
    // Skin caches and collision data are renewed before the buffer is asked for with the full set
    // of channels the mesh has. The missing mask is needed for the call alone and is not looked
    // at.
    ClearSkinCache();
    m_CollisionMesh.AfterLoad(mode);
    std::uint32_t missing = 0;
    GetVBO(GetAvailableChannels(), missing);
}

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    // A mesh rebuilt every frame notifies several times per rebuild, mostly with no user.
    if (m_ObjectUsers.IsEmpty())
        return;
    // Each user goes back into the list before it is called, so a handler may unlink itself or
    // any other user without breaking the walk.
    LinkedList<Tovak::Component> pending;
    // The nodes move to a local list, and each goes back into the member list just before its
    // handler runs; that move is what shrinks pending and ends the loop. A user linked by a
    // handler lands in the member list and is therefore not called in this round.
    pending.AppendAll(m_ObjectUsers);
    while (!pending.IsEmpty())
    {
        LinkedListElement<Tovak::Component>& node = *pending.begin().GetNode();
        m_ObjectUsers.PushBack(node);
        MessageData data;
        SendMessageToComponent(*node.GetData(), message, data);
    }
}

// Mode 0 reports that the mesh is being destroyed, any other value that its bounds changed. The
// walk is that of NotifyObjectUsers, so a renderer may unlink itself from inside its callback.
void Mesh::NotifyIntermediateUsers(int mode)
{
    if (m_IntermediateUsers.IsEmpty())
        return;
    LinkedList<IntermediateRenderer> pending;
    pending.AppendAll(m_IntermediateUsers);
    while (!pending.IsEmpty())
    {
        LinkedListElement<IntermediateRenderer>& node = *pending.begin().GetNode();
        m_IntermediateUsers.PushBack(node);
        if (mode == 0)
            node.GetData()->OnMeshDestroyed();
        else
            node.GetData()->OnMeshBoundsChanged();
    }
}

// Called before the geometry changes, so that the device does not go on using a batch made from
// the old data. The flag makes repeated calls cheap: SetVertices releases the handle, and the
// FormatVertices call inside it finds nothing left to do.
void Mesh::ReleaseBatchHandle()
{
    if (!m_BatchHandleHeld)
        return;
    GetGfxDevice().DeviceHookD(m_BatchHandle);
    m_BatchHandleHeld = false;
}

// Empty vectors and a maximum of -1 both mean "not computed yet". The minimum bone index needs no
// marker of its own, because GetMaxBoneIndex fills the two together.
void Mesh::ClearSkinCache()
{
    m_CachedBonesBounds.clear();
    m_CachedSkin2.clear();
    m_CachedSkin1.clear();
    m_MaxBoneIndex = -1;
}

// ---- Channels ----

std::uint32_t Mesh::FormatVertices(std::uint32_t channels)
{
    const std::uint32_t current = GetAvailableChannels();
    // Channels are added here and none is dropped: with 0b0001 present and 0b0101 asked for,
    // 0b0100 is added and returned. The new channel's values are not set, so the caller has to
    // fill it, by copying or with InitChannelsToDefault.
    const std::uint32_t added = channels & ~current;
    if (added == 0)
        return 0;
    ReleaseBatchHandle();
    m_PositionRangeBox.Forget();
    m_VertexData.Resize(GetVertexCount(), current | added, nullptr);
    NotifyObjectUsers(kOnDidModifyMesh);
    return added;
}

std::uint32_t Mesh::ResizeVertices(std::uint32_t count, std::uint32_t channels, const StreamInfo* layout)
{
    // Unlike FormatVertices, this makes the mesh hold exactly the given channels, so one left out
    // of the mask is dropped. The old mask is read before the resize, because the return value
    // names the channels that are new and still need values.
    const std::uint32_t old = GetAvailableChannels();
    // Even when nothing is resized: callers write the positions through the block afterwards.
    m_PositionRangeBox.Forget();
    if (channels != old || count != GetVertexCount())
    {
        ReleaseBatchHandle();
        m_VertexData.Resize(count, channels, layout);
        // A skin that is present follows the vertex count, since ValidateAfterRead rejects a mesh
        // whose skin has another size. Added vertices get a default influence; a mesh without a
        // skin stays without one.
        if (!m_Skin.empty())
            m_Skin.resize(count, BoneInfluence{});
    }
    return channels & ~old;
}

void Mesh::InitChannelsToDefault(std::uint32_t begin, std::uint32_t count, std::uint32_t channels)
{
    // The range is cut at the vertex count, and channels the mesh lacks are dropped from the mask,
    // so callers may ask for more than exists. Nothing is marked dirty here; that is left to the
    // caller.
    const std::uint32_t end = std::min(begin + count, GetVertexCount());
    channels &= GetAvailableChannels();
    if (channels & Bit(kShaderChannelVertex))
    {
        m_PositionRangeBox.Forget();
        StrideIterator<Vector3f> it = ChannelBegin<Vector3f>(m_VertexData, kShaderChannelVertex);
        for (std::uint32_t v = begin; v < end; ++v)
            it[static_cast<int>(v)] = Vector3f(0.0f, 0.0f, 0.0f);
    }
    if (channels & Bit(kShaderChannelNormal))
    {
        StrideIterator<Vector3f> it = ChannelBegin<Vector3f>(m_VertexData, kShaderChannelNormal);
        for (std::uint32_t v = begin; v < end; ++v)
            it[static_cast<int>(v)] = Vector3f(0.0f, 0.0f, 0.0f);
    }
    if (channels & Bit(kShaderChannelColor))
    {
        StrideIterator<ColorRGBA32> it = ChannelBegin<ColorRGBA32>(m_VertexData, kShaderChannelColor);
        for (std::uint32_t v = begin; v < end; ++v)
            it[static_cast<int>(v)] = ColorRGBA32(255, 255, 255, 255);
    }
    if (channels & Bit(kShaderChannelTexCoord0))
    {
        StrideIterator<Vector2f> it = ChannelBegin<Vector2f>(m_VertexData, kShaderChannelTexCoord0);
        for (std::uint32_t v = begin; v < end; ++v)
            it[static_cast<int>(v)] = Vector2f(0.0f, 0.0f);
    }
    if (channels & Bit(kShaderChannelTexCoord1))
    {
        // The second UV set starts as a copy of the first, or as zero when there is none. It has
        // to come after the first set's block: if both are being initialised, the first already
        // holds its zeros and no leftover bytes are copied.
        StrideIterator<Vector2f> it = ChannelBegin<Vector2f>(m_VertexData, kShaderChannelTexCoord1);
        StrideIterator<Vector2f> uv0 = ChannelBegin<Vector2f>(m_VertexData, kShaderChannelTexCoord0);
        for (std::uint32_t v = begin; v < end; ++v)
            it[static_cast<int>(v)] = uv0.GetPointer() != nullptr ? uv0[static_cast<int>(v)] : Vector2f(0.0f, 0.0f);
    }
    if (channels & Bit(kShaderChannelTangent))
    {
        StrideIterator<Vector4f> it = ChannelBegin<Vector4f>(m_VertexData, kShaderChannelTangent);
        for (std::uint32_t v = begin; v < end; ++v)
            it[static_cast<int>(v)] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void Mesh::SetChannelsDirty(std::uint32_t channels, bool indicesChanged)
{
    // The flags gather over several changes until UpdateVBO clears them. A call with no channels
    // and no index change raises no flag and just tells the users, which is how SetBoneWeights
    // reports a new skin.
    if (channels != 0)
        m_VerticesDirty = true;
    if (indicesChanged)
        m_IndicesDirty = true;
    if (channels != 0 || indicesChanged)
        ForgetUpToDate();
    if (channels & Bit(kShaderChannelVertex))
        m_PositionRangeBox.Forget();
    // Collision data depends on positions and indices, and the bone boxes on positions, so
    // normals, colours or UVs leave both alone.
    if ((channels & Bit(kShaderChannelVertex)) || indicesChanged)
    {
        m_CollisionMesh.SetDirty();
        m_CachedBonesBounds.clear();
    }
    NotifyObjectUsers(kOnDidModifyMesh);
}

// The shared path of the channel setters: check the count, add the channel if needed, copy, mark
// dirty. A wrong count returns false before the channel or the dirty flags are touched, so a
// failed call keeps the old values. Vertices must be set first, as the count is compared with
// theirs.
template <class T>
bool Mesh::SetChannel(int channel, const char* name, const T* data, std::uint32_t count)
{
    ReleaseBatchHandle();
    if (data != nullptr && count != 0)
    {
        if (count != GetVertexCount())
        {
            ErrorString(FormatString("Mesh.%s is out of bounds. The supplied array needs to be the same size as the "
                                     "Mesh.vertices array.",
                                     name)
                            .c_str());
            return false;
        }
        // The channel has to exist before its address is taken, and adding it can lay the whole
        // block out anew. That is why ChannelBegin is called after this line.
        FormatVertices(GetAvailableChannels() | Bit(channel));
        CopyIntoChannel(ChannelBegin<T>(m_VertexData, channel), data, count);
    }
    // Without data the channel is kept as it is.
    SetChannelsDirty(Bit(channel), false);
    return true;
}

void Mesh::SetNormals(const Vector3f* normals, std::uint32_t count)
{
    SetChannel(kShaderChannelNormal, "normals", normals, count);
}

void Mesh::SetTangents(const Vector4f* tangents, std::uint32_t count)
{
    SetChannel(kShaderChannelTangent, "tangents", tangents, count);
}

// Index 0 is the first UV set and 1 the second; another index changes nothing and tells nobody.
void Mesh::SetUV(int index, const Vector2f* uvs, std::uint32_t count)
{
    if (index == 0)
        SetChannel(kShaderChannelTexCoord0, "uv", uvs, count);
    else if (index == 1)
        SetChannel(kShaderChannelTexCoord1, "uv2", uvs, count);
}

void Mesh::SetColors32(const ColorRGBA32* colors, std::uint32_t count)
{
    // While the stored colours are in device order, new ones must go in the same way, or the block
    // would mix two orders. The caller's array is const, so the conversion is done in a temporary
    // copy.
    if (m_ColorsInDeviceOrder && colors != nullptr && count != 0)
    {
        MeshArray<ColorRGBA32> converted{LabelledAllocator<ColorRGBA32>(kMemGeometryTemp)};
        converted.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            converted.push_back(ConvertColorToDeviceOrder(colors[i]));
        SetChannel(kShaderChannelColor, "colors", converted.data(), count);
        return;
    }
    SetChannel(kShaderChannelColor, "colors", colors, count);
}

void Mesh::SetColors(const ColorRGBAf* colors, std::uint32_t count)
{
    // Null or empty input goes straight to SetChannel, which keeps the present colours but still
    // marks the channel dirty. Other input is reduced to 8 bits per component and passed to
    // SetColors32, so the device order is handled in one place.
    if (colors == nullptr || count == 0)
    {
        SetChannel<ColorRGBA32>(kShaderChannelColor, "colors", nullptr, 0);
        return;
    }
    MeshArray<ColorRGBA32> converted{LabelledAllocator<ColorRGBA32>(kMemGeometryTemp)};
    converted.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        converted.push_back(ColorRGBA32(colors[i]));
    SetColors32(converted.data(), count);
}

// out needs room for three floats per vertex: vertex 2 fills out[6] to out[8]. If the mesh has no
// positions, out is left as it was, so a caller that needs defined values must preset it.
void Mesh::GetVertices(float* out) const
{
    StrideIterator<Vector3f> it = ChannelBegin<Vector3f>(m_VertexData, kShaderChannelVertex);
    if (it.GetPointer() == nullptr)
        return;
    for (std::uint32_t v = 0; v < GetVertexCount(); ++v)
    {
        const Vector3f& p = it[static_cast<int>(v)];
        out[3 * v] = p.x;
        out[3 * v + 1] = p.y;
        out[3 * v + 2] = p.z;
    }
}

void Mesh::GetNormals(Vector3f* out) const
{
    StrideIterator<Vector3f> it = ChannelBegin<Vector3f>(m_VertexData, kShaderChannelNormal);
    if (it.GetPointer() != nullptr)
        for (std::uint32_t v = 0; v < GetVertexCount(); ++v)
            out[v] = it[static_cast<int>(v)];
}

void Mesh::GetTangents(Vector4f* out) const
{
    StrideIterator<Vector4f> it = ChannelBegin<Vector4f>(m_VertexData, kShaderChannelTangent);
    if (it.GetPointer() != nullptr)
        for (std::uint32_t v = 0; v < GetVertexCount(); ++v)
            out[v] = it[static_cast<int>(v)];
}

// Index 0 reads the first UV set and any other index the second. An absent set leaves out
// unchanged, as in the other getters.
void Mesh::GetUV(int index, Vector2f* out) const
{
    const int channel = index == 0 ? kShaderChannelTexCoord0 : kShaderChannelTexCoord1;
    StrideIterator<Vector2f> it = ChannelBegin<Vector2f>(m_VertexData, channel);
    if (it.GetPointer() != nullptr)
        for (std::uint32_t v = 0; v < GetVertexCount(); ++v)
            out[v] = it[static_cast<int>(v)];
}

// Colours are handed out in the plain order whatever the block holds, so what SetColors32 took
// comes back the same way. The stored values are not altered.
void Mesh::GetColors32(ColorRGBA32* out) const
{
    StrideIterator<ColorRGBA32> it = ChannelBegin<ColorRGBA32>(m_VertexData, kShaderChannelColor);
    if (it.GetPointer() == nullptr)
        return;
    for (std::uint32_t v = 0; v < GetVertexCount(); ++v)
        out[v] = m_ColorsInDeviceOrder ? ConvertColorFromDeviceOrder(it[static_cast<int>(v)]) : it[static_cast<int>(v)];
}

void Mesh::GetColors(ColorRGBAf* out) const
{
    StrideIterator<ColorRGBA32> it = ChannelBegin<ColorRGBA32>(m_VertexData, kShaderChannelColor);
    if (it.GetPointer() == nullptr)
        return;
    for (std::uint32_t v = 0; v < GetVertexCount(); ++v)
    {
        const ColorRGBA32 color =
            m_ColorsInDeviceOrder ? ConvertColorFromDeviceOrder(it[static_cast<int>(v)]) : it[static_cast<int>(v)];
        out[v] = ColorRGBAf(color);
    }
}

// Converts the block in place and clears the flag, so a second call does nothing. Transfer runs it
// before the vertex data is handled, which keeps the device's order out of the stored form.
void Mesh::ConvertColorsFromDeviceOrder()
{
    if (!m_ColorsInDeviceOrder)
        return;
    StrideIterator<ColorRGBA32> it = ChannelBegin<ColorRGBA32>(m_VertexData, kShaderChannelColor);
    if (it.GetPointer() != nullptr)
        for (std::uint32_t v = 0; v < GetVertexCount(); ++v)
            it[static_cast<int>(v)] = ConvertColorFromDeviceOrder(it[static_cast<int>(v)]);
    m_ColorsInDeviceOrder = false;
}

void Mesh::SetVertices(const Vector3f* positions, std::uint32_t count)
{
    if (count > kMaxVertexCount)
    {
        ErrorString("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return;
    }
    const std::uint32_t oldCount = GetVertexCount();
    // Shrinking is refused when a stored index would point past the new end: if the highest index
    // is 99, a count of 100 passes and 99 fails. Growing cannot break an index, so the scan is
    // skipped. Both refusals come before anything has changed.
    if (count < oldCount && !CheckIndicesInRange(count, nullptr, 0))
    {
        ErrorString("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by "
                    "the triangles array.");
        return;
    }
    ReleaseBatchHandle();
    if (count != oldCount)
    {
        const std::uint32_t others = GetAvailableChannels() & ~Bit(kShaderChannelVertex);
        ResizeVertices(count, GetAvailableChannels() | Bit(kShaderChannelVertex), nullptr);
        // Grown vertices of the other channels would otherwise hold whatever the block held.
        if (count > oldCount && others != 0)
            InitChannelsToDefault(oldCount, count - oldCount, others);
    }
    // Needed when the count is unchanged but the mesh has no position channel yet; after a resize
    // the channel is already there and the call returns at once.
    FormatVertices(GetAvailableChannels() | Bit(kShaderChannelVertex));
    if (positions != nullptr)
    {
        CopyIntoChannel(ChannelBegin<Vector3f>(m_VertexData, kShaderChannelVertex), positions,
                        std::min(count, GetVertexCount()));
    }
    SetChannelsDirty(Bit(kShaderChannelVertex), false);
    // The boxes are computed again when the count changed. With an equal count the stored bounds
    // stay as they are, so a caller that moves vertices has to call RecalculateBounds or SetBounds
    // itself.
    if (count != oldCount)
        RecalculateBounds();
}

// ---- Indices ----

bool Mesh::SetIndices(const void* indices, std::uint32_t count, std::uint32_t subMesh, std::uint32_t flags,
                      const KnownIndexBounds* known)
{
    // The checks up to the vertex bound run before anything is modified, so a false return leaves
    // indices, sub-meshes and bounds as they were. After them the sub-mesh's range is resized, the
    // indices are stored, and the triangle count, vertex range and box are derived from the stored
    // data.
    const bool only16 = (flags & k16BitIndices) != 0;
    const bool strip = (flags & kStrip) != 0;
    const bool onlyResize = (flags & kOnlyResizeRange) != 0;
    if (indices == nullptr && count != 0 && !onlyResize)
    {
        ErrorString("failed setting triangles. triangles is NULL");
        return false;
    }
    if (subMesh >= GetSubMeshCount())
    {
        ErrorString("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    if (!strip && count % 3 != 0)
    {
        ErrorString("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    // The check's one pass also finds the vertex range the sub-mesh takes.
    const bool haveData = !onlyResize && indices != nullptr && count > 0;
    IndexRange range;
    if (haveData)
    {
        // Bounds passed in are taken at their word: the indices are not scanned again, and the box
        // goes into the sub-mesh unchanged. The caller must have computed both from these same
        // indices and the current positions.
        if (known != nullptr)
            range = IndexRange{known->lowest, known->highest};
        else
            range = only16 ? RangeOf(static_cast<const std::uint16_t*>(indices), count)
                           : RangeOf(static_cast<const std::uint32_t*>(indices), count);
        if (range.highest >= GetVertexCount())
        {
            ErrorString("Failed setting triangles. Some indices are referencing out of bounds vertices.");
            return false;
        }
    }

    ReleaseBatchHandle();
    SubMesh& target = m_SubMeshes[subMesh];
    // Stored indices take two bytes each, whatever the input width. Bytes are added to or removed
    // from this sub-mesh's range alone, so the indices of later sub-meshes move but keep their
    // values.
    const std::size_t oldBytes = static_cast<std::size_t>(target.indexCount) * 2;
    const std::size_t newBytes = static_cast<std::size_t>(count) * 2;
    const auto rangeStart = m_IndexBuffer.begin() + target.firstByte;
    if (newBytes > oldBytes)
        m_IndexBuffer.insert(rangeStart + static_cast<std::ptrdiff_t>(oldBytes), newBytes - oldBytes, 0);
    else if (newBytes < oldBytes)
        m_IndexBuffer.erase(rangeStart, rangeStart + static_cast<std::ptrdiff_t>(oldBytes - newBytes));
    target.indexCount = count;
    target.isTriStrip = strip ? 1 : 0;
    // Each later range starts where the one before it ends. With 6, 3 and 9 indices the starts are
    // bytes 0, 12 and 18. The other methods rely on this unbroken chain, and ValidateAfterRead
    // checks it on loaded data.
    for (std::size_t i = subMesh + 1; i < m_SubMeshes.size(); ++i)
        m_SubMeshes[i].firstByte = m_SubMeshes[i - 1].firstByte + 2 * m_SubMeshes[i - 1].indexCount;

    // The address is taken after the insert or erase, because growing the vector may move its
    // storage.
    std::uint16_t* destination = reinterpret_cast<std::uint16_t*>(m_IndexBuffer.data() + target.firstByte);
    // An empty range may sit in an empty buffer, whose data pointer is null.
    if (!onlyResize && indices != nullptr && count > 0)
    {
        if (only16)
            std::memcpy(destination, indices, newBytes);
        else
            NarrowIndices(static_cast<const std::uint32_t*>(indices), count, destination);
    }
    // For a strip the count is read from the indices just stored, so this has to follow the copy.
    // A list is simply divided: 36 indices are 12 triangles.
    target.triangleCount = strip ? static_cast<std::uint32_t>(CountTrianglesInStrip(destination, count)) : count / 3;

    // This flag replaces the tight range with the whole mesh and copies m_LocalAABB, so no
    // positions are visited. The mesh box must already be current when the flag is used.
    if (flags & kWholeMeshRange)
    {
        target.firstVertex = 0;
        target.vertexCount = GetVertexCount();
        target.localAABB = m_LocalAABB;
    }
    else
    {
        // Every index is below the vertex count, so the narrowed indices have the same range.
        if (haveData)
        {
            // With indices running from 10 to 25 the sub-mesh starts at vertex 10 and covers 16
            // vertices.
            target.firstVertex = range.lowest;
            target.vertexCount = range.highest - range.lowest + 1;
            if (known != nullptr)
                target.localAABB = known->box.ToAABB();
            else
                RecalculateSubMeshBoundsInRange(subMesh, range.lowest, range.highest);
            NotifyObjectUsers(kOnDidModifyMeshBounds);
            NotifyIntermediateUsers(1);
        }
        else
        {
            // Without new index data there is no range from the check above, so it is found by
            // scanning the buffer as it now stands. An emptied sub-mesh ends up with a range of
            // zero vertices and a zero box.
            UpdateSubMeshVertexRange(subMesh);
            RecalculateSubMeshBoundsAndNotify(subMesh);
        }
    }
    if (flags & kRebuildCollision)
        m_CollisionMesh.SetDirty();
    SetChannelsDirty(0, true);
    return true;
}

bool Mesh::SetTrianglesU16(const std::uint16_t* indices, std::uint32_t count, std::uint32_t subMesh, bool strip)
{
    return SetIndices(indices, count, subMesh, k16BitIndices | kRebuildCollision | (strip ? kStrip : 0));
}

bool Mesh::SetTrianglesU32(const std::uint32_t* indices, std::uint32_t count, std::uint32_t subMesh, bool strip)
{
    return SetIndices(indices, count, subMesh, kRebuildCollision | (strip ? kStrip : 0));
}

const std::uint16_t* Mesh::GetSubMeshIndices(std::uint32_t subMesh) const
{
    // The result points into m_IndexBuffer and is invalid once that buffer is resized. An empty
    // sub-mesh in a filled buffer still gets a non-null pointer, so callers have to look at
    // indexCount as well.
    if (subMesh >= GetSubMeshCount() || m_IndexBuffer.empty())
        return nullptr;
    return reinterpret_cast<const std::uint16_t*>(m_IndexBuffer.data() + m_SubMeshes[subMesh].firstByte);
}

void Mesh::UpdateSubMeshVertexRange(std::uint32_t subMesh)
{
    // The draw state keeps a copy of the first sub-mesh's range, made in SetUpToDate. Forgetting
    // it forces a new copy, so that a draw does not use the old vertex range.
    ForgetUpToDate();
    SubMesh& target = m_SubMeshes[subMesh];
    if (target.indexCount == 0)
    {
        target.firstVertex = 0;
        target.vertexCount = 0;
        return;
    }
    const std::uint16_t* indices = GetSubMeshIndices(subMesh);
    std::uint32_t lowest = 65535;
    std::uint32_t highest = 0;
    for (std::uint32_t i = 0; i < target.indexCount; ++i)
    {
        lowest = std::min<std::uint32_t>(lowest, indices[i]);
        highest = std::max<std::uint32_t>(highest, indices[i]);
    }
    target.firstVertex = lowest;
    target.vertexCount = highest - lowest + 1;
}

void Mesh::SetSubMeshCount(std::uint32_t count)
{
    ReleaseBatchHandle();
    // The next draw looks at the index data again (an emptied mesh draws nothing).
    ForgetUpToDate();
    const std::uint32_t current = GetSubMeshCount();
    if (count == 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
    }
    else if (count < current)
    {
        // As ranges follow one another, the first removed sub-mesh's start is also the end of the
        // last one kept, so cutting the buffer there drops exactly the removed indices.
        m_IndexBuffer.resize(m_SubMeshes[count].firstByte);
        m_SubMeshes.resize(count);
    }
    else if (count > current)
    {
        SubMesh empty;
        // New sub-meshes are empty and start at the end of the buffer, where the chain of ranges
        // continues. When SetIndices fills one later, its bytes are inserted at that point.
        empty.firstByte = static_cast<std::uint32_t>(m_IndexBuffer.size());
        m_SubMeshes.resize(count, empty);
        RecalculateBounds();
    }
}

// Returns the number of sub-meshes, not of triangles; the latter is out.size() / 3. Strips are
// expanded on the way, so the list holds plain triples whatever the stored form.
std::uint32_t Mesh::GetTriangles(GeometryIntList& out) const
{
    out.clear();
    for (std::uint32_t i = 0; i < GetSubMeshCount(); ++i)
        AppendSubMeshTriangles(i, out);
    return GetSubMeshCount();
}

void Mesh::GetSubMeshTriangles(GeometryIntList& out, std::uint32_t subMesh) const
{
    out.clear();
    AppendSubMeshTriangles(subMesh, out);
}

// Adds to out without clearing it, which lets GetTriangles join all sub-meshes in one list. An
// index past the end logs an error and adds nothing, while an empty sub-mesh adds nothing
// silently.
void Mesh::AppendSubMeshTriangles(std::uint32_t subMesh, GeometryIntList& out) const
{
    if (subMesh >= GetSubMeshCount())
    {
        ErrorString("Failed getting triangles. Submesh index is out of bounds.");
        return;
    }
    const SubMesh& source = m_SubMeshes[subMesh];
    const std::uint16_t* indices = GetSubMeshIndices(subMesh);
    if (source.indexCount == 0 || indices == nullptr)
        return;
    if (source.isTriStrip)
        AppendStripAsTriangles(indices, source.indexCount, out);
    else
        out.insert(out.end(), indices, indices + source.indexCount);
}

// Gives the strip as stored, unexpanded. A sub-mesh kept as a triangle list leaves out empty
// without an error, so an empty result does not show that the sub-mesh has no triangles.
void Mesh::GetTriangleStrip(GeometryIntList& out, std::uint32_t subMesh) const
{
    out.clear();
    if (subMesh >= GetSubMeshCount())
    {
        ErrorString("Failed getting triangles. Submesh index is out of bounds.");
        return;
    }
    const SubMesh& source = m_SubMeshes[subMesh];
    const std::uint16_t* indices = GetSubMeshIndices(subMesh);
    if (source.isTriStrip && indices != nullptr)
        out.insert(out.end(), indices, indices + source.indexCount);
}

bool Mesh::GetTriangle(std::uint32_t n, int out[3]) const
{
    // The full triangle list is built for each call, so a loop over triangles should call
    // GetTriangles once instead. n counts across sub-meshes: if the first has 12 triangles, n = 12
    // is the first one of the second.
    GeometryIntList triangles = MakeTempList();
    GetTriangles(triangles);
    if (static_cast<std::size_t>(n) >= triangles.size() / 3)
        return false;
    out[0] = triangles[3 * n];
    out[1] = triangles[3 * n + 1];
    out[2] = triangles[3 * n + 2];
    return true;
}

std::uint32_t Mesh::GetTotalTriangleCount() const
{
    std::uint32_t total = 0;
    for (const SubMesh& subMesh : m_SubMeshes)
        total += subMesh.triangleCount;
    return total;
}

bool Mesh::CheckIndicesInRange(std::uint32_t vertexCount, const std::uint16_t* indices, std::uint32_t count) const
{
    // Null means the mesh's own buffer, and count is then ignored. With no indices the answer is
    // true for any vertex count; with at least one index, a vertex count of 0 gives false.
    if (indices == nullptr)
    {
        indices = reinterpret_cast<const std::uint16_t*>(m_IndexBuffer.data());
        count = static_cast<std::uint32_t>(m_IndexBuffer.size() / 2);
    }
    for (std::uint32_t i = 0; i < count; ++i)
        if (indices[i] >= vertexCount)
            return false;
    return true;
}

// ---- Bounds ----

void Mesh::RecalculateBoundsInternal()
{
    // The mesh box covers all vertices, whether or not an index uses them, while each sub-mesh box
    // covers just the vertices it indexes. Nobody is notified here; RecalculateBounds adds that.
    MinMaxAABB box;
    StrideIterator<Vector3f> it = ChannelBegin<Vector3f>(m_VertexData, kShaderChannelVertex);
    const std::uint32_t count = it.GetPointer() != nullptr ? GetVertexCount() : 0;
    for (std::uint32_t v = 0; v < count; ++v)
        box.Encapsulate(it[static_cast<int>(v)]);
    m_LocalAABB = count != 0 ? box.ToAABB() : AABB::zero;
    for (std::uint32_t i = 0; i < GetSubMeshCount(); ++i)
        RecalculateSubMeshBounds(i);
}

void Mesh::RecalculateSubMeshBounds(std::uint32_t subMesh)
{
    const SubMesh& target = m_SubMeshes[subMesh];
    const std::uint16_t* indices = GetSubMeshIndices(subMesh);
    // The inclusive range lets the next call try the remembered boxes. For an empty sub-mesh 0..0
    // is passed, and that call returns a zero box before it looks at the range.
    const IndexRange range =
        target.indexCount != 0 && indices != nullptr ? RangeOf(indices, target.indexCount) : IndexRange{};
    RecalculateSubMeshBoundsInRange(subMesh, range.lowest, range.highest);
}

void Mesh::RecalculateSubMeshBoundsInRange(std::uint32_t subMesh, std::uint32_t lowest, std::uint32_t highest)
{
    SubMesh& target = m_SubMeshes[subMesh];
    StrideIterator<Vector3f> it = ChannelBegin<Vector3f>(m_VertexData, kShaderChannelVertex);
    const std::uint16_t* indices = GetSubMeshIndices(subMesh);
    if (target.indexCount == 0 || indices == nullptr || it.GetPointer() == nullptr)
    {
        target.localAABB = AABB::zero;
        return;
    }
    const std::uint8_t* positions = static_cast<const std::uint8_t*>(it.GetPointer());
    MinMaxAABB box;
    // m_PositionRangeBox is tried first, and a false return means the box has to be grown from the
    // indexed positions. A range that reaches past the vertices is not offered to it at all.
    // lowest and highest must describe the indices now stored, as they are not checked against
    // them.
    if (highest >= GetVertexCount() ||
        !m_PositionRangeBox.BoxOfIndices(positions, it.GetStride(), indices, target.indexCount, lowest, highest, box))
        box = BoxOfIndexedPositions(positions, it.GetStride(), indices, target.indexCount);
    target.localAABB = box.ToAABB();
}

void Mesh::RecalculateSubMeshBoundsAndNotify(std::uint32_t subMesh)
{
    RecalculateSubMeshBounds(subMesh);
    NotifyObjectUsers(kOnDidModifyMeshBounds);
    NotifyIntermediateUsers(1);
}

void Mesh::RecalculateBounds()
{
    RecalculateBoundsInternal();
    NotifyObjectUsers(kOnDidModifyMeshBounds);
    NotifyIntermediateUsers(1);
}

void Mesh::SetBounds(const AABB& box)
{
    // Replaces the mesh's box alone: the sub-mesh boxes keep their values, and a later
    // RecalculateBounds overwrites the box given here.
    m_LocalAABB = box;
    NotifyObjectUsers(kOnDidModifyMeshBounds);
    NotifyIntermediateUsers(1);
}

// ---- Skin ----

bool Mesh::SetBoneWeights(const BoneInfluence* weights, std::uint32_t count)
{
    ReleaseBatchHandle();
    // The caches are derived from m_Skin, so they go before it changes. If the count is then
    // rejected, the old skin is still in place and the caches are rebuilt from it when next asked
    // for.
    ClearSkinCache();
    if (weights == nullptr || count == 0)
    {
        m_Skin.clear();
        return true;
    }
    if (count != GetVertexCount())
    {
        ErrorString("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                    "Mesh.vertices array.");
        return false;
    }
    m_Skin.assign(weights, weights + count);
    SetChannelsDirty(0, false);
    m_CachedBonesBounds.clear();
    return true;
}

void Mesh::SetBindposes(const Matrix4x4f* poses, std::uint32_t count)
{
    // Forcing the count to zero turns a null pointer into a valid empty range, so assign clears
    // the poses instead of reading from null.
    if (poses == nullptr)
        count = 0;
    m_BindPose.assign(poses, poses + count);
}

int Mesh::GetMaxBoneIndex()
{
    if (m_MaxBoneIndex == -1)
    {
        // Both ends start at 0, so an empty skin gives 0 and 0, and influences using bones 2 to 5
        // give a maximum of 5 and a minimum of 0. A minimum below 0 therefore shows that a
        // negative bone index is present.
        int largest = 0;
        int smallest = 0;
        for (const BoneInfluence& influence : m_Skin)
            for (int bone : influence.boneIndex)
            {
                largest = std::max(largest, bone);
                smallest = std::min(smallest, bone);
            }
        m_MaxBoneIndex = largest;
        m_MinBoneIndex = smallest;
    }
    return m_MaxBoneIndex;
}

int Mesh::GetMinBoneIndex()
{
    // Called for its side effect: it fills m_MinBoneIndex along with the maximum when the cache is
    // empty.
    GetMaxBoneIndex();
    return m_MinBoneIndex;
}

// The one-bone and two-bone forms are built on first use and kept until ClearSkinCache, while four
// bones return the skin itself. The pointer belongs to the mesh and does not outlive a change of
// the skin. A mesh without a skin, or another bone count, gives null.
const void* Mesh::GetSkinInfluences(int bones)
{
    if (m_Skin.empty())
        return nullptr;
    switch (bones)
    {
    case 1:
        if (m_CachedSkin1.empty())
            for (const BoneInfluence& influence : m_Skin)
                m_CachedSkin1.push_back(influence.boneIndex[0]);
        return m_CachedSkin1.data();
    case 2:
        if (m_CachedSkin2.empty())
        {
            m_CachedSkin2.reserve(m_Skin.size());
            for (const BoneInfluence& influence : m_Skin)
            {
                // Dropping the last two influences leaves weights that no longer add up to one, so
                // the two kept are scaled by their sum: 0.5 and 0.25 become about 0.667 and 0.333.
                // Without this, vertices would be pulled towards the origin.
                const float sum = influence.weight[0] + influence.weight[1];
                m_CachedSkin2.push_back(BoneInfluence2{{influence.weight[0] / sum, influence.weight[1] / sum},
                                                       {influence.boneIndex[0], influence.boneIndex[1]}});
            }
        }
        return m_CachedSkin2.data();
    case 4:
        return m_Skin.data();
    default:
        return nullptr;
    }
}

const MeshArray<MinMaxAABB>& Mesh::GetCachedBonesBounds()
{
    // One box per bind pose means that the cache is filled. SetChannelsDirty empties it when
    // positions or indices change, and ClearSkinCache when the skin does.
    if (m_CachedBonesBounds.size() == m_BindPose.size())
        return m_CachedBonesBounds;
    m_CachedBonesBounds.assign(m_BindPose.size(), MinMaxAABB());
    StrideIterator<Vector3f> positions = ChannelBegin<Vector3f>(m_VertexData, kShaderChannelVertex);
    const std::size_t count =
        positions.GetPointer() != nullptr ? std::min<std::size_t>(GetVertexCount(), m_Skin.size()) : 0;
    const int bones = static_cast<int>(m_BindPose.size());
    for (std::size_t v = 0; v < count; ++v)
    {
        // Each vertex is taken through the bind pose of every bone that has weight on it, so a box
        // is in its bone's own space and can be moved with the bone. A slot of zero weight is
        // passed over, since its bone does not move the vertex. A bone without weighted vertices
        // keeps the default box.
        const BoneInfluence& influence = m_Skin[v];
        for (int k = 0; k < 4; ++k)
        {
            const int bone = influence.boneIndex[k];
            // Nothing checks bone indices on the way in, so one outside the poses is skipped.
            if (influence.weight[k] > 0.0f && bone >= 0 && bone < bones)
                m_CachedBonesBounds[static_cast<std::size_t>(bone)].Encapsulate(
                    m_BindPose[static_cast<std::size_t>(bone)].MultiplyPoint3(positions[static_cast<int>(v)]));
        }
    }
    return m_CachedBonesBounds;
}

// ---- Whole mesh ----

void Mesh::RecalculateNormals()
{
    const std::uint32_t count = GetVertexCount();
    if (count != 0)
    {
        // The normal channel is added before the channel records and addresses are read, because
        // adding it can change the layout of the positions as well.
        FormatVertices(GetAvailableChannels() | Bit(kShaderChannelNormal));
        GeometryIntList triangles = MakeTempList();
        GetTriangles(triangles);
        const ChannelInfo& positions = m_VertexData.GetChannel(kShaderChannelVertex);
        const ChannelInfo& normals = m_VertexData.GetChannel(kShaderChannelNormal);
        // Normals are worked out over the triangles of all sub-meshes together, strips expanded,
        // so vertices shared between sub-meshes take part in both. Without positions there is
        // nothing to compute from, and the new channel is filled with zeros rather than left
        // unset.
        if (positions.IsValid())
            CalculateVertexNormals(StridedPointer(m_VertexData.GetDataPtr() + positions.offset, positions.stride),
                                   triangles.data(), static_cast<std::int32_t>(count),
                                   static_cast<std::int32_t>(triangles.size() / 3),
                                   StridedPointer(m_VertexData.GetDataPtr() + normals.offset, normals.stride));
        else
            InitChannelsToDefault(0, count, Bit(kShaderChannelNormal));
    }
    SetChannelsDirty(Bit(kShaderChannelNormal), false);
}

void Mesh::Optimize()
{
    ReleaseBatchHandle();
    RecalculateBounds();
    for (std::uint32_t i = 0; i < GetSubMeshCount(); ++i)
    {
        // Sub-meshes that are already strips or hold no indices are left alone, so a second call
        // does not strip a strip again.
        if (m_SubMeshes[i].isTriStrip || m_SubMeshes[i].indexCount == 0)
            continue;
        GeometryIntList triangles = MakeTempList();
        GetSubMeshTriangles(triangles, i);
        GeometryIntList strip = MakeTempList();
        // A result other than 1 means that no strip is taken over, and the sub-mesh keeps its
        // triangle list. Otherwise the strip is copied to unsigned values and goes through
        // SetIndices, which also moves the later ranges and renews the vertex range and box.
        if (StripifyTriangles(triangles.data(), triangles.size(), strip) != 1)
            continue;
        MeshArray<std::uint32_t> indices{LabelledAllocator<std::uint32_t>(kMemGeometryTemp)};
        indices.assign(strip.begin(), strip.end());
        SetIndices(indices.data(), static_cast<std::uint32_t>(indices.size()), i, kStrip | kRebuildCollision);
    }
    SetChannelsDirty(0, true);
}

void Mesh::Clear(bool keepVertexLayout)
{
    ReleaseBatchHandle();
    m_PositionRangeBox.Forget();
    // The mask is saved before the block is emptied, as SetChannelsDirty needs to know which
    // channels went away; read afterwards, it could be zero and the position-dependent data would
    // not be marked.
    const std::uint32_t oldChannels = GetAvailableChannels();
    m_SubMeshes.assign(1, SubMesh());
    m_IndexBuffer.clear();
    if (GetVertexCount() != 0)
    {
        // Keeping the layout leaves the channel set in place with zero vertices, so a mesh
        // refilled every frame need not add its channels again. Otherwise the block is swapped
        // with an empty one, whose destructor then releases the old storage.
        if (keepVertexLayout)
            ResizeVertices(0, GetAvailableChannels(), nullptr);
        else
        {
            VertexData empty;
            m_VertexData.Swap(empty);
        }
    }
    m_Skin.clear();
    m_ColorsInDeviceOrder = false;
    ClearSkinCache();
    SetChannelsDirty(oldChannels, true);
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    // A mesh cannot be transformed onto itself here, as the resize below would work on the block
    // it is about to read from.
    if (&source == this)
        return;
    const VertexData& from = source.m_VertexData;
    StreamInfo layout[kVertexStreamCount];
    for (int k = 0; k < kVertexStreamCount; ++k)
        layout[k] = from.GetStream(k);
    const std::uint32_t count = from.GetVertexCount();
    const std::uint32_t channels = from.GetChannelMask();
    // The source's stream layout is passed along, so the copy has the same channels in the same
    // streams. The skin may be resized here too, but it is replaced as a whole further down.
    ResizeVertices(count, channels, layout);

    if (channels & Bit(kShaderChannelVertex))
    {
        StrideIterator<Vector3f> in = ChannelBegin<Vector3f>(from, kShaderChannelVertex);
        StrideIterator<Vector3f> out = ChannelBegin<Vector3f>(m_VertexData, kShaderChannelVertex);
        for (std::uint32_t v = 0; v < count; ++v)
            out[static_cast<int>(v)] = matrix.MultiplyPoint3(in[static_cast<int>(v)]);
    }
    // Normals need the inverse transpose to stay perpendicular under uneven scaling. Scaling x by
    // 2 turns the surface direction (1, -1, 0) into (2, -1, 0), while the normal (1, 1, 0) becomes
    // (0.5, 1, 0), and their product is still 0. The lengths change, hence the normalisation after
    // it.
    Matrix3x3f normalMatrix(matrix);
    normalMatrix.InvertTranspose();
    if (channels & Bit(kShaderChannelNormal))
    {
        StrideIterator<Vector3f> in = ChannelBegin<Vector3f>(from, kShaderChannelNormal);
        StrideIterator<Vector3f> out = ChannelBegin<Vector3f>(m_VertexData, kShaderChannelNormal);
        for (std::uint32_t v = 0; v < count; ++v)
            out[static_cast<int>(v)] = NormalizeVector3OrFallback(normalMatrix.MultiplyVector3(in[static_cast<int>(v)]));
    }
    if (channels & Bit(kShaderChannelTangent))
    {
        StrideIterator<Vector4f> in = ChannelBegin<Vector4f>(from, kShaderChannelTangent);
        StrideIterator<Vector4f> out = ChannelBegin<Vector4f>(m_VertexData, kShaderChannelTangent);
        for (std::uint32_t v = 0; v < count; ++v)
        {
            const Vector4f& t = in[static_cast<int>(v)];
            const Vector3f xyz = NormalizeVector3OrFallback(normalMatrix.MultiplyVector3(Vector3f(t.x, t.y, t.z)));
            // w is carried over unchanged; it is a separate factor and not part of the direction
            // being transformed.
            out[static_cast<int>(v)] = Vector4f(xyz.x, xyz.y, xyz.z, t.w);
        }
    }
    const std::uint32_t copied = channels & (Bit(kShaderChannelTexCoord0) | Bit(kShaderChannelTexCoord1) |
                                             Bit(kShaderChannelColor));
    // These channels do not depend on the matrix and are copied as raw values. Colours are
    // therefore in whatever order the source holds, which is why its order flag is copied below.
    CopyVertexChannels(from.GetDataPtr(), count, from.GetChannels(), m_VertexData.GetDataPtr(),
                       m_VertexData.GetChannels(), copied);

    m_IndexBuffer.assign(source.m_IndexBuffer.begin(), source.m_IndexBuffer.end());
    m_SubMeshes.assign(source.m_SubMeshes.begin(), source.m_SubMeshes.end());
    m_Skin.assign(source.m_Skin.begin(), source.m_Skin.end());
    m_ColorsInDeviceOrder = source.m_ColorsInDeviceOrder;
    m_LocalAABB = source.m_LocalAABB;
    SetChannelsDirty(channels, true);
    ClearSkinCache();
}

// ---- Upload ----

void Mesh::SetUpToDate(std::uint32_t channels)
{
    // The draw's test adds the position to every wanted set: a buffer without it never passes
    // (its stale bit stays set), and one whose position the mesh lacks would report it missing
    // to passes that did not want it, so it is not marked either.
    if (m_SubMeshes.empty() || (m_DrawState.missingChannels & Bit(kShaderChannelVertex)) || m_VBO->MayBeLost())
    {
        ForgetUpToDate();
        return;
    }
    m_DrawState.buffer = m_VBO;
    const SubMesh& first = m_SubMeshes.front();
    // A copy, not a reference, so the draw's quick test needs no look at m_SubMeshes. In return, a
    // change to the first sub-mesh must call ForgetUpToDate.
    m_DrawState.firstSubMesh = SubMeshDrawRange{first.firstByte,   first.indexCount,  first.isTriStrip,
                                                first.triangleCount, first.firstVertex, first.vertexCount};
    // A clear bit means that the channel has been dealt with. After an upload of 0b1011, a pass
    // wanting 0b0011 finds no stale bit, while one wanting 0b0100 does and has to go through
    // UpdateVBO.
    m_DrawState.staleChannels = ~channels;
}

VBO* Mesh::UpdateVBO(std::uint32_t wantedChannels, std::uint32_t& outMissing)
{
    outMissing = 0;
    if (m_IndexBuffer.empty() || m_VBO == nullptr)
        return nullptr;
    // Channels add up over the calls: after one pass asked for normals and another for UVs, the
    // buffer carries both. Uploading just the wanted set would make such passes replace each
    // other's buffer in turn.
    const std::uint32_t channels = m_ChannelsInVBO | wantedChannels;
    const bool lost = m_VBO->IsVertexBufferLost();
    if (!m_VerticesDirty && !m_IndicesDirty && channels == m_ChannelsInVBO && !lost)
    {
        // Nothing changed, but the draw state may have been forgotten, so it is recorded again.
        // The missing mask comes from the last upload and is cut down to what this caller asked
        // for.
        SetUpToDate(channels);
        outMissing = m_DrawState.missingChannels & wantedChannels;
        return m_VBO;
    }
    std::uint32_t missing = 0;
    VertexBufferData vertices;
    // Runs before the upload decision is acted on because it may itself add channels to the block,
    // and the sizes and addresses it returns already include them.
    GetVertexBufferData(vertices, channels, missing);
    // A lost buffer holds nothing any more: both halves go again.
    if (m_VerticesDirty || channels != m_ChannelsInVBO || lost)
        m_VBO->UpdateVertexData(vertices);
    IndexBufferData indices;
    GetIndexBufferData(indices);
    if (m_IndicesDirty || lost)
        m_VBO->UpdateIndexData(indices);
    m_ChannelsInVBO = channels;
    m_VerticesDirty = false;
    m_IndicesDirty = false;
    // Stored before SetUpToDate, which reads the mask to decide whether a buffer without positions
    // may be marked current.
    m_DrawState.missingChannels = missing;
    SetUpToDate(channels);
    outMissing = missing & wantedChannels;
    return m_VBO;
}

void Mesh::EnsureDeviceChannels(std::uint32_t channels)
{
    const std::uint32_t present = GetAvailableChannels();
    // Just vertex colour and the second UV set are made up when a pass wants them: white, and a
    // copy of the first set. Other absent channels are left out and reported as missing by
    // GetVertexBufferData.
    const std::uint32_t add = channels & ~present & (Bit(kShaderChannelColor) | Bit(kShaderChannelTexCoord1));
    if (add != 0)
    {
        FormatVertices(present | add);
        InitChannelsToDefault(0, GetVertexCount(), add);
    }
    // Neither device here wants vertex colours in another order, so m_ColorsInDeviceOrder stays off.
}

void Mesh::GetVertexBufferData(VertexBufferData& out, std::uint32_t channels, std::uint32_t& outMissing)
{
    // Must come first, since it can resize the block; addresses, strides and stream records taken
    // earlier would describe the old layout.
    EnsureDeviceChannels(channels);
    out = VertexBufferData();
    out.channelFormats[kShaderChannelColor] = kChannelFormatColor;
    out.vertexSize = m_VertexData.GetVertexSize();
    for (int k = 0; k < kVertexStreamCount; ++k)
        out.streams[k] = m_VertexData.GetStream(k);
    out.vertexCount = static_cast<int>(GetVertexCount());
    outMissing = 0;
    static const int kOrder[] = {kShaderChannelVertex,    kShaderChannelTangent,   kShaderChannelNormal,
                                 kShaderChannelTexCoord0, kShaderChannelTexCoord1, kShaderChannelColor};
    for (int channel : kOrder)
    {
        // Positions go in even when they were not asked for. Each other channel is skipped unless
        // it is wanted, so outMissing names wanted channels the mesh lacks, plus the position if
        // that is absent.
        if (channel != kShaderChannelVertex && !(channels & Bit(channel)))
            continue;
        const ChannelInfo& info = m_VertexData.GetChannel(channel);
        if (info.IsValid())
        {
            out.channels[channel] = m_VertexData.GetDataPtr() + info.offset;
            out.channelStrides[channel] = static_cast<std::uint32_t>(info.stride);
        }
        else
            outMissing |= Bit(channel);
    }
}

void Mesh::GetIndexBufferData(IndexBufferData& out) const
{
    // The pointer refers to the mesh's own buffer and holds until the indices change. The count is
    // in indices, not bytes: 72 bytes are 36 indices.
    out.indices = m_IndexBuffer.empty() ? nullptr : m_IndexBuffer.data();
    out.count = static_cast<int>(m_IndexBuffer.size() / 2);
    out.elementSize = 2;
}

bool Mesh::UploadToVBO(std::uint32_t channels, std::uint32_t& outMissing, VBO& target)
{
    // Fills a buffer owned by someone else, so the mesh's dirty flags, m_ChannelsInVBO and draw
    // state stay as they are, and its own buffer is still updated separately. A mesh without
    // indices uploads nothing and returns false.
    outMissing = 0;
    if (m_IndexBuffer.empty())
        return false;
    VertexBufferData vertices;
    GetVertexBufferData(vertices, channels, outMissing);
    target.UpdateVertexData(vertices);
    IndexBufferData indices;
    GetIndexBufferData(indices);
    target.UpdateIndexData(indices);
    return true;
}

// ---- Serialized form ----

void Mesh::ResetToNewMesh()
{
    // Brings a failed load back to a consistent empty mesh. Unlike Clear it also drops the bind
    // poses and the stored settings, frees the index storage, and notifies nobody. The device
    // buffer object stays, with the dirty flags raised for its next update.
    m_PositionRangeBox.Forget();
    VertexData empty;
    m_VertexData.Swap(empty);
    m_MeshCompression = 0;
    m_MeshUsageFlags = 0;
    m_IndexBuffer.clear();
    m_IndexBuffer.shrink_to_fit();
    m_SubMeshes.assign(1, SubMesh());
    m_BindPose.clear();
    m_Skin.clear();
    ClearSkinCache();
    m_LocalAABB = AABB::zero;
    m_VerticesDirty = true;
    m_IndicesDirty = true;
    ForgetUpToDate();
    m_ColorsInDeviceOrder = false;
}

void Mesh::ValidateAfterRead()
{
    // The first rule that fails is the one reported. The order matters: an odd byte count is ruled
    // out before CheckIndicesInRange halves the size, and the ranges are examined after the
    // cheaper tests have passed.
    const char* fault = nullptr;
    const std::uint32_t vertexCount = GetVertexCount();
    if (vertexCount > kMaxVertexCount)
        fault = "more than 65535 vertices";
    else if (m_IndexBuffer.size() % 2 != 0)
        fault = "an index buffer of an odd number of bytes";
    else if (m_SubMeshes.empty() && !m_IndexBuffer.empty())
        fault = "indices but no sub-mesh";
    else if (!m_Skin.empty() && m_Skin.size() != vertexCount)
        fault = "a skin whose size is not the vertex count";
    else if (!CheckIndicesInRange(vertexCount, nullptr, 0))
        fault = "an index that is not below the vertex count";
    else
    {
        // Walks the chain that SetIndices maintains: counts of 6 and 3 need starts of 0 and 12 and
        // a buffer of 18 bytes. The sum is kept in 64 bits so that huge stored counts cannot wrap
        // round to a matching value.
        std::uint64_t expected = 0;
        for (const SubMesh& subMesh : m_SubMeshes)
        {
            if (subMesh.firstByte != expected)
            {
                fault = "sub-mesh ranges that do not follow one another";
                break;
            }
            expected += 2ull * subMesh.indexCount;
        }
        if (fault == nullptr && expected != m_IndexBuffer.size())
            fault = "sub-mesh ranges that do not cover the index buffer";
    }
    if (fault == nullptr)
        return;
    ErrorStringObject(FormatString("Mesh '%s' holds %s; it is loaded empty", GetName(), fault).c_str(),
                      GetInstanceID());
    ResetToNewMesh();
}

template <class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    // One body serves reading, writing and the other transfers, so the order and names of the
    // fields define the stored format, and both branches below have to keep them the same. Steps
    // that apply to one direction are chosen at compile time.
    constexpr bool kReading = std::is_same_v<TransferFunction, BinaryReadTransfer>;
    transfer.SetVersion(6);
    ConvertColorsFromDeviceOrder();
    Super::Transfer(transfer);
    transfer.Transfer(m_SubMeshes, "m_SubMeshes");
    transfer.Transfer(m_MeshCompression, "m_MeshCompression");
    transfer.Align();

    // m_MeshCompression has just been transferred, so on reading it is the stored value that picks
    // the branch.
    if (m_MeshCompression != 0)
    {
        // Stored compressed: the raw fields are empty but for the bind poses, and field 9 holds
        // the geometry.
        MeshArray<std::uint8_t> indexBuffer{LabelledAllocator<std::uint8_t>(kMemGeometryTemp)};
        MeshArray<BoneInfluence> skin{LabelledAllocator<BoneInfluence>(kMemGeometryTemp)};
        VertexData vertexData;
        CompressedMesh compressed;
        if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
            compressed.Compress(*this, m_MeshCompression);
        transfer.Transfer(indexBuffer, "m_IndexBuffer");
        transfer.Transfer(skin, "m_Skin");
        transfer.Transfer(m_BindPose, "m_BindPose");
        transfer.Transfer(vertexData, "m_VertexData");
        transfer.Align();
        transfer.Transfer(compressed, "m_CompressedMesh");
        transfer.Transfer(m_LocalAABB, "m_LocalAABB");
        transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags");
        if constexpr (kReading)
        {
            // Decompress leaves the mesh untouched when it fails, but sub-meshes, bind poses and
            // bounds have been read by then and would not fit the missing geometry, so the whole
            // mesh is reset. The reset raises the dirty flags itself, which allows the early
            // return.
            if (!compressed.Decompress(*this))
            {
                ErrorStringObject(
                    FormatString("Mesh '%s' has malformed compressed data and was left empty.", GetName()).c_str(),
                    GetInstanceID());
                ResetToNewMesh();
                return;
            }
        }
    }
    else
    {
        transfer.Transfer(m_IndexBuffer, "m_IndexBuffer");
        transfer.Transfer(m_Skin, "m_Skin");
        transfer.Transfer(m_BindPose, "m_BindPose");
        transfer.Transfer(m_VertexData, "m_VertexData");
        transfer.Align();
        // The uncompressed form still has this field, so an empty one is transferred to keep the
        // sequence of fields equal in both branches.
        CompressedMesh compressed;
        transfer.Transfer(compressed, "m_CompressedMesh");
        transfer.Transfer(m_LocalAABB, "m_LocalAABB");
        transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags");
    }

    if constexpr (kReading)
    {
        m_IndexBuffer.shrink_to_fit();
        m_SubMeshes.shrink_to_fit();
        m_Skin.shrink_to_fit();
        m_BindPose.shrink_to_fit();
        // What was derived from the former contents has to go, since the arrays were replaced
        // without passing through the setters. Validation comes last because it judges the final
        // arrays and may reset them.
        ClearSkinCache();
        m_PositionRangeBox.Forget();
        m_VerticesDirty = true;
        m_IndicesDirty = true;
        ForgetUpToDate();
        ValidateAfterRead();
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Mesh)

Object* ProduceMesh(MemoryLabel label, ObjectCreationMode mode)
{
    return ProduceObject<Mesh>(label, mode);
}

Mesh* CreateMeshFromCode(int afterLoadMode, MemoryLabel label)
{
    // A mesh made in code does not pass through loading, so the two steps that follow creation are
    // done by hand: defaults first, then AfterLoad, which creates the device buffer. Creation may
    // fail, and the null is passed on to the caller.
    auto* mesh = static_cast<Mesh*>(CreateObjectOfClass(Mesh::GetClassIDStatic(), 0, label, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->ResetDefaults();
    mesh->AfterLoad(afterLoadMode);
    return mesh;
}

void RegisterMeshClass()
{
    // The base class has to be known before a class that names it as its parent. The test keeps it
    // from being registered a second time when another class has already done so.
    if (Object::ClassIDToRTTI(NamedObject::GetClassIDStatic()) == nullptr)
        RegisterNamedObjectClass();
    Object::RegisterClass(Mesh::GetClassIDStatic(), NamedObject::GetClassIDStatic(), Mesh::GetClassStringStatic(),
                          static_cast<int>(sizeof(Mesh)), &ProduceMesh, false);
}

void RegisterMeshCallbacks()
{
    RegisterClassCallbacks(Mesh::GetClassIDStatic(), &RegisterMeshClass, nullptr, nullptr);
}
