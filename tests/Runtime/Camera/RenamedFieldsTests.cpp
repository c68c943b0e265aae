// Files that store their type trees are read by field name, so data written under a field's
// former name (the camera's and the mesh filter's) loads as if written under the current one.
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestObjects.h"
#include "TestSupport/TestTempFolder.h"
#include "tests/Runtime/Camera/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Local IDs inside the written files. Load uses them with the path to find the instance IDs, and
// the mesh's one is also patched into the filter's bytes.
constexpr int kRenamedCameraID = 1;
constexpr int kRenamedFilterID = 2;
constexpr int kRenamedMeshID = 3;

// Renames a top-level field of a stored tree, optionally with its type.
void RenameStoredField(TypeTree& tree, const char* from, const char* to, const char* type = nullptr)
{
    // Looks at direct children only and stops at the first match; a null type leaves the stored
    // type as it is.
    for (TypeTree& child : tree.m_Children)
        if (child.m_Name == from)
        {
            child.m_Name = to;
            if (type != nullptr)
                child.m_Type = type;
            return;
        }
    // Reached when no child matched. Without this failure a test would go on with an unrenamed
    // tree and pass for the wrong reason.
    ADD_FAILURE() << "no field " << from;
}

// WriteFile turns live objects into bytes plus type trees, and Load reads them back through a
// manager. Loaded objects go into the inherited m_Objects list beside the source objects.
class RenamedFieldsTest : public SceneFixture
{
protected:
    // A file with a camera, a mesh filter referring to the mesh beside it, and the mesh; the
    // camera's and the filter's trees stored, with their fields under the old names when asked.
    std::string WriteFile(const char* name, Camera& camera, MeshFilter& filter, Mesh& mesh, bool oldNames)
    {
        SerializedFileBuilder builder;
        std::vector<uint8_t> cameraBytes = SerializedFileBuilder::ObjectBytes(camera, 0);
        std::vector<uint8_t> filterBytes = SerializedFileBuilder::ObjectBytes(filter, 0);
        // Both start with the game-object link; the filter's mesh follows it.
        std::memset(cameraBytes.data(), 0, 8);
        // The link is cleared in both objects because no game object is written to the file for it
        // to refer to.
        std::memset(filterBytes.data(), 0, 8);
        const int32_t meshLocalID = kRenamedMeshID;
        // The game-object link fills bytes 0 to 7 and the mesh reference starts at byte 8, with
        // its local ID in the four bytes at 12. Writing 3 there makes the filter refer to the mesh
        // stored in this same file.
        std::memcpy(filterBytes.data() + 12, &meshLocalID, 4);
        builder.AddObject(kRenamedCameraID, static_cast<int16_t>(camera.GetClassID()), cameraBytes);
        builder.AddObject(kRenamedFilterID, static_cast<int16_t>(filter.GetClassID()), filterBytes);
        builder.AddObject(kRenamedMeshID, mesh);

        TypeTree cameraTree, filterTree;
        GenerateTypeTree(camera, cameraTree);
        GenerateTypeTree(filter, filterTree);
        // Only the trees change; the object bytes are the same in both files. A difference after
        // loading therefore comes from how the names are matched.
        if (oldNames)
        {
            RenameStoredField(cameraTree, "orthographic", "is ortho graphic");
            // The type is renamed along with the field, so the reader has to accept the former
            // type name as well.
            RenameStoredField(filterTree, "m_Mesh", "m_LodMesh", "PPtr<LodMesh>");
        }
        builder.typeTrees.emplace_back(camera.GetClassID(), cameraTree);
        builder.typeTrees.emplace_back(filter.GetClassID(), filterTree);
        return m_Folder.WriteFile(name, builder.Build());
    }

    // The defaults differ from what the test expects of a loaded file, so a Load that gives up
    // early also fails the caller's comparisons.
    struct Loaded
    {
        bool orthographic = false;
        float orthographicSize = 0.0f, nearClip = 0.0f, farClip = 0.0f, depth = 0.0f;
        bool meshIsTheFilesMesh = false;
    };
    Loaded Load(PathNamePersistentManager& manager, const std::string& path)
    {
        Loaded loaded;
        // The cast gives null both when nothing was loaded and when the object is of another
        // class.
        auto* camera = dynamic_cast<Camera*>(
            LoadObjectByInstanceId(manager.GetInstanceIDFromPathAndLocalID(path, kRenamedCameraID)));
        auto* filter = dynamic_cast<MeshFilter*>(
            LoadObjectByInstanceId(manager.GetInstanceIDFromPathAndLocalID(path, kRenamedFilterID)));
        EXPECT_NE(camera, nullptr) << path;
        EXPECT_NE(filter, nullptr) << path;
        // ASSERT macros need a function returning void, so the failures are recorded with EXPECT
        // and the early return is written out by hand.
        if (camera == nullptr || filter == nullptr)
            return loaded;
        loaded.orthographic = camera->GetOrthographic();
        loaded.orthographicSize = camera->GetOrthographicSize();
        loaded.nearClip = camera->GetNear();
        loaded.farClip = camera->GetFar();
        loaded.depth = camera->GetDepth();
        const int mesh = manager.GetInstanceIDFromPathAndLocalID(path, kRenamedMeshID);
        m_Objects.push_back(camera->GetInstanceID());
        m_Objects.push_back(filter->GetInstanceID());
        // The test for 0 matters: if the mesh lookup and the filter's reference both came out as
        // 0, the comparison alone would call them equal.
        loaded.meshIsTheFilesMesh = mesh != 0 && filter->GetSharedMesh().GetInstanceID() == mesh;
        return loaded;
    }

