/*
 * Builds, multiplies, inverts and classifies 4 x 4 matrices stored column by column, with the
 * translation in elements 12 to 14. The setters replace the whole matrix, while Translate and
 * Scale multiply on the right and so act on a vector before the existing transform. The 3x4
 * multiply and inverse take the bottom row as 0, 0, 0, 1 without reading it; InvertMatrix4x4Full
 * uses all sixteen elements. The array transforms at the end share the strided loops.
 */
#include "Runtime/Math/Matrix4x4f.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Quaternionf.h"

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = Matrix4x4f();
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& f : m_Data)
        f = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::Copy(const Matrix4x4f& other)
{
    CopyMatrix4x4(other, *this);
    return *this;
}

Matrix4x4f& Matrix4x4f::FromMatrix3x3(const Matrix3x3f& m)
{
    // Resets the fourth row and column, which the loop does not touch.
    SetIdentity();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& v)
{
    SetIdentity();
    m_Data[0] = v.x;
    m_Data[5] = v.y;
    m_Data[10] = v.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& t, const Quaternionf& q)
{
    *this = QuaternionToMatrix4x4(q);
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

// Scaling the columns of the rotation gives T * R * S: a point is scaled first, then rotated, then
// moved. The translation is written afterwards and is not scaled.
Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    *this = QuaternionToMatrix4x4(q);
    const float scale[3] = {s.x, s.y, s.z};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) *= scale[column];
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

// The inverse of T * R is R^-1 * T^-1, so the opposite rotation is set first and Translate
// multiplies -t in on its right. Storing -t directly in elements 12 to 14 would leave it
// unrotated. The conjugate is the inverse only for a unit quaternion.
Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& t, const Quaternionf& q)
{
    *this = QuaternionToMatrix4x4(QuaternionConjugate(q));
    return Translate(-t);
}

// The vectors become rows, so with orthonormal axes this rotates into their space, the inverse of
// having them as columns.
Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    m_Data[0] = a.x; m_Data[4] = a.y; m_Data[8] = a.z; m_Data[12] = 0.0f;
    m_Data[1] = b.x; m_Data[5] = b.y; m_Data[9] = b.z; m_Data[13] = 0.0f;
    m_Data[2] = c.x; m_Data[6] = c.y; m_Data[10] = c.z; m_Data[14] = 0.0f;
    m_Data[3] = 0.0f; m_Data[7] = 0.0f; m_Data[11] = 0.0f; m_Data[15] = 1.0f;
    return *this;
}

// Maps the box to -1..1 on each axis, with the view along -z: z = -zNear gives -1 and z = -zFar
// gives 1. The bounds of each pair must differ, since the spans are divisors. For left 0 and right
// 800, element 0 is 0.0025 and element 12 is -1, so x = 800 lands on 1.
Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetIdentity();
    float width = right - left;
    float height = top - bottom;
    float depth = zFar - zNear;
    m_Data[0] = 2.0f / width;
    m_Data[12] = -(right + left) / width;
    m_Data[5] = 2.0f / height;
    m_Data[13] = -(top + bottom) / height;
    m_Data[10] = -2.0f / depth;
    m_Data[14] = -(zFar + zNear) / depth;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar)
{
    float halfFov = fovYDegrees * 0.5f / 360.0f * 2.0f * kPI;
    float cotan = std::cos(halfFov) / std::sin(halfFov);
    // Has to come before the write to element 0, because it clears the matrix and puts the
    // cotangent there without the aspect. A 90 degree angle with aspect 2 gives about 1 in element
    // 5 and 0.5 in element 0.
    SetPerspectiveCotan(cotan, zNear, zFar);
    m_Data[0] = cotan / aspect;
    return *this;
}

