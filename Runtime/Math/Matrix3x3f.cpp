/*
 * Builds, combines and takes apart 3 x 3 rotation and scale matrices. The setters overwrite the
 * object and return it, so calls can be chained. Inversion goes through the 4 x 4 elimination of
 * Matrix4x4f, while the free functions turn vector pairs into rotations and read Euler angles
 * back. A bool reports failure, but what the output then holds differs: zeros after a failed
 * inversion, usable angles at gimbal lock, an untouched matrix from LookRotationToMatrix.
 */
#include "Runtime/Math/Matrix3x3f.h"

#include <cmath>
#include <utility>

#include "Runtime/Math/Matrix4x4f.h"

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = Matrix3x3f();
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& f : m_Data)
        f = 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& v)
{
    SetZero();
    m_Data[0] = v.x;
    m_Data[4] = v.y;
    m_Data[8] = v.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasis(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    m_Data[0] = a.x; m_Data[1] = a.y; m_Data[2] = a.z;
    m_Data[3] = b.x; m_Data[4] = b.y; m_Data[5] = b.z;
    m_Data[6] = c.x; m_Data[7] = c.y; m_Data[8] = c.z;
    return *this;
}

// Writes the transpose of what SetBasis writes. For orthonormal a, b, c that is also the inverse,
// giving a vector's coordinates along the three axes.
Matrix3x3f& Matrix3x3f::SetRows(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    m_Data[0] = a.x; m_Data[3] = a.y; m_Data[6] = a.z;
    m_Data[1] = b.x; m_Data[4] = b.y; m_Data[7] = b.z;
    m_Data[2] = c.x; m_Data[5] = c.y; m_Data[8] = c.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::FromMatrix4x4(const Matrix4x4f& m)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
    return *this;
}

// Computes c * I + (1 - c) * n * nT plus s times the cross-product matrix of n. The axis is not
// normalised here, so it must arrive with length 1. For z and pi/2, element 1 is 1 and element 3
// is -1, which turns x into y.
Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& n, float radians)
{
    float c = std::cos(radians);
    float s = std::sin(radians);
    float k = 1.0f - c;
    m_Data[0] = c + k * n.x * n.x;
    m_Data[1] = k * n.x * n.y + s * n.z;
    m_Data[2] = k * n.x * n.z - s * n.y;
    m_Data[3] = k * n.x * n.y - s * n.z;
    m_Data[4] = c + k * n.y * n.y;
    m_Data[5] = k * n.y * n.z + s * n.x;
    m_Data[6] = k * n.x * n.z + s * n.y;
    m_Data[7] = k * n.y * n.z - s * n.x;
    m_Data[8] = c + k * n.z * n.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    float rows[9];
    FromToRotation(from, to, rows);
    // The rows array is row-major, so a plain memory copy would store the transpose, which is the
    // opposite rotation.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            Get(row, column) = rows[row * 3 + column];
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(m_Data[1], m_Data[3]);
    std::swap(m_Data[2], m_Data[6]);
    std::swap(m_Data[5], m_Data[7]);
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f m(*this);
    // The elimination works on its own copy of the rows, so m can be input and output at once.
    bool success = InvertMatrix4x4Full(m, m);
    FromMatrix4x4(m);
    return success;
}

bool Matrix3x3f::InvertTranspose()
{
    bool success = Invert();
    Transpose();
    return success;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& other)
{
    *this = *this * other;
    return *this;
}

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f out;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            out.Get(row, column) = a.Get(row, 0) * b.Get(0, column) + a.Get(row, 1) * b.Get(1, column) +
                                   a.Get(row, 2) * b.Get(2, column);
    return out;
}

