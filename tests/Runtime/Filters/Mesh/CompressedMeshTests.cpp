// Compressed meshes: what each channel becomes, round trips through the stored form, and stored
// compressed meshes whose arrays do not fit together, which load empty.
#include "Runtime/Filters/Mesh/MeshTestSupport.h"

#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Builds small meshes with known values, packs them with CompressedMesh, and checks the packed
// streams, the decoded mesh and the log. Data goes either straight through Compress and
// Decompress, or through WriteObject and ReadObject after a compression level is set on the mesh.
// FillFullMesh supplies the six-vertex mesh whose expected numbers are spelled out in the tests,
// so changing one of its values shifts those numbers. WriteCompressedFields lays out a stored mesh
// by hand, which lets damaged streams reach the loader. FillRampMesh and DecodedDigest serve the
// last test, which compares decoded bytes with fixed hashes.
constexpr std::uint32_t kFullCount = 6;

// Every channel, both uv sets, a skin of the three weight shapes and two bind poses.
Mesh* FillFullMesh(Mesh* mesh)
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uv0, uv1;
    std::vector<ColorRGBA32> colors;
    for (std::uint32_t i = 0; i < kFullCount; ++i)
    {
        const float f = static_cast<float>(i);
        positions.emplace_back(f - 2.0f, 0.5f * f, -f);
        const float angle = 0.9f * f;
        // Together with the 0.8 factor on x and y this gives unit normals, since 0.64 + 0.36 = 1.
        // The sign alternates so that the packed sign stream must carry both values.
        const float z = (i % 2 == 0) ? 0.6f : -0.6f;
        normals.emplace_back(0.8f * std::cos(angle), 0.8f * std::sin(angle), z);
        // The z sign is opposite to the normal's, and w follows a period of three instead of two.
        // The first four vertices therefore cover the four combinations of z and w signs.
        tangents.emplace_back(0.8f * std::sin(angle), 0.8f * std::cos(angle), -z, (i % 3 == 0) ? 1.0f : -1.0f);
        uv0.emplace_back(0.1f * f, 1.0f - 0.1f * f);
        // Reaches 20 at the last vertex, far beyond the first set, so this set decides the range
        // that both sets are packed over.
        uv1.emplace_back(4.0f * f, 2.0f);
        colors.emplace_back(static_cast<std::uint8_t>(10 * i), 200, static_cast<std::uint8_t>(255 - i), 255);
    }
    mesh->SetVertices(positions.data(), kFullCount);
    mesh->SetNormals(normals.data(), kFullCount);
    mesh->SetTangents(tangents.data(), kFullCount);
    mesh->SetUV(0, uv0.data(), kFullCount);
    mesh->SetUV(1, uv1.data(), kFullCount);
    mesh->SetColors32(colors.data(), kFullCount);
    // The highest index is 5, which needs three bits; the test checks that width.
    const std::uint16_t indices[] = {0, 1, 2, 2, 3, 4, 4, 5, 0};
    EXPECT_TRUE(mesh->SetTrianglesU16(indices, 9, 0, false));
    // Rows use four, two or one bones. The fourth row has a negative weight and the last has four
    // equal ones, which do not divide evenly into 31 steps.
    const BoneInfluence skin[kFullCount] = {
        {{0.4f, 0.3f, 0.2f, 0.1f}, {1, 2, 3, 4}}, {{0.5f, 0.5f, 0, 0}, {5, 6, 0, 0}}, {{1, 0, 0, 0}, {7, 0, 0, 0}},
        {{-0.5f, 0, 0, 0}, {8, 0, 0, 0}},         {{0.7f, 0.3f, 0, 0}, {9, 10, 0, 0}}, {{0.25f, 0.25f, 0.25f, 0.25f}, {1, 2, 3, 4}}};
    EXPECT_TRUE(mesh->SetBoneWeights(skin, kFullCount));
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    // A translation puts distinct values in the last column, so a transposed or lost pose shows up
    // when element (1, 3) is read back as 2.
    poses[1].SetTranslate(Vector3f(1, 2, 3));
    mesh->SetBindposes(poses, 2);
    return mesh;
}

// Decodes a packed integer stream into plain numbers, so that a test can compare it with a literal
// list. The output is sized from m_NumItems before unpacking, and an empty stream skips the call
// because an empty vector may have no storage to point to.
std::vector<std::uint32_t> Ints(const PackedIntVector& vector)
{
    std::vector<std::uint32_t> out(vector.m_NumItems);
    if (!out.empty())
        vector.UnpackInts(out.data());
    return out;
}

