#pragma once

#include "Runtime/Math/Vector3f.h"

class Matrix4x4f;

// Column-major: row r, column c at index r + 3c. Matrices act on column vectors, so A * B
// applies B first. Default construction gives the identity.
class Matrix3x3f
{
public:
    float m_Data[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

    Matrix3x3f() = default;
    explicit Matrix3x3f(const Matrix4x4f& m) { FromMatrix4x4(m); }

    float& Get(int row, int column) { return m_Data[row + 3 * column]; }
    float Get(int row, int column) const { return m_Data[row + 3 * column]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& SetScale(const Vector3f& v);
    // Columns a, b, c.
    Matrix3x3f& SetBasis(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix3x3f& SetRows(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    // The upper-left 3x3 of m.
    Matrix3x3f& FromMatrix4x4(const Matrix4x4f& m);
    // Rotation by radians about the unit axis.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float radians);
    // The rotation that takes the unit vector from onto the unit vector to.
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    Matrix3x3f& Transpose();
    // False for a singular matrix, which becomes all zeros.
    bool Invert();
    // The normal matrix; false and zeros for a singular matrix.
    bool InvertTranspose();

    // M = M * other.
    Matrix3x3f& operator*=(const Matrix3x3f& other);

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
};

inline Vector3f operator*(const Matrix3x3f& m, const Vector3f& v) { return m.MultiplyVector3(v); }
Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);

// Fills outRows (row-major, 3 rows of 3) with the rotation taking the unit vector from onto
// the unit vector to, after Moeller and Hughes (1999).
void FromToRotation(const Vector3f& from, const Vector3f& to, float outRows[9]);

// Wraps each angle once into about [0, 2 pi): below -0.0001 adds 2 pi, above 6.2830853 subtracts it.
Vector3f MakePositiveEuler(const Vector3f& euler);

// Euler angles in radians of a rotation applied z first, then x, then y. False in the two
// gimbal cases (x = -+pi/2), which still write angles with the whole turn in y.
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& out);

// A basis whose z axis looks along view with y as close to up as possible; false (out
// unchanged) when view is too short or parallel to up.
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& out);
