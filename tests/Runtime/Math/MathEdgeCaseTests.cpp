/*
 * Runs a table of named corner cases for Euler angles, slerp, inverses, half turns, transform
 * classification and normalisation through one parameterised test. Each row pairs a name with a
 * lambda that builds its own inputs and makes its own checks. The single test body calls the
 * lambda of the row it was given, and the name labels that row in test names and in failure
 * output. To add a case, add a row; nothing else has to change.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "Runtime/Math/FloatMath.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "tests/Runtime/Math/MathTestHelpers.h"

namespace
{
// The name becomes part of a gtest test name, so it must be unique in the table and made of
// letters and digits only.
struct MathEdgeCase
{
    const char* name;
    std::function<void()> check;
};

// gtest finds this overload when it prints a parameter; without it, the raw bytes of the struct
// would be shown.
std::ostream& operator<<(std::ostream& os, const MathEdgeCase& c) { return os << c.name; }

constexpr float kTwoPi = 6.2831855f;

// Scale acts before rotation, so each of the first three columns is a turned axis whose length is
// its scale factor. The non-zero translation must not affect those lengths.
Matrix4x4f ScaledAxes(float sx, float sy, float sz)
{
    // A rotation keeps the test honest about measuring column lengths, not the diagonal.
    Matrix4x4f m;
    m.SetTRS(Vector3f(3.0f, -1.0f, 2.0f), EulerToQuaternion(Vector3f(0.3f, 1.1f, -0.4f)), Vector3f(sx, sy, sz));
    return m;
}

// Expects a unit vector. Many half turns take a vector to its negative, one for each perpendicular
// axis, so the properties they share are checked instead of one fixed matrix.
void CheckHalfTurnOnto(const Vector3f& from)
{
    Matrix3x3f m;
    m.SetFromToRotation(from, -from);
    EXPECT_TRUE(VectorNear(m * from, -from, 1e-6f));
    // A rotation by pi: orthonormal, determinant +1, trace -1, and its own inverse.
    Matrix3x3f transposed = m;
    transposed.Transpose();
    EXPECT_TRUE(MatrixNear(m * transposed, Matrix3x3f(), 1e-6f));
    // The triple product of the columns is the determinant. It rules out plain negation, which
    // also takes from to -from and is its own inverse, but has determinant -1.
    float det = Dot(Vector3f(m[0], m[1], m[2]), Cross(Vector3f(m[3], m[4], m[5]), Vector3f(m[6], m[7], m[8])));
    EXPECT_NEAR(det, 1.0f, 1e-6f);
    // The trace of a rotation is 1 + 2 cos(angle), which is -1 at pi.
    EXPECT_NEAR(m[0] + m[4] + m[8], -1.0f, 1e-6f);
    EXPECT_TRUE(MatrixNear(m * m, Matrix3x3f(), 1e-6f));
}

// The lambda bodies run when their test runs, not while the table is being built at start-up.
const MathEdgeCase kMathEdgeCases[] = {
    {"EulerYawQuarterTurnTakesXToMinusZ",
     [] {
         Quaternionf q = EulerToQuaternion(Vector3f(0.0f, kPI / 2.0f, 0.0f));
         EXPECT_TRUE(VectorNear(RotateVectorByQuaternion(q, Vector3f::xAxis), Vector3f(0.0f, 0.0f, -1.0f), 1e-6f));
     }},
    {"EulerRoundTripWrapsNegativeAngle",
     [] {
         Vector3f euler = QuaternionToEuler(EulerToQuaternion(Vector3f(0.5f, -1.0f, 2.0f)));
         // Only the negative angle changes: -1 comes back as 2 pi - 1, about 5.283.
         EXPECT_TRUE(VectorNear(euler, Vector3f(0.5f, kTwoPi - 1.0f, 2.0f), 1e-5f));
     }},
    {"GimbalPlusHalfPiPutsTurnIntoY",
     [] {
         Matrix3x3f m = QuaternionToMatrix3x3(EulerToQuaternion(Vector3f(kPI / 2.0f, 0.3f, 0.4f)));
         Vector3f euler;
         // False reports gimbal lock, but euler is filled in all the same: z is set to 0 and y
         // carries the whole remaining turn.
         EXPECT_FALSE(MatrixToEuler(m, euler));
         EXPECT_EQ(euler.x, 1.5707964f);
         EXPECT_EQ(euler.z, 0.0f);
         // Ry(y) Rx(pi/2) Rz(z) = Ry(y - z) Rx(pi/2); -0.1 wraps to 2 pi - 0.1.
         EXPECT_NEAR(euler.y, kTwoPi - 0.1f, 1e-3f);
     }},
    {"GimbalMinusHalfPiPutsTurnIntoY",
     [] {
         Matrix3x3f m = QuaternionToMatrix3x3(EulerToQuaternion(Vector3f(-kPI / 2.0f, 0.3f, 0.4f)));
         Vector3f euler;
         EXPECT_FALSE(MatrixToEuler(m, euler));
         // The negative pitch is wrapped as well, to about 4.712.
         EXPECT_EQ(euler.x, -1.5707964f + kTwoPi);
         EXPECT_EQ(euler.z, 0.0f);
         // Ry(y) Rx(-pi/2) Rz(z) = Ry(y + z) Rx(-pi/2).
         EXPECT_NEAR(euler.y, 0.7f, 1e-3f);
     }},
    {"SlerpToNegatedSelfStaysPut",
     [] {
         Quaternionf q = EulerToQuaternion(Vector3f(0.2f, -0.7f, 1.3f));
         // q and -q are the same rotation, so there is no arc to travel and even t = 1.7 stays
         // put. The result must keep the sign of the first argument, since QuaternionNear compares
         // components.
         for (float t : {0.0f, 0.3f, 0.5f, 1.0f, 1.7f})
             EXPECT_TRUE(QuaternionNear(Slerp(q, -q, t), q, 1e-6f)) << "t = " << t;
     }},
    {"SlerpAtDot096IsNormalisedLerp",
     [] {
         Quaternionf a;
         // The x component is sqrt(1 - 0.9216) = 0.28, which makes b a unit quaternion. As a is
         // the identity, their dot product is simply b.w.
         Quaternionf b(std::sqrt(1.0f - 0.96f * 0.96f), 0.0f, 0.0f, 0.96f);
         ASSERT_NEAR(Dot(a, b), 0.96f, 1e-6f);
         // Not 0.5, because halfway along the normalised lerp and the true arc meet. At 0.2 their
         // x components are about 0.0564 and 0.0567.
         const float t = 0.2f;
         EXPECT_EQ(Slerp(a, b, t), QuaternionLerp(a, b, t));
         // The true arc would differ, so the equality above tells the two paths apart.
         float theta = std::acos(Dot(a, b));
         Quaternionf arc = (a * std::sin((1.0f - t) * theta) + b * std::sin(t * theta)) / std::sin(theta);
         EXPECT_GT(std::fabs(arc.x - QuaternionLerp(a, b, t).x), 1e-5f);
     }},
    {"InvertMatrix3x4OfFlatScaleFails",
     [] {
         Matrix4x4f m;
         // One zero scale factor makes the determinant zero, whatever the translation.
         m.SetScale(Vector3f(2.0f, 0.0f, 3.0f));
         m.Translate(Vector3f(1.0f, 2.0f, 3.0f));
         Matrix4x4f out;
         EXPECT_FALSE(InvertMatrix3x4(m, out));
         EXPECT_TRUE(IsAllZero(out));
     }},
    {"InvertMatrix4x4FullOfZeroFirstColumnFails",
     [] {
         Matrix4x4f m = ScaledAxes(1.0f, 2.0f, 3.0f);
         // Elements 0 to 3 are the first column, so no row swap can find a pivot there.
         m[0] = m[1] = m[2] = m[3] = 0.0f;
         Matrix4x4f out;
         EXPECT_FALSE(InvertMatrix4x4Full(m, out));
         EXPECT_TRUE(IsAllZero(out));
     }},
    {"SetTRInverseUndoesSetTR",
     [] {
         Vector3f t(4.0f, -2.5f, 7.0f);
         Quaternionf q = EulerToQuaternion(Vector3f(0.4f, 2.2f, -1.0f));
         Matrix4x4f forward, inverse;
         forward.SetTR(t, q);
         inverse.SetTRInverse(t, q);
         // Undoing the transform means taking the translation off first and then turning back.
         // Both orders must give the identity.
         EXPECT_TRUE((inverse * forward).IsIdentity(1e-5f));
         EXPECT_TRUE((forward * inverse).IsIdentity(1e-5f));
     }},
    {"FromToRotationOntoNegativeIsHalfTurn",
     [] {
         CheckHalfTurnOnto(Vector3f::xAxis); // takes the fallback perpendicular
         CheckHalfTurnOnto(Vector3f::yAxis);
         CheckHalfTurnOnto(NormalizeVector3(Vector3f(1.0f, -2.0f, 0.5f)));
     }},
    {"ComputeTransformTypeUniformTwo",
     [] {
         float scale = 0.0f;
         EXPECT_EQ(ComputeTransformType(ScaledAxes(2.0f, 2.0f, 2.0f), scale, 0.00001f), TransformType(3));
         EXPECT_NEAR(scale, 2.0f, 1e-5f);
     }},
    {"ComputeTransformTypeWithinEpsilonOfOne",
     [] {
         Matrix4x4f m;
         m.SetScale(Vector3f(1.0f, 1.0f, 1.00001f));
         float scale = 0.0f;
         // The z length is off by 0.00001, inside the 0.0001 epsilon, so the stretch is ignored
         // and the scale is reported as 1.
         EXPECT_EQ(ComputeTransformType(m, scale, 0.0001f), TransformType(1));
         EXPECT_EQ(scale, 1.0f);
     }},
    {"MoveTowardsFloat",
     [] {
         // The third argument is the largest step, and it must not overshoot: a step of 3 towards
         // 2 stops at 2.
         EXPECT_EQ(MoveTowardsFloat(0.0f, 10.0f, 3.0f), 3.0f);
         EXPECT_EQ(MoveTowardsFloat(0.0f, -10.0f, 3.0f), -3.0f);
         EXPECT_EQ(MoveTowardsFloat(0.0f, 2.0f, 3.0f), 2.0f);
     }},
    {"OrthoNormalizeZeroFirstVectorUsesXAxis",
     [] {
         Vector3f a = Vector3f::zero;
         Vector3f b(3.0f, 4.0f, 0.0f);
         // Both vectors change in place. The zero vector is replaced by the x axis, then b loses
         // its part along it: (3, 4, 0) becomes (0, 4, 0), which normalises to y.
         OrthoNormalize(a, b);
         EXPECT_EQ(a, Vector3f::xAxis);
         EXPECT_TRUE(VectorNear(b, Vector3f::yAxis, 1e-6f));
     }},
    {"NormalizeRobustOfZero",
     [] {
         // Starting both outputs at -1 shows that they are written even for zero input.
         float factor = -1.0f, largest = -1.0f;
         EXPECT_EQ(NormalizeRobust(Vector3f::zero, factor, largest), Vector3f(0.0f, 1.0f, 0.0f));
         EXPECT_EQ(factor, 0.0f);
         EXPECT_EQ(largest, 1.0f);
     }},
};

class MathEdgeCases : public testing::TestWithParam<MathEdgeCase>
{
};

TEST_P(MathEdgeCases, Holds)
{
    // An ASSERT inside a lambda returns from that lambda only, which still ends the test because
    // nothing follows this call.
    GetParam().check();
}

// The lambda turns the row name into the last part of the test name, so a single row can be picked
// with a gtest filter.
INSTANTIATE_TEST_SUITE_P(Table, MathEdgeCases, testing::ValuesIn(kMathEdgeCases),
                         [](const testing::TestParamInfo<MathEdgeCase>& info) { return std::string(info.param.name); });
} // namespace