// A stored compressed mesh: the raw fields empty, field 9 as given.
std::vector<std::uint8_t> WriteCompressedFields(CompressedMesh& compressed, std::vector<SubMesh> subMeshes)
{
    // The fields below are written in the order in which the mesh is read back. Moving one, or
    // leaving out an Align, would shift everything after it, and the tests would no longer consume
    // exactly bytes.size().
    VectorCacheWriter writer(4096);
    BinaryWriteTransfer transfer;
    transfer.Init(&writer);
    std::string name = "packed";
    transfer.Transfer(name, "m_Name");
    transfer.Transfer(subMeshes, "m_SubMeshes");
    // Nonzero on purpose: the malformed cases later expect a level of 0 on the loaded mesh, which
    // shows that the stored level is not kept when the data is rejected.
    std::uint8_t level = 2;
    transfer.Transfer(level, "m_MeshCompression");
    // The level is a single byte, so the stream has to be brought back to alignment before the
    // next array.
    transfer.Align();
    std::vector<std::uint8_t> indexBuffer;
    std::vector<BoneInfluence> skin;
    std::vector<Matrix4x4f> poses;
    transfer.Transfer(indexBuffer, "m_IndexBuffer");
    transfer.Transfer(skin, "m_Skin");
    transfer.Transfer(poses, "m_BindPose");
    // Left at its default, so the stored mesh has no raw vertices and its geometry can come only
    // from the packed streams.
    VertexData vertices;
    transfer.Transfer(vertices, "m_VertexData");
    transfer.Align();
    transfer.Transfer(compressed, "m_CompressedMesh");
    AABB box;
    transfer.Transfer(box, "m_LocalAABB");
    int flags = 0;
    transfer.Transfer(flags, "m_MeshUsageFlags");
    // Writing is completed before the bytes are taken from the writer.
    transfer.CompleteWriting();
    return writer.Bytes();
}
} // namespace

TEST_F(MeshTest, CompressedChannelsFollowTheirRules)
{
    // Compress reads this mesh directly, without going through the stored form, so the checks
    // below see the packed streams themselves.
    Mesh* mesh = FillFullMesh(MakeMesh());
    CompressedMesh compressed;
    compressed.Compress(*mesh, 1);
    EXPECT_EQ(compressed.m_Vertices.m_NumItems, 3 * kFullCount);
    EXPECT_EQ(compressed.m_Vertices.m_BitSize, 20);
    EXPECT_EQ(compressed.m_UV.m_NumItems, 4 * kFullCount);
    // Both sets together span 0 to 20: 16 + ceil(log2 20) bits.
    EXPECT_EQ(compressed.m_UV.m_BitSize, 21);
    EXPECT_EQ(compressed.m_Normals.m_BitSize, 8);
    EXPECT_EQ(compressed.m_Tangents.m_BitSize, 8);
    // One sign per vertex, 1 where the normal's z is positive. The fixture starts at +0.6 and
    // alternates.
    EXPECT_EQ(Ints(compressed.m_NormalSigns), (std::vector<std::uint32_t>{1, 0, 1, 0, 1, 0}));
    // Two signs per vertex, z first and then w. Vertex 0 has z = -0.6 and w = 1, giving 0, 1;
    // vertex 1 has z = 0.6 and w = -1, giving 1, 0.
    EXPECT_EQ(Ints(compressed.m_TangentSigns), (std::vector<std::uint32_t>{0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0}));
    EXPECT_EQ(Ints(compressed.m_Triangles), (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 4, 4, 5, 0}));
    EXPECT_EQ(compressed.m_Triangles.m_BitSize, 3);
    // (0.4, 0.3, 0.2, 0.1) → 12, 9, 6 and an implied fourth; (0.5, 0.5) → 15 and 15 + 1; (1) → 31;
    // a negative weight counts as 0 and takes the whole remainder; (0.7, 0.3) → 21, 9 + 1;
    // four quarters → 7, 7, 7 and the fourth implied.
    EXPECT_EQ(Ints(compressed.m_Weights), (std::vector<std::uint32_t>{12, 9, 6, 15, 16, 31, 31, 21, 10, 7, 7, 7}));
    // Fourteen indices against twelve weights: the two vertices with four bones store three
    // weights but four bone indices, since the last weight is implied while its bone is not.
    EXPECT_EQ(Ints(compressed.m_BoneIndices),
              (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4}));
    // Compress leaves this stream empty even though the mesh has two bind poses; the stored form
    // carries them as raw matrices instead.
    EXPECT_EQ(compressed.m_BindPoses.m_NumItems, 0u);
    EXPECT_EQ(compressed.m_Colors.m_NumItems, kFullCount);

    Mesh* out = MakeMesh();
    ASSERT_TRUE(compressed.Decompress(*out));
    const MeshArray<BoneInfluence>& skin = out->GetBoneWeights();
    ASSERT_EQ(skin.size(), kFullCount);
    // The three stored weights add up to 12 + 9 + 6 = 27, so the fourth gets the remaining 4 of
    // 31.
    EXPECT_FLOAT_EQ(skin[0].weight[3], 4.0f / 31.0f);
    EXPECT_EQ(skin[0].boneIndex[3], 4);
    EXPECT_FLOAT_EQ(skin[1].weight[1], 16.0f / 31.0f);
    EXPECT_EQ(skin[1].weight[2], 0.0f);
    EXPECT_EQ(skin[2].weight[0], 1.0f);
    EXPECT_EQ(skin[2].boneIndex[1], 0);
    // The source weight was -0.5. It decodes as a full weight on the same bone, because the
    // remainder after a weight of 0 is the whole 31.
    EXPECT_EQ(skin[3].weight[0], 1.0f);
    EXPECT_EQ(skin[3].boneIndex[0], 8);
    // A quarter is 7.75 steps and is cut to 7. Three of those leave 31 - 21 = 10 for the implied
    // weight, so equal inputs do not come back equal.
    EXPECT_FLOAT_EQ(skin[5].weight[3], 10.0f / 31.0f);
    for (const BoneInfluence& influence : skin)
        EXPECT_NEAR(influence.weight[0] + influence.weight[1] + influence.weight[2] + influence.weight[3], 1.0f, 1e-6f);
}

