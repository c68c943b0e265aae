#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "TestSupport/FakeScriptingHost.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace
{
constexpr int kDontSave = 4;

FakeScriptingHost* s_Host = nullptr;

void CollectFakeHeap()
{
    s_Host->Collect();
}

bool Alive(int instanceID)
{
    return FindObjectByInstanceId(instanceID) != nullptr;
}

template <class T>
T* NewAsset(const char* name)
{
    T* asset = NewTestObject<T>();
    asset->SetName(name);
    asset->SetPersistent(true);
    return asset;
}

// The collector sees every live object of the process, so each case runs in a process of its own.
TEST(UnusedAssets, RootsAndWhatTheyReachStayEverythingElseIsUnloaded)
{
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
            gameObject->SetPersistent(true);
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
                gameObject->GetComponentPtrAtIndex(i)->SetPersistent(true);
        }
        hiddenPrefab->Object::SetHideFlags(kDontSave);
        TestNamedAsset* hiddenAsset = NewAsset<TestNamedAsset>("hiddenAsset");
        hiddenAsset->SetHideFlags(kDontSave);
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
        hidden->SetHideFlags(kDontSave);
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
} // namespace
