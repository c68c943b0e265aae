/*
 * Finds the bounding box of the vertices an index list names without reading a position for every
 * index. The box of the whole vertex run is built once, together with a vertex for each face that
 * neither the run's first nor last vertex touches, and kept in a small ring of slots. A later list
 * over the same run only has to be scanned for those face vertices. When one is missing, or the
 * run is too long for the list, the caller is told to walk the indices itself. Kept boxes hold
 * until Forget is called.
 */
#include "Runtime/Filters/Mesh/PositionRangeBox.h"

#include "Runtime/BaseClasses/LabelledAllocator.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Vertices to a block: the run's box is grown block by block and each block's box kept, so that a
// vertex on a face is looked for in one block instead of the whole run.
constexpr std::uint32_t kBlockVertices = 64;

// The offset is computed in ptrdiff_t, and memcpy reads the float without asking for alignment:
// with stride 32, vertex 3 and axis 1 it reads bytes 100 to 103.
float CoordinateOf(const std::uint8_t* positions, int stride, std::uint32_t vertex, int axis)
{
    float value;
    std::memcpy(&value, positions + static_cast<std::ptrdiff_t>(vertex) * stride + axis * 4, sizeof(value));
    return value;
}

// Starts inverted, so the first real coordinate replaces both ends. An axis holding nothing but
// NaN keeps low at plus infinity and high at minus infinity, which Build tests for.
struct Corners
{
    float low[3] = {kInfinity, kInfinity, kInfinity};
    float high[3] = {-kInfinity, -kInfinity, -kInfinity};
};