TEST_F(MeshTest, CompressedMeshesRoundTripThroughTheStoredForm)
{
    Mesh* mesh = FillFullMesh(MakeMesh());
    mesh->SetName("Packed");
    // The level must be set before writing, as it makes WriteObject store the packed form.
    mesh->SetMeshCompression(2);
    const std::vector<std::uint8_t> bytes = WriteObject(*mesh);

    Mesh* read = Make<Mesh>();
    LogCapture log;
    ASSERT_EQ(ReadObject(bytes, *read), bytes.size());
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(read->GetMeshCompression(), 2);
    // Indices are packed at a width that holds the largest one, so unlike positions they come back
    // exactly.
    EXPECT_EQ(read->GetIndexBuffer(), mesh->GetIndexBuffer());
    EXPECT_EQ(read->GetAvailableChannels(), mesh->GetAvailableChannels());
    EXPECT_EQ(read->GetBounds(), mesh->GetBounds());
    ASSERT_EQ(read->GetBindposes().size(), 2u);
    EXPECT_EQ(read->GetBindposes()[1].Get(1, 3), 2.0f);

    std::vector<float> p0(3 * kFullCount), p1(3 * kFullCount);
    mesh->GetVertices(p0.data());
    read->GetVertices(p1.data());
    // All components share one range, -5 to 3: within one step of 20 bits over it.
    for (size_t i = 0; i < p0.size(); ++i)
        EXPECT_NEAR(p1[i], p0[i], 8.0f / ((1 << 20) - 1) + 1e-6f);
    std::vector<Vector3f> n0(kFullCount), n1(kFullCount);
    std::vector<Vector4f> t0(kFullCount), t1(kFullCount);
    std::vector<Vector2f> a0(kFullCount), a1(kFullCount), b0(kFullCount), b1(kFullCount);
    std::vector<ColorRGBA32> c0(kFullCount), c1(kFullCount);
    mesh->GetNormals(n0.data());
    read->GetNormals(n1.data());
    mesh->GetTangents(t0.data());
    read->GetTangents(t1.data());
    mesh->GetUV(0, a0.data());
    read->GetUV(0, a1.data());
    mesh->GetUV(1, b0.data());
    read->GetUV(1, b1.data());
    mesh->GetColors32(c0.data());
    read->GetColors32(c1.data());
    EXPECT_EQ(c1, c0);
    for (std::uint32_t v = 0; v < kFullCount; ++v)
    {
        // Two components and a sign are stored for a normal, and z is rebuilt from them. The
        // result therefore has unit length even though x and y have moved by a quantisation step.
        EXPECT_NEAR(std::sqrt(n1[v].x * n1[v].x + n1[v].y * n1[v].y + n1[v].z * n1[v].z), 1.0f, 1e-5f);
        EXPECT_EQ(n1[v].z > 0.0f, n0[v].z > 0.0f);
        EXPECT_NEAR(n1[v].x, n0[v].x, 0.01f);
        EXPECT_EQ(t1[v].z > 0.0f, t0[v].z > 0.0f);
        EXPECT_EQ(t1[v].w, t0[v].w);
        EXPECT_NEAR(a1[v].x, a0[v].x, 20.0f / ((1 << 21) - 1) + 1e-6f);
        // The first set is checked against the same span of 20 because both sets share one range.
        // The extra allowance is larger here since values near 20 have coarser float rounding than
        // values below 1.
        EXPECT_NEAR(b1[v].x, b0[v].x, 20.0f / ((1 << 21) - 1) + 1e-5f);
        EXPECT_NEAR(b1[v].y, 2.0f, 20.0f / ((1 << 21) - 1) + 1e-6f);
    }
    // Weights of zero or less are skipped. Unused slots have no stored bone, and the fourth
    // vertex's negative weight has already been checked in the channel test.
    for (std::uint32_t v = 0; v < kFullCount; ++v)
        for (int j = 0; j < 4; ++j)
            if (mesh->GetBoneWeights()[v].weight[j] > 0.0f)
            {
                EXPECT_EQ(read->GetBoneWeights()[v].boneIndex[j], mesh->GetBoneWeights()[v].boneIndex[j]);
            }
}

