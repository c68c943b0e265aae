// The Resources, AssetBundle and AssetBundleCreateRequest internal calls through the engine
// assembly's managed classes, over serialized files written in-process, each case in a fresh
// process with a player-like scripting world.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/ExportGenerated/AsyncOperationBindings.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "TestSupport/FakePersistentStore.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestTempFolder.h"
#include "TestSupport/WebStreamBuilder.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

using ManagedObjectTest::ObjectsOf;
using ManagedObjectTest::Outcome;
using ManagedObjectTest::World;

namespace
{
using Bytes = std::vector<uint8_t>;

// Makes a reference from an instance ID alone, without needing the object in memory. The resource
// tables are filled this way so that the first script call is what brings an asset in from its
// file.
PPtr<Object> Ref(int instanceID)
{
    PPtr<Object> pointer;
    pointer.SetInstanceID(instanceID);
    return pointer;
}

// Makes a text asset that lives in memory only. One that is written to a file and destroyed can be
// read again by its ID, while one used directly has nothing to come back from, a difference the
// UnloadAsset test relies on.
TextAsset* NewText(const char* name, const char* text)
{
    TextAsset* asset = NewTestObject<TextAsset>();
    asset->SetName(name);
    asset->SetScript(text, true);
    return asset;
}

// A game object as a prefab asset stores it: inactive, with its Transform.
GameObject* NewPrefabRoot(World& world, const char* name)
{
    GameObject* gameObject = world.MakeGameObject(name);
    gameObject->Deactivate(0);
    gameObject->SetActiveFlag(false);
    return gameObject;
}

// A serialized file of the objects at their local IDs; references between them are written
// file-local. The in-memory originals are destroyed afterwards.
Bytes WriteFileAt(const std::vector<std::pair<int, Object*>>& objects)
{
    // The builder outlives the inner block, but the store that maps objects to local IDs does not.
    // It is in force while the objects are written and gone before they are destroyed.
    SerializedFileBuilder file;
    {
        FakePersistentStore local;
        // The whole map is filled before the first object is written, because objects refer to
        // ones later in the list: a game object at local ID 3 points to its Transform at 4.
        for (const auto& [localID, object] : objects)
            local.files[object->GetInstanceID()] = {0, localID};
        for (const auto& [localID, object] : objects)
            file.AddObject(localID, *object);
    }
    // Components go with their game object.
    std::vector<Object*> gameObjects, others;
    // The objects are sorted into groups before any is destroyed, since asking a component for its
    // class after its game object is gone would touch freed memory. Components are left out of
    // both groups, so a component has to be listed together with its game object, or its original
    // stays alive.
    for (const auto& [localID, object] : objects)
        if (object->IsDerivedFrom(GameObject::GetClassIDStatic()))
            gameObjects.push_back(object);
        else if (!object->IsDerivedFrom(Tovak::Component::GetClassIDStatic()))
            others.push_back(object);
    // Destroying a game object takes its components with it, so destroying those separately would
    // free them twice.
    for (Object* object : gameObjects)
        DestroyObjectImmediate(object);
    // Assets such as texts, shaders and materials have no hierarchy below them and are destroyed
    // one at a time. Callers must not use the pointers they passed in after this.
    for (Object* object : others)
        DestroySingleObject(object);
    return file.Build();
}

// The objects at local IDs 1, 2, ... in order.
Bytes WriteFile(const std::vector<Object*>& objects)
{
    // Numbering starts at 1, so the object at index 2 gets local ID 3. The tests use these numbers
    // to ask for instance IDs, and a new object in the middle of a list would shift the ones
    // behind it.
    std::vector<std::pair<int, Object*>> numbered;
    for (size_t i = 0; i < objects.size(); ++i)
        numbered.emplace_back(static_cast<int>(i + 1), objects[i]);
    return WriteFileAt(numbered);
}

// Reads the text through the managed property, as a script would, and not from the native object.
// For an asset that was unloaded but has a file, this access also brings it back.
std::string TextOf(World& world, MonoObject* wrapper)
{
    return world.Call("TovakEngine.TextAsset:get_text()", wrapper).String();
}

// Reads an instance field of a reference type, private ones included, as Mono's field functions
// ignore access. A value type would have its raw bytes stored in the pointer, so this suits
// m_AssetBundle, m_Path and m_Type but not a number.
MonoObject* Field(MonoObject* object, const char* name)
{
    MonoObject* value = nullptr;
    mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), name), &value);
    return value;
}