// Element 11 makes w equal to -z, so the later divide by w shrinks distant points. With zNear 1
// and zFar 3, elements 10 and 14 are -2 and -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 =
// 1. The two distances must differ.
Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotanHalfFov, float zNear, float zFar)
{
    SetZero();
    float deltaZ = zNear - zFar;
    m_Data[0] = cotanHalfFov;
    m_Data[5] = cotanHalfFov;
    m_Data[10] = (zNear + zFar) / deltaZ;
    m_Data[14] = 2.0f * zFar * zNear / deltaZ;
    m_Data[11] = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& v)
{
    // Only the fourth column changes and each row uses its own old value, so no copy is needed.
    // Including row 3 keeps the product right for projection matrices.
    for (int row = 0; row < 4; ++row)
        m_Data[12 + row] = m_Data[row] * v.x + m_Data[4 + row] * v.y + m_Data[8 + row] * v.z + m_Data[12 + row];
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& v)
{
    for (int row = 0; row < 4; ++row)
    {
        m_Data[row] *= v.x;
        m_Data[4 + row] *= v.y;
        m_Data[8 + row] *= v.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    // Source and destination are the same matrix, so the routine must cope with that; operator*=
    // below relies on the same.
    TransposeMatrix4x4NEON(*this, *this);
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& other)
{
    MultiplyMatrices4x4NEON(*this, other, *this);
    return *this;
}

bool Matrix4x4f::IsIdentity(float epsilon) const
{
    for (int i = 0; i < 16; ++i)
    {
        float expected = (i % 5 == 0) ? 1.0f : 0.0f;
        // The negated test makes a NaN element fail. The limit is strict, so an epsilon of 0
        // rejects even an exact identity.
        if (!(std::fabs(m_Data[i] - expected) < epsilon))
            return false;
    }
    return true;
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    const float* lhs = a.m_Data;
    const float* rhs = b.m_Data;
    // Collected locally so that out may be a or b.
    alignas(16) float result[16];
    for (int column = 0; column < 4; ++column)
    {
        const float b0 = rhs[4 * column + 0];
        const float b1 = rhs[4 * column + 1];
        const float b2 = rhs[4 * column + 2];
        for (int row = 0; row < 3; ++row)
            result[4 * column + row] = lhs[row] * b0 + lhs[4 + row] * b1 + lhs[8 + row] * b2;
        result[4 * column + 3] = 0.0f;
    }
    // The first three columns of b have an implied w of 0 and the last one 1, so the translation
    // of a is added only here.
    result[12] += lhs[12];
    result[13] += lhs[13];
    result[14] += lhs[14];
    result[15] = 1.0f;
    std::memcpy(out.m_Data, result, sizeof(result));
}

bool InvertMatrix3x4(const Matrix4x4f& m, Matrix4x4f& out)
{
    auto at = [&m](int row, int column) { return m.Get(row, column); };

    // Summing the positive and negative products apart keeps the cancellation to one subtraction.
    const float products[6] = {
        at(0, 0) * at(1, 1) * at(2, 2),
        at(0, 1) * at(1, 2) * at(2, 0),
        at(0, 2) * at(1, 0) * at(2, 1),
        -at(0, 2) * at(1, 1) * at(2, 0),
        -at(0, 1) * at(1, 0) * at(2, 2),
        -at(0, 0) * at(1, 2) * at(2, 1),
    };
    float positive = 0.0f;
    float negative = 0.0f;
    for (float p : products)
    {
        // A NaN product fails this test and goes into negative, so it still reaches det.
        if (p >= 0.0f)
            positive += p;
        else
            negative += p;
    }
    // The limit below works on the square, so a determinant smaller than about 3.2e-13 in size
    // counts as singular. A uniform scale of 0.0001 (determinant 1e-12) still inverts.
    float det = positive + negative;

    // Also catches a NaN determinant.
    if (!(double(det * det) >= 1e-25))
    {
        out.SetZero();
        return false;
    }

    float invDet = 1.0f / det;
    // The cofactors are transposed and divided by the determinant. They go into a separate matrix
    // because at() keeps reading m, which may be the same object as out.
    Matrix4x4f result;
    result.Get(0, 0) = (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) * invDet;
    result.Get(0, 1) = -(at(0, 1) * at(2, 2) - at(0, 2) * at(2, 1)) * invDet;
    result.Get(0, 2) = (at(0, 1) * at(1, 2) - at(0, 2) * at(1, 1)) * invDet;
    result.Get(1, 0) = -(at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) * invDet;
    result.Get(1, 1) = (at(0, 0) * at(2, 2) - at(0, 2) * at(2, 0)) * invDet;
    result.Get(1, 2) = -(at(0, 0) * at(1, 2) - at(0, 2) * at(1, 0)) * invDet;
    result.Get(2, 0) = (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0)) * invDet;
    result.Get(2, 1) = -(at(0, 0) * at(2, 1) - at(0, 1) * at(2, 0)) * invDet;
    result.Get(2, 2) = (at(0, 0) * at(1, 1) - at(0, 1) * at(1, 0)) * invDet;

    // The inverse of x -> A * x + t is x -> A^-1 * x - A^-1 * t, so this needs the finished 3 x 3
    // part of result.
    const float t[3] = {m.m_Data[12], m.m_Data[13], m.m_Data[14]};
    for (int row = 0; row < 3; ++row)
        result.Get(row, 3) = -(result.Get(row, 0) * t[0] + result.Get(row, 1) * t[1] + result.Get(row, 2) * t[2]);
    result.Get(3, 0) = 0.0f;
    result.Get(3, 1) = 0.0f;
    result.Get(3, 2) = 0.0f;
    result.Get(3, 3) = 1.0f;
    out = result;
    return true;
}

