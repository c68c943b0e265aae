// The managed Matrix4x4 of TovakEngine.dll: its internal calls (the matrix crosses as 16
// column-major floats by reference and comes back by value) and its managed members.
#include "tests/Runtime/Mono/ManagedMathTestSupport.h"

#include <cmath>
#include <string>

namespace
{
using namespace ManagedMath;

// Holds a matrix in the layout the managed struct uses: element (row, column) sits at m[row + 4 *
// column], so (0, 1) is m[4] and the translation column fills m[12] to m[14]. Managed calls copy
// it whole, so the field must stay 16 plain floats.
struct M4
{
    float m[16];
    float& At(int row, int column) { return m[row + 4 * column]; }
    float At(int row, int column) const { return m[row + 4 * column]; }
};

// Starts from an all-zero matrix and sets storage indices 0, 5, 10 and 15.
M4 Identity()
{
    M4 out{};
    for (int i = 0; i < 4; ++i)
        out.At(i, i) = 1.0f;
    return out;
}

// Reference product for column vectors, computed without the managed code: in Multiply(a, b), b
// acts first.
M4 Multiply(const M4& a, const M4& b)
{
    // The braces zero the elements; the inner loop adds into them, so they must start at 0.
    M4 out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                out.At(r, c) += a.At(r, k) * b.At(k, c);
    return out;
}

// Static managed members go through Call and instance members through CallOn, which takes the
// receiver first. The helpers take their matrix by value, so a managed call works on a copy and
// not on the test's own matrix.
class MatrixBindings : public ManagedMathTest
{
protected:
    bool IsIdentity(M4 m) { return CallOn<bool>("TovakEngine.Matrix4x4:get_isIdentity()", m); }
    M4 Inverse(M4 m) { return Call<M4>("TovakEngine.Matrix4x4:Inverse(TovakEngine.Matrix4x4)", m); }
    bool Invert(M4 m, M4& out)
    {
        // A by-reference managed parameter (the & in the signature) is passed as a pointer, so the
        // result lands directly in the caller's matrix.
        M4* dest = &out;
        return Call<bool>("TovakEngine.Matrix4x4:Invert(TovakEngine.Matrix4x4,TovakEngine.Matrix4x4&)", m, dest);
    }
};

// Adds one offset to one identity element per case. The accepted offsets reach 0.000009 and the
// refused ones start at 0.00002, on and off the diagonal.
TEST_F(MatrixBindings, IsIdentityNeedsEveryElementStrictlyWithinTheTolerance)
{
    struct Case
    {
        int index;
        float offset;
        bool identity;
    };
    // Index 12 is (0, 3), 3 is (3, 0) and 7 is (3, 1). The -1 at index 7 would slip through a
    // check that forgot the absolute value, and NaN has to fail because comparisons with it are
    // false.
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
    // Row 1 becomes all zeros, so the determinant is 0, while the 3 at (2, 0) keeps the matrix
    // from being purely diagonal.
    M4 zeroRow = Identity();
    zeroRow.At(2, 0) = 3.0f;
    zeroRow.At(1, 0) = zeroRow.At(1, 1) = zeroRow.At(1, 2) = zeroRow.At(1, 3) = 0.0f;
    // Filled with 7 beforehand, so zeros found afterwards must have been written by the failing
    // call and are not leftovers.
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
    // Listed column by column. The bottom row reads (0, 1, 0, 1) instead of (0, 0, 0, 1), so a
    // shortcut for affine matrices would give a wrong inverse. The determinant is -21.
    const float values[16] = {2, 0, 1, 0, 0, 3, 0, 1, 1, 0, 4, 0, 5, 6, 7, 1};
    for (int i = 0; i < 16; ++i)
        m.m[i] = values[i];
    // Stops here on failure, since the products below mean nothing without an inverse.
    ASSERT_TRUE(Invert(m, out));
    // Invert is checked as a right inverse and Inverse as a left one, so both entry points and
    // both orders are covered.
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
    // Sixteen different values, so an element that lands in the wrong place shows up: t(1, 0) must
    // be m(0, 1), which is 4.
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
    // The turn takes x to y and y to -x, so the columns are 2 * (0, 1, 0), 3 * (-1, 0, 0), 4 * (0,
    // 0, 1) and the translation with w = 1.
    const float expected[16] = {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], trs.m[i], 1e-6f) << i;

