/*
 * Builds the Data folder of the terrain demo by creating its objects in memory and serialising
 * them. BuildTerrainDemoFolder writes the default resources first, then has TerrainDemoLevel
 * create the shaders, terrain, scene, marker prefab and navigation, and writes the shared assets,
 * the main data and the property list in that order. One BuilderObjectStore runs through all the
 * steps and ties each object to a file and an ID, so references between the files agree. Create
 * must succeed before the level's getters or BuildSharedAssets are used. Each step reports failure
 * as false with a reason in error, and the level's destructor then removes whatever had been
 * created.
 */
#include "tools/DataBuilder/TerrainDemo.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/PathUtility.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuilderTerrain.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/BuiltinMeshes.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "tools/DataBuilder/TerrainDemoNavigation.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace
{
constexpr const char* kSharedAssetsFileName = DemoLevel::kSharedAssetsFileName;
// The splat, detail and tree shader texts of the terrain subfolder, by file name.
constexpr const char* kTerrainShaderFiles[] = {"Splat-FirstPass.shader", "Splat-AddPass.shader",
                                               "Details-BillboardWavingDoublePass.shader", "Details-Vertexlit.shader",
                                               "Details-WavingDoublePass.shader", "BillboardTree.shader",
                                               "Demo-Tree.shader", "Demo-TreeImposter.shader"};

// The objects of the terrain demo's level and its shared assets; destroys them.
class TerrainDemoLevel
{
public:
    TerrainDemoLevel() = default;
    // Goes from users to used: the game objects and the marker fall before the materials, meshes,
    // scripts and shaders their components point at. It also runs after a Create that failed
    // halfway, so it relies on the lists holding no null and on m_Marker being tested. The members
    // m_Navigation and m_Terrain are destroyed after this body.
    ~TerrainDemoLevel()
    {
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyObjectImmediate(*it, true);
        if (m_Marker != nullptr)
            DestroyObjectImmediate(m_Marker, true);
        for (auto it = m_LevelObjects.rbegin(); it != m_LevelObjects.rend(); ++it)
            DestroySingleObject(*it);
        for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
            DestroySingleObject(*it);
    }
    // The destructor destroys through raw pointers, so a copy would destroy the same objects
    // twice.
    TerrainDemoLevel(const TerrainDemoLevel&) = delete;
    TerrainDemoLevel& operator=(const TerrainDemoLevel&) = delete;

    // builtinResourcePath: the default resources, which hold the built-in terrain script.
    bool Create(const std::string& shaderFolder, Shader* diffuse, const std::string& builtinResourcePath,
                BuilderObjectStore& store, std::string& error);
    // Needs a successful Create, which sets m_Preload and fills m_FileAssets; pass the same store
    // that Create was given.
    std::vector<uint8_t> BuildSharedAssets(BuilderObjectStore& store) const;
    const std::vector<Shader*>& GetShaders() const { return m_Shaders; }
    // Pairs of local ID in the level file and object, empty until the end of Create.
    const std::vector<std::pair<int, Object*>>& GetSceneObjects() const { return m_SceneObjects; }
    // This and the next two IDs stay 0 until Create finds the behaviour among the placed objects.
    int GetScriptLocalID() const { return m_ScriptLocalID; }
    int GetNetScriptLocalID() const { return m_NetScriptLocalID; }
    int GetTerrainScriptLocalID() const { return m_TerrainScriptLocalID; }
    TerrainData* GetTerrainData() const { return m_Terrain.GetTerrainData(); }
    // The level keeps ownership, so the pointer is good only as long as the level lives.
    Tovak::GameObject* GetMarkerPrefab() const { return m_Marker; }

private:
    bool CreateShaders(const std::string& shaderFolder, std::string& error);
    bool AddScene(std::string& error);
    bool CreateMarkerPrefab(Shader* diffuse, std::string& error);

    // Owns the terrain data and its related objects, which is why they go into m_FileAssets but
    // not into m_Assets.
    BuilderTerrainAsset m_Terrain;
    // What CreateTerrainDemoNavigation returned; Create copies its pointers into the lists that
    // the destructor walks.
    TerrainDemoNavigation m_Navigation;
    // Owned through m_Assets, yet absent from m_FileAssets: the DemoLevel functions take it as an
    // argument of its own.
    PreloadData* m_Preload = nullptr;
    MonoScript* m_Script = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    MonoScript* m_NetScript = nullptr;
    MonoScript* m_MarkerScript = nullptr;
    MonoBehaviour* m_NetBehaviour = nullptr;
    // The built-in terrain script, written as a reference into the default resources only.
    MonoScript* m_TerrainScript = nullptr;
    MonoBehaviour* m_TerrainBehaviour = nullptr;
    // The networked marker: a prefab of the shared assets, destroyed with them.
    Tovak::GameObject* m_Marker = nullptr;
    // The prefab in file order: mesh, material, game object, then its components. Ownership lies
    // with m_Assets and m_Marker.
    std::vector<Object*> m_MarkerObjects;
    // In the order of kTerrainShaderFiles; m_Assets owns them.
    std::vector<Shader*> m_Shaders;
    // The shared assets after the preload table, in file order; the terrain asset's own objects
    // are among them but destroyed by it.
    std::vector<Object*> m_Assets;
    // The list handed to DemoLevel for numbering and writing, without ownership. An asset that
    // must appear in the file has to be added here as well as to m_Assets.
    std::vector<Object*> m_FileAssets;
    std::vector<Tovak::GameObject*> m_GameObjects;
    // The four settings objects of AddScene in its order, then the navigation settings if there
    // are any.
    std::vector<Object*> m_LevelObjects;
    std::vector<std::pair<int, Object*>> m_SceneObjects;
    int m_ScriptLocalID = 0;
    int m_NetScriptLocalID = 0;
    int m_TerrainScriptLocalID = 0;
};

// Loads the texts one by one and stops at the first that cannot be read, fails the check or gets
// no shader object. Shaders made before that point remain in m_Assets for the destructor.
bool TerrainDemoLevel::CreateShaders(const std::string& shaderFolder, std::string& error)
{
    for (const char* fileName : kTerrainShaderFiles)
    {
        const std::filesystem::path path = std::filesystem::path(shaderFolder) / TerrainDemo::kShaderSubfolder / fileName;
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        // A failed open shows in the state of file; inserting the buffer marks its own failures on
        // text instead. An empty file therefore passes here and reaches the text check.
        if (!file)
        {
            error = "cannot read '" + path.string() + "'";
            return false;
        }
        // The check returns its complaint, or an empty string when the text is accepted, so error
        // is empty again after a good file.
        error = CheckBuiltinShaderText(fileName, text.str());
        if (!error.empty())
            return false;
        Shader* shader = CreateBuilderAsset<Shader>();
        if (shader == nullptr)
        {
            error = "cannot create a shader";
            return false;
        }
        // Registered before anything else is done with it, so that a later failure still destroys
        // it.
        m_Assets.push_back(shader);
        shader->SetScript(text.str());
        shader->SetName(shader->GetName());
        m_Shaders.push_back(shader);
    }
    return true;
}

// The order follows the dependencies: AddScene attaches the scripts, the terrain takes the tree
// shader, the collider and the navigation take the terrain data, and PlaceLevel needs the finished
// lists. A false return leaves the partial objects to the destructor.
bool TerrainDemoLevel::Create(const std::string& shaderFolder, Shader* diffuse, const std::string& builtinResourcePath,
                              BuilderObjectStore& store, std::string& error)
{
    m_Preload = CreateBuilderAsset<PreloadData>();
    m_TerrainScript = CreateBuilderAsset<MonoScript>();
    if (m_TerrainScript != nullptr)
    {
        m_Assets.push_back(m_TerrainScript);
        m_TerrainScript->SetName(TerrainDemo::kTerrainScriptName);
        m_TerrainScript->SetClassName(TerrainDemo::kTerrainScriptName);
        m_TerrainScript->SetNameSpace("TovakEngine");
        m_TerrainScript->SetAssemblyName("TovakEngine.dll");
        // Ties the script to its ID in the default resources. It is left out of m_FileAssets
        // below, so the shared assets hold no second copy and the component refers to that file.
        store.Assign(*m_TerrainScript, builtinResourcePath, TerrainDemo::kTerrainScriptResourceID);
    }
    m_Script = DemoLevel::CreateScript(TerrainDemo::kScriptClassName);
    m_NetScript = DemoLevel::CreateScript(TerrainDemo::kNetScriptClassName);
    m_MarkerScript = DemoLevel::CreateScript(TerrainDemo::kMarkerScriptClassName);
    if (m_Preload != nullptr)
        m_Assets.push_back(m_Preload);
    for (MonoScript* script : {m_Script, m_NetScript, m_MarkerScript})
        if (script != nullptr)
            m_Assets.push_back(script);
    // Tested only after the objects that do exist were put into m_Assets, so a partial set is
    // still destroyed.
    if (m_Preload == nullptr || m_Script == nullptr || m_NetScript == nullptr || m_MarkerScript == nullptr ||
        m_TerrainScript == nullptr)
    {
        error = "cannot create the terrain demo's assets";
        return false;
    }
    if (!CreateShaders(shaderFolder, error))
        return false;
    // Found by the name the shader reports, not by file name; it stays null when none matches, and
    // CreateDemo is then given null.
    Shader* treeShader = nullptr;
    for (Shader* shader : m_Shaders)
        if (std::string(shader->GetName()) == "Demo/Tree")
            treeShader = shader;
    // Evaluated left to right, stopping at the first failure: AddScene reads the terrain data that
    // CreateDemo makes.
    if (!m_Terrain.CreateDemo(diffuse, error, treeShader) || !AddScene(error) || !CreateMarkerPrefab(diffuse, error))
        return false;
    // The result is kept and tested only after the lists have taken over the objects, since a
    // failed call may have created some of them already.
    const bool navigation = CreateTerrainDemoNavigation(*m_Terrain.GetTerrainData(), diffuse, m_Navigation, error);
    m_Assets.insert(m_Assets.end(), m_Navigation.assets.begin(), m_Navigation.assets.end());
    m_GameObjects.insert(m_GameObjects.end(), m_Navigation.gameObjects.begin(), m_Navigation.gameObjects.end());
    // Has to come after AddScene, which expects exactly its own four entries in m_LevelObjects.
    if (m_Navigation.settings != nullptr)
        m_LevelObjects.push_back(m_Navigation.settings);
    if (!navigation)
        return false;

    // The scripts, the terrain data with what it references, the splat shaders, then the marker.
    m_FileAssets.insert(m_FileAssets.end(), {m_Script, m_NetScript, m_MarkerScript});
    // Listed for writing only; adding these to m_Assets too would destroy them twice.
    m_FileAssets.insert(m_FileAssets.end(), m_Terrain.GetObjects().begin(), m_Terrain.GetObjects().end());
    m_FileAssets.insert(m_FileAssets.end(), m_Shaders.begin(), m_Shaders.end());
    m_FileAssets.insert(m_FileAssets.end(), m_MarkerObjects.begin(), m_MarkerObjects.end());
    m_FileAssets.insert(m_FileAssets.end(), m_Navigation.assets.begin(), m_Navigation.assets.end());
    // Runs once all lists are complete, as an object added later would get no place in the level
    // or the shared assets.
    m_SceneObjects = DemoLevel::PlaceLevel(store, *m_Preload, m_FileAssets, m_GameObjects, m_LevelObjects);
    // Looks the behaviours up by pointer, because their IDs exist only after placing.
    // BuildTerrainDemoFolder uses such IDs as keys for the script fields.
    for (const auto& [id, object] : m_SceneObjects)
    {
        if (object == m_Behaviour)
            m_ScriptLocalID = id;
        if (object == m_NetBehaviour)
            m_NetScriptLocalID = id;
        if (object == m_TerrainBehaviour)
            m_TerrainScriptLocalID = id;
    }
    return true;
}

// Makes the cube, its material and the game object, then adds the view and the script, and
// collects everything for the file at the end. A null diffuse shader yields no material and so
// ends in the "cannot create the net marker" error.
bool TerrainDemoLevel::CreateMarkerPrefab(Shader* diffuse, std::string& error)
{
    using namespace TerrainDemo;
    Mesh* cube = CreateBuiltinCubeMesh();
    Tovak::Material* material = diffuse != nullptr ? Tovak::Material::CreateMaterialFromShader(diffuse, 0) : nullptr;
    // Handed to m_Assets before the null test below, so one of the two is destroyed even if the
    // other is missing.
    for (Object* object : {static_cast<Object*>(cube), static_cast<Object*>(material)})
        if (object != nullptr)
            m_Assets.push_back(object);
    // Kept out of m_GameObjects, which would place it in level 0 as a scene object; the destructor
    // handles it separately.
    m_Marker = CreateGameObject(kMarkerName, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    if (cube == nullptr || material == nullptr || m_Marker == nullptr)
    {
        error = "cannot create the net marker";
        return false;
    }
    material->SetName(kMarkerName);
    FastPropertyName color;
    color.Init("_Color");
    material->SetColor(color, kMarkerColor);
    m_Marker->QueryComponent<MeshFilter>()->SetSharedMeshFromMesh(cube);
    MeshRenderer* renderer = m_Marker->QueryComponent<MeshRenderer>();
    // Makes the slot that SetMaterial fills at index 0.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Tovak::Material>(material), 0);
    std::string addError;
    auto* view = static_cast<NetworkView*>(
        AddComponentUnchecked(*m_Marker, NetworkView::GetClassIDStatic(), nullptr, &addError));
    if (view == nullptr)
    {
        error = "cannot add the net marker's network view: " + addError;
        return false;
    }
    // Synchronisation 1 observing the Transform; a prefab's view takes its ID when instantiated.
    view->SetStateSynchronization(1);
    view->m_ViewID = NetworkViewID::GetUnassignedViewID();
    if (!DemoLevel::AddScript(*m_Marker, *m_MarkerScript, error))
        return false;
    m_MarkerObjects.push_back(cube);
    m_MarkerObjects.push_back(material);
    m_MarkerObjects.push_back(m_Marker);
    // Must follow the adding of the view and the script, otherwise their components would be
    // missing from the file. The Transform, mesh filter, renderer, view and script behaviour give
    // five entries here, after the three above.
    for (int i = 0; i < m_Marker->GetComponentCount(); ++i)
        m_MarkerObjects.push_back(m_Marker->GetComponentPtrAtIndex(i));
    return true;
}

// Creates the four game objects with their components and then the level's settings. It needs the
// scripts and the terrain data, and leaves the behaviours in members so that Create can find their
// IDs.
bool TerrainDemoLevel::AddScene(std::string& error)
{
    using namespace TerrainDemo;
    // The component names end with a nullptr, which closes the argument list.
    Tovak::GameObject* cameraObject = CreateGameObject(kCameraName, "Transform", "Camera", nullptr);
    Tovak::GameObject* light = CreateGameObject(kLightName, "Transform", "Light", nullptr);
    Tovak::GameObject* terrain = CreateGameObject(kTerrainName, "Transform", nullptr);
    Tovak::GameObject* network = CreateGameObject(kNetworkName, "Transform", nullptr);
    for (Tovak::GameObject* gameObject : {cameraObject, light, terrain, network})
        if (gameObject != nullptr)
            m_GameObjects.push_back(gameObject);
    if (cameraObject == nullptr || light == nullptr || terrain == nullptr || network == nullptr)
    {
        error = "cannot create the terrain demo's game objects";
        return false;
    }
    if (!DemoLevel::AddScript(*network, *m_NetScript, error))
        return false;
    // Unambiguous because each of these game objects carries a single script; a second one would
    // need another way to pick the behaviour.
    m_NetBehaviour = network->QueryComponent<MonoBehaviour>();

    cameraObject->SetTag(kMainCameraTag);
    cameraObject->QueryComponent<Transform>()->SetLocalPosition(kCameraPosition);
    cameraObject->QueryComponent<Transform>()->SetLocalRotation(DemoLevel::EulerDegrees(kCameraPitchDegrees, 0.0f, 0.0f));
    Camera* camera = cameraObject->QueryComponent<Camera>();
    // Comes before the setters, since it puts the defaults back and would undo them.
    camera->Reset();
    camera->SetClearFlags(2);
    camera->SetBackgroundColor(kClearColor);
    camera->SetFov(kCameraFieldOfView);
    camera->SetFar(kCameraFar);
    if (!DemoLevel::AddScript(*cameraObject, *m_Script, error))
        return false;
    m_Behaviour = cameraObject->QueryComponent<MonoBehaviour>();
    std::string addError;

    light->QueryComponent<Transform>()->SetLocalRotation(DemoLevel::EulerDegrees(50.0f, -30.0f, 0.0f));
    Light* lightComponent = light->QueryComponent<Light>();
    lightComponent->SetType(kLightDirectional);
    lightComponent->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    lightComponent->SetIntensity(1.0f);

    auto* collider = static_cast<TerrainCollider*>(
        AddComponentUnchecked(*terrain, TerrainCollider::GetClassIDStatic(), nullptr, &addError));
    if (collider == nullptr)
    {
        error = "cannot add the terrain's collider: " + addError;
        return false;
    }
    // The collider takes its data directly, while the terrain behaviour gets the same data through
    // the script fields of the main data.
    collider->SetTerrainData(PPtr<TerrainData>(m_Terrain.GetTerrainData()));
    // The builder runs no script runtime: the component's settings are written after it.
    if (!DemoLevel::AddScript(*terrain, *m_TerrainScript, error))
        return false;
    m_TerrainBehaviour = terrain->QueryComponent<MonoBehaviour>();

    auto* settings = CreateBuilderAsset<RenderSettings>();
    auto* scene = CreateBuilderAsset<Tovak::Scene>();
    auto* lightmaps = CreateBuilderAsset<LightmapSettings>();
    auto* halos = CreateBuilderAsset<HaloManager>();
    // This order, scene first, is the one PlaceLevel receives. Null entries are skipped, which the
    // count below detects.
    for (Object* object : {static_cast<Object*>(scene), static_cast<Object*>(settings), static_cast<Object*>(lightmaps),
                           static_cast<Object*>(halos)})
        if (object != nullptr)
            m_LevelObjects.push_back(object);
    // Relies on the list being empty at the start of AddScene. If one of the four is missing, the
    // size is 3 and the level fails; past this test settings can be used without a null check.
    if (m_LevelObjects.size() != 4)
    {
        error = "cannot create the terrain demo's level settings";
        return false;
    }
    settings->SetAmbientLight(ColorRGBAf(kAmbient, kAmbient, kAmbient, 1.0f));
    return true;
}

// Passes the same preload object and list that Create gave to PlaceLevel, so the IDs assigned
// there match the file's contents.
std::vector<uint8_t> TerrainDemoLevel::BuildSharedAssets(BuilderObjectStore& store) const
{
    return DemoLevel::BuildSharedAssetsFile(store, *m_Preload, m_FileAssets);
}
} // namespace

// Stops at the first failing step and leaves the files already written in place. The locals matter
// for their lifetime: objects, shaders and store must all last until the main data is written.
bool BuildTerrainDemoFolder(const std::string& dataFolder, const std::string& shaderFolder,
                            const std::string& managedFolder, std::string& error)
{
    if (!MakeBundleDataFolder(dataFolder, managedFolder, error))
        return false;
    BuilderObjectStore store;
    BuiltinAssets builtins;
    // Fills builtins, from which the Diffuse shader and the resource path are taken below, so it
    // has to precede the level.
    if (!WriteDefaultResources(dataFolder, shaderFolder, builtins, store, error))
        return false;
    const std::vector<Shader*>& shaders = builtins.GetShaders();
    // Declared after the store and the built-in assets and hence destroyed before them, while the
    // Diffuse shader its materials use still exists.
    TerrainDemoLevel level;
    if (!level.Create(shaderFolder, builtins.FindShader("Diffuse"), builtins.GetResourcePath(), store, error))
        return false;
    const std::string sharedAssetsPath = PathJoin(dataFolder, kSharedAssetsFileName);
    if (!SerializedFileWriter::WriteFile(sharedAssetsPath, level.BuildSharedAssets(store)))
    {
        error = "could not write " + sharedAssetsPath;
        return false;
    }
    MainDataOptions options;
    options.defaultScreenOrientation = kDemoScreenOrientation;
    options.sceneObjects = level.GetSceneObjects();
    // The terrain component's settings in the order it declares them.
    options.scriptFields[level.GetTerrainScriptLocalID()] = {
        level.GetTerrainData(),
        ScriptFieldValue::Float(TerrainDemo::kTreeDistance),
        ScriptFieldValue::Float(TerrainDemo::kTreeBillboardDistance),
        ScriptFieldValue::Float(TerrainDemo::kTreeCrossFadeLength),
        ScriptFieldValue::Int(TerrainDemo::kMaxMeshTrees),
        ScriptFieldValue::Float(TerrainDemo::kDetailDistance),
        ScriptFieldValue::Float(TerrainDemo::kDetailDensity),
        ScriptFieldValue::Float(TerrainDemo::kPixelError),
        ScriptFieldValue::Float(TerrainDemo::kBaseMapDistance),
        ScriptFieldValue::Int(0),
        ScriptFieldValue::Bool(true),
        ScriptFieldValue::Int(-1),
        ScriptFieldValue::Int(1024),
        ScriptFieldValue::Bool(true),
        ScriptFieldValue::Int(7),
    };
    // The single field of the network script, its marker prefab, keyed by the behaviour's local
    // ID.
    options.scriptFields[level.GetNetScriptLocalID()] = {level.GetMarkerPrefab()};
    // The network manager lists the marker as the prefab of an asset GUID of ours.
    Tovak::GameObject* marker = level.GetMarkerPrefab();
    // Called with a manager object and changes it only if it is the network manager. The marker is
    // captured as a plain pointer, which holds because level outlives the WriteMainData call.
    options.adjustManager = [marker](Object& manager) {
        if (manager.GetClassID() == NetworkManager::GetClassIDStatic())
            static_cast<NetworkManager&>(manager).m_AssetToPrefab[TerrainDemo::kMarkerAssetGUID] =
                PPtr<Tovak::GameObject>(marker);
    };
    // The built-in shaders come first, then those of the terrain subfolder.
    options.mappedShaders.assign(shaders.begin(), shaders.end());
    options.mappedShaders.insert(options.mappedShaders.end(), level.GetShaders().begin(), level.GetShaders().end());
    // Points at the local store that already knows the default resources and shared assets, so the
    // main data can refer to objects in them.
    options.store = &store;
    const std::string mainDataPath = PathJoin(dataFolder, "mainData");
    if (!WriteMainData(mainDataPath, options))
    {
        error = "could not write " + mainDataPath;
        return false;
    }
    // Written last, so it is reached only when all data files succeeded; its result and error
    // become the function's own.
    return WriteDemoInfoPlist(dataFolder, error);
}