bool InvertMatrix4x4Full(const Matrix4x4f& m, Matrix4x4f& out)
{
    // Rows of [m | I], reduced to [I | m^-1].
    float rows[4][8];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            rows[row][column] = m.Get(row, column);
            rows[row][4 + column] = (row == column) ? 1.0f : 0.0f;
        }

    for (int column = 0; column < 4; ++column)
    {
        // Taking the largest remaining entry as pivot limits rounding error and handles a zero on
        // the diagonal of an invertible matrix. The swap moves the right half along, so the row
        // exchange ends up in the inverse.
        int pivot = column;
        for (int row = column + 1; row < 4; ++row)
            if (std::fabs(rows[row][column]) > std::fabs(rows[pivot][column]))
                pivot = row;
        if (pivot != column)
            std::swap(rows[pivot], rows[column]);

        const float pivotValue = rows[column][column];
        // Only an exact zero counts as singular, unlike the threshold in InvertMatrix3x4, so a
        // nearly singular matrix returns true with very large elements.
        if (pivotValue == 0.0f)
        {
            out.SetZero();
            return false;
        }

        const float invPivot = 1.0f / pivotValue;
        for (int k = 0; k < 8; ++k)
            rows[column][k] *= invPivot;
        rows[column][column] = 1.0f;

        // Clears the column above the pivot as well as below it, so no back substitution is needed
        // afterwards.
        for (int row = 0; row < 4; ++row)
        {
            if (row == column)
                continue;
            const float factor = rows[row][column];
            if (factor == 0.0f)
                continue;
            for (int k = 0; k < 8; ++k)
                rows[row][k] -= factor * rows[column][k];
            // Stores the exact zero that rounding in the subtraction may have missed.
            rows[row][column] = 0.0f;
        }
    }

    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out.Get(row, column) = rows[row][4 + column];
    return true;
}

// The tolerance is absolute for each element and not scaled by its size. NaN fails, and so do two
// equal infinities, whose difference is NaN.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) < epsilon))
            return false;
    return true;
}

// Classifies by the lengths of the three axes alone, so mirroring and shear do not show. With
// epsilon 0.001, lengths 2, 2, 2 have ratio 1 and give a uniform scale of 2; lengths 1, 1, 2 have
// ratio 2 and leave outUniformScale at 1.
TransformType ComputeTransformType(const Matrix4x4f& m, float& outUniformScale, float epsilon)
{
    float lengthX = Magnitude(m.GetAxisX());
    float lengthY = Magnitude(m.GetAxisY());
    float lengthZ = Magnitude(m.GetAxisZ());
    float minLength = std::fmin(lengthX, std::fmin(lengthY, lengthZ));
    float maxLength = std::fmax(lengthX, std::fmax(lengthY, lengthZ));
    outUniformScale = 1.0f;

    if (double(minLength) >= 1.0 - double(epsilon) && double(maxLength) <= 1.0 + double(epsilon))
        return NoScaleTransform;
    // The zero test comes first to keep a collapsed axis out of the division.
    if (minLength != 0.0f && maxLength / minLength < 1.0f + epsilon)
    {
        outUniformScale = minLength;
        return NoScaleTransform | UniformScaleTransform;
    }
    return NoScaleTransform | NonUniformScaleTransform;
}

namespace
{
// Copying bytes lets the strided loops read from addresses that are not aligned for a float.
Vector3f LoadVector3(const unsigned char* p)
{
    Vector3f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

void StoreVector3(unsigned char* p, const Vector3f& v)
{
    std::memcpy(p, &v, sizeof(v));
}
} // namespace

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    TransformPoints3x4Strided(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

// Strides are in bytes, and bytes between the output vectors are left alone. Each vector is loaded
// before its result is stored, so in and out may be the same array with the same stride; a shifted
// overlap could read results already written.
void TransformPoints3x4Strided(const Matrix4x4f& m, const void* in, size_t inStride, void* out,
                               size_t outStride, size_t count)
{
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < count; ++i, src += inStride, dst += outStride)
        StoreVector3(dst, m.MultiplyPoint3(LoadVector3(src)));
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    TransformPoints3x3Strided(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

// Same loop and overlap rule as TransformPoints3x4Strided, but through MultiplyVector3 instead of
// MultiplyPoint3.
void TransformPoints3x3Strided(const Matrix4x4f& m, const void* in, size_t inStride, void* out,
                               size_t outStride, size_t count)
{
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < count; ++i, src += inStride, dst += outStride)
        StoreVector3(dst, m.MultiplyVector3(LoadVector3(src)));
}
