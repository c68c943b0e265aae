#pragma once

// Four particles' values in one SSE register each, for the step's passes. Only plain IEEE
// operations, each as the scalar loops do it, so that four lanes round as four scalar steps.

#if defined(__SSE2__)
#include "Runtime/Math/Vector3f.h"

#include <emmintrin.h>

#include <algorithm>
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
