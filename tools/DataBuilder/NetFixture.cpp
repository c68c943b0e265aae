/*
 * Builds a small networked level in memory and writes it out as a Data folder.
 * BuildNetFixtureFolder prepares the folder and its default resources, then has a NetFixtureLevel
 * create the scripts, the prefab and the level's objects, and writes the shared assets file, the
 * main data and the Info.plist in that order. The builder store is shared by these steps and the
 * level owns the raw objects, so both must live until the main data is written. A failing step
 * ends the build with its reason in the error text.
 */
#include "tools/DataBuilder/NetFixture.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Utilities/PathUtility.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include <vector>

namespace
{
// The level's objects and assets; destroys them.
class NetFixtureLevel
{
public:
    NetFixtureLevel() = default;
    // The level's objects go first and the assets last, because behaviours on those objects use
    // scripts held in m_Assets. Walking m_Assets backwards reaches the prefab's parts before the
    // scripts, which were added first. Members start null or empty, so this also works after a
    // Create that stopped early.
    ~NetFixtureLevel()
    {
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyObjectImmediate(*it, true);
        for (Object* object : m_LevelObjects)
            DestroySingleObject(object);
        if (m_Preload != nullptr)
            DestroySingleObject(m_Preload);
        for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
            DestroySingleObject(*it);
    }
    // A copy would hold the same raw pointers and destroy the objects a second time.
    NetFixtureLevel(const NetFixtureLevel&) = delete;
    NetFixtureLevel& operator=(const NetFixtureLevel&) = delete;

    bool Create(BuilderObjectStore& store, std::string& error);
    // Call only after Create has returned true, since m_Preload is null before it.
    std::vector<uint8_t> BuildSharedAssets(BuilderObjectStore& store) const
    {
        return DemoLevel::BuildSharedAssetsFile(store, *m_Preload, m_Assets);
    }
    const std::vector<std::pair<int, Object*>>& GetSceneObjects() const { return m_SceneObjects; }
    int GetSpawnerLocalID() const { return m_SpawnerLocalID; }
    Tovak::GameObject* GetPairPrefab() const { return m_Pair; }

private:
    // A game object with a network view on the scene ID and, when given, a behaviour of the script.
    NetworkView* AddViewObject(const char* name, uint32_t sceneID, int synchronization, MonoScript* script,
                               std::string& error);
    // The prefab of two views, an asset of the shared file.
    bool CreatePairPrefab(MonoScript& script, std::string& error);