// Asks the property on the base class, so the same helper serves bundle requests and create
// requests.
bool IsDone(World& world, MonoObject* operation)
{
    return world.Call("TovakEngine.AsyncOperation:get_isDone()", operation).Bool();
}

// Copies the bytes into a managed byte[] of their own, so a test can overwrite the array
// afterwards without harming its native buffer.
MonoArray* ManagedBytes(const Bytes& bytes)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        mono_array_set(array, uint8_t, i, bytes[i]);
    return array;
}

// The built-in diffuse shader's shape: fixed-function, one pass, both GL renderers.
const char* const kDiffuseShaderText = R"shader(Shader "Diffuse" {
    Properties { _Color ("Main Color", Color) = (1,1,1,1) _MainTex ("Base (RGB)", 2D) = "white" {} }
    SubShader { Pass { Material { Diffuse [_Color] } Lighting On SetTexture [_MainTex] { Combine texture * primary } } }
})shader";

// An uncompressed bundle container of one serialized file, with the header the engine writes.
Bytes RawBundle(const std::string& fileName, const Bytes& file)
{
    const std::vector<WebStreamBuilder::File> files = {{fileName, file}};
    WebStreamBuilder builder;
    builder.playerVersion = "3.5.6";
    builder.engineVersion = "3.5.6f4";
    // The directory grows with the length of the name: "CustomAssetBundle-1" has 19 characters, so
    // the size is 4 + 19 + 1 + 8 = 32. It is worked out here because a fixed number would be wrong
    // for a name of another length.
    builder.directorySize = static_cast<uint32_t>(4 + fileName.size() + 1 + 8);
    builder.headerPadding = 5;
    return builder.Raw(files);
}
} // namespace

