#include "Runtime/Misc/PrimitiveGameObject.h"

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Export/ScriptingUtility.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/StubClass.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Stand-ins for the mesh filter, renderer and collider classes under their own names and IDs, so
// every case runs in a fresh process. The meshes are the engine's own.
// A namespace of its own: the stand-ins carry the engine classes' names, which other tests'
// stand-ins share.
namespace PrimitiveGameObjectTesting
{
// Holds what SetMesh passes in. The mesh is not owned.
class MeshFilter : public RecordingComponent
{
    DECLARE_OBJECT_CLASS(MeshFilter, RecordingComponent, 33)
public:
    MeshFilter(MemoryLabel label, ObjectCreationMode mode) : RecordingComponent(label, mode) {}
    Object* mesh = nullptr;
    // Tells a hook call that passed a null mesh from no call at all; both leave mesh null.
    bool meshSet = false;
};

// Appends every material and slot it is given instead of overwriting, so an extra call or a wrong
// slot shows up when the list is compared.
class Renderer : public RecordingComponent
{
    DECLARE_OBJECT_CLASS(Renderer, RecordingComponent, 25)
public:
    Renderer(MemoryLabel label, ObjectCreationMode mode) : RecordingComponent(label, mode) {}
    std::vector<std::pair<Object*, int>> materials;
};

// Sizes itself to the mesh its game object's filter holds when reset.
class Collider : public RecordingComponent
{
    DECLARE_OBJECT_CLASS(Collider, RecordingComponent, 56)
public:
    Collider(MemoryLabel label, ObjectCreationMode mode) : RecordingComponent(label, mode) {}
    // Reads the filter at the moment of the reset, which makes sizedTo a record of order. A
    // collider reset before the mesh went in stores "nothing", as does one without a game object,
    // a filter or a mesh. The base call comes first so that the reset is recorded as well.
    void ResetDefaults() override
    {
        RecordingComponent::ResetDefaults();
        Tovak::GameObject* gameObject = GetGameObject();
        MeshFilter* filter = gameObject != nullptr ? gameObject->QueryComponent<MeshFilter>() : nullptr;
        sizedTo = filter != nullptr && filter->mesh != nullptr ? filter->mesh->GetName() : "nothing";
    }
    std::string sizedTo;
};

STUB_CLASS(MeshRenderer, Renderer, 23)
STUB_CLASS(SphereCollider, Collider, 135)
STUB_CLASS(CapsuleCollider, Collider, 136)
STUB_CLASS(BoxCollider, Collider, 65)
STUB_CLASS(MeshCollider, Collider, 64)

template <class T, bool Abstract, void (*RegisterBase)()>
void RegisterStub()
{
    // The base's registration is a template argument, which leaves a plain function without
    // parameters that can be stored as a class callback.
    RegisterClassAfterBase<T>(RegisterBase, Abstract);
}

// Both bases are registered as abstract. They are constants because the derived classes pass them
// on as template arguments to name their own base.
constexpr auto kRegisterRenderer = &RegisterStub<Renderer, true, &RegisterComponentClass>;
constexpr auto kRegisterCollider = &RegisterStub<Collider, true, &RegisterComponentClass>;

// Replaces the callbacks by class ID. Each number must equal the one in the matching class
// declaration, as with 135 for SphereCollider.
void RegisterStubClasses()
{
    ReplaceClassCallbacks(33, &RegisterStub<MeshFilter, false, &RegisterComponentClass>, nullptr, nullptr);
    ReplaceClassCallbacks(25, kRegisterRenderer, nullptr, nullptr);
    ReplaceClassCallbacks(23, &RegisterStub<MeshRenderer, false, kRegisterRenderer>, nullptr, nullptr);
    ReplaceClassCallbacks(56, kRegisterCollider, nullptr, nullptr);
    ReplaceClassCallbacks(135, &RegisterStub<SphereCollider, false, kRegisterCollider>, nullptr, nullptr);
    ReplaceClassCallbacks(136, &RegisterStub<CapsuleCollider, false, kRegisterCollider>, nullptr, nullptr);
    ReplaceClassCallbacks(65, &RegisterStub<BoxCollider, false, kRegisterCollider>, nullptr, nullptr);
    ReplaceClassCallbacks(64, &RegisterStub<MeshCollider, false, kRegisterCollider>, nullptr, nullptr);
}

void SetMesh(Tovak::Component& filter, Object* mesh)
{
    static_cast<MeshFilter&>(filter).mesh = mesh;
    static_cast<MeshFilter&>(filter).meshSet = true;
}

void SetMaterial(Tovak::Component& renderer, Object* material, int slot)
{
    static_cast<Renderer&>(renderer).materials.push_back({material, slot});
}

// Fixes the template's type to Material, so that the lookup can be passed as a plain function
// pointer.
Tovak::Material* FindBuiltinMaterial(const char* name)
{
    return GetBuiltinResource<Tovak::Material>(name);
}

// The built-in resources file with the five primitive meshes and the default material.
class BuiltinResourcesFixture
{
public:
    // Each source object is destroyed once it is written, so a mesh or material found later must
    // come from the file. The path redirect has to be set before the built-in resources are
    // initialized, so that the library path leads to the temporary file.
    BuiltinResourcesFixture()
    {
        SerializedFileBuilder builder;
        const std::pair<int, const char*> meshes[] = {
            {10207, "New-Sphere"}, {10208, "New-Capsule"}, {10206, "New-Cylinder"}, {10202, "Cube"}, {10209, "New-Plane"},
        };
        for (const auto& [localID, name] : meshes)
        {
            Mesh* mesh = NewTestObject<Mesh>();
            mesh->SetName(name);
            builder.AddObject(localID, *mesh);
            DestroySingleObject(mesh);
        }
        Tovak::Material* material = NewTestObject<Tovak::Material>();
        material->SetName("Default-Diffuse");
        // The stored name has no extension, while the test requests the material as
        // "Default-Diffuse.mat".
        builder.AddObject(10302, *material);
        DestroySingleObject(material);
        m_Persistent.SetPathRedirect("library/tovak default resources",
                                     m_Folder.WriteFile("tovak default resources", builder.Build()));
        GetDefaultResourceManager().InitBuiltinResources();
        SetBuiltinMaterialLookup(&FindBuiltinMaterial);
    }

private:
    // Declared before the persistent manager and so destroyed after it, which keeps the file in
    // place for as long as the manager may have it open.
    TestTempFolder m_Folder;
    PathNamePersistentManager m_Persistent{2};
};

void InitializeWithStubs()
{
    RegisterStubClasses();
    EnsureGameObjectTestsInitialized();
    Transform::InitializeClass();
}

// Lists the IDs by component index, so a comparison checks the order as well as the set.
std::vector<int> ClassIDs(Tovak::GameObject& gameObject)
{
    std::vector<int> ids;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        ids.push_back(gameObject.GetComponentClassIDAtIndex(i));
    return ids;
}

// The kind number is the index into the expected table, from 0 for Sphere to 4 for Plane. For kind
// 0 the components must be {4, 33, 135, 23}: the filter comes before the collider and the renderer
// last. Capsule and Cylinder share collider class 136 and differ only in name and mesh.
TEST(PrimitiveGameObject, EveryKindGetsItsMeshColliderAndTheDefaultMaterial)
{
    EXPECT_IN_FRESH_PROCESS({
        InitializeWithStubs();
        BuiltinResourcesFixture resources;
        SetPrimitiveComponentHooks({&SetMesh, &SetMaterial});
        Tovak::Material* diffuse = GetBuiltinResource<Tovak::Material>("Default-Diffuse.mat");
        ASSERT_NE(diffuse, nullptr);

        struct Expected
        {
            const char* name;
            int collider;
            const char* mesh;
        };
        const Expected kinds[] = {
            {"Sphere", 135, "New-Sphere"}, {"Capsule", 136, "New-Capsule"}, {"Cylinder", 136, "New-Cylinder"},
            {"Cube", 65, "Cube"},          {"Plane", 64, "New-Plane"},
        };
        LogCapture log;
        for (int kind = 0; kind < 5; ++kind)
        {
            const Expected& expected = kinds[kind];
            // Reached the way scripts reach it.
            Tovak::GameObject* primitive = CreatePrimitiveGameObject(kind);
            ASSERT_NE(primitive, nullptr) << kind;
            EXPECT_STREQ(primitive->GetName(), expected.name);
            EXPECT_TRUE(primitive->IsActive()) << kind;
            EXPECT_EQ(ClassIDs(*primitive), (std::vector<int>{4, 33, expected.collider, 23})) << kind;
            MeshFilter* filter = primitive->QueryComponent<MeshFilter>();
            ASSERT_NE(filter, nullptr);
            ASSERT_NE(filter->mesh, nullptr) << kind;
            EXPECT_STREQ(filter->mesh->GetName(), expected.mesh);
            EXPECT_EQ(filter->mesh->GetClassID(), 43);
            // The collider was reset after the mesh went in, so it follows the mesh.
            Collider* collider = primitive->QueryComponent<Collider>();
            ASSERT_NE(collider, nullptr);
            EXPECT_EQ(collider->sizedTo, expected.mesh) << kind;
            // Looks at the last recorded entry only, so earlier after-load calls on the collider
            // do not matter.
            EXPECT_EQ(collider->afterLoadModes.back(), 0);
            Renderer* renderer = primitive->QueryComponent<Renderer>();
            ASSERT_NE(renderer, nullptr);
            // Exactly one material, in slot 0, and the same object that the lookup by name
            // returned, not a copy.
            EXPECT_EQ(renderer->materials, (std::vector<std::pair<Object*, int>>{{diffuse, 0}})) << kind;
        }
        EXPECT_EQ(log.Count(), 0u);
    });
}

// Kind 5 is the first number past the last valid one, 4; -1 and 1000 lie further outside. Both
// entry points must return null, and the unchanged count of active objects shows that no
// half-built one is left behind.
TEST(PrimitiveGameObject, OtherKindsCreateNothing)
{
    EXPECT_IN_FRESH_PROCESS({
        InitializeWithStubs();
        const size_t before = GetActiveGameObjectLists().untagged.Count();
        for (int kind : {5, -1, 1000})
        {
            EXPECT_EQ(CreatePrimitiveGameObject(kind), nullptr) << kind;
            EXPECT_EQ(BuildPrimitiveGameObject(kind), nullptr) << kind;
        }
        EXPECT_EQ(GetActiveGameObjectLists().untagged.Count(), before);
    });
}

TEST(PrimitiveGameObject, MissingMeshesAndComponentClassesAreLeftOut)
{
    // Without built-in resources the filter gets a null mesh.
    EXPECT_IN_FRESH_PROCESS({
        InitializeWithStubs();
        SetPrimitiveComponentHooks({&SetMesh, &SetMaterial});
        Tovak::GameObject* cube = BuildPrimitiveGameObject(3);
        ASSERT_NE(cube, nullptr);
        MeshFilter* filter = cube->QueryComponent<MeshFilter>();
        ASSERT_NE(filter, nullptr);
        EXPECT_TRUE(filter->meshSet);
        EXPECT_EQ(filter->mesh, nullptr);
        EXPECT_EQ(cube->QueryComponent<Collider>()->sizedTo, "nothing");
    });
    // With the engine's own mesh component classes and no hooks installed: every component is
    // there, nothing is handed to them and nothing is logged.
    EXPECT_IN_FRESH_PROCESS({
        EnsureGameObjectTestsInitialized();
        LogCapture log;
        Tovak::GameObject* sphere = BuildPrimitiveGameObject(0);
        ASSERT_NE(sphere, nullptr);
        EXPECT_STREQ(sphere->GetName(), "Sphere");
        std::vector<int> classes;
        for (int i = 0; i < sphere->GetComponentCount(); ++i)
            classes.push_back(sphere->GetComponentClassIDAtIndex(i));
        EXPECT_EQ(classes, (std::vector<int>{4, 33, 135, 23}));
        EXPECT_EQ(log.Count(), 0u);
    });
}

} // namespace PrimitiveGameObjectTesting
