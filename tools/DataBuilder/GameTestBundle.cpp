#include "tools/DataBuilder/GameTestBundle.h"

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathUtility.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/BuiltinMeshes.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/GameTables.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace
{
template <class T>
T* NewAsset()
{
    Object* object = CreateObjectOfClass(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object != nullptr)
        object->ResetDefaults();
    return static_cast<T*>(object);
}

// Every object made here, destroyed with the level (last made first).
class Made
{
public:
    ~Made()
    {
        // Each game object goes with its components.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (auto* gameObject = dynamic_cast<Tovak::GameObject*>(*it))
                DestroyObjectImmediate(gameObject, true);
            else
                DestroySingleObject(*it);
    }
    template <class T>
    T* Keep(T* object)
    {
        if (object != nullptr)
            m_Objects.push_back(object);
        return object;
    }

private:
    std::vector<Object*> m_Objects;
};

Camera* AddCamera(const char* name, std::vector<Tovak::GameObject*>& objects, Made& made)
{
    Tovak::GameObject* gameObject = made.Keep(CreateGameObject(name, "Transform", "Camera", nullptr));
    if (gameObject == nullptr)
        return nullptr;
    objects.push_back(gameObject);
    Camera* camera = gameObject->QueryComponent<Camera>();
    camera->Reset();
    return camera;
}

Shader* ReadSpriteShader(const std::string& shaderFolder, std::string& error)
{
    const std::string path = PathJoin(shaderFolder, kGameSpriteShaderFile);
    std::string text;
    if (!ReadFileToString(text, path))
    {
        error = "cannot read " + path;
        return nullptr;
    }
    error = CheckBuiltinShaderText(kGameSpriteShaderFile, text);
    if (!error.empty())
        return nullptr;
    Shader* shader = NewAsset<Shader>();
    if (shader == nullptr)
    {
        error = "cannot create a shader";
        return nullptr;
    }
    shader->SetScript(text);
    shader->SetName(shader->GetName());
    return shader;
}

// The bundle's Data/Managed is the build's managed folder, so the bundle runs the assemblies
// the build just compiled.
bool LinkManagedFolder(const std::string& dataFolder, const std::string& managedFolder, std::string& error)
{
    const std::filesystem::path link = std::filesystem::path(dataFolder) / "Managed";
    std::error_code code;
    if (std::filesystem::exists(std::filesystem::symlink_status(link, code)))
        return true;
    std::filesystem::create_directory_symlink(std::filesystem::absolute(managedFolder, code), link, code);
    if (code)
    {
        error = "cannot link " + link.string() + " to " + managedFolder + ": " + code.message();
        return false;
    }
    return true;
}
} // namespace