// The local IDs follow the list given to WriteFile: hello 1, dep 2, Orc 3 and its Transform 4,
// Troll 5 and its Transform 6, x 7. Lookups ignore case, so "Texts/HELLO" finds "texts/hello". A
// folder matches whole path parts, so LoadAll("enemies") leaves out "enemies2/x". The results come
// in byte order of the keys, where "Enemies/troll" stands before "enemies/orc" because capitals
// sort first.
TEST(AssetLoadingBindings, ResourcesLoadByPathTypeAndFolderWithDependencies)
{
    // The dependency table is filled by hand, so SortDependentAssets has to run before the first
    // load. The dep text is checked to be absent before hello is loaded and present after, which
    // shows that the dependency and not an earlier step brought it in. It has no path of its own,
    // so LoadAll with an empty path does not list it. The closing loop turns each unexpected log
    // entry into a failure that shows its text.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        TestTempFolder folder;
        GameObject* orc = NewPrefabRoot(world, "Orc");
        GameObject* troll = NewPrefabRoot(world, "Troll");
        const std::string path =
            folder.WriteFile("resources.assets",
                             WriteFile({NewText("hello", "Hello text"), NewText("dep", "dependency"), orc,
                                        GetTransformOf(*orc), troll, GetTransformOf(*troll), NewText("x", "x")}));
        PathNamePersistentManager persistent(2);
        auto id = [&](int localID) { return persistent.GetInstanceIDFromPathAndLocalID(path, localID); };
        ResourceManager* resources = NewTestObject<ResourceManager>();
        SetManagerInContext(kResourceManager, resources);
        resources->GetContainer().insert({"texts/hello", Ref(id(1))});
        resources->GetContainer().insert({"enemies/orc", Ref(id(3))});
        resources->GetContainer().insert({"Enemies/troll", Ref(id(5))});
        resources->GetContainer().insert({"enemies2/x", Ref(id(7))});
        // A cycle: each is loaded once and the walk ends.
        resources->GetDependentAssets() = {{Ref(id(1)), {Ref(id(2))}},
                                           {Ref(id(2)), {Ref(id(1))}}};
        resources->SortDependentAssets();

        LogCapture log;
        const char* load = "TovakEngine.Resources:Load(string,System.Type)";
        const char* loadAll = "TovakEngine.Resources:LoadAll(string,System.Type)";
        MonoReflectionType* textType = world.EngineType("TextAsset");
        MonoReflectionType* transformType = world.EngineType("Transform");
        MonoReflectionType* objectType = world.EngineType("Object");

        EXPECT_EQ(FindObjectByInstanceId(id(2)), nullptr);
        Outcome hello = world.Call(load, nullptr, {world.String("Texts/HELLO"), textType});
        ASSERT_FALSE(hello.Raised()) << hello.message;
        EXPECT_EQ(TextOf(world, hello.result), "Hello text");
        EXPECT_NE(FindObjectByInstanceId(id(2)), nullptr);

        // Only a text asset under the path: another type finds nothing.
        EXPECT_EQ(world.Call(load, nullptr, {world.String("texts/hello"), transformType}).result, nullptr);
        // A prefab asked for its root's component type answers with the component.
        Outcome transform = world.Call(load, nullptr, {world.String("enemies/orc"), transformType});
        EXPECT_EQ(ScriptingObjectToObject(transform.result), FindObjectByInstanceId(id(4)));
        EXPECT_EQ(world.Call(load, nullptr, {world.String("Enemies/Orc"), textType}).result, nullptr);
        EXPECT_EQ(world.Call(load, nullptr, {world.String("enemies/none"), objectType}).result, nullptr);

        Outcome enemies = world.Call(loadAll, nullptr, {world.String("enemies"), objectType});
        EXPECT_EQ(ObjectsOf(enemies.Array()),
                  (std::vector<Object*>{FindObjectByInstanceId(id(5)), FindObjectByInstanceId(id(3))}));
        Outcome texts = world.Call(loadAll, nullptr, {world.String(""), textType});
        EXPECT_EQ(ObjectsOf(texts.Array()),
                  (std::vector<Object*>{FindObjectByInstanceId(id(7)), FindObjectByInstanceId(id(1))}));
        Outcome none = world.Call(loadAll, nullptr, {world.String("nothing"), textType});
        ASSERT_NE(none.Array(), nullptr);
        EXPECT_EQ(mono_array_length(none.Array()), 0u);

        for (const char* member : {load, loadAll})
        {
            // The path is one that loads with a proper type, so the exception can only be due to
            // the null type.
            Outcome raised = world.Call(member, nullptr, {world.String("texts/hello"), nullptr});
            EXPECT_EQ(raised.raised, "System.NullReferenceException") << member;
            // The text is literally "(null)" and not an empty string, and scripts can see it, so
            // the exact wording is pinned.
            EXPECT_EQ(raised.message, "(null)") << member;
        }
        Outcome atPath =
            world.Call("TovakEngine.Resources:LoadAssetAtPath(string,System.Type)", nullptr, {nullptr, nullptr});
        EXPECT_FALSE(atPath.Raised());
        EXPECT_EQ(atPath.result, nullptr);
        EXPECT_EQ(world.Call("TovakEngine.Resources:GetBuiltinResource(System.Type,string)", nullptr,
                             {textType, world.String("missing.txt")})
                      .result,
                  nullptr);

        // Hidden objects and assets alike.
        TextAsset* hidden = NewText("hidden", "");
        hidden->SetHideFlags(4);
        Outcome all = world.Call("TovakEngine.Resources:FindObjectsOfTypeAll(System.Type)", nullptr, {textType});
        const std::vector<Object*> found = ObjectsOf(all.Array());
        EXPECT_NE(std::find(found.begin(), found.end(), hidden), found.end());
        EXPECT_NE(std::find(found.begin(), found.end(), FindObjectByInstanceId(id(1))), found.end());
        EXPECT_EQ(log.Count(), 0u);
        for (const auto& entry : log.Entries())
            ADD_FAILURE() << entry.message;
    });
}

