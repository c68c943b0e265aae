/*
 * Builds small worlds of assets, prefabs and scene objects, runs GarbageCollectSharedAssets over
 * them, and checks which objects survive and what the log reports. Survival is checked by instance
 * ID, with the IDs taken before the run, since the pointers of unloaded objects can no longer be
 * used. The two cases with managed references put a local scripting host into s_Host and register
 * CollectFakeHeap before they collect with true; they unregister it before that host goes out of
 * scope. The debug case also registers player settings, whose mode decides how much the collector
 * prints.
 */
#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "Runtime/Graphics/Transform.h"
#include "TestSupport/FakeScriptingHost.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

namespace
{
// The hide flag bit that makes an unreferenced asset a root of its own. In the prefab case only
// the parent game object carries it; its component and its child survive because the collector
// reaches them from there.
constexpr int kUnusedDontSave = 4;

// The host of the running case, not owned. The collector callback is a plain function without
// arguments, so this is its way to a host that lives on the test body's stack.
FakeScriptingHost* s_Host = nullptr;

// The heap collection passed to SetManagedHeapCollector. It uses s_Host unchecked, so s_Host has
// to be set before a run that includes the managed steps.
void CollectFakeHeap()
{
    s_Host->Collect();
}

// Looks the object up by ID because a pointer to an unloaded object would dangle; the lookup gives
// null once the object is gone.
bool Alive(int instanceID)
{
    return FindObjectByInstanceId(instanceID) != nullptr;
}

// An asset the collector may unload: the persistent flag is what separates it from a scene object,
// which stays without any reference. With no hide flag and no wrapper it goes in the next run. The
// name matters too, as the debug log prints it, for example "Unloading loose (TestNamedAsset)".
template <class T>
T* NewAsset(const char* name)
{
    T* asset = NewTestObject<T>();
    asset->SetName(name);
    asset->SetPersistent(true);
    return asset;
}

// Player settings whose debugUnloadMode (the record's last field) is the given value.
PlayerSettings* NewPlayerSettings(int debugUnloadMode)
{
    // The mode is set by writing the settings out, patching the bytes and reading them back into
    // the same object.
    PlayerSettings* settings = NewTestObject<PlayerSettings>();
    ByteVector bytes = WriteObject(*settings);
    // The field takes the last four bytes, so in a record of 100 bytes the copy would cover bytes
    // 96 to 99. A field serialized after it would receive the value instead, which the
    // GetDebugUnloadMode check below would reveal.
    std::memcpy(bytes.data() + bytes.size() - sizeof(int), &debugUnloadMode, sizeof(int));
    // The read must end exactly at the end of the record; stopping elsewhere would mean that the
    // write and read layouts differ.
    EXPECT_EQ(ReadObject(*settings, bytes), bytes.size());
    EXPECT_EQ(settings->GetDebugUnloadMode(), debugUnloadMode);
    // Registration is what lets the collector find the mode. The caller keeps the pointer and
    // destroys the settings itself.
    SetManagerInContext(kPlayerSettings, settings);
    return settings;
}

// The collector sees every live object of the process, so each case runs in a process of its own.
TEST(UnusedAssets, RootsAndWhatTheyReachStayEverythingElseIsUnloaded)
{
    // Seven IDs must survive and three must go. The scene object and its component are not
    // persistent and need no flag, while the unflagged prefab goes together with its component.
    EXPECT_IN_FRESH_PROCESS({
        EnsureObjectModelInitialized();
        Tovak::GameObject* scene = CreateGameObject("scene", "Transform", "TestComponent", nullptr);
        auto* sceneComponent = static_cast<TestComponent*>(scene->GetComponentPtrAtIndex(1));

        // A prefab asset nothing references: deleted with its components, each once.
        Tovak::GameObject* prefab = CreateGameObject("prefab", "Transform", "TestComponent", nullptr);
        Object* prefabComponent = prefab->GetComponentPtrAtIndex(1);
        prefab->SetPersistent(true);
        for (int i = 0; i < prefab->GetComponentCount(); ++i)
            prefab->GetComponentPtrAtIndex(i)->SetPersistent(true);

        // A prefab kept by its own hide flag: a traversed root, so what it references stays.
        Tovak::GameObject* hiddenPrefab = CreateGameObject("hiddenPrefab", "Transform", "TestComponent", nullptr);
        Tovak::GameObject* hiddenChild = CreateGameObject("hiddenChild", "Transform", nullptr);
        GetTransformOf(*hiddenChild)->SetParent(GetTransformOf(*hiddenPrefab));
        for (Tovak::GameObject* gameObject : {hiddenPrefab, hiddenChild})
        {
            // Parent and child both become persistent, as do their components below. Left as scene
            // objects they would survive anyway, and the case would prove nothing about following
            // references from the flagged parent.
            gameObject->SetPersistent(true);
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
                gameObject->GetComponentPtrAtIndex(i)->SetPersistent(true);
        }
        hiddenPrefab->Object::SetHideFlags(kUnusedDontSave);
        TestNamedAsset* hiddenAsset = NewAsset<TestNamedAsset>("hiddenAsset");
        hiddenAsset->SetHideFlags(kUnusedDontSave);
        TestNamedAsset* loose = NewAsset<TestNamedAsset>("loose");

        const int keptIDs[] = {scene->GetInstanceID(),
                               sceneComponent->GetInstanceID(),
                               hiddenPrefab->GetInstanceID(),
                               hiddenPrefab->GetComponentPtrAtIndex(1)->GetInstanceID(),
                               hiddenChild->GetInstanceID(),
                               GetTransformOf(*hiddenChild)->GetInstanceID(),
                               hiddenAsset->GetInstanceID()};
        const int goneIDs[] = {prefab->GetInstanceID(), prefabComponent->GetInstanceID(), loose->GetInstanceID()};

        LogCapture log;
        GarbageCollectSharedAssets(false);
        for (int id : keptIDs)
            EXPECT_TRUE(Alive(id)) << id;
        for (int id : goneIDs)
            EXPECT_FALSE(Alive(id)) << id;
        EXPECT_EQ(log.Count("Marking game object for unloading BUG"), 0u);
        const std::regex summary("\nUnloading [0-9]+ unused Assets to reduce memory usage\\. Loaded Objects now: "
                                 "[0-9]+\\. Operation took [0-9.]+ ms\\.\n");
        EXPECT_TRUE(std::regex_search(log.Console(), summary)) << log.Console();
        EXPECT_EQ(sceneComponent->willDestroyCalls, 0);

        // A second run finds nothing more to unload.
        GarbageCollectSharedAssets(false);
        for (int id : keptIDs)
            EXPECT_TRUE(Alive(id)) << id;
    });
}

// Two assets with wrappers differ in who holds them. After the run with true, the pinned wrapper
// keeps heldByScript alive with its links intact, while hidden survives by its flag but loses its
// unheld wrapper and its handle. The run with false then unloads heldByScript although the script
// handle still exists, and the surviving wrapper has its cachedPtr cleared, so it does not point
// at a deleted object.
TEST(UnusedAssets, ManagedReferencesKeepAssetsOnlyWithTheManagedSteps)
{
    EXPECT_IN_FRESH_PROCESS({
        EnsureObjectModelInitialized();
        FakeScriptingHost host;
        s_Host = &host;
        SetManagedHeapCollector(&CollectFakeHeap);

        // A texture-like asset that only a script field holds: the field is a strong handle of its own.
        TestNamedAsset* heldByScript = NewAsset<TestNamedAsset>("heldByScript");
        ScriptingObjectPtr wrapper = host.NewWrapper(heldByScript);
        heldByScript->SetScriptingWrapper(wrapper);
        const ScriptingGCHandle scriptField = host.CreatePinnedHandle(wrapper);

        // Kept by its flag, its wrapper unreferenced: the dead wrapper is let go.
        TestNamedAsset* hidden = NewAsset<TestNamedAsset>("hidden");
        hidden->SetHideFlags(kUnusedDontSave);
        ScriptingObjectPtr hiddenWrapper = host.NewWrapper(hidden);
        hidden->SetScriptingWrapper(hiddenWrapper);

        GarbageCollectSharedAssets(true);
        ASSERT_TRUE(Alive(heldByScript->GetInstanceID()));
        EXPECT_EQ(heldByScript->GetScriptingWrapper(), wrapper);
        EXPECT_TRUE(host.IsPinned(heldByScript->GetScriptingHandle()));
        EXPECT_EQ(FakeScriptingHost::Of(wrapper).cachedPtr, heldByScript);

        ASSERT_TRUE(Alive(hidden->GetInstanceID()));
        EXPECT_EQ(hidden->GetScriptingWrapper(), nullptr);
        EXPECT_EQ(hidden->GetScriptingHandle(), 0u);

        // Without the managed steps the script's reference does not count.
        const int heldID = heldByScript->GetInstanceID();
        GarbageCollectSharedAssets(false);
        EXPECT_FALSE(Alive(heldID));
        EXPECT_EQ(FakeScriptingHost::Of(wrapper).cachedPtr, nullptr);
        host.FreeHandle(scriptField);
        SetManagedHeapCollector(nullptr);
    });
}
// Runs the same setup under modes 2, 1 and 0. Of the three named assets loose is unloaded, which
// leaves the count of 2 in the class dump and the overview. The hidden asset has no wrapper, so it
// is the one counted under C++, and heldByScript is the one under Both.
TEST(UnusedAssets, DebugUnloadModeReportsReferencesUnloadsAndAnOverview)
{
    // The mode 2 capture has a block of its own, so it ends before the loop opens further
    // captures.
    EXPECT_IN_FRESH_PROCESS({
        EnsureObjectModelInitialized();
        FakeScriptingHost host;
        s_Host = &host;
        SetManagedHeapCollector(&CollectFakeHeap);
        PlayerSettings* settings = NewPlayerSettings(2);

        TestNamedAsset* heldByScript = NewAsset<TestNamedAsset>("heldByScript");
        ScriptingObjectPtr wrapper = host.NewWrapper(heldByScript);
        heldByScript->SetScriptingWrapper(wrapper);
        const ScriptingGCHandle scriptField = host.CreatePinnedHandle(wrapper);
        NewAsset<TestNamedAsset>("hidden")->SetHideFlags(kUnusedDontSave);
        NewAsset<TestNamedAsset>("loose");

        {
            LogCapture log;
            GarbageCollectSharedAssets(true);
            const std::string console = log.Console();
            EXPECT_NE(console.find("Mono references heldByScript (TestNamedAsset)"), std::string::npos) << console;
            EXPECT_NE(console.find("Unloading loose (TestNamedAsset)\n"), std::string::npos) << console;
            EXPECT_EQ(console.find("Unloading hidden"), std::string::npos) << console;
            for (const char* line : {"\n\nDumping class types:\n", "\tClass: TestNamedAsset Count: 2\n",
                                     "\n\n --- Resources.UnloadUnusedAssets overview\n",
                                     "Assets: 2 (In memory because a script or component references it)\n",
                                     "\tReferenced by Managed: 0 C++: 1 Both: 1\n",
                                     "Objects with HideFlags.DontSave: 1\n"})
                EXPECT_NE(console.find(line), std::string::npos) << line << console;
            EXPECT_TRUE(std::regex_search(console, std::regex("Scene Objects: [0-9]+ \\(Does it increase\\? User probably "
                                                              "called DontDestroyOnLoad\\) \n")))
                << console;
            EXPECT_NE(console.find("Builtin resources: 0 (Referenced by scene objects, they are never unloaded by "
                                   "design. Maximum 2-3 mb)\n"),
                      std::string::npos);
            // The summary comes last.
            EXPECT_LT(console.find("Objects with HideFlags.DontSave"), console.find("\nUnloading 1 unused Assets"));
        }

        // Mode 1 prints the overview only; mode 0 nothing but the summary.
        for (int mode : {1, 0})
        {
            // The new settings register under the same kPlayerSettings key, so the next collection
            // sees the new mode. The variable follows along because the last settings are
            // destroyed after the loop.
            DestroySingleObject(settings);
            settings = NewPlayerSettings(mode);
            // The previous run unloaded its loose asset, so each round needs a new one for the
            // summary to count 1 again.
            NewAsset<TestNamedAsset>("loose");
            LogCapture log;
            GarbageCollectSharedAssets(true);
            const std::string console = log.Console();
            EXPECT_EQ(console.find("Mono references"), std::string::npos) << mode;
            EXPECT_EQ(console.find("Unloading loose"), std::string::npos) << mode;
            // Comparing two booleans covers both rounds: the dump must be present in mode 1 and
            // absent in mode 0.
            EXPECT_EQ(console.find("Dumping class types:") != std::string::npos, mode == 1) << mode;
            EXPECT_NE(console.find("\nUnloading 1 unused Assets to reduce memory usage."), std::string::npos) << mode;
        }

        host.FreeHandle(scriptField);
        SetManagerInContext(kPlayerSettings, nullptr);
        DestroySingleObject(settings);
        SetManagedHeapCollector(nullptr);
    });
}
} // namespace
