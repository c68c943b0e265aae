#include "tools/DataBuilder/GUIDemoLevel.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Utilities/PathUtility.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include <filesystem>
#include <utility>
#include <vector>

namespace
{
template <class T>
T* CreateGUIDemoAsset()
{
    Object* object = CreateObjectOfClass(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    object->ResetDefaults();
    return static_cast<T*>(object);
}

// The objects of the level, destroyed with it once the files are written.
class GUIDemoLevel
{
public:
    ~GUIDemoLevel()
    {
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyObjectImmediate(*it, true);
        for (Object* object : {m_Scene, m_RenderSettings, m_HaloManager, static_cast<Object*>(m_Preload),
                               static_cast<Object*>(m_Script)})
            if (object != nullptr)
                DestroySingleObject(object);
    }

    bool Create(BuilderObjectStore& store, std::string& error)
    {
        m_Script = CreateGUIDemoAsset<MonoScript>();
        m_Preload = CreateGUIDemoAsset<PreloadData>();
        m_Scene = CreateGUIDemoAsset<Tovak::Scene>();
        m_RenderSettings = CreateGUIDemoAsset<RenderSettings>();
        m_HaloManager = CreateGUIDemoAsset<HaloManager>();
        if (m_Script == nullptr || m_Preload == nullptr || m_Scene == nullptr || m_RenderSettings == nullptr ||
            m_HaloManager == nullptr)
        {
            error = "cannot create the GUI demo level's assets";
            return false;
        }
        m_Script->SetName(DemoLevel::kGUIScriptClassName);
        m_Script->SetClassName(DemoLevel::kGUIScriptClassName);
        m_Script->SetNameSpace("");
        m_Script->SetAssemblyName(DemoLevel::kScriptAssemblyName);

        Tovak::GameObject* holder = CreateGameObject(kGUIDemoObjectName, "Transform", nullptr);
        Tovak::GameObject* camera = CreateGameObject(DemoLevel::kCameraName, "Transform", "Camera", nullptr);
        if (holder == nullptr || camera == nullptr)
        {
            error = "cannot create the GUI demo's game objects";
            return false;
        }
        m_GameObjects = {holder, camera};
        std::string addError;
        auto* behaviour = static_cast<MonoBehaviour*>(
            AddComponentUnchecked(*holder, MonoBehaviour::GetClassIDStatic(), m_Script, &addError));
        if (behaviour == nullptr)
        {
            error = "cannot add the GUI demo's script: " + addError;
            return false;
        }
        behaviour->SetScript(m_Script);
        camera->SetTag(kMainCameraTag);
        Camera* view = camera->QueryComponent<Camera>();
        view->Reset();
        view->SetClearFlags(2);
        view->SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.8f, 1.0f));

        store.Assign(*m_Preload, DemoLevel::kSharedAssetsFileName, 1);
        m_Preload->GetAssets().push_back(PPtr<Object>(m_Script));
        store.Assign(*m_Script, DemoLevel::kSharedAssetsFileName, 2);
        int localID = DemoLevel::kFirstSceneLocalID;
        for (Tovak::GameObject* gameObject : m_GameObjects)
        {
            m_SceneObjects.emplace_back(localID++, gameObject);
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
                if (Tovak::Component* part = gameObject->GetComponentPtrAtIndex(i))
                    m_SceneObjects.emplace_back(localID++, part);
        }
        for (Object* object : {m_Scene, m_RenderSettings, m_HaloManager})
            m_SceneObjects.emplace_back(localID++, object);
        for (const auto& [id, object] : m_SceneObjects)
            store.Assign(*object, "mainData", id);
        return true;
    }

    std::vector<uint8_t> BuildSharedAssets(BuilderObjectStore& store) const
    {
        store.BeginFile(DemoLevel::kSharedAssetsFileName);
        SerializedFileWriter writer;
        writer.AddObject(1, *m_Preload);
        writer.AddObject(2, *m_Script);
        store.AddExternalsTo(writer);
        return writer.Build();
    }

    const std::vector<std::pair<int, Object*>>& GetSceneObjects() const { return m_SceneObjects; }

private:
    MonoScript* m_Script = nullptr;
    PreloadData* m_Preload = nullptr;
    Object* m_Scene = nullptr;
    Object* m_RenderSettings = nullptr;
    Object* m_HaloManager = nullptr;
    std::vector<Tovak::GameObject*> m_GameObjects;
    std::vector<std::pair<int, Object*>> m_SceneObjects;
};
} // namespace

bool BuildGUIDemoBundle(const std::string& bundleFolder, const std::string& shaderFolder,
                        const std::string& managedFolder, std::string& error)
{
    const std::string dataFolder = PathJoin(bundleFolder, "Data");
    BuilderObjectStore store;
    BuiltinAssets builtins;
    if (!WriteDefaultResourcesFolder(dataFolder, shaderFolder, store, builtins, error))
        return false;
    std::error_code code;
    const std::filesystem::path managed = PathJoin(dataFolder, "Managed");
    if (!std::filesystem::exists(managed, code) && !std::filesystem::is_symlink(managed, code))
    {
        std::filesystem::create_directory_symlink(std::filesystem::absolute(managedFolder), managed, code);
        if (code)
        {
            error = "cannot link " + managed.string() + ": " + code.message();
            return false;
        }
    }
    GUIDemoLevel level;
    if (!level.Create(store, error))
        return false;
    const std::string sharedAssetsPath = PathJoin(dataFolder, DemoLevel::kSharedAssetsFileName);
    if (!SerializedFileWriter::WriteFile(sharedAssetsPath, level.BuildSharedAssets(store)))
    {
        error = "could not write " + sharedAssetsPath;
        return false;
    }
    MainDataOptions options;
    // Landscape left, as the main demo.
    options.defaultScreenOrientation = 3;
    options.sceneObjects = level.GetSceneObjects();
    options.mappedShaders.assign(builtins.GetShaders().begin(), builtins.GetShaders().end());
    options.store = &store;
    const std::string mainDataPath = PathJoin(dataFolder, "mainData");
    if (!WriteMainData(mainDataPath, options))
    {
        error = "could not write " + mainDataPath;
        return false;
    }
    return WriteDemoInfoPlist(bundleFolder, error);
}