// The default-resources file as the data builder lays it out: the built-in "Diffuse" shader
// under the row of its file name and the default material that uses it.
TEST(AssetLoadingBindings, BuiltinResourcesAnswerOnlyForTheirOwnTypeAndName)
{
    // The order of the setup matters. The device is set before the first shader, since shaders
    // build state on it, and it is static so that it outlives the objects of this block. The path
    // redirect is in place before the built-in table is initialized and used, so that the table's
    // file name leads to the temporary file. The two local IDs must equal the table's rows, which
    // the assertions check first, since otherwise the later lookups would fail for a misleading
    // reason.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        TestTempFolder folder;
        // Shaders build their render states on the device, when made and when loaded.
        static RecordingGfxDevice device(kGfxRendererOpenGLES20);
        SetGfxDevice(&device);
        constexpr int kDiffuseShaderLocalID = 7;
        constexpr int kDefaultDiffuseLocalID = 10302;
        Shader* shader = NewTestObject<Shader>();
        ASSERT_TRUE(shader->SetScript(kDiffuseShaderText));
        shader->SetName(shader->GetName());
        Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(shader, 0);
        ASSERT_NE(material, nullptr);
        material->SetName("Default-Diffuse");
        const std::string file = folder.WriteFile(
            "tovak default resources",
            WriteFileAt({{kDiffuseShaderLocalID, shader}, {kDefaultDiffuseLocalID, material}}));
        PathNamePersistentManager persistent(2);
        persistent.SetPathRedirect("library/tovak default resources", file);
        DefaultResourceManager& builtin = GetDefaultResourceManager();
        builtin.InitBuiltinResources();
        // The file's local IDs are the table's rows.
        auto shaderRow = builtin.Find("Normal-Diffuse.shader", Shader::GetClassIDStatic());
        auto materialRow = builtin.Find("Default-Diffuse.mat", Tovak::Material::GetClassIDStatic());
        ASSERT_NE(shaderRow, builtin.GetRows().end());
        ASSERT_NE(materialRow, builtin.GetRows().end());
        ASSERT_EQ(shaderRow->localID, kDiffuseShaderLocalID);
        ASSERT_EQ(materialRow->localID, kDefaultDiffuseLocalID);

        LogCapture log;
        const char* getBuiltin = "TovakEngine.Resources:GetBuiltinResource(System.Type,string)";
        MonoReflectionType* materialType = world.EngineType("Material");
        Outcome found = world.Call(getBuiltin, nullptr, {materialType, world.String("Default-Diffuse.mat")});
        ASSERT_FALSE(found.Raised()) << found.message;
        ASSERT_NE(found.result, nullptr);
        EXPECT_EQ(mono_object_get_class(found.result), world.EngineClass("Material"));
        auto* loaded = ScriptingObjectToObject<Tovak::Material>(found.result);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetInstanceID(), materialRow->instanceID);
        EXPECT_EQ(found.result, world.Wrap(loaded));
        EXPECT_STREQ(loaded->GetName(), "Default-Diffuse");
        ASSERT_NE(loaded->GetShader(), nullptr);
        EXPECT_EQ(loaded->GetShader()->GetInstanceID(), shaderRow->instanceID);
        EXPECT_STREQ(loaded->GetShader()->GetName(), "Diffuse");
        EXPECT_EQ(world.Call(getBuiltin, nullptr, {materialType, world.String("Default-Diffuse.mat")}).result,
                  found.result);

        MonoClass* disposable = mono_class_from_name(mono_get_corlib(), "System", "IDisposable");
        ASSERT_NE(disposable, nullptr);
        struct Case
        {
            // The managed type object a script would pass. A row answers only when the class asked
            // for is the one the row was entered under, so a base class, a derived class and an
            // interface each get nothing.
            MonoReflectionType* type;
            const char* name;
            // Says in words what the case tries, and is printed when it fails, since the type
            // pointer and the name would not explain it.
            const char* what;
        };
        const Case nothing[] = {
            {materialType, "Normal-Diffuse.shader", "the shader's name asked for a material"},
            // The shader is a text asset natively, but its row is a shader's.
            {world.EngineType("TextAsset"), "Normal-Diffuse.shader", "the shader's name asked for its base"},
            {world.EngineType("TextAsset"), "Default-Diffuse.mat", "an unrelated class"},
            // Maps to the material's class ID; the material found is no procedural one.
            {world.EngineType("ProceduralMaterial"), "Default-Diffuse.mat", "a class derived from the object's"},
            {world.TypeOf(disposable), "Default-Diffuse.mat", "an interface"},
            {materialType, "Default-Specular.mat", "a name not in the table"},
        };
        for (const Case& c : nothing)
        {
            // Both checks are needed: a call that raised may leave a null result as well, and that
            // would look like the quiet null wanted here.
            Outcome outcome = world.Call(getBuiltin, nullptr, {c.type, world.String(c.name)});
            EXPECT_FALSE(outcome.Raised()) << c.what << ": " << outcome.message;
            EXPECT_EQ(outcome.result, nullptr) << c.what;
        }
        EXPECT_EQ(log.Count(), 0u);
        for (const auto& entry : log.Entries())
            ADD_FAILURE() << entry.message;

        // A row the file lacks: the table says why.
        EXPECT_EQ(world.Call(getBuiltin, nullptr, {materialType, world.String("Default-Particle.mat")}).result,
                  nullptr);
        EXPECT_EQ(log.Count("The resource Default-Particle.mat could not be loaded from the resource file!"), 1u);

        for (const char* member : {getBuiltin, "TovakEngine.Resources:FindObjectsOfTypeAll(System.Type)"})
        {
            // Both calls take the type first, null here. FindObjectsOfTypeAll has no other
            // parameter, and GetBuiltinResource also needs a name, so the list is made to fit the
            // method.
            std::vector<void*> arguments = {nullptr};
            // This compares pointers, not text. It works because the loop's list holds the very
            // pointer getBuiltin; an equal literal written out again need not have the same
            // address.
            if (member == getBuiltin)
                arguments.push_back(world.String("Default-Diffuse.mat"));
            Outcome raised = world.Call(member, nullptr, arguments);
            EXPECT_EQ(raised.raised, "System.NullReferenceException") << member;
            EXPECT_EQ(raised.message, "(null)") << member;
        }
    });
}

