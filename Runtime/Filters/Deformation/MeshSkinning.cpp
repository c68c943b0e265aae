/*
 * Skins vertices on the CPU by blending bone matrices per vertex and transforming position, and
 * optionally normal and tangent. SkinMesh first offers the job to the fast path, which accepts
 * only tightly packed layouts with two or four copied words, and falls back to the general
 * templates when it is declined. The general path follows the strides and offsets in the job. Both
 * read the skin records in step with the vertices.
 */
#include "Runtime/Filters/Deformation/MeshSkinning.h"

#include "Runtime/Filters/Deformation/SkinningKernels.h"

#include <algorithm>
#include <cstring>

namespace
{
// Rows 0 to 2 of the blended matrix, column by column: s[column * 3 + row].
struct Blended3x4
{
    // The translation sits in s[9] to s[11]. The matrices' fourth row is dropped, as these
    // transforms never use it.
    float s[12];
};

// Copying the bytes allows any alignment and avoids reading a byte buffer through a float pointer.
inline float LoadFloat(const std::uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof(f));
    return f;
}

// Builds one vertex's matrix from its skin record. A one-bone record is just an index with an
// implied weight of 1; larger records hold all weights first, then all indices. Indices are not
// range-checked and weights are used as stored, without normalising.
template <int Bones>
inline void Blend(const Matrix4x4f* poses, const std::uint8_t* record, Blended3x4& out)
{
    if constexpr (Bones == 1)
    {
        std::int32_t index;
        std::memcpy(&index, record, sizeof(index));
        const float* m = poses[index].m_Data;
        // Source columns are four floats apart and blended columns three, so column 2, row 1 moves
        // from m[9] to s[7].
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 3; ++row)
                out.s[column * 3 + row] = m[column * 4 + row];
    }
    else
    {
        float weight[Bones];
        std::int32_t index[Bones];
        std::memcpy(weight, record, sizeof(weight));
        std::memcpy(index, record + sizeof(weight), sizeof(index));
        const float* m = poses[index[0]].m_Data;
        // The first bone assigns and the later ones add, so the output needs no clearing
        // beforehand.
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 3; ++row)
                out.s[column * 3 + row] = m[column * 4 + row] * weight[0];
        for (int b = 1; b < Bones; ++b)
        {
            const float* n = poses[index[b]].m_Data;
            for (int column = 0; column < 4; ++column)
                for (int row = 0; row < 3; ++row)
                    out.s[column * 3 + row] += n[column * 4 + row] * weight[b];
        }
    }
}

// The upper 3x3 times the three floats at v, plus translation when asked.
template <bool Point>
inline void Transform3(const Blended3x4& m, const std::uint8_t* v, std::uint8_t* out)
{
    const float x = LoadFloat(v);
    const float y = LoadFloat(v + 4);
    const float z = LoadFloat(v + 8);
    float r[3];
    // Row 1 is s[1] * x + s[4] * y + s[7] * z, plus s[10] for a point. Directions leave the
    // translation out, and their length is not restored afterwards.
    for (int row = 0; row < 3; ++row)
    {
        r[row] = m.s[row] * x + m.s[3 + row] * y + m.s[6 + row] * z;
        if constexpr (Point)
            r[row] += m.s[9 + row];
    }
    std::memcpy(out, r, sizeof(r));
}

// Channels: 1 position, 2 and normal, 3 and tangent.
template <int Bones, int Channels>
void SkinGeneral(const SkinMeshInfo& info)
{
    // One bone stores a 4-byte index; otherwise each bone takes 8 bytes for weight and index,
    // giving 16 and 32.
    constexpr std::size_t kRecord = Bones == 1 ? 4 : Bones == 2 ? 16 : 32;
    constexpr int kPrefetchAhead = 256;
    const std::uint8_t* in = info.inVertices;
    std::uint8_t* out = info.outVertices;
    const std::uint8_t* record = static_cast<const std::uint8_t*>(info.compactSkin);
    // Rounded down to whole 4-byte words, so 10 becomes 8; zero or negative sizes copy nothing.
    const std::size_t copyBytes = info.copyDataSize > 0 ? static_cast<std::size_t>(info.copyDataSize / 4) * 4 : 0;
    for (int i = 0; i < info.vertexCount; ++i, in += info.inStride, out += info.outStride, record += kRecord)
    {
        // Only a hint, so running past the end of the input near the last vertices does not fault.
        __builtin_prefetch(in + kPrefetchAhead);
        Blended3x4 s;
        Blend<Bones>(info.cachedPose, record, s);
        Transform3<true>(s, in, out);
        if constexpr (Channels >= 2)
            Transform3<false>(s, in + info.normalOffset, out + info.normalOffset);
        if constexpr (Channels == 3)
        {
            Transform3<false>(s, in + info.tangentOffset, out + info.tangentOffset);
            // The tangent's fourth float is carried over unchanged, because only its first three
            // form a direction.
            std::memcpy(out + info.tangentOffset + 12, in + info.tangentOffset + 12, 4);
        }
        if (copyBytes != 0)
            std::memcpy(out + info.copyDataOffset, in + info.copyDataOffset, copyBytes);
    }
}

