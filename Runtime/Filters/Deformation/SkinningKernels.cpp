// Vector members of the skinning kernels. Built with -ffp-contract=off (cmake/TovakRuntime.cmake)
// so that every lane rounds as the scalar twins do.
#include "Runtime/Filters/Deformation/SkinningKernels.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Filters/Deformation/SkinMeshInfo.h"
#include "Runtime/Filters/Deformation/SkinningKernelLoop.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace
{
// Each register is one matrix column, with lane k holding row k. Lane 3 goes through the same
// arithmetic but never reaches a vertex, because Store3 writes lanes 0 to 2 only.
struct Columns
{
    __m128 c[4];
};

// Unaligned loads: the bone arrays of every caller are aligned, but nothing here relies on it.
inline Columns LoadBone(const Matrix4x4f& m)
{
    return {{_mm_loadu_ps(m.m_Data), _mm_loadu_ps(m.m_Data + 4), _mm_loadu_ps(m.m_Data + 8),
             _mm_loadu_ps(m.m_Data + 12)}};
}

// The product is rounded before it is added, as in the scalar loop; a fused multiply-add would
// round once and could change the last bit.
inline void AddWeighted(Columns& sum, const Matrix4x4f& m, float weight)
{
    const __m128 w = _mm_set1_ps(weight);
    const Columns b = LoadBone(m);
    for (int i = 0; i < 4; ++i)
        sum.c[i] = _mm_add_ps(sum.c[i], _mm_mul_ps(b.c[i], w));
}

// The first influence starts the sum as a bare product instead of being added to zero. Adding to
// +0 would turn a product of -0 into +0 and so differ from ScalarOps, which also starts from the
// product.
inline Columns Weighted(const Matrix4x4f& m, float weight)
{
    const __m128 w = _mm_set1_ps(weight);
    const Columns b = LoadBone(m);
    return {{_mm_mul_ps(b.c[0], w), _mm_mul_ps(b.c[1], w), _mm_mul_ps(b.c[2], w), _mm_mul_ps(b.c[3], w)}};
}

inline float LoadFloat(const std::uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof(f));
    return f;
}

// (c0 * x + c1 * y) + c2 * z, lane by lane.
inline __m128 Rotate(const Columns& s, const std::uint8_t* v)
{
    // Float addition is not associative, so x, y, z must be summed in this order to match the
    // scalar Rotate.
    __m128 r = _mm_mul_ps(s.c[0], _mm_set1_ps(LoadFloat(v)));
    r = _mm_add_ps(r, _mm_mul_ps(s.c[1], _mm_set1_ps(LoadFloat(v + 4))));
    return _mm_add_ps(r, _mm_mul_ps(s.c[2], _mm_set1_ps(LoadFloat(v + 8))));
}

// Exactly 12 bytes, unaligned.
inline void Store3(std::uint8_t* p, __m128 v)
{
    // Lanes 0 and 1 go out as 8 bytes, then lane 2 is moved down and stored as 4. A full 16-byte
    // store would also hit the next field: a position at offset 0 would reach into the normal at
    // 12.
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    _mm_store_ss(reinterpret_cast<float*>(p + 8), _mm_movehl_ps(v, v));
}

// Supplies SkinVerticesLoop with its arithmetic. ScalarOps offers the same three operations, so a
// change to the order of calculation here must be made there too.
struct VectorOps
{
    template <int Bones>
    static Columns Blend(const Matrix4x4f* bones, const std::uint8_t* record)
    {
        if constexpr (Bones == 1)
        {
            // A one-bone record carries no weight, so the matrix is used unscaled.
            std::int32_t index;
            std::memcpy(&index, record, sizeof(index));
            return LoadBone(bones[index]);
        }
        else if constexpr (Bones == 2)
        {
            BoneInfluence2 influence;
            std::memcpy(&influence, record, sizeof(influence));
            Columns sum = Weighted(bones[influence.boneIndex[0]], influence.weight[0]);
            AddWeighted(sum, bones[influence.boneIndex[1]], influence.weight[1]);
            return sum;
        }
        else
        {
            BoneInfluence influence;
            std::memcpy(&influence, record, sizeof(influence));
            // Influences are added strictly in record order, ((b0 + b1) + b2) + b3. The weights
            // are used as given, without normalising, and a bone of weight 0 is still read, so all
            // four indices must be valid.
            Columns sum = Weighted(bones[influence.boneIndex[0]], influence.weight[0]);
            AddWeighted(sum, bones[influence.boneIndex[1]], influence.weight[1]);
            AddWeighted(sum, bones[influence.boneIndex[2]], influence.weight[2]);
            AddWeighted(sum, bones[influence.boneIndex[3]], influence.weight[3]);
            return sum;
        }
    }
    static void StorePoint(std::uint8_t* out, const Columns& s, const std::uint8_t* p)
    {
        // Translation is added last, after the three rotated terms.
        Store3(out, _mm_add_ps(Rotate(s, p), s.c[3]));
    }
    // Leaving out column 3 keeps translation from moving a direction.
    static void StoreDirection(std::uint8_t* out, const Columns& s, const std::uint8_t* v) { Store3(out, Rotate(s, v)); }
};
} // namespace

#define TOVAK_SKIN_MEMBER(name, bones, channels, copy)                                                     \
    void name##NEON(const Matrix4x4f* b, const void* sourceBegin, const void* sourceEnd, const void* influences, \
                    void* destination)                                                                     \
    {                                                                                                      \
        SkinVerticesLoop<bones, channels, copy, VectorOps>(b, sourceBegin, sourceEnd, influences, destination);   \
    }

#else

// Without a vector unit the scalar twins serve as the members.
#define TOVAK_SKIN_MEMBER(name, bones, channels, copy)                                                     \
    void name##NEON(const Matrix4x4f* b, const void* sourceBegin, const void* sourceEnd, const void* influences, \
                    void* destination)                                                                     \
    {                                                                                                      \
        name(b, sourceBegin, sourceEnd, influences, destination);                                          \
    }

#endif

#include "Runtime/Filters/Deformation/SkinningKernelMembers.inc"
#undef TOVAK_SKIN_MEMBER