void FromToRotation(const Vector3f& from, const Vector3f& to, float outRows[9])
{
    constexpr double kEpsilon = 0.000001;
    float e = Dot(from, to);

    // Nearly equal vectors get the identity, because v below would be almost zero and h divides by
    // its squared length.
    if (double(e) > 1.0 - kEpsilon)
    {
        for (int i = 0; i < 9; ++i)
            outRows[i] = (i % 4 == 0) ? 1.0f : 0.0f;
        return;
    }

    if (double(e) < -1.0 + kEpsilon)
    {
        // Opposite vectors: a half turn about an axis perpendicular to from.
        Vector3f left(0.0f, from.z, -from.y);
        // A tiny left means from lies almost along x; the replacement then has a length near 1.
        if (double(Dot(left, left)) < kEpsilon)
            left = Vector3f(-from.z, 0.0f, from.x);
        left *= InvSqrt(Dot(left, left));
        Vector3f up = Cross(left, from);

        const float f[3] = {from.x, from.y, from.z};
        const float u[3] = {up.x, up.y, up.z};
        const float l[3] = {left.x, left.y, left.z};
        // from, up and left are orthonormal here. The sum negates from and left and keeps up,
        // which is the half turn about up.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                outRows[row * 3 + column] =
                    -f[row] * f[column] + u[row] * u[column] - l[row] * l[column];
        return;
    }

    Vector3f v = Cross(from, to);
    // For unit inputs Dot(v, v) is 1 - e * e, so h equals 1 / (1 + e).
    float h = (1.0f - e) / Dot(v, v);
    float hvx = h * v.x;
    float hvz = h * v.z;
    float hvxy = hvx * v.y;
    float hvxz = hvx * v.z;
    float hvyz = hvz * v.y;
    outRows[0] = e + hvx * v.x;
    outRows[1] = hvxy - v.z;
    outRows[2] = hvxz + v.y;
    outRows[3] = hvxy + v.z;
    outRows[4] = e + h * v.y * v.y;
    outRows[5] = hvyz - v.x;
    outRows[6] = hvxz - v.y;
    outRows[7] = hvyz + v.x;
    outRows[8] = e + hvz * v.z;
}

Vector3f MakePositiveEuler(const Vector3f& euler)
{
    constexpr float kNegativeFlip = -0.0001f;
    constexpr float kPositiveFlip = 6.2830853f;
    constexpr float kTwoPi = 6.2831855f;
    float angles[3] = {euler.x, euler.y, euler.z};
    for (float& angle : angles)
    {
        // Angles within about 0.0001 of a full turn end up near zero instead of near 2 pi: 6.2831
        // becomes about -0.00009, and -0.00005 stays as it is. -pi/2 becomes 3 pi/2.
        if (angle < kNegativeFlip)
            angle += kTwoPi;
        else if (angle > kPositiveFlip)
            angle -= kTwoPi;
    }
    return Vector3f(angles[0], angles[1], angles[2]);
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& out)
{
    constexpr float kHalfPi = 1.5707964f;
    bool success;
    Vector3f euler;
    // Element (1, 2) is -sin(x). Within about 2.6 degrees of the pole y and z turn about nearly
    // the same axis, so z is set to 0.
    if (m.Get(1, 2) >= 0.999f)
    {
        euler = Vector3f(-kHalfPi, std::atan2(-m.Get(0, 1), m.Get(0, 0)), 0.0f);
        success = false;
    }
    else if (m.Get(1, 2) <= -0.999f)
    {
        euler = Vector3f(kHalfPi, std::atan2(m.Get(0, 1), m.Get(0, 0)), 0.0f);
        success = false;
    }
    else
    {
        // cos(x) is positive here and scales both arguments of each atan2, so it cancels.
        euler = Vector3f(std::asin(-m.Get(1, 2)), std::atan2(m.Get(0, 2), m.Get(2, 2)),
                         std::atan2(m.Get(1, 0), m.Get(1, 1)));
        success = true;
    }
    out = MakePositiveEuler(euler);
    return success;
}

bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& out)
{
    constexpr float kMinLength = 0.00001f;
    float viewLength = Magnitude(view);
    if (viewLength < kMinLength)
        return false;
    Vector3f z = view / viewLength;

    Vector3f x = Cross(up, z);
    // up need not have unit length, but a zero or very short one fails here like a parallel one.
    float xLength = Magnitude(x);
    if (xLength < kMinLength)
        return false;
    x /= xLength;

    Vector3f y = Cross(z, x);
    // Written as a negated comparison so that NaN from the inputs is rejected too.
    if (!(std::fabs(SqrMagnitude(y) - 1.0f) < 0.000001f))
        return false;

    out.SetBasis(x, y, z);
    return true;
}
