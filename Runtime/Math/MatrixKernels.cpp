// Vector members of the matrix kernels. Built with -ffp-contract=off (cmake/TovakRuntime.cmake):
// a fused multiply-add would round differently from the scalar twins.
#include <cstring>

#include "Runtime/Math/Matrix4x4f.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)
namespace
{
// Column c of a * b, with all four columns of a already loaded.
inline __m128 ProductColumn(const __m128 a[4], const float* bColumn)
{
    __m128 sum = _mm_mul_ps(a[0], _mm_set1_ps(bColumn[0]));
    sum = _mm_add_ps(sum, _mm_mul_ps(a[1], _mm_set1_ps(bColumn[1])));
    sum = _mm_add_ps(sum, _mm_mul_ps(a[2], _mm_set1_ps(bColumn[2])));
    return _mm_add_ps(sum, _mm_mul_ps(a[3], _mm_set1_ps(bColumn[3])));
}

inline void Multiply(const float* a, const float* b, float* out)
{
    const __m128 columns[4] = {_mm_loadu_ps(a), _mm_loadu_ps(a + 4), _mm_loadu_ps(a + 8), _mm_loadu_ps(a + 12)};
    // Every result column is computed before the first store, so out may be a or b.
    const __m128 r0 = ProductColumn(columns, b);
    const __m128 r1 = ProductColumn(columns, b + 4);
    const __m128 r2 = ProductColumn(columns, b + 8);
    const __m128 r3 = ProductColumn(columns, b + 12);
    _mm_storeu_ps(out, r0);
    _mm_storeu_ps(out + 4, r1);
    _mm_storeu_ps(out + 8, r2);
    _mm_storeu_ps(out + 12, r3);
}
} // namespace

void CopyMatrix4x4(const Matrix4x4f& in, Matrix4x4f& out)
{
    const __m128 c0 = _mm_loadu_ps(in.m_Data);
    const __m128 c1 = _mm_loadu_ps(in.m_Data + 4);
    const __m128 c2 = _mm_loadu_ps(in.m_Data + 8);
    const __m128 c3 = _mm_loadu_ps(in.m_Data + 12);
    _mm_storeu_ps(out.m_Data, c0);
    _mm_storeu_ps(out.m_Data + 4, c1);
    _mm_storeu_ps(out.m_Data + 8, c2);
    _mm_storeu_ps(out.m_Data + 12, c3);
}

void TransposeMatrix4x4NEON(const Matrix4x4f& in, Matrix4x4f& out)
{
    __m128 c0 = _mm_loadu_ps(in.m_Data);
    __m128 c1 = _mm_loadu_ps(in.m_Data + 4);
    __m128 c2 = _mm_loadu_ps(in.m_Data + 8);
    __m128 c3 = _mm_loadu_ps(in.m_Data + 12);
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    _mm_storeu_ps(out.m_Data, c0);
    _mm_storeu_ps(out.m_Data + 4, c1);
    _mm_storeu_ps(out.m_Data + 8, c2);
    _mm_storeu_ps(out.m_Data + 12, c3);
}

#else

// Without a vector unit the scalar product serves; copy and transpose go through a local so the
// destination may be the source.
namespace
{
inline void Multiply(const float* a, const float* b, float* out)
{
    Matrix4x4f left, right;
    std::memcpy(left.m_Data, a, sizeof(left.m_Data));
    std::memcpy(right.m_Data, b, sizeof(right.m_Data));
    Matrix4x4f result;
    MultiplyMatrices4x4(left, right, result);
    std::memcpy(out, result.m_Data, sizeof(result.m_Data));
}
} // namespace

void CopyMatrix4x4(const Matrix4x4f& in, Matrix4x4f& out)
{
    std::memmove(out.m_Data, in.m_Data, sizeof(out.m_Data));
}

void TransposeMatrix4x4NEON(const Matrix4x4f& in, Matrix4x4f& out)
{
    float result[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            result[4 * c + r] = in.m_Data[4 * r + c];
    std::memcpy(out.m_Data, result, sizeof(result));
}

#endif

void MultiplyMatrices4x4NEON(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    Multiply(a.m_Data, b.m_Data, out.m_Data);
}

void MultiplyMatrixArrayPairsNEON(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    for (int i = 0; i < count; ++i)
        Multiply(a[i].m_Data, b[i].m_Data, out[i].m_Data);
}

void MultiplyMatrixArrayWithBase4x4NEON(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                        Matrix4x4f* out, int count)
{
    for (int i = 0; i < count; ++i)
    {
        alignas(16) float inner[16];
        Multiply(a[i].m_Data, b[i].m_Data, inner);
        Multiply(base.m_Data, inner, out[i].m_Data);
    }
}