    PreloadData* m_Preload = nullptr;
    std::vector<Object*> m_Assets;
    std::vector<Tovak::GameObject*> m_GameObjects;
    std::vector<Object*> m_LevelObjects;
    // Filled by PlaceLevel near the end of Create: objects paired with their local IDs.
    std::vector<std::pair<int, Object*>> m_SceneObjects;
    Tovak::GameObject* m_Pair = nullptr;
    // Belongs to the spawner's game object and is not destroyed separately; kept so that Create
    // can find its ID.
    MonoBehaviour* m_Spawner = nullptr;
    // Stays 0 unless Create finds m_Spawner among the placed objects.
    int m_SpawnerLocalID = 0;
};

// The script goes on the root only, a view on both parts. The parts enter m_Assets after that, so
// the component lists read there already include the script and the views.
bool NetFixtureLevel::CreatePairPrefab(MonoScript& script, std::string& error)
{
    using namespace NetFixture;
    m_Pair = CreateGameObject(kPairName, "Transform", nullptr);
    Tovak::GameObject* second = CreateGameObject(kPairChildName, "Transform", nullptr);
    if (m_Pair == nullptr || second == nullptr)
    {
        error = "cannot create the pair prefab";
        return false;
    }
    second->QueryComponent<Transform>()->SetParent(m_Pair->QueryComponent<Transform>());
    if (!DemoLevel::AddScript(*m_Pair, script, error))
        return false;
    for (Tovak::GameObject* part : {m_Pair, second})
    {
        std::string addError;
        auto* view = static_cast<NetworkView*>(
            AddComponentUnchecked(*part, NetworkView::GetClassIDStatic(), nullptr, &addError));
        if (view == nullptr)
        {
            error = "cannot add the pair's network view: " + addError;
            return false;
        }
        // RPCs only; a prefab's views take their IDs when instantiated.
        view->SetStateSynchronization(0);
        view->m_ViewID = NetworkViewID::GetUnassignedViewID();
    }
    // The resulting order is Pair, its components, Second, its components. The destructor relies
    // on it: read backwards, components come before their game object and the child before the
    // root.
    for (Tovak::GameObject* part : {m_Pair, second})
    {
        m_Assets.push_back(part);
        for (int i = 0; i < part->GetComponentCount(); ++i)
            m_Assets.push_back(part->GetComponentPtrAtIndex(i));
    }
    return true;
}

// Returns null with the error set on failure. The scene ID must differ between the level's views,
// because peers match the views by it.
NetworkView* NetFixtureLevel::AddViewObject(const char* name, uint32_t sceneID, int synchronization,
                                            MonoScript* script, std::string& error)
{
    Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
    if (gameObject == nullptr)
    {
        error = std::string("cannot create ") + name;
        return nullptr;
    }
    // Recorded before the script and view are added, so that the destructor still reaches the
    // object if either fails.
    m_GameObjects.push_back(gameObject);
    if (script != nullptr && !DemoLevel::AddScript(*gameObject, *script, error))
        return nullptr;
    std::string addError;
    auto* view = static_cast<NetworkView*>(
        AddComponentUnchecked(*gameObject, NetworkView::GetClassIDStatic(), nullptr, &addError));
    if (view == nullptr)
    {
        error = std::string("cannot add the network view of ") + name + ": " + addError;
        return nullptr;
    }
    view->SetStateSynchronization(synchronization);
    // The builder has no network manager to number scene views: each peer reads the same IDs.
    view->m_ViewID.SetSceneID(sceneID);
    return view;
}

// The order matters: scripts must exist before the objects that carry them, and the prefab must be
// in m_Assets before PlaceLevel is handed that list.
bool NetFixtureLevel::Create(BuilderObjectStore& store, std::string& error)
{
    using namespace NetFixture;
    m_Preload = CreateBuilderAsset<PreloadData>();
    MonoScript* counter = DemoLevel::CreateScript(kCounterScriptClassName);
    MonoScript* greeter = DemoLevel::CreateScript(kGreeterScriptClassName);
    MonoScript* spawner = DemoLevel::CreateScript(kSpawnerScriptClassName);
    MonoScript* pair = DemoLevel::CreateScript(kPairScriptClassName);
    for (MonoScript* script : {counter, greeter, spawner, pair})
        if (script != nullptr)
            m_Assets.push_back(script);
    // Null scripts were not added above, so the size shows whether one failed: with three made it
    // is 3, not 4. The test has to come before CreatePairPrefab adds more assets.
    if (m_Preload == nullptr || m_Assets.size() != 4)
    {
        error = "cannot create the net fixture's assets";
        return false;
    }

    NetworkView* mover = AddViewObject(kMoverName, 1, 1, nullptr, error);
    if (mover == nullptr)
        return false;
    // The view observes the Transform by default.
    NetworkView* counterView = AddViewObject(kCounterName, 2, 2, counter, error);
    if (counterView == nullptr)
        return false;
    // AddViewObject has already put the script on the object, so the query finds its behaviour;
    // this replaces the default of observing the Transform.
    counterView->SetObserved(counterView->GetGameObject()->QueryComponent<MonoBehaviour>());
    // The greeter's view carries RPCs only.
    if (AddViewObject(kGreeterName, 3, 0, greeter, error) == nullptr)
        return false;
    if (!CreatePairPrefab(*pair, error))
        return false;
    // Made by hand, as AddViewObject would give it a network view.
    Tovak::GameObject* spawnerObject = CreateGameObject(kSpawnerName, "Transform", nullptr);
    if (spawnerObject == nullptr)
    {
        error = "cannot create the spawner";
        return false;
    }
    m_GameObjects.push_back(spawnerObject);
    if (!DemoLevel::AddScript(*spawnerObject, *spawner, error))
        return false;
    m_Spawner = spawnerObject->QueryComponent<MonoBehaviour>();

    auto* scene = CreateBuilderAsset<Tovak::Scene>();
    auto* settings = CreateBuilderAsset<RenderSettings>();
    for (Object* object : {static_cast<Object*>(scene), static_cast<Object*>(settings)})
        if (object != nullptr)
            m_LevelObjects.push_back(object);
    if (m_LevelObjects.size() != 2)
    {
        error = "cannot create the net fixture's level settings";
        return false;
    }
    // Comes last because it takes the finished lists. The loop below then looks up the ID under
    // which the spawner's behaviour was placed.
    m_SceneObjects = DemoLevel::PlaceLevel(store, *m_Preload, m_Assets, m_GameObjects, m_LevelObjects);
    for (const auto& [id, object] : m_SceneObjects)
        if (object == m_Spawner)
            m_SpawnerLocalID = id;
    return true;
}
} // namespace

// Files written before a failure stay in the folder.
bool BuildNetFixtureFolder(const std::string& dataFolder, const std::string& shaderFolder,
                           const std::string& managedFolder, std::string& error)
{
    if (!MakeBundleDataFolder(dataFolder, managedFolder, error))
        return false;
    BuilderObjectStore store;
    BuiltinAssets builtins;
    if (!WriteDefaultResources(dataFolder, shaderFolder, builtins, store, error))
        return false;
    // Declared after the store and the builtins, so it is destroyed before them on each way out.
    NetFixtureLevel level;
    if (!level.Create(store, error))
        return false;
    const std::string sharedAssetsPath = PathJoin(dataFolder, DemoLevel::kSharedAssetsFileName);
    if (!SerializedFileWriter::WriteFile(sharedAssetsPath, level.BuildSharedAssets(store)))
    {
        error = "could not write " + sharedAssetsPath;
        return false;
    }
    MainDataOptions options;
    options.defaultScreenOrientation = kDemoScreenOrientation;
    options.sceneObjects = level.GetSceneObjects();
    // Keyed by the spawner behaviour's local ID; the one value handed to its script is the Pair
    // prefab.
    options.scriptFields[level.GetSpawnerLocalID()] = {level.GetPairPrefab()};
    Tovak::GameObject* pair = level.GetPairPrefab();
    // The class ID is tested first because the static_cast is valid for the network manager alone.
    // The captured pointer stays valid, as the level outlives the WriteMainData call.
    options.adjustManager = [pair](Object& manager) {
        if (manager.GetClassID() == NetworkManager::GetClassIDStatic())
            static_cast<NetworkManager&>(manager).m_AssetToPrefab[NetFixture::kPairAssetGUID] =
                PPtr<Tovak::GameObject>(pair);
    };
    options.mappedShaders.assign(builtins.GetShaders().begin(), builtins.GetShaders().end());
    options.store = &store;
    const std::string mainDataPath = PathJoin(dataFolder, "mainData");
    if (!WriteMainData(mainDataPath, options))
    {
        error = "could not write " + mainDataPath;
        return false;
    }
    return WriteDemoInfoPlist(dataFolder, error);
}
