/*
 * Checks the stored form of scenes and renderers at three levels: the field names, types and flags
 * in the type tree, the values that survive a write and read, and the exact bytes of a binary
 * write. FieldsOf() supplies the first by generating a tree from a live object, and RoundTrip()
 * the second by passing an object through a serialized file held in memory. Field lists are
 * compared in order, so moving a field fails a test just as renaming it does.
 */
#include "Runtime/Camera/SceneTestSupport.h"

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/VectorCacheWriter.h"

namespace
{
// Lists the top-level fields as "name:type", for example "m_Enabled:bool". The pointers put in
// nodes point into the tree, so a caller that asks for them must also pass keep; the local tree is
// gone when the function returns.
std::vector<std::string> FieldsOf(Object& object, std::vector<const TypeTree*>* nodes = nullptr, TypeTree* keep = nullptr)
{
    TypeTree local;
    TypeTree& tree = keep != nullptr ? *keep : local;
    GenerateTypeTree(object, tree);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
    {
        names.push_back(child.m_Name + ":" + child.m_Type);
        if (nodes != nullptr)
            nodes->push_back(&child);
    }
    return names;
}

// Writes the object under id 1 and reads that id back as a new object, which the caller must
// destroy. The result is null if the file cannot be opened. AfterLoad() is not called here.
Object* RoundTrip(Object& object)
{
    SerializedFileBuilder writer;
    writer.AddObject(1, object);
    std::vector<uint8_t> bytes = writer.Build();
    SerializedFile file;
    // The file reads from this buffer without the vector's knowledge, so bytes must stay alive and
    // unchanged until ReadObject() is done.
    uint8_t* blocks[] = {bytes.data()};
    if (!file.InitializeReadFromMemory("renderer", blocks, bytes.size(), 0, 0))
        return nullptr;
    Object* read = nullptr;
    file.ReadObject(1, 0, kCreateObjectDefault, false, &read, nullptr);
    return read;
}

class RendererSerializationTest : public SceneFixture
{
};
} // namespace

TEST_F(RendererSerializationTest, SceneFieldsAndDefaults)
{
    Tovak::Scene* scene = NewTestObject<Tovak::Scene>();
    EXPECT_EQ(29, scene->GetClassID());
    EXPECT_EQ(std::string("Scene"), Object::ClassIDToString(29));
    EXPECT_EQ(1u, scene->GetQueryMode());
    EXPECT_EQ((std::vector<std::string>{"m_PVSData:vector", "m_QueryMode:UInt32",
                                        "m_PVSObjectsArray:vector", "m_PVSPortalsArray:vector"}),
              FieldsOf(*scene));
    TypeTree tree;
    FieldsOf(*scene, nullptr, &tree);
    // A vector's node holds an Array node whose data child describes one element, so this path
    // gives the element type that the plain "vector" above hides.
    const TypeTree* objects = TypeTree::FindChildByPath(tree, "m_PVSObjectsArray.Array.data");
    const TypeTree* portals = TypeTree::FindChildByPath(tree, "m_PVSPortalsArray.Array.data");
    ASSERT_NE(nullptr, objects);
    ASSERT_NE(nullptr, portals);
    EXPECT_EQ("PPtr<Renderer>", objects->m_Type);
    EXPECT_EQ("PPtr<OcclusionPortal>", portals->m_Type);

    Object* read = RoundTrip(*scene);
    ASSERT_NE(nullptr, read);
    // The load step is run by hand, since RoundTrip() leaves it out, before the scene is asked
    // whether its occlusion data needs a rebuild.
    read->AfterLoad(0);
    EXPECT_TRUE(static_cast<Tovak::Scene*>(read)->NeedsOcclusionRebuild());
    EXPECT_EQ(1u, static_cast<Tovak::Scene*>(read)->GetQueryMode());
    DestroySingleObject(read);
    DestroySingleObject(scene);
}

