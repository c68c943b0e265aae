/*
 * Checks the quaternion functions against rotations that can be worked out by hand, plus a run of
 * random ones. Conversions go to a matrix and back, while the direction tests rotate a vector by
 * the result and compare where it lands, so they accept whichever valid quaternion comes back.
 * SameRotation serves where the sign may differ. Exact comparison is kept for the identity
 * fallbacks and for an output that must stay unwritten on failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Math/FloatMath.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "tests/Runtime/Math/MathTestHelpers.h"

namespace
{
// q and -q are the same rotation.
testing::AssertionResult SameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    // The comparison goes by component, so b is first brought to a's side: with a = (0, 0, 0, 1)
    // and b = (0, 0, 0, -1) the dot product is -1, and a is compared with (0, 0, 0, 1).
    return Dot(a, b) < 0.0f ? QuaternionNear(a, -b, tolerance) : QuaternionNear(a, b, tolerance);
}

TEST(Quaternionf, MatrixToQuaternionRoundTripsEveryBranch)
{
    // Trace above zero, then the three largest-diagonal cases (half turns about x, y, z).
    const Quaternionf cases[] = {
        EulerToQuaternion(Vector3f(0.2f, 0.3f, -0.1f)),
        Normalize(Quaternionf(0.95f, 0.1f, -0.2f, 0.05f)),
        Normalize(Quaternionf(0.1f, 0.95f, 0.2f, -0.05f)),
        Normalize(Quaternionf(-0.2f, 0.1f, 0.95f, 0.05f)),
        Quaternionf(1.0f, 0.0f, 0.0f, 0.0f),
        Quaternionf(0.0f, 1.0f, 0.0f, 0.0f),
        Quaternionf(0.0f, 0.0f, 1.0f, 0.0f),
    };
    for (const Quaternionf& q : cases)
    {
        // A unit quaternion's matrix has trace 4 * w * w - 1. The half turns have w = 0 and so
        // trace -1, which leaves the largest diagonal element to pick the branch.
        Quaternionf back = MatrixToQuaternion(QuaternionToMatrix3x3(q));
        EXPECT_TRUE(SameRotation(back, q, 1e-6f));
        EXPECT_NEAR(Magnitude(back), 1.0f, 1e-6f);
    }

    // The fixed seed lets a failing sample be reproduced with the same standard library.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> component(-1.0f, 1.0f);
    for (int i = 0; i < 500; ++i)
    {
        Quaternionf q = Normalize(Quaternionf(component(random), component(random), component(random), component(random)));
        EXPECT_TRUE(SameRotation(MatrixToQuaternion(QuaternionToMatrix3x3(q)), q, 2e-6f));
    }
}

TEST(Quaternionf, NormalizeSafeFallsBackToIdentityBelowThreshold)
{
    EXPECT_EQ(QuaternionNormalizeSafe(Quaternionf(0.0f, 0.0f, 0.0f, 0.0f)), Quaternionf());
    // 0.000005 lies below the threshold and 0.00002 on the next line above it, so the pair
    // brackets the limit without naming it.
    EXPECT_EQ(QuaternionNormalizeSafe(Quaternionf(0.000005f, 0.0f, 0.0f, 0.0f)), Quaternionf());
    EXPECT_TRUE(QuaternionNear(QuaternionNormalizeSafe(Quaternionf(0.0f, 0.00002f, 0.0f, 0.0f)), Quaternionf(0.0f, 1.0f, 0.0f, 0.0f), 1e-6f));
    EXPECT_TRUE(QuaternionNear(QuaternionNormalizeSafe(Quaternionf(0.0f, 3.0f, 0.0f, 4.0f)), Quaternionf(0.0f, 0.6f, 0.0f, 0.8f), 1e-6f));
    // Plain Normalize has no fallback: a zero length ends in NaN.
    EXPECT_TRUE(std::isnan(Normalize(Quaternionf(0.0f, 0.0f, 0.0f, 0.0f)).w));
}

TEST(Quaternionf, FromToTakesOneDirectionOntoTheOther)
{
    // Perpendicular, general, opposite and parallel pairs. The opposite pair has a zero cross
    // product and so no natural axis; only the landing point is checked, not the axis chosen.
    const Vector3f pairs[][2] = {
        {Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)},
        {Vector3f(1.0f, 2.0f, 3.0f), Vector3f(-3.0f, 0.5f, 1.0f)},
        {Vector3f(0.0f, 0.0f, 2.0f), Vector3f(0.0f, 0.0f, -5.0f)},
        {Vector3f(4.0f, 4.0f, 0.0f), Vector3f(1.0f, 1.0f, 0.0f)},
    };
    for (const auto& pair : pairs)
    {
        // FromToQuaternion is given unit vectors, while the other variant gets the raw pair and
        // has to cope with its lengths.
        Vector3f from = NormalizeVector3(pair[0]);
        Vector3f to = NormalizeVector3(pair[1]);
        EXPECT_TRUE(VectorNear(RotateVectorByQuaternion(FromToQuaternion(from, to), from), to, 1e-5f));
        EXPECT_TRUE(VectorNear(RotateVectorByQuaternion(FromToQuaternionSafe(pair[0], pair[1]), from), to, 1e-5f));
    }
    EXPECT_EQ(FromToQuaternionSafe(Vector3f(0.000005f, 0.0f, 0.0f), Vector3f::yAxis), Quaternionf());
    EXPECT_EQ(FromToQuaternionSafe(Vector3f::yAxis, Vector3f::zero), Quaternionf());
}

TEST(Quaternionf, LookRotationAlignsZWithViewAndYWithUp)
{
    Quaternionf q;
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1.0f, 0.0f, 1.0f), Vector3f::yAxis, q));
    EXPECT_TRUE(VectorNear(RotateVectorByQuaternion(q, Vector3f::zAxis), NormalizeVector3(Vector3f(1.0f, 0.0f, 1.0f)), 1e-6f));
    EXPECT_TRUE(VectorNear(RotateVectorByQuaternion(q, Vector3f::yAxis), Vector3f::yAxis, 1e-6f));

    // Up leaning towards view still gives an upright y.
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f::zAxis, Vector3f(0.0f, 1.0f, 1.0f), q));
    EXPECT_TRUE(VectorNear(RotateVectorByQuaternion(q, Vector3f::yAxis), Vector3f::yAxis, 1e-6f));

    // Neither identity nor unit length, so a write on any failing path would show in the final
    // comparison.
    const Quaternionf untouched(0.1f, 0.2f, 0.3f, 0.4f);
    q = untouched;
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0.0f, 0.000001f, 0.0f), Vector3f::yAxis, q));
    // View parallel to up leaves the turn about the view direction undefined.
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0.0f, 2.0f, 0.0f), Vector3f::yAxis, q));
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f::zAxis, Vector3f::zero, q));
    EXPECT_EQ(q, untouched);
}

TEST(Quaternionf, InterpolationTakesTheShorterArc)
{
    Quaternionf a;
    Quaternionf b = AxisAngleToQuaternion(Vector3f::yAxis, 1.2f);
    Quaternionf expectedHalf = AxisAngleToQuaternion(Vector3f::yAxis, 0.6f);
    // -b is the same 1.2 radian turn but lies on the far side of a. Without the sign flip the
    // blend would go the long way round and miss 0.6.
    EXPECT_TRUE(QuaternionNear(QuaternionLerp(a, -b, 0.5f), expectedHalf, 1e-6f));
    EXPECT_TRUE(QuaternionNear(Slerp(a, -b, 0.5f), expectedHalf, 1e-6f));
}

TEST(Quaternionf, SlerpFollowsTheArcAndDoesNotClampT)
{
    Quaternionf a = AxisAngleToQuaternion(Vector3f::xAxis, 0.3f);
    Quaternionf b = AxisAngleToQuaternion(Vector3f::xAxis, 2.3f);
    // The expected angle is 0.3 + 2t, so t = 1.5 must give 3.3 and t = -0.5 must give -0.7; a
    // clamped t would stop at 2.3 and 0.3.
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 1.5f, -0.5f})
        EXPECT_TRUE(SameRotation(Slerp(a, b, t), AxisAngleToQuaternion(Vector3f::xAxis, 0.3f + 2.0f * t), 1e-5f)) << "t = " << t;
}
} // namespace