// A managed handle keeps the instance ID of its object. After an unload its native pointer is
// null, but the next access finds the stored asset in its file again, so the text still reads
// "from the file". The text made in memory has no file behind it, so its handle raises
// NullReferenceException.
TEST(AssetLoadingBindings, UnloadAssetFreesAssetsAndRefusesSceneObjects)
{
    // The log counts build on each other: 0 after the two allowed unloads, 2 after the game object
    // and its Transform are refused, and still 2 after the null and the dead handle. A new step in
    // between has to keep to that. StopPreloadManager comes last because UnloadUnusedAssets
    // started an operation, and it is called while the local persistent manager still exists.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        TestTempFolder folder;
        const std::string path = folder.WriteFile("assets.assets", WriteFile({NewText("stored", "from the file")}));
        PathNamePersistentManager persistent(2);
        const int storedID = persistent.GetInstanceIDFromPathAndLocalID(path, 1);
        const char* unload = "TovakEngine.Resources:UnloadAsset(TovakEngine.Object)";
        LogCapture log;

        MonoObject* stored = world.Wrap(LoadObjectByInstanceId(storedID));
        ASSERT_NE(stored, nullptr);
        EXPECT_FALSE(world.Call(unload, nullptr, {stored}).Raised());
        EXPECT_EQ(FindObjectByInstanceId(storedID), nullptr);
        EXPECT_EQ(GetScriptingWrapperCachedPtr(stored), nullptr);
        // The same handle reads the asset again from its file.
        EXPECT_EQ(TextOf(world, stored), "from the file");

        TextAsset* made = NewText("made", "in memory");
        MonoObject* madeHandle = world.Wrap(made);
        world.Call(unload, nullptr, {madeHandle});
        EXPECT_EQ(world.Call("TovakEngine.TextAsset:get_text()", madeHandle).raised, "System.NullReferenceException");
        EXPECT_EQ(log.Count(), 0u);

        // Scene objects stay alive and untouched.
        GameObject* gameObject = world.MakeGameObject("Scene");
        Transform* transform = GetTransformOf(*gameObject);
        for (Object* refused : std::vector<Object*>{gameObject, transform})
        {
            // The list is typed as Object pointers because it mixes a game object and a Transform,
            // which share that base.
            world.Call(unload, nullptr, {world.Wrap(refused)});
            // Comparing the pointer and not just looking for the ID shows that the same object is
            // still there, not one that was freed and loaded again.
            EXPECT_EQ(FindObjectByInstanceId(refused->GetInstanceID()), refused);
        }
        EXPECT_EQ(log.Count("UnloadAsset can only unload assets; game objects, components and asset bundles are "
                            "refused."),
                  2u);
        EXPECT_EQ(gameObject->GetComponentCount(), 1);
        EXPECT_EQ(GetTransformOf(*gameObject), transform);

        // Null and dead handles do nothing.
        EXPECT_FALSE(world.Call(unload, nullptr, {nullptr}).Raised());
        EXPECT_FALSE(world.Call(unload, nullptr, {madeHandle}).Raised());
        EXPECT_EQ(log.Count(), 2u);

        Outcome unused = world.Call("TovakEngine.Resources:UnloadUnusedAssets()", nullptr);
        ASSERT_NE(unused.result, nullptr);
        EXPECT_STREQ(mono_class_get_name(mono_object_get_class(unused.result)), "AsyncOperation");
        EXPECT_NE(GetManagedAsyncOperationPointer(unused.result), nullptr);
        StopPreloadManager();
    });
}

