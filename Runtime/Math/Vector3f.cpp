/*
 * Builds orthonormal axes, normalises vectors and moves or turns one vector towards another. The
 * turning functions treat direction and length apart: the unit direction is rotated by a matrix
 * about an axis, then scaled by a length of its own. Inputs that are nearly zero, parallel or
 * opposite have no usable cross product, so they are sorted out by thresholds before an axis is
 * computed.
 */
#include "Runtime/Math/Vector3f.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Matrix3x3f.h"

namespace
{
constexpr float kVectorEpsilon = 0.00001f;
constexpr float kParallelDot = 0.99999f;

// The axis must have unit length; callers pass a normalised cross product or the result of
// OrthoNormalVectorFast.
Vector3f RotateAboutAxis(const Vector3f& v, const Vector3f& axis, float radians)
{
    Matrix3x3f rotation;
    rotation.SetAxisAngle(axis, radians);
    return rotation.MultiplyVector3(v);
}
} // namespace

Vector3f OrthoNormalVectorFast(const Vector3f& n)
{
    // Drop the smaller of the two candidate components so the square root never sees ~0.
    if (std::fabs(n.z) > 0.70710677f)
    {
        float k = InvSqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    // Here z squared is at most about 0.5, so x and y of a unit vector hold the other half or
    // more. For (1, 0, 0) the result is (0, 1, 0).
    float k = InvSqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

void OrthoNormalize(Vector3f& a, Vector3f& b)
{
    float lengthA = Magnitude(a);
    if (lengthA > kVectorEpsilon)
        a /= lengthA;
    else
        a = Vector3f(1.0f, 0.0f, 0.0f);

    // Removes the part of b along a, which needs a to have unit length already. With a = (2, 0, 0)
    // and b = (3, 0, 0) nothing remains, and the fallback gives (0, 1, 0).
    b -= a * Dot(a, b);
    float lengthB = Magnitude(b);
    if (lengthB < kVectorEpsilon)
        b = OrthoNormalVectorFast(a);
    else
        b /= lengthB;
}

void OrthoNormalize3(Vector3f& a, Vector3f& b, Vector3f& c)
{
    float lengthA = Magnitude(a);
    if (lengthA > kVectorEpsilon)
        a /= lengthA;
    else
        a = Vector3f(1.0f, 0.0f, 0.0f);

    b -= a * Dot(a, b);
    float lengthB = Magnitude(b);
    if (lengthB > kVectorEpsilon)
        b /= lengthB;
    else
        b = OrthoNormalVectorFast(a);

    // Since a and b are perpendicular unit vectors by now, both projections can be measured before
    // either is subtracted.
    float dotCA = Dot(c, a);
    float dotCB = Dot(c, b);
    c -= a * dotCA;
    c -= b * dotCB;
    float lengthC = Magnitude(c);
    if (lengthC > kVectorEpsilon)
        c /= lengthC;
    else
        c = Cross(a, b);
}

Vector3f NormalizeRobust(const Vector3f& v, float& outFactor, float& outLargest)
{
    float c[3] = {v.x, v.y, v.z};
    float a[3];
    for (int i = 0; i < 3; ++i)
    {
        // Components under 1e-5 count as zero, so a vector made only of such components takes the
        // (0, 1, 0) exit below.
        if (std::fabs(c[i]) < kVectorEpsilon)
            c[i] = 0.0f;
        a[i] = std::fabs(c[i]);
    }

    int largest = 0;
    if (a[1] > a[0])
        largest = 1;
    if (a[2] > a[largest])
        largest = 2;

    if (a[largest] == 0.0f)
    {
        outFactor = 0.0f;
        outLargest = 1.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    // Dividing by the largest component first keeps the squares within range.
    float l = a[largest];
    int other1 = largest == 0 ? 1 : 0;
    int other2 = largest == 2 ? 1 : 2;
    float r1 = c[other1] / l;
    float r2 = c[other2] / l;
    // For (3, 0, 4) the largest is 4, the ratios are 0.75 and 0, and the factor is 1 /
    // sqrt(1.5625) = 0.8. The result is (0.6, 0, 0.8) and the length 4 / 0.8 = 5.
    float factor = InvSqrt(r1 * r1 + r2 * r2 + 1.0f);

    float out[3];
    out[other1] = r1 * factor;
    out[other2] = r2 * factor;
    out[largest] = c[largest] < 0.0f ? -factor : factor;
    outFactor = factor;
    outLargest = l;
    return Vector3f(out[0], out[1], out[2]);
}

Vector3f NormalizeRobustWithInverseLength(const Vector3f& v, float& outInverseLength)
{
    float factor, largest;
    Vector3f result = NormalizeRobust(v, factor, largest);
    // The zero vector arrives as 0 / 1, so its inverse length is 0 and not a division by zero.
    outInverseLength = factor / largest;
    return result;
}

Vector3f MoveTowardsVector3(const Vector3f& current, const Vector3f& target, float maxDistance)
{
    Vector3f delta = target - current;
    // A target within reach is returned as it is, so the step neither overshoots nor leaves a
    // rounding error.
    if (SqrMagnitude(delta) > maxDistance * maxDistance)
    {
        float length = Magnitude(delta);
        if (length > kVectorEpsilon)
            return current + delta / length * maxDistance;
        return current;
    }
    return target;
}

Vector3f SlerpVector3(const Vector3f& a, const Vector3f& b, float t)
{
    float lengthA = Magnitude(a);
    float lengthB = Magnitude(b);
    if (lengthA < kVectorEpsilon || lengthB < kVectorEpsilon)
        return t * b + (1.0f - t) * a;

    float d = Dot(a, b) / (lengthA * lengthB);
    // Nearly parallel vectors have a cross product too short to normalise, and a straight blend is
    // close enough to the arc. Past both tests d lies strictly inside -1 to 1, where acos is
    // defined.
    if (d > kParallelDot)
        return t * b + (1.0f - t) * a;

    Vector3f unitA = a / lengthA;
    Vector3f direction;
    if (d < -kParallelDot)
        direction = RotateAboutAxis(unitA, OrthoNormalVectorFast(unitA), t * kPI);
    else
        direction = RotateAboutAxis(unitA, NormalizeVector3(Cross(a, b)), t * std::acos(d));
    // Halfway from (1, 0, 0) to (0, 3, 0), the direction turns 45 degrees and the length is 0.5 *
    // 3 + 0.5 * 1 = 2.
    return direction * (t * lengthB + (1.0f - t) * lengthA);
}

Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadians, float maxLengthChange)
{
    float lengthA = Magnitude(current);
    float lengthB = Magnitude(target);
    // Written as negated tests so that a NaN length also takes this path.
    if (!(lengthA > kVectorEpsilon) || !(lengthB > kVectorEpsilon))
        return MoveTowardsVector3(current, target, maxLengthChange);

    Vector3f unitA = current / lengthA;
    Vector3f unitB = target / lengthB;
    float d = Dot(unitA, unitB);
    if (d > kParallelDot)
        return MoveTowardsVector3(current, target, maxLengthChange);

    Vector3f axis;
    float angle;
    if (d < -kParallelDot)
    {
        // Opposite vectors span no single plane, so one perpendicular axis is picked to turn
        // about.
        axis = OrthoNormalVectorFast(unitA);
        angle = maxRadians;
    }
    else
    {
        // The cap at the angle between the vectors stops the turn on the target direction.
        angle = std::min(std::acos(d), maxRadians);
        axis = NormalizeVector3(Cross(unitA, unitB));
    }
    return RotateAboutAxis(unitA, axis, angle) * MoveTowardsFloat(lengthA, lengthB, maxLengthChange);
}
