// Vector members of the transform kernels and the dispatcher. Built with -ffp-contract=off
// (cmake/TovakRuntime.cmake) so that every lane rounds as the scalar twins do.
#include "Runtime/Filters/Mesh/TransformVertex.h"
#include "Runtime/Filters/Mesh/TransformVertexLoop.h"

#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace
{
// Copies one float, of any alignment, into all four lanes.
inline __m128 Broadcast(const std::uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof(f));
    return _mm_set1_ps(f);
}

// Exactly 12 bytes, unaligned.
inline void Store3(std::uint8_t* p, __m128 v)
{
    // Writes x and y, then moves z into the lowest lane and writes it alone. A full 16-byte store
    // would run into the next field, or past the end of the destination on the last vertex.
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    _mm_store_ss(reinterpret_cast<float*>(p + 8), _mm_movehl_ps(v, v));
}

// The matrix by columns; the fourth is the translation.
struct Columns
{
    __m128 c[4];
};

// The arithmetic handed to TransformVerticesLoop as a template argument, which leaves the walk
// over the vertices to the loop.
struct VectorOps
{
    static Columns Load(const Matrix4x4f& m)
    {
        return {{_mm_loadu_ps(m.m_Data), _mm_loadu_ps(m.m_Data + 4), _mm_loadu_ps(m.m_Data + 8),
                 _mm_loadu_ps(m.m_Data + 12)}};
    }
    static void StorePoint(std::uint8_t* out, const Columns& m, const std::uint8_t* p)
    {
        // The order of the sums is part of the result, since float addition is not associative and
        // the scalar twins must match bit for bit. With translation 1e8, x term -1e8 and y term 1,
        // this order gives 1; adding the x and y terms first would give 0.
        __m128 r = _mm_add_ps(m.c[3], _mm_mul_ps(m.c[0], Broadcast(p)));
        r = _mm_add_ps(r, _mm_mul_ps(m.c[1], Broadcast(p + 4)));
        Store3(out, _mm_add_ps(r, _mm_mul_ps(m.c[2], Broadcast(p + 8))));
    }
    static void StoreDirection(std::uint8_t* out, const Columns& m, const std::uint8_t* v)
    {
        // Directions leave out the fourth column, so moving an object does not change its normals
        // or tangents.
        __m128 r = _mm_mul_ps(m.c[0], Broadcast(v));
        r = _mm_add_ps(r, _mm_mul_ps(m.c[1], Broadcast(v + 4)));
        Store3(out, _mm_add_ps(r, _mm_mul_ps(m.c[2], Broadcast(v + 8))));
    }
};
} // namespace

// Defines one kernel under its NEON name, here with SSE2 arithmetic. Channels and copy size are
// template arguments, fixed for each kernel.
#define TOVAK_TRANSFORM_MEMBER(name, channels, copy)                                                          \
    void name##NEON(const void* sourcePosition, const void* sourceEnd, const void* copySource,             \
                    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent)  \
    {                                                                                                     \
        TransformVerticesLoop<channels, copy, VectorOps>(sourcePosition, sourceEnd, copySource, m, destination, \
                                                         sourceStride, sourceTangent);                  \
    }

#else

// Without a vector unit the scalar twins serve as the members.
#define TOVAK_TRANSFORM_MEMBER(name, channels, copy)                                                          \
    void name##NEON(const void* sourcePosition, const void* sourceEnd, const void* copySource,             \
                    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent)  \
    {                                                                                                     \
        name(sourcePosition, sourceEnd, copySource, m, destination, sourceStride, sourceTangent);         \
    }

#endif

#include "Runtime/Filters/Mesh/TransformVertexMembers.inc"
#undef TOVAK_TRANSFORM_MEMBER

