// Scalar twins of the skinning kernels: the reference the vector members are tested against.
// Built with -fno-tree-vectorize and -ffp-contract=off (cmake/TovakRuntime.cmake).
#include <cstdint>
#include <cstring>

#include "Runtime/Filters/Deformation/SkinMeshInfo.h"
#include "Runtime/Filters/Deformation/SkinningKernelLoop.h"
#include "Runtime/Filters/Deformation/SkinningKernels.h"

namespace
{
float LoadFloat(const std::uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof(f));
    return f;
}

// Rows 0 to 2 of the blended matrix, column-major 4 floats apart like Matrix4x4f.
struct Blended
{
    // Row r of column c sits at m[4 * c + r], so the y translation is m[13]. Blend fills all 16
    // floats, but the fourth row (3, 7, 11, 15) is not read afterwards.
    float m[16];
};

// Upper 3x3 times the three floats at v, each row (x term + y term) + z term.
void Rotate(const Blended& s, const std::uint8_t* v, float out[3])
{
    const float x = LoadFloat(v);
    const float y = LoadFloat(v + 4);
    const float z = LoadFloat(v + 8);
    for (int row = 0; row < 3; ++row)
    {
        // One addition per statement fixes the rounding order that the vector Rotate follows.
        float sum = s.m[row] * x;
        sum = sum + s.m[4 + row] * y;
        sum = sum + s.m[8 + row] * z;
        out[row] = sum;
    }
}

struct ScalarOps
{
    template <int Bones>
    static Blended Blend(const Matrix4x4f* bones, const std::uint8_t* record)
    {
        Blended s;
        if constexpr (Bones == 1)
        {
            std::int32_t index;
            std::memcpy(&index, record, sizeof(index));
            for (int i = 0; i < 16; ++i)
                s.m[i] = bones[index].m_Data[i];
        }
        else
        {
            // All weights come before all indices in the record. With two bones the weights take
            // bytes 0 to 7 and the indices 8 to 15; with four, 0 to 15 and 16 to 31.
            float weight[Bones];
            std::int32_t index[Bones];
            std::memcpy(weight, record, sizeof(weight));
            std::memcpy(index, record + sizeof(weight), sizeof(index));
            for (int i = 0; i < 16; ++i)
            {
                // Each element is blended on its own, starting from the first product so that a
                // zero keeps its sign. With weights 0.75 and 0.25 and x translations 4 and 8,
                // element 12 becomes 3 + 2 = 5.
                float sum = bones[index[0]].m_Data[i] * weight[0];
                for (int b = 1; b < Bones; ++b)
                    sum = sum + bones[index[b]].m_Data[i] * weight[b];
                s.m[i] = sum;
            }
        }
        return s;
    }
    static void StorePoint(std::uint8_t* out, const Blended& s, const std::uint8_t* p)
    {
        // The point is finished in a local array before out is written, so p is fully read by
        // then, even if both are the same address.
        float v[3];
        Rotate(s, p, v);
        for (int row = 0; row < 3; ++row)
            v[row] = v[row] + s.m[12 + row];
        std::memcpy(out, v, sizeof(v));
    }
    static void StoreDirection(std::uint8_t* out, const Blended& s, const std::uint8_t* v)
    {
        // Column 3 is not added: a direction has no position to translate.
        float r[3];
        Rotate(s, v, r);
        std::memcpy(out, r, sizeof(r));
    }
};
} // namespace

// Runs the same loop template as the vector members with ScalarOps in place of VectorOps, so the
// two sets differ only in their arithmetic.
#define TOVAK_SKIN_MEMBER(name, bones, channels, copy)                                                     \
    void name(const Matrix4x4f* b, const void* sourceBegin, const void* sourceEnd, const void* influences,   \
              void* destination)                                                                           \
    {                                                                                                      \
        SkinVerticesLoop<bones, channels, copy, ScalarOps>(b, sourceBegin, sourceEnd, influences, destination);   \
    }
#include "Runtime/Filters/Deformation/SkinningKernelMembers.inc"
#undef TOVAK_SKIN_MEMBER