bool BuildGameTestBundle(const std::string& bundleFolder, const std::string& shaderFolder,
                         const std::string& tablesFolder, const std::string& managedFolder, std::string& error)
{
    const std::string dataFolder = PathJoin(bundleFolder, "Data");
    BuilderObjectStore store;
    BuiltinAssets builtins;
    if (!WriteDefaultResourcesFolder(dataFolder, shaderFolder, store, builtins, error) ||
        !LinkManagedFolder(dataFolder, managedFolder, error))
        return false;

    Made made;
    // The level's shared assets: its preload table and the runner's script.
    PreloadData* preload = made.Keep(NewAsset<PreloadData>());
    MonoScript* runnerScript = made.Keep(NewAsset<MonoScript>());
    if (preload == nullptr || runnerScript == nullptr)
    {
        error = "cannot create the game test level's assets";
        return false;
    }
    runnerScript->SetName(kGameTestRunnerClassName);
    runnerScript->SetClassName(kGameTestRunnerClassName);
    runnerScript->SetNameSpace("");
    runnerScript->SetAssemblyName(kGameTestsAssemblyName);
    store.Assign(*preload, DemoLevel::kSharedAssetsFileName, 1);
    store.Assign(*runnerScript, DemoLevel::kSharedAssetsFileName, 2);
    preload->GetAssets().push_back(PPtr<Object>(runnerScript));

    std::vector<Tovak::GameObject*> objects;
    Camera* main = AddCamera("Main Camera", objects, made);
    Camera* ui = AddCamera("UI Camera", objects, made);
    Tovak::GameObject* runner = made.Keep(CreateGameObject("Test Runner", "Transform", nullptr));
    if (main == nullptr || ui == nullptr || runner == nullptr)
    {
        error = "cannot create the game test level's objects";
        return false;
    }
    objects.push_back(runner);
    main->GetGameObject()->SetTag(kMainCameraTag);
    main->SetClearFlags(2);
    main->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    std::string addError;
    if (AddComponentUnchecked(*main->GetGameObject(), AudioListener::GetClassIDStatic(), nullptr, &addError) == nullptr)
    {
        error = "cannot add the camera's audio listener: " + addError;
        return false;
    }
    // 960 x 640 design units on a 960 x 640 screen.
    ui->SetOrthographic(true);
    ui->SetOrthographicSize(320.0f);
    ui->SetDepth(10.0f);
    ui->SetClearFlags(3);
    ui->GetGameObject()->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 0.0f, -100.0f));
    auto* behaviour = static_cast<MonoBehaviour*>(
        AddComponentUnchecked(*runner, MonoBehaviour::GetClassIDStatic(), runnerScript, &addError));
    if (behaviour == nullptr)
    {
        error = "cannot add the test runner: " + addError;
        return false;
    }
    behaviour->SetScript(runnerScript);
    Object* scene = made.Keep(NewAsset<Tovak::Scene>());
    Object* renderSettings = made.Keep(NewAsset<RenderSettings>());
    if (scene == nullptr || renderSettings == nullptr)
    {
        error = "cannot create the game test level's settings";
        return false;
    }

    const std::string sharedPath = PathJoin(dataFolder, DemoLevel::kSharedAssetsFileName);
    {
        store.BeginFile(DemoLevel::kSharedAssetsFileName);
        SerializedFileWriter writer;
        writer.AddObject(1, *preload);
        writer.AddObject(2, *runnerScript);
        store.AddExternalsTo(writer);
        if (!SerializedFileWriter::WriteFile(sharedPath, writer.Build()))
        {
            error = "could not write " + sharedPath;
            return false;
        }
    }

    // The game's shared assets beside its tables.
    GameTables tables;
    if (!tables.Read(tablesFolder, error))
        return false;
    Mesh* quad = CreateSpriteQuadMesh();
    Shader* sprite = ReadSpriteShader(shaderFolder, error);
    if (quad == nullptr || sprite == nullptr)
    {
        if (quad != nullptr)
            DestroySingleObject(quad);
        if (error.empty())
            error = "cannot create the sprite quad";
        return false;
    }
    tables.AddAsset(quad, kGameSpriteQuadPath);
    tables.AddAsset(sprite, std::string("Shaders/") + sprite->GetName());
    if (!tables.Write(dataFolder, store, error))
        return false;

    MainDataOptions options;
    options.assemblyNames = {"TovakEngine.dll", "Reserved.dll", DemoLevel::kScriptAssemblyName, kGameTestsAssemblyName};
    options.defaultScreenOrientation = kLandscapeScreenOrientation;
    options.mappedShaders.assign(builtins.GetShaders().begin(), builtins.GetShaders().end());
    options.mappedShaders.push_back(sprite);
    options.store = &store;
    int localID = DemoLevel::kFirstSceneLocalID;
    for (Tovak::GameObject* gameObject : objects)
    {
        options.sceneObjects.emplace_back(localID++, gameObject);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (Tovak::Component* part = gameObject->GetComponentPtrAtIndex(i))
                options.sceneObjects.emplace_back(localID++, part);
    }
    options.sceneObjects.emplace_back(localID++, scene);
    options.sceneObjects.emplace_back(localID++, renderSettings);
    for (const auto& [id, object] : options.sceneObjects)
        store.Assign(*object, "mainData", id);
    options.adjustManager = [&tables](Object& manager) {
        if (manager.GetClassID() == ResourceManager::GetClassIDStatic())
            tables.AddToContainer(static_cast<ResourceManager&>(manager));
        if (manager.GetClassID() == BuildSettings::GetClassIDStatic())
            static_cast<BuildSettings&>(manager).SetLevels({kGameTestLevelName});
    };
    const std::string mainDataPath = PathJoin(dataFolder, "mainData");
    if (!WriteMainData(mainDataPath, options))
    {
        error = "could not write " + mainDataPath;
        return false;
    }
    return WriteLandscapeInfoPlist(dataFolder, error);
}
