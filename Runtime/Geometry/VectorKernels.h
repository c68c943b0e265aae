#pragma once

#include <cmath>
#include <cstdint>

#include "Runtime/Math/Vector3f.h"

// A byte pointer with a byte stride over one channel of an interleaved vertex stream; element i
// lies at pointer + i * stride.
struct StridedPointer
{
    std::uint8_t* pointer = nullptr;
    std::int32_t stride = 0;

    StridedPointer() = default;
    StridedPointer(void* p, std::int32_t s) : pointer(static_cast<std::uint8_t*>(p)), stride(s) {}

    std::uint8_t* At(std::int32_t i) const { return pointer + static_cast<std::intptr_t>(i) * stride; }
};

// 1 / sqrt(x) with a true square root and a division; x itself when x is 0. Inline: per-vertex
// loops call it.
inline float InvSqrtOrZero(float x)
{
    return x == 0.0f ? x : 1.0f / std::sqrt(x);
}
// v scaled to unit length; (0, 0, 0) stays (0, 0, 0).
Vector3f NormalizeVector3Safe(const Vector3f& v);
// Writes value into elements 0 .. count - 1 (nothing for count <= 0); answers p advanced by count
// elements.
StridedPointer FillVector3Strided(StridedPointer p, std::int32_t count, const Vector3f& value);
// Smooth normals: each vertex gets the normalised sum of the unnormalised face normals
// (p1 - p0) x (p2 - p0) of the triangles using it, so larger triangles weigh more; a vertex
// that no triangle uses gets (0, 0, 0). Indices are the caller's to keep in range.
void CalculateVertexNormals(StridedPointer positions, const std::int32_t* indices, std::int32_t vertexCount,
                            std::int32_t triangleCount, StridedPointer normals);
