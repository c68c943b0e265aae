// Skinning jobs on both paths: which path takes which layout, the results against a plain
// reference, the bytes that must pass untouched and the bytes that must not be written.
#include <gtest/gtest.h>

#include "Runtime/Filters/Deformation/MeshSkinning.h"
#include "Runtime/Filters/Deformation/ChannelMasks.h"
#include "Runtime/Filters/Mesh/VertexBufferData.h"
#include "Runtime/Geometry/KernelTestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Size of the matrix palette in each fixture. Record indices are drawn with 0 and kBones - 1 as
// bounds, so they name an existing pose.
constexpr int kBones = 5;

// A packed vertex stream with its influence records and bone matrices, and the job over it as
// the skinned renderer builds one.
struct Fixture
{
    std::uint32_t mask = 0;
    int stride = 0;
    int offsets[kShaderChannelCount] = {};
    std::vector<std::uint8_t> source;
    std::vector<std::uint8_t> records;
    std::vector<Matrix4x4f> poses;
    // Holds raw pointers into source, records and poses. A copied fixture would still point at the
    // first one's vectors, and replacing a vector means setting its pointer again. The destination
    // is left for each test to set.
    SkinMeshInfo job;

    Fixture(std::uint32_t channels, int bonesPerVertex, int vertices, std::uint32_t seed = 7) : mask(channels)
    {
        KernelRandom random(seed);
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
        {
            // The offset is stored for absent channels too and is then where the next present one
            // starts. With position, normal and uv0 the normal is at 12, uv0 at 24, and the
            // missing tangent gets 32, which is also the stride.
            offsets[channel] = stride;
            if (mask & (1u << channel))
                stride += kVertexChannelByteSizes[channel];
        }
        // Sixteen spare bytes keep a wide load at the last vertex inside the allocation.
        source.resize(static_cast<std::size_t>(vertices * stride) + 16);
        for (int v = 0; v < vertices; ++v)
        {
            std::uint8_t* vertex = source.data() + v * stride;
            random.Floats(vertex, 3);
            if (mask & kNormal)
                random.Floats(vertex + offsets[kShaderChannelNormal], 3);
            // These channels are copied, not computed, and later compared byte for byte, so they
            // are filled with raw words rather than ordinary floats.
            for (int channel : {kShaderChannelColor, kShaderChannelTexCoord0, kShaderChannelTexCoord1})
                if (mask & (1u << channel))
                    random.FragileWords(vertex + offsets[channel], kVertexChannelByteSizes[channel] / 4);
            if (mask & kTangent)
            {
                random.Floats(vertex + offsets[kShaderChannelTangent], 3);
                // The fourth tangent component, at byte 12, is not transformed and must come
                // through bit for bit like the copied channels.
                random.FragileWords(vertex + offsets[kShaderChannelTangent] + 12, 1);
            }
        }
        // One bone needs a 4-byte index only; two bones need two weights and two indices, 16
        // bytes; four need 32. Three bones borrow the four-bone layout.
        const int recordSize = bonesPerVertex == 1 ? 4 : bonesPerVertex == 2 ? 16 : 32;
        records.resize(static_cast<std::size_t>(vertices * recordSize + 32));
        for (int v = 0; v < vertices; ++v)
        {
            std::uint8_t* record = records.data() + v * recordSize;
            // With three bones the record is still filled for four, so the job has complete data
            // even though nothing is expected to come of it.
            const int count = bonesPerVertex == 3 ? 4 : bonesPerVertex;
            if (count == 1)
            {
                const std::int32_t index = random.Int(0, kBones - 1);
                std::memcpy(record, &index, 4);
                // A single influence has no stored weight; Blend takes it as 1.
                continue;
            }
            for (int k = 0; k < count; ++k)
            {
                // The weights are not normalised. The reference does not divide by their sum
                // either, so both sides must treat them as they stand.
                const float weight = random.Float(0.0f, 1.0f);
                const std::int32_t index = random.Int(0, kBones - 1);
                std::memcpy(record + 4 * k, &weight, 4);
                // Indices follow after the whole block of weights: with four bones, weight 2 is at
                // byte 8 and index 2 at byte 24.
                std::memcpy(record + 4 * count + 4 * k, &index, 4);
            }
        }
        for (int i = 0; i < kBones; ++i)
            poses.push_back(random.Matrix());

        job.bonesPerVertex = bonesPerVertex;
        job.compactSkin = records.data();
        job.boneCount = kBones;
        job.inVertices = source.data();
        job.inStride = job.outStride = stride;
        job.vertexCount = vertices;
        job.cachedPose = poses.data();
        job.normalOffset = offsets[kShaderChannelNormal];
        job.tangentOffset = offsets[kShaderChannelTangent];
        // The copy run first covers everything from the normal to the end of the vertex, and the
        // skinned channels are then cut off. With normal, uv0 and tangent the stride is 48: the
        // size goes from 36 to 24 to 8 and the offset from 12 to 24, which leaves just uv0.
        job.copyDataOffset = job.normalOffset;
        job.copyDataSize = stride - job.normalOffset;
        if (mask & kNormal)
        {
            job.skinNormals = true;
            job.copyDataOffset += 12;
            job.copyDataSize -= 12;
        }
        if (mask & kTangent)
        {
            job.skinTangents = true;
            // The tangent is the last channel, so only the length shrinks and the start of the run
            // stays.
            job.copyDataSize -= 16;
        }
    }