// Kernels by bones (1, 2, 4), channel set (position; and normal; and tangent) and copy words (2, 4).
const SkinVerticesFunction kFastKernels[3][3][2] = {
    {{SkinVertices1BonePosCopy8NEON, SkinVertices1BonePosCopy16NEON},
     {SkinVertices1BonePosNormalCopy8NEON, SkinVertices1BonePosNormalCopy16NEON},
     {SkinVertices1BonePosNormalTangentCopy8NEON, SkinVertices1BonePosNormalTangentCopy16NEON}},
    {{SkinVertices2BonesPosCopy8NEON, SkinVertices2BonesPosCopy16NEON},
     {SkinVertices2BonesPosNormalCopy8NEON, SkinVertices2BonesPosNormalCopy16NEON},
     {SkinVertices2BonesPosNormalTangentCopy8NEON, SkinVertices2BonesPosNormalTangentCopy16NEON}},
    {{SkinVertices4BonesPosCopy8NEON, SkinVertices4BonesPosCopy16NEON},
     {SkinVertices4BonesPosNormalCopy8NEON, SkinVertices4BonesPosNormalCopy16NEON},
     {SkinVertices4BonesPosNormalTangentCopy8NEON, SkinVertices4BonesPosNormalTangentCopy16NEON}},
};
} // namespace

void SkinVertices1BonePosScalar(const SkinMeshInfo& info) { SkinGeneral<1, 1>(info); }
void SkinVertices2BonesPosScalar(const SkinMeshInfo& info) { SkinGeneral<2, 1>(info); }
void SkinVertices4BonesPosScalar(const SkinMeshInfo& info) { SkinGeneral<4, 1>(info); }
void SkinVertices1BonePosNormalScalar(const SkinMeshInfo& info) { SkinGeneral<1, 2>(info); }
void SkinVertices2BonesPosNormalScalar(const SkinMeshInfo& info) { SkinGeneral<2, 2>(info); }
void SkinVertices4BonesPosNormalScalar(const SkinMeshInfo& info) { SkinGeneral<4, 2>(info); }
void SkinVertices1BonePosNormalTangentScalar(const SkinMeshInfo& info) { SkinGeneral<1, 3>(info); }
void SkinVertices2BonesPosNormalTangentScalar(const SkinMeshInfo& info) { SkinGeneral<2, 3>(info); }
void SkinVertices4BonesPosNormalTangentScalar(const SkinMeshInfo& info) { SkinGeneral<4, 3>(info); }

void SkinMeshScalar(const SkinMeshInfo& info)
{
    using Routine = void (*)(const SkinMeshInfo&);
    static const Routine kRoutines[3][3] = {
        {SkinVertices1BonePosScalar, SkinVertices1BonePosNormalScalar, SkinVertices1BonePosNormalTangentScalar},
        {SkinVertices2BonesPosScalar, SkinVertices2BonesPosNormalScalar, SkinVertices2BonesPosNormalTangentScalar},
        {SkinVertices4BonesPosScalar, SkinVertices4BonesPosNormalScalar, SkinVertices4BonesPosNormalTangentScalar},
    };
    // Maps 1, 2 and 4 bones to table rows 0, 1 and 2; other counts leave the output untouched.
    const int bones = info.bonesPerVertex == 1 ? 0 : info.bonesPerVertex == 2 ? 1 : info.bonesPerVertex == 4 ? 2 : -1;
    if (bones < 0)
        return;
    // Tangents count only together with normals; asking for tangents alone skins positions only.
    const int channels = !info.skinNormals ? 0 : info.skinTangents ? 2 : 1;
    kRoutines[bones][channels](info);
}

bool SkinMeshNEON(const SkinMeshInfo& info)
{
    // Integer division, so sizes 8 to 11 all count as two words.
    const int words = info.copyDataSize / 4;
    if (words != 2 && words != 4)
        return false;
    if (info.skinTangents && !info.skinNormals)
        return false;
    const int channels = !info.skinNormals ? 0 : info.skinTangents ? 2 : 1;
    // The kernels walk their own packed layout: a job with other strides would make them step
    // over more (or fewer) vertices than it has records and destination room for.
    const int packedStride = (channels == 0 ? 12 : 24) + words * 4 + (channels == 2 ? 16 : 0);
    if (info.inStride != packedStride || info.outStride != packedStride)
        return false;

    const std::uint8_t* poses = reinterpret_cast<const std::uint8_t*>(info.cachedPose);
    // Each matrix is 64 bytes, so the cap covers the first 64 bones.
    const int poseBytes = std::min(info.boneCount * 64, 4096);
    for (int offset = 0; offset < poseBytes; offset += 32)
        __builtin_prefetch(poses + offset);
    // Starts at the second vertex. With one vertex or none the size is not positive and the loop
    // does not run.
    const int sourceBytes = std::min((info.vertexCount - 1) * info.inStride, 512);
    for (int offset = 0; offset < sourceBytes; offset += 32)
        __builtin_prefetch(info.inVertices + info.inStride + offset);

    const int bones = info.bonesPerVertex == 1 ? 0 : info.bonesPerVertex == 2 ? 1 : info.bonesPerVertex == 4 ? 2 : -1;
    // The second vertex pointer marks the end, one past the last vertex; the count is widened
    // before multiplying. An unsupported bone count runs no kernel yet still returns true, so the
    // general path is not tried.
    if (bones >= 0)
        kFastKernels[bones][channels][words == 4 ? 1 : 0](
            info.cachedPose, info.inVertices,
            info.inVertices + static_cast<std::ptrdiff_t>(info.vertexCount) * info.inStride, info.compactSkin,
            info.outVertices);
    return true;
}

void SkinMesh(const SkinMeshInfo& info)
{
    if (!SkinMeshNEON(info))
        SkinMeshScalar(info);
}
