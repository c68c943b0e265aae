/*
 * Checks a set of vector kernels: the inverse square root and safe normalisation, a strided fill,
 * and vertex normals summed from triangle faces. The array kernels work through StridedPointer, a
 * byte address with a stride, so each test keeps its data in vectors and passes views of them. The
 * normals cases run through one helper that turns a case record into a kernel call and returns the
 * result by value.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Geometry/VectorKernels.h"

namespace
{
Vector3f At(const std::vector<Vector3f>& v, int i)
{
    return v[static_cast<std::size_t>(i)];
}

TEST(VectorKernels, InvSqrtAndSafeNormalize)
{
    EXPECT_EQ(0.0f, InvSqrtOrZero(0.0f));
    EXPECT_EQ(0.5f, InvSqrtOrZero(4.0f));
    EXPECT_EQ(Vector3f(0, 0, 0), NormalizeVector3Safe(Vector3f(0, 0, 0)));
    // The length of (3, 0, 4) is 5, so the result is 3 / 5 = 0.6 and 4 / 5 = 0.8.
    const Vector3f n = NormalizeVector3Safe(Vector3f(3, 0, 4));
    EXPECT_FLOAT_EQ(0.6f, n.x);
    EXPECT_EQ(0.0f, n.y);
    EXPECT_FLOAT_EQ(0.8f, n.z);
}

TEST(VectorKernels, FillStridedWritesOnlyItsElements)
{
    // Elements 16 bytes apart: the four bytes between them must stay.
    std::vector<std::uint8_t> bytes(16 * 4, 0xEE);
    const StridedPointer start(bytes.data(), 16);
    const StridedPointer end = FillVector3Strided(start, 3, Vector3f(1, 2, 3));
    EXPECT_EQ(bytes.data() + 48, end.pointer);
    EXPECT_EQ(16, end.stride);
    for (int i = 0; i < 3; ++i)
    {
        Vector3f v;
        std::memcpy(&v, bytes.data() + 16 * i, 12);
        EXPECT_EQ(Vector3f(1, 2, 3), v);
        EXPECT_EQ(0xEE, bytes[static_cast<std::size_t>(16 * i + 12)]);
    }
    EXPECT_EQ(0xEE, bytes[48]);
    // A zero or negative count must hand back the start pointer and write nothing; the byte at 48
    // still being 0xEE shows the second part.
    for (int count : {0, -2})
    {
        const StridedPointer same = FillVector3Strided(StridedPointer(bytes.data() + 48, 16), count, Vector3f(9, 9, 9));
        EXPECT_EQ(bytes.data() + 48, same.pointer);
        EXPECT_EQ(0xEE, bytes[48]);
    }
}

struct NormalsCase
{
    const char* name;
    std::vector<Vector3f> positions;
    std::vector<std::int32_t> indices;
};

// The output starts at (7, 7, 7), so a vertex the kernel fails to write can't pass for one with a
// zero normal. The positions are copied because the case is const and the copy yields a mutable
// pointer.
std::vector<Vector3f> Normals(const NormalsCase& c)
{
    std::vector<Vector3f> normals(c.positions.size(), Vector3f(7, 7, 7));
    std::vector<Vector3f> positions = c.positions;
    CalculateVertexNormals(StridedPointer(positions.data(), sizeof(Vector3f)), c.indices.data(),
                           static_cast<std::int32_t>(positions.size()), static_cast<std::int32_t>(c.indices.size() / 3),
                           StridedPointer(normals.data(), sizeof(Vector3f)));
    return normals;
}

TEST(VectorKernels, VertexNormals)
{
    // Counter-clockwise in the xy plane faces +z; vertex 3 is used by no triangle.
    const NormalsCase plain{"plain", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {0, 1, 2}};
    std::vector<Vector3f> n = Normals(plain);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Vector3f(0, 0, 1), At(n, i));
    EXPECT_EQ(Vector3f(0, 0, 0), At(n, 3));

    NormalsCase swapped = plain;
    std::swap(swapped.indices[1], swapped.indices[2]);
    EXPECT_EQ(Vector3f(0, 0, -1), At(Normals(swapped), 0));

    // A degenerate triangle (repeated vertex) adds nothing.
    NormalsCase degenerate = plain;
    // The triangles (0, 0, 3) and (1, 3, 1) have no area, so vertex 3 keeps a zero normal although
    // triangles now refer to it.
    degenerate.indices.insert(degenerate.indices.end(), {0, 0, 3, 1, 3, 1});
    n = Normals(degenerate);
    EXPECT_EQ(Vector3f(0, 0, 1), At(n, 0));
    EXPECT_EQ(Vector3f(0, 0, 0), At(n, 3));

    // Vertex 0 is shared by a small +z triangle (area 0.5) and a large +x triangle (area 4.5):
    // the sum (0, 0, 1) + (9, 0, 0) weighs the large one nine times as much.
    const NormalsCase weighted{"weighted", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 3, 0}, {0, 0, 3}}, {0, 1, 2, 0, 3, 4}};
    const Vector3f shared = At(Normals(weighted), 0);
    EXPECT_FLOAT_EQ(9.0f / std::sqrt(82.0f), shared.x);
    EXPECT_EQ(0.0f, shared.y);
    EXPECT_FLOAT_EQ(1.0f / std::sqrt(82.0f), shared.z);
}
} // namespace
