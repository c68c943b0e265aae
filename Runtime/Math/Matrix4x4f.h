#pragma once

#include <cstddef>

#include "Runtime/Math/TransformType.h"
#include "Runtime/Math/Vector3f.h"

class Matrix3x3f;
struct Quaternionf;

// Column-major: row r, column c at index r + 4c; translation at 12, 13, 14, bottom row at
// 3, 7, 11, 15. Matrices act on column vectors, so A * B applies B first. Default
// construction gives the identity.
class alignas(16) Matrix4x4f
{
public:
    float m_Data[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                        0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

    Matrix4x4f() = default;
    explicit Matrix4x4f(const Matrix3x3f& m) { FromMatrix3x3(m); }

    static const Matrix4x4f identity;

    float& Get(int row, int column) { return m_Data[row + 4 * column]; }
    float Get(int row, int column) const { return m_Data[row + 4 * column]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& Copy(const Matrix4x4f& other);
    // m in the upper-left 3x3, zero translation, bottom row (0, 0, 0, 1).
    Matrix4x4f& FromMatrix3x3(const Matrix3x3f& m);
    Matrix4x4f& SetScale(const Vector3f& v);
    Matrix4x4f& SetTranslate(const Vector3f& t);
    // T(t) * R(q).
    Matrix4x4f& SetTR(const Vector3f& t, const Quaternionf& q);
    // T(t) * R(q) * S(s).
    Matrix4x4f& SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s);
    // (T(t) * R(q))^-1 = R(conjugate q) * T(-t); q must be unit length.
    Matrix4x4f& SetTRInverse(const Vector3f& t, const Quaternionf& q);
    // Rows 0, 1, 2 are a, b, c; bottom row (0, 0, 0, 1).
    Matrix4x4f& SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    Matrix4x4f& SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotanHalfFov, float zNear, float zFar);

    // M = M * T(v).
    Matrix4x4f& Translate(const Vector3f& v);
    // M = M * diag(v, 1).
    Matrix4x4f& Scale(const Vector3f& v);
    Matrix4x4f& Transpose();
    // M = M * other.
    Matrix4x4f& operator*=(const Matrix4x4f& other);

    bool IsIdentity(float epsilon) const;

    // The upper three rows of M * (v, 1).
    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]);
    }
    // Row r: elements r, r + 4, r + 8, r + 12.
    void GetRow(int r, float out[4]) const
    {
        out[0] = m_Data[r];
        out[1] = m_Data[r + 4];
        out[2] = m_Data[r + 8];
        out[3] = m_Data[r + 12];
    }
    // Projective transform of (p, 1). A w within 1e-7 of zero gives (0, 0, 0) and false.
    bool PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const
    {
        const float w = m_Data[3] * p.x + m_Data[7] * p.y + m_Data[11] * p.z + m_Data[15];
        if (!(w > 1e-7f || w < -1e-7f))
        {
            out = Vector3f(0.0f, 0.0f, 0.0f);
            return false;
        }
        out = MultiplyPoint3(p);
        out.x /= w;
        out.y /= w;
        out.z /= w;
        return true;
    }
    // The upper-left 3x3 times v.
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
};

inline constexpr Matrix4x4f Matrix4x4f::identity{};

// Matrix kernels. Every product sums k = 0, 1, 2, 3 in that order from the first product, so
// the vector members and their scalar twins (the members without the NEON suffix) agree bit for
// bit. Copy, transpose and the single products may write into either source.
void CopyMatrix4x4(const Matrix4x4f& in, Matrix4x4f& out);
void TransposeMatrix4x4NEON(const Matrix4x4f& in, Matrix4x4f& out);
// out = a * b.
void MultiplyMatrices4x4NEON(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// out[i] = a[i] * b[i] for i < count.
void MultiplyMatrixArrayPairsNEON(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
void MultiplyMatrixArrayPairs(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
// out[i] = base * (a[i] * b[i]) for i < count, the inner product formed first.
void MultiplyMatrixArrayWithBase4x4NEON(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                        Matrix4x4f* out, int count);
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, int count);
// Affine product: both bottom rows are taken as (0, 0, 0, 1). out may be a or b.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);

inline Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4NEON(a, b, out);
    return out;
}

// Inverse of an affine matrix (the bottom row of m is ignored). False, with out all zeros,
// when the 3x3 part is singular.
bool InvertMatrix3x4(const Matrix4x4f& m, Matrix4x4f& out);
// General inverse by Gauss-Jordan elimination with partial pivoting; out may be m. False,
// with out all zeros, for a singular matrix.
bool InvertMatrix4x4Full(const Matrix4x4f& m, Matrix4x4f& out);

// True when every element of a is within epsilon (strictly) of the one in b.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);

// Classifies the scale in m's axes: NoScaleTransform; NoScaleTransform | UniformScaleTransform
// with outUniformScale set; or NoScaleTransform | NonUniformScaleTransform.
TransformType ComputeTransformType(const Matrix4x4f& m, float& outUniformScale, float epsilon);

// Point arrays: out[i] = the upper three rows of m * (in[i], 1). The strided forms take byte
// strides so they work on interleaved vertex data; in and out may be the same memory.
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
void TransformPoints3x4Strided(const Matrix4x4f& m, const void* in, size_t inStride, void* out,
                               size_t outStride, size_t count);
// out[i] = the upper-left 3x3 of m times in[i].
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
void TransformPoints3x3Strided(const Matrix4x4f& m, const void* in, size_t inStride, void* out,
                               size_t outStride, size_t count);
