// The Matrix4x4 internal calls through the managed struct of TovakEngine.dll: the matrix crosses
// as 16 column-major floats by reference and comes back by value.
#include "tests/Runtime/Mono/ManagedMathTestSupport.h"

#include <cmath>
#include <string>

namespace
{
using namespace ManagedMath;

struct M4
{
    float m[16];
    float& At(int row, int column) { return m[row + 4 * column]; }
    float At(int row, int column) const { return m[row + 4 * column]; }
};

M4 Identity()
{
    M4 out{};
    for (int i = 0; i < 4; ++i)
        out.At(i, i) = 1.0f;
    return out;
}

M4 Multiply(const M4& a, const M4& b)
{
    M4 out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                out.At(r, c) += a.At(r, k) * b.At(k, c);
    return out;
}

class MatrixBindings : public ManagedMathTest
{
protected:
    bool IsIdentity(M4 m) { return CallOn<bool>("TovakEngine.Matrix4x4:get_isIdentity()", m); }
    M4 Inverse(M4 m) { return Call<M4>("TovakEngine.Matrix4x4:Inverse(TovakEngine.Matrix4x4)", m); }
    bool Invert(M4 m, M4& out)
    {
        M4* dest = &out;
        return Call<bool>("TovakEngine.Matrix4x4:Invert(TovakEngine.Matrix4x4,TovakEngine.Matrix4x4&)", m, dest);
    }
};

TEST_F(MatrixBindings, IsIdentityNeedsEveryElementStrictlyWithinTheTolerance)
{
    struct Case
    {
        int index;
        float offset;
        bool identity;
    };
    const Case cases[] = {
        {0, 0.0f, true},        {0, 0.000009f, true}, {5, -0.000009f, true}, {12, 0.000009f, true},
        {15, 0.00002f, false},  {3, 0.00002f, false}, {7, -1.0f, false},     {10, kNaN, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        M4 m = Identity();
        m.m[c.index] += c.offset;
        EXPECT_EQ(c.identity, IsIdentity(m));
    }
}

TEST_F(MatrixBindings, InversionGivesZerosAndFalseForASingularMatrix)
{
    M4 zeroRow = Identity();
    zeroRow.At(2, 0) = 3.0f;
    zeroRow.At(1, 0) = zeroRow.At(1, 1) = zeroRow.At(1, 2) = zeroRow.At(1, 3) = 0.0f;
    M4 out;
    for (float& f : out.m)
        f = 7.0f;
    EXPECT_FALSE(Invert(zeroRow, out));
    for (float f : out.m)
        EXPECT_BITS_EQ(0.0f, f);
    for (float f : Inverse(zeroRow).m)
        EXPECT_BITS_EQ(0.0f, f);

    // A general (projective) matrix comes back as its inverse.
    M4 m{};
    const float values[16] = {2, 0, 1, 0, 0, 3, 0, 1, 1, 0, 4, 0, 5, 6, 7, 1};
    for (int i = 0; i < 16; ++i)
        m.m[i] = values[i];
    ASSERT_TRUE(Invert(m, out));
    M4 product = Multiply(m, out);
    M4 viaInverse = Multiply(Inverse(m), m);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(Identity().m[i], product.m[i], 1e-5f) << i;
        EXPECT_NEAR(Identity().m[i], viaInverse.m[i], 1e-5f) << i;
    }
}

TEST_F(MatrixBindings, TransposeAndTRS)
{
    M4 m{};
    for (int i = 0; i < 16; ++i)
        m.m[i] = static_cast<float>(i);
    M4 t = Call<M4>("TovakEngine.Matrix4x4:Transpose(TovakEngine.Matrix4x4)", m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_BITS_EQ(m.At(c, r), t.At(r, c));

    // 90 degrees about z, scale (2, 3, 4), translation (5, 6, 7): columns are the scaled axes.
    const float h = std::sqrt(0.5f);
    M4 trs = Call<M4>("TovakEngine.Matrix4x4:TRS(Vector3,Quaternion,Vector3)", V3{5, 6, 7}, Quat{0, 0, h, h},
                      V3{2, 3, 4});
    const float expected[16] = {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], trs.m[i], 1e-6f) << i;

    // The quaternion is not normalised: (1, 0, 0, 1) is no longer a quarter turn about x.
    M4 skew = Call<M4>("TovakEngine.Matrix4x4:TRS(Vector3,Quaternion,Vector3)", V3{0, 0, 0}, Quat{1, 0, 0, 1},
                       V3{1, 1, 1});
    EXPECT_NEAR(-1.0f, skew.At(1, 1), 1e-6f) << "1 - 2(x^2 + z^2) with x = 1 unnormalised";
}

TEST_F(MatrixBindings, ProjectionsFollowTheGLFormulas)
{
    M4 ortho = Call<M4>("TovakEngine.Matrix4x4:Ortho(single,single,single,single,single,single)", -2.0f, 6.0f,
                        -1.0f, 3.0f, 1.0f, 11.0f);
    M4 expectedOrtho{};
    expectedOrtho.At(0, 0) = 2.0f / 8.0f;
    expectedOrtho.At(1, 1) = 2.0f / 4.0f;
    expectedOrtho.At(2, 2) = -2.0f / 10.0f;
    expectedOrtho.At(0, 3) = -4.0f / 8.0f;
    expectedOrtho.At(1, 3) = -2.0f / 4.0f;
    expectedOrtho.At(2, 3) = -12.0f / 10.0f;
    expectedOrtho.At(3, 3) = 1.0f;
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expectedOrtho.m[i], ortho.m[i]) << i;

    const float fov = 60.0f, aspect = 1.5f, zNear = 0.3f, zFar = 1000.0f;
    M4 perspective = Call<M4>("TovakEngine.Matrix4x4:Perspective(single,single,single,single)", fov, aspect, zNear,
                              zFar);
    const float half = fov * 0.5f / 360.0f * 2.0f * 3.1415927f;
    const float cotan = std::cos(half) / std::sin(half);
    M4 expected{};
    expected.At(0, 0) = cotan / aspect;
    expected.At(1, 1) = cotan;
    expected.At(2, 2) = (zNear + zFar) / (zNear - zFar);
    expected.At(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    expected.At(3, 2) = -1.0f;
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected.m[i], perspective.m[i]) << i;
    EXPECT_BITS_EQ(0.0f, perspective.At(3, 3));

    // Equal planes are not checked.
    M4 flat = Call<M4>("TovakEngine.Matrix4x4:Ortho(single,single,single,single,single,single)", 1.0f, 1.0f, 0.0f,
                       1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(std::isinf(flat.At(0, 0)));
}
} // namespace