// The file holds the table at local ID 1, hero at 2, its Transform at 3 and notes at 4. Each
// container entry names a slice of the preload table: hero starts at 0 with size 2, which covers
// the game object and its Transform, and notes starts at 2 with size 1. Reordering the preload
// table means changing these indices, or an entry would load the wrong objects.
TEST(AssetLoadingBindings, BundlesFromFileAndMemory)
{
    // The steps share one set of bytes and must keep their order. The first bundle is unloaded
    // with its objects kept, the second with its objects freed, and after that the memory bundle
    // is made from the same bytes, with the same inner file name. The script's array is zeroed
    // before the wait, so a request that still read from it would fail to give a bundle. Three
    // bytes are too few for a bundle: that request is done at once, holds null and logs one
    // message. The loading thread is stopped at the end, while the local managers still exist.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        TestTempFolder folder;
        GameObject* hero = NewPrefabRoot(world, "Hero");
        Transform* heroTransform = GetTransformOf(*hero);
        TextAsset* notes = NewText("notes", "bundle notes");
        AssetBundle* table = NewTestObject<AssetBundle>();
        table->GetPreloadTable() = {PPtr<Object>(hero), PPtr<Object>(heroTransform), PPtr<Object>(notes)};
        AssetInfo heroEntry;
        heroEntry.preloadIndex = 0;
        heroEntry.preloadSize = 2;
        heroEntry.asset = PPtr<Object>(hero);
        AssetInfo notesEntry;
        notesEntry.preloadIndex = 2;
        notesEntry.preloadSize = 1;
        notesEntry.asset = PPtr<Object>(notes);
        table->GetContainer().insert({"hero", heroEntry});
        table->GetContainer().insert({"notes", notesEntry});
        table->GetMainAsset() = heroEntry;
        const Bytes bundleBytes =
            RawBundle("CustomAssetBundle-1", WriteFile({table, hero, heroTransform, notes}));
        const std::string path = folder.WriteFile("heroes.tovak3d", bundleBytes);
        PathNamePersistentManager persistent(2);
        LogCapture log;

        const char* createFromFile = "TovakEngine.AssetBundle:CreateFromFile(string)";
        const char* createFromMemory = "TovakEngine.AssetBundle:CreateFromMemory(byte[])";
        const char* contains = "TovakEngine.AssetBundle:Contains(string)";
        const char* load = "TovakEngine.AssetBundle:Load(string,System.Type)";
        const char* loadAsync = "TovakEngine.AssetBundle:LoadAsync(string,System.Type)";
        const char* loadAll = "TovakEngine.AssetBundle:LoadAll(System.Type)";
        const char* unload = "TovakEngine.AssetBundle:Unload(bool)";
        MonoReflectionType* textType = world.EngineType("TextAsset");
        MonoReflectionType* objectType = world.EngineType("Object");

        MonoObject* bundle = world.Call(createFromFile, nullptr, {world.String(path.c_str())}).result;
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(log.Count(), 0u);
        const int heroID = persistent.GetInstanceIDFromPathAndLocalID("CustomAssetBundle-1", 2);
        const int notesID = persistent.GetInstanceIDFromPathAndLocalID("CustomAssetBundle-1", 4);

        // An asset not in memory yet is read on the loading thread.
        ASSERT_EQ(FindObjectByInstanceId(notesID), nullptr);
        Outcome request = world.Call(loadAsync, bundle, {world.String("Notes"), textType});
        ASSERT_NE(request.result, nullptr);
        EXPECT_STREQ(mono_class_get_name(mono_object_get_class(request.result)), "AssetBundleRequest");
        GetPreloadManager().WaitForAllOperations();
        EXPECT_TRUE(IsDone(world, request.result));
        EXPECT_EQ(Field(request.result, "m_AssetBundle"), bundle);
        EXPECT_EQ(ScriptingStringToUTF8(reinterpret_cast<MonoString*>(Field(request.result, "m_Path"))), "Notes");
        EXPECT_EQ(Field(request.result, "m_Type"), reinterpret_cast<MonoObject*>(textType));
        Outcome asset = world.Call("TovakEngine.AssetBundleRequest:get_asset()", request.result);
        EXPECT_EQ(ScriptingObjectToObject(asset.result), FindObjectByInstanceId(notesID));
        // Loaded already: done at once.
        EXPECT_TRUE(IsDone(world, world.Call(loadAsync, bundle, {world.String("notes"), textType}).result));

        EXPECT_TRUE(world.Call(contains, bundle, {world.String("Hero")}).Bool());
        EXPECT_FALSE(world.Call(contains, bundle, {world.String("villain")}).Bool());
        Outcome heroTransformOut = world.Call(load, bundle, {world.String("HERO"), world.EngineType("Transform")});
        EXPECT_EQ(ScriptingObjectToObject(heroTransformOut.result),
                  FindObjectByInstanceId(persistent.GetInstanceIDFromPathAndLocalID("CustomAssetBundle-1", 3)));
        EXPECT_EQ(world.Call(load, bundle, {world.String("hero"), textType}).result, nullptr);
        Outcome nullType = world.Call(load, bundle, {world.String("hero"), nullptr});
        EXPECT_EQ(nullType.raised, "System.NullReferenceException");
        EXPECT_EQ(nullType.message, "(null)");
        EXPECT_EQ(ScriptingObjectToObject(world.Call("TovakEngine.AssetBundle:get_mainAsset()", bundle).result),
                  FindObjectByInstanceId(heroID));

        // A game-object asset gives itself and its first component.
        const std::vector<Object*> all = ObjectsOf(world.Call(loadAll, bundle, {objectType}).Array());
        ASSERT_EQ(all.size(), 3u);
        EXPECT_EQ(all[0], FindObjectByInstanceId(heroID));
        EXPECT_EQ(all[1], GetTransformOf(*static_cast<GameObject*>(all[0])));
        EXPECT_EQ(all[2], FindObjectByInstanceId(notesID));

        // Unloading without the objects keeps them; the handle is dead either way.
        MonoBoolean keepObjects = 0;
        world.Call(unload, bundle, {&keepObjects});
        EXPECT_EQ(FindObjectByInstanceId(notesID), all[2]);
        EXPECT_EQ(world.Call(contains, bundle, {world.String("hero")}).raised, "System.NullReferenceException");
        // The type is checked before the receiver.
        EXPECT_EQ(world.Call(load, bundle, {world.String("hero"), nullptr}).message, "(null)");
        EXPECT_EQ(world.Call(loadAll, bundle, {nullptr}).message, "(null)");

        MonoObject* again = world.Call(createFromFile, nullptr, {world.String(path.c_str())}).result;
        ASSERT_NE(again, nullptr);
        const std::vector<Object*> reloaded = ObjectsOf(world.Call(loadAll, again, {objectType}).Array());
        ASSERT_EQ(reloaded.size(), 3u);
        std::vector<int> reloadedIDs;
        for (Object* object : reloaded)
            reloadedIDs.push_back(object->GetInstanceID());
        MonoBoolean withObjects = 1;
        world.Call(unload, again, {&withObjects});
        for (int reloadedID : reloadedIDs)
            EXPECT_EQ(FindObjectByInstanceId(reloadedID), nullptr);
        EXPECT_EQ(world.Call(createFromFile, nullptr, {world.String((path + ".missing").c_str())}).result, nullptr);
        log.Clear();

        // From memory: the bytes may go as soon as the call returns.
        EXPECT_EQ(world.Call(createFromMemory, nullptr, {nullptr}).result, nullptr);
        MonoArray* managedBytes = ManagedBytes(bundleBytes);
        Outcome fromMemory = world.Call(createFromMemory, nullptr, {managedBytes});
        ASSERT_NE(fromMemory.result, nullptr);
        // What the script does with its array afterwards does not reach the request.
        for (size_t i = 0; i < bundleBytes.size(); ++i)
            mono_array_set(managedBytes, uint8_t, i, 0);
        GetPreloadManager().WaitForAllOperations();
        EXPECT_TRUE(IsDone(world, fromMemory.result));
        MonoObject* memoryBundle =
            world.Call("TovakEngine.AssetBundleCreateRequest:get_assetBundle()", fromMemory.result).result;
        ASSERT_NE(memoryBundle, nullptr);
        EXPECT_TRUE(world.Call(contains, memoryBundle, {world.String("notes")}).Bool());
        EXPECT_EQ(log.Count(), 0u);
        // A bundle owns loaded files: only its own Unload may free it.
        world.Call("TovakEngine.Resources:UnloadAsset(TovakEngine.Object)", nullptr, {memoryBundle});
        EXPECT_EQ(log.Count("UnloadAsset can only unload assets; game objects, components and asset bundles are "
                            "refused."),
                  1u);
        EXPECT_TRUE(world.Call(contains, memoryBundle, {world.String("notes")}).Bool());

        Outcome bad = world.Call(createFromMemory, nullptr, {ManagedBytes({'T', 'o', 'v'})});
        ASSERT_NE(bad.result, nullptr);
        EXPECT_TRUE(IsDone(world, bad.result));
        EXPECT_EQ(world.Call("TovakEngine.AssetBundleCreateRequest:get_assetBundle()", bad.result).result, nullptr);
        EXPECT_EQ(log.Count("Asset bundle is incomplete") + log.Count("Error parsing asset bundle"), 1u);

        // A request made with `new` holds no operation.
        MonoObject* empty = mono_object_new(world.Domain(), world.EngineClass("AssetBundleCreateRequest"));
        EXPECT_EQ(world.Call("TovakEngine.AssetBundleCreateRequest:get_assetBundle()", empty).raised,
                  "System.NullReferenceException");
        StopPreloadManager();
    });
}

