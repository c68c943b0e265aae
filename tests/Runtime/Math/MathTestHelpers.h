/*
 * Gives the math tests their approximate comparisons and a simple matrix product to measure
 * against. The comparisons return an AssertionResult, so EXPECT_TRUE prints the offending values.
 * Tolerances are absolute, apply to each component and include the limit itself, so 0 asks for
 * equal values.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

// NaN fails at any tolerance, and so do equal infinities, because their difference is NaN.
inline testing::AssertionResult VectorNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within "
                                       << tolerance << " of (" << expected.x << ", " << expected.y << ", "
                                       << expected.z << ")";
}

// Compares components, not rotations: q and -q turn vectors alike but do not match here, so a test
// must expect the right sign.
inline testing::AssertionResult QuaternionNear(const Quaternionf& actual, const Quaternionf& expected, float tolerance)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance && std::fabs(actual.w - expected.w) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
                                       << ") is not within " << tolerance << " of (" << expected.x << ", "
                                       << expected.y << ", " << expected.z << ", " << expected.w << ")";
}

inline testing::AssertionResult MatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance)
{
    // The negated <= makes NaN count as a mismatch; a plain > would be false for NaN and let it
    // through.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return testing::AssertionFailure() << "element " << i << " is " << actual[i] << ", expected "
                                               << expected[i] << " within " << tolerance;
    return testing::AssertionSuccess();
}

// The index in the message is column-major, so element 5 means row 2 of column 1.
inline testing::AssertionResult MatrixNear(const Matrix3x3f& actual, const Matrix3x3f& expected, float tolerance)
{
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return testing::AssertionFailure() << "element " << i << " is " << actual[i] << ", expected "
                                               << expected[i] << " within " << tolerance;
    return testing::AssertionSuccess();
}

// An exact test with no tolerance: negative zero passes, while NaN does not.
inline bool IsAllZero(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != 0.0f)
            return false;
    return true;
}

// Plain triple-loop product, the reference for the fast kernels.
inline Matrix4x4f ReferenceProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            // The product of two floats is exact in a double, so almost all the rounding happens
            // in the final conversion to float.
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += double(a.Get(row, k)) * double(b.Get(k, column));
            // Get returns a reference, so this writes into out.
            out.Get(row, column) = float(sum);
        }
    return out;
}
