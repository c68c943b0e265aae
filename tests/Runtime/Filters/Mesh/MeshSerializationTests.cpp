// The stored form of meshes: round trips, the byte layout, and stored meshes that break the
// mesh's rules, which load empty.
#include "Runtime/Filters/Mesh/MeshTestSupport.h"

#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The fields of a stored mesh, written as the mesh writes them but without its rules.
struct StoredMesh
{
    // The tests of rejected meshes look for this name in the logged message, and one of them on
    // the emptied mesh too, so it can't change here alone.
    std::string name = "bad";
    std::vector<SubMesh> subMeshes;
    std::vector<std::uint8_t> indexBuffer;
    std::vector<BoneInfluence> skin;
    std::vector<Matrix4x4f> bindPoses;
    // Write sizes the vertex data from this count alone, so a test can make it disagree with the
    // indices, the sub-meshes or the skin.
    std::uint32_t vertexCount = 0;
    std::uint8_t compression = 0;

    // count list indices 0, 1, 2, ... over as many vertices.
    static StoredMesh Valid(std::uint16_t count)
    {
        StoredMesh stored;
        SubMesh subMesh;
        subMesh.indexCount = count;
        // Whole triangles only: the division drops a remainder, so count should be a multiple of
        // three for the list to be well formed.
        subMesh.triangleCount = count / 3u;
        subMesh.vertexCount = count;
        stored.subMeshes.push_back(subMesh);
        // Indices are 16-bit with the low byte first. A count of 3 gives the bytes 0 0, 1 0, 2 0,
        // so byte 4 is the low half of the last index, which one of the damage cases below relies
        // on.
        for (std::uint16_t i = 0; i < count; ++i)
        {
            stored.indexBuffer.push_back(static_cast<std::uint8_t>(i & 0xFF));
            stored.indexBuffer.push_back(static_cast<std::uint8_t>(i >> 8));
        }
        stored.vertexCount = count;
        return stored;
    }

    // The order of these calls is the stored layout. It has to follow the mesh's own order, the
    // one TypeTreeNamesTheStoredFields lists; a field left out or moved would shift the ones after
    // it and the load would read them from the wrong bytes.
    std::vector<std::uint8_t> Write()
    {
        VectorCacheWriter writer(4096);
        BinaryWriteTransfer transfer;
        transfer.Init(&writer);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(subMeshes, "m_SubMeshes");
        transfer.Transfer(compression, "m_MeshCompression");
        // The level is a single byte; the padding after it brings the index buffer's length back
        // to a four-byte boundary.
        transfer.Align();
        transfer.Transfer(indexBuffer, "m_IndexBuffer");
        transfer.Transfer(skin, "m_Skin");
        transfer.Transfer(bindPoses, "m_BindPose");
        VertexData vertices;
        vertices.Resize(vertexCount, 1u << kShaderChannelVertex);
        // Zeroed positions keep the written bytes the same from run to run. The check keeps memset
        // from being handed a null pointer, as may happen with no vertices.
        if (vertices.GetDataPtr() != nullptr)
            std::memset(vertices.GetDataPtr(), 0, vertices.GetDataSize());
        transfer.Transfer(vertices, "m_VertexData");
        transfer.Align();
        // The compressed form is written empty whatever the level says, so a nonzero level points
        // the load at arrays that hold nothing.
        CompressedMesh compressed;
        transfer.Transfer(compressed, "m_CompressedMesh");
        AABB box;
        transfer.Transfer(box, "m_LocalAABB");
        int flags = 0;
        transfer.Transfer(flags, "m_MeshUsageFlags");
        transfer.CompleteWriting();
        return writer.Bytes();
    }
};

// Copies the bytes because offset need not be aligned for a float. The caller makes sure that
// offset + 4 lies within the bytes.
float FloatAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    float value = 0.0f;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

void ExpectEmpty(const Mesh& mesh)
{
    EXPECT_EQ(mesh.GetVertexCount(), 0u);
    EXPECT_EQ(mesh.GetAvailableChannels(), 0u);
    // Empty does not mean without sub-meshes: one remains, with no indices, so GetSubMesh(0) can
    // still be asked.
    EXPECT_EQ(mesh.GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh.GetSubMesh(0).indexCount, 0u);
    EXPECT_TRUE(mesh.GetIndexBuffer().empty());
    EXPECT_TRUE(mesh.GetBoneWeights().empty());
}
} // namespace