    // The quaternion is not normalised: (1, 0, 0, 1) is no longer a quarter turn about x.
    M4 skew = Call<M4>("TovakEngine.Matrix4x4:TRS(Vector3,Quaternion,Vector3)", V3{0, 0, 0}, Quat{1, 0, 0, 1},
                       V3{1, 1, 1});
    // With x^2 = 1 the element is 1 - 2 = -1; normalising first would make x^2 = 0.5 and the
    // element 0.
    EXPECT_NEAR(-1.0f, skew.At(1, 1), 1e-6f) << "1 - 2(x^2 + z^2) with x = 1 unnormalised";
}

TEST_F(MatrixBindings, ProjectionsFollowTheGLFormulas)
{
    // The arguments are left, right, bottom, top, near and far, giving a width of 8, a height of 4
    // and a depth of 10.
    M4 ortho = Call<M4>("TovakEngine.Matrix4x4:Ortho(single,single,single,single,single,single)", -2.0f, 6.0f,
                        -1.0f, 3.0f, 1.0f, 11.0f);
    M4 expectedOrtho{};
    expectedOrtho.At(0, 0) = 2.0f / 8.0f;
    expectedOrtho.At(1, 1) = 2.0f / 4.0f;
    expectedOrtho.At(2, 2) = -2.0f / 10.0f;
    // The offsets are minus the sum of the two planes over their distance: -(6 + -2) / 8, -(3 +
    // -1) / 4 and -(11 + 1) / 10.
    expectedOrtho.At(0, 3) = -4.0f / 8.0f;
    expectedOrtho.At(1, 3) = -2.0f / 4.0f;
    expectedOrtho.At(2, 3) = -12.0f / 10.0f;
    expectedOrtho.At(3, 3) = 1.0f;
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expectedOrtho.m[i], ortho.m[i]) << i;

    const float fov = 60.0f, aspect = 1.5f, zNear = 0.3f, zFar = 1000.0f;
    M4 perspective = Call<M4>("TovakEngine.Matrix4x4:Perspective(single,single,single,single)", fov, aspect, zNear,
                              zFar);
    // Half the field of view in radians: 60 degrees gives 30 degrees, about 0.5236, with a
    // cotangent near 1.732.
    const float half = fov * 0.5f / 360.0f * 2.0f * 3.1415927f;
    const float cotan = std::cos(half) / std::sin(half);
    M4 expected{};
    expected.At(0, 0) = cotan / aspect;
    expected.At(1, 1) = cotan;
    expected.At(2, 2) = (zNear + zFar) / (zNear - zFar);
    expected.At(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    // Puts -z into w, so the later divide by w shrinks what lies further along -z.
    expected.At(3, 2) = -1.0f;
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected.m[i], perspective.m[i]) << i;
    // The loop above would also accept -0 here; comparing bits demands +0.
    EXPECT_BITS_EQ(0.0f, perspective.At(3, 3));

    // Equal planes are not checked.
    M4 flat = Call<M4>("TovakEngine.Matrix4x4:Ortho(single,single,single,single,single,single)", 1.0f, 1.0f, 0.0f,
                       1.0f, 0.0f, 1.0f);
    // Left equals right, so the x scale is 2 / 0. The call returns infinity instead of raising.
    EXPECT_TRUE(std::isinf(flat.At(0, 0)));
}

// Expected scale matrix, with w left at 1.
M4 ScaleOf(float x, float y, float z)
{
    M4 out{};
    out.At(0, 0) = x;
    out.At(1, 1) = y;
    out.At(2, 2) = z;
    out.At(3, 3) = 1.0f;
    return out;
}

