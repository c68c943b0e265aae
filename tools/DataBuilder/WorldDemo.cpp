/*
 * Builds a small demo bundle around one world level and writes its files into a Data folder.
 * WorldDemoLevel first makes the level's objects in memory, recording them in lists that its
 * destructor later walks, and then places them in an object store. The bundle function writes the
 * default resources, starts the script host, creates the level and writes its shared assets. After
 * that it fills the game tables, checks their content, and writes the tables, the main data and
 * the property list. Store and script host are shared by these steps, so both must outlive the
 * level.
 */
#include "tools/DataBuilder/WorldDemo.h"

#include "Platform/AudioKit/WavWriter.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/PathUtility.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/BuiltinMeshes.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/GameBundle.h"
#include "tools/DataBuilder/GameTables.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/DataBuilder/SerializedFileWriter.h"
#include "tools/DataBuilder/BuilderScriptHost.h"
#include "tools/DataBuilder/WorldContent.h"
#include "tools/DataBuilder/WorldContentCheck.h"
#include "tools/DataBuilder/WorldNames.h"
#include "tools/DataBuilder/WorldTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

// Six units above the ground's top face, which lies at y = 0, and twelve back along z from the
// wall's centre. The tilt is applied separately in Create.
const Vector3f WorldDemoLevel::kCameraPosition(0.0f, 6.0f, -12.0f);
// With a height of 2.5 around y = 0.75 the wall spans y from -0.5 to 2.0, so its foot is sunk half
// a unit into the ground and leaves no gap. In x it covers 2.8 to 3.2, in z -2 to 2. Change
// position and size together to keep the foot below y = 0.
const Vector3f WorldDemoLevel::kWallPosition(3.0f, 0.75f, 0.0f);
const Vector3f WorldDemoLevel::kWallSize(0.4f, 2.5f, 4.0f);

namespace
{
// The game's sound 25 (the game scripts load it under the effect group and its member name): a
// 0.3 s tone of 660 Hz.
constexpr const char* kWorldSoundPath = "Sounds/Game/StructureFall";
constexpr int kWorldSoundRate = 22050;

// Computes the tone as float samples, encodes them as a mono 16-bit WAV and stores those bytes as
// the clip's data, so the demo needs no sound file on disk. Returns null when the clip cannot be
// created, which the caller must turn into an error.
AudioClip* CreateWorldSound()
{
    AudioClip* clip = CreateBuilderAsset<AudioClip>();
    if (clip == nullptr)
        return nullptr;
    // Multiplying before dividing keeps this exact in integers: 22050 * 3 / 10 = 6615 frames,
    // where 3 / 10 on its own would be 0. The tone makes 660 * 0.3 = 198 whole cycles in that
    // time, so it ends next to a zero crossing and does not click. The factor 0.5 below keeps the
    // peaks at half of full scale.
    const int frames = kWorldSoundRate * 3 / 10;
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] =
            0.5f * static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * 660.0 * i / kWorldSoundRate));
    const std::vector<uint8_t> wav =
        audiokit::EncodeWavFromFloat(samples.data(), samples.size(), 1, kWorldSoundRate, audiokit::kFormatPcm16);
    clip->SetName("StructureFall");
    clip->m_Type = audiokit::kSoundTypeWav;
    clip->m_Stream = AudioClip::kDecompressOnLoad;
    clip->m_AudioData.Assign(wav.data(), wav.data() + wav.size());
    return clip;
}
} // namespace

// Works on whatever Create managed to record, so it also cleans up after a Create that failed part
// way. It asks the script host for its script list, so the host must still be alive at this point.
WorldDemoLevel::~WorldDemoLevel()
{
    // Reverse order takes children before their parents: the battle cameras were recorded after
    // the pivot, and the pivot after the battlefield, so no parent goes while its recorded
    // children are still to come.
    for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
        DestroyObjectImmediate(*it, true);
    for (Object* object : m_LevelObjects)
        DestroySingleObject(object);
    // Null when Create could not make the preload object.
    if (m_Preload != nullptr)
        DestroySingleObject(m_Preload);
    // The host's scripts are the host's to destroy.
    const std::vector<MonoScript*> hostScripts =
        m_Scripts != nullptr ? m_Scripts->GetScripts() : std::vector<MonoScript*>();
    // m_Assets mixes objects the level owns, such as materials and the cube mesh, with scripts
    // borrowed from the host. Pointers found in the host's list are skipped, since destroying them
    // here would leave the host with dead scripts.
    for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
        if (std::find(hostScripts.begin(), hostScripts.end(), *it) == hostScripts.end())
            DestroySingleObject(*it);
}

