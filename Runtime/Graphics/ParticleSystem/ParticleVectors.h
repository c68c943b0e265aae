#pragma once

// Four particles' values in one SSE register each, for the step's passes. Only plain IEEE
// operations, each as the scalar loops do it, so that four lanes round as four scalar steps.

#if defined(__SSE2__)
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3f.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace ParticleVectors
{
using V = __m128;

inline V Splat(float f)
{
    return _mm_set1_ps(f);
}

// mask ? a : b, bit for bit.
inline V Select(V mask, V a, V b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Four Vector3f (x y z x | y z x y | z x y z) into one register per component, and back.
inline void Load3(const Vector3f* v, V& x, V& y, V& z)
{
    const float* f = &v->x;
    const V a = _mm_loadu_ps(f);
    const V b = _mm_loadu_ps(f + 4);
    const V c = _mm_loadu_ps(f + 8);
    const V q = _mm_shuffle_ps(b, c, _MM_SHUFFLE(0, 1, 0, 2));
    x = _mm_shuffle_ps(a, q, _MM_SHUFFLE(2, 0, 3, 0));
    y = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)), _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)),
                       _MM_SHUFFLE(2, 0, 2, 0));
    z = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)), _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)),
                       _MM_SHUFFLE(2, 0, 2, 0));
}

inline void Store3(Vector3f* v, V x, V y, V z)
{
    float* f = &v->x;
    const V xy = _mm_unpacklo_ps(x, y);
    const V zx = _mm_shuffle_ps(z, x, _MM_SHUFFLE(0, 1, 0, 0));
    _mm_storeu_ps(f, _mm_shuffle_ps(xy, zx, _MM_SHUFFLE(2, 0, 1, 0)));
    _mm_storeu_ps(f + 4, _mm_shuffle_ps(_mm_shuffle_ps(y, z, _MM_SHUFFLE(1, 1, 1, 1)),
                                        _mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 2, 2, 2)), _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storeu_ps(f + 8, _mm_shuffle_ps(_mm_shuffle_ps(z, x, _MM_SHUFFLE(3, 3, 2, 2)),
                                        _mm_shuffle_ps(y, z, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0)));
}
// Bit j of a four-lane mask as bit 0 of byte j: four lanes' flags as four bytes.
inline std::uint32_t SpreadLanes(int mask)
{
    static constexpr std::uint32_t kSpread[16] = {
        0x00000000u, 0x00000001u, 0x00000100u, 0x00000101u, 0x00010000u, 0x00010001u, 0x00010100u, 0x00010101u,
        0x01000000u, 0x01000001u, 0x01000100u, 0x01000101u, 0x01010000u, 0x01010001u, 0x01010100u, 0x01010101u};
    return kSpread[mask & 15];
}

// CollisionModule::CrossingBits of four particles now at (x, y, z) and at (px, py, pz) before
// the step, written to flags[0..3]; the lanes that cross any plane are or-ed into any.
inline void MarkCrossingLanes(const Plane* planes, int planeCount, V x, V y, V z, V px, V py, V pz,
                              std::uint8_t* flags, V& any)
{
    const V zero = _mm_setzero_ps();
    std::uint32_t bytes = 0;
    for (int k = 0; k < planeCount; ++k)
    {
        const V nx = Splat(planes[k].normal.x), ny = Splat(planes[k].normal.y);
        const V nz = Splat(planes[k].normal.z), d = Splat(planes[k].distance);
        const V now = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, x), _mm_mul_ps(ny, y)), _mm_mul_ps(nz, z)), d);
        const V before =
            _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, px), _mm_mul_ps(ny, py)), _mm_mul_ps(nz, pz)), d);
        const V crossing = _mm_xor_ps(_mm_cmplt_ps(now, zero), _mm_cmplt_ps(before, zero));
        any = _mm_or_ps(any, crossing);
        bytes |= SpreadLanes(_mm_movemask_ps(crossing)) << k;
    }
    std::memcpy(flags, &bytes, sizeof(bytes));
}

// The least and most coordinates of the positions included, four lanes apart until Reduce.
struct LaneBox
{
    V lowX, lowY, lowZ, highX, highY, highZ;

    explicit LaneBox(const Vector3f& low, const Vector3f& high)
        : lowX(Splat(low.x)), lowY(Splat(low.y)), lowZ(Splat(low.z)), highX(Splat(high.x)), highY(Splat(high.y)),
          highZ(Splat(high.z))
    {
    }
    // The lanes of left out are not included.
    void Include(V leftOut, V x, V y, V z)
    {
        const V inf = Splat(std::numeric_limits<float>::infinity());
        const V minusInf = Splat(-std::numeric_limits<float>::infinity());
        lowX = _mm_min_ps(Select(leftOut, inf, x), lowX);
        lowY = _mm_min_ps(Select(leftOut, inf, y), lowY);
        lowZ = _mm_min_ps(Select(leftOut, inf, z), lowZ);
        highX = _mm_max_ps(Select(leftOut, minusInf, x), highX);
        highY = _mm_max_ps(Select(leftOut, minusInf, y), highY);
        highZ = _mm_max_ps(Select(leftOut, minusInf, z), highZ);
    }
    // The lanes into low and high, which they extend.
    void Reduce(Vector3f& low, Vector3f& high) const
    {
        alignas(16) float lanes[6][4];
        _mm_store_ps(lanes[0], lowX), _mm_store_ps(lanes[1], lowY), _mm_store_ps(lanes[2], lowZ);
        _mm_store_ps(lanes[3], highX), _mm_store_ps(lanes[4], highY), _mm_store_ps(lanes[5], highZ);
        for (int k = 0; k < 4; ++k)
        {
            low = Vector3f(std::min(low.x, lanes[0][k]), std::min(low.y, lanes[1][k]), std::min(low.z, lanes[2][k]));
            high = Vector3f(std::max(high.x, lanes[3][k]), std::max(high.y, lanes[4][k]),
                            std::max(high.z, lanes[5][k]));
        }
    }
};
} // namespace ParticleVectors
#endif