    // The blended 3x4 matrix of vertex v, element by element.
    void Blend(int v, float s[12]) const
    {
        // The record size and the place of the indices must match what the constructor wrote; the
        // weights are summed as stored, without normalising.
        const int bones = job.bonesPerVertex;
        const int recordSize = bones == 1 ? 4 : bones == 2 ? 16 : 32;
        const std::uint8_t* record = records.data() + v * recordSize;
        for (int i = 0; i < 12; ++i)
            s[i] = 0.0f;
        for (int k = 0; k < bones; ++k)
        {
            float weight = 1.0f;
            std::int32_t index;
            if (bones == 1)
                std::memcpy(&index, record, 4);
            else
            {
                std::memcpy(&weight, record + 4 * k, 4);
                std::memcpy(&index, record + 4 * bones + 4 * k, 4);
            }
            // The result is stored column by column with three rows each, so the translation ends
            // up in s[9] to s[11], where ExpectTransformed reads it.
            for (int column = 0; column < 4; ++column)
                for (int row = 0; row < 3; ++row)
                    s[column * 3 + row] += weight * poses[static_cast<std::size_t>(index)].Get(row, column);
        }
    }
};

// Copying the bytes avoids assuming that p is aligned for a float or points at a float object.
float ReadFloat(const std::uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// Checks one xyz triple; point selects whether the translation column takes part, which it does
// for positions but not for normals and tangents.
void ExpectTransformed(const float s[12], const std::uint8_t* in, const std::uint8_t* out, bool point, int v)
{
    for (int row = 0; row < 3; ++row)
    {
        double expected = point ? s[9 + row] : 0.0;
        // The tolerance follows the sum of the absolute terms, not the result, because terms can
        // cancel. Terms of 100 and -100 give an expected 0 but a tolerance of 1e-5 * 201, about
        // 0.002.
        double magnitude = std::fabs(expected);
        for (int column = 0; column < 3; ++column)
        {
            const double term = static_cast<double>(s[column * 3 + row]) * ReadFloat(in + 4 * column);
            expected += term;
            magnitude += std::fabs(term);
        }
        EXPECT_NEAR(ReadFloat(out + 4 * row), expected, 1e-5 * (magnitude + 1.0)) << "vertex " << v << " row " << row;
    }
}

// Positions, normals and tangents against the reference; copied runs and tangent w byte for byte.
void ExpectSkinned(const Fixture& f, const std::vector<std::uint8_t>& out)
{
    for (int v = 0; v < f.job.vertexCount; ++v)
    {
        const std::uint8_t* in = f.source.data() + v * f.stride;
        const std::uint8_t* o = out.data() + v * f.stride;
        float s[12];
        f.Blend(v, s);
        ExpectTransformed(s, in, o, true, v);
        if (f.mask & kNormal)
            ExpectTransformed(s, in + f.job.normalOffset, o + f.job.normalOffset, false, v);
        // A tangent is skinned only together with a normal, so a mask with the tangent alone is
        // skipped here and has a test of its own.
        if ((f.mask & kNormal) && (f.mask & kTangent))
        {
            ExpectTransformed(s, in + f.job.tangentOffset, o + f.job.tangentOffset, false, v);
            EXPECT_EQ(std::memcmp(in + f.job.tangentOffset + 12, o + f.job.tangentOffset + 12, 4), 0);
        }
        // Rounded down to whole 4-byte words. A size of 0 compares nothing and passes.
        const int copied = f.job.copyDataSize / 4 * 4;
        EXPECT_EQ(std::memcmp(in + f.job.copyDataOffset, o + f.job.copyDataOffset, copied), 0) << "vertex " << v;
    }
}

TEST(MeshSkinning, RecordStartsEmptyAndOwnsAlignedMatrices)
{
    SkinMeshInfo job;
    EXPECT_EQ(job.bonesPerVertex, 0);
    EXPECT_EQ(job.compactSkin, nullptr);
    EXPECT_EQ(job.inVertices, nullptr);
    EXPECT_EQ(job.outVertices, nullptr);
    EXPECT_EQ(job.copyDataSize, 0);
    EXPECT_FALSE(job.skinNormals);
    EXPECT_FALSE(job.skinTangents);
    EXPECT_EQ(job.vertexData, nullptr);
    EXPECT_EQ(job.cachedPose, nullptr);
    EXPECT_EQ(job.callerFlag, 0);
    job.ReleaseBoneMatrices(); // nothing held: nothing happens

    // Here the record owns its matrices and has to release them. The fixtures instead point
    // cachedPose at their own vector and so do not call ReleaseBoneMatrices.
    job.AllocateBoneMatrices(3);
    ASSERT_NE(job.cachedPose, nullptr);
    // The block starts on a 64-byte boundary, which an ordinary vector of matrices does not
    // promise.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(job.cachedPose) % 64, 0u);
    for (int i = 0; i < 3; ++i)
        job.cachedPose[i].SetIdentity();
    job.ReleaseBoneMatrices();
}

// Which path takes each channel set, for every bone count, and that both give the reference.
TEST(MeshSkinning, LayoutsPickTheirPathAndSkinAlike)
{
    struct Case
    {
        const char* name;
        std::uint32_t mask;
        int copied;
        bool fast;
    };
    // The rows expected on the fast path copy 8 or 16 bytes; runs of 0, 4, 12 and 20 bytes go to
    // the general path. The size alone is not enough, though: later tests have 8-byte runs that
    // are declined for other reasons.
    const Case cases[] = {
        {"uv0", kPos | kNormal | kUV0, 8, true},
        {"colour, uv0", kPos | kNormal | kColor | kUV0, 12, false},
        {"uv0, uv1", kPos | kNormal | kUV0 | kUV1, 16, true},
        {"colour, uv0, uv1", kPos | kNormal | kColor | kUV0 | kUV1, 20, false},
        {"colour", kPos | kNormal | kColor, 4, false},
        {"nothing extra", kPos | kNormal, 0, false},
        {"position, uv1", kPos | kUV1, 8, true},
        {"tangent, uv0", kPos | kNormal | kUV0 | kTangent, 8, true},
        {"tangent, colour", kPos | kNormal | kColor | kTangent, 4, false},
        {"tangent, uv0, uv1", kPos | kNormal | kUV0 | kUV1 | kTangent, 16, true},
    };
    for (const Case& c : cases)
        for (int bones : {1, 2, 4})
        {
            SCOPED_TRACE(testing::Message() << c.name << ", " << bones << " bones");
            // Nine is odd, so a kernel that works on two or four vertices at a time has a
            // remainder to handle.
            Fixture f(c.mask, bones, 9);
            EXPECT_EQ(f.job.copyDataSize, c.copied);
            std::vector<std::uint8_t> out = GuardedKernelBuffer(static_cast<std::size_t>(9 * f.stride));
            f.job.outVertices = out.data();
            // The return value tells whether the fast path took the job, and false promises an
            // untouched destination, so the caller can fall back to the general path.
            EXPECT_EQ(SkinMeshNEON(f.job), c.fast);
            if (!c.fast)
            {
                EXPECT_TRUE(CanaryIntact(out, 0)) << "a declined job writes nothing";
            }
            // Run for both kinds of row. On fast layouts it repeats the work into the same buffer,
            // which changes nothing because the source is separate from the destination.
            SkinMesh(f.job);
            ExpectSkinned(f, out);
            EXPECT_TRUE(CanaryIntact(out, static_cast<std::size_t>(9 * f.stride)));

            // A fresh guarded buffer, so that the general path cannot pass on results left by the
            // run before it.
            std::vector<std::uint8_t> general = GuardedKernelBuffer(static_cast<std::size_t>(9 * f.stride));
            f.job.outVertices = general.data();
            SkinMeshScalar(f.job);
            ExpectSkinned(f, general);
            EXPECT_TRUE(CanaryIntact(general, static_cast<std::size_t>(9 * f.stride)));
        }
}

// The same vertices with and without a colour channel: general and fast path agree.
TEST(MeshSkinning, AddingColourChangesThePathNotThePositions)
{
    Fixture plain(kPos | kNormal | kUV0, 2, 6, 3);
    // The extra channel uses up random words, so the same seed does not give the same vertices;
    // they are copied over from the plain fixture below.
    Fixture coloured(kPos | kNormal | kColor | kUV0, 2, 6, 3);
    for (int v = 0; v < 6; ++v)
    {
        // Position and normal fill the first 24 bytes in both layouts. The uv is at 24 in the
        // plain one and at 28 in the coloured one, behind the 4-byte colour.
        std::memcpy(coloured.source.data() + v * coloured.stride, plain.source.data() + v * plain.stride, 24);
        std::memcpy(coloured.source.data() + v * coloured.stride + 28, plain.source.data() + v * plain.stride + 24, 8);
    }
    coloured.records = plain.records;
    coloured.poses = plain.poses;
    // Assigning the vectors may have moved their storage, so the job's pointers are taken again.
    coloured.job.compactSkin = coloured.records.data();
    coloured.job.cachedPose = coloured.poses.data();
    std::vector<std::uint8_t> a(static_cast<std::size_t>(6 * plain.stride)), b(static_cast<std::size_t>(6 * coloured.stride));
    plain.job.outVertices = a.data();
    coloured.job.outVertices = b.data();
    EXPECT_TRUE(SkinMeshNEON(plain.job));
    EXPECT_FALSE(SkinMeshNEON(coloured.job));
    SkinMesh(coloured.job);
    for (int v = 0; v < 6; ++v)
        for (int i = 0; i < 6; ++i)
        {
            const float x = ReadFloat(a.data() + v * plain.stride + 4 * i);
            const float y = ReadFloat(b.data() + v * coloured.stride + 4 * i);
            EXPECT_NEAR(x, y, 1e-5f * (std::fabs(x) + 1.0f));
        }
}

// Signalling NaNs and denormals in the copy run and the tangent w reach the destination intact.
TEST(MeshSkinning, FragileBitsPassThroughBothPaths)
{
    const std::uint32_t patterns[] = {0x7f800001u, 0x00000001u, 0xbf800000u};
    // The first layout is one that the path table marks as fast; the second adds a colour, which
    // makes the copy run 12 bytes long.
    for (std::uint32_t mask : {kPos | kNormal | kUV0 | kTangent, kPos | kNormal | kColor | kUV0 | kTangent})
    {
        Fixture f(mask, 4, 3);
        for (int v = 0; v < 3; ++v)
        {
            std::uint8_t* vertex = f.source.data() + v * f.stride;
            // Shifting the pattern by vertex and word puts each pattern in different places; over
            // the three vertices the tangent w gets each of them once.
            for (int w = 0; w < f.job.copyDataSize / 4; ++w)
                std::memcpy(vertex + f.job.copyDataOffset + 4 * w, &patterns[(v + w) % 3], 4);
            std::memcpy(vertex + f.job.tangentOffset + 12, &patterns[v % 3], 4);
        }
        for (bool general : {false, true})
        {
            std::vector<std::uint8_t> out(static_cast<std::size_t>(3 * f.stride));
            f.job.outVertices = out.data();
            general ? SkinMeshScalar(f.job) : SkinMesh(f.job);
            for (int v = 0; v < 3; ++v)
            {
                const std::uint8_t* in = f.source.data() + v * f.stride;
                const std::uint8_t* o = out.data() + v * f.stride;
                // Compared as bytes, because a NaN is unequal to itself as a float and a changed
                // bit would not be told apart.
                EXPECT_EQ(std::memcmp(in + f.job.copyDataOffset, o + f.job.copyDataOffset, f.job.copyDataSize), 0);
                EXPECT_EQ(std::memcmp(in + f.job.tangentOffset + 12, o + f.job.tangentOffset + 12, 4), 0);
            }
        }
    }
}

TEST(MeshSkinning, TangentsWithoutNormalsAreLeftAlone)
{
    // The fixture sets skinTangents from the mask alone. The copy run leaves the tangent out as
    // well, so its 16 bytes at offset 20 of 36 are neither transformed nor copied.
    Fixture f(kPos | kUV0 | kTangent, 2, 4);
    EXPECT_FALSE(f.job.skinNormals);
    EXPECT_TRUE(f.job.skinTangents);
    std::vector<std::uint8_t> out = GuardedKernelBuffer(static_cast<std::size_t>(4 * f.stride));
    f.job.outVertices = out.data();
    EXPECT_FALSE(SkinMeshNEON(f.job));
    SkinMesh(f.job);
    ExpectSkinned(f, out);
    for (int v = 0; v < 4; ++v)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(out[static_cast<std::size_t>(v * f.stride + f.job.tangentOffset + i)], kCanary);
}

TEST(MeshSkinning, ScaledBoneDoublesNormalsAndHalfWeightsShrink)
{
    // One bone scaled by 2: normals come out twice as long on both paths.
    for (std::uint32_t mask : {kPos | kNormal | kUV0, kPos | kNormal})
    {
        Fixture f(mask, 1, 4);
        // Each pose gets the same scale, so it does not matter which bone a vertex drew. The
        // doubled length also shows that normals are neither renormalised nor put through an
        // inverse transpose.
        for (Matrix4x4f& pose : f.poses)
            pose.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
        std::vector<std::uint8_t> out(static_cast<std::size_t>(4 * f.stride));
        f.job.outVertices = out.data();
        SkinMesh(f.job);
        for (int v = 0; v < 4; ++v)
            for (int i = 0; i < 3; ++i)
                EXPECT_FLOAT_EQ(ReadFloat(out.data() + v * f.stride + 12 + 4 * i),
                                2.0f * ReadFloat(f.source.data() + v * f.stride + 12 + 4 * i));
    }
    // Four identity bones with weights summing to 0.5: the vertex moves halfway to the origin.
    Fixture f(kPos | kNormal | kUV0, 4, 2);
    // With identity poses the bone indices in the records have no influence, and only the sum of
    // the weights is left to see.
    for (Matrix4x4f& pose : f.poses)
        pose.SetIdentity();
    for (int v = 0; v < 2; ++v)
    {
        // These weights are exact in binary and add up to exactly 0.5. Only the first 16 bytes of
        // each 32-byte record are replaced; the indices behind them stay.
        const float weights[4] = {0.25f, 0.125f, 0.0625f, 0.0625f};
        std::memcpy(f.records.data() + v * 32, weights, sizeof(weights));
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(2 * f.stride));
    f.job.outVertices = out.data();
    SkinMesh(f.job);
    for (int v = 0; v < 2; ++v)
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(ReadFloat(out.data() + v * f.stride + 4 * i),
                            0.5f * ReadFloat(f.source.data() + v * f.stride + 4 * i));
}

TEST(MeshSkinning, ThreeBonesPerVertexWritesNothing)
{
    // With a supported bone count these two layouts would take the fast and the general path, so
    // the refusal of three bones is seen for both.
    for (std::uint32_t mask : {kPos | kNormal | kUV0, kPos | kNormal | kColor})
    {
        Fixture f(mask, 3, 4);
        std::vector<std::uint8_t> out = GuardedKernelBuffer(static_cast<std::size_t>(4 * f.stride));
        f.job.outVertices = out.data();
        SkinMesh(f.job);
        EXPECT_TRUE(CanaryIntact(out, 0));
    }
}

TEST(MeshSkinning, ZeroAndOneVertexWriteExactlyThatMany)
{
    for (std::uint32_t mask : {kPos | kNormal | kUV0, kPos | kNormal | kColor})
        for (int vertices : {0, 1})
        {
            // The data is built for one vertex and the count lowered afterwards, so even the job
            // with no vertices has real memory behind its pointers.
            Fixture f(mask, 2, 1);
            f.job.vertexCount = vertices;
            std::vector<std::uint8_t> out = GuardedKernelBuffer(static_cast<std::size_t>(f.stride));
            f.job.outVertices = out.data();
            SkinMesh(f.job);
            // With a count of 0 the whole buffer must still hold the canary; with 1, only what
            // follows the first vertex.
            EXPECT_TRUE(CanaryIntact(out, static_cast<std::size_t>(vertices * f.stride)));
            if (vertices == 1)
                ExpectSkinned(f, out);
        }
}

// A hand-made job: wider destination, unpacked offsets; only the named ranges change. Its two
// copied words would suit a fast kernel, whose packed layout is not this one.
TEST(MeshSkinning, GeneralPathWritesOnlyTheNamedRanges)
{
    // Only the bone records, the poses and the switches for normals and tangents are used from
    // this fixture; vertices and offsets are replaced below.
    Fixture f(kPos | kNormal | kUV0 | kTangent, 2, 3);
    constexpr int kIn = 64;
    constexpr int kOut = 96;
    std::vector<std::uint8_t> source(3 * kIn);
    KernelRandom random(11);
    // The whole source is filled, gaps included, so bytes copied from a gap would show up against
    // the canary.
    random.Floats(source.data(), 3 * kIn / 4);
    SkinMeshInfo job = f.job;
    job.inVertices = source.data();
    job.inStride = kIn;
    job.outStride = kOut;
    // Each vertex now has the position at 0 to 11, the normal at 20 to 31, the copy run at 32 to
    // 39 and the tangent at 44 to 59, with holes at 12 and 40.
    job.normalOffset = 20;
    job.copyDataOffset = 32;
    job.copyDataSize = 8;
    job.tangentOffset = 44;
    std::vector<std::uint8_t> out = GuardedKernelBuffer(3 * kOut);
    job.outVertices = out.data();
    EXPECT_FALSE(SkinMeshNEON(job));
    SkinMesh(job);
    for (int v = 0; v < 3; ++v)
    {
        const std::uint8_t* o = out.data() + v * kOut;
        const std::uint8_t* in = source.data() + v * kIn;
        float s[12];
        // The records do not depend on the vertex stride, so the fixture's reference matrix still
        // fits this job.
        f.Blend(v, s);
        ExpectTransformed(s, in, o, true, v);
        ExpectTransformed(s, in + 20, o + 20, false, v);
        ExpectTransformed(s, in + 44, o + 44, false, v);
        EXPECT_EQ(std::memcmp(in + 32, o + 32, 8), 0);
        // Byte 56 is the tangent's w, 12 bytes into the tangent at 44.
        EXPECT_EQ(std::memcmp(in + 56, o + 56, 4), 0);
        for (int i = 0; i < kOut; ++i)
        {
            // The normal and the copy run touch at 32 and count as one range. Bytes 12 to 19, 40
            // to 43 and 60 to 95 must keep the canary.
            const bool written = i < 12 || (i >= 20 && i < 40) || (i >= 44 && i < 60);
            if (!written)
            {
                EXPECT_EQ(o[i], kCanary) << "vertex " << v << " byte " << i;
            }
        }
    }
    EXPECT_TRUE(CanaryIntact(out, 3 * kOut));
}
} // namespace