TEST_F(MatrixBindings, ElementAccessValidatesOnlyTheStorageIndex)
{
    M4 m{};
    // Each element holds its storage index plus 1, so a value read back tells which slot it came
    // from.
    for (int i = 0; i < 16; ++i)
        m.m[i] = static_cast<float>(i + 1);
    // Field order is storage order: m01 is element 4.
    EXPECT_EQ(5.0f, CallOn<float>("TovakEngine.Matrix4x4:get_Item(int)", m, 4));
    EXPECT_EQ(5.0f, CallOn<float>("TovakEngine.Matrix4x4:get_Item(int,int)", m, 0, 1));
    // Row 4 is out of range, but 4 + 4 * 0 = 4 is a valid storage index, so this reads m01 as
    // well.
    EXPECT_EQ(5.0f, CallOn<float>("TovakEngine.Matrix4x4:get_Item(int,int)", m, 4, 0));
    for (int index : {16, -1})
        EXPECT_EQ("IndexOutOfRangeException", ExceptionOf("TovakEngine.Matrix4x4:get_Item(int)", &m, index));
    float value = 9.0f;
    EXPECT_EQ("IndexOutOfRangeException", ExceptionOf("TovakEngine.Matrix4x4:set_Item(int,single)", &m, -1, value));

    // Row 1 takes every fourth element from index 1 (1, 5, 9, 13), so it reads 2, 6, 10, 14.
    // Column 3 is the run 12 to 15.
    V4 row = CallOn<V4>("TovakEngine.Matrix4x4:GetRow(int)", m, 1);
    EXPECT_EQ(2.0f, row.x);
    EXPECT_EQ(14.0f, row.w);
    V4 column = CallOn<V4>("TovakEngine.Matrix4x4:GetColumn(int)", m, 3);
    EXPECT_EQ(13.0f, column.x);
    EXPECT_EQ(16.0f, column.w);

    // Row 4 writes m01, m02 and m03 before the fourth element's index (16) throws.
    M4 target{};
    V4 v{1, 2, 3, 4};
    EXPECT_EQ("IndexOutOfRangeException", ExceptionOf("TovakEngine.Matrix4x4:SetRow(int,Vector4)", &target, 4, v));
    EXPECT_EQ(1.0f, target.At(0, 1));
    EXPECT_EQ(2.0f, target.At(0, 2));
    EXPECT_EQ(3.0f, target.At(0, 3));
    EXPECT_EQ(0.0f, target.At(3, 3));
}