    TestTempFolder m_Folder;
};

TEST_F(RenamedFieldsTest, OldFieldNamesLoadLikeTheCurrentOnes)
{
    Camera* camera = NewCamera("source");
    camera->SetOrthographic(true);
    // The four numbers 7, 2, 20 and 3 all differ, so a value read into the wrong field is noticed.
    camera->SetOrthographicSize(7.0f);
    camera->SetNear(2.0f);
    camera->SetFar(20.0f);
    camera->SetDepth(3.0f);
    Tovak::GameObject* gameObject = CreateGameObject("rock", "Transform", "MeshFilter", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    MeshFilter* filter = gameObject->QueryComponent<MeshFilter>();
    Mesh* mesh = NewTestObject<Mesh>();
    mesh->ResetDefaults();
    m_Objects.push_back(mesh->GetInstanceID());

    const std::string current = WriteFile("current.assets", *camera, *filter, *mesh, false);
    const std::string old = WriteFile("old.assets", *camera, *filter, *mesh, true);
    // Started after both files are written, so only messages from loading are counted.
    LogCapture log;
    PathNamePersistentManager manager(2);
    for (const std::string& path : {current, old})
    {
        const Loaded loaded = Load(manager, path);
        EXPECT_TRUE(loaded.orthographic) << path;
        EXPECT_EQ(loaded.orthographicSize, 7.0f) << path;
        EXPECT_EQ(loaded.nearClip, 2.0f) << path;
        EXPECT_EQ(loaded.farClip, 20.0f) << path;
        EXPECT_EQ(loaded.depth, 3.0f) << path;
        EXPECT_TRUE(loaded.meshIsTheFilesMesh) << path;
    }
    // A former name has to load silently, without a warning. The first entry is read only when
    // there is one.
    EXPECT_EQ(log.Count(), 0u) << (log.Entries().empty() ? "" : log.Entries()[0].message);
}

// A field stored under a name nobody registered keeps the object's own value; the others still
// load by name.
TEST_F(RenamedFieldsTest, AnUnknownStoredNameLeavesTheFieldAsConstructed)
{
    Camera* camera = NewCamera("source");
    camera->SetOrthographic(true);
    camera->SetFar(40.0f);
    Tovak::GameObject* gameObject = CreateGameObject("rock", "Transform", "MeshFilter", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    Mesh* mesh = NewTestObject<Mesh>();
    mesh->ResetDefaults();
    m_Objects.push_back(mesh->GetInstanceID());

    SerializedFileBuilder builder;
    std::vector<uint8_t> bytes = SerializedFileBuilder::ObjectBytes(*camera, 0);
    std::memset(bytes.data(), 0, 8);
    builder.AddObject(kRenamedCameraID, static_cast<int16_t>(camera->GetClassID()), bytes);
    TypeTree tree;
    GenerateTypeTree(*camera, tree);
    // The stored value is still true; only its name is unknown to the camera.
    RenameStoredField(tree, "orthographic", "flat");
    builder.typeTrees.emplace_back(camera->GetClassID(), tree);
    const std::string path = m_Folder.WriteFile("unknown.assets", builder.Build());

    PathNamePersistentManager manager(2);
    auto* loaded =
        dynamic_cast<Camera*>(LoadObjectByInstanceId(manager.GetInstanceIDFromPathAndLocalID(path, kRenamedCameraID)));
    ASSERT_NE(loaded, nullptr);
    m_Objects.push_back(loaded->GetInstanceID());
    // The source camera was orthographic, so false here is the loaded object's own initial value
    // and not the stored one.
    EXPECT_FALSE(loaded->GetOrthographic());
    // The unknown field must not upset the reading of the remaining ones.
    EXPECT_EQ(loaded->GetFar(), 40.0f);
}
} // namespace