// Makes the whole level in memory and writes no file. On failure it returns false with the reason
// in error, and the game objects recorded so far are left to the destructor. The store is touched
// only at the end, by PlaceLevel.
bool WorldDemoLevel::Create(BuilderObjectStore& store, BuilderScriptHost& scripts, std::string& error,
                            const GameBundleOptions& options, const BuiltinAssets* builtins)
{
    // Kept because AddBattlefield fetches its scripts through this pointer and the destructor
    // compares against the host's list.
    m_Scripts = &scripts;
    scripts.BeginScriptGroup();
    MonoScript* script = scripts.GetScript(kScriptClassName, error);
    m_Preload = CreateBuilderAsset<PreloadData>();
    if (script == nullptr || m_Preload == nullptr)
    {
        error = "cannot create the world demo's assets: " + error;
        return false;
    }
    m_Assets.push_back(script);

    // The null pointer ends the variable-length list of component names; leaving it out would make
    // the call read past its arguments.
    Tovak::GameObject* demo = CreateGameObject(kGameObjectName, "Transform", nullptr);
    if (demo == nullptr)
    {
        error = "cannot create the world demo's game object";
        return false;
    }
    m_GameObjects.push_back(demo);
    if (!DemoLevel::AddScript(*demo, *script, error))
        return false;

    Tovak::GameObject* cameraObject = CreateGameObject(kCameraName, "Transform", "Camera", nullptr);
    if (cameraObject == nullptr)
    {
        error = "cannot create the world demo's camera";
        return false;
    }
    m_GameObjects.push_back(cameraObject);
    cameraObject->SetTag(kMainCameraTag);
    cameraObject->QueryComponent<Transform>()->SetLocalPosition(kCameraPosition);
    cameraObject->QueryComponent<Transform>()->SetLocalRotation(DemoLevel::EulerDegrees(kCameraPitchDegrees, 0.0f, 0.0f));
    Camera* camera = cameraObject->QueryComponent<Camera>();
    camera->Reset();
    camera->SetClearFlags(2);
    camera->SetBackgroundColor(ColorRGBAf(kClearColor[0], kClearColor[1], kClearColor[2], 1.0f));
    std::string addError;
    if (AddComponentUnchecked(*cameraObject, AudioListener::GetClassIDStatic(), nullptr, &addError) == nullptr)
    {
        error = "cannot add the world demo camera's audio listener: " + addError;
        return false;
    }

    Tovak::GameObject* light = CreateGameObject(kLightName, "Transform", "Light", nullptr);
    if (light == nullptr)
    {
        error = "cannot create the world demo's light";
        return false;
    }
    m_GameObjects.push_back(light);
    // A directional light has no useful position, so only its rotation is set: 50 degrees of pitch
    // and -30 of yaw make it fall at a slant and shade the faces of the boxes differently.
    light->QueryComponent<Transform>()->SetLocalRotation(DemoLevel::EulerDegrees(50.0f, -30.0f, 0.0f));
    Light* lightComponent = light->QueryComponent<Light>();
    lightComponent->SetType(kLightDirectional);
    lightComponent->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    lightComponent->SetIntensity(1.0f);

    // The boxes need a shader to be drawn with. Without builtins, or when they hold no Diffuse
    // shader, the level is still created but has no ground, no wall and none of their colliders.
    if (builtins != nullptr && builtins->FindShader("Diffuse") != nullptr)
    {
        // One unit cube serves both boxes; each gets its dimensions from its own transform.
        Mesh* cube = CreateBuiltinCubeMesh();
        if (cube == nullptr)
        {
            error = "cannot create the world demo's cube mesh";
            return false;
        }
        m_Assets.push_back(cube);
        Shader* diffuse = builtins->FindShader("Diffuse");
        // The ground is 1 unit thick around y = -0.5, so its top face lies at y = 0. It reaches
        // from -60 to 60 in x and from -20 to 20 in z.
        if (!AddBox(kGroundName, "World Ground", ColorRGBAf(0.45f, 0.4f, 0.3f, 1.0f), Vector3f(0.0f, -0.5f, 0.0f),
                    Vector3f(120.0f, 1.0f, 40.0f), kGroundLayer, *cube, *diffuse, error) ||
            !AddBox(kWallName, "World Wall", ColorRGBAf(0.55f, 0.55f, 0.6f, 1.0f), kWallPosition, kWallSize,
                    kWallLayer, *cube, *diffuse, error))
            return false;
    }

    if (!AddBattlefield(error))
        return false;

    auto* scene = CreateBuilderAsset<Tovak::Scene>();
    auto* settings = CreateBuilderAsset<RenderSettings>();
    if (scene == nullptr || settings == nullptr)
    {
        error = "cannot create the world demo's scene settings";
        return false;
    }
    m_LevelObjects = {scene, settings};
    // Runs before PlaceLevel because it is given the same asset and game object lists, and
    // anything it adds must be in them when the level is placed.
    if (!AddGameBundleObjects(options, m_Assets, m_GameObjects, error))
        return false;
    settings->SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));

    // Must stay the last step: it takes the finished lists, so an object appended afterwards would
    // be missing from the placed level. BuildSharedAssets later uses the same m_Assets and
    // m_Preload, which is why they should not change after this.
    m_SceneObjects = DemoLevel::PlaceLevel(store, *m_Preload, m_Assets, m_GameObjects, m_LevelObjects);
    return true;
}