TEST_F(MeshTest, WholeMeshSurvivesARoundTrip)
{
    Mesh* mesh = MakeMesh(6, {});
    mesh->SetName("Whole");
    mesh->SetSubMeshCount(3);
    const std::vector<std::uint16_t> six = {0, 1, 2, 2, 1, 3}, three = {3, 4, 5},
                                     twelve = {0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 5};
    mesh->SetTrianglesU16(six.data(), 6, 0, false);
    mesh->SetTrianglesU16(three.data(), 3, 1, false);
    mesh->SetTrianglesU16(twelve.data(), 12, 2, false);
    const std::vector<Vector3f> normals(6, Vector3f(0, 1, 0));
    const std::vector<ColorRGBA32> colors(6, ColorRGBA32(10, 20, 30, 40));
    const std::vector<Vector2f> uvs(6, Vector2f(0.25f, 0.75f));
    const std::vector<BoneInfluence> skin(6, BoneInfluence{{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}});
    Matrix4x4f poses[2];
    poses[1].SetTranslate(Vector3f(1, 2, 3));
    mesh->SetNormals(normals.data(), 6);
    mesh->SetColors32(colors.data(), 6);
    mesh->SetUV(0, uvs.data(), 6);
    mesh->SetBoneWeights(skin.data(), 6);
    mesh->SetBindposes(poses, 2);
    mesh->SetMeshUsageFlags(0x46);

    const std::vector<std::uint8_t> bytes = WriteObject(*mesh);
    Mesh* read = Make<Mesh>();
    // The capture starts after the write, so that only messages from the load can appear in it.
    LogCapture log;
    EXPECT_EQ(ReadObject(bytes, *read), bytes.size()) << "every field is consumed, the compressed mesh too";
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(std::string(read->GetName()), "Whole");
    ASSERT_EQ(read->GetSubMeshCount(), 3u);
    EXPECT_EQ(read->GetSubMesh(0).firstByte, 0u);
    // Ranges lie back to back at two bytes an index: 6 indices end at byte 12, 3 more at byte 18,
    // and 12 more at byte 42, the size of the whole buffer.
    EXPECT_EQ(read->GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(read->GetSubMesh(2).firstByte, 18u);
    EXPECT_EQ(read->GetIndexBuffer().size(), 42u);
    EXPECT_EQ(read->GetIndexBuffer(), mesh->GetIndexBuffer());
    EXPECT_EQ(read->GetAvailableChannels(), mesh->GetAvailableChannels());
    std::vector<ColorRGBA32> readColors(6);
    read->GetColors32(readColors.data());
    EXPECT_EQ(readColors, colors);
    EXPECT_EQ(read->GetBoneWeights().size(), 6u);
    EXPECT_EQ(read->GetBoneWeights()[3].boneIndex[1], 1);
    // Row 2, column 3 holds the z of the translation, here 3 from the second pose.
    EXPECT_EQ(read->GetBindposes()[1].Get(2, 3), 3.0f);
    EXPECT_EQ(read->GetBounds(), mesh->GetBounds());
    EXPECT_EQ(read->GetSubMesh(2).localAABB, mesh->GetSubMesh(2).localAABB);
    EXPECT_EQ(read->GetMeshUsageFlags(), 0x46);
    // Loaded vertices have not been sent to a buffer yet, so they have to count as changed.
    EXPECT_TRUE(read->AreVerticesDirty());
    // The arrays hold exactly what was stored.
    EXPECT_EQ(read->GetIndexBuffer().capacity(), 42u);
    // Writing the loaded mesh again compares the stored fields that have no check of their own
    // above.
    EXPECT_EQ(WriteObject(*read), bytes);
}

TEST_F(MeshTest, BindPosesAreStoredRowByRow)
{
    Mesh* mesh = Make<Mesh>();
    Matrix4x4f pose;
    pose.SetTranslate(Vector3f(1, 2, 3));
    mesh->SetBindposes(&pose, 1);
    const std::vector<std::uint8_t> bytes = WriteObject(*mesh);
    // Name (4), one sub-mesh (4 + 48), level and padding (4), empty index buffer and skin
    // (4 + 4), the pose count (4): the pose's sixteen floats start at byte 72.
    ASSERT_GE(bytes.size(), 72u + 64u);
    // Row r, column c is float 4 * r + c, so the translation in column 3 falls on floats 3, 7 and
    // 11. Stored column by column, it would sit at floats 12 to 14 instead.
    EXPECT_EQ(FloatAt(bytes, 72 + 4 * 3), 1.0f);  // e03
    EXPECT_EQ(FloatAt(bytes, 72 + 4 * 7), 2.0f);  // e13
    EXPECT_EQ(FloatAt(bytes, 72 + 4 * 11), 3.0f); // e23
    EXPECT_EQ(FloatAt(bytes, 72 + 4 * 15), 1.0f); // e33
    // The level follows the name (4) and the sub-meshes (4 + 48), which puts it at byte 56.
    EXPECT_EQ(bytes[56], 0) << "stored uncompressed";
}

// The empty compressed arrays decompress to no indices, which the sub-mesh no longer matches.
TEST_F(MeshTest, CompressedMeshWhoseIndicesMissTheSubMeshesLoadsEmpty)
{
    StoredMesh stored = StoredMesh::Valid(3);
    // The plain index bytes stay valid; the level alone makes the load take its indices from the
    // compressed arrays.
    stored.compression = 2;
    stored.bindPoses.resize(1);
    const std::vector<std::uint8_t> bytes = stored.Write();
    Mesh* mesh = Make<Mesh>();
    LogCapture log;
    // A rejected mesh is still read to its end, so the reader's position stays right for whatever
    // follows.
    EXPECT_EQ(ReadObject(bytes, *mesh), bytes.size());
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("'bad'"), std::string::npos);
    EXPECT_EQ(log.Entries()[0].objectInstanceID, mesh->GetInstanceID());
    ExpectEmpty(*mesh);
    // The stored level of 2 is dropped along with the data it described.
    EXPECT_EQ(mesh->GetMeshCompression(), 0);
}