TEST_F(RendererSerializationTest, RendererFieldsFlagsAndRoundTrip)
{
    TestRenderer* renderer = NewTestObject<TestRenderer>();
    std::vector<const TypeTree*> nodes;
    TypeTree tree;
    // The tree is passed along with the nodes so that the pointers stay valid for the loop below.
    EXPECT_EQ((std::vector<std::string>{"m_GameObject:PPtr<GameObject>", "m_Enabled:bool", "m_CastShadows:bool",
                                        "m_ReceiveShadows:bool", "m_LightmapIndex:UInt8",
                                        "m_LightmapTilingOffset:Vector4f", "m_Materials:vector",
                                        "m_SubsetIndices:vector", "m_StaticBatchRoot:PPtr<Transform>",
                                        "m_UseLightProbes:bool", "m_LightProbeAnchor:PPtr<Transform>"}),
              FieldsOf(*renderer, &nodes, &tree));
    for (const TypeTree* node : nodes)
    {
        // The comparison works both ways: the five named fields must have the lowest flag bit, and
        // the others must lack it. Only m_GameObject is exempt.
        const bool flagged = node->m_Name == "m_Enabled" || node->m_Name == "m_LightmapIndex" ||
                             node->m_Name == "m_LightmapTilingOffset" || node->m_Name == "m_SubsetIndices" ||
                             node->m_Name == "m_StaticBatchRoot";
        if (node->m_Name != "m_GameObject")
        {
            EXPECT_EQ(flagged, (node->m_MetaFlag & 1) != 0) << node->m_Name;
        }
        if (node->m_Name == "m_UseLightProbes")
        {
            EXPECT_TRUE(node->m_MetaFlag & kAlignBytesFlag);
        }
    }
    const TypeTree* material = TypeTree::FindChildByPath(tree, "m_Materials.Array.data");
    ASSERT_NE(nullptr, material);
    EXPECT_EQ("PPtr<Material>", material->m_Type);

    renderer->SetLightmapIndexInt(3);
    renderer->SetMaterialCount(3);
    // Setting one index out of three gives {0, 1, 9} after the read: the untouched slots hold
    // their own position. Receive-shadows is left alone to show that a default survives beside
    // changed values.
    renderer->SetSubsetIndex(2, 9);
    renderer->SetUseLightProbes(true);
    renderer->SetCastShadows(false);
    Object* object = RoundTrip(*renderer);
    ASSERT_NE(nullptr, object);
    auto* read = static_cast<TestRenderer*>(object);
    EXPECT_EQ(3, read->GetLightmapIndexInt());
    EXPECT_EQ(3, read->GetMaterialCount());
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 9}), read->GetSubsetIndices());
    EXPECT_TRUE(read->GetUseLightProbes());
    EXPECT_FALSE(read->GetCastShadows());
    EXPECT_TRUE(read->GetReceiveShadows());
    DestroySingleObject(object);
    DestroySingleObject(renderer);
}

// The flag byte of "m_UseLightProbes" is padded to four bytes before the anchor reference: the
// layout stored files have.
TEST_F(RendererSerializationTest, BinaryLayoutPadsAfterTheLightProbeFlag)
{
    TestRenderer* renderer = NewTestObject<TestRenderer>();
    renderer->SetMaterialCount(1);
    renderer->SetUseLightProbes(true);
    VectorCacheWriter writer(4096);
    BinaryWriteTransfer transfer;
    transfer.Init(&writer);
    renderer->TransferBinaryWrite(transfer);
    // Writing has to be completed before the bytes are fetched from the writer.
    transfer.CompleteWriting();
    const std::vector<std::uint8_t> bytes = writer.Bytes();
    // Game object (8), four flag bytes, tiling and offset (16), one material (4 + 8), no subset
    // indices (4), batch root (8), the probe flag with its padding (4), the anchor (8).
    ASSERT_EQ(64u, bytes.size());
    // The last twelve bytes are the flag 1, three padding zeros and an empty eight-byte anchor
    // reference. Without the padding the total would be 61 instead of 64. The size assertion above
    // also ensures that twelve bytes exist to step back over.
    EXPECT_EQ((std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
              std::vector<std::uint8_t>(bytes.end() - 12, bytes.end()));
    DestroySingleObject(renderer);
}
