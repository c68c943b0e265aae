/*
 * Writes a small bundle around one level with a scripted object and a camera. BuildGUIDemoBundle
 * prepares the data folder, writes the default resources, lets GUIDemoLevel create and place its
 * objects, and then writes the shared assets, the main data and the property list, stopping at the
 * first failure. One object store is passed through all these steps, and the level has to stay
 * alive until the main data is written, because the options hold plain pointers to its objects.
 */
#include "tools/DataBuilder/GUIDemoLevel.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Utilities/PathUtility.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include <utility>
#include <vector>

namespace
{
// The objects of the level, destroyed with it once the files are written.
class GUIDemoLevel
{
public:
    // Game objects go first, while the scripts their behaviours were made from still exist; the
    // scripts in m_Assets go last. This also cleans up after a Create that stopped halfway, so the
    // preload object may still be null here.
    ~GUIDemoLevel()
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

    // On failure error is set and whatever was already recorded in the members is left to the
    // destructor. Call it once, before the two getters below.
    bool Create(BuilderObjectStore& store, std::string& error)
    {
        MonoScript* script = DemoLevel::CreateScript(DemoLevel::kGUIScriptClassName);
        // The camera picture stands in this bundle too, at the upper left.
        MonoScript* webCamScript = DemoLevel::CreateScript(kWebCamScriptClassName);
        m_Preload = CreateBuilderAsset<PreloadData>();
        if (script == nullptr || webCamScript == nullptr || m_Preload == nullptr)
        {
            error = "cannot create the GUI demo's assets";
            return false;
        }
        m_Assets.push_back(script);
        m_Assets.push_back(webCamScript);

        // The component names form a variable argument list that has to end with nullptr.
        Tovak::GameObject* holder = CreateGameObject(kGUIDemoObjectName, "Transform", nullptr);
        if (holder == nullptr)
        {
            error = "cannot create the GUI demo's game object";
            return false;
        }
        // Recorded before the scripts are attached, so that a failing AddScript still leaves the
        // object to the destructor.
        m_GameObjects.push_back(holder);
        if (!DemoLevel::AddScript(*holder, *script, error) || !DemoLevel::AddScript(*holder, *webCamScript, error))
            return false;

        Tovak::GameObject* cameraObject = CreateGameObject(DemoLevel::kCameraName, "Transform", "Camera", nullptr);
        if (cameraObject == nullptr)
        {
            error = "cannot create the GUI demo's camera";
            return false;
        }
        m_GameObjects.push_back(cameraObject);
        cameraObject->SetTag(kMainCameraTag);
        Camera* camera = cameraObject->QueryComponent<Camera>();
        // Reset comes before the setters, as it would put their values back to defaults.
        camera->Reset();
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.8f, 1.0f));

        auto* scene = CreateBuilderAsset<Tovak::Scene>();
        auto* settings = CreateBuilderAsset<RenderSettings>();
        if (scene == nullptr || settings == nullptr)
        {
            error = "cannot create the GUI demo's scene settings";
            return false;
        }
        m_LevelObjects = {scene, settings};
        // Needs the complete lists of assets, game objects and level objects, so it stays the last
        // step; objects added to the lists later would not be placed.
        m_SceneObjects = DemoLevel::PlaceLevel(store, *m_Preload, m_Assets, m_GameObjects, m_LevelObjects);
        return true;
    }

    // Dereferences m_Preload, so it may be called only after Create has succeeded.
    std::vector<uint8_t> BuildSharedAssets(BuilderObjectStore& store) const
    {
        return DemoLevel::BuildSharedAssetsFile(store, *m_Preload, m_Assets);
    }

    const std::vector<std::pair<int, Object*>>& GetSceneObjects() const { return m_SceneObjects; }

private:
    PreloadData* m_Preload = nullptr;
    std::vector<Object*> m_Assets;
    std::vector<Object*> m_LevelObjects;
    std::vector<Tovak::GameObject*> m_GameObjects;
    // The placed objects, each with the number PlaceLevel paired it with. The pointers are
    // borrowed: the lists above own the objects.
    std::vector<std::pair<int, Object*>> m_SceneObjects;
};
} // namespace

bool BuildGUIDemoBundle(const std::string& bundleFolder, const std::string& shaderFolder,
                        const std::string& managedFolder, std::string& error)
{
    const std::string dataFolder = PathJoin(bundleFolder, "Data");
    if (!MakeBundleDataFolder(dataFolder, managedFolder, error))
        return false;
    // Declared before the level, so it is destroyed after it; locals go in reverse order.
    BuilderObjectStore store;
    BuiltinAssets builtins;
    if (!WriteDefaultResources(dataFolder, shaderFolder, builtins, store, error))
        return false;
    GUIDemoLevel level;
    if (!level.Create(store, error))
        return false;
    const std::string sharedAssetsPath = PathJoin(dataFolder, DemoLevel::kSharedAssetsFileName);
    // Create has already placed the level in the store by now, and the shared assets file is built
    // from that same store and preload object.
    if (!SerializedFileWriter::WriteFile(sharedAssetsPath, level.BuildSharedAssets(store)))
    {
        error = "could not write " + sharedAssetsPath;
        return false;
    }
    MainDataOptions options;
    options.defaultScreenOrientation = kDemoScreenOrientation;
    options.sceneObjects = level.GetSceneObjects();
    // Copies the list of shader pointers; builtins has to outlive the WriteMainData call below,
    // which it does as a local of this function.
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