TEST_F(MeshTest, StoredMeshesThatBreakTheRulesLoadEmpty)
{
    struct Case
    {
        const char* name;
        std::function<void(StoredMesh&)> damage;
    };
    // Each case breaks the three-index mesh in one place: 6 indices need 12 bytes where 6 are
    // stored, a start at byte 2 leaves the first index in no range, index 3 has no vertex among 0
    // to 2, two skin entries face three vertices, a seventh byte is half an index, and 65536 is
    // one above the largest 16-bit value.
    const Case cases[] = {
        {"range past the buffer", [](StoredMesh& s) { s.subMeshes[0].indexCount = 6; }},
        {"gap between ranges", [](StoredMesh& s) { s.subMeshes[0].firstByte = 2; }},
        {"index not below the vertex count", [](StoredMesh& s) { s.indexBuffer[4] = 3; }},
        {"skin of another size", [](StoredMesh& s) { s.skin.resize(2); }},
        {"indices without sub-meshes", [](StoredMesh& s) { s.subMeshes.clear(); }},
        {"odd index bytes", [](StoredMesh& s) { s.indexBuffer.push_back(0); }},
        {"too many vertices", [](StoredMesh& s) { s.vertexCount = 65536; }},
    };
    {
        // The undamaged mesh, with a skin entry for each vertex, has to load silently. This shows
        // that the failures below come from the damage and not from the way Write lays out the
        // fields.
        StoredMesh valid = StoredMesh::Valid(3);
        valid.skin.resize(3);
        const std::vector<std::uint8_t> bytes = valid.Write();
        Mesh* mesh = Make<Mesh>();
        LogCapture log;
        ReadObject(bytes, *mesh);
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(mesh->GetVertexCount(), 3u);
        EXPECT_EQ(mesh->GetIndexCount(), 3u);
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new stored mesh for each case keeps one case's damage out of the next.
        StoredMesh stored = StoredMesh::Valid(3);
        c.damage(stored);
        const std::vector<std::uint8_t> bytes = stored.Write();
        Mesh* mesh = Make<Mesh>();
        LogCapture log;
        ReadObject(bytes, *mesh);
        ASSERT_EQ(log.Entries().size(), 1u);
        // Masked, because the mode may carry other flags beside the error one.
        EXPECT_EQ(log.Entries()[0].mode & kLogModeError, kLogModeError);
        EXPECT_NE(log.Entries()[0].message.find("Mesh 'bad'"), std::string::npos) << log.Entries()[0].message;
        ExpectEmpty(*mesh);
        EXPECT_EQ(std::string(mesh->GetName()), "bad");
        // An emptied mesh draws nothing and does not touch its buffer.
        mesh->AfterLoad(0);
        // Cleared after the after-load step, so that the calls checked below can only come from
        // GetVBO.
        m_VBO.ClearCalls();
        std::uint32_t missing = 0;
        EXPECT_EQ(mesh->GetVBO(1, missing), nullptr);
        EXPECT_TRUE(m_VBO.GetCalls().empty());
    }
}

TEST_F(MeshTest, TypeTreeNamesTheStoredFields)
{
    Mesh* mesh = Make<Mesh>();
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, mesh, static_cast<int>(sizeof(Mesh)));
    mesh->TransferTypeTree(transfer);
    const TypeTree* root = &tree;
    std::vector<std::string> names;
    for (const TypeTree& child : root->m_Children)
        names.push_back(child.m_Name);
    // The order matters as much as the names, since it is the order in which the fields are
    // stored.
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_SubMeshes", "m_MeshCompression", "m_IndexBuffer",
                                               "m_Skin", "m_BindPose", "m_VertexData", "m_CompressedMesh",
                                               "m_LocalAABB", "m_MeshUsageFlags"}));
    EXPECT_EQ(root->m_Type, "Mesh");
    EXPECT_EQ(root->m_Version, 6);
}
