/*
 * Checks the 4x4 matrix kernels by running each NEON version beside its scalar twin on the same
 * random matrices and comparing the results as raw bits. The multiply test proves the pair against
 * a hand-written sum, and the array test then uses the scalar multiply as its reference. In-place
 * calls are compared with results written to a separate matrix.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Geometry/KernelTestSupport.h"
#include "Runtime/Math/Matrix4x4f.h"

namespace
{
bool BitEqual(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 differ here, while a NaN
    // equals one with the same bits.
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}

TEST(MatrixKernels, ProductMatchesScalarTwinAndWritesIntoEitherSource)
{
    KernelRandom random(7);
    for (int trial = 0; trial < 50; ++trial)
    {
        const Matrix4x4f a = random.Matrix();
        const Matrix4x4f b = random.Matrix();
        Matrix4x4f vector, scalar;
        MultiplyMatrices4x4NEON(a, b, vector);
        MultiplyMatrices4x4(a, b, scalar);
        ASSERT_TRUE(BitEqual(vector, scalar));

        // out(r, c) sums k = 0..3 from the first product.
        const float expected = ((a.Get(1, 0) * b.Get(0, 2) + a.Get(1, 1) * b.Get(1, 2)) + a.Get(1, 2) * b.Get(2, 2)) +
                               a.Get(1, 3) * b.Get(3, 2);
        EXPECT_EQ(expected, vector.Get(1, 2));

        for (auto product : {&MultiplyMatrices4x4NEON, &MultiplyMatrices4x4})
        {
            // The destination is also the first source, so a kernel that stored a result before it
            // had read everything it needs would spoil its own input.
            Matrix4x4f intoA = a;
            product(intoA, b, intoA);
            EXPECT_TRUE(BitEqual(intoA, scalar));
            Matrix4x4f intoB = b;
            product(a, intoB, intoB);
            EXPECT_TRUE(BitEqual(intoB, scalar));
            // All three arguments are one object here; a times a written elsewhere gives the
            // reference.
            Matrix4x4f square = a, squared;
            product(a, a, squared);
            product(square, square, square);
            EXPECT_TRUE(BitEqual(square, squared));
        }
    }
}

TEST(MatrixKernels, CopyAndTransposeInPlace)
{
    KernelRandom random(11);
    const Matrix4x4f m = random.Matrix();
    Matrix4x4f t = m;
    TransposeMatrix4x4NEON(t, t);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.Get(c, r), t.Get(r, c));
    Matrix4x4f other;
    TransposeMatrix4x4NEON(m, other);
    EXPECT_TRUE(BitEqual(other, t));
    Matrix4x4f same = m;
    Matrix4x4f member = m;
    member.Transpose();
    EXPECT_TRUE(BitEqual(member, t));
    CopyMatrix4x4(same, same);
    EXPECT_TRUE(BitEqual(same, m));
    // other still holds the transpose at this point, so equality with m shows that the copy
    // replaced it.
    CopyMatrix4x4(m, other);
    EXPECT_TRUE(BitEqual(other, m));
}

TEST(MatrixKernels, ArrayProductsFormTheInnerProductFirst)
{
    KernelRandom random(13);
    constexpr int kCount = 9;
    Matrix4x4f a[kCount], b[kCount], vector[kCount], scalar[kCount], pairs[kCount], scalarPairs[kCount];
    for (int i = 0; i < kCount; ++i)
    {
        a[i] = random.Matrix();
        b[i] = random.Matrix();
    }
    const Matrix4x4f base = random.Matrix();
    MultiplyMatrixArrayWithBase4x4NEON(base, a, b, vector, kCount);
    MultiplyMatrixArrayWithBase4x4(base, a, b, scalar, kCount);
    MultiplyMatrixArrayPairsNEON(a, b, pairs, kCount);
    MultiplyMatrixArrayPairs(a, b, scalarPairs, kCount);
    for (int i = 0; i < kCount; ++i)
    {
        // Rounding makes base * (a * b) differ in its last bits from (base * a) * b, so a bitwise
        // match pins the grouping.
        Matrix4x4f inner, expected;
        MultiplyMatrices4x4(a[i], b[i], inner);
        MultiplyMatrices4x4(base, inner, expected);
        EXPECT_TRUE(BitEqual(vector[i], expected)) << i;
        EXPECT_TRUE(BitEqual(scalar[i], expected)) << i;
        EXPECT_TRUE(BitEqual(pairs[i], inner)) << i;
        EXPECT_TRUE(BitEqual(scalarPairs[i], inner)) << i;
    }

    // A count of 0 touches nothing.
    Matrix4x4f untouched = random.Matrix();
    const Matrix4x4f before = untouched;
    MultiplyMatrixArrayWithBase4x4NEON(base, a, b, &untouched, 0);
    EXPECT_TRUE(BitEqual(untouched, before));
}
} // namespace