TEST_F(MeshTest, CompressedStoredFormKeepsOnlyTheBindPosesRaw)
{
    Mesh* mesh = FillFullMesh(MakeMesh());
    mesh->SetMeshCompression(1);
    const std::vector<std::uint8_t> bytes = WriteObject(*mesh);
    // Read the raw fields back as the writer stored them.
    std::vector<std::uint8_t> copy = bytes;
    // The reader below is told of a block one byte longer than the data, so the copy has to grow
    // to match.
    copy.resize(bytes.size() + 1);
    std::uint8_t* block = copy.data();
    MemoryCacherReadBlocks reader(&block, bytes.size(), bytes.size() + 1);
    BinaryReadTransfer transfer;
    transfer.Init(&reader, 0, bytes.size());
    std::string name;
    std::vector<SubMesh> subMeshes;
    std::uint8_t level = 0;
    std::vector<std::uint8_t> indexBuffer;
    std::vector<BoneInfluence> skin;
    std::vector<Matrix4x4f> poses;
    VertexData vertices;
    CompressedMesh compressed;
    // Reads in the order used by the writer, including both Align calls. It stops after the packed
    // streams, as the fields behind them are not examined here.
    transfer.Transfer(name, "m_Name");
    transfer.Transfer(subMeshes, "m_SubMeshes");
    transfer.Transfer(level, "m_MeshCompression");
    transfer.Align();
    transfer.Transfer(indexBuffer, "m_IndexBuffer");
    transfer.Transfer(skin, "m_Skin");
    transfer.Transfer(poses, "m_BindPose");
    transfer.Transfer(vertices, "m_VertexData");
    transfer.Align();
    transfer.Transfer(compressed, "m_CompressedMesh");
    EXPECT_EQ(level, 1);
    EXPECT_EQ(subMeshes.size(), 1u);
    EXPECT_TRUE(indexBuffer.empty());
    EXPECT_TRUE(skin.empty());
    EXPECT_EQ(poses.size(), 2u);
    EXPECT_EQ(vertices.GetVertexCount(), 0u);
    EXPECT_EQ(vertices.GetChannelMask(), 0u);
    EXPECT_EQ(vertices.GetDataSize(), 0u);
    EXPECT_EQ(compressed.m_UV.m_NumItems, 4 * kFullCount);
    EXPECT_EQ(compressed.m_Weights.m_NumItems, 12u);

    // With the first set alone "m_UV" holds two items per vertex.
    Mesh* single = MakeMesh(4, {0, 1, 2, 2, 1, 3});
    // The set spans 0.25, whose base-2 logarithm is -2. The rule noted for a span of 20 then gives
    // 16 - 2 = 14 bits.
    const Vector2f uvs[4] = {{0, 0}, {0.25f, 0}, {0, 0.25f}, {0.25f, 0.25f}};
    single->SetUV(0, uvs, 4);
    CompressedMesh one;
    one.Compress(*single, 3);
    EXPECT_EQ(one.m_UV.m_NumItems, 8u);
    EXPECT_EQ(one.m_UV.m_BitSize, 14);
    Mesh* back = MakeMesh();
    ASSERT_TRUE(one.Decompress(*back));
    // An exact mask, so a second uv set made up by the decoder would fail here.
    EXPECT_EQ(back->GetAvailableChannels(), (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0));
}

