// The mesh filter: handing the mesh over, the filter's own instance and the old field name.
#include "Runtime/Filters/Mesh/MeshRendererTestSupport.h"

#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeNameConversion.h"
#include "TestSupport/LogCapture.h"

#include <algorithm>

namespace
{
// Adds filter creation to the renderer fixture. The filters made here sit on game objects without
// a renderer, so what a test sees comes from the filter alone unless it adds a renderer itself. A
// mesh that a filter instantiates is not made by NewMesh, so the test has to pass it to Keep for
// TearDown to destroy it.
class MeshFilterTest : public MeshRendererTest
{
protected:
    // The mesh may be null. Only the game object's id is noted, since the filter goes away with
    // it; the trailing nullptr ends the list of component names.
    MeshFilter* NewFilter(const char* name, Mesh* mesh)
    {
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", "MeshFilter", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        MeshFilter* filter = gameObject->QueryComponent<MeshFilter>();
        filter->SetSharedMeshFromMesh(mesh);
        return filter;
    }
    // Accepts null because the tests call it before they have checked the pointer.
    void Keep(Mesh* mesh)
    {
        if (mesh != nullptr)
            m_Objects.push_back(mesh->GetInstanceID());
    }
};

TEST_F(MeshFilterTest, WithoutAMeshTheInstanceIsAnEmptyMeshNamedAfterTheGameObject)
{
    MeshFilter* filter = NewFilter("Rock", nullptr);
    Mesh* instance = filter->GetInstantiatedMesh();
    // Registered before the ASSERT, which leaves the test at once when it fails and would skip a
    // later call.
    Keep(instance);
    ASSERT_NE(instance, nullptr);
    EXPECT_STREQ(instance->GetName(), "Rock");
    EXPECT_EQ(instance->GetVertexCount(), 0u);
    EXPECT_EQ(instance->GetOwner(), filter->GetInstanceID());
    // Asking for the instance also changes the filter: its shared mesh is now that instance.
    EXPECT_EQ(filter->GetSharedMesh().GetInstanceID(), instance->GetInstanceID());
}

TEST_F(MeshFilterTest, EachFilterGetsOneCopyOfTheSharedAsset)
{
    Mesh* asset = NewCubes();
    asset->SetName("Crate");
    MeshFilter* first = NewFilter("a", asset);
    MeshFilter* second = NewFilter("b", asset);
    Mesh* copy = first->GetInstantiatedMesh();
    Keep(copy);
    EXPECT_NE(copy, asset);
    EXPECT_STREQ(copy->GetName(), "Crate Instance");
    // One cube is 6 faces of 4 corners, so 24 vertices.
    EXPECT_EQ(copy->GetVertexCount(), 24u);
    // A second request returns the existing copy instead of copying again.
    EXPECT_EQ(first->GetInstantiatedMesh(), copy);
    Mesh* other = second->GetInstantiatedMesh();
    Keep(other);
    EXPECT_NE(other, copy);
    EXPECT_STREQ(asset->GetName(), "Crate");
    // Owner 0 means that no filter owns the mesh. Copying twice has left the asset's name and
    // owner as they were.
    EXPECT_EQ(asset->GetOwner(), 0);
}

TEST_F(MeshFilterTest, EditModeInstantiationLogsAndCopiesAnyway)
{
    Mesh* asset = NewCubes();
    MeshFilter* filter = NewFilter("a", asset);
    // The flag is global, so edit mode lasts just for the one call and is switched back before any
    // assertion can leave the test.
    SetIsWorldPlaying(false);
    LogCapture log;
    Mesh* copy = filter->GetInstantiatedMesh();
    SetIsWorldPlaying(true);
    Keep(copy);
    EXPECT_NE(copy, asset);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    // Must stop the test on failure, because the next lines read entries[0].
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak "
                                  "meshes. Please use MeshFilter.sharedMesh instead.");
    EXPECT_EQ(entries[0].objectInstanceID, filter->GetInstanceID());
}

TEST_F(MeshFilterTest, TheRendererReceivesTheFiltersMesh)
{
    Mesh* asset = NewCubes();
    MeshFilter* filter = NewFilter("a", asset);
    Tovak::GameObject* gameObject = filter->GetGameObject();
    // Added later: the filter hands its mesh to the new renderer.
    std::string error;
    ASSERT_NE(AddComponent(*gameObject, MeshRenderer::GetClassIDStatic(), nullptr, &error), nullptr) << error;
    MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetCachedMesh(), asset);
    // Later changes follow; an instance becomes the renderer's mesh too.
    Mesh* instance = filter->GetInstantiatedMesh();
    Keep(instance);
    EXPECT_EQ(renderer->GetCachedMesh(), instance);
    // Null is handed on like any other mesh, so the renderer lets go of the instance, which Keep
    // has already registered for cleanup.
    filter->SetSharedMeshFromMesh(nullptr);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
}

TEST_F(MeshFilterTest, DataUnderTheOldFieldNameReadsIntoTheMesh)
{
    // The two tables run in opposite directions: renames are looked up by the current field name
    // and list old ones, while type conversions are looked up by the old type and list the new
    // ones.
    const std::set<std::string>* renames = GetFieldRenames("MeshFilter", "m_Mesh");
    ASSERT_NE(renames, nullptr);
    EXPECT_EQ(renames->count("m_LodMesh"), 1u);
    const std::vector<std::string> conversions = GetTypeNameConversions("PPtr<LodMesh>");
    EXPECT_NE(std::find(conversions.begin(), conversions.end(), "PPtr<Mesh>"), conversions.end());

    // The field as stored: the component's game object, then the mesh reference.
    Mesh* asset = NewCubes();
    MeshFilter* filter = NewFilter("a", asset);
    TypeTree tree;
    GenerateTypeTree(*filter, tree);
    // The second argument is the length of the name, 6 characters for m_Mesh, and has to change
    // with it.
    const TypeTree* field = tree.FindChild("m_Mesh", 6);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->m_Type, "PPtr<Mesh>");
    // Masked so that other flags on the field do not matter.
    EXPECT_EQ(field->m_MetaFlag & 0x800, 0x800);
}
} // namespace

namespace
{
// There is no MeshFilter on this game object, so the renderer's mesh can come from the text alone.
TEST_F(MeshFilterTest, TheTextMeshHandsItsOwnMeshToTheRenderer)
{
    Tovak::GameObject* gameObject = CreateGameObject("text", "Transform", "TextMesh", "MeshRenderer", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    TextMesh* text = gameObject->QueryComponent<TextMesh>();
    text->SetText("A");
    text->HandMeshToRenderer();
    MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
    // Without this check the comparison below would also pass with null on both sides.
    ASSERT_NE(text->PeekMesh(), nullptr);
    EXPECT_EQ(renderer->GetCachedMesh(), text->PeekMesh());
}
} // namespace