// The box of count > 0 positions one stride apart. As in the indexed walk, a coordinate replaces
// the running one only when strictly beyond it, so NaN coordinates are passed over.
Corners BoxOfRun(const std::uint8_t* positions, int stride, std::uint32_t count)
{
    Corners box;
#if defined(__SSE2__)
    // Loads x, y, z and the four bytes after them, so those bytes must be readable even behind the
    // last vertex. The fourth lane is computed along but never copied out.
    const auto at = [&](std::uint32_t v) {
        return _mm_loadu_ps(reinterpret_cast<const float*>(positions + static_cast<std::ptrdiff_t>(v) * stride));
    };
    // Even and odd vertices of each pair grow separate boxes, so neither waits for the other's
    // result; they are merged after the loop.
    __m128 low0 = _mm_set1_ps(kInfinity);
    __m128 low1 = low0;
    __m128 high0 = _mm_set1_ps(-kInfinity);
    __m128 high1 = high0;
    std::uint32_t v = 0;
    for (; v + 2 <= count; v += 2)
    {
        const __m128 a = at(v);
        const __m128 b = at(v + 1);
        // The operand order matters: these instructions return the second operand when either is
        // NaN, so the running value has to come second. Swapped, one NaN coordinate would replace
        // the bound gathered so far.
        low0 = _mm_min_ps(a, low0);
        high0 = _mm_max_ps(a, high0);
        low1 = _mm_min_ps(b, low1);
        high1 = _mm_max_ps(b, high1);
    }
    // An odd count leaves one vertex over: with 5, the loop takes 0 to 3 and vertex 4 is added
    // here.
    if (v < count)
    {
        const __m128 a = at(v);
        low0 = _mm_min_ps(a, low0);
        high0 = _mm_max_ps(a, high0);
    }
    alignas(16) float lowest[4];
    alignas(16) float highest[4];
    _mm_store_ps(lowest, _mm_min_ps(low1, low0));
    _mm_store_ps(highest, _mm_max_ps(high1, high0));
    for (int axis = 0; axis < 3; ++axis)
    {
        box.low[axis] = lowest[axis];
        box.high[axis] = highest[axis];
    }
#else
    for (std::uint32_t v = 0; v < count; ++v)
        for (int axis = 0; axis < 3; ++axis)
        {
            const float value = CoordinateOf(positions, stride, v, axis);
            if (value < box.low[axis])
                box.low[axis] = value;
            if (value > box.high[axis])
                box.high[axis] = value;
        }
#endif
    return box;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define TOVAK_RANGE_AVX2 1
#include <immintrin.h>

bool HasAvx2()
{
    // The processor is asked once, on the first call; later calls read the stored answer.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// Sixteen indices at a time against kWanted vertices, stopping after the first run of 64 indices
// by whose end every wanted vertex was seen; returns how far it got and what it saw.
template <int kWanted>
[[gnu::target("avx2")]] std::uint32_t ScanForAvx2(const std::uint16_t* indices, std::uint32_t count,
                                                  const std::uint16_t* wanted, unsigned& seen)
{
    __m256i want[kWanted];
    __m256i hits[kWanted];
    for (int k = 0; k < kWanted; ++k)
    {
        want[k] = _mm256_set1_epi16(static_cast<short>(wanted[k]));
        hits[k] = _mm256_setzero_si256();
    }
    // One bit for each wanted vertex: three of them give binary 111.
    constexpr unsigned kAll = (1u << kWanted) - 1;
    // Rounds down to full vectors, so no load passes the end of the list: 100 indices give 96, and
    // the last 4 are left to the caller.
    const std::uint32_t whole = count & ~15u;
    std::uint32_t i = 0;
    while (i < whole)
    {
        const std::uint32_t end = std::min(whole, i + 64);
        for (; i < end; i += 16)
        {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(indices + i));
            for (int k = 0; k < kWanted; ++k)
                hits[k] = _mm256_or_si256(hits[k], _mm256_cmpeq_epi16(v, want[k]));
        }
        // The hits are never cleared between runs of 64, so a vertex met in an early run still
        // counts here. Testing once per run instead of once per vector keeps the inner loop free
        // of branches on the data.
        for (int k = 0; k < kWanted; ++k)
            if (!_mm256_testz_si256(hits[k], hits[k]))
                seen |= 1u << k;
        if (seen == kAll)
            break;
    }
    return i;
}
#endif

#if defined(__SSE2__)
// The same eight indices at a time.
template <int kWanted>
std::uint32_t ScanForSse2(const std::uint16_t* indices, std::uint32_t count, const std::uint16_t* wanted,
                          unsigned& seen)
{
    __m128i want[kWanted];
    __m128i hits[kWanted];
    for (int k = 0; k < kWanted; ++k)
    {
        want[k] = _mm_set1_epi16(static_cast<short>(wanted[k]));
        hits[k] = _mm_setzero_si128();
    }
    constexpr unsigned kAll = (1u << kWanted) - 1;
    const std::uint32_t whole = count & ~7u;
    std::uint32_t i = 0;
    while (i < whole)
    {
        const std::uint32_t end = std::min(whole, i + 64);
        for (; i < end; i += 8)
        {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
            for (int k = 0; k < kWanted; ++k)
                hits[k] = _mm_or_si128(hits[k], _mm_cmpeq_epi16(v, want[k]));
        }
        for (int k = 0; k < kWanted; ++k)
            if (_mm_movemask_epi8(hits[k]) != 0)
                seen |= 1u << k;
        if (seen == kAll)
            break;
    }
    return i;
}
#endif

// Picks the widest scan the processor has. Without a vector unit it returns 0 and leaves seen
// untouched, so NamesEvery checks the whole list itself.
template <int kWanted>
std::uint32_t ScanFor(const std::uint16_t* indices, std::uint32_t count, const std::uint16_t* wanted, unsigned& seen)
{
#if defined(TOVAK_RANGE_AVX2)
    if (HasAvx2())
        return ScanForAvx2<kWanted>(indices, count, wanted, seen);
#endif
#if defined(__SSE2__)
    return ScanForSse2<kWanted>(indices, count, wanted, seen);
#else
    return 0;
#endif
}

// Whether each of the wanted vertices (1 to 6 of them) is among the count indices.
bool NamesEvery(const std::uint16_t* indices, std::uint32_t count, const std::uint16_t* wanted, int wantedCount)
{
    const unsigned all = (1u << wantedCount) - 1;
    unsigned seen = 0;
    std::uint32_t i = 0;
    // Turns the run-time count into a template argument, so each scan has a fixed inner loop. A
    // count of zero would land in the default case and look for six vertices, which is why
    // BoxOfIndices doesn't call this with none.
    switch (wantedCount)
    {
    case 1: i = ScanFor<1>(indices, count, wanted, seen); break;
    case 2: i = ScanFor<2>(indices, count, wanted, seen); break;
    case 3: i = ScanFor<3>(indices, count, wanted, seen); break;
    case 4: i = ScanFor<4>(indices, count, wanted, seen); break;
    case 5: i = ScanFor<5>(indices, count, wanted, seen); break;
    default: i = ScanFor<6>(indices, count, wanted, seen); break;
    }
    // Finishes the indices that did not fill a vector. When the scan has already seen everything,
    // the loop ends before its first step.
    for (; i < count && seen != all; ++i)
        for (int k = 0; k < wantedCount; ++k)
            if (indices[i] == wanted[k])
                seen |= 1u << k;
    return seen == all;
}
} // namespace