namespace
{
// Indexed by the copy size in 4-byte words.
constexpr TransformVerticesFunction kPositionKernels[6] = {
    TransformVerticesPosCopy0NEON,  TransformVerticesPosCopy4NEON,  TransformVerticesPosCopy8NEON,
    TransformVerticesPosCopy12NEON, TransformVerticesPosCopy16NEON, TransformVerticesPosCopy20NEON};
// Same indexing: colour and uv0 are 1 + 2 words, so entry 3 copies 12 bytes.
constexpr TransformVerticesFunction kPositionNormalKernels[6] = {
    TransformVerticesPosNormalCopy0NEON,  TransformVerticesPosNormalCopy4NEON,
    TransformVerticesPosNormalCopy8NEON,  TransformVerticesPosNormalCopy12NEON,
    TransformVerticesPosNormalCopy16NEON, TransformVerticesPosNormalCopy20NEON};
// There is no table for tangents without normals; the dispatcher sends that mix to the scalar
// path.
constexpr TransformVerticesFunction kPositionNormalTangentKernels[6] = {
    TransformVerticesPosNormalTangentCopy0NEON,  TransformVerticesPosNormalTangentCopy4NEON,
    TransformVerticesPosNormalTangentCopy8NEON,  TransformVerticesPosNormalTangentCopy12NEON,
    TransformVerticesPosNormalTangentCopy16NEON, TransformVerticesPosNormalTangentCopy20NEON};

const std::uint8_t* Bytes(const void* p)
{
    return static_cast<const std::uint8_t*>(p);
}

// The kernels read the normal at the position + 12 and the copied channels as one run, so they
// serve only channels laid out as one stream in channel order.
bool KernelsFit(const void* position, const void* normal, const void* color, const void* uv0, const void* uv1)
{
    // Kernels get no normal address, so a normal anywhere else would be misread.
    if (normal != nullptr && Bytes(normal) != Bytes(position) + 12)
        return false;
    const std::uint8_t* next = nullptr;
    // Absent channels are skipped, and the first present one may start anywhere. With colour at
    // offset 24, uv0 has to be at 28 and uv1 at 36.
    for (const auto& [channel, size] : {std::pair<const void*, int>{color, 4}, {uv0, 8}, {uv1, 8}})
    {
        if (channel == nullptr)
            continue;
        if (next != nullptr && Bytes(channel) != next)
            return false;
        next = Bytes(channel) + size;
    }
    return true;
}
} // namespace

void TransformVerticesStrided(const void* position, const void* normal, const void* color, const void* uv0,
                              const void* uv1, const void* tangent, void* destination, const Matrix4x4f& m,
                              int count, int stride)
{
    // Words to copy per vertex, from 0 to 5, which is also the table index.
    const int n = (color != nullptr ? 1 : 0) + (uv0 != nullptr ? 2 : 0) + (uv1 != nullptr ? 2 : 0);
    // Colour and uv1 alone also add up to 3 words, the same as colour and uv0; this mix goes to
    // the scalar path.
    const bool gap = color != nullptr && uv1 != nullptr && uv0 == nullptr;
    // A kernel knows its vertex count only from the end address, which needs a positive stride:
    // with stride 0 the end would equal the start whatever the count.
    if (gap || (tangent != nullptr && normal == nullptr) || stride <= 0 ||
        !KernelsFit(position, normal, color, uv0, uv1))
    {
        TransformVerticesStridedScalar(position, normal, color, uv0, uv1, tangent, destination, m, count, stride);
        return;
    }
    // The copied run starts at its first present channel. With none this is null, and n is 0,
    // which picks a kernel that copies nothing.
    const void* copySource = color != nullptr ? color : uv0 != nullptr ? uv0 : uv1;
    const TransformVerticesFunction* table = normal != nullptr && tangent != nullptr ? kPositionNormalTangentKernels
                                             : normal != nullptr                     ? kPositionNormalKernels
                                                                                     : kPositionKernels;
    // A negative count is taken as zero, which puts the end at the start and transforms nothing.
    const void* end = Bytes(position) + static_cast<std::ptrdiff_t>(count > 0 ? count : 0) * stride;
    table[n](position, end, copySource, m, destination, stride, tangent);
}