// Builds the hierarchy battlefield, pivot, then the battle and HUD cameras under the pivot. The
// battlefield object stays active with its three scripts disabled, while the pivot and both
// cameras are switched off as objects. Needs m_Scripts, so Create must have set it first.
bool WorldDemoLevel::AddBattlefield(std::string& error)
{
    Tovak::GameObject* field = CreateGameObject(kBattlefieldName, "Transform", nullptr);
    if (field == nullptr)
    {
        error = "cannot create the world demo's battlefield";
        return false;
    }
    m_GameObjects.push_back(field);
    // Started by the battle section: their Start would look for cameras that are not active yet.
    for (const char* name : {"UnitBuilder", "BattleInput", "CameraRig"})
    {
        MonoScript* script = m_Scripts->GetScript(name, error);
        if (script == nullptr)
        {
            error = std::string("cannot create the battlefield's script ") + name + ": " + error;
            return false;
        }
        m_Assets.push_back(script);
        if (!DemoLevel::AddScript(*field, *script, error))
            return false;
        // AddScript reports only success, so the new component is picked up as the last one on the
        // object. After the first script the field holds its Transform and that script: the count
        // is 2 and the index 1. This relies on components being appended in order.
        static_cast<Behaviour*>(field->GetComponentPtrAtIndex(field->GetComponentCount() - 1))->SetEnabled(false);
    }
    Tovak::GameObject* pivot = CreateGameObject(kPivotName, "Transform", nullptr);
    Tovak::GameObject* battleCamera = CreateGameObject(kBattleCameraName, "Transform", "Camera", nullptr);
    Tovak::GameObject* hudCamera = CreateGameObject(kHudCameraName, "Transform", "Camera", nullptr);
    // Those that were created are recorded before the null check, so if one of the three fails the
    // destructor still finds the others.
    for (Tovak::GameObject* made : {pivot, battleCamera, hudCamera})
        if (made != nullptr)
            m_GameObjects.push_back(made);
    if (pivot == nullptr || battleCamera == nullptr || hudCamera == nullptr)
    {
        error = "cannot create the world demo's battle cameras";
        return false;
    }
    pivot->QueryComponent<Transform>()->SetParent(field->QueryComponent<Transform>());
    battleCamera->QueryComponent<Transform>()->SetParent(pivot->QueryComponent<Transform>());
    hudCamera->QueryComponent<Transform>()->SetParent(pivot->QueryComponent<Transform>());
    battleCamera->SetTag(kMainCameraTag);
    Camera* view = battleCamera->QueryComponent<Camera>();
    view->Reset();
    view->SetClearFlags(2);
    view->SetBackgroundColor(ColorRGBAf(kClearColor[0], kClearColor[1], kClearColor[2], 1.0f));
    std::string addError;
    if (AddComponentUnchecked(*battleCamera, AudioListener::GetClassIDStatic(), nullptr, &addError) == nullptr)
    {
        error = "cannot add the battle camera's audio listener: " + addError;
        return false;
    }
    // The HUD's space for the blocked rectangles: it draws nothing and clears nothing.
    Camera* hud = hudCamera->QueryComponent<Camera>();
    hud->Reset();
    hud->SetOrthographic(true);
    // The orthographic size is half the height of the view, so 320 gives a space 640 units tall.
    hud->SetOrthographicSize(320.0f);
    hud->SetClearFlags(4);
    // An empty mask matches no layer, which is what keeps this camera from drawing; it is there
    // for its projection alone.
    hud->SetCullingMask(0);
    hud->SetDepth(1.0f);
    // The battle camera carries the same main camera tag and an audio listener just like the
    // level's own camera. Keeping it inactive leaves the level's camera as the one in use until
    // the battle starts.
    pivot->SetActiveFlag(false);
    battleCamera->SetActiveFlag(false);
    hudCamera->SetActiveFlag(false);
    return true;
}

