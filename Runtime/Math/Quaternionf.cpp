/*
 * Converts rotations between quaternions, matrices, Euler angles and direction pairs, and blends
 * between them. The 3x3 matrix is the meeting point: the from-to and look rotations are built as
 * matrices and read back through MatrixToQuaternion, while QuaternionToEuler goes the other way
 * through QuaternionToMatrix3x3. The functions keep no state between calls. The matrix formulas
 * hold only for unit quaternions and nothing here checks that, so callers normalise first.
 */
#include "Runtime/Math/Quaternionf.h"

#include <cmath>

namespace
{
constexpr float kQuaternionEpsilon = 0.00001f;
}

Quaternionf QuaternionNormalizeSafe(const Quaternionf& q)
{
    // Tested before dividing, so a zero quaternion yields the identity instead of NaN.
    float length = Magnitude(q);
    if (length < kQuaternionEpsilon)
        return Quaternionf();
    return q / length;
}

Vector3f RotateVectorByQuaternion(const Quaternionf& q, const Vector3f& v)
{
    // The same products as QuaternionToMatrix3x3, applied to v directly.
    float x2 = q.x * 2.0f;
    float y2 = q.y * 2.0f;
    float z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    // Worked example: q = (0, 0, 0.7071, 0.7071), a quarter turn about z, gives zz = wz = 1 and
    // the other products 0, so v = (1, 0, 0) becomes (0, 1, 0).
    return Vector3f((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                    (xy + wz) * v.x + (1.0f - (zz + xx)) * v.y + (yz - wx) * v.z,
                    (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (yy + xx)) * v.z);
}

Matrix3x3f QuaternionToMatrix3x3(const Quaternionf& q)
{
    float x2 = q.x * 2.0f;
    float y2 = q.y * 2.0f;
    float z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;

    Matrix3x3f m;
    // Stored column by column: indices 0 to 2 are the first column, so xy - wz at index 3 is row
    // 0, column 1.
    m.m_Data[0] = 1.0f - (yy + zz);
    m.m_Data[1] = xy + wz;
    m.m_Data[2] = xz - wy;
    m.m_Data[3] = xy - wz;
    m.m_Data[4] = 1.0f - (zz + xx);
    m.m_Data[5] = yz + wx;
    m.m_Data[6] = xz + wy;
    m.m_Data[7] = yz - wx;
    m.m_Data[8] = 1.0f - (yy + xx);
    return m;
}

Matrix4x4f QuaternionToMatrix4x4(const Quaternionf& q)
{
    return Matrix4x4f(QuaternionToMatrix3x3(q));
}

Quaternionf MatrixToQuaternion(const Matrix3x3f& m)
{
    Quaternionf q;
    float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        // For a unit quaternion the trace is 4w² - 1, so s is 2w and f below is 1 / (4w); each
        // off-diagonal difference is 4w times one component.
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        float f = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * f;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * f;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * f;
    }
    else
    {
        // Start from the largest diagonal element so the square root stays well away from 0.
        constexpr int kNext[3] = {1, 2, 0};
        int i = 0;
        if (m.Get(1, 1) > m.Get(0, 0))
            i = 1;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        // i, j, k stay in cyclic order, which fixes the sign of w. A half turn about y has
        // diagonal (-1, 1, -1): i = 1, j = 2, k = 0, s = 2, giving y = 1 and w = 0.
        int j = kNext[i];
        int k = kNext[j];

        float xyz[3];
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        xyz[i] = s * 0.5f;
        float f = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * f;
        xyz[j] = (m.Get(j, i) + m.Get(i, j)) * f;
        xyz[k] = (m.Get(k, i) + m.Get(i, k)) * f;
        q.x = xyz[0];
        q.y = xyz[1];
        q.z = xyz[2];
    }
    return Normalize(q);
}

Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float radians)
{
    float half = radians * 0.5f;
    float s = std::sin(half);
    // The result has unit length only if axis does.
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    float hx = euler.x * 0.5f;
    float hy = euler.y * 0.5f;
    float hz = euler.z * 0.5f;
    Quaternionf qx(std::sin(hx), 0.0f, 0.0f, std::cos(hx));
    Quaternionf qy(0.0f, std::sin(hy), 0.0f, std::cos(hy));
    Quaternionf qz(0.0f, 0.0f, std::sin(hz), std::cos(hz));
    return QuaternionMultiply(QuaternionMultiply(qy, qx), qz);
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Vector3f euler;
    MatrixToEuler(QuaternionToMatrix3x3(q), euler);
    return euler;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    return MatrixToQuaternion(m);
}

Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to)
{
    float fromLength = Magnitude(from);
    float toLength = Magnitude(to);
    if (fromLength < kQuaternionEpsilon || toLength < kQuaternionEpsilon)
        return Quaternionf();
    return FromToQuaternion(from / fromLength, to / toLength);
}

bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf& out)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(view, up, m))
        return false;
    out = MatrixToQuaternion(m);
    return true;
}

Quaternionf QuaternionLerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    // q and -q are the same rotation; flipping b when the dot is negative takes the shorter arc
    // and keeps unit inputs from cancelling to zero at t between 0 and 1.
    Quaternionf target = Dot(a, b) < 0.0f ? -b : b;
    return Normalize(a + t * (target - a));
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    float d = Dot(a, b);
    Quaternionf target = b;
    if (d < 0.0f)
    {
        target = -b;
        d = -d;
    }

    // Close rotations: the sine ratio loses precision and the linear form is as good.
    if (d >= 0.95f)
        return QuaternionLerp(a, target, t);

    float theta = std::acos(d);
    // Here d lies in [0, 0.95), so sin(theta) is at least about 0.31 and the division is well
    // conditioned. With d = 0 and t = 0.5 both weights are 0.7071.
    return (a * std::sin((1.0f - t) * theta) + target * std::sin(t * theta)) / std::sin(theta);
}