TEST_F(MeshTest, CompressionDropsASecondUVSetWithoutAFirst)
{
    Mesh* mesh = MakeMesh(3, {0, 1, 2});
    const Vector2f uvs[3] = {{0, 0}, {1, 0}, {0, 1}};
    mesh->SetUV(1, uvs, 3);
    mesh->SetMeshCompression(1);
    std::vector<std::uint8_t> bytes;
    {
        // Scoped to the write, so that its one message is not counted by the capture around the
        // read further down.
        LogCapture log;
        bytes = WriteObject(*mesh);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Mesh compression doesn't work on Meshes wich only have a UV1 channel but "
                                            "no UV0 channel. UVs will be dropped.");
        // This warning is logged without an object, whereas the malformed-data message later names
        // the mesh it concerns.
        EXPECT_EQ(log.Entries()[0].objectInstanceID, 0);
    }
    Mesh* read = Make<Mesh>();
    LogCapture log;
    ASSERT_EQ(ReadObject(bytes, *read), bytes.size());
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(read->GetAvailableChannels(), 1u << kShaderChannelVertex);
    EXPECT_EQ(read->GetVertexCount(), 3u);
}

TEST_F(MeshTest, MalformedCompressedMeshesLoadEmpty)
{
    Mesh* source = FillFullMesh(MakeMesh());
    CompressedMesh valid;
    valid.Compress(*source, 2);
    // The sub-meshes stay intact in each stored case, so a failed load is down to the packed
    // streams.
    const std::vector<SubMesh> subMeshes(source->GetSubMeshes().begin(), source->GetSubMeshes().end());
    const std::uint32_t v = kFullCount;

    struct Case
    {
        const char* broken;
        std::function<void(CompressedMesh&)> breakIt;
    };
    // Each entry changes a fresh copy of the valid streams. The fixture has V = 6, so counts that
    // fit are 12 or 24 for uvs, 12 for normals, 6 for normal signs, 12 for tangent signs and 6 for
    // colours. Added indices make 12 items of 3 bits, 36 bits, where the original 9 fit in four
    // bytes.
    const Case cases[] = {
        {"a float bit size past 32", [](CompressedMesh& c) { c.m_Normals.m_BitSize = 40; }},
        {"an int bit size past 32", [](CompressedMesh& c) { c.m_Colors.m_BitSize = 255; }},
        {"fewer bytes than items", [](CompressedMesh& c) { c.m_Vertices.m_Data.pop_back(); }},
        {"more items than bytes", [](CompressedMesh& c) { c.m_Triangles.m_NumItems += 3; }},
        {"positions not in threes", [](CompressedMesh& c) { c.m_Vertices.m_NumItems -= 1; }},
        {"more than 65535 vertices without bytes",
         [](CompressedMesh& c) {
             // One vertex more than 65535. At zero width the items need no data, so comparing the
             // byte count with the item count finds nothing wrong here.
             c.m_Vertices.m_NumItems = 3 * 65536;
             c.m_Vertices.m_BitSize = 0;
             c.m_Vertices.m_Data.clear();
         }},
        {"billions of zero-width indices",
         [](CompressedMesh& c) {
             // The count is a multiple of three and needs no bytes at zero width, so neither of
             // those properties gives it away. Unpacking it would ask for about four billion
             // indices.
             c.m_Triangles.m_NumItems = 0xF0000000u;
             c.m_Triangles.m_BitSize = 0;
         }},
        {"uvs neither 2V nor 4V", [v](CompressedMesh& c) { c.m_UV.PackFloats(std::vector<float>(3 * v, 0.5f).data(), 1, 4, 3 * static_cast<int>(v), 16, true); }},
        {"normals past the vertices", [v](CompressedMesh& c) { c.m_Normals.PackFloats(std::vector<float>(2 * v + 2, 0.5f).data(), 2, 8, static_cast<int>(v) + 1, 8, false); }},
        {"too few normal signs", [v](CompressedMesh& c) { c.m_NormalSigns.PackInts(std::vector<std::uint32_t>(v - 1, 1).data(), static_cast<int>(v) - 1); }},
        {"one tangent sign per vertex", [v](CompressedMesh& c) { c.m_TangentSigns.PackInts(std::vector<std::uint32_t>(v, 1).data(), static_cast<int>(v)); }},
        {"a colour too many", [v](CompressedMesh& c) { c.m_Colors.PackInts(std::vector<std::uint32_t>(v + 1, 7).data(), static_cast<int>(v) + 1); }},
        {"bind poses not in sixteens", [](CompressedMesh& c) { c.m_BindPoses.PackFloats(std::vector<float>(15, 1.0f).data(), 1, 4, 15, 8, false); }},
        {"a skin stream longer than the vertices",
         [v](CompressedMesh& c) {
             // A weight of 31 completes a vertex by itself, so these seven entries describe seven
             // vertices where the mesh has six.
             c.m_Weights.PackInts(std::vector<std::uint32_t>(v + 1, 31).data(), static_cast<int>(v) + 1);
             c.m_BoneIndices.PackInts(std::vector<std::uint32_t>(v + 1, 1).data(), static_cast<int>(v) + 1);
         }},
        {"too few bone indices",
         [](CompressedMesh& c) {
             std::vector<std::uint32_t> bones(c.m_BoneIndices.m_NumItems - 1, 2);
             c.m_BoneIndices.PackInts(bones.data(), static_cast<int>(bones.size()));
         }},
        {"no bone index for an implied fourth weight",
         [](CompressedMesh& c) {
             // The weights add up to 30, so a fourth weight of 1 is implied and needs a bone of
             // its own, but the bone stream ends after three.
             const std::uint32_t weights[] = {10, 10, 10};
             const std::uint32_t bones[] = {1, 2, 3};
             c.m_Weights.PackInts(weights, 3);
             c.m_BoneIndices.PackInts(bones, 3);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.broken);
        CompressedMesh broken = valid;
        c.breakIt(broken);
        // Checked directly first, then through the loader below, which has to reach the same
        // verdict without the test calling this method for it.
        EXPECT_FALSE(broken.IsDecompressible());
        const std::vector<std::uint8_t> bytes = WriteCompressedFields(broken, subMeshes);
        Mesh* mesh = Make<Mesh>();
        LogCapture log;
        // The whole object is still consumed, so rejecting the streams does not leave the reader
        // in the middle of the data.
        EXPECT_EQ(ReadObject(bytes, *mesh), bytes.size());
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Mesh 'packed' has malformed compressed data and was left empty.");
        EXPECT_EQ(log.Entries()[0].objectInstanceID, mesh->GetInstanceID());
        EXPECT_EQ(mesh->GetVertexCount(), 0u);
        EXPECT_EQ(mesh->GetAvailableChannels(), 0u);
        EXPECT_TRUE(mesh->GetIndexBuffer().empty());
        EXPECT_TRUE(mesh->GetBoneWeights().empty());
        EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
        EXPECT_EQ(mesh->GetMeshCompression(), 0);
    }

    // The unbroken arrays load; a shorter weight stream leaves the last vertices unweighted.
    CompressedMesh shortSkin = valid;
    // Two full weights complete vertices 0 and 1 with bones 3 and 4. The skin still has an entry
    // per vertex, and those past the stream's end have weight 0.
    const std::uint32_t weights[] = {31, 31};
    const std::uint32_t bones[] = {3, 4};
    shortSkin.m_Weights.PackInts(weights, 2);
    shortSkin.m_BoneIndices.PackInts(bones, 2);
    const std::vector<std::uint8_t> bytes = WriteCompressedFields(shortSkin, subMeshes);
    Mesh* mesh = Make<Mesh>();
    LogCapture log;
    EXPECT_EQ(ReadObject(bytes, *mesh), bytes.size());
    EXPECT_TRUE(log.Entries().empty());
    ASSERT_EQ(mesh->GetBoneWeights().size(), v);
    EXPECT_EQ(mesh->GetBoneWeights()[1].boneIndex[0], 4);
    EXPECT_EQ(mesh->GetBoneWeights()[2].weight[0], 0.0f);
}

namespace
{
// FNV-1a over everything Decompress writes: the index buffer, each present channel's bytes
// (not the padding between them), the skin and the bind poses.
std::uint64_t DecodedDigest(const Mesh& mesh)
{
    // The standard 64-bit FNV starting value. The recorded digests depend on it, on the order of
    // the add calls and on the exact float bits, so changing any of these means recording them
    // anew.
    std::uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](const void* bytes, size_t size) {
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ static_cast<const std::uint8_t*>(bytes)[i]) * 1099511628211ull;
    };
    const std::uint32_t vertexCount = mesh.GetVertexCount();
    add(&vertexCount, sizeof(vertexCount));
    add(mesh.GetIndexBuffer().data(), mesh.GetIndexBuffer().size());
    const VertexData& data = mesh.GetVertexData();
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        // Presence is hashed for absent channels too, so the same bytes under a different channel
        // give a different digest.
        const bool present = data.HasChannel(channel);
        add(&present, sizeof(present));
        if (!present)
            continue;
        // Vertices are walked by the channel's own offset and stride, and only the channel's own
        // size is hashed from each step, so bytes in between do not affect the result.
        const ChannelInfo& info = data.GetChannel(channel);
        for (std::uint32_t v = 0; v < vertexCount; ++v)
            add(data.GetDataPtr() + info.offset + static_cast<size_t>(v) * info.stride,
                kVertexChannelByteSizes[channel]);
    }
    add(mesh.GetBoneWeights().data(), mesh.GetBoneWeights().size() * sizeof(BoneInfluence));
    add(mesh.GetBindposes().data(), mesh.GetBindposes().size() * sizeof(Matrix4x4f));
    return hash;
}