// A drawn box with its collider: a unit cube scaled to size around position.
bool WorldDemoLevel::AddBox(const char* name, const char* materialName, const ColorRGBAf& color,
                            const Vector3f& position, const Vector3f& size, int layer, Mesh& cube,
                            Shader& shader, std::string& error)
{
    auto* material = Tovak::Material::CreateMaterialFromShader(&shader, 0);
    Tovak::GameObject* box = CreateGameObject(name, "Transform", nullptr);
    // Material and box are recorded as soon as they exist, ahead of the combined check below, so a
    // failure in a later step does not lose them.
    if (material != nullptr)
        m_Assets.push_back(material);
    if (box != nullptr)
        m_GameObjects.push_back(box);
    std::string addError;
    auto* filter = box != nullptr ? static_cast<MeshFilter*>(
                                        AddComponentUnchecked(*box, MeshFilter::GetClassIDStatic(), nullptr, &addError))
                                  : nullptr;
    auto* renderer = box != nullptr ? static_cast<MeshRenderer*>(AddComponentUnchecked(
                                          *box, MeshRenderer::GetClassIDStatic(), nullptr, &addError))
                                    : nullptr;
    auto* collider = box != nullptr ? static_cast<BoxCollider*>(AddComponentUnchecked(
                                          *box, BoxCollider::GetClassIDStatic(), nullptr, &addError))
                                    : nullptr;
    // Without a box the three components are null as well, so this one test covers each failure.
    // addError has text only when adding a component failed; if just the material is missing, the
    // message ends after the colon.
    if (material == nullptr || filter == nullptr || renderer == nullptr || collider == nullptr)
    {
        error = std::string("cannot create the world demo's ") + name + ": " + addError;
        return false;
    }
    material->SetName(materialName);
    FastPropertyName colorName;
    colorName.Init("_Color");
    material->SetColor(colorName, color);
    filter->SetSharedMeshFromMesh(&cube);
    // The slot has to exist before slot 0 can be filled on the next line.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Tovak::Material>(material), 0);
    // The unit cube's own extent; the transform's scale sizes it.
    collider->SetSize(Vector3f(1.0f, 1.0f, 1.0f));
    collider->SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
    box->QueryComponent<Transform>()->SetLocalTRS(position, Quaternionf(0, 0, 0, 1), size);
    box->SetLayer(layer);
    return true;
}

// Call only after Create has succeeded: the preload object is dereferenced here without a check.
std::vector<uint8_t> WorldDemoLevel::BuildSharedAssets(BuilderObjectStore& store) const
{
    return DemoLevel::BuildSharedAssetsFile(store, *m_Preload, m_Assets);
}

