/*
 * Runs every skinning kernel of the member list in its NEON and scalar form on the same generated
 * vertices, bones and influence records, and requires identical bytes. SkinMember derives the
 * vertex and record layout from a few numbers, MakeInput fills buffers to that layout, and RunSkin
 * calls one kernel into a guarded buffer. A separate two-bone case with hand-computed values fixes
 * what the shared result has to be.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Filters/Deformation/SkinMeshInfo.h"
#include "Runtime/Filters/Deformation/SkinningKernels.h"
#include "Runtime/Geometry/KernelTestSupport.h"

namespace
{
struct SkinMember
{
    const char* name;
    SkinVerticesFunction vector;
    SkinVerticesFunction scalar;
    int bones;
    int channels; // 1 position, 2 + normal, 3 + tangent
    int copy;

    // The copy run follows the position (12 bytes) and, when there is one, the normal (12 more).
    int CopyOffset() const { return channels >= 2 ? 24 : 12; }
    // The tangent comes last with 16 bytes: 3 channels and 8 copy bytes give 24 + 8 + 16 = 48.
    int Stride() const { return CopyOffset() + copy + (channels == 3 ? 16 : 0); }
    // One bone needs only a 4-byte index. Otherwise each bone has a 4-byte weight and a 4-byte
    // index, so 2 bones take 16 bytes and 4 take 32.
    int RecordSize() const { return bones == 1 ? 4 : bones == 2 ? 16 : 32; }
};

// Each entry of the included list becomes one table row. The name is used three times: as text for
// the trace, with NEON appended for the vector function, and plain for the scalar one.
#define TOVAK_SKIN_MEMBER(name, bones, channels, copy) {#name, name##NEON, name, bones, channels, copy},
const SkinMember kMembers[] = {
#include "Runtime/Filters/Deformation/SkinningKernelMembers.inc"
};
#undef TOVAK_SKIN_MEMBER

constexpr int kBoneCount = 6;

struct SkinInput
{
    std::vector<Matrix4x4f> bones;
    std::vector<std::uint8_t> source;
    std::vector<std::uint8_t> records;
};

SkinInput MakeInput(const SkinMember& m, int vertices, KernelRandom& random)
{
    SkinInput in;
    for (int i = 0; i < kBoneCount; ++i)
        in.bones.push_back(random.Matrix());
    // 16 spare bytes as vertex blocks have.
    in.source.resize(static_cast<std::size_t>(vertices * m.Stride() + 16));
    for (int v = 0; v < vertices; ++v)
    {
        std::uint8_t* vertex = in.source.data() + v * m.Stride();
        random.Floats(vertex, m.CopyOffset() / 4);
        random.FragileWords(vertex + m.CopyOffset(), m.copy / 4);
        if (m.channels == 3)
        {
            // Only the tangent's xyz is transformed. Its w is copied, so it gets the same kind of
            // words as the copy run.
            random.Floats(vertex + m.CopyOffset() + m.copy, 3);
            random.FragileWords(vertex + m.CopyOffset() + m.copy + 12, 1);
        }
    }
    in.records.resize(static_cast<std::size_t>(vertices * m.RecordSize()));
    for (int v = 0; v < vertices; ++v)
    {
        std::uint8_t* record = in.records.data() + v * m.RecordSize();
        if (m.bones == 1)
        {
            const std::int32_t index = random.Int(0, kBoneCount - 1);
            std::memcpy(record, &index, 4);
            continue;
        }
        for (int b = 0; b < m.bones; ++b)
        {
            // Weights are drawn independently and need not add up to 1; both twins read the same
            // record, so the comparison still holds.
            const float weight = random.Float(0.0f, 1.0f);
            const std::int32_t index = random.Int(0, kBoneCount - 1);
            // All weights come before all indices: with 2 bones, weights sit at bytes 0 and 4 and
            // indices at 8 and 12.
            std::memcpy(record + 4 * b, &weight, 4);
            std::memcpy(record + 4 * (m.bones + b), &index, 4);
        }
    }
    return in;
}

std::vector<std::uint8_t> RunSkin(SkinVerticesFunction f, const SkinMember& m, const SkinInput& in, int vertices)
{
    std::vector<std::uint8_t> out = GuardedKernelBuffer(static_cast<std::size_t>(vertices * m.Stride()));
    // The kernel gets no count; the end pointer tells it where to stop, and with 0 vertices it
    // equals the start.
    f(in.bones.data(), in.source.data(), in.source.data() + vertices * m.Stride(), in.records.data(), out.data());
    return out;
}

TEST(SkinningKernels, EveryMemberMatchesItsScalarTwinBitForBit)
{
    KernelRandom random(2024);
    for (const SkinMember& m : kMembers)
    {
        SCOPED_TRACE(m.name);
        for (int vertices : {0, 1, 37})
        {
            const SkinInput in = MakeInput(m, vertices, random);
            const std::vector<std::uint8_t> vector = RunSkin(m.vector, m, in, vertices);
            const std::vector<std::uint8_t> scalar = RunSkin(m.scalar, m, in, vertices);
            const std::size_t bytes = static_cast<std::size_t>(vertices * m.Stride());
            ASSERT_EQ(0, std::memcmp(vector.data(), scalar.data(), bytes)) << vertices << " vertices";
            // Nothing past the last destination vertex.
            EXPECT_TRUE(CanaryIntact(vector, bytes));
            EXPECT_TRUE(CanaryIntact(scalar, bytes));
            for (int v = 0; v < vertices; ++v)
            {
                const std::size_t at = static_cast<std::size_t>(v * m.Stride());
                // Checking the NEON output against the source is enough, since the scalar output
                // was just found to be identical.
                EXPECT_EQ(0, std::memcmp(vector.data() + at + m.CopyOffset(), in.source.data() + at + m.CopyOffset(),
                                         static_cast<std::size_t>(m.copy)));
                if (m.channels == 3)
                {
                    EXPECT_EQ(0, std::memcmp(vector.data() + at + m.Stride() - 4, in.source.data() + at + m.Stride() - 4, 4));
                }
            }
        }
    }
}

TEST(SkinningKernels, TwoBoneMemberFollowsTheContract)
{
    // The two-bone position, normal, tangent member with 8 copy bytes, worked by hand.
    Matrix4x4f bones[2];
    bones[0].SetTranslate(Vector3f(1, 0, 0));
    bones[1].SetScale(Vector3f(2, 2, 2));
    // Position (1, 2, 3), normal (0, 1, 0), two copy words, then tangent (1, 0, 0) with w = -1: 12
    // floats, or 48 bytes.
    const float vertex[12] = {1, 2, 3, 0, 1, 0, 0, 0, 1, 0, 0, -1};
    BoneInfluence2 record{{0.5f, 0.5f}, {0, 1}};
    float out[12];
    SkinVertices2BonesPosNormalTangentCopy8NEON(bones, vertex, vertex + 12, &record, out);
    // S = 0.5 * T(1, 0, 0) + 0.5 * S(2): upper 3x3 1.5 I, translation (0.5, 0, 0).
    EXPECT_EQ(2.0f, out[0]);
    // The position takes scale and translation: 1.5 * 1 + 0.5 = 2, 1.5 * 2 = 3 and 1.5 * 3 = 4.5.
    EXPECT_EQ(3.0f, out[1]);
    EXPECT_EQ(4.5f, out[2]);
    EXPECT_EQ(1.5f, out[4]); // normal not renormalised
    EXPECT_EQ(0.0f, out[6]);
    // Tangent x is scaled to 1.5 * 1 without the 0.5 translation, as it is a direction.
    EXPECT_EQ(1.5f, out[8]);
    EXPECT_EQ(-1.0f, out[11]); // tangent w copied
}
} // namespace
