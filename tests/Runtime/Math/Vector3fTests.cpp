/*
 * Checks the vector helpers on ordinary input and on the input where their usual formula breaks
 * down: parallel, opposite, zero, tiny and very large vectors. Expected values are simple enough
 * to work out by hand. Results that may be any perpendicular are tested through their length and
 * angle instead of their components. Exact comparison marks the places where a function must
 * return a fixed fallback or the target itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Math/FloatMath.h"
#include "Runtime/Math/Vector3f.h"
#include "tests/Runtime/Math/MathTestHelpers.h"

namespace
{
// Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN, hence
// the clamp. Meant for nonzero vectors: a NaN from a zero one is replaced by 1 in fmin and reads
// as angle 0.
float AngleBetween(const Vector3f& a, const Vector3f& b)
{
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, Dot(NormalizeVector3(a), NormalizeVector3(b)))));
}

TEST(Vector3f, OrthoNormalVectorFastIsPerpendicularOnBothBranches)
{
    const Vector3f normals[] = {Vector3f::xAxis, Vector3f::yAxis, Vector3f::zAxis, -Vector3f::zAxis,
                                NormalizeVector3(Vector3f(0.1f, 0.2f, 0.9f)), NormalizeVector3(Vector3f(0.7f, -0.7f, 0.1f))};
    for (const Vector3f& n : normals)
    {
        Vector3f p = OrthoNormalVectorFast(n);
        EXPECT_NEAR(Dot(p, n), 0.0f, 1e-6f);
        EXPECT_NEAR(Magnitude(p), 1.0f, 1e-6f);
    }
    // The zero component shows which branch ran: the perpendicular of z lies in the yz plane, that
    // of y in the xy plane.
    EXPECT_EQ(OrthoNormalVectorFast(Vector3f::zAxis).x, 0.0f);
    EXPECT_EQ(OrthoNormalVectorFast(Vector3f::yAxis).z, 0.0f);
}

TEST(Vector3f, OrthoNormalizeBuildsABasisFromDegenerateInput)
{
    // b parallel to a falls back to a perpendicular of a.
    Vector3f a(0.0f, 0.0f, 2.0f);
    Vector3f b(0.0f, 0.0f, 5.0f);
    OrthoNormalize(a, b);
    EXPECT_EQ(a, Vector3f::zAxis);
    // Zero tolerance, because the fallback has to give the very values of OrthoNormalVectorFast.
    EXPECT_TRUE(VectorNear(b, OrthoNormalVectorFast(Vector3f::zAxis), 0.0f));

    // c in the plane of a and b falls back to a x b.
    Vector3f x(2.0f, 0.0f, 0.0f), y(1.0f, 3.0f, 0.0f), c(4.0f, -1.0f, 0.0f);
    // The vectors are changed in place and in order. x becomes (1, 0, 0); y loses its x part, (1,
    // 3, 0) to (0, 3, 0), and is scaled to (0, 1, 0); nothing of c is left after removing both.
    OrthoNormalize3(x, y, c);
    EXPECT_TRUE(VectorNear(x, Vector3f::xAxis, 1e-6f));
    EXPECT_TRUE(VectorNear(y, Vector3f::yAxis, 1e-6f));
    EXPECT_TRUE(VectorNear(c, Vector3f::zAxis, 1e-6f));

    // Linearly independent input, so no fallback is involved and r keeps its own direction's
    // remainder.
    Vector3f p(1.0f, 1.0f, 0.0f), q(0.0f, 1.0f, 1.0f), r(1.0f, 0.0f, 1.0f);
    OrthoNormalize3(p, q, r);
    EXPECT_NEAR(Dot(p, q), 0.0f, 1e-6f);
    EXPECT_NEAR(Dot(p, r), 0.0f, 1e-6f);
    EXPECT_NEAR(Dot(q, r), 0.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(r), 1.0f, 1e-6f);
}

TEST(Vector3f, NormalizeRobustKeepsPrecisionAtExtremes)
{
    struct Case
    {
        Vector3f v;
        Vector3f direction;
        double length;
    };
    const Case cases[] = {
        {Vector3f(3e30f, -4e30f, 0.0f), Vector3f(0.6f, -0.8f, 0.0f), 5e30},  // squaring would overflow
        {Vector3f(0.0f, 0.0f, -2e-4f), Vector3f(0.0f, 0.0f, -1.0f), 2e-4},
        {Vector3f(6.0f, 6.0f, 0.000009f), Vector3f(0.70710677f, 0.70710677f, 0.0f), 8.48528137}, // tiny part drops
        {Vector3f(-2.0f, 1.0f, 2.0f), Vector3f(-2.0f / 3.0f, 1.0f / 3.0f, 2.0f / 3.0f), 3.0},
    };
    for (const Case& c : cases)
    {
        float factor = 0.0f, largest = 0.0f;
        EXPECT_TRUE(VectorNear(NormalizeRobust(c.v, factor, largest), c.direction, 1e-6f));
        // largest / factor is the length: for (-2, 1, 2), a largest of 2 needs a factor of 2/3 to
        // give 3. The division is done in double so the check adds no float rounding of its own.
        EXPECT_NEAR(double(largest) / double(factor) / c.length, 1.0, 1e-6);
        float inverseLength = 0.0f;
        NormalizeRobustWithInverseLength(c.v, inverseLength);
        EXPECT_NEAR(double(inverseLength) * c.length, 1.0, 1e-6);
    }
    // Starts at -1 so that the 0 expected below proves it was written.
    float inverseLength = -1.0f;
    // With every component this small there is no usable direction, and the fixed up vector is
    // returned with inverse length 0.
    EXPECT_EQ(NormalizeRobustWithInverseLength(Vector3f(0.000009f, 0.0f, -0.000009f), inverseLength), Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(inverseLength, 0.0f);
}

TEST(Vector3f, MoveTowardsVector3StopsAtTarget)
{
    EXPECT_TRUE(VectorNear(MoveTowardsVector3(Vector3f::zero, Vector3f(10.0f, 0.0f, 0.0f), 4.0f), Vector3f(4.0f, 0.0f, 0.0f), 1e-6f));
    // The distance is 1 and the allowed step 4, so the target is returned without overshoot.
    EXPECT_EQ(MoveTowardsVector3(Vector3f(1.0f, 1.0f, 1.0f), Vector3f(1.0f, 2.0f, 1.0f), 4.0f), Vector3f(1.0f, 2.0f, 1.0f));
    // The distance is exactly the allowed step of 5, which already counts as arriving.
    EXPECT_EQ(MoveTowardsVector3(Vector3f::zero, Vector3f(3.0f, 4.0f, 0.0f), 5.0f), Vector3f(3.0f, 4.0f, 0.0f));
}

TEST(Vector3f, SlerpVector3TurnsDirectionAndBlendsLength)
{
    Vector3f a(2.0f, 0.0f, 0.0f);
    Vector3f b(0.0f, 4.0f, 0.0f);
    Vector3f half = SlerpVector3(a, b, 0.5f);
    // Half way between lengths 2 and 4 is 3, and at 45 degrees that puts 3 / sqrt(2), about 2.12,
    // on both x and y.
    EXPECT_TRUE(VectorNear(half, Vector3f(1.0f, 1.0f, 0.0f) * (3.0f / std::sqrt(2.0f)), 1e-5f));
    EXPECT_TRUE(VectorNear(SlerpVector3(a, b, 1.0f), b, 1e-5f));

    // Opposite vectors turn about a perpendicular; the angle is t * pi.
    Vector3f opposite = SlerpVector3(a, Vector3f(-6.0f, 0.0f, 0.0f), 0.5f);
    // The length goes from 2 to 6, so it is 4 half way.
    EXPECT_NEAR(Magnitude(opposite), 4.0f, 1e-5f);
    EXPECT_NEAR(Dot(opposite, a), 0.0f, 1e-5f);

    // Parallel and zero-length input interpolate linearly.
    EXPECT_TRUE(VectorNear(SlerpVector3(a, Vector3f(6.0f, 0.0f, 0.0f), 0.25f), Vector3f(3.0f, 0.0f, 0.0f), 1e-6f));
    EXPECT_TRUE(VectorNear(SlerpVector3(Vector3f::zero, b, 0.25f), Vector3f(0.0f, 1.0f, 0.0f), 1e-6f));
}

TEST(Vector3f, RotateTowardsLimitsAngleAndLengthChange)
{
    Vector3f current(3.0f, 0.0f, 0.0f);
    Vector3f target(0.0f, 0.0f, 5.0f);
    Vector3f step = RotateTowards(current, target, 0.5f, 1.0f);
    EXPECT_NEAR(AngleBetween(step, current), 0.5f, 1e-5f);
    // Only a turn within the plane of both vectors makes the two angles add up to the full quarter
    // turn; the first check alone would accept a turn in any direction.
    EXPECT_NEAR(AngleBetween(step, target), kPI / 2.0f - 0.5f, 1e-5f);
    // The length limit works apart from the angle limit: 3 may grow by 1 towards 5.
    EXPECT_NEAR(Magnitude(step), 4.0f, 1e-5f);

    // Enough budget reaches the target exactly in direction and length.
    EXPECT_TRUE(VectorNear(RotateTowards(current, target, 10.0f, 10.0f), target, 1e-5f));

    // Opposite: a full max-radians turn about a perpendicular.
    Vector3f away = RotateTowards(current, -current, 0.25f, 0.0f);
    EXPECT_NEAR(AngleBetween(away, current), 0.25f, 1e-5f);
    EXPECT_NEAR(Magnitude(away), 3.0f, 1e-5f);

    // Zero length and parallel input fall back to moving towards the target.
    EXPECT_TRUE(VectorNear(RotateTowards(Vector3f::zero, target, 1.0f, 2.0f), Vector3f(0.0f, 0.0f, 2.0f), 1e-6f));
    // Here the length limit becomes a plain distance: 3 moves 2 towards 9 and stops at 5.
    EXPECT_TRUE(VectorNear(RotateTowards(current, Vector3f(9.0f, 0.0f, 0.0f), 1.0f, 2.0f), Vector3f(5.0f, 0.0f, 0.0f), 1e-6f));
}

TEST(Vector3f, UnguardedNormalisationOfZeroIsNotFinite)
{
    EXPECT_TRUE(std::isnan(NormalizeVector3(Vector3f::zero).x));
    // The infinite factor explains the NaN above, as zero times infinity is NaN. Callers have to
    // rule out zero length themselves.
    EXPECT_TRUE(std::isinf(InvSqrt(0.0f)));
}
} // namespace