// Returns false at the first step that fails, with the reason in error. Files written by earlier
// steps stay in the folder, so a failed run can leave a partial bundle behind.
bool BuildWorldDemoBundle(const std::string& bundleFolder, const std::string& shaderFolder,
                          const std::string& tablesFolder, const std::string& managedFolder, std::string& error,
                          const std::function<void(MainDataOptions&)>& adjust,
                          const GameBundleOptions& bundleOptions)
{
    const std::string dataFolder = PathJoin(bundleFolder, "Data");
    if (!MakeBundleDataFolder(dataFolder, managedFolder, error))
        return false;
    // The same store is passed to the default resources, the level, the tables and the main data,
    // so they all work with one set of placed objects. Being declared first, it is destroyed after
    // everything that uses it.
    BuilderObjectStore store;
    BuiltinAssets builtins;
    if (!WriteDefaultResources(dataFolder, shaderFolder, builtins, store, error))
        return false;
    // The level's behaviours and the unit prefabs are bound to the game's classes in the script
    // host, so the fields those classes declare are written (a bare script reference would read
    // past the end of its object). The host outlives the level and the units.
    BuilderScriptHost host;
    // The same call supplies the assembly names for the main data further down, so the host and
    // the bundle agree on the assemblies as long as both use the same bundle options.
    if (!host.Start(dataFolder, GameBundleAssemblyNames(bundleOptions), error))
        return false;
    WorldDemoLevel level;
    if (!level.Create(store, host, error, bundleOptions, &builtins))
        return false;
    const std::string sharedAssetsPath = PathJoin(dataFolder, DemoLevel::kSharedAssetsFileName);
    if (!SerializedFileWriter::WriteFile(sharedAssetsPath, level.BuildSharedAssets(store)))
    {
        error = "could not write " + sharedAssetsPath;
        return false;
    }
    GameTables tables;
    Shader* sprite = nullptr;
    // The tables are read before anything is added to them. The sprite shader comes back through
    // the reference and is needed again for the main data's shader list.
    if (!tables.Read(tablesFolder, error) || !AddGameSharedAssets(tables, shaderFolder, sprite, error))
        return false;
    AudioClip* sound = CreateWorldSound();
    if (sound == nullptr)
    {
        error = "cannot create the world demo's sound";
        return false;
    }
    tables.AddAsset(sound, kWorldSoundPath);
    // The world's prefabs and the battle scenery from their descriptions, checked against the
    // names the game assembly asks for, and the text factory's fonts and materials.
    WorldNames names;
    SceneAssetTable assets;
    WorldContent units, scenery;
    std::vector<WorldContentCheck::SceneryUse> sceneryUses;
    std::vector<std::string> textPaths;
    const std::string scenesFolder = DefaultGameScenesFolder();
    // The chain stops at the first failure, so error keeps that step's reason. Units and scenery
    // share one asset table, and all of this content has to be in the game tables before the check
    // runs.
    if (!names.Read(host, error) ||
        !units.Create(PathJoin(scenesFolder, WorldContent::kUnitFolder), builtins, shaderFolder, host, tables, assets,
                      error) ||
        !WorldContentCheck::ReadSceneryUses(tablesFolder, sceneryUses, error) ||
        !scenery.Create(PathJoin(scenesFolder, WorldContent::kSceneryFolder), builtins, shaderFolder, host, tables,
                        assets, error) ||
        !AddTextFactoryContent(tables, host, builtins.GetShaders(), textPaths, error))
        return false;
    WorldContentCheck::Counts checked;
    // The false leaves out the demand for every sound the world plays, as the demo makes just one
    // tone of its own. A failure here comes before the tables and the main data are written.
    if (!WorldContentCheck::Run(tables, host, names, sceneryUses, false, checked, error))
        return false;
    std::printf("%s\n", WorldContentCheck::Summary(checked).c_str());
    if (!tables.Write(dataFolder, store, error))
        return false;

    MainDataOptions options;
    options.defaultScreenOrientation = kDemoScreenOrientation;
    options.sceneObjects = level.GetSceneObjects();
    options.mappedShaders.assign(builtins.GetShaders().begin(), builtins.GetShaders().end());
    options.mappedShaders.push_back(sprite);
    options.mappedShaders.insert(options.mappedShaders.end(), units.GetShaders().begin(), units.GetShaders().end());
    options.assemblyNames = GameBundleAssemblyNames(bundleOptions);
    options.store = &store;
    // Only the build settings are changed, to list the demo's single level. The class ID is tested
    // before the cast because the callback takes any manager as a plain Object.
    options.adjustManager = [](Object& manager) {
        if (manager.GetClassID() == BuildSettings::GetClassIDStatic())
            static_cast<BuildSettings&>(manager).SetLevels({WorldDemoLevel::kLevelName});
    };
    // The caller's hook runs after the defaults above, so it can replace any of them, including
    // the manager callback. The tables are listed afterwards and thus go into the options as the
    // hook left them. An empty function is skipped.
    if (adjust)
        adjust(options);
    ListTablesInMainData(tables, options);
    const std::string mainDataPath = PathJoin(dataFolder, "mainData");
    if (!WriteMainData(mainDataPath, options))
    {
        error = "could not write " + mainDataPath;
        return false;
    }
    std::printf("TovakDataBuilder: %zu game tables in %s\n", tables.GetAssets().size(), GameTables::kFileName);
    // The property list comes last and its result decides the outcome, so the function can still
    // fail after the tables and main data are in place.
    return WriteDemoInfoPlist(dataFolder, error);
}