TEST_F(MatrixBindings, ProductsAndPointTransforms)
{
    const float values[16] = {2, 0, 1, 0, 0, 3, 0, 1, 1, 0, 4, 0, 5, 6, 7, 1};
    M4 a{};
    M4 b{};
    for (int i = 0; i < 16; ++i)
    {
        a.m[i] = values[i];
        // The same values in reverse order, giving a second matrix without symmetry, so swapped
        // operands or a transposed result would show.
        b.m[i] = values[15 - i];
    }
    M4 product = Call<M4>("TovakEngine.Matrix4x4:op_Multiply(TovakEngine.Matrix4x4,TovakEngine.Matrix4x4)", a, b);
    M4 expected = Multiply(a, b);
    // Small whole numbers multiply and add exactly in floats, so no tolerance is needed.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected.m[i], product.m[i]) << i;
    V4 column = Call<V4>("TovakEngine.Matrix4x4:op_Multiply(TovakEngine.Matrix4x4,Vector4)", a, V4{1, 2, 3, 4});
    // Row 0 of a is (2, 0, 1, 5), giving 25; row 3 below is (0, 1, 0, 1), giving 6.
    EXPECT_EQ(2.0f * 1 + 0 * 2 + 1 * 3 + 5 * 4, column.x);
    EXPECT_EQ(0.0f * 1 + 1 * 2 + 0 * 3 + 1 * 4, column.w);

    M4 identity = Identity();
    V3 p{1.5f, -2.0f, 7.0f};
    V3 same = CallOn<V3>("TovakEngine.Matrix4x4:MultiplyPoint(Vector3)", identity, p);
    EXPECT_V3_BITS(1.5f, -2.0f, 7.0f, same);
    // Translation counts for points, not for directions; MultiplyPoint divides by w.
    M4 moved = Identity();
    moved.At(0, 3) = 10.0f;
    moved.At(3, 3) = 2.0f;
    // x becomes 1.5 + 10 = 11.5 and w is 2, hence 5.75, -1 and 3.5. The 3x4 form leaves out the
    // divide, and the vector form also drops the translation.
    EXPECT_V3_BITS(5.75f, -1.0f, 3.5f, CallOn<V3>("TovakEngine.Matrix4x4:MultiplyPoint(Vector3)", moved, p));
    EXPECT_V3_BITS(11.5f, -2.0f, 7.0f, CallOn<V3>("TovakEngine.Matrix4x4:MultiplyPoint3x4(Vector3)", moved, p));
    EXPECT_V3_BITS(1.5f, -2.0f, 7.0f, CallOn<V3>("TovakEngine.Matrix4x4:MultiplyVector(Vector3)", moved, p));
    // w = 0 is not guarded.
    M4 flat = Identity();
    flat.At(3, 3) = 0.0f;
    V3 infinite = CallOn<V3>("TovakEngine.Matrix4x4:MultiplyPoint(Vector3)", flat, p);
    EXPECT_TRUE(std::isinf(infinite.x));
    // The divide by zero gave an infinity and raised no managed exception.
    EXPECT_EQ(nullptr, m_Exception);
}

TEST_F(MatrixBindings, ScaleInverseAndTheProjectionOfNinetyDegrees)
{
    M4 scale = Call<M4>("TovakEngine.Matrix4x4:Scale(Vector3)", V3{2, 4, 8});
    M4 inverse = Inverse(scale);
    // Powers of two have exact reciprocals, so the inverse can be compared bit for bit, including
    // the sign of its zeros.
    M4 expected = ScaleOf(0.5f, 0.25f, 0.125f);
    for (int i = 0; i < 16; ++i)
        EXPECT_BITS_EQ(expected.m[i], inverse.m[i]) << i;
    M4 viaProperty = CallOn<M4>("TovakEngine.Matrix4x4:get_inverse()", scale);
    EXPECT_BITS_EQ(0.125f, viaProperty.At(2, 2));

    M4 singular = Call<M4>("TovakEngine.Matrix4x4:Scale(Vector3)", V3{0, 1, 1});
    M4 out;
    for (float& f : out.m)
        f = 3.0f;
    EXPECT_FALSE(Invert(singular, out));
    for (float f : out.m)
        EXPECT_BITS_EQ(0.0f, f);

    M4 perspective =
        Call<M4>("TovakEngine.Matrix4x4:Perspective(single,single,single,single)", 90.0f, 1.0f, 1.0f, 3.0f);
    // Half of 90 degrees has a cotangent of 1, but pi / 4 is rounded in floats, hence the
    // tolerance. The depth terms are exact: (1 + 3) / (1 - 3) = -2 and 2 * 1 * 3 / (1 - 3) = -3.
    EXPECT_NEAR(1.0f, perspective.At(0, 0), 1e-6f);
    EXPECT_NEAR(1.0f, perspective.At(1, 1), 1e-6f);
    EXPECT_EQ(-2.0f, perspective.At(2, 2));
    EXPECT_EQ(-3.0f, perspective.At(2, 3));
    EXPECT_EQ(-1.0f, perspective.At(3, 2));
    EXPECT_BITS_EQ(0.0f, perspective.At(3, 3));

    M4 trs{};
    // SetTRS writes into its receiver, so trs itself is changed by the call.
    CallOn<void>("TovakEngine.Matrix4x4:SetTRS(Vector3,Quaternion,Vector3)", trs, V3{1, 2, 3}, Quat{0, 0, 0, 1},
                 V3{2, 2, 2});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(2.0f, trs.At(i, i));
    EXPECT_EQ(3.0f, trs.At(2, 3));
    M4 transposed = CallOn<M4>("TovakEngine.Matrix4x4:get_transpose()", trs);
    EXPECT_EQ(3.0f, transposed.At(3, 2));
}

