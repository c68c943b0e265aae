// Scalar twins of the transform kernels and the general path. Built with -fno-tree-vectorize and
// -ffp-contract=off (cmake/TovakRuntime.cmake) so they stay one float operation at a time.
#include <cstdint>
#include <cstring>

#include "Runtime/Filters/Mesh/TransformVertex.h"
#include "Runtime/Filters/Mesh/TransformVertexLoop.h"

namespace
{
// Copies the bytes out instead of casting the pointer, so p needs no particular alignment within
// the vertex data.
Vector3f LoadVector3(const std::uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// Returns the address just past the written vector, which lets the strided path chain its writes.
std::uint8_t* StoreVector3(std::uint8_t* p, const Vector3f& v)
{
    std::memcpy(p, &v, sizeof(v));
    return p + sizeof(v);
}

// Arithmetic policy for TransformVerticesLoop, which passes the result of Load back into both
// store functions. Load copies nothing, so the matrix must outlive the loop.
struct ScalarOps
{
    static const float* Load(const Matrix4x4f& m) { return m.m_Data; }
    static void StorePoint(std::uint8_t* out, const float* a, const std::uint8_t* p)
    {
        const Vector3f v = LoadVector3(p);
        float r[3];
        for (int row = 0; row < 3; ++row)
        {
            // The matrix is stored by columns: column c of a row sits at a[4 * c + row], and the
            // translation at a[12] to a[14]. With a[12] = 10, a[0] = 2 and v.x = 3 the first sum
            // is 16. Floating-point addition depends on order, so adding the translation last
            // could change the low bits.
            float sum = a[12 + row] + a[row] * v.x;
            sum = sum + a[4 + row] * v.y;
            sum = sum + a[8 + row] * v.z;
            r[row] = sum;
        }
        std::memcpy(out, r, sizeof(r));
    }
    // Each row (x term + y term) + z term.
    static void StoreDirection(std::uint8_t* out, const float* a, const std::uint8_t* v)
    {
        const Vector3f d = LoadVector3(v);
        float r[3];
        for (int row = 0; row < 3; ++row)
        {
            // The translation a[12] to a[14] is left out, so moving an object does not alter its
            // normals or tangents.
            float sum = a[row] * d.x;
            sum = sum + a[4 + row] * d.y;
            sum = sum + a[8 + row] * d.z;
            r[row] = sum;
        }
        std::memcpy(out, r, sizeof(r));
    }
};
} // namespace

// Channel count and copy size become template arguments, so the loop's if constexpr branches are
// settled at compile time for each function defined here.
#define TOVAK_TRANSFORM_MEMBER(name, channels, copy)                                                          \
    void name(const void* sourcePosition, const void* sourceEnd, const void* copySource, const Matrix4x4f& m, \
              void* destination, int sourceStride, const void* sourceTangent)                            \
    {                                                                                                     \
        TransformVerticesLoop<channels, copy, ScalarOps>(sourcePosition, sourceEnd, copySource, m, destination, \
                                                         sourceStride, sourceTangent);                  \
    }
#include "Runtime/Filters/Mesh/TransformVertexMembers.inc"
#undef TOVAK_TRANSFORM_MEMBER

// Writes tightly packed vertices in the order of the channel table; a null channel takes no room.
// Position is not tested and must be present when count is above 0. Position, normal and uv0 give
// 12 + 12 + 8 = 32 output bytes per vertex.
void TransformVerticesStridedScalar(const void* position, const void* normal, const void* color, const void* uv0,
                                    const void* uv1, const void* tangent, void* destination, const Matrix4x4f& m,
                                    int count, int stride)
{
    const std::uint8_t* channels[6] = {static_cast<const std::uint8_t*>(position),
                                       static_cast<const std::uint8_t*>(normal),
                                       static_cast<const std::uint8_t*>(color),
                                       static_cast<const std::uint8_t*>(uv0),
                                       static_cast<const std::uint8_t*>(uv1),
                                       static_cast<const std::uint8_t*>(tangent)};
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    const std::ptrdiff_t step = stride;
    for (int i = 0; i < count; ++i)
    {
        // One stride serves all channels, so a single byte offset finds vertex i in each of them.
        const std::ptrdiff_t at = step * i;
        out = StoreVector3(out, m.MultiplyPoint3(LoadVector3(channels[0] + at)));
        if (channels[1] != nullptr)
            out = StoreVector3(out, m.MultiplyVector3(LoadVector3(channels[1] + at)));
        // Sizes of color, uv0 and uv1, matching entries 2 to 4 of the channel table.
        const int copySizes[3] = {4, 8, 8};
        for (int c = 0; c < 3; ++c)
        {
            if (channels[2 + c] == nullptr)
                continue;
            std::memcpy(out, channels[2 + c] + at, copySizes[c]);
            out += copySizes[c];
        }
        if (channels[5] != nullptr)
        {
            out = StoreVector3(out, m.MultiplyVector3(LoadVector3(channels[5] + at)));
            // The tangent's w follows its three floats and passes through as bytes, untouched by
            // the matrix.
            std::memcpy(out, channels[5] + at + 12, 4);
            out += 4;
        }
    }
}