// count vertices on a ramp (plain arithmetic, so the inputs do not hang on a maths library);
// which channels and how many bones per vertex vary by case.
Mesh* FillRampMesh(Mesh* mesh, std::uint32_t count, bool allChannels, bool secondUV, int bones)
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uv0, uv1;
    std::vector<ColorRGBA32> colors;
    std::vector<BoneInfluence> skin;
    for (std::uint32_t v = 0; v < count; ++v)
    {
        // Gives values from -1 to about 0.98. The multiplier shares no factor with 101, so the
        // ramp jumps about and repeats after 101 vertices; v = 1 gives 37 / 101 * 2 - 1, about
        // -0.27.
        const float a = static_cast<float>((v * 37) % 101) / 101.0f * 2.0f - 1.0f;
        const float b = static_cast<float>((v * 53) % 89) / 89.0f * 2.0f - 1.0f;
        positions.emplace_back(a * 5.0f, static_cast<float>(v % 17) * 0.3f - 2.0f, b * 5.0f);
        // Not unit length, but the squares of x and y add up to at most 0.98, which leaves room
        // for a real z with the given sign.
        normals.emplace_back(0.7f * a, 0.7f * b, v % 3 ? 0.2f : -0.2f);
        // At v = 0 the squares of x and y add up to 1.01, more than a unit vector allows, so the
        // digests also cover a tangent with no real z to rebuild.
        tangents.emplace_back(-b, 0.1f * a, a, v % 2 ? 1.0f : -1.0f);
        uv0.emplace_back(0.01f * static_cast<float>(v), static_cast<float>(v % 11) * 0.09f);
        uv1.emplace_back(3.0f - a, 0.5f);
        // The casts wrap: v = 37 gives 259, stored as 3.
        colors.emplace_back(static_cast<std::uint8_t>(v * 7), static_cast<std::uint8_t>(v), 64, 255);
        const int bone = static_cast<int>(v % 40);
        const float shapes[4][4] = {{1, 0, 0, 0}, {0.6f, 0.4f, 0, 0}, {0.5f, 0.3f, 0.2f, 0}, {0.4f, 0.3f, 0.2f, 0.1f}};
        // A count of 1 to 4 picks the matching row for the whole mesh, while 0 cycles through the
        // four rows by vertex.
        const int shape = bones > 0 ? bones - 1 : static_cast<int>(v % 4);
        skin.push_back(BoneInfluence{{shapes[shape][0], shapes[shape][1], shapes[shape][2], shapes[shape][3]},
                                     {bone, bone + 1, bone + 2, bone + 3}});
    }
    mesh->SetVertices(positions.data(), count);
    // Without this flag the mesh has positions and indices alone, and secondUV and bones have no
    // effect.
    if (allChannels)
    {
        mesh->SetNormals(normals.data(), count);
        mesh->SetTangents(tangents.data(), count);
        mesh->SetUV(0, uv0.data(), count);
        if (secondUV)
            mesh->SetUV(1, uv1.data(), count);
        mesh->SetColors32(colors.data(), count);
        EXPECT_TRUE(mesh->SetBoneWeights(skin.data(), count));
    }
    std::vector<std::uint16_t> indices;
    // Written as t + 2 < count because count is unsigned, and count - 2 would wrap for 0 or 1
    // vertices. Seven vertices give five overlapping triangles, 15 indices.
    for (std::uint32_t t = 0; t + 2 < count; ++t)
        for (std::uint32_t k = 0; k < 3; ++k)
            indices.push_back(static_cast<std::uint16_t>(t + k));
    EXPECT_TRUE(mesh->SetTrianglesU16(indices.data(), static_cast<std::uint32_t>(indices.size()), 0, false));
    return mesh;
}
} // namespace

