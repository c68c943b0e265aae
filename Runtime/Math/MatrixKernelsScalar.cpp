// Scalar twins of the matrix kernels: the reference the vector members are tested against.
// Built with -fno-tree-vectorize and -ffp-contract=off (cmake/TovakRuntime.cmake) so they stay
// one float operation at a time.
#include <cstring>

#include "Runtime/Math/Matrix4x4f.h"

namespace
{
void Multiply(const float* a, const float* b, float* out)
{
    float result[16];
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 4; ++r)
        {
            float sum = a[r] * b[4 * c];
            sum = sum + a[4 + r] * b[4 * c + 1];
            sum = sum + a[8 + r] * b[4 * c + 2];
            sum = sum + a[12 + r] * b[4 * c + 3];
            result[4 * c + r] = sum;
        }
    }
    std::memcpy(out, result, sizeof(result));
}
} // namespace

void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    Multiply(a.m_Data, b.m_Data, out.m_Data);
}

void MultiplyMatrixArrayPairs(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    for (int i = 0; i < count; ++i)
        Multiply(a[i].m_Data, b[i].m_Data, out[i].m_Data);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, int count)
{
    for (int i = 0; i < count; ++i)
    {
        float inner[16];
        Multiply(a[i].m_Data, b[i].m_Data, inner);
        Multiply(base.m_Data, inner, out[i].m_Data);
    }
}