TEST_F(MatrixBindings, ToleranceEqualityExactEqualsAndHash)
{
    const char* const equal = "TovakEngine.Matrix4x4:op_Equality(TovakEngine.Matrix4x4,TovakEngine.Matrix4x4)";
    const char* const unequal = "TovakEngine.Matrix4x4:op_Inequality(TovakEngine.Matrix4x4,TovakEngine.Matrix4x4)";
    const char* const equals = "TovakEngine.Matrix4x4:Equals(object)";
    M4 identity = Identity();
    M4 close = Identity();
    close.At(0, 0) = 1.000001f;
    EXPECT_TRUE(Call<bool>(equal, identity, close));
    EXPECT_FALSE(Call<bool>(unequal, identity, close));
    EXPECT_TRUE(IsIdentity(close));
    // Equals compares exactly, so the 1.000001 that == accepts is refused here. The argument is an
    // object, which is why the struct is boxed.
    EXPECT_FALSE(CallOn<bool>(equals, identity, Box("Matrix4x4", close)));
    M4 far = Identity();
    far.At(0, 0) = 1.00002f;
    EXPECT_FALSE(Call<bool>(equal, identity, far));
    EXPECT_TRUE(Call<bool>(unequal, identity, far));
    EXPECT_FALSE(IsIdentity(far));

    // A NaN element: == false and != true with itself, while the exact Equals holds.
    M4 nan = Identity();
    nan.At(1, 2) = kNaN;
    EXPECT_FALSE(Call<bool>(equal, nan, nan));
    EXPECT_TRUE(Call<bool>(unequal, nan, nan));
    EXPECT_TRUE(CallOn<bool>(equals, nan, Box("Matrix4x4", nan)));
    // The boxed vector matches the first identity column, yet a value of another type is never
    // equal.
    EXPECT_FALSE(CallOn<bool>(equals, identity, Box("Vector4", V4{1, 0, 0, 0})));

    M4 zero{};
    EXPECT_EQ(0, CallOn<int>("TovakEngine.Matrix4x4:GetHashCode()", zero));
    // The columns' vector hashes, shifted and combined.
    auto vectorHash = [](float x, float y, float z, float w) {
        // A float hashes to its bit pattern, with 0 and -0 both giving 0.
        auto bits = [](float f) { return f == 0.0f ? 0 : static_cast<int32_t>(Bits(f)); };
        return bits(x) ^ (bits(y) << 2) ^ (bits(z) >> 2) ^ (bits(w) >> 1);
    };
    // Shifts add up across the two levels: the 1 in the second column goes from 0x3F800000 to
    // 0xFE000000 in its vector and to 0xF8000000 here. Right shifts are on signed values and keep
    // the sign.
    const int32_t identityHash = vectorHash(1, 0, 0, 0) ^ (vectorHash(0, 1, 0, 0) << 2) ^
                                 (vectorHash(0, 0, 1, 0) >> 2) ^ (vectorHash(0, 0, 0, 1) >> 1);
    EXPECT_EQ(identityHash, CallOn<int>("TovakEngine.Matrix4x4:GetHashCode()", identity));
    // The text lists the elements row by row.
    M4 m{};
    for (int i = 0; i < 16; ++i)
        m.m[i] = static_cast<float>(i);
    const std::string text = Text(InvokeRaw("TovakEngine.Matrix4x4:ToString()", &m));
    // 4 is element (0, 1) and 1 is element (1, 0), so printing 4 first means rows come before
    // storage order.
    EXPECT_LT(text.find("4.00000"), text.find("1.00000"));
    EXPECT_EQ(0u, text.find("0.00000\t4.00000\t8.00000\t12.00000\n1.00000"));
}
} // namespace
