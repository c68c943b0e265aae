/*
 * Pins down the conventions shared by the vector, matrix and quaternion code: column-major
 * storage, products that act on column vectors from right to left, right-handed turns, and Euler
 * angles applied z, then x, then y. The rotation tests send one turn through several routes, such
 * as axis-angle, quaternion, Euler angles and matrix, so a sign or order flipped in one route
 * shows up as a disagreement. The tests share no state, and their random angles come from fixed
 * seeds. Stored or copied values are compared exactly, while results that went through
 * trigonometry get a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Math/FloatMath.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "tests/Runtime/Math/MathTestHelpers.h"

namespace
{
TEST(MathConventions, StorageIsColumnMajorWithTranslationAt12)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(m[12], 5.0f);
    EXPECT_EQ(m[13], 6.0f);
    EXPECT_EQ(m[14], 7.0f);
    // Get takes row, then column, so row 1 of column 3 is element 1 + 3 * 4 = 13. Comparing
    // addresses also proves that Get refers to the storage itself and not to a copy.
    EXPECT_EQ(&m.Get(1, 3), &m[13]);
    EXPECT_EQ(m.GetPosition(), Vector3f(5.0f, 6.0f, 7.0f));

    Matrix3x3f basis;
    // The three vectors are columns, so they fill elements 0-2, 3-5 and 6-8 in turn.
    basis.SetBasis(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(4.0f, 5.0f, 6.0f), Vector3f(7.0f, 8.0f, 9.0f));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(basis[i], float(i + 1));
    // Row 2 of column 1 is element 2 + 1 * 3 = 5, which holds 6.
    EXPECT_EQ(basis.Get(2, 1), 6.0f);
    Matrix3x3f rows;
    // The same matrix given by rows; a tolerance of 0 demands equal elements.
    rows.SetRows(Vector3f(1.0f, 4.0f, 7.0f), Vector3f(2.0f, 5.0f, 8.0f), Vector3f(3.0f, 6.0f, 9.0f));
    EXPECT_TRUE(MatrixNear(rows, basis, 0.0f));
}

TEST(MathConventions, ProductAppliesRightOperandFirst)
{
    Matrix4x4f translate, rotate;
    // The offset makes the order visible: moving first would give (11, 0, 0), which the turn takes
    // to (0, 11, 0).
    translate.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
    rotate = QuaternionToMatrix4x4(AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2.0f));
    // Rotate (1, 0, 0) to (0, 1, 0), then move it.
    EXPECT_TRUE(VectorNear((translate * rotate).MultiplyPoint3(Vector3f::xAxis), Vector3f(10.0f, 1.0f, 0.0f), 1e-6f));
    Matrix4x4f accumulated = translate;
    // The compound form must also put the new factor on the right, so the rotation still acts
    // before the translation.
    accumulated *= rotate;
    EXPECT_TRUE(MatrixNear(accumulated, translate * rotate, 0.0f));
}

// A turn by +pi/2 about axis must take in to out.
struct QuarterTurn
{
    Vector3f axis;
    Vector3f in;
    Vector3f out;
};

TEST(MathConventions, PositiveQuarterTurnsAreRightHandedOnEveryPath)
{
    // For perpendicular unit vectors, out is the cross product of axis and in, which is why the y
    // row has a minus sign: y cross x is -z.
    const QuarterTurn turns[] = {
        {Vector3f::xAxis, Vector3f::yAxis, Vector3f::zAxis},
        {Vector3f::yAxis, Vector3f::xAxis, -Vector3f::zAxis},
        {Vector3f::zAxis, Vector3f::xAxis, Vector3f::yAxis},
    };
    for (const QuarterTurn& turn : turns)
    {
        SCOPED_TRACE(testing::Message() << "axis (" << turn.axis.x << ", " << turn.axis.y << ", " << turn.axis.z << ")");
        const float angle = kPI / 2.0f;
        Quaternionf q = AxisAngleToQuaternion(turn.axis, angle);
        Matrix3x3f axisAngle;
        axisAngle.SetAxisAngle(turn.axis, angle);
        EXPECT_TRUE(VectorNear(RotateVectorByQuaternion(q, turn.in), turn.out, 1e-6f));
        EXPECT_TRUE(VectorNear(QuaternionToMatrix3x3(q) * turn.in, turn.out, 1e-6f));
        EXPECT_TRUE(VectorNear(QuaternionToMatrix4x4(q).MultiplyPoint3(turn.in), turn.out, 1e-6f));
        EXPECT_TRUE(VectorNear(axisAngle * turn.in, turn.out, 1e-6f));
        // Scaling a unit axis by the angle leaves one non-zero Euler component, so the order of
        // the Euler turns plays no part and the result must match the axis-angle routes.
        EXPECT_TRUE(VectorNear(RotateVectorByQuaternion(EulerToQuaternion(turn.axis * angle), turn.in), turn.out, 1e-6f));
    }
}

TEST(MathConventions, QuaternionProductRotatesByRightOperandFirst)
{
    Quaternionf aboutZ = AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2.0f);
    Quaternionf aboutX = AxisAngleToQuaternion(Vector3f::xAxis, kPI / 2.0f);
    // x first takes y to z, which z then leaves alone; the other order would give -x.
    EXPECT_TRUE(VectorNear(RotateVectorByQuaternion(QuaternionMultiply(aboutZ, aboutX), Vector3f::yAxis), Vector3f::zAxis, 1e-6f));
    Quaternionf q = EulerToQuaternion(Vector3f(0.3f, -1.2f, 2.0f));
    // The conjugate of a unit quaternion is its inverse, so the product must be the identity that
    // a default Quaternionf holds.
    EXPECT_TRUE(QuaternionNear(QuaternionMultiply(q, QuaternionConjugate(q)), Quaternionf(), 1e-6f));
}

TEST(MathConventions, EulerAnglesApplyZThenXThenY)
{
    // z then x takes x to z; x then z would give y.
    EXPECT_TRUE(VectorNear(RotateVectorByQuaternion(EulerToQuaternion(Vector3f(kPI / 2.0f, 0.0f, kPI / 2.0f)), Vector3f::xAxis),
                           Vector3f::zAxis, 1e-6f));
    // x then y takes z to -y; y then x would give x.
    EXPECT_TRUE(VectorNear(RotateVectorByQuaternion(EulerToQuaternion(Vector3f(kPI / 2.0f, kPI / 2.0f, 0.0f)), Vector3f::zAxis),
                           -Vector3f::yAxis, 1e-6f));

    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-kPI, kPI);
    for (int i = 0; i < 50; ++i)
    {
        Vector3f e(angle(random), angle(random), angle(random));
        Matrix3x3f rx, ry, rz;
        rx.SetAxisAngle(Vector3f::xAxis, e.x);
        ry.SetAxisAngle(Vector3f::yAxis, e.y);
        rz.SetAxisAngle(Vector3f::zAxis, e.z);
        // The rightmost matrix acts first, so this product spells out z, then x, then y.
        EXPECT_TRUE(MatrixNear(QuaternionToMatrix3x3(EulerToQuaternion(e)), ry * rx * rz, 2e-6f));
    }
}

TEST(MathConventions, EulerRoundTripAwayFromGimbal)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    // Pitch stays short of pi/2, about 1.5708, where y and z turn about the same axis and
    // MatrixToEuler returns false.
    std::uniform_real_distribution<float> pitch(-1.5f, 1.5f);
    for (int i = 0; i < 200; ++i)
    {
        Vector3f e(pitch(random), angle(random), angle(random));
        Vector3f back;
        Matrix3x3f m = QuaternionToMatrix3x3(EulerToQuaternion(e));
        ASSERT_TRUE(MatrixToEuler(m, back));
        // Rotations are compared instead of angles, because a negative input angle comes back one
        // full turn higher: -1 returns as about 5.283.
        EXPECT_TRUE(MatrixNear(QuaternionToMatrix3x3(EulerToQuaternion(back)), m, 1e-5f));
        for (float a : {back.x, back.y, back.z})
        {
            // The lower bound sits just under zero, so a tiny negative angle may come back
            // unwrapped.
            EXPECT_GE(a, -0.0001f);
            EXPECT_LE(a, 6.2830853f);
        }
    }
}

TEST(MathConventions, MakePositiveEulerWrapsOnce)
{
    // One value for each branch: -0.00005 is close enough to zero to stay, -0.5 gains a turn and
    // becomes about 5.783, and 7 loses one and becomes about 0.717.
    Vector3f wrapped = MakePositiveEuler(Vector3f(-0.00005f, -0.5f, 7.0f));
    EXPECT_EQ(wrapped.x, -0.00005f);
    EXPECT_EQ(wrapped.y, -0.5f + 6.2831855f);
    EXPECT_EQ(wrapped.z, 7.0f - 6.2831855f);
    // Just one turn is added or taken away, so -20 ends near -13.717 and is still negative.
    // Callers that need a result in range must pass angles within about one turn of it.
    EXPECT_EQ(MakePositiveEuler(Vector3f(-20.0f, 20.0f, 6.2830853f)), Vector3f(-20.0f + 6.2831855f, 20.0f - 6.2831855f, 6.2830853f));
}

TEST(MathConventions, ConstantsHoldTheirValues)
{
    EXPECT_EQ(kPI, 3.1415927f);
    EXPECT_EQ(Vector3f::zero, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Vector3f::one, Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(Vector3f::xAxis, Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(Vector3f::yAxis, Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(Vector3f::zAxis, Vector3f(0.0f, 0.0f, 1.0f));
    // isinf accepts both signs, so the second test rules out negative infinity.
    EXPECT_TRUE(std::isinf(Vector3f::infinity) && Vector3f::infinity > 0.0f);
    EXPECT_EQ(Vector3f::infinityVec, Vector3f(Vector3f::infinity, Vector3f::infinity, Vector3f::infinity));
    EXPECT_EQ(Vector2f::zero, Vector2f(0.0f, 0.0f));
    EXPECT_EQ(Vector2f::xAxis, Vector2f(1.0f, 0.0f));
    EXPECT_EQ(Vector2f::yAxis, Vector2f(0.0f, 1.0f));
    EXPECT_EQ(Vector2f::infinityVec, Vector2f(Vector2f::infinity, Vector2f::infinity));
    // IsIdentity wants differences strictly below the tolerance, so a tiny positive value stands
    // in for an exact comparison.
    EXPECT_TRUE(Matrix4x4f::identity.IsIdentity(1e-30f));
    EXPECT_EQ(Deg2Rad(180.0f), kPI);
}
} // namespace
