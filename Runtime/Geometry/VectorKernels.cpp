/*
 * Vector loops over strided byte memory: filling, and building smooth vertex normals by summing
 * face normals per vertex and then normalising the sums.
 */
#include "Runtime/Geometry/VectorKernels.h"

#include <cmath>
#include <cstring>

namespace
{
// Copying bytes lets a stride place vectors at addresses not aligned for float.
Vector3f Load(const std::uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

void Store(std::uint8_t* p, const Vector3f& v)
{
    std::memcpy(p, &v, sizeof(v));
}
} // namespace

Vector3f NormalizeVector3Safe(const Vector3f& v)
{
    return v * InvSqrtOrZero(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Returns the position after the last vector written, so fills can be chained; a count of zero or
// less returns p unchanged.
StridedPointer FillVector3Strided(StridedPointer p, std::int32_t count, const Vector3f& value)
{
    for (std::int32_t i = 0; i < count; ++i)
        Store(p.At(i), value);
    if (count > 0)
        p.pointer = p.At(count);
    return p;
}

void CalculateVertexNormals(StridedPointer positions, const std::int32_t* indices, std::int32_t vertexCount,
                            std::int32_t triangleCount, StridedPointer normals)
{
    // The sums start from zero, and positions are read only afterwards, so the two streams may
    // interleave but must not share elements.
    FillVector3Strided(normals, vertexCount, Vector3f(0.0f, 0.0f, 0.0f));
    for (std::int32_t t = 0; t < triangleCount; ++t)
    {
        const std::int32_t i0 = indices[3 * t];
        const std::int32_t i1 = indices[3 * t + 1];
        const std::int32_t i2 = indices[3 * t + 2];
        const Vector3f p0 = Load(positions.At(i0));
        // The cross product stays unnormalised, so its length, twice the triangle's area, weights
        // the sum: right-angled legs of 2 and 3 contribute length 6, legs of 1 and 1 only 1.
        const Vector3f face = Cross(Load(positions.At(i1)) - p0, Load(positions.At(i2)) - p0);
        for (std::int32_t index : {i0, i1, i2})
            Store(normals.At(index), Load(normals.At(index)) + face);
    }
    for (std::int32_t i = 0; i < vertexCount; ++i)
        Store(normals.At(i), NormalizeVector3Safe(Load(normals.At(i))));
}