// The game's one loader by folder and name asks a bundle it is given first, and the resources
// under folder + "/" + name when the bundle has nothing of that name or there is no bundle.
TEST(AssetLoadingBindings, TheGamesLoaderAsksItsBundleBeforeTheResources)
{
    // The same name carries different text in the two places, so the result shows where it came
    // from: "resource notes" while the loader's static bundle field is null, and "bundle notes"
    // once it is set. "extra" exists in the resources alone and shows the fallback, and "missing"
    // exists in neither. The local IDs are 1 and 2 in the order of WriteFile. The AssetLoader
    // class comes from the game's own Assembly-CSharp.dll, so that file must be present in the
    // managed folder.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        TestTempFolder folder;
        const std::string resourcesPath = folder.WriteFile(
            "resources.assets", WriteFile({NewText("notes", "resource notes"), NewText("extra", "resource extra")}));
        TextAsset* notes = NewText("notes", "bundle notes");
        AssetBundle* table = NewTestObject<AssetBundle>();
        table->GetPreloadTable() = {PPtr<Object>(notes)};
        AssetInfo notesEntry;
        notesEntry.preloadIndex = 0;
        notesEntry.preloadSize = 1;
        notesEntry.asset = PPtr<Object>(notes);
        table->GetContainer().insert({"notes", notesEntry});
        const std::string bundlePath =
            folder.WriteFile("notes.tovak3d", RawBundle("CustomAssetBundle-1", WriteFile({table, notes})));
        PathNamePersistentManager persistent(2);
        ResourceManager* resources = NewTestObject<ResourceManager>();
        SetManagerInContext(kResourceManager, resources);
        resources->GetContainer().insert(
            {"texts/notes", Ref(persistent.GetInstanceIDFromPathAndLocalID(resourcesPath, 1))});
        resources->GetContainer().insert(
            {"texts/extra", Ref(persistent.GetInstanceIDFromPathAndLocalID(resourcesPath, 2))});

        MonoAssembly* game = mono_domain_assembly_open(
            world.Domain(), (MonoTestRuntime::DefaultManagedDir() + "/Assembly-CSharp.dll").c_str());
        ASSERT_NE(game, nullptr);
        MonoImage* image = mono_assembly_get_image(game);
        MonoClass* loader = mono_class_from_name(image, "", "AssetLoader");
        ASSERT_NE(loader, nullptr);
        MonoReflectionType* textType = world.EngineType("TextAsset");
        auto loaded = [&](const char* name) -> std::string {
            // The folder goes in as "Texts" while the container keys begin with "texts/", so this
            // also leans on the lookup ignoring case. The fixture's world.Call is not used here,
            // as the method lives in the game's image.
            Outcome outcome = ManagedObjectTest::CallManaged(image, "AssetLoader:Load(string,string,System.Type)", nullptr,
                                          {world.String("Texts"), world.String(name), textType});
            // An exception is returned as its class name, so a failed call appears in the
            // comparison as what it is and is not taken for an asset that was not found.
            if (!outcome.raised.empty())
                return outcome.raised;
            // A null result becomes the word "none", which none of the stored texts equals, so the
            // three outcomes stay apart in a single string.
            return outcome.result != nullptr ? TextOf(world, outcome.result) : "none";
        };
        EXPECT_EQ(loaded("notes"), "resource notes");

        MonoObject* bundle =
            world.Call("TovakEngine.AssetBundle:CreateFromFile(string)", nullptr, {world.String(bundlePath.c_str())})
                .result;
        ASSERT_NE(bundle, nullptr);
        mono_field_static_set_value(mono_class_vtable(world.Domain(), loader),
                                    mono_class_get_field_from_name(loader, "bundle"), bundle);
        EXPECT_EQ(loaded("notes"), "bundle notes");
        EXPECT_EQ(loaded("extra"), "resource extra");
        EXPECT_EQ(loaded("missing"), "none");
        StopPreloadManager();
    });
}