bool PositionRangeBox::Build(Run& run, const std::uint8_t* positions, int stride, std::uint32_t first,
                             std::uint32_t last)
{
    // Cleared first, so that a failed build leaves a slot no lookup can match. The refusal
    // belonged to the slot's previous run and must not carry over.
    run.valid = false;
    run.refused = false;
    const std::uint32_t vertices = last - first + 1;
    // Rounds up: 130 vertices make three blocks of 64, 64 and 2.
    const std::uint32_t blockCount = (vertices + kBlockVertices - 1) / kBlockVertices;
    std::vector<Corners, LabelledAllocator<Corners>> blocks(blockCount, LabelledAllocator<Corners>(kMemGeometryTemp));
    const std::uint8_t* start = positions + static_cast<std::ptrdiff_t>(first) * stride;
    Corners box;
    for (std::uint32_t b = 0; b < blockCount; ++b)
    {
        const std::uint32_t begin = b * kBlockVertices;
        blocks[b] = BoxOfRun(start + static_cast<std::ptrdiff_t>(begin) * stride, stride,
                             std::min(kBlockVertices, vertices - begin));
        // Block boxes hold no NaN: plain comparisons merge them.
        for (int axis = 0; axis < 3; ++axis)
        {
            box.low[axis] = std::min(box.low[axis], blocks[b].low[axis]);
            box.high[axis] = std::max(box.high[axis], blocks[b].high[axis]);
        }
    }

    run.faceVertexCount = 0;
    // Faces 0 to 2 are the low x, y and z sides, 3 to 5 the high ones; face 4 is the high y side.
    for (int face = 0; face < 6; ++face)
    {
        const int axis = face % 3;
        const bool isMax = face >= 3;
        const float value = isMax ? box.high[axis] : box.low[axis];
        // The bound still has its starting value, so no vertex has to be named for this face.
        if (value == (isMax ? -kInfinity : kInfinity))
            continue;
        // The index list names the first and last vertices by precondition, so a face either one
        // touches needs no further check.
        if (CoordinateOf(positions, stride, first, axis) == value || CoordinateOf(positions, stride, last, axis) == value)
            continue;
        // One past the run stands for not found, and also ends the block loop once a vertex is
        // found.
        std::uint32_t found = last + 1;
        for (std::uint32_t b = 0; b < blockCount && found > last; ++b)
        {
            // Exact comparison works because the value was copied from one of the blocks, never
            // computed.
            if ((isMax ? blocks[b].high[axis] : blocks[b].low[axis]) != value)
                continue;
            const std::uint32_t end = std::min(vertices, (b + 1) * kBlockVertices);
            for (std::uint32_t v = b * kBlockVertices; v < end; ++v)
                if (CoordinateOf(positions, stride, first + v, axis) == value)
                {
                    found = first + v;
                    break;
                }
        }
        if (found > last)
            return false;
        // Fits in 16 bits because BoxOfIndices turns away runs ending beyond 0xFFFF.
        const std::uint16_t vertex = static_cast<std::uint16_t>(found);
        std::uint16_t* const faces = run.faceVertices;
        // A vertex in a corner of the box can lie on up to three faces; storing it once shortens
        // the later scan.
        if (std::find(faces, faces + run.faceVertexCount, vertex) == faces + run.faceVertexCount)
            faces[run.faceVertexCount++] = vertex;
    }
    run.positions = positions;
    run.stride = stride;
    run.first = first;
    run.last = last;
    run.box = MinMaxAABB(Vector3f(box.low[0], box.low[1], box.low[2]), Vector3f(box.high[0], box.high[1], box.high[2]));
    run.valid = true;
    return true;
}

bool PositionRangeBox::BoxOfIndices(const std::uint8_t* positions, int stride, const std::uint16_t* indices,
                                    std::uint32_t count, std::uint32_t first, std::uint32_t last, MinMaxAABB& out)
{
    // Also keeps the run length from wrapping, as it would with last below first.
    if (count == 0 || last < first || last > 0xFFFF)
        return false;
    // Runs are matched by address, stride and range, not by content, so positions changed in place
    // are noticed only through Forget.
    Run* run = nullptr;
    for (Run& kept : m_Runs)
        if (kept.valid && kept.positions == positions && kept.stride == stride && kept.first == first &&
            kept.last == last)
            run = &kept;
    // The length test applies only to a run that must be built: 100 indices over 200 vertices
    // build it, over 201 they do not. A run already kept is used however short the list is.
    if (run == nullptr)
    {
        // Reading a run much longer than the list costs more than walking the list.
        if (last - first + 1 > 2 * static_cast<std::uint64_t>(count))
            return false;
        // Slots are reused in turn, even when the one taken still holds a valid run.
        run = &m_Runs[m_NextRun];
        m_NextRun = (m_NextRun + 1) % kRunCount;
        if (!Build(*run, positions, stride, first, last))
            return false;
    }
    if (run->refused)
        return false;
    // With no face vertices stored, the first and last vertices already touch every face that
    // needs one, and no index is read.
    if (run->faceVertexCount != 0 && !NamesEvery(indices, count, run->faceVertices, run->faceVertexCount))
    {
        // Sticks to the run, not to this list: other lists over the same range are refused too,
        // until the run is built again.
        run->refused = true;
        return false;
    }
    out = run->box;
    return true;
}