// Decompress gives, bit for bit, what it gave before its readers were made faster: digests of
// its output recorded from the byte-at-a-time decoder, over empty, single, odd and long meshes,
// each skin shape, one and two uv sets, packed bind poses and widths of 0 and 32 bits.
TEST_F(MeshTest, DecompressedMeshesMatchTheRecordedOutput)
{
    struct Case
    {
        const char* name;
        std::uint32_t count;
        bool allChannels, secondUV;
        int bones; // 1 to 4 for every vertex, 0 for a mix
        bool bindPoses, wideVertices;
        std::uint64_t digest;
    };
    const Case cases[] = {
        {"empty", 0, false, false, 0, false, false, 0x69d307cc20f6ef8dull},
        {"one vertex", 1, false, false, 0, false, false, 0xfd1c89219c4dd3edull},
        {"seven, every channel, one bone", 7, true, false, 1, false, false, 0x95605ed03d05378full},
        {"seven, two uv sets, two bones", 7, true, true, 2, false, false, 0x96446435348019daull},
        {"nine, three bones, bind poses", 9, true, true, 3, true, false, 0x480a7abda6d01346ull},
        {"thirteen, four bones", 13, true, false, 4, false, false, 0x949e6bdc739f49d7ull},
        {"1001, mixed skin, two uv sets", 1001, true, true, 0, true, false, 0x49d1674de427a805ull},
        {"333, 32-bit and 0-bit vectors", 333, true, false, 0, false, true, 0x28eb1e7763eecc10ull},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = FillRampMesh(MakeMesh(), c.count, c.allChannels, c.secondUV, c.bones);
        CompressedMesh compressed;
        compressed.Compress(*mesh, 1);
        if (c.bindPoses)
        {
            // Three poses of 16 floats, from -4 to 3.7. They are packed by hand because Compress
            // leaves this stream empty, and the decoder's path for it would otherwise go untested.
            std::vector<float> poses(16 * 3);
            for (size_t i = 0; i < poses.size(); ++i)
                poses[i] = static_cast<float>((i * 29) % 23) * 0.35f - 4.0f;
            compressed.m_BindPoses.PackFloats(poses.data(), 16, 16 * sizeof(float), 3, 16, false);
        }
        if (c.wideVertices)
        {
            // Positions re-packed at the widest width, colors at none (every one code 0).
            std::vector<float> positions(3 * static_cast<size_t>(c.count));
            mesh->GetVertices(positions.data());
            compressed.m_Vertices.PackFloats(positions.data(), 3, 3 * sizeof(float), static_cast<int>(c.count), 32,
                                             false);
            // The item count stays as it was, so the decoder still has a colour to produce for
            // each vertex without reading a byte.
            compressed.m_Colors.m_BitSize = 0;
            compressed.m_Colors.m_Data.clear();
        }
        Mesh* out = MakeMesh();
        ASSERT_TRUE(compressed.Decompress(*out));
        const std::uint64_t digest = DecodedDigest(*out);
        // On a mismatch the actual digest is printed in the form used by the table.
        EXPECT_EQ(digest, c.digest) << std::hex << "0x" << digest << "ull";
        // A second decode into the same mesh gives the same again.
        ASSERT_TRUE(compressed.Decompress(*out));
        EXPECT_EQ(DecodedDigest(*out), digest);
    }
}
