/*
 * Tests how 4x4 matrices are built, multiplied, inverted, classified and applied to arrays of
 * points. Expected values come from ReferenceProduct, from elements worked out by hand or from the
 * single-point methods, so a fast routine is not judged by its own output. RandomMatrix feeds the
 * routines that use all four rows, and RandomAffine those that assume a bottom row of (0, 0, 0,
 * 1). Each test that needs random input seeds its own generator, so an extra draw shifts the later
 * inputs of that test alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "Runtime/Math/FloatMath.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "tests/Runtime/Math/MathTestHelpers.h"

namespace
{
// Fills the bottom row too, so the result is in general not affine.
Matrix4x4f RandomMatrix(std::mt19937& random)
{
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = value(random);
    return m;
}

// The negated z scale makes each matrix a mirror, which covers negative determinants. Scale
// factors of at least 0.25 in size keep the determinant at 0.0156 or more in magnitude, so the
// matrix can be inverted.
Matrix4x4f RandomAffine(std::mt19937& random)
{
    std::uniform_real_distribution<float> angle(-kPI, kPI);
    std::uniform_real_distribution<float> scale(0.25f, 3.0f);
    std::uniform_real_distribution<float> offset(-10.0f, 10.0f);
    Matrix4x4f m;
    // C++ leaves the order of these draws open, so tests should rely on the ranges and not on
    // particular values.
    m.SetTRS(Vector3f(offset(random), offset(random), offset(random)),
             EulerToQuaternion(Vector3f(angle(random), angle(random), angle(random))),
             Vector3f(scale(random), scale(random), -scale(random)));
    return m;
}

TEST(Matrix4x4f, SetTRSComposesTranslationRotationScale)
{
    Vector3f t(1.0f, 2.0f, 3.0f);
    Quaternionf q = EulerToQuaternion(Vector3f(0.5f, -0.3f, 1.1f));
    Vector3f s(2.0f, 0.5f, -3.0f);
    Matrix4x4f translate, rotate, scale, trs, tr;
    translate.SetTranslate(t);
    rotate = QuaternionToMatrix4x4(q);
    scale.SetScale(s);
    trs.SetTRS(t, q, s);
    tr.SetTR(t, q);
    // Read from right to left: a point is scaled, then turned, then moved.
    EXPECT_TRUE(MatrixNear(trs, ReferenceProduct(ReferenceProduct(translate, rotate), scale), 1e-6f));
    EXPECT_TRUE(MatrixNear(tr, ReferenceProduct(translate, rotate), 1e-6f));

    // Translate and Scale multiply on the right, over all four rows.
    Matrix4x4f m = tr;
    // Starting from a rotation matters: on an identity matrix, multiplying on the left or on the
    // right would give the same result.
    m.Translate(Vector3f(-4.0f, 5.0f, 0.5f));
    Matrix4x4f step;
    step.SetTranslate(Vector3f(-4.0f, 5.0f, 0.5f));
    EXPECT_TRUE(MatrixNear(m, ReferenceProduct(tr, step), 1e-5f));
    Matrix4x4f projected;
    // A projection has a bottom row other than (0, 0, 0, 1). Its element 11 is -1 and must become
    // 3 under the z scale of -3, which a routine that scaled just three rows would miss.
    projected.SetPerspective(60.0f, 1.5f, 0.1f, 100.0f);
    Matrix4x4f scaled = projected;
    scaled.Scale(s);
    EXPECT_TRUE(MatrixNear(scaled, ReferenceProduct(projected, scale), 1e-6f));
}

TEST(Matrix4x4f, ProjectionMatricesHoldTheirElements)
{
    Matrix4x4f ortho;
    // The width is 8, the height 4 and the depth 10. That gives scales 2/8, 2/4 and -2/10, and
    // offsets -(6 - 2)/8 = -0.5, -(3 - 1)/4 = -0.5 and -(10.5 + 0.5)/10 = -1.1.
    ortho.SetOrtho(-2.0f, 6.0f, -1.0f, 3.0f, 0.5f, 10.5f);
    Matrix4x4f expected;
    expected[0] = 0.25f;
    expected[12] = -0.5f;
    expected[5] = 0.5f;
    expected[13] = -0.5f;
    expected[10] = -0.2f;
    expected[14] = -1.1f;
    EXPECT_TRUE(MatrixNear(ortho, expected, 1e-6f));

    Matrix4x4f perspective;
    // The cotangent of half of 90 degrees is 1, and the aspect of 2 divides only x. Depth gives
    // -(3 + 1)/(3 - 1) = -2 and -2 * 3 * 1/(3 - 1) = -3.
    perspective.SetPerspective(90.0f, 2.0f, 1.0f, 3.0f);
    Matrix4x4f zero;
    zero.SetZero();
    expected = zero;
    expected[0] = 0.5f;
    expected[5] = 1.0f;
    expected[10] = -2.0f;
    expected[14] = -3.0f;
    // Element 11 copies -z into w, which is what makes the later divide by w shrink distant
    // points.
    expected[11] = -1.0f;
    EXPECT_TRUE(MatrixNear(perspective, expected, 1e-6f));
    EXPECT_EQ(perspective[15], 0.0f);

    Matrix4x4f cotan;
    // Takes the cotangent directly and has no aspect, so x and y get the same scale. Near and far
    // are unchanged, so the depth elements of expected still hold.
    cotan.SetPerspectiveCotan(1.7f, 1.0f, 3.0f);
    expected[0] = 1.7f;
    expected[5] = 1.7f;
    EXPECT_TRUE(MatrixNear(cotan, expected, 1e-6f));
}

TEST(Matrix4x4f, ProductKernelsMatchTheReference)
{
    std::mt19937 random(5);
    for (int i = 0; i < 100; ++i)
    {
        Matrix4x4f a = RandomMatrix(random);
        Matrix4x4f b = RandomMatrix(random);
        Matrix4x4f reference = ReferenceProduct(a, b);
        Matrix4x4f out;
        MultiplyMatrices4x4NEON(a, b, out);
        EXPECT_TRUE(MatrixNear(out, reference, 1e-5f));

        // Output aliasing either input.
        Matrix4x4f left = a;
        // The kernel must read what it needs before it overwrites it; the result has to equal the
        // one written to a separate matrix.
        MultiplyMatrices4x4NEON(left, b, left);
        EXPECT_TRUE(MatrixNear(left, out, 0.0f));
        Matrix4x4f right = b;
        MultiplyMatrices4x4NEON(a, right, right);
        EXPECT_TRUE(MatrixNear(right, out, 0.0f));

        Matrix4x4f affineA = RandomAffine(random);
        Matrix4x4f affineB = RandomAffine(random);
        Matrix4x4f affineOut;
        MultiplyMatrices3x4(affineA, affineB, affineOut);
        // Looser than the general case, since offsets up to 10 make for larger sums and so for
        // larger rounding errors.
        EXPECT_TRUE(MatrixNear(affineOut, ReferenceProduct(affineA, affineB), 1e-4f));
        EXPECT_EQ(affineOut[3], 0.0f);
        EXPECT_EQ(affineOut[15], 1.0f);
    }

    // The 3x4 product takes both bottom rows as (0, 0, 0, 1), whatever they hold.
    Matrix4x4f a = RandomAffine(random);
    Matrix4x4f b = RandomAffine(random);
    Matrix4x4f expected;
    MultiplyMatrices3x4(a, b, expected);
    // Elements 3, 11 and 15 all lie in the bottom row, so the product must not change at all.
    a[3] = 7.0f;
    b[11] = -2.0f;
    b[15] = 9.0f;
    Matrix4x4f out;
    MultiplyMatrices3x4(a, b, out);
    EXPECT_TRUE(MatrixNear(out, expected, 0.0f));

    Matrix4x4f copy;
    // The changed bottom row of a must be copied as well, unlike in the 3x4 product.
    CopyMatrix4x4(a, copy);
    EXPECT_TRUE(MatrixNear(copy, a, 0.0f));
}

TEST(Matrix4x4f, InversesUndoTheMatrix)
{
    std::mt19937 random(9);
    for (int i = 0; i < 100; ++i)
    {
        Matrix4x4f affine = RandomAffine(random);
        Matrix4x4f inverse;
        ASSERT_TRUE(InvertMatrix3x4(affine, inverse));
        // Checked with the reference product, so an error in a fast kernel cannot hide one in the
        // inverse.
        EXPECT_TRUE(ReferenceProduct(affine, inverse).IsIdentity(1e-4f));
        EXPECT_EQ(inverse[15], 1.0f);

        Matrix4x4f general = RandomMatrix(random);
        Matrix4x4f generalInverse;
        ASSERT_TRUE(InvertMatrix4x4Full(general, generalInverse));
        // A random matrix can come close to singular, which magnifies rounding, hence the wider
        // tolerance.
        EXPECT_TRUE(ReferenceProduct(general, generalInverse).IsIdentity(1e-3f));

        Matrix4x4f inPlace = general;
        // Input and output are the same matrix here, and the result must equal the one from
        // separate matrices.
        ASSERT_TRUE(InvertMatrix4x4Full(inPlace, inPlace));
        EXPECT_TRUE(MatrixNear(inPlace, generalInverse, 0.0f));
    }

    // Zero diagonal: only row swaps find usable pivots.
    Matrix4x4f permutation;
    permutation.SetZero();
    // Column 0 has its only non-zero value in row 2, so the first elimination step already needs a
    // swap.
    permutation.Get(0, 1) = 2.0f;
    permutation.Get(1, 3) = -1.0f;
    permutation.Get(2, 0) = 4.0f;
    permutation.Get(3, 2) = 0.5f;
    Matrix4x4f inverse;
    ASSERT_TRUE(InvertMatrix4x4Full(permutation, inverse));
    EXPECT_TRUE(ReferenceProduct(permutation, inverse).IsIdentity(1e-6f));

    // Affine inverse ignores the bottom row of its input.
    Matrix4x4f affine = RandomAffine(random);
    Matrix4x4f expected;
    ASSERT_TRUE(InvertMatrix3x4(affine, expected));
    affine[3] = 5.0f;
    affine[15] = 3.0f;
    Matrix4x4f out;
    ASSERT_TRUE(InvertMatrix3x4(affine, out));
    EXPECT_TRUE(MatrixNear(out, expected, 0.0f));
}

TEST(Matrix4x4f, SingularInputGivesZerosAndFalse)
{
    Matrix4x4f tiny;
    tiny.SetScale(Vector3f(1e-5f, 1e-5f, 1e-3f)); // det 1e-13, det squared below 1e-25
    Matrix4x4f out;
    EXPECT_FALSE(InvertMatrix3x4(tiny, out));
    EXPECT_TRUE(IsAllZero(out));
    // Together with the case above, this brackets the cutoff: a determinant of 1e-10 is small but
    // still accepted.
    tiny.SetScale(Vector3f(1e-5f, 1e-5f, 1.0f)); // det squared 1e-20
    EXPECT_TRUE(InvertMatrix3x4(tiny, out));

    Matrix4x4f rankThree;
    rankThree.SetZero();
    rankThree.Get(0, 0) = 1.0f;
    rankThree.Get(1, 1) = 1.0f;
    rankThree.Get(2, 2) = 1.0f;
    // out still holds the inverse from the successful call above, so the zeros prove that a
    // failure overwrites it.
    EXPECT_FALSE(InvertMatrix4x4Full(rankThree, out));
    EXPECT_TRUE(IsAllZero(out));

    Matrix3x3f flat;
    flat.SetScale(Vector3f(1.0f, 0.0f, 2.0f));
    // Invert works in place, so a failure also wipes the original values; a caller that needs them
    // must keep a copy.
    EXPECT_FALSE(flat.Invert());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(flat[i], 0.0f);

    Matrix3x3f sheared;
    // The shear tells the inverse from its transpose. The plain inverse has -0.5 in row 0, column
    // 1, and the transpose moves it to row 1, column 0.
    sheared.SetRows(Vector3f(2.0f, 1.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, 4.0f));
    Matrix3x3f normal = sheared;
    ASSERT_TRUE(normal.InvertTranspose());
    Matrix3x3f expected;
    expected.SetRows(Vector3f(0.5f, 0.0f, 0.0f), Vector3f(-0.5f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.25f));
    EXPECT_TRUE(MatrixNear(normal, expected, 1e-6f));
}

TEST(Matrix4x4f, ApproximateComparisonsAreStrict)
{
    Matrix4x4f m;
    // Element 6 is off the diagonal, so 0.001 is its whole distance from the identity. A
    // difference equal to the tolerance must fail.
    m[6] = 0.001f;
    EXPECT_FALSE(m.IsIdentity(0.001f));
    EXPECT_TRUE(m.IsIdentity(0.0011f));
    Matrix4x4f other;
    EXPECT_FALSE(CompareApproximately(m, other, 0.001f));
    EXPECT_TRUE(CompareApproximately(m, other, 0.0011f));
}

TEST(Matrix4x4f, ComputeTransformTypeSeparatesNonUniformAndDegenerateScale)
{
    float scale = -1.0f;
    Matrix4x4f m;
    m.SetScale(Vector3f(1.0f, 2.0f, 1.0f));
    // The result is a combination of flags, so it has to be compared as a whole. For a non-uniform
    // scale the output scale is 1, not one of the lengths.
    EXPECT_EQ(ComputeTransformType(m, scale, 0.00001f), NoScaleTransform | NonUniformScaleTransform);
    EXPECT_EQ(scale, 1.0f);
    // The three lengths agree with each other, yet a zero scale must be classed as non-uniform.
    m.SetScale(Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(ComputeTransformType(m, scale, 0.00001f), NoScaleTransform | NonUniformScaleTransform);
    m.SetScale(Vector3f(-3.0f, 3.0f, 3.0f)); // lengths ignore the mirror
    EXPECT_EQ(ComputeTransformType(m, scale, 0.00001f), NoScaleTransform | UniformScaleTransform);
    EXPECT_EQ(scale, 3.0f);
}

// The uv pair between the two vectors makes the stride larger than a vector and reveals a write
// that runs past the end of position.
struct Vertex
{
    Vector3f position;
    float uv[2];
    Vector3f normal;
};

TEST(Matrix4x4f, StridedPointTransformsWorkOnInterleavedDataInPlace)
{
    std::mt19937 random(2);
    Matrix4x4f m = RandomAffine(random);
    std::uniform_real_distribution<float> value(-5.0f, 5.0f);
    // An odd count leaves a remainder for a routine that works in blocks.
    std::vector<Vertex> vertices(37);
    for (Vertex& v : vertices)
        v = Vertex{Vector3f(value(random), value(random), value(random)), {0.25f, 0.75f},
                   Vector3f(value(random), value(random), value(random))};
    // The transforms overwrite their source, so the expected values have to come from a copy.
    const std::vector<Vertex> original = vertices;

    // Strides are in bytes, from the start of one vertex to the start of the next.
    TransformPoints3x4Strided(m, &vertices[0].position, sizeof(Vertex), &vertices[0].position, sizeof(Vertex), vertices.size());
    TransformPoints3x3Strided(m, &vertices[0].normal, sizeof(Vertex), &vertices[0].normal, sizeof(Vertex), vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        // With a tolerance of 0, the array routines must give the same values as the single-vector
        // methods.
        EXPECT_TRUE(VectorNear(vertices[i].position, m.MultiplyPoint3(original[i].position), 0.0f));
        EXPECT_TRUE(VectorNear(vertices[i].normal, m.MultiplyVector3(original[i].normal), 0.0f));
        EXPECT_EQ(vertices[i].uv[0], 0.25f);
        EXPECT_EQ(vertices[i].uv[1], 0.75f);
    }

    // Packed arrays; the bottom row of m is not used.
    std::vector<Vector3f> points(5, Vector3f(1.0f, 2.0f, 3.0f));
    std::vector<Vector3f> out(5);
    Matrix4x4f projective = m;
    projective[3] = 4.0f;
    projective[15] = 2.0f;
    TransformPoints3x4(projective, points.data(), out.data(), points.size());
    // Checking the last point shows that the whole count was processed.
    EXPECT_TRUE(VectorNear(out[4], m.MultiplyPoint3(points[4]), 0.0f));
    TransformPoints3x3(projective, points.data(), out.data(), points.size());
    // The 3x3 form applies no translation, so it must match the upper-left block of m on its own.
    EXPECT_TRUE(VectorNear(out[4], Matrix3x3f(m) * points[4], 0.0f));
}
} // namespace
